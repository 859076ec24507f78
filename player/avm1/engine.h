#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "player/avm1/display_host.h"
#include "player/avm1/function.h"
#include "player/avm1/heap.h"
#include "player/avm1/messages.h"
#include "player/avm1/object.h"
#include "player/avm1/value.h"
#include "player/avm1/version_rules.h"

namespace gleam::avm1 {

// A script `throw` on its way to a catch block (or out of the action list).
struct ScriptThrow {
  Value value;
};

// Ends the running action list without a catch: the budget or the recursion limit.
struct ScriptAbort {
  Message message;
};

struct EngineLimits {
  // Actions one action list may run (with the calls it makes) before it is ended as Flash
  // ends a script that runs too long. A count rather than a time, so a run repeats exactly.
  std::uint64_t action_budget = 10'000'000;
  // Nested levels an action list may reach, itself the first (ScriptLimits' recursion depth).
  int max_call_depth = 256;
  std::size_t max_stack = 1u << 20;
};

struct Timer;

// The ActionScript 1/2 engine of one movie: heap, global object, built-in classes and the
// interpreter. Not thread-safe; everything runs on the player's thread.
class Engine {
 public:
  Engine(int swf_version, ScriptHost& host, DisplayHost& display, EngineLimits limits = {});
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // --- Running code -----------------------------------------------------------------
  // Runs action records [begin, end) of `code` on `target` (a clip's script object): a
  // frame's DoAction, a DoInitAction, a button or clip event. Errors end the list and go to
  // the host; nothing escapes.
  void RunActions(const CodeBytes& code, std::size_t begin, std::size_t end, Object* target);
  void RunActions(const CodeBytes& code, Object* target) { RunActions(code, 0, code->size(), target); }
  // Calls a function value (for events and timers); errors go to the host.
  Value CallFromHost(const Value& function, Object* self, const Args& args);
  // Runs due setInterval / setTimeout callbacks; the host calls this once per frame.
  void RunTimers();
  // A safe point: collects when the heap has grown (only while no script runs).
  void MaybeCollect();
  void Collect();

  // --- For native functions and the display side -------------------------------------
  Heap& heap() { return heap_; }
  ScriptHost& host() { return host_; }
  DisplayHost& display() { return display_; }
  int swf_version() const { return rules_.swf_version; }
  const VersionRules& rules() const { return rules_; }
  Object* global() { return global_; }
  Object* object_prototype() { return object_prototype_; }
  Object* function_prototype() { return function_prototype_; }

  String* Intern(std::string_view ascii_or_utf8) { return heap_.InternUtf8(ascii_or_utf8); }
  String* NewString(std::u16string text) { return heap_.NewString(std::move(text)); }
  String* NewStringUtf8(std::string_view utf8) { return heap_.NewString(Utf8ToUtf16(utf8)); }
  // The lookup atom of a name: folded to lower case when names ignore case.
  String* Key(String* name) {
    String* atom = name->interned() ? name : heap_.Intern(name);
    return rules_.case_sensitive ? atom : atom->folded();
  }

  Object* NewObject() { return heap_.Make<Object>(object_prototype_); }
  Object* NewObject(Object* proto) { return heap_.Make<Object>(proto); }
  // A native function with Function.prototype as its __proto__ and no prototype property.
  Function* NewNative(NativeFunction call, NativeFunction construct = nullptr);
  // An Array of the values (Array comes from the built-in library; until it is there, a
  // plain object with indices and length).
  Object* NewArray(const std::vector<Value>& values);
  void set_array_factory(Object* (*factory)(Engine&, const std::vector<Value>&)) { array_factory_ = factory; }

  // Conversions (the rules of the movie's version; see conversions.h).
  double ToNumber(const Value& value);
  String* ToString(const Value& value);
  std::u16string ToText(const Value& value) { return ToString(value)->text(); }
  std::string ToUtf8(const Value& value) { return Utf16ToUtf8(ToString(value)->text()); }
  bool ToBoolean(const Value& value);
  std::int32_t ToInt32(const Value& value);
  Value ToPrimitive(const Value& value, bool prefer_string = false);
  // Boxes primitives (Boolean, Number, String objects); null for undefined and null.
  Object* ToObject(const Value& value);
  String* TypeOf(const Value& value);

  // Member access with prototype chains, getters and setters, __resolve and watchers.
  Value GetMember(Object* object, String* name);
  Value GetMember(const Value& value, String* name);  // primitives through their wrappers
  void SetMember(Object* object, String* name, const Value& value);
  bool DeleteMember(Object* object, String* name);
  bool HasProperty(Object* object, String* name);
  bool HasOwnProperty(Object* object, String* name);
  // Defines an own property, ignoring setters and ReadOnly.
  void Define(Object* object, std::string_view name, const Value& value, std::uint16_t flags = kDontEnum);
  void Define(Object* object, String* name, const Value& value, std::uint16_t flags = kDontEnum);
  // Names for for..in, in Flash's order (the farthest prototype's first, each object's newest first).
  std::vector<String*> EnumerableNames(Object* object);

