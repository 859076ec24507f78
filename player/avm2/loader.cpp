// From ABC definitions to live classes, scripts and method frames.
#include <cmath>

#include "player/avm2/avm2_error.h"
#include "player/avm2/builtins.h"
#include "player/avm2/opcodes.h"
#include "player/avm2/vm.h"

namespace gleam::avm2 {

// Turns parsed ABC definitions into runtime objects: constant-pool entries become Values,
// multiname indices become TypeRefs and Multinames, trait lists fill Traits tables of slots,
// vtable entries and bindings, and instance/class pairs become ClassObjects. CodeFor verifies a
// method body on first use and caches the Code along with resolved parameter and return types,
// which Invoke relies on when it lays out a frame in the shared frame_values array. NewClass and
// InitScript both run BuildTraits before calling their initializer through Invoke, so slots
// already hold their defaults when init code executes. ApplyType builds Vector.<T> specializations
// once and caches them on vector_class.
Value VM::ConstantValue(AbcUnit* unit, const AbcConstant& constant) {
  const AbcFile& file = *unit->file;
  switch (constant.kind) {
    // Strings come from the unit's interned string table, numbers straight from the file's pools;
    // constant.index indexes the pool that matches the kind.
    case ConstantKind::kUtf8: return Value::Str(unit->strings[constant.index]);
    case ConstantKind::kInt: return Value::Int(file.ints[constant.index]);
    case ConstantKind::kUInt: return Value::Uint(file.uints[constant.index]);
    case ConstantKind::kDouble: return Value::Number(file.doubles[constant.index]);
    case ConstantKind::kFalse: return Value::Bool(false);
    case ConstantKind::kTrue: return Value::Bool(true);
    case ConstantKind::kNull: return Value::Null();
    case ConstantKind::kUndefined: return Value();
    // Every remaining kind is taken as a namespace constant and indexes the unit's namespace
    // table.
    default: return MakeNamespaceObject(*this, unit->namespaces[constant.index], nullptr);
  }
}

TypeRef VM::MakeTypeRef(AbcUnit* unit, std::uint32_t index) {
  TypeRef type;
  // Index 0 is the any type: the TypeRef is returned with no name, no namespaces and nothing
  // resolved.
  if (index == 0) return type;
  const AbcMultiname& name = unit->file->multinames[index];
  if (name.kind == MultinameKind::kTypeName) {
    // Vector.<T>: resolve now through the generic.
    TypeRef base = MakeTypeRef(unit, name.type_base);
    // If the generic does not resolve, resolved stays null and the TypeRef carries no name.
    ClassObject* generic = ResolveType(base);
    ClassObject* param = nullptr;
    // A missing or zero type argument leaves param null, which ApplyType treats as the Vector.<*>
    // specialization.
    if (!name.type_args.empty() && name.type_args[0] != 0) {
      TypeRef arg = MakeTypeRef(unit, name.type_args[0]);
      param = ResolveType(arg);
    }
    type.resolved = generic ? ApplyType(generic, param) : nullptr;
    // The name is the interned full name of the applied class, so later lookups by name find the
    // same specialization.
    type.name = type.resolved ? Intern(type.resolved->full_name) : nullptr;
    return type;
  }
  type.name = unit->strings[name.name];
  // A qualified name carries exactly one namespace; other kinds point into the unit's namespace
  // set, so the TypeRef borrows pointers into the unit's tables.
  if (name.kind == MultinameKind::kQName || name.kind == MultinameKind::kQNameA) {
    type.ns = &unit->namespaces[name.ns];
    type.ns_count = 1;
  } else if (name.ns_set) {
    type.ns = unit->ns_sets[name.ns_set].data();
    type.ns_count = unit->ns_sets[name.ns_set].size();
  }
  // The primitive types resolve at once: coercions to them are the common case.
  if (type.ns_count >= 1 && type.ns[0] == public_ns_) {
    // Only the first namespace is checked, so a namespace set that begins with the public
    // namespace also resolves here; any other name leaves resolved null.
    const std::u16string& text = type.name->text();
    if (text == u"int")
      type.resolved = int_class;
    else if (text == u"uint")
      type.resolved = uint_class;
    else if (text == u"Number")
      type.resolved = number_class;
    else if (text == u"Boolean")
      type.resolved = boolean_class;
    else if (text == u"String")
      type.resolved = string_class;
    else if (text == u"Object")
      type.resolved = object_class;
  }
  return type;
}

// Verification happens once per method: the Code is cached on the MethodInfo and every later call
// returns it directly.
Code& VM::CodeFor(MethodInfo* method) {
  if (!method->code) {
    const std::u16string shown_name = method->name.empty() ? u"Function/<anonymous>()" : method->name + u"()";
    // A method without a body cannot run and raises VerifyError 1001 naming it.
    if (!method->body) ThrowError(ErrorType::kVerifyError, 1001, {shown_name});
    try {
      method->code = std::make_unique<Code>(VerifyBody(*method->unit->file, *method->body));
    } catch (const VerifyFailure& failure) {
      std::vector<std::u16string> args;
      if (failure.id == 1011) args.push_back(shown_name);
      for (const std::string& arg : failure.args) args.push_back(Utf8ToUtf16(arg));
      ThrowError(ErrorType::kVerifyError, failure.id, args);
    } catch (const AbcError& error) {
      throw ScriptException{
          Value::Obj(ConstructClass(error_classes[static_cast<int>(ErrorType::kVerifyError)],
                                    std::vector<Value>{Str(Utf8ToUtf16(error.what())), Value::Int(1030)}))};
    }
    const AbcMethod& abc = *method->abc;
    // Only methods flagged for it may set the default XML namespace.
    if (!(abc.flags & kSetDxns)) {
      for (const Instruction& in : method->code->instructions) {
        if (in.op == kDxns || in.op == kDxnsLate) {
          // The cached Code is dropped before throwing, so a later call verifies again and throws
          // again instead of running the body.
          method->code.reset();
          ThrowError(ErrorType::kVerifyError, 1015, {method->name + u"()"});
        }
      }
    }
    // Types are resolved only after the body verifies, one TypeRef per declared parameter, because
    // Invoke indexes param_types by parameter position.
    for (std::uint32_t type : abc.param_types) method->param_types.push_back(MakeTypeRef(method->unit, type));
    method->return_type = MakeTypeRef(method->unit, abc.return_type);
  }
  return *method->code;
}

Object* VM::NewActivation(MethodInfo* method) {
  // Activation traits are built once per method from the body's traits and shared by every
  // activation; each call only allocates a new object.
  if (!method->activation_traits) {
    method->activation_traits = NewTraits(nullptr);
    if (method->body)
      BuildTraits(method->unit, method->body->traits, method->activation_traits, nullptr, nullptr, false);
  }
  Object* activation = heap_.Make<Object>(ObjectKind::kActivation);
  activation->Init(nullptr, method->activation_traits, nullptr);
  // Activations are sealed, holding only the declared activation slots.
  activation->set_dynamic(false);
  return activation;
}

Value VM::Invoke(MethodInfo* method, ScopeChain* scope, const Value& this_value, Args args,
                 ClassObject* declaring) {
  // Exceeding the call depth limit raises Error 1023 before any frame space is taken.
  if (call_depth >= limits_.max_call_depth) ThrowError(ErrorType::kError, 1023);
  Code& code = CodeFor(method);
  const AbcMethod& abc = *method->abc;
  const std::size_t params = abc.param_types.size();
  // Required counts the leading parameters without defaults: with 3 parameters and 1 optional,
  // required is 2, and a call with 2 arguments fills parameter 2 from optional[0].
  const std::size_t required = params - abc.optional.size();
  const bool takes_rest = abc.flags & (kNeedRest | kNeedArguments | kIgnoreRest);
  // Too few arguments always fail; too many fail only for trait methods without a rest, arguments
  // or ignore-rest flag, so plain closures accept extra arguments.
  if (args.size() < required || (args.size() > params && !takes_rest && method->is_trait_method)) {
    ThrowError(
        ErrorType::kArgumentError, 1063,
        {method->name.empty() ? u"Function/<anonymous>()" : method->name + u"()",
         NumberToString(static_cast<double>(required)), NumberToString(static_cast<double>(args.size()))});
  }
  // One frame holds locals, operand stack and scope stack plus one extra value, carved from the
  // shared frame_values array; running out of that array also reports 1023.
  const std::size_t frame_size = code.local_count + code.max_stack + code.max_scope + 1;
  if (frame_top + frame_size > frame_values.size()) ThrowError(ErrorType::kError, 1023);
  Value* locals = frame_values.data() + frame_top;
  // Locals are reset to undefined because the shared array still holds values left by earlier
  // frames.
  for (std::size_t i = 0; i < code.local_count; ++i) locals[i] = Value();
  // Local 0 is this; parameters fill locals 1 through params, each coerced to its declared type.
  locals[0] = this_value;
  for (std::size_t i = 0; i < params; ++i) {
    Value arg;
    if (i < args.size()) {
      arg = args[i];
    } else {
      arg = ConstantValue(method->unit, abc.optional[i - required]);
    }
    locals[i + 1] = CoerceToType(arg, method->param_types[i]);
  }
  if (abc.flags & kNeedRest) {
    std::vector<Value> rest;
    for (std::size_t i = params; i < args.size(); ++i) rest.push_back(args[i]);
    // The rest array or arguments array goes in the local just after the last parameter; arguments
    // holds every passed value, rest only those past the declared parameters.
    locals[params + 1] = Value::Obj(NewArray(std::move(rest)));
  } else if (abc.flags & kNeedArguments) {
    Object* arguments = NewArray(std::vector<Value>(args.begin(), args.end()));
    locals[params + 1] = Value::Obj(arguments);
  }
  // Frame and depth bookkeeping changes only after all argument work that may throw, and the
  // Unwind destructor undoes it on both normal return and exception.
  frame_top += frame_size;
  ++call_depth;
  call_stack.push_back(method);
  struct Unwind {
    VM* vm;
    std::size_t size;
    ~Unwind() {
      vm->frame_top -= size;
      --vm->call_depth;
      vm->call_stack.pop_back();
    }
  } unwind{this, frame_size};
  Value result = RunCode(method, scope, locals, declaring);
  // A return type named void that resolves to no class discards the result and yields undefined;
  // any other declared type coerces the result.
  if (!method->return_type.is_any()) {
    if (method->return_type.name && method->return_type.name->text() == u"void" &&
        !method->return_type.resolved)
      return Value();
    result = CoerceToType(result, method->return_type);
  }
  return result;
}

void VM::BuildTraits(AbcUnit* unit, const std::vector<AbcTrait>& traits, Traits* out, ScopeChain* scope,
                     ClassObject* declaring, bool is_static) {
  const AbcFile& file = *unit->file;
  for (const AbcTrait& trait : traits) {
    const AbcMultiname& name = file.multinames[trait.name];
    // Each trait's name is taken as a qualified name built from its ns and name indices.
    const PropKey key{unit->namespaces[name.ns], unit->strings[name.name]};
    Binding* existing = nullptr;
    // A binding already present under this key is overwritten in place, reusing its slot or vtable
    // index.
    if (auto it = out->bindings.find(key); it != out->bindings.end()) existing = &it->second;
    switch (trait.kind) {
      case TraitKind::kSlot:
      case TraitKind::kConst:
      case TraitKind::kClass:
      case TraitKind::kFunction: {
        SlotInfo slot;
        slot.key = key;
        if (trait.kind == TraitKind::kSlot || trait.kind == TraitKind::kConst) {
          slot.type = MakeTypeRef(unit, trait.type);
          // An explicit default wins; otherwise untyped slots stay undefined, int and uint start
          // at 0, Number at NaN, Boolean at false and any other declared type at null.
          if (trait.value.index) {
            slot.initial = ConstantValue(unit, trait.value);
          } else if (slot.type.resolved == int_class || slot.type.resolved == uint_class) {
            slot.initial = Value::Int(0);
          } else if (slot.type.resolved == number_class) {
            slot.initial = Value::Number(std::nan(""));
          } else if (slot.type.resolved == boolean_class) {
            slot.initial = Value::Bool(false);
          } else if (!slot.type.is_any()) {
            slot.initial = Value::Null();
          }
          // The initial value is coerced only when the declared type resolved to a class.
          if (!slot.type.is_any() && (slot.initial.IsObject() || !slot.initial.IsUndefined()) &&
              slot.type.resolved)
            slot.initial = Coerce(slot.initial, slot.type.resolved);
        } else if (trait.kind == TraitKind::kClass) {
          // A class slot starts null.
          slot.initial = Value::Null();
        } else {
          MethodInfo* method = &unit->methods[trait.index];
          // An anonymous function trait takes the trait's name for error messages.
          if (method->name.empty()) method->name = key.name->text();
          slot.initial = Value::Obj(NewClosure(method, scope));
        }
        std::size_t index;
        // Placement order: reuse the slot of an existing binding; else use a nonzero slot_id at or
        // past the current end, growing the vector, up to 65536; else take a lower slot_id whose
        // slot is still unnamed; else append. With 2 slots, slot_id 5 resizes to 5 and uses index
        // 4.
        if (existing && existing->slot >= 0) {
          index = existing->slot;
          out->slots[index] = slot;
        } else if (trait.slot_id > 0 && trait.slot_id - 1 >= out->slots.size() - (out->base ? 0 : 0) &&
                   trait.slot_id <= 65536) {
          index = trait.slot_id - 1;
          if (index >= out->slots.size()) out->slots.resize(index + 1);
          out->slots[index] = slot;
        } else if (trait.slot_id > 0 && trait.slot_id - 1 < out->slots.size() &&
                   !out->slots[trait.slot_id - 1].key.name) {
          index = trait.slot_id - 1;
          out->slots[index] = slot;
        } else {
          index = out->slots.size();
          out->slots.push_back(slot);
        }
        Binding binding;
        binding.kind = trait.kind == TraitKind::kSlot    ? BindingKind::kSlot
                       : trait.kind == TraitKind::kClass ? BindingKind::kClass
                                                         : BindingKind::kConst;
        // Function traits are rebound as plain slots, so only const traits keep the const kind.
        if (trait.kind == TraitKind::kFunction) binding.kind = BindingKind::kSlot;
        binding.slot = static_cast<std::int32_t>(index);
        out->bindings[key] = binding;
        break;
      }
      case TraitKind::kMethod:
      case TraitKind::kGetter:
      case TraitKind::kSetter: {
        MethodInfo* method = &unit->methods[trait.index];
        // Method names read owner/name, with $ after the class for statics, get or set prefixes
        // for accessors and global for script methods: a static getter x on a::B becomes a::B$/get
        // x.
        const std::u16string owner = declaring ? declaring->full_name + (is_static ? u"$" : u"") : u"global";
        const char16_t* prefix = trait.kind == TraitKind::kGetter   ? u"get "
                                 : trait.kind == TraitKind::kSetter ? u"set "
                                                                    : u"";
        method->name = owner + u"/" + prefix + key.name->text();
        // Marking it a trait method makes Invoke reject surplus arguments.
        method->is_trait_method = true;
        MethodEntry entry{method, scope, nullptr, declaring};
        Binding binding = existing ? *existing : Binding{};
        // An existing vtable index is reused only when a binding already existed, so an override
        // keeps its position; otherwise the entry is appended and its key recorded in method_keys,
        // keeping both vectors in step.
        auto place = [&](std::int32_t current) {
          if (current >= 0 && existing) {
            out->vtable[current] = entry;
            return current;
          }
          out->vtable.push_back(entry);
          out->method_keys.push_back(key);
          return static_cast<std::int32_t>(out->vtable.size() - 1);
        };
        if (trait.kind == TraitKind::kMethod) {
          binding.kind = BindingKind::kMethod;
          // A method overrides only an existing method binding; any other existing kind gets a
          // fresh vtable entry.
          binding.method = place(existing && existing->kind == BindingKind::kMethod ? existing->method : -1);
        } else {
          // An existing accessor binding is extended, so a getter and setter declared as separate
          // traits share one binding; any other existing kind is replaced.
          if (!existing || existing->kind != BindingKind::kAccessor)
            binding = Binding{BindingKind::kAccessor};
          if (trait.kind == TraitKind::kGetter)
            binding.getter = place(binding.getter);
          else
            binding.setter = place(binding.setter);
        }
        out->bindings[key] = binding;
        break;
      }
    }
  }
}

ClassObject* VM::NewClass(AbcUnit* unit, std::uint32_t index, ClassObject* base, ScopeChain* scope) {
  const AbcFile& file = *unit->file;
  const AbcInstance& instance = file.instances[index];
  const AbcMultiname& name = file.multinames[instance.name];
  ClassObject* klass = heap_.Make<ClassObject>();
  klass->qname = PropKey{unit->namespaces[name.ns], unit->strings[name.name]};
  const std::u16string& uri = klass->qname.ns->uri->text();
  // The full name is uri::name, or just the name when the namespace uri is empty.
  klass->full_name = uri.empty() ? klass->qname.name->text() : uri + u"::" + klass->qname.name->text();
  klass->super_class = base;
  klass->is_interface = instance.flags & kClassInterface;
  klass->is_sealed = instance.flags & kClassSealed;
  klass->is_final = instance.flags & kClassFinal;
  // Extending a final class raises VerifyError 1103 naming both classes.
  if (base && base->is_final) ThrowError(ErrorType::kVerifyError, 1103, {klass->full_name, base->full_name});
  // The class scope puts the class object above the outer scope for the closures and methods built
  // from its traits.
  klass->scope = heap_.Make<ScopeChain>(scope, Value::Obj(klass), false);
  // Instance traits start from the base class's instance traits.
  Traits* traits = NewTraits(base ? base->instance_traits : nullptr);
  if (instance.flags & kClassProtectedNs) {
    traits->protected_ns = unit->namespaces[instance.protected_ns];
    if (base && base->instance_traits->protected_ns) {
      // Inherited protected members answer to this class's protected namespace too.
      const Namespace* old_ns = base->instance_traits->protected_ns;
      std::vector<std::pair<PropKey, Binding>> added;
      for (const auto& [key, binding] : traits->bindings)
        if (key.ns == old_ns) added.push_back({PropKey{traits->protected_ns, key.name}, binding});
      // emplace leaves any binding already stored under the new key untouched.
      for (auto& [key, binding] : added) traits->bindings.emplace(key, binding);
    }
  }
  klass->instance_traits = traits;
  klass->iinit = &unit->methods[instance.init];
  // The instance initializer is named after the class and counts as a trait method, so surplus
  // constructor arguments are rejected.
  klass->iinit->name = klass->full_name;
  klass->iinit->is_trait_method = true;
  unit->methods[file.classes[index].init].name = klass->full_name + u"$cinit";
  BuildTraits(unit, instance.traits, traits, klass->scope, klass, false);
  // Interfaces accumulate: the base's list, then each declared interface followed by the
  // interfaces it extends; unresolvable ones are skipped and repeats are kept.
  if (base) klass->interfaces = base->interfaces;
  for (std::uint32_t iface : instance.interfaces) {
    TypeRef ref = MakeTypeRef(unit, iface);
    ClassObject* resolved = ResolveType(ref);
    if (!resolved) continue;
    klass->interfaces.push_back(resolved);
    for (ClassObject* inherited : resolved->interfaces) klass->interfaces.push_back(inherited);
  }
  klass->prototype = NewObject();
  // Prototypes chain to the base's prototype, or to Object's for a root class.
  klass->prototype->set_proto(base ? base->prototype : object_class->prototype);
  klass->prototype->dynamic().Set(Intern(u"constructor"), Value::Obj(klass), false);
  // Static traits extend Class's instance traits, so class objects carry Class members too.
  Traits* statics = NewTraits(class_class->instance_traits);
  BuildTraits(unit, file.classes[index].traits, statics, klass->scope, klass, true);
  klass->Init(class_class, statics, class_class->prototype);
  klass->set_dynamic(false);
  // The class is stored in unit->classes before its static initializer runs, so code run by that
  // initializer can find it there.
  unit->classes[index] = klass;
  // The static initializer runs with the outer scope and the class as this.
  Invoke(&unit->methods[file.classes[index].init], scope, Value::Obj(klass), {}, klass);
  return klass;
}

void VM::InitScript(AbcUnit* unit, std::uint32_t index) {
  ScriptInfo& script = unit->scripts[index];
  // A script runs at most once: kRunning blocks re-entry during its initializer, and one whose
  // initializer throws stays kRunning and is not run again.
  if (script.state != ScriptInfo::State::kNotRun) return;
  script.state = ScriptInfo::State::kRunning;
  Object* global = heap_.Make<Object>(ObjectKind::kGlobal);
  script.global = global;
  Traits* traits = NewTraits(nullptr);
  ScopeChain* scope = heap_.Make<ScopeChain>(nullptr, Value::Obj(global), false);
  BuildTraits(unit, unit->file->scripts[index].traits, traits, scope, nullptr, false);
  global->Init(object_class, traits, object_class->prototype);
  unit->methods[unit->file->scripts[index].init].name = u"global$init";
  // The initializer runs with the global object as this and a null scope; the scope built above
  // serves only closures from the script traits.
  Invoke(&unit->methods[unit->file->scripts[index].init], nullptr, Value::Obj(global), {}, nullptr);
  script.state = ScriptInfo::State::kDone;
}

Multiname VM::ResolveMultiname(AbcUnit* unit, std::uint32_t index, Value* stack_top, int* popped) {
  const AbcMultiname& abc = unit->file->multinames[index];
  Multiname mn;
  mn.attribute = abc.attribute();
  int used = 0;
  // Runtime parts come from the operand stack: the name at stack_top[-1], the namespace beneath
  // it; *popped tells the caller how many values (0 to 2) to pop.
  if (abc.runtime_name()) {
    const Value key = stack_top[-1];
    ++used;
    if (key.IsObject() && key.object->kind() == ObjectKind::kQName) {
      // A QName object supplies name, namespace and attribute flag at once; a null namespace means
      // any namespace. A runtime namespace operand is then counted in popped but not read.
      QNameParts parts = QNameOf(*this, key.object);
      mn.name = parts.name;
      mn.attribute = mn.attribute || parts.attribute;
      mn.single = parts.ns ? parts.ns : public_ns_;
      mn.any_ns = !parts.ns;
      mn.ns_count = 1;
      *popped = used + (abc.runtime_ns() ? 1 : 0);
      return mn;
    }
    mn.has_key = true;
    mn.key = key;
    // Strings give an interned name, non-dictionary values other than strings give a null name,
    // and a dictionary key leaves the name as it was; the whole key is kept in mn.key.
    if (key.IsString())
      mn.name = Intern(key.string);
    else if (!key.IsObject() || key.object->kind() != ObjectKind::kDictionary)
      mn.name = nullptr;
  } else if (abc.kind != MultinameKind::kTypeName) {
    mn.name = abc.name ? unit->strings[abc.name] : nullptr;
  }
  if (abc.runtime_ns()) {
    const Value ns = stack_top[-1 - used];
    ++used;
    mn.single = NamespaceOf(*this, ns);
    mn.ns_count = 1;
  } else if (abc.kind == MultinameKind::kQName || abc.kind == MultinameKind::kQNameA) {
    mn.ns = &unit->namespaces[abc.ns];
    mn.ns_count = 1;
    // Namespace index 0 in a qualified name matches any namespace.
    if (abc.ns == 0) mn.any_ns = true;
  } else if (abc.ns_set) {
    mn.ns = unit->ns_sets[abc.ns_set].data();
    mn.ns_count = unit->ns_sets[abc.ns_set].size();
  }
  if (!abc.name && !abc.runtime_name() && abc.kind != MultinameKind::kTypeName) mn.name = nullptr;
  *popped = used;
  return mn;
}

ClassObject* VM::ApplyType(ClassObject* generic, ClassObject* param) {
  // Only Vector can take a type parameter; anything else raises TypeError 1127.
  if (generic != vector_class) ThrowError(ErrorType::kTypeError, 1127);
  if (param == int_class) return vector_int_class;
  if (param == uint_class) return vector_uint_class;
  if (param == number_class) return vector_number_class;
  // Other parameters, including null, get one class each, made on first request and cached in
  // vector_class->applied.
  const auto it = vector_class->applied.find(param);
  if (it != vector_class->applied.end()) return it->second;
  ClassObject* klass = MakeVectorClass(*this, param);
  vector_class->applied[param] = klass;
  // Vectors of object types are Vector.<*> as well (a Vector.<Sprite> passes as a Vector.<*>).
  if (param) klass->super_class = ApplyType(generic, nullptr);
  return klass;
}

}  // namespace gleam::avm2
