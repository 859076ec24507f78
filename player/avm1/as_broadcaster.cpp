// AsBroadcaster: listeners and broadcastMessage.
#include "player/avm1/conversions.h"
#include "player/avm1/core_library.h"
#include "player/avm1/native_class.h"

namespace gleam::avm1 {
namespace {

// Each method looks up _listeners on the receiver at every call, so whatever the member currently
// holds is the list used. A missing receiver or a non-object member gives null.
Object* Listeners(Engine& engine, Object* self) {
  return self ? engine.GetMember(self, engine.Intern("_listeners")).AsObjectOrNull() : nullptr;
}

// The length member goes through ToNumber, so any object with a numeric-looking length serves as
// the list.
double Length(Engine& engine, Object* array) {
  return engine.ToNumber(engine.GetMember(array, engine.atoms.length));
}

Value AddListener(Engine& engine, Object* self, const Args& args) {
  Object* list = Listeners(engine, self);
  // Without a list the call still reports true.
  if (list == nullptr) return Value(true);
  // A listener is added once: an earlier entry is removed first.
  engine.CallMethod(self, engine.Intern("removeListener"), Args(&args[0], 1));
  // The list's own push method is called, so a push the script replaced is what runs.
  engine.CallMethod(list, engine.Intern("push"), Args(&args[0], 1));
  return Value(true);
}

Value RemoveListener(Engine& engine, Object* self, const Args& args) {
  Object* list = Listeners(engine, self);
  if (list == nullptr) return Value(false);
  const double n = Length(engine, list);
  // The scan stops after 1e6 entries, whatever length claims. Each entry is read by the index
  // converted to a string name.
  for (double i = 0; i < n && i < 1e6; ++i) {
    const Value item = engine.GetMember(list, engine.ToString(Value(i)));
    // Listeners compare with ==, so removing null also removes undefined.
    if (!LooseEquals(engine, item, args[0])) continue;
    Value splice_args[2] = {Value(i), Value(1.0)};
    // Only the first match is removed, through the list's splice method, and the search ends
    // there.
    engine.CallMethod(list, engine.Intern("splice"), Args(splice_args, 2));
    return Value(true);
  }
  return Value(false);
}

Value BroadcastMessage(Engine& engine, Object* self, const Args& args) {
  Object* list = Listeners(engine, self);
  if (list == nullptr || args.empty()) return Value();
  String* name = engine.ToString(args[0]);
  const double n = Length(engine, list);
  std::vector<Value> listeners;
  // Listeners are copied out before any is called, so handlers that add or remove listeners do not
  // change who receives this broadcast.
  for (double i = 0; i < n && i < 1e6; ++i)
    listeners.push_back(engine.GetMember(list, engine.ToString(Value(i))));
  const Args rest(args.begin() + 1, args.size() - 1);
  for (const Value& l : listeners) {
    // A listener that ToObject cannot turn into an object is skipped. The message name picks the
    // method, and the remaining arguments are passed on.
    if (Object* o = engine.ToObject(l)) engine.CallMethod(o, name, rest);
  }
  // The result is true whenever the list had entries, whether or not any listener had a matching
  // method.
  return Value(!listeners.empty());
}

Value Initialize(Engine& engine, Object* self, const Args& args) {
  Object* target = args[0].AsObjectOrNull();
  Object* broadcaster = self;
  if (target == nullptr || broadcaster == nullptr) return Value();
  // Copies the broadcaster's current function values onto the target as DontEnum members, then
  // gives the target a new empty _listeners array.
  for (const char* name : {"broadcastMessage", "addListener", "removeListener"})
    engine.Define(target, name, engine.GetMember(broadcaster, engine.Intern(name)), kDontEnum);
  engine.Define(target, "_listeners", Value(engine.NewArray({})), kDontEnum);
  return Value();
}

Value Construct(Engine&, Object*, const Args&) {
  return Value();
}

}  // namespace

void InstallAsBroadcaster(Engine& engine) {
  Object* proto = engine.NewObject();
  Function* ctor = DefineClass(engine, engine.global(), "AsBroadcaster", Construct, Construct, proto);
  // The methods are defined on the constructor itself, not on the empty prototype.
  DefineMethods(engine, ctor,
                {{"broadcastMessage", BroadcastMessage, 101, 12},
                 {"addListener", AddListener, 101, 13},
                 {"removeListener", RemoveListener, 101, 14},
                 {"initialize", Initialize, 101, 15}},
                kHidden);
}

}  // namespace gleam::avm1
