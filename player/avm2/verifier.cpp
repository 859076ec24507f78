/*
 * Checks a method body's bytecode and turns it into a Code. Only instructions that are reachable
 * are decoded: from offset 0, and from the targets of handlers whose ranges cover decoded code.
 * The instructions are then laid out in offset order, byte branch offsets are rewritten as
 * instruction indices, and operand indices are checked against the constant pools and locals.
 * Next, exception ranges are mapped to instruction ranges. Finally, a worklist over control flow
 * proves that each instruction is entered with a single stack height and scope height within the
 * body's limits. OperandsOf drives decoding, CheckOperands the index checks and EffectOf the
 * height walk. Failures throw AbcError, or VerifyFailure with an id and arguments.
 */
#include "player/avm2/verifier.h"

#include <algorithm>
#include <string>

#include "player/avm2/avm2_error.h"
#include "player/avm2/opcodes.h"

namespace gleam::avm2 {
namespace {

// Operand encodings: none, one variable-length u30, two u30s, one byte, a signed 24-bit branch
// offset, the lookupswitch layout, the debug instruction's mixed fields, or an opcode that is not
// accepted.
enum class Operands { kNone, kU30, kU30U30, kU8, kBranch, kSwitch, kDebug, kUnknown };

// Any opcode not listed falls to kUnknown and is rejected during decoding. VerifyBody also uses
// kBranch to tell which instructions must have a resolved target.
Operands OperandsOf(std::uint8_t op) {
  switch (op) {
    case kBkpt:
    case kNop:
    case kThrow:
    case kDxnsLate:
    case kLabel:
    case kPushWith:
    case kPopScope:
    case kNextName:
    case kHasNext:
    case kPushNull:
    case kPushUndefined:
    case kNextValue:
    case kPushTrue:
    case kPushFalse:
    case kPushNaN:
    case kPop:
    case kDup:
    case kSwap:
    case kPushScope:
    case kLi8:
    case kLi16:
    case kLi32:
    case kLf32:
    case kLf64:
    case kSi8:
    case kSi16:
    case kSi32:
    case kSf32:
    case kSf64:
    case kReturnVoid:
    case kReturnValue:
    case kSxi1:
    case kSxi8:
    case kSxi16:
    case kNewActivation:
    case kGetGlobalScope:
    case kConvertS:
    case kEscXElem:
    case kEscXAttr:
    case kConvertI:
    case kConvertU:
    case kConvertD:
    case kConvertB:
    case kConvertO:
    case kCheckFilter:
    case kCoerceB:
    case kCoerceA:
    case kCoerceI:
    case kCoerceD:
    case kCoerceS:
    case kAsTypeLate:
    case kCoerceU:
    case kCoerceO:
    case kNegate:
    case kIncrement:
    case kDecrement:
    case kTypeOf:
    case kNot:
    case kBitNot:
    case kAdd:
    case kSubtract:
    case kMultiply:
    case kDivide:
    case kModulo:
    case kLShift:
    case kRShift:
    case kURShift:
    case kBitAnd:
    case kBitOr:
    case kBitXor:
    case kEquals:
    case kStrictEquals:
    case kLessThan:
    case kLessEquals:
    case kGreaterThan:
    case kGreaterEquals:
    case kInstanceOf:
    case kIsTypeLate:
    case kIn:
    case kIncrementI:
    case kDecrementI:
    case kNegateI:
    case kAddI:
    case kSubtractI:
    case kMultiplyI:
    case kGetLocal0:
    case kGetLocal1:
    case kGetLocal2:
    case kGetLocal3:
    case kSetLocal0:
    case kSetLocal1:
    case kSetLocal2:
    case kSetLocal3:
    case kTimestamp: return Operands::kNone;
    case kGetSuper:
    case kSetSuper:
    case kDxns:
    case kKill:
    case kPushShort:
    case kPushString:
    case kPushInt:
    case kPushUint:
    case kPushDouble:
    case kPushNamespace:
    case kNewFunction:
    case kCall:
    case kConstruct:
    case kConstructSuper:
    case kApplyType:
    case kNewObject:
    case kNewArray:
    case kNewClass:
    case kGetDescendants:
    case kNewCatch:
    case kFindPropStrict:
    case kFindProperty:
    case kFindDef:
    case kGetLex:
    case kSetProperty:
    case kGetLocal:
    case kSetLocal:
    case kGetProperty:
    case kGetOuterScope:
    case kInitProperty:
    case kDeleteProperty:
    case kGetSlot:
    case kSetSlot:
    case kGetGlobalSlot:
    case kSetGlobalSlot:
    case kCoerce:
    case kAsType:
    case kIsType:
    case kIncLocal:
    case kDecLocal:
    case kIncLocalI:
    case kDecLocalI:
    case kDebugLine:
    case kDebugFile:
    // kPushShort is read as a plain u30 here and sign-extended after decoding.
    case kBkptLine: return Operands::kU30;
    case kCallMethod:
    case kCallStatic:
    case kCallSuper:
    case kCallProperty:
    case kConstructProp:
    case kCallPropLex:
    case kCallSuperVoid:
    case kCallPropVoid:
    case kHasNext2: return Operands::kU30U30;
    case kPushByte:
    // getscopeobject takes a one-byte index, unlike getouterscope's u30.
    case kGetScopeObject: return Operands::kU8;
    case kIfNlt:
    case kIfNle:
    case kIfNgt:
    case kIfNge:
    case kJump:
    case kIfTrue:
    case kIfFalse:
    case kIfEq:
    case kIfNe:
    case kIfLt:
    case kIfLe:
    case kIfGt:
    case kIfGe:
    case kIfStrictEq:
    case kIfStrictNe: return Operands::kBranch;
    case kLookupSwitch: return Operands::kSwitch;
    case kDebug: return Operands::kDebug;
    default: return Operands::kUnknown;
  }
}

// A cursor over the body's bytes. Every read goes through U8, so any read past the end fails with
// "instruction cut short". Seek lets decoding jump between reachable offsets. The reader keeps a
// reference to the code vector.
class CodeReader {
 public:
  explicit CodeReader(const std::vector<std::uint8_t>& code) : code_(code) {}
  bool AtEnd() const { return pos_ >= code_.size(); }
  std::size_t pos() const { return pos_; }
  std::uint8_t U8() {
    if (pos_ >= code_.size()) Fail("instruction cut short");
    return code_[pos_++];
  }
  // Little-endian base 128: each byte gives 7 bits, and a set high bit means another byte follows,
  // up to five bytes. For example, 96 01 gives 0x16 | (1 << 7) = 150.
  std::uint32_t U30() {
    std::uint32_t value = 0;
    for (int i = 0; i < 5; ++i) {
      const std::uint8_t byte = U8();
      value |= static_cast<std::uint32_t>(byte & 0x7F) << (7 * i);
      if (!(byte & 0x80)) break;
    }
    return value;
  }
  // Three bytes, little-endian, sign-extended from bit 23. FF FF FF gives -1 and 10 00 00 gives
  // 16.
  std::int32_t S24() {
    std::uint32_t value = U8();
    value |= U8() << 8;
    value |= U8() << 16;
    if (value & 0x800000) value |= 0xFF000000u;
    return static_cast<std::int32_t>(value);
  }
  void Seek(std::size_t pos) { pos_ = pos; }
  [[noreturn]] void Fail(const std::string& what) const {
    throw AbcError("Verify error at code offset " + std::to_string(pos_) + ": " + what);
  }

