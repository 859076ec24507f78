// Object: the root of every prototype chain.
#include "player/avm1/core_library.h"
#include "player/avm1/native_class.h"

namespace gleam::avm1 {
namespace {

// Object(v) returns ToObject(v) when that succeeds; only a failed conversion or a missing argument
// builds a bare object.
Value ObjectCall(Engine& engine, Object*, const Args& args) {
  if (!args.empty()) {
    if (Object* o = engine.ToObject(args[0])) return Value(o);
  }
  // Object() and Object(undefined) give a bare object, without even Object.prototype.
  Object* bare = engine.NewObject(nullptr);
  // remove_proto also clears has_proto, so proto_value() gives an empty Value rather than a null
  // link.
  bare->remove_proto();
  return Value(bare);
}

Value ObjectConstruct(Engine& engine, Object*, const Args& args) {
  // A null or undefined argument, or none at all, returns an empty Value; any other argument goes
  // through ToObject.
  if (!args.empty() && !args[0].IsNullish()) return Value(engine.ToObject(args[0]));
  return Value();
}

Value AddProperty(Engine& engine, Object* self, const Args& args) {
  if (self == nullptr || args.size() < 2) return Value(false);
  String* name = engine.ToString(args[0]);
  Object* getter = args[1].AsObjectOrNull();
  // An empty name, or a getter that is not a function, refuses the call with false.
  if (name->size() == 0 || getter == nullptr || getter->AsFunction() == nullptr) return Value(false);
  Object* setter = args[2].AsObjectOrNull();
  // The setter must be a function or null; null leaves the property with a getter only.
  if (setter != nullptr && setter->AsFunction() == nullptr) return Value(false);
  // Any other non-object setter argument is refused, undefined and numbers included.
  if (!args[2].IsObject() && !args[2].IsNull()) return Value(false);
  String* atom = engine.heap().Intern(name);
  String* key = engine.Key(atom);
  std::uint16_t flags = 0;
  Value stored;  // a value already there stays behind the getter
  // An existing property keeps its attributes, and its current value goes on being stored behind
  // the getter.
  if (Property* existing = self->FindOwn(key)) {
    flags = existing->flags;
    stored = existing->value;
  }
  // Put keeps the position of an existing property and clears any old accessor before the new pair
  // is set.
  Property& p = self->Put(key, atom, stored, flags);
  p.is_accessor = true;
  p.getter = getter;
  p.setter = setter;
  return Value(true);
}

Value HasOwnProperty(Engine& engine, Object* self, const Args& args) {
  if (self == nullptr || args.empty()) return Value(false);
  return Value(engine.HasOwnProperty(self, engine.ToString(args[0])));
}

Value IsPropertyEnumerable(Engine& engine, Object* self, const Args& args) {
  if (self == nullptr || args.empty()) return Value(false);
  Property* p = self->FindOwn(engine.Key(engine.ToString(args[0])));
  // A property hidden from the movie's version counts as not enumerable even without DontEnum.
  return Value(p != nullptr && !(p->flags & kDontEnum) && VisibleInVersion(p->flags, engine.swf_version()));
}

Value IsPrototypeOf(Engine&, Object* self, const Args& args) {
  Object* o = args[0].AsObjectOrNull();
  if (self == nullptr || o == nullptr) return Value(false);
  int hops = 0;
  // Only the ancestors of o are compared, not o itself, and the walk stops after 256 links so a
  // cyclic __proto__ chain cannot loop forever.
  for (Object* p = o->proto(); p != nullptr && hops < 256; p = p->proto(), ++hops)
    if (p == self) return Value(true);
  return Value(false);
}

Value ObjectToString(Engine& engine, Object* self, const Args&) {
  // Functions report [type Function]; everything else, a null self included, reports [object
  // Object].
  if (self != nullptr && self->AsFunction() != nullptr) return Value(engine.Intern("[type Function]"));
  return Value(engine.Intern("[object Object]"));
}

Value ObjectValueOf(Engine&, Object* self, const Args&) {
  return Value(self);
}

Value Watch(Engine& engine, Object* self, const Args& args) {
  if (self == nullptr || args.size() < 2) return Value(false);
  Object* callback = args[1].AsObjectOrNull();
  if (callback == nullptr || callback->AsFunction() == nullptr) return Value(false);
  String* key = engine.Key(engine.ToString(args[0]));
  // A second watch on the same key replaces the callback and user data instead of adding a
  // watcher.
  for (Watcher& w : self->watchers()) {
    if (w.key != key) continue;
    w.callback = callback;
    w.user_data = args[2];
    return Value(true);
  }
  self->watchers().push_back(Watcher{key, callback, args[2]});
  return Value(true);
}

Value Unwatch(Engine& engine, Object* self, const Args& args) {
  if (self == nullptr || args.empty()) return Value(false);
  String* key = engine.Key(engine.ToString(args[0]));
  auto& list = self->watchers();
  for (auto it = list.begin(); it != list.end(); ++it) {
    if (it->key != key) continue;
    // Removes at most one entry, since watch never keeps two watchers for one key.
    list.erase(it);
    return Value(true);
  }
  return Value(false);
}

}  // namespace

void InstallObjectClass(Engine& engine) {
  Object* proto = engine.object_prototype();
  DefineMethods(engine, proto,
                {{"valueOf", ObjectValueOf, 101, 3},
                 {"toString", ObjectToString, 101, 4},
                 {"toLocaleString", ObjectToString},
                 {"addProperty", AddProperty, 101, 2},
                 {"hasOwnProperty", HasOwnProperty, 101, 5},
                 {"isPropertyEnumerable", IsPropertyEnumerable, 101, 7},
                 {"isPrototypeOf", IsPrototypeOf, 101, 6},
                 {"watch", Watch, 101, 0},
                 {"unwatch", Unwatch, 101, 1}},
                kHidden);
  Function* ctor = DefineClass(engine, engine.global(), "Object", ObjectCall, ObjectConstruct, proto);
  // The constructor is ASnative(101, 9); the prototype methods take 101,0 to 101,7, and
  // toLocaleString has no number.
  engine.RegisterNative(101, 9, ctor);
}

}  // namespace gleam::avm1
