// LoadVars: name=value pairs read from and written to URL-encoded text.
#include "player/avm1/core_library.h"
#include "player/avm1/file_loading.h"
#include "player/avm1/native_class.h"

namespace gleam::avm1 {
namespace {

// escape() of the global functions.
Value Escape(Engine& engine, const Value& text) {
  // Looks up the native function registered under these two ids and calls it on the text; if no
  // such native exists, the text comes back unchanged, so toString then joins names and values
  // without escaping.
  Function* f = engine.FindNative(100, 0);
  if (f == nullptr) return text;
  return engine.Call(Value(static_cast<Object*>(f)), Value(), Args(&text, 1));
}

// Returns undefined and sets nothing on the new object, so every method and the contentType field
// an instance sees come from the prototype.
Value LoadVarsConstruct(Engine&, Object*, const Args&) {
  return Value();
}

Value DecodeMethod(Engine& engine, Object* self, const Args& args) {
  // Does nothing and returns undefined when there is no object or no argument; otherwise the first
  // argument is converted to text and decoded into members of the object.
  if (self != nullptr && !args.empty()) DecodeVariables(engine, self, engine.ToText(args[0]));
  return Value();
}

Value ToString(Engine& engine, Object* self, const Args&) {
  if (self == nullptr) return Value();
  std::u16string out;
  // Separators go only between pairs, so an object with no enumerable names gives an empty string,
  // and members a=1 and b="x" give "a=1&b=x", in the order EnumerableNames yields them.
  for (String* name : engine.EnumerableNames(self)) {
    if (!out.empty()) out += u'&';
    out += engine.ToText(Escape(engine, Value(name)));
    out += u'=';
    out += engine.ToText(Escape(engine, engine.GetMember(self, name)));
  }
  return Value(engine.NewString(std::move(out)));
}

Value Load(Engine& engine, Object* self, const Args& args) {
  return Value(StartLoad(engine, self, args[0]));
}

Value SendAndLoad(Engine& engine, Object*, const Args& args) {
  // Unlike load, the decoded variables go to the object passed as the second argument, or to null
  // when it is not an object; the receiver itself is not the target.
  return Value(StartLoad(engine, args[1].AsObjectOrNull(), args[0]));
}

Value GetBytesLoaded(Engine& engine, Object* self, const Args&) {
  return BytesLoaded(engine, self);
}

Value GetBytesTotal(Engine& engine, Object* self, const Args&) {
  return BytesTotal(engine, self);
}

// The default onData: decode what came, or report the failure.
Value OnData(Engine& engine, Object* self, const Args& args) {
  if (self == nullptr) return Value();
  String* on_load = engine.Intern("onLoad");
  // Undefined data counts as a failed load: onLoad gets false and the loaded member is left
  // untouched.
  if (args[0].IsUndefined()) {
    engine.CallMethod(self, on_load, Args(std::vector<Value>{Value(false)}));
    return Value();
  }
  DecodeVariables(engine, self, engine.ToText(args[0]));
  // loaded is set before onLoad runs, so the handler already sees it as true.
  engine.SetMember(self, engine.Intern("loaded"), Value(true));
  engine.CallMethod(self, on_load, Args(std::vector<Value>{Value(true)}));
  return Value();
}

Value Nothing(Engine&, Object*, const Args&) {
  return Value();
}

}  // namespace

void InstallLoadVarsClass(Engine& engine) {
  Object* proto = engine.NewObject();
  DefineMethods(engine, proto,
                {{"load", Load, 301, 0},
                 {"send", Nothing, 301, 1},
                 {"sendAndLoad", SendAndLoad, 301, 2},
                 {"decode", DecodeMethod, 301, 3},
                 {"toString", ToString},
                 {"getBytesLoaded", GetBytesLoaded},
                 {"getBytesTotal", GetBytesTotal},
                 {"addRequestHeader", Nothing},
                 {"onData", OnData},
                 {"onLoad", Nothing}});
  // Defined once on the prototype and shared by every instance.
  engine.Define(proto, "contentType", Value(engine.Intern("application/x-www-form-urlencoded")), kDontEnum);
  DefineClass(engine, engine.global(), "LoadVars", nullptr, LoadVarsConstruct, proto);
}

}  // namespace gleam::avm1
