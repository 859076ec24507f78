#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "player/avm2/abc_file.h"
#include "player/avm2/errors.h"
#include "player/avm2/heap.h"
#include "player/avm2/names.h"
#include "player/avm2/object.h"
#include "player/avm2/value.h"
#include "player/avm2/verifier.h"

namespace gleam::avm2 {

struct AbcUnit;

// A method of an ABC file as the VM runs it; the body is verified on first call.
struct MethodInfo {
  AbcUnit* unit = nullptr;
  std::uint32_t index = 0;
  const AbcMethod* abc = nullptr;
  const AbcMethodBody* body = nullptr;
  std::unique_ptr<Code> code;
  std::vector<TypeRef> param_types;
  TypeRef return_type;
  Traits* activation_traits = nullptr;
  std::u16string name;
  bool is_trait_method = false;  // methods, accessors and constructors refuse extra arguments
};

struct ScriptInfo {
  std::uint32_t index = 0;
  Object* global = nullptr;
  enum class State { kNotRun, kRunning, kDone } state = State::kNotRun;
};

// A loaded ABC file: its pools resolved to VM strings and namespaces.
struct AbcUnit {
  std::shared_ptr<const AbcFile> file;
  std::vector<String*> strings;
  std::vector<const Namespace*> namespaces;
  std::vector<std::vector<const Namespace*>> ns_sets;
  std::vector<MethodInfo> methods;
  std::vector<ClassObject*> classes;
  std::vector<ScriptInfo> scripts;
  // Classes named by multinames in coerce, astype, istype and handlers, once resolved.
  std::unordered_map<std::uint32_t, ClassObject*> type_cache;
};

// A script exception in flight: the thrown value.
struct ScriptException {
  Value value;
};

// The script-visible failure of running out of the instruction budget (error 1502).
struct ScriptTimeout {};

// The script-visible failure of making more than one run may hold (error 1000).
struct ScriptOutOfMemory {};

struct VmLimits {
  std::uint64_t instruction_budget = 200'000'000;  // per script run
  int max_call_depth = 256;
  std::size_t gc_threshold_cells = 200'000;           // new cells before a safe point collects
  std::size_t gc_threshold_string_units = 16u << 20;  // string text made before a safe point collects
  // What one script run may make before it fails as out of memory.
  std::size_t max_cells_per_run = 4'000'000;
  std::size_t max_string_units_per_run = 64u << 20;
};

class VM {
 public:
  explicit VM(VmLimits limits = {});
  ~VM();
  VM(const VM&) = delete;
  VM& operator=(const VM&) = delete;

  // Output of trace().
  void set_trace_sink(std::function<void(const std::string&)> sink) { trace_sink_ = std::move(sink); }
  void Trace(const std::u16string& text);

  // Loads an ABC file; with `run_now` its last script runs at once (as DoABC without the
  // lazy flag does). Script errors are reported through the trace sink's error channel and
  // returned as false. Throws AbcError for files that cannot be loaded.
  AbcUnit* LoadAbc(std::shared_ptr<const AbcFile> file, bool run_now);
  // Runs a callable from outside (frame scripts, events, timers): uncaught script errors
  // are printed as Flash prints them and swallowed.
  bool CallFromOutside(Value function, Value this_value, Args args, Value* result = nullptr);
  // Runs `body` as a script run from outside, with the same error handling.
  bool RunFromOutside(const std::function<void()>& body);
  // True while a script runs: the embedder must not collect then.
  bool running_script() const { return outside_depth_ > 0; }
  // Finds a public class by its qualified name ("flash.display.MovieClip" or "a.b::C").
  ClassObject* FindClass(const std::u16string& qualified_name);
  // The public definitions of the loaded scripts ("a.b::C", "C"), in the order they were loaded.
  std::vector<std::u16string> DefinitionNames() const;
  // Constructs an instance of `klass` from outside; errors are printed and give null.
  Object* ConstructFromOutside(ClassObject* klass, Args args);

  // A safe point: collects when enough cells were made since the last collection.
  void SafePoint(bool force = false);
  std::size_t live_cells() const { return heap_.cell_count(); }
  void AddRoot(Object* object) { extra_roots_.push_back(object); }
  void RemoveRoot(Object* object);
  // Roots from the embedder (the display list's script objects).
  void set_root_marker(std::function<void(Tracer&)> marker) { root_marker_ = std::move(marker); }

  // Current movie time for getTimer, and the local clock's start (ms since the epoch, UTC).
  void set_timer_ms(double ms) { timer_ms_ = ms; }
  double timer_ms() const { return timer_ms_; }
  void set_clock_start_ms(double ms) { clock_start_ms_ = ms; }
  double now_ms() const { return clock_start_ms_ + timer_ms_; }
  // Runs timers (setTimeout, setInterval, Timer) that are due at the current movie time.
  void RunDueTimers();

