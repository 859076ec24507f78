/*
 * Keeps the garbage-collector tracing for traits, objects and classes, plus the store of dynamic
 * properties. Dynamic properties are a list in insertion order, with deleted entries left as
 * tombstones, and a name index pointing into it; enumeration counts over that list from 1.
 * Closures and native functions pick a receiver before calling into the VM.
 */
#include "player/avm2/object.h"

#include "player/avm2/vm.h"

namespace gleam::avm2 {

void Traits::Trace(Tracer& tracer) const {
  tracer.Mark(base);
  for (const SlotInfo& slot : slots) {
    TraceValue(tracer, slot.initial);
    tracer.Mark(slot.type.resolved);
  }
  for (const MethodEntry& entry : vtable) {
    tracer.Mark(entry.scope);
    tracer.Mark(entry.declaring);
  }
}

// The index holds only live names, keyed by String pointer; lookups by pointer match by content
// only because names are interned.
Value* DynamicProperties::Find(const String* name) {
  const auto it = index_.find(name);
  return it == index_.end() ? nullptr : &entries_[it->second].value;
}

DynamicProperty* DynamicProperties::FindEntry(const String* name) {
  const auto it = index_.find(name);
  return it == index_.end() ? nullptr : &entries_[it->second];
}

void DynamicProperties::Set(String* name, const Value& value, bool enumerable) {
  const auto it = index_.find(name);
  // An existing name keeps its position and enumerable flag; only the value is replaced.
  if (it != index_.end()) {
    entries_[it->second].value = value;
    return;
  }
  // Compact when most entries are deleted, so that churn does not grow the list.
  if (entries_.size() > 32 && index_.size() * 2 < entries_.size()) {
    std::vector<DynamicProperty> kept;
    for (auto& entry : entries_)
      if (!entry.deleted) kept.push_back(entry);
    entries_ = std::move(kept);
    index_.clear();
    for (std::uint32_t i = 0; i < entries_.size(); ++i) index_[entries_[i].name] = i;
  }
  // A new name, or one deleted before, is appended at the end.
  index_[name] = static_cast<std::uint32_t>(entries_.size());
  entries_.push_back({name, value, enumerable, false});
}

bool DynamicProperties::Delete(const String* name) {
  const auto it = index_.find(name);
  if (it == index_.end()) return false;
  // The tombstone keeps later positions stable for enumeration. The value is cleared so the entry
  // keeps no object alive.
  entries_[it->second].deleted = true;
  entries_[it->second].value = Value();
  index_.erase(it);
  return true;
}

void Object::Init(ClassObject* klass, Traits* traits, Object* proto) {
  klass_ = klass;
  proto_ = proto;
  InitSlots(traits);
}

void Object::InitSlots(Traits* traits) {
  traits_ = traits;
  slots_.clear();
  if (!traits) return;
  slots_.reserve(traits->slots.size());
  for (const SlotInfo& slot : traits->slots) slots_.push_back(slot.initial);
}

std::uint32_t Object::EnumCount() const {
  return dynamic_ ? static_cast<std::uint32_t>(dynamic_->entries().size()) : 0;
}

Value Object::EnumName(VM&, std::uint32_t index) {
  // Index 1 is entries_[0]. A deleted or non-enumerable entry yields undefined, which enumeration
  // treats as a hole.
  if (!dynamic_ || index == 0 || index > dynamic_->entries().size()) return Value();
  const DynamicProperty& entry = dynamic_->entries()[index - 1];
  if (entry.deleted || !entry.enumerable) return Value();
  return Value::Str(entry.name);
}

Value Object::EnumValue(VM&, std::uint32_t index) {
  if (!dynamic_ || index == 0 || index > dynamic_->entries().size()) return Value();
  return dynamic_->entries()[index - 1].value;
}

void Object::Trace(Tracer& tracer) const {
  tracer.Mark(klass_);
  tracer.Mark(traits_);
  tracer.Mark(proto_);
  for (const Value& value : slots_) TraceValue(tracer, value);
  if (dynamic_) {
    for (const DynamicProperty& entry : dynamic_->entries()) {
      tracer.Mark(entry.name);
      TraceValue(tracer, entry.value);
    }
  }
}

void ClassObject::Trace(Tracer& tracer) const {
  Object::Trace(tracer);
  tracer.Mark(super_class);
  tracer.Mark(instance_traits);
  tracer.Mark(prototype);
  for (ClassObject* i : interfaces) tracer.Mark(i);
  tracer.Mark(scope);
  tracer.Mark(vector_element);
  for (const auto& [param, applied_class] : applied) {
    tracer.Mark(param);
    tracer.Mark(applied_class);
  }
}

bool ClassObject::IsSubclassOf(const ClassObject* other) const {
  // The class itself counts as its own subclass. One pass over interfaces is enough, because the
  // list includes inherited ones.
  for (const ClassObject* c = this; c; c = c->super_class)
    if (c == other) return true;
  for (const ClassObject* i : interfaces)
    if (i == other) return true;
  return false;
}

Value MethodClosure::Call(VM& vm, Value this_value, Args args) {
  // A bound closure ignores this_value and always uses bound_this.
  if (bound) return vm.Invoke(method, scope, bound_this, args, declaring);
  // A function called without a receiver gets the global object of its definition.
  if (this_value.IsNullish() && scope) {
    const ScopeChain* outermost = scope;
    while (outermost->parent) outermost = outermost->parent;
    this_value = outermost->object;
  }
  return vm.Invoke(method, scope, this_value, args, declaring);
}

int MethodClosure::Length() const {
  return static_cast<int>(method->abc->param_types.size());
}
std::u16string MethodClosure::Name() const {
  return method->name;
}

Value NativeFunction::Call(VM& vm, Value this_value, Args args) {
  // A bound native function ignores the receiver it is called with.
  return fn(vm, bound ? bound_this : this_value, args);
}

}  // namespace gleam::avm2