 private:
  const std::vector<std::uint8_t>& code_;
  std::size_t pos_ = 0;
};

// Reports an instruction index, not a byte offset. The first form throws a plain AbcError; the
// second throws VerifyFailure with an id and arguments.
[[noreturn]] void Refuse(std::size_t index, const std::string& what) {
  throw AbcError("Verify error at instruction " + std::to_string(index) + ": " + what);
}

[[noreturn]] void Refuse(std::size_t index, int id, std::vector<std::string> args, const std::string& what) {
  throw VerifyFailure(id, std::move(args),
                      "Verify error at instruction " + std::to_string(index) + ": " + what);
}

// Values a multiname takes from the stack besides the object.
int RuntimeParts(const AbcFile& file, std::uint32_t index) {
  // The caller has already range-checked the index. A multiname with both a runtime namespace and
  // a runtime name adds 2 values.
  const AbcMultiname& name = file.multinames[index];
  return (name.runtime_ns() ? 1 : 0) + (name.runtime_name() ? 1 : 0);
}

// The operand values taken and pushed, the change in scope depth, and whether control can fall
// through to the next instruction.
struct Effect {
  int pop = 0, push = 0, scope = 0;
  bool ends = false;  // no fall-through
};

// Argument counts come from in.a or in.b, and mn rejects multiname index 0 or an index past the
// table before adding the runtime parts. For example, callproperty with 2 arguments and a static
// name pops 2+1+0 = 3 and pushes 1. Opcodes not listed, such as nop, label, kill or inclocal, are
// treated as having no stack or scope effect.
Effect EffectOf(const AbcFile& file, const Instruction& in, std::size_t index) {
  auto mn = [&](std::uint32_t i) {
    if (i == 0 || i >= file.multinames.size()) Refuse(index, "multiname index out of range");
    return RuntimeParts(file, i);
  };
  const int a = static_cast<int>(in.a), b = static_cast<int>(in.b);
  switch (in.op) {
    case kThrow: return {1, 0, 0, true};
    case kGetSuper: return {1 + mn(in.a), 1};
    case kSetSuper: return {2 + mn(in.a), 0};
    case kDxnsLate: return {1, 0};
    case kIfNlt:
    case kIfNle:
    case kIfNgt:
    case kIfNge:
    case kIfEq:
    case kIfNe:
    case kIfLt:
    case kIfLe:
    case kIfGt:
    case kIfGe:
    case kIfStrictEq:
    case kIfStrictNe: return {2, 0};
    case kIfTrue:
    case kIfFalse: return {1, 0};
    case kJump: return {0, 0, 0, true};
    case kLookupSwitch: return {1, 0, 0, true};
    case kPushWith:
    case kPushScope: return {1, 0, 1};
    case kPopScope: return {0, 0, -1};
    case kNextName:
    case kNextValue:
    case kHasNext: return {2, 1};
    case kPushNull:
    case kPushUndefined:
    case kPushByte:
    case kPushShort:
    case kPushTrue:
    case kPushFalse:
    case kPushNaN:
    case kPushString:
    case kPushInt:
    case kPushUint:
    case kPushDouble:
    case kPushNamespace:
    case kHasNext2:
    case kNewFunction:
    case kNewActivation:
    case kNewCatch:
    case kFindDef:
    case kGetLocal:
    case kGetGlobalScope:
    case kGetScopeObject:
    case kGetOuterScope:
    case kGetGlobalSlot:
    case kGetLocal0:
    case kGetLocal1:
    case kGetLocal2:
    case kGetLocal3: return {0, 1};
    case kPop:
    case kSetLocal:
    case kSetLocal0:
    case kSetLocal1:
    case kSetLocal2:
    case kSetLocal3:
    case kSetGlobalSlot: return {1, 0};
    case kDup: return {1, 2};
    case kSwap: return {2, 2};
    case kLi8:
    case kLi16:
    case kLi32:
    case kLf32:
    case kLf64:
    case kSxi1:
    case kSxi8:
    case kSxi16:
    case kNewClass:
    case kGetSlot:
    case kConvertS:
    case kEscXElem:
    case kEscXAttr:
    case kConvertI:
    case kConvertU:
    case kConvertD:
    case kConvertB:
    case kConvertO:
    case kCheckFilter:
    case kCoerce:
    case kCoerceB:
    case kCoerceA:
    case kCoerceI:
    case kCoerceD:
    case kCoerceS:
    case kAsType:
    case kCoerceU:
    case kCoerceO:
    case kNegate:
    case kIncrement:
    case kDecrement:
    case kTypeOf:
    case kNot:
    case kBitNot:
    case kIsType:
    case kIncrementI:
    case kDecrementI:
    case kNegateI: return {1, 1};
    case kSi8:
    case kSi16:
    case kSi32:
    case kSf32:
    case kSf64:
    case kSetSlot: return {2, 0};
    // Pops the arguments plus the function and its receiver.
    case kCall: return {a + 2, 1};
    case kConstruct:
    case kApplyType: return {a + 1, 1};
    case kCallMethod:
    case kCallStatic: return {b + 1, 1};
    case kCallSuper:
    case kCallProperty:
    case kCallPropLex:
    case kConstructProp: return {b + 1 + mn(in.a), 1};
    case kCallSuperVoid:
    case kCallPropVoid: return {b + 1 + mn(in.a), 0};
    case kReturnVoid: return {0, 0, 0, true};
    case kReturnValue: return {1, 0, 0, true};
    case kConstructSuper: return {a + 1, 0};
    // Each of the a properties takes a name and a value from the stack, so 3 properties pop 6.
    case kNewObject: return {2 * a, 1};
    case kNewArray: return {a, 1};
    case kGetDescendants:
    case kGetProperty:
    case kDeleteProperty: return {1 + mn(in.a), 1};
    case kFindPropStrict:
    case kFindProperty: return {mn(in.a), 1};
    case kGetLex:
      // getlex has no stack operand from which a runtime name could come.
      if (mn(in.a) != 0) Refuse(index, "getlex with a runtime name");
      return {0, 1};
    case kSetProperty:
    case kInitProperty: return {2 + mn(in.a), 0};
    case kAsTypeLate:
    case kAdd:
    case kSubtract:
    case kMultiply:
    case kDivide:
    case kModulo:
    case kLShift:
    case kRShift:
    case kURShift:
    case kBitAnd:
    case kBitOr:
    case kBitXor:
    case kEquals:
    case kStrictEquals:
    case kLessThan:
    case kLessEquals:
    case kGreaterThan:
    case kGreaterEquals:
    case kInstanceOf:
    case kIsTypeLate:
    case kIn:
    case kAddI:
    case kSubtractI:
    case kMultiplyI: return {2, 1};
    default: return {0, 0};
  }
}

// Runs after layout, so index is an instruction index. Pool indices must be below the pool size,
// and registers must be below local_count. For example, getlocal2 needs local_count to be at least
// 3. Multiname index 0 and slot 0 are rejected.
void CheckOperands(const AbcFile& file, const AbcMethodBody& body, const Instruction& in, std::size_t index) {
  auto in_range = [&](std::uint32_t value, std::size_t size, const char* what) {
    if (value >= size)
      Refuse(index, 1032, {std::to_string(value), std::to_string(size)},
             std::string(what) + " index out of range");
  };
  auto reg = [&](std::uint32_t r) {
    if (r >= body.local_count)
      Refuse(index, 1025, {std::to_string(r)}, "register " + std::to_string(r) + " beyond the local count");
  };
  switch (in.op) {
    case kPushString:
    case kDxns:
    case kDebugFile: in_range(in.a, file.strings.size(), "string"); break;
    case kPushInt: in_range(in.a, file.ints.size(), "int"); break;
    case kPushUint: in_range(in.a, file.uints.size(), "uint"); break;
    case kPushDouble: in_range(in.a, file.doubles.size(), "double"); break;
    case kPushNamespace: in_range(in.a, file.namespaces.size(), "namespace"); break;
    case kNewFunction:
    case kCallStatic:
      if (in.a >= file.methods.size())
        Refuse(index, 1027, {std::to_string(in.a), std::to_string(file.methods.size())},
               "method index out of range");
      break;
    case kNewClass:
      if (in.a >= file.classes.size())
        Refuse(index, 1060, {std::to_string(in.a), std::to_string(file.classes.size())},
               "class index out of range");
      break;
    case kNewCatch: in_range(in.a, body.exceptions.size(), "exception"); break;
    case kCoerce:
    case kAsType:
    case kIsType:
    case kFindDef:
      if (in.a == 0 || in.a >= file.multinames.size()) Refuse(index, "multiname index out of range");
      break;
    case kGetLocal:
    case kSetLocal:
    case kKill:
    case kIncLocal:
    case kDecLocal:
    case kIncLocalI:
    case kDecLocalI: reg(in.a); break;
    case kGetLocal0:
    case kGetLocal1:
    case kGetLocal2:
    case kGetLocal3: reg(in.op - kGetLocal0); break;
    case kSetLocal0:
    case kSetLocal1:
    case kSetLocal2:
    case kSetLocal3: reg(in.op - kSetLocal0); break;
    case kHasNext2:
      reg(in.a);
      reg(in.b);
      break;
    case kGetSlot:
    case kSetSlot:
    case kGetGlobalSlot:
    case kSetGlobalSlot:
      if (in.a == 0) Refuse(index, "slot 0");
      break;
    default: break;
  }
}

}  // namespace

Code VerifyBody(const AbcFile& file, const AbcMethodBody& body) {
  Code code;
  code.max_stack = body.max_stack;
  code.local_count = body.local_count;
  code.max_scope = body.max_scope_depth - body.init_scope_depth;
  const std::size_t size = body.code.size();
  // Instruction index of each byte offset that starts one, -1 elsewhere.
  std::vector<std::int32_t> index_at(size + 1, -1);
  // Holds each laid-out instruction's branch target as a byte offset, or -1 for none, and is
  // indexed like code.instructions.
  std::vector<std::int64_t> raw_targets;  // byte offsets of branch targets, per instruction
  // Holds each lookupswitch's byte-offset targets in decode order. Decoded::switch_index points
  // here until the targets are resolved.
  std::vector<std::vector<std::int64_t>> raw_switch;
  // Only the code that control reaches is decoded, as Flash Player does: from offset 0 and
  // from the targets of handlers whose range covers reached code.
  struct Decoded {
    Instruction in;
    // end is the byte offset just past the instruction, which is where fall-through goes; target
    // is the absolute byte offset of a branch or switch default, or -1.
    std::size_t end = 0;
    std::int64_t target = -1;
    std::int32_t switch_index = -1;
  };
  // Maps a byte offset to its entry in decoded and also marks offsets already visited. The extra
  // slot makes a lookup at offset size valid.
  std::vector<std::int32_t> decoded_at(size + 1, -1);
  std::vector<Decoded> decoded;
  std::vector<std::size_t> pending{0};
  CodeReader reader(body.code);
  // A target outside the code fails at once, so every queued offset except a fall-through at size
  // is in range.
  auto branch_target = [&](std::int64_t offset) {
    if (offset < 0 || offset >= static_cast<std::int64_t>(size))
      throw VerifyFailure(1021, {},
                          "Verify error: branch target " + std::to_string(offset) + " outside the code");
    pending.push_back(static_cast<std::size_t>(offset));
  };
  auto decode_reachable = [&] {
    while (!pending.empty()) {
      const std::size_t start = pending.back();
      pending.pop_back();
      // The visited check comes before the size check, so reaching an offset twice is harmless. A
      // fall-through queued at size fails only when it is popped.
      if (decoded_at[start] >= 0) continue;
      if (start >= size) throw VerifyFailure(1020, {}, "Verify error: code runs off the end of the body");
      reader.Seek(start);
      Decoded d;
      Instruction& in = d.in;
      in.op = reader.U8();
      switch (OperandsOf(in.op)) {
        case Operands::kNone: break;
        case Operands::kU30: in.a = reader.U30(); break;
        case Operands::kU30U30:
          in.a = reader.U30();
          in.b = reader.U30();
          break;
        case Operands::kU8: in.a = reader.U8(); break;
        case Operands::kBranch: {
          const std::int32_t offset = reader.S24();
          // Branch offsets count from the end of the four-byte instruction. A jump at offset 10
          // with offset 5 targets 14+5 = 19.
          d.target = static_cast<std::int64_t>(reader.pos()) + offset;
          break;
        }
        // Switch offsets count from the start of the lookupswitch. After the default come count+1
        // case offsets, so count 2 gives 3 cases and in.b = 3. The count is bounded by size before
        // the loop because each case takes three bytes.
        case Operands::kSwitch: {
          std::vector<std::int64_t> targets;
          const std::int32_t default_offset = reader.S24();
          const std::uint32_t count = reader.U30();
          if (count >= size) reader.Fail("lookupswitch case count beyond the code");
          d.target = static_cast<std::int64_t>(start) + default_offset;
          for (std::uint32_t i = 0; i <= count; ++i)
            targets.push_back(static_cast<std::int64_t>(start) + reader.S24());
          for (std::int64_t t : targets) branch_target(t);
          in.b = count + 1;
          raw_switch.push_back(std::move(targets));
          d.switch_index = static_cast<std::int32_t>(raw_switch.size() - 1);
          break;
        }
        // The debug operands are read and dropped, so the instruction keeps no operands.
        case Operands::kDebug:
          reader.U8();
          reader.U30();
          reader.U8();
          reader.U30();
          break;
        case Operands::kUnknown:
          throw VerifyFailure(1011, {std::to_string(in.op), std::to_string(start)},
                              "Verify error at code offset " + std::to_string(start) + ": unknown opcode " +
                                  std::to_string(in.op));
      }
      // Sign-extends the 30-bit value: 0x3FFFFFFF becomes -1.
      if (in.op == kPushShort) in.a = static_cast<std::uint32_t>(static_cast<std::int32_t>(in.a << 2) >> 2);
      d.end = reader.pos();
      // A branch whose computed target is negative still goes through branch_target, so it is
      // rejected rather than mistaken for the -1 that means no target.
      if (d.target >= 0 || OperandsOf(in.op) == Operands::kBranch) branch_target(d.target);
      const bool ends = in.op == kJump || in.op == kLookupSwitch || in.op == kThrow || in.op == kReturnVoid ||
                        in.op == kReturnValue;
      if (!ends) pending.push_back(d.end);
      decoded_at[start] = static_cast<std::int32_t>(decoded.size());
      decoded.push_back(std::move(d));
    }
  };
  // An empty body has no offset 0 to start from.
  if (size == 0) throw VerifyFailure(1043, {"0"}, "Verify error: empty method body");
  decode_reachable();
  // The difference reached_before[to] - reached_before[from] counts the decoded instruction starts
  // in [from, to). For starts at 0, 2 and 5, a handler from 3 to 5 gives 2-2 = 0 and stays
  // unreached.
  std::vector<std::uint32_t> reached_before(size + 1, 0);  // decoded offsets below each offset
  // Code decoded from one handler's target can fall inside another handler's range, so the loop
  // repeats until a pass adds no target. Out-of-range targets are skipped here and rejected when
  // handlers are mapped.
  for (bool grew = true; grew;) {
    grew = false;
    for (std::size_t o = 0; o < size; ++o) reached_before[o + 1] = reached_before[o] + (decoded_at[o] >= 0);
    for (const AbcException& exception : body.exceptions) {
      if (exception.target >= size || decoded_at[exception.target] >= 0) continue;
      const std::size_t from = std::min<std::size_t>(exception.from, size);
      const std::size_t to = std::min<std::size_t>(exception.to, size);
      if (from >= to || reached_before[to] == reached_before[from]) continue;
      pending.push_back(exception.target);
      grew = true;
    }
    decode_reachable();
  }
  // Instructions in code order; one that starts inside another was a branch into its middle.
  std::size_t previous_end = 0;
  for (std::size_t offset = 0; offset < size; ++offset) {
    if (decoded_at[offset] < 0) continue;
    // An offset before the previous instruction's end lies inside that instruction.
    if (offset < previous_end)
      throw VerifyFailure(1021, {},
                          "Verify error: branch target " + std::to_string(offset) + " inside an instruction");
    Decoded& d = decoded[decoded_at[offset]];
    previous_end = d.end;
    // Until resolution, a lookupswitch's in.a carries its raw_switch index.
    if (d.switch_index >= 0) d.in.a = static_cast<std::uint32_t>(d.switch_index);
    index_at[offset] = static_cast<std::int32_t>(code.instructions.size());
    code.instructions.push_back(d.in);
    raw_targets.push_back(d.target);
  }
  const std::size_t count = code.instructions.size();
  if (count == 0) throw VerifyFailure(1043, {"0"}, "Verify error: empty method body");
  // Any offset that is not the start of a decoded instruction fails with 1021, reported at
  // instruction from.
  auto resolve = [&](std::int64_t offset, std::size_t from) -> std::int32_t {
    if (offset < 0 || offset >= static_cast<std::int64_t>(size) || index_at[offset] < 0)
      Refuse(from, 1021, {}, "branch target " + std::to_string(offset) + " is not an instruction");
    return index_at[offset];
  };
  for (std::size_t i = 0; i < count; ++i) {
    Instruction& in = code.instructions[i];
    if (in.op == kLookupSwitch) {
      const auto& targets = raw_switch[in.a];
      // in.a becomes the first slot in code.switch_targets, so the cases occupy switch_targets[a,
      // a+b). The default goes to in.target.
      in.a = static_cast<std::uint32_t>(code.switch_targets.size());
      for (std::int64_t t : targets) code.switch_targets.push_back(resolve(t, i));
    }
    if (raw_targets[i] >= 0 || OperandsOf(in.op) == Operands::kBranch || in.op == kLookupSwitch)
      in.target = resolve(raw_targets[i], i);
    CheckOperands(file, body, in, i);
  }
  // Handlers: ranges map to the instructions they cover; targets must start one.
  auto at_or_after = [&](std::uint32_t offset) {
    std::size_t o = offset;
    while (o < size && index_at[o] < 0) ++o;
    return o >= size ? static_cast<std::uint32_t>(count) : static_cast<std::uint32_t>(index_at[o]);
  };
  for (const AbcException& exception : body.exceptions) {
    Handler handler;
    handler.from = at_or_after(exception.from);
    handler.to = at_or_after(exception.to);
    // Handler errors report index 0 because no single instruction owns them.
    if (exception.target >= size || exception.from > exception.to || exception.to > size)
      Refuse(0, 1054, {}, "exception range or target outside the code");
    // A handler over no reached code stays in the table (catch indices count it) but is dead.
    if (handler.from < handler.to) {
      // Only live handlers need a target that starts an instruction; dead ones keep the default
      // target.
      if (index_at[exception.target] < 0) Refuse(0, 1021, {}, "exception target is not an instruction");
      handler.target = static_cast<std::uint32_t>(index_at[exception.target]);
    }
    handler.type = exception.type;
    handler.var_name = exception.var_name;
    code.handlers.push_back(handler);
  }

  // Heights: a worklist over instructions, each reached with one stack and scope height.
  struct Heights {
    // -1 means not reached yet.
    int stack = -1, scope = -1;
  };
  std::vector<Heights> heights(count);
  std::vector<std::uint32_t> work;
  // The first arrival records the heights and queues the instruction, so each instruction is
  // processed once. Any later arrival must bring the same stack height and then the same scope
  // height, or the body is refused.
  auto reach = [&](std::size_t target, int stack, int scope, std::size_t from) {
    Heights& h = heights[target];
    if (h.stack < 0) {
      h = {stack, scope};
      work.push_back(static_cast<std::uint32_t>(target));
    } else if (h.stack != stack) {
      Refuse(from, 1030, {std::to_string(h.stack), std::to_string(stack)},
             "stack depth unbalanced at a join");
    } else if (h.scope != scope) {
      Refuse(from, 1031, {std::to_string(h.scope), std::to_string(scope)},
             "scope depth unbalanced at a join");
    }
  };
  // Entry starts with an empty stack and scope height 0, which counts from init_scope_depth as
  // max_scope does.
  reach(0, 0, 0, 0);
  for (const Handler& handler : code.handlers) {
    // A handler is entered with the exception as its one stack value and an empty scope.
    if (handler.from < handler.to) reach(handler.target, 1, 0, handler.target);
  }
  const int max_stack = static_cast<int>(code.max_stack), max_scope = static_cast<int>(code.max_scope);
  while (!work.empty()) {
    const std::uint32_t i = work.back();
    work.pop_back();
    const Instruction& in = code.instructions[i];
    const Effect effect = EffectOf(file, in, i);
    int stack = heights[i].stack, scope = heights[i].scope;
    // The index must be below the current scope height: at height 2, only 0 and 1 are allowed.
    if (in.op == kGetScopeObject && static_cast<int>(in.a) >= scope)
      Refuse(i, "scope index beyond the scope stack");
    // Underflow is checked against the pops before they happen, and overflow against the net
    // height afterwards. With max_stack 2 at height 2, dup leaves 3 and fails with 1023.
    if (stack < effect.pop) Refuse(i, 1024, {}, "stack underflow");
    stack += effect.push - effect.pop;
    if (stack > max_stack)
      Refuse(i, 1023, {}, "stack overflow (max_stack " + std::to_string(max_stack) + ")");
    scope += effect.scope;
    if (scope < 0) Refuse(i, 1018, {}, "scope stack underflow");
    if (scope > max_scope) Refuse(i, 1017, {}, "scope stack overflow");
    // Targets receive the height after this instruction's own pops, so iftrue's condition is
    // already gone at its target.
    if (in.target >= 0) reach(static_cast<std::size_t>(in.target), stack, scope, i);
    if (in.op == kLookupSwitch)
      for (std::uint32_t k = 0; k < in.b; ++k) reach(code.switch_targets[in.a + k], stack, scope, i);
    if (!effect.ends) {
      // An instruction that can fall through must not be the last one.
      if (i + 1 >= count) Refuse(i, 1020, {}, "code runs off the end of the body");
      reach(i + 1, stack, scope, i);
    }
  }
  return code;
}

}  // namespace gleam::avm2