  // --- used by the interpreter and the native classes ---
  Heap& heap() { return heap_; }
  String* Intern(const std::u16string& text) { return strings_.Intern(text); }
  String* Intern(String* s) { return strings_.Intern(s); }
  String* NewString(std::u16string text);
  Value Str(std::u16string text) { return Value::Str(NewString(std::move(text))); }
  const Namespace* GetNamespace(NamespaceKind kind, const std::u16string& uri);
  const Namespace* NewPrivateNamespace(const std::u16string& uri);
  const Namespace* public_ns() const { return public_ns_; }
  const Namespace* as3_ns() const { return as3_ns_; }
  PropKey PublicKey(const std::u16string& name) { return {public_ns_, Intern(name)}; }

  // Conversions.
  double ToNumber(const Value& v);
  std::int32_t ToInt32(const Value& v) { return v.tag == Tag::kInt ? v.integer : DoubleToInt32(ToNumber(v)); }
  std::uint32_t ToUint32(const Value& v) { return static_cast<std::uint32_t>(ToInt32(v)); }
  bool ToBoolean(const Value& v);
  String* ToString(const Value& v);
  std::u16string ToText(const Value& v) { return ToString(v)->text(); }
  Value ToPrimitive(const Value& v, bool hint_string);
  Object* ToObject(const Value& v);  // TypeError for null and undefined
  std::u16string TypeOf(const Value& v);
  bool StrictEquals(const Value& a, const Value& b);
  bool LooseEquals(const Value& a, const Value& b);
  // a < b; returns false with `undefined_result` set when either side is NaN.
  bool LessThan(const Value& a, const Value& b, bool* undefined_result);
  Value Add(const Value& a, const Value& b);
  String* Concat(String* a, String* b);

  // Types and classes.
  ClassObject* ClassOf(const Value& v);  // the class of a value, primitives included
  bool IsType(const Value& v, ClassObject* klass);
  Value Coerce(const Value& v, ClassObject* klass);  // TypeError 1034 on failure
  Value CoerceToType(const Value& v, TypeRef& type);
  ClassObject* ResolveType(TypeRef& type);
  std::u16string ClassNameOf(const Value& v);  // for messages: "Number", "flash.display::Sprite"

  // Properties.
  Value GetProperty(const Value& object, const Multiname& name);
  void SetProperty(const Value& object, const Multiname& name, const Value& value, bool init = false);
  bool HasProperty(const Value& object, const Multiname& name);
  bool DeleteProperty(const Value& object, const Multiname& name);
  Value CallProperty(const Value& object, const Multiname& name, Args args, bool lex = false);
  Value ConstructProperty(const Value& object, const Multiname& name, Args args);
  Value GetPublic(const Value& object, const std::u16string& name) {
    return GetProperty(object, Multiname::Qualified(public_ns_, Intern(name)));
  }
  void SetPublic(const Value& object, const std::u16string& name, const Value& value) {
    SetProperty(object, Multiname::Qualified(public_ns_, Intern(name)), value);
  }
  Value CallPublic(const Value& object, const std::u16string& name, Args args) {
    return CallProperty(object, Multiname::Qualified(public_ns_, Intern(name)), args);
  }
  // Finds the binding of a name in sealed traits, trying each namespace of the name.
  const Binding* FindBinding(Traits* traits, const Multiname& name, PropKey* found = nullptr);
  Value GetSuper(const Value& object, ClassObject* base, const Multiname& name);
  void SetSuper(const Value& object, ClassObject* base, const Multiname& name, const Value& value);
  Value CallSuper(const Value& object, ClassObject* base, const Multiname& name, Args args);
  Value CallMethodEntry(const MethodEntry& entry, const Value& this_value, Args args);
  Value MakeMethodClosure(Object* object, const MethodEntry& entry);
  bool IsPublicName(const Multiname& name) const;

  // Calls and construction.
  Value Call(const Value& function, const Value& this_value, Args args);
  Value Construct(const Value& constructor, Args args);
  Object* ConstructClass(ClassObject* klass, Args args);
  // Runs the class's constructor chain on an allocated instance.
  void RunConstructor(ClassObject* klass, Object* instance, Args args);
  Value Invoke(MethodInfo* method, ScopeChain* scope, const Value& this_value, Args args,
               ClassObject* declaring);

  // Objects.
  Object* NewObject();
  Object* NewArray(std::vector<Value> values = {});
  Object* NewFunction(NativeFn fn, const std::u16string& name, int length);
  MethodClosure* NewClosure(MethodInfo* method, ScopeChain* scope);
  [[noreturn]] void ThrowError(ErrorType type, int id, const std::vector<std::u16string>& args = {});
  Value MakeError(ErrorType type, int id, const std::vector<std::u16string>& args = {});

