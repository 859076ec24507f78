/*
 * Loads ABC files into units whose pools map to interned strings and shared namespaces, and
 * records which script defines each top-level name so FindDefinition can run that script only when
 * first needed. Work started by the embedder goes through RunFromOutside, which resets the
 * instruction budget at the outermost level, tracks nesting depth and turns uncaught script
 * exceptions, timeouts and memory failures into trace output and a false result. Collection
 * happens only at SafePoint while no outside run is active, marking units, timers, error classes,
 * extra roots and the embedder's marker. During a run, CheckMemory caps growth instead. Timers sit
 * in an unsorted vector and fire earliest first.
 */
#include "player/avm2/vm.h"

#include <algorithm>
#include <cmath>

#include "player/avm2/avm2_error.h"
#include "player/avm2/builtins.h"

namespace gleam::avm2 {

namespace {
// 2^19 = 524,288 entries; the constructor sizes the frame value and with-flag vectors to this
// once.
constexpr std::size_t kFrameValues = 1u << 19;
}  // namespace

VM::VM(VmLimits limits) : limits_(limits), strings_(heap_) {
  frame_values.resize(kFrameValues);
  with_flags.resize(kFrameValues);
  // LoadAbc maps namespace index 0 of every file to this namespace.
  public_ns_ = GetNamespace(NamespaceKind::kPackage, u"");
  as3_ns_ = GetNamespace(NamespaceKind::kNamespace, u"http://adobe.com/AS3/2006/builtin");
  InstallBuiltins();
  // Sets the baseline after the builtins are installed, so cells they made do not count toward the
  // first collection or toward a run's memory limit.
  cells_at_last_gc_ = heap_.cell_count();
}

VM::~VM() = default;

void VM::Trace(const std::u16string& text) {
  if (!trace_sink_) return;
  // The output is UTF-8: a surrogate without its pair prints as U+FFFD.
  std::u16string line = text;
  for (std::size_t i = 0; i < line.size(); ++i) {
    // Example: "a", U+D800, "b" becomes "a", U+FFFD, "b"; a valid pair such as U+D83D U+DE00 is
    // stepped over as one unit by the ++i below.
    const bool high = line[i] >= 0xD800 && line[i] < 0xDC00, low = line[i] >= 0xDC00 && line[i] < 0xE000;
    if (high && i + 1 < line.size() && line[i + 1] >= 0xDC00 && line[i + 1] < 0xE000) {
      ++i;
    } else if (high || low) {
      line[i] = 0xFFFD;
    }
  }
  trace_sink_(Utf16ToUtf8(line));
}

const Namespace* VM::GetNamespace(NamespaceKind kind, const std::u16string& uri) {
  // Package and plain namespaces with the same uri are the same namespace to lookups.
  if (kind == NamespaceKind::kPackage) kind = NamespaceKind::kNamespace;
  std::u16string key = uri;
  // The kind is appended as one final code unit, so the same uri under two different kinds gets
  // two distinct keys.
  key.push_back(static_cast<char16_t>(kind));
  const auto it = namespace_table_.find(key);
  if (it != namespace_table_.end()) return it->second;
  // A deque keeps existing elements in place on push_back, so the pointers already handed out stay
  // valid.
  namespaces_.push_back({kind, Intern(uri)});
  const Namespace* ns = &namespaces_.back();
  namespace_table_.emplace(key, ns);
  return ns;
}

// Private namespaces never enter the lookup table, so each call yields a distinct namespace even
// when the uri is the same.
const Namespace* VM::NewPrivateNamespace(const std::u16string& uri) {
  namespaces_.push_back({NamespaceKind::kPrivate, Intern(uri)});
  return &namespaces_.back();
}

// Derived traits start with copies of the base's bindings, slots, vtable and method keys. With a
// null base they start empty.
Traits* VM::NewTraits(Traits* base) {
  Traits* traits = heap_.Make<Traits>();
  if (base) {
    traits->base = base;
    traits->bindings = base->bindings;
    traits->slots = base->slots;
    traits->vtable = base->vtable;
    traits->method_keys = base->method_keys;
  }
  return traits;
}

void VM::RemoveRoot(Object* object) {
  // Only the first matching entry is erased, so an object added twice needs two removals.
  const auto it = std::find(extra_roots_.begin(), extra_roots_.end(), object);
  if (it != extra_roots_.end()) extra_roots_.erase(it);
}

void VM::MarkRoots(Tracer& tracer) {
  strings_.ForEach([&](String* s) { tracer.Mark(s); });
  tracer.Mark(builtin_global);
  for (Object* root : extra_roots_) tracer.Mark(root);
  for (const auto& unit : units_) {
    for (ClassObject* klass : unit->classes) tracer.Mark(klass);
    for (const ScriptInfo& script : unit->scripts) tracer.Mark(script.global);
    for (const MethodInfo& method : unit->methods) {
      tracer.Mark(method.activation_traits);
      for (const TypeRef& type : method.param_types) tracer.Mark(type.resolved);
      tracer.Mark(method.return_type.resolved);
    }
  }
  for (const auto& unit : units_)
    for (const auto& [index, klass] : unit->type_cache) tracer.Mark(klass);
  for (const Timer& timer : timers_) {
    TraceValue(tracer, timer.function);
    for (const Value& v : timer.args) TraceValue(tracer, v);
  }
  TraceValue(tracer, default_xml_namespace);
  for (ClassObject* klass : error_classes) tracer.Mark(klass);
  // The embedder's marker runs last and may mark anything it keeps.
  if (root_marker_) root_marker_(tracer);
}

void VM::SafePoint(bool force) {
  if (outside_depth_ > 0) return;  // native frames may hold pointers
  // Either limit triggers a collection. With the defaults, that is 200,000 new cells or 16M string
  // units since the last one.
  if (!force && heap_.cell_count() < cells_at_last_gc_ + limits_.gc_threshold_cells &&
      string_units_since_gc_ < limits_.gc_threshold_string_units)
    return;
  heap_.Collect([this](Tracer& tracer) { MarkRoots(tracer); });
  cells_at_last_gc_ = heap_.cell_count();
  string_units_since_gc_ = 0;
}

void VM::CountInstructions(std::uint64_t n) {
  // Zeroing the budget makes any further counting in the same outermost run time out again.
  if (budget_left_ < n) {
    budget_left_ = 0;
    throw ScriptTimeout{};
  }
  budget_left_ -= n;
  CheckMemory();
}

void VM::CheckMemory() {
  // Garbage is freed only between script runs, so one run may only make so much.
  if (outside_depth_ > 0 && (heap_.cell_count() > cells_at_last_gc_ + limits_.max_cells_per_run ||
                             string_units_since_gc_ > limits_.max_string_units_per_run))
    throw ScriptOutOfMemory{};
}

String* VM::NewString(std::u16string text) {
  // The length is counted and checked before allocating, so an over-limit string throws before its
  // String exists.
  string_units_since_gc_ += text.size();
  CheckMemory();
  return heap_.Make<String>(std::move(text));
}

std::u16string VM::FormatUncaught(const Value& error) {
  // Flash prints an uncaught error's stack trace line: "Name: Error #id: message".
  if (error.IsObject() && error.object->kind() == ObjectKind::kError) {
    // If building the stack trace throws, this falls back to the plain text, and then to "Error".
    try {
      return ToText(error) + ErrorStackTrace(error.object);
    } catch (...) {
    }
  }
  try {
    return ToText(error);
  } catch (...) {
    return u"Error";
  }
}

bool VM::RunFromOutside(const std::function<void()>& body) {
  const bool outermost = outside_depth_ == 0;
  // Only the outermost run resets the budget, so nested runs share what is left of it.
  if (outermost) budget_left_ = limits_.instruction_budget;
  ++outside_depth_;
  bool ok = true;
  try {
    body();
  } catch (const ScriptException& exception) {
    Trace(FormatUncaught(exception.value));
    ok = false;
  } catch (const ScriptTimeout&) {
    Trace(u"Error: " + ErrorMessage(1502, {}));
    ok = false;
  } catch (const ScriptOutOfMemory&) {
    Trace(u"Error: " + ErrorMessage(1000, {}));
    ok = false;
  }
  --outside_depth_;
  // Resetting here means a run that unwound through an exception leaves no stale call depth for
  // the next one.
  if (outermost) call_depth = 0;
  return ok;
}

bool VM::CallFromOutside(Value function, Value this_value, Args args, Value* result) {
  return RunFromOutside([&] {
    const Value value = Call(function, this_value, args);
    // The result is written only when the call returns normally.
    if (result) *result = value;
  });
}

Object* VM::ConstructFromOutside(ClassObject* klass, Args args) {
  Object* object = nullptr;
  RunFromOutside([&] { object = ConstructClass(klass, args); });
  // The object stays null when construction threw.
  return object;
}

AbcUnit* VM::LoadAbc(std::shared_ptr<const AbcFile> file, bool run_now) {
  auto unit = std::make_unique<AbcUnit>();
  unit->file = file;
  // Strings are interned in pool order, so unit->strings[i] corresponds to file index i.
  for (const std::string& s : file->strings) unit->strings.push_back(Intern(Utf8ToUtf16(s)));
  for (std::size_t i = 0; i < file->namespaces.size(); ++i) {
    const AbcNamespace& ns = file->namespaces[i];
    const std::u16string& uri = unit->strings[ns.name]->text();
    // Each private entry gets its own namespace, while other kinds are shared across files by uri
    // and kind.
    unit->namespaces.push_back(i == 0                               ? public_ns_
                               : ns.kind == NamespaceKind::kPrivate ? NewPrivateNamespace(uri)
                                                                    : GetNamespace(ns.kind, uri));
  }
  for (const auto& set : file->ns_sets) {
    std::vector<const Namespace*> resolved;
    for (std::uint32_t ns : set) resolved.push_back(unit->namespaces[ns]);
    unit->ns_sets.push_back(std::move(resolved));
  }
  unit->methods.resize(file->methods.size());
  for (std::size_t i = 0; i < file->methods.size(); ++i) {
    MethodInfo& method = unit->methods[i];
    method.unit = unit.get();
    method.index = static_cast<std::uint32_t>(i);
    method.abc = &file->methods[i];
    // A negative body index leaves body null.
    if (method.abc->body >= 0) method.body = &file->bodies[method.abc->body];
    method.name = unit->strings[method.abc->name]->text();
  }
  unit->classes.assign(file->classes.size(), nullptr);
  unit->scripts.resize(file->scripts.size());
  // The raw pointer is kept because ownership moves into units_ on the next line.
  AbcUnit* raw = unit.get();
  units_.push_back(std::move(unit));
  for (std::size_t i = 0; i < file->scripts.size(); ++i) {
    raw->scripts[i].index = static_cast<std::uint32_t>(i);
    for (const AbcTrait& trait : file->scripts[i].traits) {
      const AbcMultiname& name = file->multinames[trait.name];
      const PropKey key{raw->namespaces[name.ns], raw->strings[name.name]};
      // try_emplace keeps the first definition of a name, so a later file cannot take over an
      // already registered name.
      definitions_.try_emplace(key, raw, static_cast<std::uint32_t>(i));
    }
  }
  // Only the last script runs now; the others run when FindDefinition first needs one of their
  // names.
  if (run_now) RunFromOutside([&] { InitScript(raw, static_cast<std::uint32_t>(file->scripts.size() - 1)); });
  return raw;
}

ClassObject* VM::FindClass(const std::u16string& qualified_name) {
  std::u16string package, name = qualified_name;
  // "a.b::C" splits into package "a.b" and name "C". "flash.display.MovieClip" splits at the last
  // dot. With no separator, the package is empty.
  const std::size_t colons = qualified_name.rfind(u"::");
  if (colons != std::u16string::npos) {
    package = qualified_name.substr(0, colons);
    name = qualified_name.substr(colons + 2);
  } else if (const std::size_t dot = qualified_name.rfind(u'.'); dot != std::u16string::npos) {
    package = qualified_name.substr(0, dot);
    name = qualified_name.substr(dot + 1);
  }
  const Namespace* ns = GetNamespace(NamespaceKind::kPackage, package);
  Multiname mn = Multiname::Qualified(ns, Intern(name));
  ClassObject* result = nullptr;
  // The lookup runs as an outside run because FindDefinition may run a script's initializer.
  RunFromOutside([&] {
    if (Object* holder = FindDefinition(mn)) {
      const Value value = GetProperty(Value::Obj(holder), mn);
      if (value.IsObject() && value.object->kind() == ObjectKind::kClass)
        result = static_cast<ClassObject*>(value.object);
    }
  });
  return result;
}

std::vector<std::u16string> VM::DefinitionNames() const {
  std::vector<std::u16string> names;
  for (const auto& unit : units_) {
    for (const AbcScript& script : unit->file->scripts) {
      for (const AbcTrait& trait : script.traits) {
        const AbcMultiname& name = unit->file->multinames[trait.name];
        const Namespace* ns = unit->namespaces[name.ns];
        // Package namespaces are kept as plain ones.
        if (!ns || (ns->kind != NamespaceKind::kNamespace && ns->kind != NamespaceKind::kPackage)) continue;
        const std::u16string& package = ns->uri->text();
        const std::u16string& local = unit->strings[name.name]->text();
        names.push_back(package.empty() ? local : package + u"::" + local);
      }
    }
  }
  return names;
}

Object* VM::FindDefinition(const Multiname& name) {
  // A name with no local part matches nothing.
  if (!name.name) return nullptr;
  const Namespace* const* ns = name.Namespaces();
  for (std::size_t i = 0; i < name.ns_count; ++i) {
    const auto it = definitions_.find(PropKey{ns[i], name.name});
    if (it == definitions_.end()) continue;
    AbcUnit* unit = it->second.first;
    ScriptInfo& script = unit->scripts[it->second.second];
    // Only a kNotRun script is started here. A script in kRunning or kDone is not run again, and
    // its global is returned as it is.
    if (script.state == ScriptInfo::State::kNotRun) InitScript(unit, script.index);
    return script.global;
  }
  // The builtins are consulted only after every script definition has missed.
  if (FindBinding(builtin_global->traits(), name)) return builtin_global;
  return nullptr;
}

// --- timers ---

int VM::AddTimer(Value function, double delay_ms, bool repeat, std::vector<Value> args) {
  Timer timer;
  timer.id = next_timer_id_++;
  // Negative delays become 0, and the due time counts from the current movie time.
  timer.interval_ms = std::max(0.0, delay_ms);
  timer.due_ms = timer_ms_ + timer.interval_ms;
  timer.repeat = repeat;
  timer.function = function;
  timer.args = std::move(args);
  timers_.push_back(std::move(timer));
  return timers_.back().id;
}

void VM::ClearTimer(int id) {
  timers_.erase(std::remove_if(timers_.begin(), timers_.end(), [id](const Timer& t) { return t.id == id; }),
                timers_.end());
}

void VM::RunDueTimers() {
  // Caps firings at 10,000 per call, so timers that keep coming due cannot hold this loop forever.
  for (int guard = 0; guard < 10000; ++guard) {
    auto it = std::min_element(timers_.begin(), timers_.end(),
                               [](const Timer& a, const Timer& b) { return a.due_ms < b.due_ms; });
    if (it == timers_.end() || it->due_ms > timer_ms_) return;
    // The timer is copied because the callback may add or clear timers, which can invalidate `it`.
    Timer timer = *it;
    if (timer.repeat) {
      // Repeats advance by at least 1 ms. Example: a repeating timer with interval 0, due at 100
      // at time 100, fires once, moves to 101, and stops the loop.
      it->due_ms += std::max(timer.interval_ms, 1.0);
    } else {
      timers_.erase(it);
    }
    // The callback runs at its own due time, as the player's timers fire between frames:
    // timers it starts count from then.
    const double now = timer_ms_;
    // The clock is set to the due time but never later than now, then restored after the callback.
    timer_ms_ = std::min(timer.due_ms, now);
    CallFromOutside(timer.function, Value::Null(), timer.args);
    timer_ms_ = now;
  }
}

// --- errors ---

Value VM::MakeError(ErrorType type, int id, const std::vector<std::u16string>& args) {
  ClassObject* klass = error_classes[static_cast<int>(type)];
  const Value message = Str(ErrorMessage(id, args));
  // The error class's constructor receives the formatted message and the numeric id, in that
  // order.
  const Value ctor_args[] = {message, Value::Int(id)};
  return Value::Obj(ConstructClass(klass, ctor_args));
}

void VM::ThrowError(ErrorType type, int id, const std::vector<std::u16string>& args) {
  throw ScriptException{MakeError(type, id, args)};
}

}  // namespace gleam::avm2
