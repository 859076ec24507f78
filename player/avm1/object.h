#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "player/avm1/heap.h"
#include "player/avm1/value.h"

namespace gleam::avm1 {

class Engine;
class Function;
class SuperObject;

// Property attributes as ASSetPropFlags sets them. The version bits hide a property from
// movies older than the version they name (kNotVersion6 hides it from SWF 6 alone). A
// hidden property cannot be read, but it is still enumerated, owned, deleted and replaced.
enum PropertyFlag : std::uint16_t {
  kDontEnum = 1 << 0,
  kDontDelete = 1 << 1,
  kReadOnly = 1 << 2,
  kVersion6 = 1 << 7,
  kNotVersion6 = 1 << 8,
  kVersion7 = 1 << 10,
  kVersion8 = 1 << 12,
  kVersion9 = 1 << 13,
  kVersion10 = 1 << 14,
};
inline constexpr std::uint16_t kHidden = kDontEnum | kDontDelete;
inline constexpr std::uint16_t kBuiltIn = kDontEnum | kDontDelete | kReadOnly;

// True when a property with `flags` exists for a movie of `swf_version`.
bool VisibleInVersion(std::uint16_t flags, int swf_version);

struct Property {
  String* key = nullptr;   // the lookup atom (folded to lower case before SWF 7)
  String* name = nullptr;  // the name as first written, for enumeration
  Value value;
  Object* getter = nullptr;  // addProperty: both set (setter may be null) for a virtual property
  Object* setter = nullptr;
  std::uint16_t flags = 0;
  bool is_accessor = false;
};

struct Watcher {
  String* key = nullptr;
  Object* callback = nullptr;
  Value user_data;
};

// A script object: an ordered property map, a prototype link (__proto__) and, for the
// wrapper classes (Boolean, Number, String, Date), a primitive value.
//
// Native kinds (display objects, arrays) override the Virtual* hooks to supply properties
// that are not in the map; the engine asks the hooks before the map.
class Object : public GcCell {
 public:
  explicit Object(Object* proto) : proto_(proto), proto_value_(proto) {}

  // Own properties; `key` is the lookup atom (see Engine::Key).
  Property* FindOwn(String* key);
  const std::vector<Property>& properties() const { return properties_; }
  // Adds or replaces a plain value, keeping the position of an existing property.
  Property& Put(String* key, String* name, Value value, std::uint16_t flags = 0);
  // Removes a property (DontDelete is the caller's business).
  bool RemoveOwn(String* key);

  // __proto__ may hold any value; only an object continues the chain.
  Object* proto() const { return proto_; }
  bool has_proto() const { return has_proto_; }
  Value proto_value() const { return has_proto_ ? proto_value_ : Value(); }
  void set_proto(Object* proto) {
    proto_ = proto;
    proto_value_ = Value(proto);
    has_proto_ = true;
  }
  void set_proto_value(const Value& value) {
    proto_ = value.AsObjectOrNull();
    proto_value_ = value;
    has_proto_ = true;
  }
  void remove_proto() {
    proto_ = nullptr;
    proto_value_ = Value();
    has_proto_ = false;
  }
  std::uint16_t proto_flags() const { return proto_flags_; }
  void set_proto_flags(std::uint16_t flags) { proto_flags_ = flags; }

  const Value& primitive() const { return primitive_; }
  void set_primitive(Value value) { primitive_ = value; }

  std::vector<Watcher>& watchers() { return watchers_; }
  // Constructors named by `implements` on a prototype.
  std::vector<Object*>& interfaces() { return interfaces_; }

  // Hooks for native kinds. Get/Set return true when they handled the name.
  virtual bool GetVirtual(Engine& engine, String* key, Value* out) {
    (void)engine, (void)key, (void)out;
    return false;
  }
  virtual bool SetVirtual(Engine& engine, String* key, const Value& value) {
    (void)engine, (void)key, (void)value;
    return false;
  }
  // Returns true when the name is a virtual property; *deleted says whether it went.
  virtual bool DeleteVirtual(Engine& engine, String* key, bool* deleted) {
    (void)engine, (void)key, (void)deleted;
    return false;
  }
  // Appends enumerable virtual names, in the order for..in should give them.
  virtual void EnumerateVirtual(Engine& engine, std::vector<String*>& names) { (void)engine, (void)names; }
  // typeof: "object", "function" or "movieclip".
  virtual std::string_view TypeOf() const { return "object"; }
  virtual Function* AsFunction() { return nullptr; }
  virtual SuperObject* AsSuperObject() { return nullptr; }
  // A Date converts to a primitive by toString when added (SWF 6 and later).
  virtual bool PrefersStringPrimitive() const { return false; }
  // A display object's script object answers true (targets, tellTarget, typeof).
  virtual bool IsDisplayObject() const { return false; }

  void Trace(Tracer& tracer) override;

 private:
  void Reindex();

  std::vector<Property> properties_;
  std::unique_ptr<std::unordered_map<String*, std::uint32_t>> index_;  // for large objects
  Object* proto_ = nullptr;
  Value proto_value_;
  bool has_proto_ = true;
  std::uint16_t proto_flags_ = kDontEnum;
  Value primitive_;
  std::vector<Watcher> watchers_;
  std::vector<Object*> interfaces_;
};

// A link of a scope chain: the activation object of a call, the object of a `with`, or
// the timeline the code belongs to.
class Scope final : public GcCell {
 public:
  enum class Kind : std::uint8_t { kTarget, kLocal, kWith };
  Scope(Object* object, Scope* parent, Kind kind) : object(object), parent(parent), kind(kind) {}
  void Trace(Tracer& tracer) override {
    tracer.Mark(object);
    tracer.Mark(parent);
  }

  Object* object;
  Scope* parent;
  Kind kind;
};

// The strings of a ConstantPool action, as atoms.
class ConstantPool final : public GcCell {
 public:
  std::vector<String*> strings;
  void Trace(Tracer& tracer) override {
    for (String* s : strings) tracer.Mark(s);
  }
};

}  // namespace gleam::avm1
