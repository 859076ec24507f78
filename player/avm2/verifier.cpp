#include "player/avm2/verifier.h"

#include <string>

#include "player/avm2/avm2_error.h"
#include "player/avm2/opcodes.h"

namespace gleam::avm2 {
namespace {

enum class Operands { kNone, kU30, kU30U30, kU8, kBranch, kSwitch, kDebug, kUnknown };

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

class CodeReader {
 public:
  explicit CodeReader(const std::vector<std::uint8_t>& code) : code_(code) {}
  bool AtEnd() const { return pos_ >= code_.size(); }
  std::size_t pos() const { return pos_; }
  std::uint8_t U8() {
    if (pos_ >= code_.size()) Fail("instruction cut short");
    return code_[pos_++];
  }
  std::uint32_t U30() {
    std::uint32_t value = 0;
    for (int i = 0; i < 5; ++i) {
      const std::uint8_t byte = U8();
      value |= static_cast<std::uint32_t>(byte & 0x7F) << (7 * i);
      if (!(byte & 0x80)) break;
    }
    return value;
  }
  std::int32_t S24() {
    std::uint32_t value = U8();
    value |= U8() << 8;
    value |= U8() << 16;
    if (value & 0x800000) value |= 0xFF000000u;
    return static_cast<std::int32_t>(value);
  }
  [[noreturn]] void Fail(const std::string& what) const {
    throw AbcError("Verify error at code offset " + std::to_string(pos_) + ": " + what);
  }

 private:
  const std::vector<std::uint8_t>& code_;
  std::size_t pos_ = 0;
};

[[noreturn]] void Refuse(std::size_t index, const std::string& what) {
  throw AbcError("Verify error at instruction " + std::to_string(index) + ": " + what);
}

// Values a multiname takes from the stack besides the object.
int RuntimeParts(const AbcFile& file, std::uint32_t index) {
  const AbcMultiname& name = file.multinames[index];
  return (name.runtime_ns() ? 1 : 0) + (name.runtime_name() ? 1 : 0);
}

struct Effect {
  int pop = 0, push = 0, scope = 0;
  bool ends = false;  // no fall-through
};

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
    case kNewObject: return {2 * a, 1};
    case kNewArray: return {a, 1};
    case kGetDescendants:
    case kGetProperty:
    case kDeleteProperty: return {1 + mn(in.a), 1};
    case kFindPropStrict:
    case kFindProperty: return {mn(in.a), 1};
    case kGetLex:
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

void CheckOperands(const AbcFile& file, const AbcMethodBody& body, const Instruction& in, std::size_t index) {
  auto in_range = [&](std::uint32_t value, std::size_t size, const char* what) {
    if (value >= size) Refuse(index, std::string(what) + " index out of range");
  };
  auto reg = [&](std::uint32_t r) {
    if (r >= body.local_count) Refuse(index, "register " + std::to_string(r) + " beyond the local count");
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
    case kCallStatic: in_range(in.a, file.methods.size(), "method"); break;
    case kNewClass: in_range(in.a, file.classes.size(), "class"); break;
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
  std::vector<std::int64_t> raw_targets;  // byte offsets of branch targets, per instruction
  std::vector<std::vector<std::int64_t>> raw_switch;
  CodeReader reader(body.code);
  while (!reader.AtEnd()) {
    const std::size_t start = reader.pos();
    Instruction in;
    in.op = reader.U8();
    std::int64_t target = -1;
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
        target = static_cast<std::int64_t>(reader.pos()) + offset;
        break;
      }
      case Operands::kSwitch: {
        std::vector<std::int64_t> targets;
        const std::int32_t default_offset = reader.S24();
        const std::uint32_t count = reader.U30();
        if (count >= size) reader.Fail("lookupswitch case count beyond the code");
        target = static_cast<std::int64_t>(start) + default_offset;
        for (std::uint32_t i = 0; i <= count; ++i)
          targets.push_back(static_cast<std::int64_t>(start) + reader.S24());
        in.b = count + 1;
        raw_switch.push_back(std::move(targets));
        in.a = static_cast<std::uint32_t>(raw_switch.size() - 1);
        break;
      }
      case Operands::kDebug:
        reader.U8();
        reader.U30();
        reader.U8();
        reader.U30();
        break;
      case Operands::kUnknown: reader.Fail("unknown opcode " + std::to_string(in.op));
    }
    if (in.op == kPushShort) in.a = static_cast<std::uint32_t>(static_cast<std::int32_t>(in.a << 2) >> 2);
    index_at[start] = static_cast<std::int32_t>(code.instructions.size());
    code.instructions.push_back(in);
    raw_targets.push_back(target);
  }
  const std::size_t count = code.instructions.size();
  if (count == 0) throw AbcError("Verify error: empty method body");
  auto resolve = [&](std::int64_t offset, std::size_t from) -> std::int32_t {
    if (offset < 0 || offset >= static_cast<std::int64_t>(size) || index_at[offset] < 0)
      Refuse(from, "branch target " + std::to_string(offset) + " is not an instruction");
    return index_at[offset];
  };
  for (std::size_t i = 0; i < count; ++i) {
    Instruction& in = code.instructions[i];
    if (in.op == kLookupSwitch) {
      const auto& targets = raw_switch[in.a];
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
    if (index_at[exception.target] < 0) Refuse(0, "exception target is not an instruction");
    handler.target = static_cast<std::uint32_t>(index_at[exception.target]);
    handler.type = exception.type;
    handler.var_name = exception.var_name;
    code.handlers.push_back(handler);
  }

  // Heights: a worklist over instructions, each reached with one stack and scope height.
  struct Heights {
    int stack = -1, scope = -1;
  };
  std::vector<Heights> heights(count);
  std::vector<std::uint32_t> work;
  auto reach = [&](std::size_t target, int stack, int scope, std::size_t from) {
    Heights& h = heights[target];
    if (h.stack < 0) {
      h = {stack, scope};
      work.push_back(static_cast<std::uint32_t>(target));
    } else if (h.stack != stack || h.scope != scope) {
      Refuse(from, "stack or scope depth unbalanced at a join");
    }
  };
  reach(0, 0, 0, 0);
  for (const Handler& handler : code.handlers) {
    if (handler.from < handler.to) reach(handler.target, 1, 0, handler.target);
  }
  const int max_stack = static_cast<int>(code.max_stack), max_scope = static_cast<int>(code.max_scope);
  while (!work.empty()) {
    const std::uint32_t i = work.back();
    work.pop_back();
    const Instruction& in = code.instructions[i];
    const Effect effect = EffectOf(file, in, i);
    int stack = heights[i].stack, scope = heights[i].scope;
    if (in.op == kGetScopeObject && static_cast<int>(in.a) >= scope)
      Refuse(i, "scope index beyond the scope stack");
    if (stack < effect.pop) Refuse(i, "stack underflow");
    stack += effect.push - effect.pop;
    if (stack > max_stack) Refuse(i, "stack overflow (max_stack " + std::to_string(max_stack) + ")");
    scope += effect.scope;
    if (scope < 0) Refuse(i, "scope stack underflow");
    if (scope > max_scope) Refuse(i, "scope stack overflow");
    if (in.target >= 0) reach(static_cast<std::size_t>(in.target), stack, scope, i);
    if (in.op == kLookupSwitch)
      for (std::uint32_t k = 0; k < in.b; ++k) reach(code.switch_targets[in.a + k], stack, scope, i);
    if (!effect.ends) {
      if (i + 1 >= count) Refuse(i, "code runs off the end of the body");
      reach(i + 1, stack, scope, i);
    }
  }
  return code;
}

}  // namespace gleam::avm2
