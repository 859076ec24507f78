/*
 * Runs AVM1 scripts over a garbage-collected heap whose interned atoms and three root objects
 * (Object.prototype, Function.prototype and _global) are made permanent at construction. Property
 * reads go TryGet, then virtual properties, then own slots and getters, with GetMember adding the
 * __resolve fallback; writes go SetMember, then virtual setters, then watchers, then Assign. Calls
 * pass through CallFunction or Construct, which count depth_ with a DepthGuard and abort past the
 * limit. RunActions and CallFromHost are the host's entry points: only the outermost one resets
 * the action budget, and each turns script errors into host warnings. Collection runs only when
 * depth_ and running_lists_ are both zero, tracing the roots, value stack, timers, registered
 * natives and the display host's roots.
 */
#include "player/avm1/engine.h"

#include <algorithm>
#include <cmath>

#include "player/avm1/conversions.h"
#include "player/avm1/core_library.h"
#include "player/avm1/super_object.h"

namespace gleam::avm1 {

// One scheduled call, owned through timers_ and freed by RemoveTimer or the destructor; when
// method is null the target is called as a function, otherwise that method of the target object is
// called.
struct Timer {
  int id = 0;
  Value target;  // a function, or an object whose method is called
  String* method = nullptr;
  double interval_ms = 0;
  double due_ms = 0;
  std::vector<Value> args;
  bool repeat = true;
};

namespace {

// TryGet aborts the script at this length, while the other chain walks here quietly stop after 256
// objects.
constexpr int kMaxPrototypeChain = 256;
// Calls of one property's getter, setter or watcher that may run nested.
constexpr int kMaxPropertyCalls = 65;

// Keeps the call depth for the duration of a call.
class DepthGuard {
 public:
  // The destructor also runs when a call throws, so depth_ comes back to its value before the
  // call.
  explicit DepthGuard(int& depth) : depth_(depth) { ++depth_; }
  ~DepthGuard() { --depth_; }
  DepthGuard(const DepthGuard&) = delete;
  DepthGuard& operator=(const DepthGuard&) = delete;

