#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "player/avm2/names.h"
#include "player/avm2/value.h"

namespace gleam::avm2 {

class VM;
class ClassObject;
class FunctionObject;
class ScopeChain;
struct MethodInfo;

using Args = std::span<const Value>;
using NativeFn = Value (*)(VM& vm, Value this_value, Args args);

// A method of a class's traits: bytecode (with the scope it closes over) or native code.
struct MethodEntry {
  MethodInfo* abc = nullptr;
  ScopeChain* scope = nullptr;
  NativeFn native = nullptr;
  ClassObject* declaring = nullptr;  // for super lookups
};

// A type to coerce to: any (null class, not special), or a class.
struct TypeRef {
  String* name = nullptr;  // unresolved name; null means *
  const Namespace* const* ns = nullptr;
  std::size_t ns_count = 0;
  ClassObject* resolved = nullptr;
  bool is_any() const { return !name && !resolved; }
};

enum class BindingKind : std::uint8_t { kSlot, kConst, kMethod, kAccessor, kClass };

struct Binding {
  BindingKind kind = BindingKind::kSlot;
  std::int32_t slot = -1;    // kSlot, kConst, kClass: slot index
  std::int32_t method = -1;  // kMethod: vtable index
  std::int32_t getter = -1;  // kAccessor: vtable indices, -1 for none
  std::int32_t setter = -1;
};

struct SlotInfo {
  TypeRef type;
  Value initial;
  PropKey key;
};

// The sealed properties of a kind of object: bindings by qualified name, slots and methods.
class Traits : public GcCell {
 public:
  Traits* base = nullptr;
  std::unordered_map<PropKey, Binding, PropKeyHash> bindings;
  std::vector<SlotInfo> slots;
  std::vector<MethodEntry> vtable;
  std::vector<PropKey> method_keys;  // name of each vtable entry (for describeType and errors)
  const Namespace* protected_ns = nullptr;
  bool complete = false;

  const Binding* Find(const PropKey& key) const {
    const auto it = bindings.find(key);
    return it == bindings.end() ? nullptr : &it->second;
  }
  void Trace(Tracer& tracer) const override;
};

// Dynamic (public, name-keyed) properties in insertion order.
struct DynamicProperty {
  String* name = nullptr;
  Value value;
  bool enumerable = true;
  bool deleted = false;
};
class DynamicProperties {
 public:
  Value* Find(const String* name);
  DynamicProperty* FindEntry(const String* name);
  void Set(String* name, const Value& value, bool enumerable = true);
  bool Delete(const String* name);
  std::vector<DynamicProperty>& entries() { return entries_; }
  const std::vector<DynamicProperty>& entries() const { return entries_; }
  std::size_t live_count() const { return index_.size(); }

 private:
  std::vector<DynamicProperty> entries_;
  std::unordered_map<const String*, std::uint32_t> index_;
};

// Object kinds that the VM tells apart without a dynamic cast.
enum class ObjectKind : std::uint8_t {
  kPlain,
  kFunction,
  kClass,
  kArray,
  kVector,
  kError,
  kDate,
  kRegExp,
  kNamespace,
  kQName,
  kXml,
  kXmlList,
  kByteArray,
  kDictionary,
  kProxy,
  kBoxed,  // Boolean/Number/String prototypes and similar
  kActivation,
  kGlobal,
  kCatchScope,
  kDisplay,
};

class Object : public GcCell {
 public:
  explicit Object(ObjectKind kind = ObjectKind::kPlain) : kind_(kind) {}

  ObjectKind kind() const { return kind_; }
  ClassObject* klass() const { return klass_; }
  Traits* traits() const { return traits_; }
  Object* proto() const { return proto_; }
  void set_proto(Object* proto) { proto_ = proto; }
  std::vector<Value>& slots() { return slots_; }
  bool is_dynamic() const { return dynamic_flag_; }
  void set_dynamic(bool dynamic) { dynamic_flag_ = dynamic; }
  DynamicProperties& dynamic() {
    if (!dynamic_) dynamic_ = new DynamicProperties();
    return *dynamic_;
  }
  DynamicProperties* dynamic_if_any() const { return dynamic_; }

  // Gives the object its class, traits and slots (with their initial values).
  void Init(ClassObject* klass, Traits* traits, Object* proto);
  void InitSlots(Traits* traits);

  // Hooks of objects with their own named or indexed properties (arrays, vectors,
  // dictionaries, proxies, XML). `key` is the name as the script gave it; return false to
  // fall back to ordinary lookup.
  virtual bool GetKey(VM&, const Value& /*key*/, Value* /*out*/) { return false; }
  virtual bool SetKey(VM&, const Value& /*key*/, const Value& /*value*/) { return false; }
  virtual bool HasKey(VM&, const Value& /*key*/, bool* /*has*/) { return false; }
  virtual bool DeleteKey(VM&, const Value& /*key*/, bool* /*deleted*/) { return false; }
  // Enumeration (for-in): indices 1..count; a hole is a name of undefined.
  virtual std::uint32_t EnumCount() const;
  virtual Value EnumName(VM& vm, std::uint32_t index);
  virtual Value EnumValue(VM& vm, std::uint32_t index);
  // Objects that choose their own next enumeration index (proxies) set `next` (0 at the
  // end) and return true.
  virtual bool NextIndex(VM&, std::uint32_t /*index*/, std::uint32_t* /*next*/) { return false; }

