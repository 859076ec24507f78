#pragma once

// Writes AVM1 action records by name: typed pushes, constant pools, labels for branches,
// function definitions, with, try. Lengths and branch offsets are computed on Build, so
// tests can also write malformed streams with Raw.

#include <cstdint>
#include <map>
#include <string>
#include <variant>
#include <vector>

namespace gleam::test_support {

using Bytes = std::vector<std::uint8_t>;

// Action codes by name.
enum class Op : std::uint8_t {
  kEnd = 0x00,
  kNextFrame = 0x04,
  kPrevFrame = 0x05,
  kPlay = 0x06,
  kStop = 0x07,
  kToggleQuality = 0x08,
  kStopSounds = 0x09,
  kAdd = 0x0A,
  kSubtract = 0x0B,
  kMultiply = 0x0C,
  kDivide = 0x0D,
  kEquals = 0x0E,
  kLess = 0x0F,
  kAnd = 0x10,
  kOr = 0x11,
  kNot = 0x12,
  kStringEquals = 0x13,
  kStringLength = 0x14,
  kStringExtract = 0x15,
  kPop = 0x17,
  kToInteger = 0x18,
  kGetVariable = 0x1C,
  kSetVariable = 0x1D,
  kSetTarget2 = 0x20,
  kStringAdd = 0x21,
  kGetProperty = 0x22,
  kSetProperty = 0x23,
  kCloneSprite = 0x24,
  kRemoveSprite = 0x25,
  kTrace = 0x26,
  kStartDrag = 0x27,
  kEndDrag = 0x28,
  kStringLess = 0x29,
  kThrow = 0x2A,
  kCastOp = 0x2B,
  kImplementsOp = 0x2C,
  kRandomNumber = 0x30,
  kMBStringLength = 0x31,
  kCharToAscii = 0x32,
  kAsciiToChar = 0x33,
  kGetTime = 0x34,
  kMBStringExtract = 0x35,
  kMBCharToAscii = 0x36,
  kMBAsciiToChar = 0x37,
  kDelete = 0x3A,
  kDelete2 = 0x3B,
  kDefineLocal = 0x3C,
  kCallFunction = 0x3D,
  kReturn = 0x3E,
  kModulo = 0x3F,
  kNewObject = 0x40,
  kDefineLocal2 = 0x41,
  kInitArray = 0x42,
  kInitObject = 0x43,
  kTypeOf = 0x44,
  kTargetPath = 0x45,
  kEnumerate = 0x46,
  kAdd2 = 0x47,
  kLess2 = 0x48,
  kEquals2 = 0x49,
  kToNumber = 0x4A,
  kToString = 0x4B,
  kPushDuplicate = 0x4C,
  kStackSwap = 0x4D,
  kGetMember = 0x4E,
  kSetMember = 0x4F,
  kIncrement = 0x50,
  kDecrement = 0x51,
  kCallMethod = 0x52,
  kNewMethod = 0x53,
  kInstanceOf = 0x54,
  kEnumerate2 = 0x55,
  kBitAnd = 0x60,
  kBitOr = 0x61,
  kBitXor = 0x62,
  kBitLShift = 0x63,
  kBitRShift = 0x64,
  kBitURShift = 0x65,
  kStrictEquals = 0x66,
  kGreater = 0x67,
  kStringGreater = 0x68,
  kExtends = 0x69,
  kGotoFrame = 0x81,
  kGetUrl = 0x83,
  kStoreRegister = 0x87,
  kConstantPool = 0x88,
  kWaitForFrame = 0x8A,
  kSetTarget = 0x8B,
  kGoToLabel = 0x8C,
  kWaitForFrame2 = 0x8D,
  kDefineFunction2 = 0x8E,
  kTry = 0x8F,
  kWith = 0x94,
  kPush = 0x96,
  kJump = 0x99,
  kGetUrl2 = 0x9A,
  kDefineFunction = 0x9B,
  kIf = 0x9D,
  kCall = 0x9E,
  kGotoFrame2 = 0x9F,
};

// One value of a Push record.
struct PushValue {
  enum class Kind { kString, kFloat, kNull, kUndefined, kRegister, kBoolean, kDouble, kInt, kConstant };
  Kind kind = Kind::kUndefined;
  std::string text;
  double number = 0;
  int index = 0;