 private:
  int& depth_;
};

}  // namespace

Engine::Engine(int swf_version, ScriptHost& host, DisplayHost& display, EngineLimits limits)
    : rules_(VersionRules::For(swf_version)), host_(host), display_(display), limits_(limits) {
  // Each atom is interned and made permanent, so the collector never frees it.
  auto a = [&](std::string_view s) {
    String* atom = heap_.InternUtf8(s);
    heap_.MarkPermanent(atom);
    return atom;
  };
  // Aggregate initialisation assigns these strings to Atoms' fields by position, so the list must
  // keep the fields' order.
  atoms = Atoms{a("__proto__"), a("prototype"), a("constructor"), a("__constructor__"),
                a("__resolve"), a("length"),    a("valueOf"),     a("toString"),
                a("this"),      a("arguments"), a("super"),       a("_global"),
                a("_root"),     a("_parent"),   a("callee"),      a("caller"),
                a(""),          a("undefined"), a("null"),        a("true"),
                a("false"),     a("NaN"),       a("Infinity"),    a("-Infinity"),
                a("object"),    a("function"),  a("number"),      a("string"),
                a("boolean"),   a("movieclip"), a("message"),     a("name"),
                a("_level0")};
  object_prototype_ = heap_.Make<Object>(nullptr);
  // Object.prototype is left with no __proto__ slot at all, so reading its __proto__ finds
  // nothing.
  object_prototype_->remove_proto();
  function_prototype_ = heap_.Make<Object>(object_prototype_);
  // _global inherits nothing: it has no toString or valueOf, so it prints as
  // "[type Object]" and compares as undefined.
  global_ = heap_.Make<Object>(nullptr);
  global_->remove_proto();
  heap_.MarkPermanent(object_prototype_);
  heap_.MarkPermanent(function_prototype_);
  heap_.MarkPermanent(global_);
  // The core library is installed last because it uses the atoms and the three root objects.
  InstallCoreLibrary();
}

Engine::~Engine() {
  for (Timer* t : timers_) delete t;
}

Function* Engine::NewNative(NativeFunction call, NativeFunction construct) {
  return heap_.Make<Function>(function_prototype_, call, construct);
}

// Without a factory, {a, b} becomes an object with "0" = a, "1" = b and a non-enumerable length of
// 2.
Object* Engine::NewArray(const std::vector<Value>& values) {
  if (array_factory_) return array_factory_(*this, values);
  Object* o = NewObject();
  for (std::size_t i = 0; i < values.size(); ++i)
    SetMember(o, ToString(Value(static_cast<double>(i))), values[i]);
  Define(o, atoms.length, Value(static_cast<double>(values.size())), kDontEnum);
  return o;
}

// --- Properties ----------------------------------------------------------------------

Property* Engine::FindProperty(Object* object, String* key, Object** holder) {
  // Returns the first visible own property along the chain without checking virtual properties or
  // calling getters; SetMember reads watcher old values through it.
  int hops = 0;
  for (Object* o = object; o != nullptr && hops < 256; o = o->proto(), ++hops) {
    Property* p = o->FindOwn(key);
    if (p != nullptr && VisibleInVersion(p->flags, rules_.swf_version)) {
      if (holder) *holder = o;
      return p;
    }
  }
  return nullptr;
}

bool Engine::TryGet(Object* object, String* key, Value* out, Object** holder) {
  // The __proto__ slot is read directly, not through the property table.
  if (key == atoms.proto || key == atoms.proto->folded()) {
    // super.__proto__ is the __proto__ of the prototype super looks in.
    if (object->AsSuperObject() && object->proto()) object = object->proto();
    // With no __proto__ slot the read fails, so GetMember goes on to __resolve.
    if (!object->has_proto()) return false;
    *out = object->proto_value();
    return true;
  }
  int hops = 0;
  for (Object* o = object; o != nullptr; o = o->proto(), ++hops) {
    // A prototype chain this long is a cycle: Flash ends the script.
    if (hops >= kMaxPrototypeChain) throw ScriptAbort{Message::kRecursionLimit};
    // At each level virtual properties are checked before the property table.
    if (o->GetVirtual(*this, key, out)) {
      if (holder) *holder = o;
      return true;
    }
    Property* p = o->FindOwn(key);
    if (p == nullptr || !VisibleInVersion(p->flags, rules_.swf_version)) continue;
    if (holder) *holder = o;
    if (p->is_accessor) {
      // Past the nesting limit a getter's own reads see the value stored behind it.
      if (p->getter == nullptr || !PropertyCallAllowed(o, key)) {
        *out = p->getter ? p->value : Value();
        return true;
      }
      *out = CallPropertyFunction(p->getter, object, o, key, Args());
      return true;
    }
    *out = p->value;
    return true;
  }
  return false;
}

// A null object reads as undefined.
Value Engine::GetMember(Object* object, String* name) {
  if (object == nullptr) return Value();
  String* key = Key(name);
  Value out;
  if (TryGet(object, key, &out, nullptr)) return out;
  // __resolve is never used to look up __resolve itself; for a missing o.foo with a function in
  // o.__resolve, the result is o.__resolve("foo") called on o.
  if (key != Key(atoms.resolve)) {
    Value resolve;
    if (TryGet(object, Key(atoms.resolve), &resolve, nullptr) && resolve.IsObject() &&
        resolve.object()->AsFunction()) {
      Value arg(name);
      return Call(resolve, Value(object), Args(&arg, 1));
    }
  }
  return Value();
}

Value Engine::GetMember(const Value& value, String* name) {
  if (value.IsObject()) return GetMember(value.object(), name);
  if (value.IsNullish()) return Value();
  // A string's length is read without boxing; other primitives are boxed by ToObject so their
  // prototype's members are found.
  if (value.IsString() && Key(name) == Key(atoms.length))
    return Value(static_cast<double>(value.string()->size()));
  return GetMember(ToObject(value), name);
}

void Engine::SetMember(Object* object, String* name, const Value& value) {
  if (object == nullptr || name->size() == 0) return;  // Flash ignores properties without a name
  String* key = Key(name);
  // Virtual properties take the write first, except __proto__, which always goes to its own slot.
  if (key != Key(atoms.proto) && object->SetVirtual(*this, key, value)) return;
  for (Watcher& w : object->watchers()) {
    if (w.key != key || w.callback == nullptr) continue;
    // Past the nesting limit the loop ends and the new value is assigned without the watcher.
    if (!PropertyCallAllowed(object, key)) break;
    // The old value is the one stored, also behind a getter or up the prototype chain.
    Value old;
    if (key == Key(atoms.proto)) {
      if (object->has_proto()) old = object->proto_value();
    } else if (Property* p = FindProperty(object, key, nullptr)) {
      old = p->value;
    }
    // The watcher receives (name, old, new, user data), and what it returns is the value stored.
    Value args[4] = {Value(name), old, value, w.user_data};
    Value stored;
    try {
      stored = CallPropertyFunction(w.callback, object, object, key, Args(args, 4));
    } catch (const ScriptThrow&) {
      // A watcher that throws leaves the property undefined.
      Assign(object, key, name, Value());
      throw;
    }
    Assign(object, key, name, stored);
    // Only the first matching watcher runs.
    return;
  }
  Assign(object, key, name, value);
}

void Engine::Assign(Object* object, String* key, String* name, const Value& stored) {
  if (key == Key(atoms.proto)) {
    object->set_proto_value(stored);
    return;
  }
  Property* own = object->FindOwn(key);
  // Version-hidden properties fail VisibleInVersion; such a slot is reused for a plain property.
  if (own != nullptr && !VisibleInVersion(own->flags, rules_.swf_version)) {
    // A property hidden from this version is replaced by a plain one.
    own->is_accessor = false;
    own->getter = own->setter = nullptr;
    own->flags = 0;
    own->value = stored;
    return;
  }
  if (own != nullptr) {
    if (own->is_accessor) {
      // The value is stored behind the setter after it has run.
      if (own->setter && PropertyCallAllowed(object, key))
        CallPropertyFunction(own->setter, object, object, key, Args(&stored, 1));
      // The property is looked up again because the setter's script may have removed or replaced
      // it.
      if (Property* again = object->FindOwn(key)) again->value = stored;
      return;
    }
    // Writes to read-only properties are ignored without an error.
    if (own->flags & kReadOnly) return;
    own->value = stored;
    return;
  }
  // An accessor further up the chain (addProperty on a prototype) takes the assignment.
  int hops = 0;
  // An inherited accessor's setter runs with the object as this, and nothing is stored on the
  // object itself.
  for (Object* o = object->proto(); o != nullptr && hops < 256; o = o->proto(), ++hops) {
    Property* p = o->FindOwn(key);
    if (p == nullptr || !p->is_accessor || !VisibleInVersion(p->flags, rules_.swf_version)) continue;
    if (p->setter && PropertyCallAllowed(o, key))
      CallPropertyFunction(p->setter, object, o, key, Args(&stored, 1));
    return;
  }
  // A new own property is created with its name interned.
  object->Put(key, name->interned() ? name : heap_.Intern(name), stored, own ? own->flags : 0);
}

// Counts how many calls for this holder and key are running in property_calls_; fewer than
// kMaxPropertyCalls may start another.
bool Engine::PropertyCallAllowed(const Object* object, const String* key) const {
  const auto running =
      std::count(property_calls_.begin(), property_calls_.end(), std::make_pair(object, key));
  return running < kMaxPropertyCalls;
}

Value Engine::CallPropertyFunction(Object* function, Object* self, const Object* holder, const String* key,
                                   const Args& args) {
  // The Pop guard removes the entry on return or throw, so the record stays matched to the running
  // calls.
  property_calls_.emplace_back(holder, key);
  struct Pop {
    std::vector<std::pair<const Object*, const String*>>& calls;
    ~Pop() { calls.pop_back(); }
  } pop{property_calls_};
  return Call(Value(function), Value(self), args);
}

bool Engine::DeleteMember(Object* object, String* name) {
  if (object == nullptr) return false;
  String* key = Key(name);
  if (key == Key(atoms.proto)) {
    // __proto__ can be deleted unless its slot is marked DontDelete.
    if (!object->has_proto() || (object->proto_flags() & kDontDelete)) return false;
    object->remove_proto();
    return true;
  }
  bool deleted = false;
  // A virtual property decides its own deletion and reports through deleted.
  if (object->DeleteVirtual(*this, key, &deleted)) return deleted;
  Property* p = object->FindOwn(key);
  // Only own properties are deleted; inherited ones and DontDelete ones return false.
  if (p == nullptr || (p->flags & kDontDelete)) return false;
  return object->RemoveOwn(key);
}

// Like TryGet, but no getter or __resolve runs.
bool Engine::HasProperty(Object* object, String* name) {
  if (object == nullptr) return false;
  String* key = Key(name);
  if (key == Key(atoms.proto)) return object->has_proto();
  Value ignored;
  int hops = 0;
  for (Object* o = object; o != nullptr && hops < 256; o = o->proto(), ++hops) {
    if (o->GetVirtual(*this, key, &ignored)) return true;
    Property* p = o->FindOwn(key);
    if (p != nullptr && VisibleInVersion(p->flags, rules_.swf_version)) return true;
  }
  return false;
}

bool Engine::HasOwnProperty(Object* object, String* name) {
  if (object == nullptr) return false;
  String* key = Key(name);
  if (key == Key(atoms.proto)) return object->has_proto();
  Value ignored;
  if (object->GetVirtual(*this, key, &ignored)) return true;
  return object->FindOwn(key) != nullptr;
}

void Engine::Define(Object* object, std::string_view name, const Value& value, std::uint16_t flags) {
  Define(object, Intern(name), value, flags);
}

// Unlike SetMember, this skips watchers, setters and read-only checks and writes the flags given.
void Engine::Define(Object* object, String* name, const Value& value, std::uint16_t flags) {
  String* atom = name->interned() ? name : heap_.Intern(name);
  String* key = Key(atom);
  if (key == Key(atoms.proto)) {
    object->set_proto_value(value);
    object->set_proto_flags(flags);
    return;
  }
  object->Put(key, atom, value, flags);
}

std::vector<String*> Engine::EnumerableNames(Object* object) {
  // Flash pushes the names from the object up the prototype chain and for..in pops them:
  // the farthest prototype's names come first, each object's newest first, and a name
  // shadowed further down is given where the nearer object has it.
  std::vector<std::vector<String*>> per_object;
  // seen also holds non-enumerable keys, so a DontEnum property still hides a same-named one
  // further up. For an object with a, then b, whose prototype has a, then c, the result is c, b,
  // a.
  std::vector<String*> seen;
  int hops = 0;
  for (Object* o = object; o != nullptr && hops < 256; o = o->proto(), ++hops) {
    std::vector<String*>& names = per_object.emplace_back();
    const auto& props = o->properties();
    for (auto it = props.rbegin(); it != props.rend(); ++it) {
      if (std::find(seen.begin(), seen.end(), it->key) != seen.end()) continue;
      seen.push_back(it->key);
      if (it->flags & kDontEnum) continue;
      names.push_back(it->name);
    }
    std::vector<String*> virtual_names;
    // Virtual names follow the real ones of the same object and are checked against seen the same
    // way.
    o->EnumerateVirtual(*this, virtual_names);
    for (String* n : virtual_names) {
      String* key = Key(n);
      if (std::find(seen.begin(), seen.end(), key) != seen.end()) continue;
      seen.push_back(key);
      names.push_back(n);
    }
  }
  std::vector<String*> names;
  for (auto it = per_object.rbegin(); it != per_object.rend(); ++it)
    names.insert(names.end(), it->begin(), it->end());
  return names;
}

// --- Calls ---------------------------------------------------------------------------

Value Engine::Call(const Value& function, const Value& self, const Args& args) {
  Object* o = function.AsObjectOrNull();
  Function* f = o ? o->AsFunction() : nullptr;
  // Calling a value that is not a function returns undefined without an error.
  if (f == nullptr) return Value();
  return CallFunction(f, self, args, nullptr);
}

Value Engine::CallMethod(Object* object, String* name, const Args& args) {
  if (object == nullptr) return Value();
  Object* holder = nullptr;
  Value method;
  // If the direct lookup fails, GetMember retries with __resolve.
  if (!TryGet(object, Key(name), &method, &holder)) method = GetMember(object, name);
  Function* f = method.IsObject() ? method.object()->AsFunction() : nullptr;
  if (f == nullptr) return Value();
  // An inherited method gets its holder for super lookups; a method on the object itself gets
  // none.
  return CallFunction(f, Value(object), args, holder == object ? nullptr : holder);
}

Value Engine::CallFunction(Function* function, const Value& self, const Args& args, Object* super_holder) {
  // The check comes before the increment: with a limit of 256, a call runs only while depth_ is
  // below 255.
  if (depth_ + 1 >= limits_.max_call_depth) throw ScriptAbort{Message::kRecursionLimit};
  DepthGuard guard(depth_);
  if (function->is_native()) {
    // A native call function takes priority; a construct-only native called plainly also runs, and
    // a refused construction gives undefined.
    if (function->native_call()) return function->native_call()(*this, self.AsObjectOrNull(), args);
    if (function->native_construct()) {
      try {
        return function->native_construct()(*this, self.AsObjectOrNull(), args);
      } catch (const ConstructRefused&) {
        return Value();
      }
    }
    return Value();
  }
  return RunFunction(function, self, args, super_holder);
}

Value Engine::Construct(const Value& constructor, const Args& args) {
  Object* c = constructor.AsObjectOrNull();
  Function* f = c ? c->AsFunction() : nullptr;
  if (f == nullptr) return Value();
  Object* proto = GetMember(f, atoms.prototype).AsObjectOrNull();
  Object* object = NewObject(proto);
  // __constructor__ is always set; constructor is set only for versions below 7.
  Define(object, atoms.constructor_internal, Value(f), kDontEnum);
  if (rules_.swf_version < 7) Define(object, atoms.constructor, Value(f), kDontEnum);
  if (depth_ + 1 >= limits_.max_call_depth) throw ScriptAbort{Message::kRecursionLimit};
  if (f->is_native()) {
    DepthGuard guard(depth_);
    NativeFunction n = f->native_construct() ? f->native_construct() : f->native_call();
    Value r;
    try {
      r = n ? n(*this, object, args) : Value();
    } catch (const ConstructRefused&) {
      return Value();
    }
    // Only a native constructor can replace the new object, by returning an object; a scripted
    // constructor's return value is ignored.
    if (f->native_construct() && r.IsObject()) return r;
    return Value(object);
  }
  DepthGuard guard(depth_);
  // The prototype is passed as the holder for super lookups inside the constructor.
  RunFunction(f, Value(object), args, proto, /*construct=*/true);
  return Value(object);
}

void Engine::ChargeWork(std::uint64_t actions) {
  // Work is charged only while an action list or host call runs.
  if (running_lists_ == 0) return;
  // Reaching the budget exactly also aborts: with 10 left, charging 10 aborts.
  if (actions >= budget_left_) {
    budget_left_ = 0;
    throw ScriptAbort{Message::kScriptTimeout};
  }
  budget_left_ -= actions;
}

bool Engine::InstanceOf(Object* object, Object* constructor) {
  if (object == nullptr || constructor == nullptr) return false;
  Object* proto = GetMember(constructor, atoms.prototype).AsObjectOrNull();
  if (proto == nullptr) return false;
  int hops = 0;
  // The walk starts at the object's prototype, so the object itself never matches; if no prototype
  // matches, interfaces are checked.
  for (Object* o = object->proto(); o != nullptr && hops < 256; o = o->proto(), ++hops) {
    if (o == proto) return true;
  }
  return ImplementsInterface(object, constructor);
}

bool Engine::ImplementsInterface(Object* object, Object* constructor) {
  int hops = 0;
  // Checks each prototype's declared interfaces, plus one level of interfaces declared on an
  // interface's prototype.
  for (Object* o = object->proto(); o != nullptr && hops < 256; o = o->proto(), ++hops) {
    for (Object* i : o->interfaces()) {
      if (i == constructor) return true;
      Object* iproto = GetMember(i, atoms.prototype).AsObjectOrNull();
      if (iproto == nullptr || iproto == o) continue;
      for (Object* j : iproto->interfaces())
        if (j == constructor) return true;
    }
  }
  return false;
}

std::uint32_t Engine::NextRandom(std::uint32_t limit) {
  // xorshift32 from a fixed seed.
  random_state_ ^= random_state_ << 13;
  random_state_ ^= random_state_ >> 17;
  random_state_ ^= random_state_ << 5;
  // The fixed seed makes the sequence the same on each run; a limit of 0 returns 0.
  return limit == 0 ? 0 : random_state_ % limit;
}

// --- Running -------------------------------------------------------------------------

void Engine::RunActions(const CodeBytes& code, std::size_t begin, std::size_t end, Object* target) {
  // Empty or out-of-range spans and missing code are ignored.
  if (!code || begin >= end || end > code->size()) return;
  // Only the outermost run collects garbage and refills the budget; nested runs share the outer
  // budget.
  const bool top = depth_ == 0 && running_lists_ == 0;
  if (top) {
    MaybeCollect();  // no script runs: a safe point
    budget_left_ = limits_.action_budget;
  }
  ++running_lists_;
  const std::size_t stack_base = stack_.size();
  try {
    RunTopLevel(code, begin, end, target);
  } catch (const ScriptThrow& t) {
    ReportUncaught(t.value);
  } catch (const ScriptAbort& a) {
    ReportAbort(a.message);
  } catch (const HeapExhausted&) {
    ReportAbort(Message::kOutOfMemory);
  }
  // Resizing drops whatever an aborted list left on the value stack.
  stack_.resize(stack_base);
  --running_lists_;
}

// Like RunActions, but without collecting, and it returns the call's result, undefined when the
// call fails.
Value Engine::CallFromHost(const Value& function, Object* self, const Args& args) {
  const bool top = depth_ == 0 && running_lists_ == 0;
  if (top) budget_left_ = limits_.action_budget;
  ++running_lists_;
  Value result;
  try {
    result = Call(function, Value(self), args);
  } catch (const ScriptThrow& t) {
    ReportUncaught(t.value);
  } catch (const ScriptAbort& a) {
    ReportAbort(a.message);
  } catch (const HeapExhausted&) {
    ReportAbort(Message::kOutOfMemory);
  }
  --running_lists_;
  return result;
}

void Engine::ReportAbort(Message message) {
  host_.Warn(MessageText(message));
}

void Engine::ReportUncaught(const Value& value) {
  std::string text;
  try {
    // Converting the value may run script that throws again, so "?" is used then.
    text = ToUtf8(value);
  } catch (...) {
    text = "?";
  }
  // Flash Player writes this line to the movie's trace log as well.
  std::string line("Warning: Uncaught exception, ");
  line.append(text);
  host_.Trace(line);
  line.assign(MessageText(Message::kUncaughtException));
  line.append(text);
  host_.Warn(line);
}

void Engine::TraceValue(const Value& value) {
  // undefined is written as the word itself.
  if (value.IsUndefined()) {
    host_.Trace("undefined");
    return;
  }
  // Flash ends a trace line at every carriage return.
  std::string line = ToUtf8(value);
  for (char& c : line)
    if (c == '\r') c = '\n';
  host_.Trace(line);
}

// --- Timers --------------------------------------------------------------------------

int Engine::AddTimer(const Value& target, String* method, double interval_ms, std::vector<Value> args,
                     bool repeat) {
  // Beyond 10000 timers nothing is added and 0 is returned.
  if (timers_.size() >= 10000) return 0;
  auto* t = new Timer;
  t->id = next_timer_id_++;
  t->target = target;
  t->method = method;
  // A non-finite or non-positive interval becomes 0, so the timer is due at the next RunTimers.
  t->interval_ms = std::isfinite(interval_ms) && interval_ms > 0 ? interval_ms : 0;
  t->due_ms = host_.MovieTimeMs() + t->interval_ms;
  t->args = std::move(args);
  t->repeat = repeat;
  timers_.push_back(t);
  return t->id;
}

void Engine::RemoveTimer(int id) {
  for (auto it = timers_.begin(); it != timers_.end(); ++it) {
    if ((*it)->id != id) continue;
    delete *it;
    timers_.erase(it);
    return;
  }
}

void Engine::RunTimers() {
  const double now = host_.MovieTimeMs();
  std::vector<int> due;
  // Due ids are gathered first and each is looked up again, because an earlier callback may remove
  // later timers.
  for (Timer* t : timers_)
    if (t->due_ms <= now) due.push_back(t->id);
  for (int id : due) {
    Timer* t = nullptr;
    for (Timer* candidate : timers_)
      if (candidate->id == id) t = candidate;
    if (t == nullptr) continue;
    // Target, method and arguments are copied because the call may remove and delete the timer.
    const Value target = t->target;
    String* method = t->method;
    const std::vector<Value> args = t->args;
    if (t->repeat) {
      // One call per frame at most, as Flash's intervals are limited by the frame rate here.
      t->due_ms = std::max(t->due_ms + std::max(t->interval_ms, 1.0), now);
    } else {
      // A one-shot timer is removed before its call runs.
      RemoveTimer(id);
    }
    if (method != nullptr) {
      Object* o = target.AsObjectOrNull();
      if (o == nullptr) continue;
      // The method is looked up when the timer fires, so __resolve can supply it; a target that is
      // not an object is skipped.
      const Value f = GetMember(o, method);
      CallFromHost(f, o, Args(args));
    } else {
      CallFromHost(target, nullptr, Args(args));
    }
  }
}

// --- Collection ----------------------------------------------------------------------

void Engine::MaybeCollect() {
  if (heap_.WantsCollection()) Collect();
}

void Engine::Collect() {
  // Only at a safe point, with no script running, so values held only on the native stack are
  // never freed.
  if (depth_ != 0 || running_lists_ != 0) return;
  heap_.Collect([&](Tracer& tracer) {
    tracer.Mark(global_);
    tracer.Mark(object_prototype_);
    tracer.Mark(function_prototype_);
    for (const Value& v : stack_) v.Trace(tracer);
    for (Timer* t : timers_) {
      t->target.Trace(tracer);
      tracer.Mark(t->method);
      for (const Value& v : t->args) v.Trace(tracer);
    }
    for (auto& [id, f] : natives_) tracer.Mark(f);
    display_.TraceRoots(tracer);
  });
}

namespace {

std::uint64_t NativeId(int a, int b) {
  // a fills the high 32 bits and b the low: (2, 3) gives 0x0000000200000003, and a negative number
  // is taken as its unsigned 32-bit pattern.
  return static_cast<std::uint64_t>(static_cast<std::uint32_t>(a)) << 32 | static_cast<std::uint32_t>(b);
}

}  // namespace

// A second registration under the same pair replaces the first.
void Engine::RegisterNative(int a, int b, Function* function) {
  const std::uint64_t id = NativeId(a, b);
  for (auto& [k, f] : natives_) {
    if (k == id) {
      f = function;
      return;
    }
  }
  natives_.emplace_back(id, function);
}

// Returns null when no function is registered for the pair.
Function* Engine::FindNative(int a, int b) {
  const std::uint64_t id = NativeId(a, b);
  for (auto& [k, f] : natives_)
    if (k == id) return f;
  return nullptr;
}

void Engine::InstallCoreLibrary() {
  InstallCoreClasses(*this);
}

}  // namespace gleam::avm1