  ~Object() override { delete dynamic_; }
  void Trace(Tracer& tracer) const override;

 protected:
  ObjectKind kind_;

 private:
  ClassObject* klass_ = nullptr;
  Traits* traits_ = nullptr;
  Object* proto_ = nullptr;
  std::vector<Value> slots_;
  DynamicProperties* dynamic_ = nullptr;
  bool dynamic_flag_ = true;
};

// A chain of scope objects, innermost first; `with` scopes are marked.
class ScopeChain : public GcCell {
 public:
  ScopeChain(ScopeChain* parent, Value object, bool with) : parent(parent), object(object), with(with) {}
  ScopeChain* parent;
  Value object;
  bool with;
  void Trace(Tracer& tracer) const override {
    tracer.Mark(parent);
    TraceValue(tracer, object);
  }
};

class FunctionObject : public Object {
 public:
  FunctionObject() : Object(ObjectKind::kFunction) {}
  virtual Value Call(VM& vm, Value this_value, Args args) = 0;
  virtual int Length() const { return 0; }
  virtual std::u16string Name() const { return u""; }
  Object* prototype_object = nullptr;  // created on first use, for `new f()`
  void Trace(Tracer& tracer) const override {
    Object::Trace(tracer);
    tracer.Mark(prototype_object);
  }
};

// A function from bytecode: a closure over a scope chain, optionally bound to a receiver
// (method closures keep the object they were taken from).
class MethodClosure : public FunctionObject {
 public:
  MethodClosure(MethodInfo* method, ScopeChain* scope, Value bound_this, bool bound)
      : method(method), scope(scope), bound_this(bound_this), bound(bound) {}
  Value Call(VM& vm, Value this_value, Args args) override;
  int Length() const override;
  std::u16string Name() const override;
  MethodInfo* method;
  ScopeChain* scope;
  Value bound_this;
  bool bound;
  ClassObject* declaring = nullptr;
  void Trace(Tracer& tracer) const override {
    FunctionObject::Trace(tracer);
    tracer.Mark(scope);
    TraceValue(tracer, bound_this);
    tracer.Mark(reinterpret_cast<const GcCell*>(declaring));
  }
};

class NativeFunction : public FunctionObject {
 public:
  NativeFunction(NativeFn fn, std::u16string name, int length, Value bound_this = Value(), bool bound = false)
      : fn(fn), name(std::move(name)), length(length), bound_this(bound_this), bound(bound) {}
  Value Call(VM& vm, Value this_value, Args args) override;
  int Length() const override { return length; }
  std::u16string Name() const override { return name; }
  NativeFn fn;
  std::u16string name;
  int length;
  Value bound_this;
  bool bound;
  Value data;  // per-function state (setTimeout's closure, a bound method's entry)
  void Trace(Tracer& tracer) const override {
    FunctionObject::Trace(tracer);
    TraceValue(tracer, bound_this);
    TraceValue(tracer, data);
  }
};

// Makes the object for `new Class(args)` before the constructors run.
using NativeAlloc = Object* (*)(VM& vm, ClassObject* klass);
// Runs when a native class is constructed or called as a function.
using NativeCtor = void (*)(VM& vm, Object* instance, Args args);
using NativeCall = Value (*)(VM& vm, ClassObject* klass, Args args);

class ClassObject : public Object {
 public:
  ClassObject() : Object(ObjectKind::kClass) {}
  PropKey qname;             // the class's own name
  std::u16string full_name;  // "flash.display::Sprite"
  ClassObject* super_class = nullptr;
  Traits* instance_traits = nullptr;
  Object* prototype = nullptr;
  std::vector<ClassObject*> interfaces;  // all, including inherited
  bool is_interface = false;
  bool is_sealed = false;
  bool is_final = false;
  MethodInfo* iinit = nullptr;  // bytecode constructor
  ScopeChain* scope = nullptr;  // scope of the class's methods
  NativeAlloc alloc = nullptr;  // inherited by subclasses
  NativeCtor native_ctor = nullptr;
  NativeCall native_call = nullptr;
  ClassObject* vector_element = nullptr;  // Vector.<T>: T's class (null for *)
  bool is_vector_of_any = false;
  std::unordered_map<const ClassObject*, ClassObject*> applied;  // Vector.<T> instances
  void Trace(Tracer& tracer) const override;
  bool IsSubclassOf(const ClassObject* other) const;
};

}  // namespace gleam::avm2