  // Calls; a `throw` comes out as ScriptThrow.
  Value Call(const Value& function, const Value& self, const Args& args);
  Value CallMethod(Object* object, String* name, const Args& args);
  Value Construct(const Value& constructor, const Args& args);
  bool InstanceOf(Object* object, Object* constructor);
  [[noreturn]] void Throw(const Value& value) { throw ScriptThrow{value}; }

  // Timers (setInterval, setTimeout). Returns the id.
  int AddTimer(const Value& target, String* method, double interval_ms, std::vector<Value> args, bool repeat);
  void RemoveTimer(int id);

  // ASnative(a, b): the native functions registered under their numbers.
  void RegisterNative(int a, int b, Function* function);
  Function* FindNative(int a, int b);
  // True while the innermost running script function was called by `new` (ASnew).
  bool constructing() const { return constructing_; }

  // Trace a line through the host ("undefined" and the rest as trace prints them).
  void TraceValue(const Value& value);
  void Warn(std::string_view message) { host_.Warn(message); }

  // Native work that costs as much as `actions` actions (pixel operations on large
  // bitmaps): taken from the running list's budget, ending it as the budget does.
  void ChargeWork(std::uint64_t actions);
  // Counts the interpreter's actions (for the benchmark).
  std::uint64_t actions_run() const { return actions_run_; }
  // The script function whose body runs, or null at the top level of an action list.
  const Function* running_function() const { return running_function_; }
  // The next number of the movie's pseudo-random sequence (the same every run), below `limit`.
  std::uint32_t NextRandom(std::uint32_t limit);

 private:
  friend struct Frame;
  friend class Interpreter;

  Property* FindProperty(Object* object, String* key, Object** holder);
  // Reads a property through the prototype chain (virtual properties and getters too).
  bool TryGet(Object* object, String* key, Value* out, Object** holder);
  // SetMember past the watchers: setters, ReadOnly, then the stored value.
  void Assign(Object* object, String* key, String* name, const Value& stored);
  bool ImplementsInterface(Object* object, Object* constructor);
  Value CallFunction(Function* function, const Value& self, const Args& args, Object* super_holder);
  Value RunFunction(Function* function, const Value& self, const Args& args, Object* super_holder,
                    bool construct = false);
  void RunTopLevel(const CodeBytes& code, std::size_t begin, std::size_t end, Object* target);
  void InstallCoreLibrary();
  void ReportAbort(Message message);
  // Getters, setters and watchers of one property nest only so deep; past that Flash
  // skips the call and the property acts as a plain one.
  bool PropertyCallAllowed(const Object* object, const String* key) const;
  Value CallPropertyFunction(Object* function, Object* self, const Object* holder, const String* key,
                             const Args& args);
  void ReportUncaught(const Value& value);

  VersionRules rules_;
  ScriptHost& host_;
  DisplayHost& display_;
  EngineLimits limits_;
  Heap heap_;
  Object* global_ = nullptr;
  Object* object_prototype_ = nullptr;
  Object* function_prototype_ = nullptr;
  Object* (*array_factory_)(Engine&, const std::vector<Value>&) = nullptr;

  std::vector<Value> stack_;
  int depth_ = 0;
  Function* running_function_ = nullptr;  // the script function whose body runs (arguments.caller)
  Object* running_base_ = nullptr;        // the clip of the code that runs
  int running_lists_ = 0;
  std::uint64_t budget_left_ = 0;
  std::uint64_t actions_run_ = 0;
  std::uint32_t random_state_ = 0x2545F491u;
  std::vector<Timer*> timers_;
  int next_timer_id_ = 1;
  std::vector<std::pair<std::uint64_t, Function*>> natives_;
  bool constructing_ = false;  // the running script function runs for `new`
  std::vector<std::pair<const Object*, const String*>> property_calls_;  // innermost last

 public:
  // Common atoms, interned once.
  struct Atoms {
    String *proto, *prototype, *constructor, *constructor_internal, *resolve, *length, *value_of, *to_string,
        *this_, *arguments, *super_, *global, *root, *parent, *callee, *caller, *empty, *undefined, *null_,
        *true_, *false_, *nan, *infinity, *minus_infinity, *object, *function, *number, *string, *boolean,
        *movieclip, *message, *name, *level0;
  } atoms;
};

}  // namespace gleam::avm1