  // Classes, by name, for the native library.
  ClassObject* object_class = nullptr;
  ClassObject* class_class = nullptr;
  ClassObject* function_class = nullptr;
  ClassObject* array_class = nullptr;
  ClassObject* string_class = nullptr;
  ClassObject* number_class = nullptr;
  ClassObject* int_class = nullptr;
  ClassObject* uint_class = nullptr;
  ClassObject* boolean_class = nullptr;
  ClassObject* namespace_class = nullptr;
  ClassObject* qname_class = nullptr;
  ClassObject* vector_class = nullptr;
  ClassObject* vector_int_class = nullptr;
  ClassObject* vector_uint_class = nullptr;
  ClassObject* vector_number_class = nullptr;
  ClassObject* vector_object_class = nullptr;
  ClassObject* xml_class = nullptr;
  ClassObject* xml_list_class = nullptr;
  ClassObject* error_classes[kErrorTypeCount] = {};
  Object* builtin_global = nullptr;  // holds the native classes and functions

  // Defines a native class in the builtin global.
  ClassObject* DefineClass(const std::u16string& package, const std::u16string& name,
                           ClassObject* super_class, NativeAlloc alloc = nullptr);
  void DefineMethod(Object* target, const std::u16string& name, NativeFn fn, int length = 0);
  void DefineProtoMethod(ClassObject* klass, const std::u16string& name, NativeFn fn, int length = 0);
  void DefineAccessor(ClassObject* klass, const std::u16string& name, NativeFn getter, NativeFn setter,
                      bool is_static = false);
  void DefineConstant(Object* target, const std::u16string& name, const Value& value);
  void DefineGlobalFunction(const std::u16string& package, const std::u16string& name, NativeFn fn,
                            int length);
  Traits* NewTraits(Traits* base);

  // The interpreter's view.
  Value RunCode(MethodInfo* method, ScopeChain* scope, Value* locals, ClassObject* declaring);
  Code& CodeFor(MethodInfo* method);
  Multiname ResolveMultiname(AbcUnit* unit, std::uint32_t index, Value* stack_top, int* popped);
  Object* FindDefinition(const Multiname& name);  // domain lookup; runs scripts on demand
  ClassObject* NewClass(AbcUnit* unit, std::uint32_t index, ClassObject* base, ScopeChain* scope);
  Object* NewActivation(MethodInfo* method);
  void InitScript(AbcUnit* unit, std::uint32_t index);
  void CountInstructions(std::uint64_t n);
  // Fails the running script with ScriptOutOfMemory when it has made more than a run may.
  void CheckMemory();
  Value ConstantValue(AbcUnit* unit, const AbcConstant& constant);
  TypeRef MakeTypeRef(AbcUnit* unit, std::uint32_t multiname);
  ClassObject* ApplyType(ClassObject* generic, ClassObject* param);
  bool Instanceof(const Value& v, const Value& klass);
  int call_depth = 0;
  Value default_xml_namespace;

  // Timers.
  struct Timer {
    int id = 0;
    double due_ms = 0, interval_ms = 0;
    bool repeat = false;
    Value function;
    std::vector<Value> args;
  };
  int AddTimer(Value function, double delay_ms, bool repeat, std::vector<Value> args);
  void ClearTimer(int id);

  // Definitions from outside the ABC (the embedder's display classes).
  std::function<void(VM&)> on_collect;

 private:
  void MarkRoots(Tracer& tracer);
  void InstallBuiltins();
  void BuildTraits(AbcUnit* unit, const std::vector<AbcTrait>& traits, Traits* out, ScopeChain* scope,
                   ClassObject* declaring, bool is_static);
  std::u16string FormatUncaught(const Value& error);

  VmLimits limits_;
  Heap heap_;
  StringTable strings_;
  std::deque<Namespace> namespaces_;
  std::unordered_map<std::u16string, const Namespace*> namespace_table_;
  const Namespace* public_ns_ = nullptr;
  const Namespace* as3_ns_ = nullptr;
  std::vector<std::unique_ptr<AbcUnit>> units_;
  // Definitions of scripts: qualified name to the script that defines it.
  std::unordered_map<PropKey, std::pair<AbcUnit*, std::uint32_t>, PropKeyHash> definitions_;
  std::vector<Object*> extra_roots_;
  std::function<void(Tracer&)> root_marker_;
  std::function<void(const std::string&)> trace_sink_;
  std::vector<Traits*> all_traits_;
  std::vector<Timer> timers_;
  int next_timer_id_ = 1;
  double timer_ms_ = 0;
  double clock_start_ms_ = 0;
  std::uint64_t budget_left_ = 0;
  int outside_depth_ = 0;
  std::size_t cells_at_last_gc_ = 0;
  std::size_t string_units_since_gc_ = 0;

 public:
  // Frames of running methods: locals, operand stack and scope stack, one block each call.
  std::vector<Value> frame_values;
  std::size_t frame_top = 0;
  std::vector<std::uint8_t> with_flags;
  NativeFunction* current_native = nullptr;
  // State of the embedder's display classes (owned here so it goes with the VM).
  std::shared_ptr<void> display_state;
  std::shared_ptr<void> xml_state;  // the XML class's settings
  Object* class_aliases = nullptr;  // registerClassAlias's names to classes (rooted)
  int default_object_encoding = 3;  // ByteArray.defaultObjectEncoding
  std::vector<MethodInfo*> call_stack;  // for stack traces of errors
};

}  // namespace gleam::avm2
