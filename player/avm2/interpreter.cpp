// The bytecode loop. Bodies are verified before they run, so stack, scope and register
// accesses need no checks here.
#include <cmath>

#include "player/avm2/builtins.h"
#include "player/avm2/opcodes.h"
#include "player/avm2/vm.h"

namespace gleam::avm2 {
namespace {

// Instructions run between calls to CountInstructions. The first chunk is charged on entry, and
// each further chunk is charged once the local countdown reaches zero, so the count is kept per
// 4096 instructions rather than per instruction.
constexpr std::uint32_t kBudgetChunk = 4096;

// Keeps a 64-bit result as an int Value when it fits in int32, and otherwise widens it to a
// double. For example, INT32_MAX + 1 = 2147483648 becomes Number 2147483648 rather than wrapping
// to INT32_MIN.
inline Value IntOrNumber(std::int64_t v) {
  if (v >= INT32_MIN && v <= INT32_MAX) return Value::Int(static_cast<std::int32_t>(v));
  return Value::Number(static_cast<double>(v));
}

}  // namespace

// Runs one verified method body in the frame whose locals start at `locals`. `scope` is the
// captured outer scope chain, and `declaring` is the class whose super_class the super opcodes
// use. It returns on returnvoid/returnvalue, and lets a ScriptException with no matching handler
// leave this frame.
Value VM::RunCode(MethodInfo* method, ScopeChain* scope, Value* locals, ClassObject* declaring) {
  const Code& code = *method->code;
  AbcUnit* unit = method->unit;
  const AbcFile& file = *unit->file;
  // Frame layout inside one contiguous block: local registers first, then max_stack operand slots,
  // then the local scope stack directly above them.
  Value* const stack = locals + code.local_count;
  Value* sp = stack;
  Value* const scopes = stack + code.max_stack;
  // with_flags is indexed in step with frame_values, so withs[i] is the with flag for scopes[i].
  // This requires that locals lie inside frame_values.
  std::uint8_t* const withs = with_flags.data() + (scopes - frame_values.data());
  int scope_height = 0;
  const Instruction* const ins = code.instructions.data();
  // pc indexes decoded instructions, not bytes. Branch targets and handler ranges use the same
  // units.
  std::uint32_t pc = 0;
  std::uint32_t budget = kBudgetChunk;
  CountInstructions(kBudgetChunk);

  // Copies the local scope stack onto the heap, one new ScopeChain node per entry, stacked on top
  // of the captured chain with the innermost entry last. Closures and classes created here capture
  // this chain, so each call allocates scope_height nodes.
  auto current_chain = [&]() {
    ScopeChain* chain = scope;
    for (int i = 0; i < scope_height; ++i) chain = heap_.Make<ScopeChain>(chain, scopes[i], withs[i] != 0);
    return chain;
  };
  // The global object is the outermost node of the captured chain. With no captured chain (a
  // script's top level), it is the bottom entry of the local scope stack, or undefined if nothing
  // has been pushed yet.
  auto global_object = [&]() -> Value {
    ScopeChain* c = scope;
    if (!c) return scope_height > 0 ? scopes[0] : Value();
    while (c->parent) c = c->parent;
    return c->object;
  };
  // Type lookups are cached per unit by multiname index. A failed lookup raises ReferenceError
  // 1065 unless the reference is the any type, which resolves to null and is cached as null.
  auto resolve_class = [&](std::uint32_t index) -> ClassObject* {
    const auto it = unit->type_cache.find(index);
    if (it != unit->type_cache.end()) return it->second;
    TypeRef ref = MakeTypeRef(unit, index);
    ClassObject* klass = ResolveType(ref);
    if (!klass && !ref.is_any())
      ThrowError(ErrorType::kReferenceError, 1065, {ref.name ? ref.name->text() : u"*"});
    unit->type_cache[index] = klass;
    return klass;
  };
  // With scopes answer through the full HasProperty. Other scopes check, in order: declared traits
  // bindings, then (for public names only) own dynamic properties, then dynamic properties on the
  // prototype chain. Primitives never match.
  auto scope_has = [&](const Value& object, bool with, const Multiname& mn) {
    if (with) return HasProperty(object, mn);
    if (!object.IsObject()) return false;
    Object* o = object.object;
    if (FindBinding(o->traits(), mn)) return true;
    if (!mn.name || !IsPublicName(mn)) return false;
    // Native classes keep their methods on prototypes; the global object's prototype chain
    // is not searched, so that Object.prototype's names do not shadow definitions.
    if (DynamicProperties* dyn = o->dynamic_if_any(); dyn && dyn->Find(mn.name)) return true;
    // The prototype walk stops before Object.prototype and is skipped entirely for global and
    // activation objects, per the comment above.
    if (o->kind() == ObjectKind::kGlobal || o->kind() == ObjectKind::kActivation) return false;
    for (Object* p = o->proto(); p && p != object_class->prototype; p = p->proto())
      if (DynamicProperties* dyn = p->dynamic_if_any(); dyn && dyn->Find(mn.name)) return true;
    return false;
  };
  // Search order: local scopes from top to bottom, then the captured chain from innermost outward,
  // then script definitions. If nothing matches, strict lookup throws ReferenceError 1065 and
  // non-strict lookup yields the global object.
  auto find_property = [&](const Multiname& mn, bool strict) -> Value {
    for (int i = scope_height - 1; i >= 0; --i)
      if (scope_has(scopes[i], withs[i] != 0, mn)) return scopes[i];
    for (ScopeChain* c = scope; c; c = c->parent)
      if (scope_has(c->object, c->with, mn)) return c->object;
    if (Object* holder = FindDefinition(mn)) return Value::Obj(holder);
    if (strict) ThrowError(ErrorType::kReferenceError, 1065, {mn.name ? mn.name->text() : u"*"});
    return global_object();
  };
  // Returns a < b, with an int-int fast path. LessThan sets *undefined_result when the comparison
  // is undefined (for example with NaN), and callers then treat the relation as false.
  auto compare = [&](const Value& a, const Value& b, bool* undefined_result) {
    if (a.tag == Tag::kInt && b.tag == Tag::kInt) {
      *undefined_result = false;
      return a.integer < b.integer;
    }
    return LessThan(a, b, undefined_result);
  };

  // The outer loop re-enters the try block after a handler redirects pc, so execution continues at
  // the handler target with a fresh try.
  for (;;) {
    try {
      for (;;) {
        // Because budget starts at kBudgetChunk and is decremented before each instruction, the
        // next chunk is charged as the 4096th instruction of the current chunk begins.
        if (--budget == 0) {
          CountInstructions(kBudgetChunk);
          budget = kBudgetChunk;
        }
        // pc is advanced at fetch, so during execution it already points at the next instruction.
        // The catch block recovers the faulting instruction as pc - 1.
        const Instruction& in = ins[pc++];
        switch (in.op) {
          case kNop:
          case kLabel:
          case kBkpt:
          case kDebug:
          case kDebugLine:
          case kDebugFile:
          case kBkptLine:
          case kTimestamp: break;
          // The thrown value is popped and carried in the exception. The catch block below decides
          // whether a handler in this body takes it.
          case kThrow: throw ScriptException{*--sp};
          // The runtime parts of the multiname, if any, sit above the object. ResolveMultiname
          // reports how many it consumed, and the result replaces the object in its slot.
          case kGetSuper: {
            int popped = 0;
            Multiname mn = ResolveMultiname(unit, in.a, sp, &popped);
            sp -= popped;
            const Value object = sp[-1];
            // Super access starts at the declaring class's base. With no declaring class, nullptr
            // is passed.
            sp[-1] = GetSuper(object, declaring ? declaring->super_class : nullptr, mn);
            break;
          }
          case kSetSuper: {
            const Value value = *--sp;
            int popped = 0;
            Multiname mn = ResolveMultiname(unit, in.a, sp, &popped);
            sp -= popped;
            const Value object = *--sp;
            SetSuper(object, declaring ? declaring->super_class : nullptr, mn, value);
            break;
          }
          // Sets the VM-wide default XML namespace from a string constant. The late form takes the
          // URI from the popped value's text.
          case kDxns:
            default_xml_namespace = MakeNamespaceObject(
                *this, GetNamespace(NamespaceKind::kNamespace, unit->strings[in.a]->text()), nullptr);
            break;
          case kDxnsLate:
            default_xml_namespace =
                MakeNamespaceObject(*this, GetNamespace(NamespaceKind::kNamespace, ToText(*--sp)), nullptr);
            break;
          // kill resets the register to undefined.
          case kKill: locals[in.a] = Value(); break;
          case kIfNlt:
          case kIfNle:
          case kIfNgt:
          case kIfNge:
          case kIfLt:
          case kIfLe:
          case kIfGt:
          // Each relation is reduced to one less-than call: a<=b is computed as !(b<a), a>b as
          // b<a, and a>=b as !(a<b).
          case kIfGe: {
            const Value b = *--sp, a = *--sp;
            bool undefined_result = false;
            bool result = false;
            switch (in.op) {
              case kIfLt:
              case kIfNlt: result = compare(a, b, &undefined_result); break;
              case kIfLe:
              case kIfNle: result = !compare(b, a, &undefined_result); break;
              case kIfGt:
              case kIfNgt: result = compare(b, a, &undefined_result); break;
              default: result = !compare(a, b, &undefined_result); break;
            }
            // An undefined comparison (NaN) counts as false before negation. So with a = NaN and b
            // = 1, iflt does not jump while ifnlt does.
            if (undefined_result) result = false;
            // The range test requires kIfNlt..kIfNge to be numbered consecutively, with the four
            // non-negated opcodes outside that range.
            const bool negated = in.op >= kIfNlt && in.op <= kIfNge;
            if (result != negated) pc = in.target;
            break;
          }
          case kJump: pc = in.target; break;
          case kIfTrue:
            if (ToBoolean(*--sp)) pc = in.target;
            break;
          case kIfFalse:
            if (!ToBoolean(*--sp)) pc = in.target;
            break;
          case kIfEq:
          case kIfNe: {
            const Value b = *--sp, a = *--sp;
            // Jumps when the loose equality result matches the opcode: ifeq jumps on equal, ifne
            // on not equal.
            if (LooseEquals(a, b) == (in.op == kIfEq)) pc = in.target;
            break;
          }
          case kIfStrictEq:
          case kIfStrictNe: {
            const Value b = *--sp, a = *--sp;
            if (StrictEquals(a, b) == (in.op == kIfStrictEq)) pc = in.target;
            break;
          }
          case kLookupSwitch: {
            const Value v = *--sp;
            const double d = ToNumber(v);
            const std::uint32_t count = in.b;
            // The index must be a whole number in [0, count). With count 3, a value of 2.0 jumps
            // to switch_targets[in.a + 2], while 2.5, -1 or NaN take the default target in.target
            // (NaN fails d >= 0).
            if (d >= 0 && d < count && d == std::floor(d))
              pc = code.switch_targets[in.a + static_cast<std::uint32_t>(d)];
            else
              pc = in.target;
            break;
          }
          case kPushWith:
          case kPushScope: {
            const Value v = *--sp;
            // Null raises TypeError 1009 and undefined raises 1010. The flag recorded alongside
            // each entry makes later lookups treat with scopes through HasProperty.
            if (v.IsNullish()) ThrowError(ErrorType::kTypeError, v.IsNull() ? 1009 : 1010);
            withs[scope_height] = in.op == kPushWith;
            scopes[scope_height++] = v;
            break;
          }
          // The verifier guarantees a matching push, so the height never goes below zero here.
          case kPopScope: --scope_height; break;
          case kNextName:
          case kNextValue: {
            const Value index = *--sp;
            const Value object = sp[-1];
            Object* o = object.IsObject() ? object.object : nullptr;
            // Primitives enumerate through their class prototype. Null and undefined give
            // undefined without consuming an index.
            if (!o && !object.IsNullish()) o = ClassOf(object)->prototype;
            if (!o) {
              sp[-1] = Value();
              break;
            }
            const std::uint32_t i = ToUint32(index);
            sp[-1] = in.op == kNextName ? o->EnumName(*this, i) : o->EnumValue(*this, i);
            break;
          }
          case kHasNext: {
            const Value index = *--sp;
            const Value object = sp[-1];
            std::uint32_t i = ToUint32(index);
            Object* o = object.IsObject() ? object.object : nullptr;
            std::uint32_t next = 0;
            // NextIndex returning false means the object does not supply enumeration order itself.
            // The fallback then scans EnumName from i + 1 up to EnumCount for the first defined
            // name. A result of 0 means enumeration is finished.
            if (o && !o->NextIndex(*this, i, &next)) {
              const std::uint32_t count = o->EnumCount();
              for (std::uint32_t k = i + 1; k <= count; ++k)
                if (!o->EnumName(*this, k).IsUndefined()) {
                  next = k;
                  break;
                }
            }
            sp[-1] = Value::Int(static_cast<std::int32_t>(next));
            break;
          }
          // Updates both registers in place. On success, the object register holds the object
          // (possibly a prototype) where the next name was found, and the index register holds
          // that name's index. On exhaustion, the registers become null and 0 and false is pushed.
          case kHasNext2: {
            Value& object = locals[in.a];
            Value& index = locals[in.b];
            std::uint32_t i = ToUint32(index);
            bool found = false;
            while (!object.IsNullish()) {
              // A primitive is replaced by its class prototype, so enumeration continues from
              // there on the next step.
              Object* o = object.IsObject() ? object.object : ClassOf(object)->prototype;
              if (!o) break;
              std::uint32_t next = 0;
              if (o->NextIndex(*this, i, &next)) {
                if (next != 0) {
                  i = next;
                  found = true;
                }
              }
              // When NextIndex found nothing, non-proxy objects fall back to scanning EnumName
              // from i + 1. Proxies are never scanned, so an unanswered proxy moves straight on to
              // its prototype.
              const std::uint32_t count = found || o->kind() == ObjectKind::kProxy ? 0 : o->EnumCount();
              for (std::uint32_t k = i + 1; k <= count; ++k) {
                if (!o->EnumName(*this, k).IsUndefined()) {
                  i = k;
                  found = true;
                  break;
                }
              }
              if (found) {
                object = Value::Obj(o);
                break;
              }
              // Moves to the prototype with the index reset to 0, so the next iteration starts
              // enumeration from the beginning of that object.
              object = Value::Obj(o->proto());
              i = 0;
            }
            if (!found) {
              object = Value::Null();
              i = 0;
            }
            index = Value::Int(static_cast<std::int32_t>(i));
            *sp++ = Value::Bool(found);
            break;
          }
          case kPushNull: *sp++ = Value::Null(); break;
          case kPushUndefined: *sp++ = Value(); break;
          // The operand's low 8 bits are sign-extended: 0xFF pushes -1 and 0x7F pushes 127.
          case kPushByte: *sp++ = Value::Int(static_cast<std::int8_t>(in.a)); break;
          case kPushShort: *sp++ = Value::Int(static_cast<std::int32_t>(in.a)); break;
          case kPushTrue: *sp++ = Value::Bool(true); break;
          case kPushFalse: *sp++ = Value::Bool(false); break;
          case kPushNaN: *sp++ = Value::Number(std::nan("")); break;
          case kPop: --sp; break;
          case kDup:
            *sp = sp[-1];
            ++sp;
            break;
          case kSwap: std::swap(sp[-1], sp[-2]); break;
          case kPushString: *sp++ = Value::Str(unit->strings[in.a]); break;
          case kPushInt: *sp++ = Value::Int(file.ints[in.a]); break;
          case kPushUint: *sp++ = Value::Uint(file.uints[in.a]); break;
          case kPushDouble: *sp++ = Value::Number(file.doubles[in.a]); break;
          case kPushNamespace: *sp++ = MakeNamespaceObject(*this, unit->namespaces[in.a], nullptr); break;
          case kLi8:
          case kLi16:
          case kLi32:
          case kLf32:
          case kLf64:
          case kSi8:
          case kSi16:
          case kSi32:
          case kSf32:
          // These memory-access opcodes are not executed here. Each one raises RangeError 1506.
          case kSf64: ThrowError(ErrorType::kRangeError, 1506);
          case kNewFunction: {
            // The closure captures the current scope chain, including anything pushed on the local
            // scope stack so far.
            MethodClosure* closure = NewClosure(&unit->methods[in.a], current_chain());
            *sp++ = Value::Obj(closure);
            break;
          }
          // Stack layout is function, receiver, args... After the args are dropped, the result
          // overwrites the function slot, so the call's net stack effect is -(argc + 1).
          case kCall: {
            const std::uint32_t argc = in.a;
            sp -= argc;
            const Args args(sp, argc);
            const Value receiver = sp[-1], function = sp[-2];
            const Value result = Call(function, receiver, args);
            sp -= 1;
            sp[-1] = result;
            break;
          }
          case kConstruct: {
            const std::uint32_t argc = in.a;
            sp -= argc;
            const Value result = Construct(sp[-1], Args(sp, argc));
            sp[-1] = result;
            break;
          }
          case kCallMethod: {
            const std::uint32_t argc = in.b;
            sp -= argc;
            const Value receiver = sp[-1];
            Object* o = ToObject(receiver);
            Traits* traits = o->traits();
            // in.a is a 1-based vtable index: 1 calls vtable[0]. Zero, an index beyond the vtable,
            // or a receiver without traits raises VerifyError 1051.
            if (!traits || in.a == 0 || in.a > traits->vtable.size())
              ThrowError(ErrorType::kVerifyError, 1051, {NumberToString(in.a)});
            sp[-1] = CallMethodEntry(traits->vtable[in.a - 1], receiver, Args(sp, argc));
            break;
          }
          case kCallStatic: {
            const std::uint32_t argc = in.b;
            sp -= argc;
            // Calls a method of this unit directly, with this frame's captured scope and declaring
            // class. The result replaces the receiver.
            sp[-1] = Invoke(&unit->methods[in.a], scope, sp[-1], Args(sp, argc), declaring);
            break;
          }
          case kCallSuper:
          case kCallSuperVoid: {
            const std::uint32_t argc = in.b;
            sp -= argc;
            const Args args(sp, argc);
            int popped = 0;
            // The multiname's runtime parts lie between the receiver and the arguments, so they
            // are resolved only after the args have been popped.
            Multiname mn = ResolveMultiname(unit, in.a, sp, &popped);
            sp -= popped;
            const Value receiver = sp[-1];
            const Value result = CallSuper(receiver, declaring ? declaring->super_class : nullptr, mn, args);
            // callsupervoid drops the receiver slot instead of storing the result, leaving the
            // stack one slot lower than callsuper.
            if (in.op == kCallSuper)
              sp[-1] = result;
            else
              --sp;
            break;
          }
          case kCallProperty:
          case kCallPropLex:
          case kCallPropVoid: {
            const std::uint32_t argc = in.b;
            sp -= argc;
            const Args args(sp, argc);
            int popped = 0;
            Multiname mn = ResolveMultiname(unit, in.a, sp, &popped);
            sp -= popped;
            const Value receiver = sp[-1];
            // The last argument tells CallProperty whether the lookup came from callproplex.
            const Value result = CallProperty(receiver, mn, args, in.op == kCallPropLex);
            if (in.op == kCallPropVoid)
              --sp;
            else
              sp[-1] = result;
            break;
          }
          case kReturnVoid: return Value();
          // Returns the top operand. Anything else left on the stack is abandoned with the frame.
          case kReturnValue: return sp[-1];
          case kConstructSuper: {
            const std::uint32_t argc = in.a;
            sp -= argc;
            // The receiver lies just below the args. After --sp the args begin at sp + 1, and
            // nothing is pushed back because constructsuper has no result.
            const Value receiver = sp[-1];
            --sp;
            if (!receiver.IsObject()) ThrowError(ErrorType::kTypeError, 1009);
            RunConstructor(declaring ? declaring->super_class : nullptr, receiver.object, Args(sp + 1, argc));
            break;
          }
          case kConstructProp: {
            const std::uint32_t argc = in.b;
            sp -= argc;
            const Args args(sp, argc);
            int popped = 0;
            Multiname mn = ResolveMultiname(unit, in.a, sp, &popped);
            sp -= popped;
            sp[-1] = ConstructProperty(sp[-1], mn, args);
            break;
          }
          // Sign-extends from the low bit: 3 becomes -1 and 2 becomes 0.
          case kSxi1: sp[-1] = Value::Int((ToInt32(sp[-1]) & 1) ? -1 : 0); break;
          // Sign-extends from 8 bits: 200 becomes -56. The 16-bit form works the same way, so
          // 40000 becomes -25536.
          case kSxi8: sp[-1] = Value::Int(static_cast<std::int8_t>(ToInt32(sp[-1]))); break;
          case kSxi16: sp[-1] = Value::Int(static_cast<std::int16_t>(ToInt32(sp[-1]))); break;
          case kApplyType: {
            const std::uint32_t argc = in.a;
            sp -= argc;
            const Value generic = sp[-1];
            if (!generic.IsObject() || generic.object->kind() != ObjectKind::kClass)
              ThrowError(ErrorType::kTypeError, 1127);
            // Exactly one type argument is accepted. A non-class argument, such as null for the
            // any element type, is passed as a null parameter class.
            if (argc != 1) ThrowError(ErrorType::kTypeError, 1128, {u"Vector", u"1", NumberToString(argc)});
            ClassObject* param = nullptr;
            if (sp[0].IsObject() && sp[0].object->kind() == ObjectKind::kClass)
              param = static_cast<ClassObject*>(sp[0].object);
            sp[-1] = Value::Obj(ApplyType(static_cast<ClassObject*>(generic.object), param));
            break;
          }
          case kNewObject: {
            const std::uint32_t argc = in.a;
            // Operands are 2 * argc values forming name/value pairs from the bottom up. Each name
            // is stringified and interned before being stored as a dynamic property.
            sp -= 2 * argc;
            Object* object = NewObject();
            for (std::uint32_t i = 0; i < argc; ++i)
              object->dynamic().Set(Intern(ToString(sp[2 * i])), sp[2 * i + 1]);
            *sp++ = Value::Obj(object);
            break;
          }
          case kNewArray: {
            const std::uint32_t argc = in.a;
            sp -= argc;
            *sp = Value::Obj(NewArray(std::vector<Value>(sp, sp + argc)));
            ++sp;
            break;
          }
          case kNewActivation: *sp++ = Value::Obj(NewActivation(method)); break;
          case kNewClass: {
            const Value base = sp[-1];
            ClassObject* base_class = nullptr;
            // The base must be a class object or null (no base). Anything else raises VerifyError
            // 1014.
            if (base.IsObject() && base.object->kind() == ObjectKind::kClass)
              base_class = static_cast<ClassObject*>(base.object);
            else if (!base.IsNull())
              ThrowError(ErrorType::kVerifyError, 1014, {u"base"});
            sp[-1] = Value::Obj(NewClass(unit, in.a, base_class, current_chain()));
            break;
          }
          case kGetDescendants: {
            int popped = 0;
            Multiname mn = ResolveMultiname(unit, in.a, sp, &popped);
            sp -= popped;
            sp[-1] = XmlDescendants(*this, sp[-1], mn);
            break;
          }
          case kNewCatch: {
            // Builds a fresh non-dynamic scope object for a catch block. When the handler names
            // its variable, the scope gets exactly one slot, bound at traits index 0, which the
            // 1-based getslot/setslot reach as slot 1.
            const Handler& handler = code.handlers[in.a];
            Object* catch_scope = heap_.Make<Object>(ObjectKind::kCatchScope);
            Traits* traits = NewTraits(nullptr);
            if (handler.var_name) {
              const AbcMultiname& name = file.multinames[handler.var_name];
              SlotInfo slot;
              slot.key = PropKey{unit->namespaces[name.ns], unit->strings[name.name]};
              traits->slots.push_back(slot);
              traits->bindings[slot.key] = Binding{BindingKind::kSlot, 0};
            }
            catch_scope->Init(nullptr, traits, nullptr);
            catch_scope->set_dynamic(false);
            *sp++ = Value::Obj(catch_scope);
            break;
          }
          case kFindPropStrict:
          case kFindProperty: {
            int popped = 0;
            Multiname mn = ResolveMultiname(unit, in.a, sp, &popped);
            sp -= popped;
            *sp++ = find_property(mn, in.op == kFindPropStrict);
            break;
          }
          case kFindDef: {
            int popped = 0;
            Multiname mn = ResolveMultiname(unit, in.a, sp, &popped);
            Object* holder = FindDefinition(mn);
            if (!holder) ThrowError(ErrorType::kReferenceError, 1065, {mn.name ? mn.name->text() : u"*"});
            *sp++ = Value::Obj(holder);
            break;
          }
          case kGetLex: {
            int popped = 0;
            Multiname mn = ResolveMultiname(unit, in.a, sp, &popped);
            // A strict lookup finds the holder first, then the property is read from it.
            const Value holder = find_property(mn, true);
            *sp++ = GetProperty(holder, mn);
            break;
          }
          case kSetProperty:
          case kInitProperty: {
            // Stack layout is object, runtime multiname parts, value. They are popped in reverse
            // order, and nothing is pushed.
            const Value value = *--sp;
            int popped = 0;
            Multiname mn = ResolveMultiname(unit, in.a, sp, &popped);
            sp -= popped;
            const Value object = *--sp;
            SetProperty(object, mn, value, in.op == kInitProperty);
            break;
          }
          case kGetLocal: *sp++ = locals[in.a]; break;
          case kSetLocal: locals[in.a] = *--sp; break;
          case kGetGlobalScope: *sp++ = global_object(); break;
          // Indexes the local scope stack from the bottom: 0 is the first scope pushed in this
          // body.
          case kGetScopeObject: *sp++ = scopes[in.a]; break;
          case kGetOuterScope: {
            std::vector<Value> chain;
            // The vector is built innermost first, so chain[size - 1 - a] counts from the
            // outermost end: a = 0 is the global end of the captured chain. An index past the end
            // raises VerifyError 1019.
            for (ScopeChain* c = scope; c; c = c->parent) chain.push_back(c->object);
            if (in.a >= chain.size()) ThrowError(ErrorType::kVerifyError, 1019, {NumberToString(in.a)});
            *sp++ = chain[chain.size() - 1 - in.a];
            break;
          }
          case kGetProperty: {
            int popped = 0;
            Multiname mn = ResolveMultiname(unit, in.a, sp, &popped);
            sp -= popped;
            sp[-1] = GetProperty(sp[-1], mn);
            break;
          }
          case kDeleteProperty: {
            int popped = 0;
            Multiname mn = ResolveMultiname(unit, in.a, sp, &popped);
            sp -= popped;
            sp[-1] = Value::Bool(DeleteProperty(sp[-1], mn));
            break;
          }
          case kGetSlot:
          case kGetGlobalSlot: {
            const Value object = in.op == kGetSlot ? sp[-1] : global_object();
            Object* o = ToObject(object);
            // Slot indices are 1-based: in.a = 1 reads slots()[0]. An index larger than the slot
            // count, or a value with no object, raises VerifyError 1026.
            if (!o || in.a > o->slots().size())
              ThrowError(ErrorType::kVerifyError, 1026, {NumberToString(in.a)});
            if (in.op == kGetSlot)
              sp[-1] = o->slots()[in.a - 1];
            else
              *sp++ = o->slots()[in.a - 1];
            break;
          }
          case kSetSlot:
          case kSetGlobalSlot: {
            const Value value = *--sp;
            const Value object = in.op == kSetSlot ? *--sp : global_object();
            Object* o = ToObject(object);
            if (!o || in.a > o->slots().size())
              ThrowError(ErrorType::kVerifyError, 1026, {NumberToString(in.a)});
            Traits* traits = o->traits();
            // When the object has traits, the value is coerced to the slot's declared type before
            // it is stored. Objects without traits store it unchanged.
            o->slots()[in.a - 1] = traits ? CoerceToType(value, traits->slots[in.a - 1].type) : value;
            break;
          }
          case kConvertS: sp[-1] = Value::Str(ToString(sp[-1])); break;
          // Unlike convert_s, which stringifies null and undefined, coerce_s maps both to null and
          // stringifies everything else.
          case kCoerceS:
            if (!sp[-1].IsNullish())
              sp[-1] = Value::Str(ToString(sp[-1]));
            else
              sp[-1] = Value::Null();
            break;
          case kEscXElem: sp[-1] = Str(XmlEscapeValue(*this, sp[-1], false)); break;
          case kEscXAttr: sp[-1] = Str(XmlEscapeValue(*this, sp[-1], true)); break;
          case kConvertI:
          case kCoerceI:
            // Values already tagged int are left untouched, so no conversion is done for them.
            if (sp[-1].tag != Tag::kInt) sp[-1] = Value::Int(ToInt32(sp[-1]));
            break;
          case kConvertU:
          case kCoerceU: sp[-1] = Value::Uint(ToUint32(sp[-1])); break;
          case kConvertD:
          case kCoerceD:
            // Values for which IsNumeric holds keep their existing representation, and only other
            // values are converted to a double.
            if (!sp[-1].IsNumeric()) sp[-1] = Value::Number(ToNumber(sp[-1]));
            break;
          case kConvertB:
          case kCoerceB: sp[-1] = Value::Bool(ToBoolean(sp[-1])); break;
          case kConvertO:
            // Leaves the value unchanged. It only rejects null (TypeError 1009) and undefined
            // (TypeError 1010).
            if (sp[-1].IsNullish()) ThrowError(ErrorType::kTypeError, sp[-1].IsNull() ? 1009 : 1010);
            break;
          case kCoerceO:
            if (sp[-1].IsUndefined()) sp[-1] = Value::Null();
            break;
          case kCoerceA: break;
          case kCheckFilter:
            // Only XML and XMLList objects pass. Anything else raises TypeError 1123, naming the
            // value's class.
            if (!sp[-1].IsObject() ||
                (sp[-1].object->kind() != ObjectKind::kXml && sp[-1].object->kind() != ObjectKind::kXmlList))
              ThrowError(ErrorType::kTypeError, 1123, {ClassNameOf(sp[-1])});
            break;
          case kCoerce: sp[-1] = Coerce(sp[-1], resolve_class(in.a)); break;
          case kAsType:
            // as-type yields null on a mismatch instead of throwing.
            if (!IsType(sp[-1], resolve_class(in.a))) sp[-1] = Value::Null();
            break;
          case kAsTypeLate: {
            const Value type = *--sp;
            // The late forms pop the type from the stack, and that type must be a class object,
            // otherwise TypeError 1041 is raised.
            if (!type.IsObject() || type.object->kind() != ObjectKind::kClass)
              ThrowError(ErrorType::kTypeError, 1041);
            if (!IsType(sp[-1], static_cast<ClassObject*>(type.object))) sp[-1] = Value::Null();
            break;
          }
          case kIsType: sp[-1] = Value::Bool(IsType(sp[-1], resolve_class(in.a))); break;
          case kIsTypeLate: {
            const Value type = *--sp;
            if (!type.IsObject() || type.object->kind() != ObjectKind::kClass)
              ThrowError(ErrorType::kTypeError, 1041);
            sp[-1] = Value::Bool(IsType(sp[-1], static_cast<ClassObject*>(type.object)));
            break;
          }
          case kInstanceOf: {
            const Value type = *--sp;
            sp[-1] = Value::Bool(Instanceof(sp[-1], type));
            break;
          }
          case kIn: {
            const Value object = *--sp;
            const Value name = sp[-1];
            Multiname mn;
            // A QName operand supplies its own namespace (public when it has none) and local name.
            // Any other operand is looked up as a public name built from its string form, with the
            // original value attached as the key.
            if (name.IsObject() && name.object->kind() == ObjectKind::kQName) {
              QNameParts parts = QNameOf(*this, name.object);
              mn = Multiname::Qualified(parts.ns ? parts.ns : public_ns_, parts.name);
            } else {
              mn = Multiname::Qualified(public_ns_,
                                        name.IsObject() && name.object->kind() == ObjectKind::kDictionary
                                            ? nullptr
                                            : Intern(ToString(name)));
              mn.has_key = true;
              mn.key = name;
            }
            sp[-1] = Value::Bool(HasProperty(object, mn));
            break;
          }
          case kTypeOf: sp[-1] = Value::Str(Intern(TypeOf(sp[-1]))); break;
          case kNot: sp[-1] = Value::Bool(!ToBoolean(sp[-1])); break;
          case kBitNot: sp[-1] = Value::Int(~ToInt32(sp[-1])); break;
          case kNegate: {
            const Value v = sp[-1];
            // Zero and INT32_MIN take the double path: -0 must become -0.0, and -INT32_MIN does
            // not fit in int32, so it becomes 2147483648.
            if (v.tag == Tag::kInt && v.integer != 0 && v.integer != INT32_MIN)
              sp[-1] = Value::Int(-v.integer);
            else
              sp[-1] = Value::Number(-ToNumber(v));
            break;
          }
          case kIncrement:
          case kDecrement: {
            const Value v = sp[-1];
            const int delta = in.op == kIncrement ? 1 : -1;
            // Int operands are adjusted in 64 bits, so INT32_MAX + 1 becomes Number 2147483648.
            // Non-int operands are converted with ToNumber first.
            if (v.tag == Tag::kInt)
              sp[-1] = IntOrNumber(std::int64_t{v.integer} + delta);
            else
              sp[-1] = Value::Number(ToNumber(v) + delta);
            break;
          }
          case kIncLocal:
          case kDecLocal: {
            Value& v = locals[in.a];
            const int delta = in.op == kIncLocal ? 1 : -1;
            if (v.tag == Tag::kInt)
              v = IntOrNumber(std::int64_t{v.integer} + delta);
            else
              v = Value::Number(ToNumber(v) + delta);
            break;
          }
          case kIncrementI:
            // The _i variants wrap modulo 2^32 by working in uint32: INT32_MAX + 1 gives
            // INT32_MIN, with no signed overflow.
            sp[-1] = Value::Int(static_cast<std::int32_t>(static_cast<std::uint32_t>(ToInt32(sp[-1])) + 1u));
            break;
          case kDecrementI:
            sp[-1] = Value::Int(static_cast<std::int32_t>(static_cast<std::uint32_t>(ToInt32(sp[-1])) - 1u));
            break;
          case kIncLocalI:
            locals[in.a] =
                Value::Int(static_cast<std::int32_t>(static_cast<std::uint32_t>(ToInt32(locals[in.a])) + 1u));
            break;
          case kDecLocalI:
            locals[in.a] =
                Value::Int(static_cast<std::int32_t>(static_cast<std::uint32_t>(ToInt32(locals[in.a])) - 1u));
            break;
          case kNegateI:
            sp[-1] = Value::Int(static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(ToInt32(sp[-1]))));
            break;
          case kAddI:
          case kSubtractI:
          case kMultiplyI: {
            const std::uint32_t b = static_cast<std::uint32_t>(ToInt32(*--sp));
            const std::uint32_t a = static_cast<std::uint32_t>(ToInt32(sp[-1]));
            // The arithmetic is done in uint32 so that overflow wraps instead of being undefined.
            // For example, 0x7FFFFFFF + 1 stores INT32_MIN.
            const std::uint32_t r = in.op == kAddI ? a + b : in.op == kSubtractI ? a - b : a * b;
            sp[-1] = Value::Int(static_cast<std::int32_t>(r));
            break;
          }
          case kAdd: {
            const Value b = *--sp;
            const Value a = sp[-1];
            // Int + int never overflows in 64 bits. Every other combination goes through Add,
            // which handles the non-numeric cases.
            if (a.tag == Tag::kInt && b.tag == Tag::kInt)
              sp[-1] = IntOrNumber(std::int64_t{a.integer} + b.integer);
            else
              sp[-1] = Add(a, b);
            break;
          }
          case kSubtract: {
            const Value b = *--sp;
            const Value a = sp[-1];
            if (a.tag == Tag::kInt && b.tag == Tag::kInt)
              sp[-1] = IntOrNumber(std::int64_t{a.integer} - b.integer);
            else
              sp[-1] = Value::Number(ToNumber(a) - ToNumber(b));
            break;
          }
          case kMultiply: {
            const Value b = *--sp;
            const Value a = sp[-1];
            if (a.tag == Tag::kInt && b.tag == Tag::kInt) {
              const std::int64_t r = std::int64_t{a.integer} * b.integer;
              // A zero product with a negative factor must be -0, which int cannot represent: -3 *
              // 0 and 0 * -5 push -0.0, while 0 * 0 pushes int 0. The 64-bit product of two int32
              // values cannot overflow.
              if (r == 0 && (a.integer < 0 || b.integer < 0))
                sp[-1] = Value::Number(-0.0);
              else
                sp[-1] = IntOrNumber(r);
            } else {
              sp[-1] = Value::Number(ToNumber(a) * ToNumber(b));
            }
            break;
          }
          case kDivide: {
            const Value b = *--sp;
            const Value a = sp[-1];
            // Division always yields a double, so 6 / 3 pushes Number 2 and 1 / 0 gives infinity.
            sp[-1] = Value::Number(ToNumber(a) / ToNumber(b));
            break;
          }
          case kModulo: {
            const Value b = *--sp;
            const Value a = sp[-1];
            // The int fast path is restricted to a >= 0 and b > 0, which avoids the C++ remainder
            // cases for negative operands and zero divisors. Those cases use fmod instead: -7 % 2
            // gives Number -1, and 5 % 0 gives NaN.
            if (a.tag == Tag::kInt && b.tag == Tag::kInt && b.integer > 0 && a.integer >= 0) {
              sp[-1] = Value::Int(a.integer % b.integer);
            } else {
              sp[-1] = Value::Number(std::fmod(ToNumber(a), ToNumber(b)));
            }
            break;
          }
          case kLShift:
          case kRShift:
          case kURShift:
          case kBitAnd:
          case kBitOr:
          case kBitXor: {
            const Value b = *--sp;
            const Value a = sp[-1];
            // Both operands are converted to int32 and the shift count is masked to 5 bits, so 1
            // << 33 gives 2. An unsigned right shift yields a uint: -1 >>> 0 gives 4294967295.
            const std::int32_t x = ToInt32(a), y = ToInt32(b);
            switch (in.op) {
              case kLShift:
                // The left shift is done on uint32 so that bits shifted into or past the sign bit
                // wrap without undefined behaviour: 1 << 31 gives INT32_MIN.
                sp[-1] = Value::Int(static_cast<std::int32_t>(static_cast<std::uint32_t>(x) << (y & 31)));
                break;
              case kRShift: sp[-1] = Value::Int(x >> (y & 31)); break;
              case kURShift: sp[-1] = Value::Uint(static_cast<std::uint32_t>(x) >> (y & 31)); break;
              case kBitAnd: sp[-1] = Value::Int(x & y); break;
              case kBitOr: sp[-1] = Value::Int(x | y); break;
              default: sp[-1] = Value::Int(x ^ y); break;
            }
            break;
          }
          case kEquals: {
            const Value b = *--sp;
            sp[-1] = Value::Bool(LooseEquals(sp[-1], b));
            break;
          }
          case kStrictEquals: {
            const Value b = *--sp;
            sp[-1] = Value::Bool(StrictEquals(sp[-1], b));
            break;
          }
          case kLessThan:
          case kLessEquals:
          case kGreaterThan:
          case kGreaterEquals: {
            const Value b = *--sp;
            const Value a = sp[-1];
            bool undefined_result = false;
            bool result;
            // Uses the same less-than reductions as the conditional branches. An undefined
            // comparison pushes false for all four relations.
            switch (in.op) {
              case kLessThan: result = compare(a, b, &undefined_result); break;
              case kLessEquals: result = !compare(b, a, &undefined_result); break;
              case kGreaterThan: result = compare(b, a, &undefined_result); break;
              default: result = !compare(a, b, &undefined_result); break;
            }
            sp[-1] = Value::Bool(undefined_result ? false : result);
            break;
          }
          case kGetLocal0:
          case kGetLocal1:
          case kGetLocal2:
          // Requires kGetLocal0..kGetLocal3, and likewise kSetLocal0..kSetLocal3, to be numbered
          // consecutively, so that the offset from the first one is the register index.
          case kGetLocal3: *sp++ = locals[in.op - kGetLocal0]; break;
          case kSetLocal0:
          case kSetLocal1:
          case kSetLocal2:
          case kSetLocal3: locals[in.op - kSetLocal0] = *--sp; break;
          // Any opcode not handled above raises VerifyError 1011, with the opcode number as its
          // argument.
          default: ThrowError(ErrorType::kVerifyError, 1011, {NumberToString(in.op)});
        }
      }
    } catch (ScriptException& exception) {
      // pc was advanced when this instruction was fetched, so pc - 1 is the instruction that
      // threw. Handler ranges cover instructions with from <= at < to.
      const std::uint32_t at = pc - 1;
      bool handled = false;
      // Handlers are tried in table order and the first match wins. An untyped handler catches
      // everything, and a typed one catches only values of its resolved class.
      for (const Handler& handler : code.handlers) {
        if (at < handler.from || at >= handler.to) continue;
        ClassObject* type = handler.type ? resolve_class(handler.type) : nullptr;
        if (type && !IsType(exception.value, type)) continue;
        // A handler starts with an empty local scope stack and an operand stack that holds only
        // the exception value. Locals keep their current values.
        sp = stack;
        *sp++ = exception.value;
        scope_height = 0;
        pc = handler.target;
        handled = true;
        break;
      }
      // With no matching handler, the same exception propagates to this method's caller.
      if (!handled) throw;
    }
  }
}

}  // namespace gleam::avm2