  PushValue(const char* s) : kind(Kind::kString), text(s) {}             // NOLINT: pushes read naturally
  PushValue(std::string s) : kind(Kind::kString), text(std::move(s)) {}  // NOLINT
  PushValue(double d) : kind(Kind::kDouble), number(d) {}                // NOLINT
  PushValue(int i) : kind(Kind::kInt), number(i) {}                      // NOLINT
  PushValue(bool b) : kind(Kind::kBoolean), number(b ? 1 : 0) {}         // NOLINT
  static PushValue Null() { return PushValue(Kind::kNull); }
  static PushValue Undefined() { return PushValue(Kind::kUndefined); }
  static PushValue Register(int r) { return PushValue(Kind::kRegister, r); }
  static PushValue Constant(int c) { return PushValue(Kind::kConstant, c); }
  static PushValue Float(float f) {
    PushValue v(Kind::kFloat);
    v.number = f;
    return v;
  }

 private:
  explicit PushValue(Kind k, int i = 0) : kind(k), index(i) {}
};

struct Function2Param {
  int register_index = 0;  // 0: a named local
  std::string name;
};

class ActionAssembler {
 public:
  // A record without operands.
  ActionAssembler& Do(Op op);
  ActionAssembler& Push(std::vector<PushValue> values);
  ActionAssembler& ConstantPool(const std::vector<std::string>& strings);
  ActionAssembler& StoreRegister(int r);
  ActionAssembler& Label(const std::string& name);
  ActionAssembler& Jump(const std::string& label);
  ActionAssembler& If(const std::string& label);
  ActionAssembler& GotoFrame(int frame);
  ActionAssembler& GoToLabel(const std::string& label);
  ActionAssembler& GotoFrame2(bool play, int scene_bias = 0);
  ActionAssembler& SetTarget(const std::string& target);
  ActionAssembler& GetUrl(const std::string& url, const std::string& target);
  ActionAssembler& GetUrl2(int flags);
  ActionAssembler& WaitForFrame(int frame, int skip);
  ActionAssembler& DefineFunction(const std::string& name, const std::vector<std::string>& params,
                                  const ActionAssembler& body);
  ActionAssembler& DefineFunction2(const std::string& name, const std::vector<Function2Param>& params,
                                   int register_count, std::uint16_t flags, const ActionAssembler& body);
  ActionAssembler& With(const ActionAssembler& body);
  // try { body } catch (name or register) { handler } finally { cleanup }
  struct TryBlocks {
    const ActionAssembler* body = nullptr;
    const ActionAssembler* handler = nullptr;  // null: no catch
    const ActionAssembler* cleanup = nullptr;  // null: no finally
    std::string catch_name;
    int catch_register = -1;  // >= 0: the caught value goes to this register
  };
  ActionAssembler& Try(const TryBlocks& blocks);
  // A record as given (code, then the length and body when code >= 0x80).
  ActionAssembler& Raw(std::uint8_t code, const Bytes& body = {});
  ActionAssembler& RawBytes(const Bytes& bytes);

  // Shorthands used everywhere.
  ActionAssembler& Trace(PushValue value) { return Push({std::move(value)}).Do(Op::kTrace); }
  ActionAssembler& TraceVariable(const std::string& name) {
    return Push({name}).Do(Op::kGetVariable).Do(Op::kTrace);
  }
  ActionAssembler& SetVariable(const std::string& name, PushValue value) {
    return Push({name, std::move(value)}).Do(Op::kSetVariable);
  }

  // The records with branch offsets resolved, without the End record.
  Bytes Records() const;
  // The records and the End record: a DoAction body.
  Bytes Build() const;

 private:
  struct Branch {
    std::size_t offset_position;  // where the 16-bit offset goes
    std::size_t after;            // the position the offset counts from
    std::string label;
  };
  Bytes bytes_;
  std::map<std::string, std::size_t> labels_;
  std::vector<Branch> branches_;
};

}  // namespace gleam::test_support
