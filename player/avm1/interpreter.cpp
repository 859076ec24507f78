// The interpreter loop: every action of SWF 3 to 10 in one switch, operands read in place
// from the action bytes.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

#include "player/avm1/activation.h"
#include "player/avm1/conversions.h"
#include "player/avm1/engine.h"
#include "player/avm1/paths.h"
#include "player/avm1/super_object.h"

namespace gleam::avm1 {

// One running action list or function body.
struct Frame {
  // The action bytes that every pc indexes into; code_size is their full length, which a jump out
  // of a block is checked against before it is handed outward.
  const std::uint8_t* code = nullptr;
  std::size_t code_size = 0;
  const CodeBytes* keep = nullptr;  // the bytes' owner, for functions defined in them
  // The scope chain, innermost first and linked through parent; the outermost scope of a top-level
  // list is the timeline's target scope.
  Scope* scope = nullptr;
  Object* target = nullptr;       // the current target (SetTarget, tellTarget)
  Object* base_target = nullptr;  // the timeline the code belongs to
  Value this_value;
  // Register storage owned by whoever built the frame. register_count bounds every access: an
  // index past it reads as undefined, and writes to it are dropped.
  Value* registers = nullptr;
  std::size_t register_count = 0;
  // Set by a ConstantPool action; push types 8 and 9 index it. Functions capture the pool in force
  // when they are defined.
  ConstantPool* pool = nullptr;
  Function* callee = nullptr;
  // The object that held the running method, passed in by RunFunction so that super inside the
  // method resolves from there.
  Object* super_holder = nullptr;
  Object* activation = nullptr;  // function calls: the locals
  // Engine stack height when the frame began. Pop, PopArgs and CallArgs never go below it, so a
  // frame cannot consume its caller's values.
  std::size_t stack_base = 0;
  // Carries a jump target out of a nested Run that returns kJumpOut, and is saved and restored
  // around a finally block.
  std::size_t pc = 0;
  // Set by the Return action; RunFunction reads it only when Run ends with kReturn.
  Value return_value;
};

// Runs a byte range of one Frame against the engine's shared value stack. The with and try blocks
// call Run recursively on sub-ranges of the same frame, so all levels share its scope, registers
// and pc.
class Interpreter {
 public:
  // kEnd: the range ran out, action 0 was met or a record was cut short. kReturn: Return ran and
  // f_.return_value holds the result. kJumpOut: a jump left [begin, end], and its target is in
  // f_.pc for an enclosing Run to continue from.
  enum class Exit { kEnd, kReturn, kJumpOut };

  Interpreter(Engine& engine, Frame& frame) : e_(engine), f_(frame) {}
  Exit Run(std::size_t begin, std::size_t end);

 private:
  // Popping at the frame's base yields undefined instead of failing, so a script that pops too
  // much keeps running.
  Value Pop() {
    if (e_.stack_.size() <= f_.stack_base) return Value();
    const Value v = e_.stack_.back();
    e_.stack_.pop_back();
    return v;
  }
  void Push(const Value& v) {
    // Stack growth is bounded by the engine's max_stack limit; reaching it aborts the whole script
    // run.
    if (e_.stack_.size() >= e_.limits_.max_stack) throw ScriptAbort{Message::kStackOverflow};
    e_.stack_.push_back(v);
  }
  // SWF 4 comparisons give booleans too; they print as 1 and 0 there.
  static Value Bool(bool b) { return Value(b); }
  double Num(const Value& v) { return e_.ToNumber(v); }
  // NaN, zero and negative counts give 0, fractions are cut toward zero and the result is capped
  // at 65535; for example 3.7 gives 3 and 1e9 gives 65535.
  std::uint32_t PopCount() {
    const double n = Num(Pop());
    if (!(n > 0)) return 0;
    return n > 65535 ? 65535u : static_cast<std::uint32_t>(n);
  }
  // Pops top first, so args[0] is the value pushed last. It stops at stack_base and can return
  // fewer than count; the reservation is capped by what is there, so a huge count allocates
  // nothing extra.
  std::vector<Value> PopArgs(std::uint32_t count) {
    std::vector<Value> args;
    const std::size_t available = e_.stack_.size() - f_.stack_base;
    args.reserve(std::min<std::size_t>(count, available));
    for (std::uint32_t i = 0; i < count; ++i) {
      if (e_.stack_.size() <= f_.stack_base) break;
      args.push_back(Pop());
    }
    return args;
  }
  // The arguments of a call, first argument first, without a heap allocation for the
  // usual few.
  class CallArgs {
   public:
    // The count is clamped to the values above the base: a count of 10 with 3 values there gives 3
    // arguments. Up to 8 are stored inline and more go to the vector.
    CallArgs(Interpreter& in, std::uint32_t count) {
      const std::size_t available = in.e_.stack_.size() - in.f_.stack_base;
      size_ = std::min<std::size_t>(count, available);
      Value* out = inline_;
      if (size_ > std::size(inline_)) {
        more_.resize(size_);
        out = more_.data();
      }
      // The top of the stack is popped first and becomes argument 0, matching the order in which
      // calls push their arguments, last first.
      for (std::size_t i = 0; i < size_; ++i) out[i] = in.Pop();
    }
    // The Args points into this object's storage, so it must not outlive the CallArgs.
    Args args() const { return Args(more_.empty() ? inline_ : more_.data(), size_); }

   private:
    Value inline_[8];
    std::vector<Value> more_;
    std::size_t size_ = 0;
  };
  // Converts the popped value to a string, for variable, member and function names.
  String* PopName() { return e_.ToString(Pop()); }
  // Builds the resolver's scope list innermost first, appends _global from SWF 5 on, and passes
  // the live current target, or else the base timeline, together with this.
  PathResolver Paths() {
    std::vector<Object*> scopes;
    for (Scope* s = f_.scope; s != nullptr; s = s->parent) scopes.push_back(ScopeObject(s));
    if (e_.swf_version() >= 5) scopes.push_back(e_.global_);
    return PathResolver(e_, std::move(scopes), Live(f_.target ? f_.target : f_.base_target),
                        f_.this_value.AsObjectOrNull());
  }
  // A clip that has left the stage gives way to the code's own clip, and that one, when it
  // has left too, to _level0: variables and frame actions then go there.
  Object* Live(Object* clip) {
    // Example: code of clip A with its target set to clip B, where B was removed: it gets A; if A
    // was removed too, it gets _level0.
    if (clip == nullptr || !e_.display_.IsRemoved(clip)) return clip;
    if (clip != f_.base_target && f_.base_target && !e_.display_.IsRemoved(f_.base_target))
      return f_.base_target;
    return e_.display_.Level(0);
  }
  // The object a scope stands for: the current target for the timeline's own scope.
  Object* ScopeObject(const Scope* s) {
    // Only the outermost target scope is redirected to the current target; with, local and nested
    // scopes stand for their own objects.
    if (s->kind != Scope::Kind::kTarget || s->parent != nullptr) return s->object;
    return Live(f_.target ? f_.target : s->object);
  }
  // Flash ends the code of a clip that has left the stage at its next call.
  bool BaseRemoved() { return f_.base_target != nullptr && e_.display_.IsRemoved(f_.base_target); }

  // Variables.
  Value GetVariable(String* name);
  void SetVariable(String* name, const Value& value);
  // Returns false when nothing is found and leaves out as it was, so callers start it as
  // undefined.
  bool LookupPlain(String* name, Value* out);
  void LookupThis(Value* out);
  Object* TargetObjectForSet();
  void DefineLocal(String* name, const Value& value);
  Object* ResolveTarget(const Value& target);

  // Actions with more to do than a line.
  void DoPush(const std::uint8_t* p, std::size_t len);
  // pc is taken by reference and moved past the function body, so the body is not run inline.
  void DoDefineFunction(const std::uint8_t* p, std::size_t len, bool version2, std::size_t& pc,
                        std::size_t end);
  Exit DoWith(std::size_t len_body, std::size_t& pc, std::size_t end);
  Exit DoTry(const std::uint8_t* p, std::size_t len, std::size_t& pc, std::size_t end);
  void DoGotoFrame2(const Value& frame, bool play, int bias);
  // frame is a 0-based index, checked against the count of loaded frames.
  bool FrameNotLoaded(std::int64_t frame);
  void DoGetUrl(std::u16string_view url, std::u16string_view target, int method, bool load_target,
                bool load_variables);
  void DoCallMethod(bool construct);
  void DoEnumerate(Object* object);
  void DoExtends();
  Value DoCallFunctionByName(String* name, const Args& args);
  Value CallSuperConstructor(SuperObject* super, const Args& args);
  void DoStartDrag();
  void DoCall();

  // Reads up to a NUL byte or the end, consumes the NUL when there is one and decodes the bytes as
  // UTF-8; a string with no terminator takes the rest of the record.
  std::u16string ReadString(const std::uint8_t*& p, const std::uint8_t* end) {
    const std::uint8_t* start = p;
    while (p < end && *p != 0) ++p;
    std::string_view raw(reinterpret_cast<const char*>(start), static_cast<std::size_t>(p - start));
    if (p < end) ++p;
    return Utf8ToUtf16(raw);
  }

  // A pushed string. Short ones are atoms: the same literal run again finds its string
  // without allocating, and names made of it need no lookup later.
  String* ReadLiteral(const std::uint8_t*& p, const std::uint8_t* end) {
    // A run longer than 64 bytes, or one with a byte of 0x80 or more, falls back to ReadString,
    // which rereads from the original p and makes a fresh string.
    constexpr std::size_t kMaxAtomLength = 64;
    char16_t ascii[kMaxAtomLength];
    std::size_t n = 0;
    const std::uint8_t* q = p;
    while (q < end && *q != 0 && *q < 0x80 && n < kMaxAtomLength) ascii[n++] = static_cast<char16_t>(*q++);
    // For "abc" followed by NUL: n is 3, q stops at the NUL, p moves past it and the interned
    // string is returned. Reaching the end with no terminator is accepted the same way.
    if (q == end || *q == 0) {
      p = q < end ? q + 1 : q;
      return e_.heap_.Intern(std::u16string_view(ascii, n));
    }
    return e_.NewString(ReadString(p, end));
  }

  Engine& e_;
  Frame& f_;
};

namespace {

// Little-endian: the bytes 0x34 0x12 give 0x1234.
std::uint16_t U16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}
// Little-endian 32-bit read, lowest byte first.
std::uint32_t U32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

}  // namespace

// Runs actions from begin until pc leaves [begin, end). Each action costs one unit of the engine's
// budget, shared by nested runs and calls.
Interpreter::Exit Interpreter::Run(std::size_t begin, std::size_t end) {
  const std::uint8_t* const code = f_.code;
  std::size_t pc = begin;
  while (pc >= begin && pc < end) {
    // An empty budget aborts the whole script run instead of just ending this block.
    if (e_.budget_left_ == 0) throw ScriptAbort{Message::kScriptTimeout};
    --e_.budget_left_;
    ++e_.actions_run_;
    const std::uint8_t op = code[pc];
    std::size_t len = 0;
    const std::uint8_t* p = code + pc + 1;
    std::size_t next = pc + 1;
    // Actions of 0x80 and up carry a 16-bit length after the opcode. Example: at pc 10 with length
    // 5, the payload is at 13 and next is 18.
    if (op >= 0x80) {
      // Not even the 3-byte header fits in the block.
      if (pc + 3 > end) return Exit::kEnd;
      len = U16(p);
      p += 2;
      next = pc + 3 + len;
      if (next > end) return Exit::kEnd;  // a record running past the block ends it
    }
    // pc moves past the record before the action runs, so jump offsets count from the next action,
    // and the block handlers find their bodies starting at pc.
    pc = next;
    switch (op) {
      case 0x00: return Exit::kEnd;
      // --- SWF 3: timeline ---------------------------------------------------------------
      case 0x04:
        // With no current target, after a SetTarget that failed, the timeline actions do nothing.
        if (f_.target) e_.display_.NextFrame(f_.target);
        break;
      case 0x05:
        if (f_.target) e_.display_.PreviousFrame(f_.target);
        break;
      case 0x06:
        if (f_.target) e_.display_.Play(f_.target);
        break;
      case 0x07:
        if (f_.target) e_.display_.Stop(f_.target);
        break;
      case 0x08: e_.display_.ToggleQuality(); break;
      case 0x09: e_.display_.StopSounds(); break;
      case 0x81:
        // The operand is passed as a 0-based frame index and the clip is not set playing.
        if (len >= 2 && f_.target) e_.display_.GotoFrame(f_.target, U16(p), false);
        break;
      case 0x83: {
        const std::uint8_t* q = p;
        // Two NUL-terminated strings, URL then window; method 0 and neither load flag.
        const std::u16string url = ReadString(q, p + len);
        const std::u16string window = ReadString(q, p + len);
        DoGetUrl(url, window, 0, false, false);
        break;
      }
      case 0x8A: {  // WaitForFrame
        // Operands: a 16-bit frame index, then a count of actions to skip.
        if (len < 3 || !f_.target) break;
        const int frame = U16(p);
        const int skip = p[2];
        if (FrameNotLoaded(frame)) {
          // Each skipped action moves pc by 1 byte, or by 3 plus its length for long records.
          // Example: skipping a 0x07 and a 0x81 record of length 2 moves pc by 1 and then 5.
          for (int i = 0; i < skip && pc < end; ++i)
            pc += code[pc] >= 0x80 && pc + 3 <= end ? 3 + U16(code + pc + 1) : 1;
        }
        break;
      }
      case 0x8B: {  // SetTarget
        const std::uint8_t* q = p;
        const std::u16string path = ReadString(q, p + len);
        // An empty path returns to the timeline the code belongs to.
        if (path.empty()) {
          f_.target = f_.base_target;
        } else {
          Object* t = ResolveTarget(Value(e_.NewString(path)));
          // A path that resolves to nothing only warns, and the target becomes null, so timeline
          // actions do nothing until the next SetTarget.
          if (t == nullptr) {
            e_.Warn(std::string(MessageText(Message::kTargetNotFound)) + Utf16ToUtf8(path) + "\" Base=\"" +
                    (f_.base_target ? Utf16ToUtf8(e_.display_.TargetPath(f_.base_target)) : std::string()) +
                    "\"");
          }
          f_.target = t;
        }
        break;
      }
      case 0x8C: {
        const std::uint8_t* q = p;
        const std::u16string label = ReadString(q, p + len);
        if (f_.target) e_.display_.GotoLabel(f_.target, label, false);
        break;
      }
      // --- SWF 4: arithmetic and logic -----------------------------------------------------
      // Flash converts the operands of add, multiply and less first to last, and those of
      // the other binary actions last to first (a valueOf or toString can tell).
      case 0x0A: {
        const Value vb = Pop();
        const Value va = Pop();
        const double a = Num(va);
        const double b = Num(vb);
        Push(Value(a + b));
        break;
      }
      case 0x0B: {
        const Value vb = Pop();
        const Value va = Pop();
        const double b = Num(vb);
        const double a = Num(va);
        Push(Value(a - b));
        break;
      }
      case 0x0C: {
        const Value vb = Pop();
        const Value va = Pop();
        const double a = Num(va);
        const double b = Num(vb);
        Push(Value(a * b));
        break;
      }
      case 0x0D: {
        const Value vb = Pop();
        const Value va = Pop();
        const double b = Num(vb);
        const double a = Num(va);
        // In SWF 4, division by zero pushes the string "#ERROR#". From SWF 5 on, IEEE rules apply:
        // 1/0 is Infinity and 0/0 is NaN.
        if (b == 0 && e_.swf_version() < 5) {
          Push(Value(e_.Intern("#ERROR#")));
        } else {
          Push(Value(a / b));
        }
        break;
      }
      case 0x0E: {
        const Value vb = Pop();
        const Value va = Pop();
        const double b = Num(vb);
        const double a = Num(va);
        // Numeric equality: NaN is never equal, not even to NaN.
        Push(Bool(a == b));
        break;
      }
      case 0x0F: {
        const Value vb = Pop();
        const Value va = Pop();
        const double a = Num(va);
        const double b = Num(vb);
        Push(Bool(a < b));
        break;
      }
      case 0x10: {
        const Value vb = Pop();
        const Value va = Pop();
        const bool a = e_.ToBoolean(va);
        const bool b = e_.ToBoolean(vb);
        Push(Bool(a && b));
        break;
      }
      case 0x11: {
        const Value vb = Pop();
        const Value va = Pop();
        const bool a = e_.ToBoolean(va);
        const bool b = e_.ToBoolean(vb);
        Push(Bool(a || b));
        break;
      }
      case 0x12: Push(Bool(!e_.ToBoolean(Pop()))); break;
      case 0x13: {
        const Value vb = Pop();
        const Value va = Pop();
        String* b = e_.ToString(vb);
        String* a = e_.ToString(va);
        // Compared by UTF-16 code units, with no locale.
        Push(Bool(a->text() == b->text()));
        break;
      }
      case 0x14:
      // Both forms push the length in UTF-16 code units.
      case 0x31: Push(Value(static_cast<double>(e_.ToString(Pop())->size()))); break;
      case 0x15:
      case 0x35: {  // StringExtract: string, index (1-based), count
        const double count = Num(Pop());
        const double index = Num(Pop());
        String* s = e_.ToString(Pop());
        const double size = static_cast<double>(s->size());
        // Trace: for "hello" with index 2 and count 3, start is 1 and n is 3, giving "ell". Index
        // 0 or NaN starts at 0; a negative count, or one running past the end, takes the rest.
        double start = std::isnan(index) ? 0 : std::trunc(index) - 1;
        if (start < 0) start = 0;
        if (start > size) start = size;
        double n = std::isnan(count) ? 0 : std::trunc(count);
        if (n < 0 || start + n > size) n = size - start;
        Push(Value(
            e_.NewString(s->text().substr(static_cast<std::size_t>(start), static_cast<std::size_t>(n)))));
        break;
      }
      case 0x17: Pop(); break;
      case 0x18: {
        const double n = Num(Pop());
        Push(Value(static_cast<double>(DoubleToInt32(n))));
        break;
      }
      // Names with a path separator go through the PathResolver; others through the scope chain. A
      // name that is not found reads as undefined.
      case 0x1C: Push(GetVariable(PopName())); break;
      case 0x1D: {
        const Value v = Pop();
        // The value is on top and the name beneath it.
        SetVariable(PopName(), v);
        break;
      }
      case 0x20: {  // SetTarget2
        const Value t = Pop();
        // As with SetTarget, an empty string returns to the base timeline; any other value, object
        // or path, goes through ResolveTarget.
        if (t.IsString() && t.string()->size() == 0) {
          f_.target = f_.base_target;
        } else {
          Object* o = ResolveTarget(t);
          if (o == nullptr)
            e_.Warn(std::string(MessageText(Message::kTargetNotFound)) + e_.ToUtf8(t) + "\" Base=\"" +
                    (f_.base_target ? Utf16ToUtf8(e_.display_.TargetPath(f_.base_target)) : std::string()) +
                    "\"");
          f_.target = o;
        }
        break;
      }
      case 0x21: {
        const Value vb = Pop();
        const Value va = Pop();
        String* b = e_.ToString(vb);
        String* a = e_.ToString(va);
        // b is popped and converted before a; the result is a followed by b.
        Push(Value(e_.NewString(a->text() + b->text())));
        break;
      }
      case 0x22: {  // GetProperty
        // The index is truncated toward zero: -0.8 reads _x.
        const double index = std::trunc(Num(Pop()));
        const Value t = Pop();
        // An empty string names the current target, made live; anything else must resolve to a
        // display object.
        Object* clip = (t.IsString() && t.string()->size() == 0) ? Live(f_.target) : ResolveTarget(t);
        // Property indexes 0 through 21; any other index, or a missing clip, reads as undefined.
        if (clip != nullptr && index >= 0 && index < 22) {
          Push(e_.display_.GetProperty(clip, static_cast<int>(index)));
        } else {
          Push(Value());
        }
        break;
      }
      case 0x23: {  // SetProperty
        const Value v = Pop();
        const double index = std::trunc(Num(Pop()));
        const Value t = Pop();
        Object* clip = (t.IsString() && t.string()->size() == 0) ? Live(f_.target) : ResolveTarget(t);
        // Out-of-range indexes and missing clips make the assignment a no-op.
        if (clip != nullptr && index >= 0 && index < 22)
          e_.display_.SetProperty(clip, static_cast<int>(index), v);
        break;
      }
      case 0x24: {  // CloneSprite
        const double depth = Num(Pop());
        String* name = PopName();
        const Value source = Pop();
        if (Object* clip = ResolveTarget(source))
          e_.display_.CloneSprite(clip, name->text(), std::isfinite(depth) ? static_cast<int>(depth) : 0);
        break;
      }
      case 0x25:
        if (Object* clip = ResolveTarget(Pop())) e_.display_.RemoveSprite(clip);
        break;
      case 0x26: e_.TraceValue(Pop()); break;
      case 0x27: DoStartDrag(); break;
      case 0x28: e_.display_.StopDrag(); break;
      case 0x29: {
        const Value vb = Pop();
        const Value va = Pop();
        String* b = e_.ToString(vb);
        String* a = e_.ToString(va);
        // Code-point order: "B" is less than "a".
        Push(Bool(CompareByCodePoint(a->text(), b->text()) < 0));
        break;
      }
      case 0x30: {
        const double max = Num(Pop());
        // Non-finite or non-positive maxima become 0, and larger ones are capped at 4294967295
        // before NextRandom is called.
        const std::uint32_t limit =
            std::isfinite(max) && max > 0 ? static_cast<std::uint32_t>(std::min(max, 4294967295.0)) : 0;
        Push(Value(static_cast<double>(e_.NextRandom(limit))));
        break;
      }
      case 0x32:
      case 0x36: {
        String* s = e_.ToString(Pop());
        // The first UTF-16 code unit, or 0 for an empty string.
        Push(Value(s->size() == 0 ? 0.0 : static_cast<double>(s->text()[0])));
        break;
      }
      case 0x33:
      case 0x37: {
        // The number wraps to 16 bits: 65601 becomes code unit 65.
        const std::uint32_t c = static_cast<std::uint32_t>(DoubleToInt32(Num(Pop()))) & 0xFFFF;
        Push(Value(e_.NewString(std::u16string(1, static_cast<char16_t>(c)))));
        break;
      }
      // The host's movie time in milliseconds, rounded down.
      case 0x34: Push(Value(std::floor(e_.host_.MovieTimeMs()))); break;
      case 0x96: DoPush(p, len); break;
      case 0x99: {  // Jump
        if (len < 2) break;
        // A signed offset from the next action. Example: a record at 20 with length 2 leaves pc at
        // 25, and an offset of -10 targets 15.
        const auto offset = static_cast<std::int16_t>(U16(p));
        const std::ptrdiff_t target = static_cast<std::ptrdiff_t>(pc) + offset;
        // Landing exactly on end stays inside and ends the loop normally. Elsewhere, the target
        // goes to f_.pc for an enclosing Run; a target outside the whole code ends execution.
        if (target < static_cast<std::ptrdiff_t>(begin) || target > static_cast<std::ptrdiff_t>(end)) {
          f_.pc = static_cast<std::size_t>(std::max<std::ptrdiff_t>(target, 0));
          if (target < 0 || static_cast<std::size_t>(target) >= f_.code_size) return Exit::kEnd;
          return Exit::kJumpOut;
        }
        pc = static_cast<std::size_t>(target);
        break;
      }
      case 0x9D: {  // If
        // The condition is popped even when the record is too short to hold an offset.
        const bool cond = e_.ToBoolean(Pop());
        if (!cond || len < 2) break;
        const auto offset = static_cast<std::int16_t>(U16(p));
        const std::ptrdiff_t target = static_cast<std::ptrdiff_t>(pc) + offset;
        if (target < static_cast<std::ptrdiff_t>(begin) || target > static_cast<std::ptrdiff_t>(end)) {
          f_.pc = static_cast<std::size_t>(std::max<std::ptrdiff_t>(target, 0));
          if (target < 0 || static_cast<std::size_t>(target) >= f_.code_size) return Exit::kEnd;
          return Exit::kJumpOut;
        }
        pc = static_cast<std::size_t>(target);
        break;
      }
      case 0x9E:
        DoCall();
        // If the frame call removed the clip this code belongs to, the rest of the code does not
        // run.
        if (BaseRemoved()) return Exit::kEnd;
        break;
      case 0x9A: {  // GetURL2
        // The low two bits are the method; 0x40 loads into a target and 0x80 loads variables.
        const std::uint8_t flags = len >= 1 ? p[0] : 0;
        String* window = PopName();
        String* url = PopName();
        DoGetUrl(url->text(), window->text(), flags & 3, (flags & 0x40) != 0, (flags & 0x80) != 0);
        break;
      }
      case 0x9F: {  // GotoFrame2
        const std::uint8_t flags = len >= 1 ? p[0] : 0;
        // With flag bit 2 and two more bytes, the 16-bit bias is added to numeric frames.
        const int bias = (flags & 2) && len >= 3 ? U16(p + 1) : 0;
        DoGotoFrame2(Pop(), (flags & 1) != 0, bias);
        break;
      }
      case 0x8D: {  // WaitForFrame2
        const Value frame = Pop();
        // The frame is popped even when there is no target, so the stack stays balanced.
        const int skip = len >= 1 ? p[0] : 0;
        if (!f_.target) break;
        const double n = Num(frame);
        // Only whole numbers name frames; the 1-based number wraps as a 32-bit integer.
        if (std::isfinite(n) && n == std::trunc(n) &&
            FrameNotLoaded(static_cast<std::int32_t>(static_cast<std::uint32_t>(e_.ToInt32(frame)) - 1u))) {
          for (int i = 0; i < skip && pc < end; ++i)
            pc += code[pc] >= 0x80 && pc + 3 <= end ? 3 + U16(code + pc + 1) : 1;
        }
        break;
      }
      case 0x2D: {  // FSCommand2
        // The count, then the arguments: the first popped is the command, and the rest are joined
        // by commas into one string.
        const std::uint32_t count = PopCount();
        std::vector<Value> args = PopArgs(count);
        if (!args.empty()) {
          std::string rest;
          for (std::size_t i = 1; i < args.size(); ++i) rest += (i > 1 ? "," : "") + e_.ToUtf8(args[i]);
          e_.host_.FsCommand(e_.ToUtf8(args[0]), rest);
        }
        break;
      }
      // --- SWF 5: objects ------------------------------------------------------------------
      case 0x88: {  // ConstantPool
        // A 16-bit count, then NUL-terminated strings; a short record gives fewer strings.
        if (len < 2) break;
        const std::uint8_t* q = p + 2;
        const std::uint8_t* stop = p + len;
        auto* pool = e_.heap_.Make<ConstantPool>();
        const int count = U16(p);
        pool->strings.reserve(static_cast<std::size_t>(count));
        for (int i = 0; i < count && q < stop; ++i)
          pool->strings.push_back(e_.heap_.Intern(ReadString(q, stop)));
        // The new pool replaces the frame's pool; functions defined earlier keep the pool they
        // captured.
        f_.pool = pool;
        break;
      }
      case 0x87: {  // StoreRegister
        if (len < 1) break;
        const std::size_t r = p[0];
        // Copies the top value without popping it; an empty frame stack stores undefined.
        const Value v = e_.stack_.size() > f_.stack_base ? e_.stack_.back() : Value();
        if (r < f_.register_count) f_.registers[r] = v;
        break;
      }
      case 0x3A: {  // Delete
        String* name = PopName();
        const Value o = Pop();
        // Deleting from a primitive or undefined pushes false.
        Push(Value(o.IsObject() && e_.DeleteMember(o.object(), name)));
        break;
      }
      case 0x3B: {  // Delete2
        String* name = PopName();
        // Path names delete through the resolver; plain names through the scopes.
        if (HasPathSeparator(name->text())) {
          PathResolver resolver = Paths();
          Push(Value(resolver.DeleteVariable(name->text())));
          break;
        }
        String* key = e_.Key(name);
        bool done = false;
        // Deletes from the innermost scope that has the name as its own property; with no scope
        // holding it, falls back to _global.
        for (Scope* s = f_.scope; s != nullptr; s = s->parent) {
          if (e_.HasOwnProperty(s->object, key)) {
            Push(Value(e_.DeleteMember(s->object, name)));
            done = true;
            break;
          }
        }
        if (!done) Push(Value(e_.HasOwnProperty(e_.global_, key) && e_.DeleteMember(e_.global_, name)));
        break;
      }
      case 0x3C: {  // DefineLocal
        const Value v = Pop();
        DefineLocal(PopName(), v);
        break;
      }
      case 0x41: {  // DefineLocal2
        String* name = PopName();
        // Declares a local without overwriting it: undefined is defined only when the scope object
        // lacks the name, inherited names included.
        Object* scope_object = f_.activation ? f_.activation : f_.base_target;
        if (scope_object && !e_.HasProperty(scope_object, name)) DefineLocal(name, Value());
        break;
      }
      case 0x3D: {  // CallFunction
        // Stack: name on top, then the count, then the arguments.
        String* name = PopName();
        const std::uint32_t count = PopCount();
        const CallArgs args(*this, count);
        Push(DoCallFunctionByName(name, args.args()));
        if (BaseRemoved()) return Exit::kEnd;
        break;
      }
      // The returned value is held in the frame until RunFunction reads it.
      case 0x3E: f_.return_value = Pop(); return Exit::kReturn;
      case 0x3F: {
        const Value vb = Pop();
        const Value va = Pop();
        const double a = Num(va);
        const double b = Num(vb);
        // fmod keeps the dividend's sign: -7 % 3 gives -1.
        Push(Value(std::fmod(a, b)));
        break;
      }
      case 0x40: {  // NewObject
        String* name = PopName();
        const std::uint32_t count = PopCount();
        const CallArgs args(*this, count);
        // The constructor is looked up only after the arguments are popped.
        const Value ctor = GetVariable(name);
        Push(e_.Construct(ctor, args.args()));
        if (BaseRemoved()) return Exit::kEnd;
        break;
      }
      case 0x42: {  // InitArray
        // A count past the 32-bit signed range makes no array and takes no elements.
        const double n = Num(Pop());
        // NaN fails the >= test, so it pushes undefined.
        if (!(n >= 0) || n > 2147483647.0) {
          Push(Value());
          break;
        }
        // Counts above 65535 take only 65535 elements, and PopArgs stops at the frame base.
        const std::uint32_t count = static_cast<std::uint32_t>(std::min(n, 65535.0));
        Push(Value(e_.NewArray(PopArgs(count))));
        break;
      }
      case 0x43: {  // InitObject
        const std::uint32_t count = PopCount();
        Object* o = e_.NewObject();
        std::vector<std::pair<Value, String*>> pairs;
        // Each pair has its value on top and its name beneath. Pairs are applied in popped order,
        // so when one name appears twice, the pair pushed first is set last and wins.
        for (std::uint32_t i = 0; i < count && e_.stack_.size() > f_.stack_base; ++i) {
          const Value v = Pop();
          pairs.emplace_back(v, PopName());
        }
        for (const auto& [value, name] : pairs) e_.SetMember(o, name, value);
        Push(Value(o));
        break;
      }
      case 0x44: Push(Value(e_.TypeOf(Pop()))); break;
      case 0x45: {  // TargetPath
        const Value v = Pop();
        Object* o = v.AsObjectOrNull();
        // Primitives and non-display objects give undefined.
        if (o && o->IsDisplayObject())
          Push(Value(e_.NewString(e_.display_.TargetPath(o))));
        else
          Push(Value());
        break;
      }
      case 0x46: {  // Enumerate
        // The name is read as a variable, and the object it holds is enumerated.
        const Value v = GetVariable(PopName());
        DoEnumerate(v.AsObjectOrNull());
        break;
      }
      case 0x55: {  // Enumerate2
        const Value v = Pop();
        DoEnumerate(v.AsObjectOrNull());
        break;
      }
      case 0x47: {
        const Value b = Pop();
        const Value a = Pop();
        // SWF 5 addition, with its conversion rules in Add.
        Push(Add(e_, a, b));
        break;
      }
      case 0x48: {
        const Value b = Pop();
        const Value a = Pop();
        Push(LessThan(e_, a, b));
        break;
      }
      case 0x67: {  // Greater
        const Value b = Pop();
        const Value a = Pop();
        // Greater is LessThan with its operands swapped.
        Push(LessThan(e_, b, a));
        break;
      }
      case 0x49: {
        const Value b = Pop();
        const Value a = Pop();
        Push(Value(LooseEquals(e_, a, b)));
        break;
      }
      case 0x66: {
        const Value b = Pop();
        const Value a = Pop();
        Push(Value(StrictEquals(a, b)));
        break;
      }
      case 0x68: {
        const Value vb = Pop();
        const Value va = Pop();
        String* a = e_.ToString(va);
        String* b = e_.ToString(vb);
        // Code-point order, as in StringLess.
        Push(Value(CompareByCodePoint(a->text(), b->text()) > 0));
        break;
      }
      case 0x4A: Push(Value(Num(Pop()))); break;
      case 0x4B: Push(Value(e_.ToString(Pop()))); break;
      case 0x4C: {
        // Duplicates the top value; on an empty frame stack it pushes undefined.
        const Value v = e_.stack_.size() > f_.stack_base ? e_.stack_.back() : Value();
        Push(v);
        break;
      }
      // Swaps the two top values.
      case 0x4D: {
        const Value b = Pop();
        const Value a = Pop();
        Push(b);
        Push(a);
        break;
      }
      case 0x4E: {  // GetMember
        String* name = PopName();
        const Value o = Pop();
        Push(e_.GetMember(o, name));
        break;
      }
      case 0x4F: {  // SetMember
        const Value v = Pop();
        String* name = PopName();
        const Value o = Pop();
        // Setting a member on a primitive or undefined is ignored.
        if (o.IsObject()) e_.SetMember(o.object(), name, v);
        break;
      }
      case 0x50: Push(Value(Num(Pop()) + 1)); break;
      case 0x51: Push(Value(Num(Pop()) - 1)); break;
      case 0x52:
      case 0x53: {
        // A call on no object does not end the code of a removed clip.
        const std::size_t size = e_.stack_.size();
        // The object slot is second from the top, under the method name.
        const bool on_object = size >= f_.stack_base + 2 && e_.stack_[size - 2].IsObject();
        DoCallMethod(op == 0x53);
        if (on_object && BaseRemoved()) return Exit::kEnd;
        break;
      }
      case 0x54: {  // InstanceOf
        const Value c = Pop();
        const Value o = Pop();
        // Only an object tested against an object can be true.
        Push(Value(o.IsObject() && c.IsObject() && e_.InstanceOf(o.object(), c.object())));
        break;
      }
      case 0x60: {
        const Value vb = Pop();
        const Value va = Pop();
        const std::int32_t a = e_.ToInt32(va);
        const std::int32_t b = e_.ToInt32(vb);
        Push(Value(static_cast<double>(a & b)));
        break;
      }
      case 0x61: {
        const Value vb = Pop();
        const Value va = Pop();
        const std::int32_t a = e_.ToInt32(va);
        const std::int32_t b = e_.ToInt32(vb);
        Push(Value(static_cast<double>(a | b)));
        break;
      }
      case 0x62: {
        const Value vb = Pop();
        const Value va = Pop();
        const std::int32_t a = e_.ToInt32(va);
        const std::int32_t b = e_.ToInt32(vb);
        Push(Value(static_cast<double>(a ^ b)));
        break;
      }
      case 0x63: {
        const Value vb = Pop();
        const Value va = Pop();
        const std::int32_t a = e_.ToInt32(va);
        const std::int32_t b = e_.ToInt32(vb);
        Push(
            Value(static_cast<double>(static_cast<std::int32_t>(static_cast<std::uint32_t>(a) << (b & 31)))));
        break;
      }
      case 0x64: {
        const Value vb = Pop();
        const Value va = Pop();
        const std::int32_t a = e_.ToInt32(va);
        const std::int32_t b = e_.ToInt32(vb);
        // Arithmetic shift: the sign bit is copied in, so -8 >> 1 gives -4.
        Push(Value(static_cast<double>(a >> (b & 31))));
        break;
      }
      case 0x65: {
        const Value vb = Pop();
        const Value va = Pop();
        const std::int32_t a = e_.ToInt32(va);
        const std::int32_t b = e_.ToInt32(vb);
        // Flash keeps a shift by zero signed: -1 >>> 0 is -1.
        if ((b & 31) == 0)
          Push(Value(static_cast<double>(a)));
        else
          Push(Value(static_cast<double>(static_cast<std::uint32_t>(a) >> (b & 31))));
        break;
      }
      case 0x69: DoExtends(); break;
      case 0x2B: {  // CastOp
        const Value o = Pop();
        const Value c = Pop();
        Object* obj = o.AsObjectOrNull();
        // The object is on top with the class beneath; the result is the object itself or null.
        Push(obj && c.IsObject() && e_.InstanceOf(obj, c.object()) ? o : Value::Null());
        break;
      }
      case 0x2C: {  // ImplementsOp
        const Value c = Pop();
        // Class on top, then a count and the interfaces. Each object is appended to the class
        // prototype's interface list; with no prototype, nothing is recorded, though the values
        // are still popped.
        const std::uint32_t count = PopCount();
        const std::vector<Value> interfaces = PopArgs(count);
        Object* ctor = c.AsObjectOrNull();
        Object* proto = ctor ? e_.GetMember(ctor, e_.atoms.prototype).AsObjectOrNull() : nullptr;
        if (proto == nullptr) break;
        for (const Value& i : interfaces)
          if (Object* io = i.AsObjectOrNull()) proto->interfaces().push_back(io);
        break;
      }
      case 0x2A: e_.Throw(Pop());
      // pc is passed by reference so the body is skipped here.
      case 0x9B: DoDefineFunction(p, len, false, pc, end); break;
      case 0x8E: DoDefineFunction(p, len, true, pc, end); break;
      case 0x94: {  // With
        if (len < 2) break;
        // f_.pc is set to the first action after the record before the body runs.
        f_.pc = pc;
        const Exit exit = DoWith(U16(p), pc, end);
        if (exit == Exit::kReturn) return exit;
        if (exit == Exit::kJumpOut) {
          // A jump from the body that lands inside this range continues here; one landing outside
          // passes outward.
          if (f_.pc < begin || f_.pc >= end) return exit;
          pc = f_.pc;
        }
        break;
      }
      case 0x8F: {  // Try
        const Exit exit = DoTry(p, len, pc, end);
        if (exit == Exit::kReturn) return exit;
        if (exit == Exit::kJumpOut) {
          if (f_.pc < begin || f_.pc >= end) return exit;
          pc = f_.pc;
        }
        break;
      }
      // Unknown actions have already been stepped over, since pc moved before the switch.
      default: break;  // unknown actions are skipped by their length
    }
  }
  // Ending exactly at end is normal completion; a pc left anywhere else outside the range goes to
  // the caller as a jump.
  if (pc != end && (pc < begin || pc > end)) {
    f_.pc = pc;
    return Exit::kJumpOut;
  }
  return Exit::kEnd;
}

// --- Push ------------------------------------------------------------------------------

void Interpreter::DoPush(const std::uint8_t* p, std::size_t len) {
  // The record holds a run of typed values, each a type byte followed by its payload.
  const std::uint8_t* end = p + len;
  while (p < end) {
    const std::uint8_t type = *p++;
    switch (type) {
      // Type 0: a string, interned when it is short ASCII.
      case 0: Push(Value(ReadLiteral(p, end))); break;
      case 1: {
        // A payload cut short ends the push; values pushed before it stay.
        if (end - p < 4) return;
        const std::uint32_t bits = U32(p);
        float f;
        // Type 1: a 32-bit float, stored little-endian.
        std::memcpy(&f, &bits, 4);
        Push(Value(static_cast<double>(f)));
        p += 4;
        break;
      }
      case 2: Push(Value::Null()); break;
      case 3: Push(Value()); break;
      case 4: {
        if (end - p < 1) return;
        const std::size_t r = *p++;
        Push(r < f_.register_count ? f_.registers[r] : Value());
        break;
      }
      case 5: {
        if (end - p < 1) return;
        // Type 5: a boolean; any nonzero byte is true.
        Push(Value(*p++ != 0));
        break;
      }
      case 6: {
        if (end - p < 8) return;
        // The high half comes first, each half little-endian.
        const std::uint64_t bits = static_cast<std::uint64_t>(U32(p)) << 32 | U32(p + 4);
        double d;
        std::memcpy(&d, &bits, 8);
        Push(Value(d));
        p += 8;
        break;
      }
      case 7: {
        if (end - p < 4) return;
        // Type 7: a signed 32-bit integer.
        Push(Value(static_cast<double>(static_cast<std::int32_t>(U32(p)))));
        p += 4;
        break;
      }
      case 8:
      case 9: {
        std::size_t index;
        if (type == 8) {
          if (end - p < 1) return;
          index = *p++;
        } else {
          if (end - p < 2) return;
          index = U16(p);
          p += 2;
        }
        // Types 8 and 9 index the constant pool with 8 or 16 bits; with no pool, or an index past
        // its end, the value is undefined.
        if (f_.pool != nullptr && index < f_.pool->strings.size())
          Push(Value(f_.pool->strings[index]));
        else
          Push(Value());
        break;
      }
      // An unknown type ends the record, since its payload length is unknown.
      default: return;
    }
  }
}

// --- Variables -------------------------------------------------------------------------

bool Interpreter::LookupPlain(String* name, Value* out) {
  // Names are compared through the engine's key for them.
  String* key = e_.Key(name);
  const auto& a = e_.atoms;
  if (key == a.this_) {
    LookupThis(out);
    return true;
  }
  // Scopes are searched innermost first; the outermost target scope stands for the current target.
  for (Scope* s = f_.scope; s != nullptr; s = s->parent) {
    Object* o = ScopeObject(s);
    if (o != nullptr && e_.TryGet(o, key, out, nullptr)) return true;
  }
  if (e_.swf_version() >= 5) {
    // SWF 4 movies do not see _global and the built-ins.
    if (key == e_.Key(a.global)) {
      *out = Value(e_.global_);
      return true;
    }
    if (e_.TryGet(e_.global_, key, out, nullptr)) return true;
  }
  // _root and _levelN also work where the scope is no clip.
  if (key == e_.Key(a.root)) {
    *out = Value(e_.display_.Root(f_.target));
    return true;
  }
  // A name such as _level2 finds that level; a negative result means it is no level name, and an
  // empty level is not found either.
  const int level = LevelNumber(name->text());
  if (level < 0) return false;
  Object* clip = e_.display_.Level(level);
  if (clip == nullptr) return false;
  *out = Value(clip);
  return true;
}

// `this` is a variable like the others: a function's activation holds it (unless it went
// to a register or was suppressed), and an assignment to it makes a variable of that name
// wherever the assignment lands. Past the scope chain, a frame script sees its timeline; a
// function whose `this` is not a local sees its timeline from SWF 6 on, and nothing before.
void Interpreter::LookupThis(Value* out) {
  String* key = e_.atoms.this_;
  for (Scope* s = f_.scope; s != nullptr; s = s->parent) {
    Object* o = s->object;
    if (o == nullptr) continue;
    // In a function's locals, virtual properties are asked first, then own properties.
    if (s->kind == Scope::Kind::kLocal) {
      if (o->GetVirtual(e_, key, out)) return;
      if (Property* p = o->FindOwn(key)) {
        *out = p->value;
        return;
      }
      continue;
    }
    // Other scopes count only their own data properties that are visible in this SWF version.
    if (Property* p = o->FindOwn(key); p && !p->is_accessor && VisibleInVersion(p->flags, e_.swf_version())) {
      *out = p->value;
      return;
    }
  }
  if (f_.activation == nullptr || e_.swf_version() >= 6) {
    *out = f_.activation == nullptr ? f_.this_value : Value(f_.base_target);
    return;
  }
  *out = Value();
}

Value Interpreter::GetVariable(String* name) {
  Value out;
  if (!HasPathSeparator(name->text())) {
    LookupPlain(name, &out);
    return out;
  }
  PathResolver resolver = Paths();
  resolver.GetVariable(name->text(), &out);
  return out;
}

void Interpreter::SetVariable(String* name, const Value& value) {
  if (HasPathSeparator(name->text())) {
    PathResolver resolver = Paths();
    resolver.SetVariable(name->text(), value);
    return;
  }
  String* key = e_.Key(name);
  for (Scope* s = f_.scope; s != nullptr; s = s->parent) {
    // Assignments reach only the with and local scopes in front of the timeline, and only for
    // names those scopes already have.
    if (s->kind == Scope::Kind::kTarget) break;
    if (s->object != nullptr && e_.HasProperty(s->object, key)) {
      e_.SetMember(s->object, name, value);
      return;
    }
  }
  // Everything else lands on the current target or the timeline; with neither, the value is
  // dropped.
  if (Object* t = TargetObjectForSet()) e_.SetMember(t, name, value);
}

Object* Interpreter::TargetObjectForSet() {
  // The current target, made live, is preferred; otherwise the outermost target scope.
  if (f_.target) return Live(f_.target);
  for (Scope* s = f_.scope; s != nullptr; s = s->parent)
    if (s->kind == Scope::Kind::kTarget) return Live(s->object);
  return nullptr;
}

void Interpreter::DefineLocal(String* name, const Value& value) {
  String* key = e_.Key(name);
  if (f_.activation == nullptr) {
    // Outside functions a local is a variable of the timeline, unless a `with` object has
    // it as its own property (one it only inherits does not count).
    for (Scope* s = f_.scope; s != nullptr && s->kind == Scope::Kind::kWith; s = s->parent) {
      if (e_.HasOwnProperty(s->object, key)) {
        e_.SetMember(s->object, name, value);
        return;
      }
    }
    if (Object* t = TargetObjectForSet()) e_.SetMember(t, name, value);
    return;
  }
  for (Scope* s = f_.scope; s != nullptr; s = s->parent) {
    // In a function, only the with scopes in front of the activation are checked, and there an
    // inherited property also counts.
    if (s->kind != Scope::Kind::kWith) break;
    if (e_.HasProperty(s->object, key)) {
      e_.SetMember(s->object, name, value);
      return;
    }
  }
  // Otherwise the name becomes a local of the running function.
  e_.SetMember(f_.activation, name, value);
}

Object* Interpreter::ResolveTarget(const Value& target) {
  // An object is used directly only when it is a display object.
  if (Object* o = target.AsObjectOrNull()) return o->IsDisplayObject() ? o : nullptr;
  String* path = e_.ToString(target);
  PathResolver resolver = Paths();
  // Strings are resolved as paths from the current scopes; results other than display objects
  // count as not found.
  Object* o = resolver.ResolveTarget(path->text());
  return o && o->IsDisplayObject() ? o : nullptr;
}

// --- Functions -------------------------------------------------------------------------

void Interpreter::DoDefineFunction(const std::uint8_t* p, std::size_t len, bool version2, std::size_t& pc,
                                   std::size_t end) {
  const std::uint8_t* q = p;
  const std::uint8_t* stop = p + len;
  // An empty name makes an anonymous function that is pushed; a named one is defined as a local.
  String* name = e_.heap_.Intern(ReadString(q, stop));
  if (stop - q < 2) return;
  const int param_count = U16(q);
  q += 2;
  std::uint8_t register_count = 0;
  std::uint16_t flags = 0;
  if (version2) {
    if (stop - q < 3) return;
    // DefineFunction2 header: a register count byte, then 16-bit flags.
    register_count = q[0];
    flags = U16(q + 1);
    q += 3;
  }
  std::vector<FunctionParam> params;
  for (int i = 0; i < param_count && q < stop; ++i) {
    FunctionParam param;
    // Each parameter of DefineFunction2 has a register byte; 0 means it lives in the activation by
    // name.
    if (version2) param.register_index = *q++;
    param.name = e_.heap_.Intern(ReadString(q, stop));
    params.push_back(param);
  }
  if (stop - q < 2) return;
  const std::size_t body_size = U16(q);
  const std::size_t body_begin = pc;
  // The body is the bytes after the record, clamped to end; pc jumps past it.
  const std::size_t body_end = std::min(pc + body_size, end);
  pc = body_end;

  // The function shares the code's owner through f_.keep, so its bytes stay alive after the list
  // that defined it ends.
  auto* fn = e_.heap_.Make<Function>(e_.function_prototype_, *f_.keep, body_begin, body_end);
  fn->name = name;
  fn->params = std::move(params);
  fn->is_function2 = version2;
  fn->register_count = register_count;
  fn->flags = flags;
  // Captured at definition: the SWF version, scope chain, constant pool and base clip.
  fn->swf_version = e_.swf_version();
  fn->scope = f_.scope;
  fn->pool = f_.pool;
  fn->base_clip = f_.base_target;
  // A fresh prototype whose constructor points back at the function; both links are DontEnum, and
  // prototype is also DontDelete.
  Object* proto = e_.NewObject();
  e_.Define(proto, e_.atoms.constructor, Value(fn), kDontEnum);
  e_.Define(fn, e_.atoms.prototype, Value(proto), kDontEnum | kDontDelete);
  if (name->size() == 0) {
    Push(Value(fn));
  } else {
    DefineLocal(name, Value(fn));
  }
}

// `super(...)`: the constructor the running class extends, found without __resolve.
Value Interpreter::CallSuperConstructor(SuperObject* super, const Args& args) {
  // The holder's constructor_internal, which DoExtends sets, names the parent class.
  Object* holder = super->holder;
  Value ctor;
  if (holder == nullptr || !e_.TryGet(holder, e_.Key(e_.atoms.constructor_internal), &ctor, nullptr))
    return Value();
  Function* f = ctor.IsObject() ? ctor.object()->AsFunction() : nullptr;
  // Called on the super object's this, with the holder's prototype as super holder, so super
  // inside it reaches one level further up.
  return f ? e_.CallFunction(f, Value(super->this_object), args, holder->proto()) : Value();
}

Value Interpreter::DoCallFunctionByName(String* name, const Args& args) {
  Value fn;
  Object* self = nullptr;
  if (!HasPathSeparator(name->text())) {
    LookupPlain(name, &fn);
  } else {
    PathResolver resolver = Paths();
    // A path lookup also reports the object the function was found on, and that object becomes
    // this.
    resolver.GetVariable(name->text(), &fn, &self);
  }
  if (SuperObject* super = fn.IsObject() ? fn.object()->AsSuperObject() : nullptr)
    return CallSuperConstructor(super, args);
  Function* f = fn.IsObject() ? fn.object()->AsFunction() : nullptr;
  if (f == nullptr) return Value();
  // For a plain name, this is the current target or else the base timeline.
  if (self == nullptr) self = f_.target ? f_.target : f_.base_target;
  return e_.CallFunction(f, Value(self), args, nullptr);
}

void Interpreter::DoCallMethod(bool construct) {
  // Stack: name on top, then the object, the count and the arguments.
  const Value name_value = Pop();
  const Value object_value = Pop();
  const std::uint32_t count = PopCount();
  const CallArgs popped(*this, count);
  const Args args = popped.args();
  // An undefined name, or one that reads as "" (an object whose toString gives ""), calls
  // the object itself.
  String* name = name_value.IsUndefined() ? nullptr : e_.ToString(name_value);
  const bool no_name = name == nullptr || name->size() == 0;
  if (no_name) {
    // The object itself is the function.
    if (construct) {
      // new with no name constructs the object itself as a constructor.
      Push(e_.Construct(object_value, args));
      return;
    }
    Object* o = object_value.AsObjectOrNull();
    if (SuperObject* super = o ? o->AsSuperObject() : nullptr) {
      Push(CallSuperConstructor(super, args));
      return;
    }
    Function* f = o ? o->AsFunction() : nullptr;
    // A bare function call passes undefined as this, so RunFunction gives it the function's base
    // clip.
    Push(f ? e_.CallFunction(f, Value(), args, nullptr) : Value());
    return;
  }
  if (construct) {
    // new with a name constructs the member found under that name.
    const Value ctor = e_.GetMember(object_value, name);
    Push(e_.Construct(ctor, args));
    return;
  }
  Object* o = object_value.AsObjectOrNull();
  if (SuperObject* super = o ? o->AsSuperObject() : nullptr) {
    // super.method() searches from the super object's prototype; the holder is passed on so the
    // method's own super goes further up.
    Object* start = super->proto();
    Object* holder = nullptr;
    Value method;
    if (start) e_.TryGet(start, e_.Key(name), &method, &holder);
    Function* f = method.IsObject() ? method.object()->AsFunction() : nullptr;
    Push(f ? e_.CallFunction(f, Value(super->this_object), args, holder) : Value());
    return;
  }
  if (o == nullptr) {
    // Calling a method on null or undefined pushes undefined.
    if (object_value.IsNullish()) {
      Push(Value());
      return;
    }
    // Primitives are wrapped, and the wrapper is this.
    o = e_.ToObject(object_value);
    Value method = e_.GetMember(o, name);
    Function* f = method.IsObject() ? method.object()->AsFunction() : nullptr;
    // Methods of primitives see the primitive's wrapper as `this`.
    Push(f ? e_.CallFunction(f, Value(o), args, nullptr) : Value());
    return;
  }
  Object* holder = nullptr;
  Value method;
  // TryGet reports the holder; when it finds nothing, GetMember is asked too, and holder stays
  // null.
  if (!e_.TryGet(o, e_.Key(name), &method, &holder)) method = e_.GetMember(o, name);
  Function* f = method.IsObject() ? method.object()->AsFunction() : nullptr;
  // A method of the object itself has the object's prototype as the class whose super it sees.
  Push(f ? e_.CallFunction(f, Value(o), args, holder == o ? nullptr : holder) : Value());
}

void Interpreter::DoEnumerate(Object* object) {
  // The undefined pushed first marks where a for-in loop stops; names are pushed in reverse so the
  // first name is on top. Example: names a and b leave undefined, b, a.
  Push(Value());
  if (object == nullptr) return;
  const std::vector<String*> names = e_.EnumerableNames(object);
  for (auto it = names.rbegin(); it != names.rend(); ++it) Push(Value(*it));
}

void Interpreter::DoExtends() {
  // Superclass on top, subclass beneath; a non-object on either side does nothing.
  const Value super_value = Pop();
  const Value sub_value = Pop();
  Object* super_class = super_value.AsObjectOrNull();
  Object* sub_class = sub_value.AsObjectOrNull();
  if (super_class == nullptr || sub_class == nullptr) return;
  Object* super_proto = e_.GetMember(super_class, e_.atoms.prototype).AsObjectOrNull();
  // The new prototype inherits from the superclass's prototype. constructor_internal serves
  // super(); the visible constructor is set only before SWF 7.
  Object* proto = e_.NewObject(super_proto);
  e_.Define(proto, e_.atoms.constructor_internal, Value(super_class), kDontEnum);
  if (e_.swf_version() < 7) e_.Define(proto, e_.atoms.constructor, Value(super_class), kDontEnum);
  // The subclass's prototype is replaced, dropping the one DoDefineFunction gave it.
  e_.SetMember(sub_class, e_.atoms.prototype, Value(proto));
}

// --- Blocks ------------------------------------------------------------------------------

Interpreter::Exit Interpreter::DoWith(std::size_t body_size, std::size_t& pc, std::size_t end) {
  // The object comes from the stack; pc already skips the body.
  const Value v = Pop();
  const std::size_t body_begin = pc;
  const std::size_t body_end = std::min(pc + body_size, end);
  pc = body_end;
  // A value that yields no object warns, and the body does not run.
  Object* o = e_.ToObject(v);
  if (o == nullptr) {
    e_.Warn("Error: A 'with' action failed because the specified object did not exist.");
    return Exit::kEnd;
  }
  Scope* saved = f_.scope;
  // The object goes on top of the scope chain and comes off again on every exit, exceptions
  // included.
  f_.scope = e_.heap_.Make<Scope>(o, saved, Scope::Kind::kWith);
  Exit exit;
  try {
    exit = Run(body_begin, body_end);
  } catch (...) {
    f_.scope = saved;
    throw;
  }
  f_.scope = saved;
  return exit;
}

Interpreter::Exit Interpreter::DoTry(const std::uint8_t* p, std::size_t len, std::size_t& pc,
                                     std::size_t end) {
  // Header: a flags byte, then the three 16-bit sizes of try, catch and finally.
  if (len < 7) return Exit::kEnd;
  const std::uint8_t flags = p[0];
  const std::size_t try_size = U16(p + 1);
  const std::size_t catch_size = U16(p + 3);
  const std::size_t finally_size = U16(p + 5);
  const bool has_catch = flags & 1;
  const bool has_finally = flags & 2;
  const bool catch_in_register = flags & 4;
  String* catch_name = nullptr;
  std::uint8_t catch_register = 0;
  const std::uint8_t* q = p + 7;
  // Flag 4 puts the caught value in the register named by the next byte; otherwise a
  // NUL-terminated name follows.
  if (catch_in_register) {
    catch_register = len > 7 ? p[7] : 0;
  } else {
    catch_name = e_.heap_.Intern(ReadString(q, p + len));
  }
  // The blocks follow the record one after another, each clamped to end. Example: sizes 10, 5 and
  // 3 at pc 100 give try 100-110, catch 110-115 and finally 115-118, and pc becomes 118.
  const std::size_t try_begin = pc;
  const std::size_t try_end = std::min(try_begin + try_size, end);
  const std::size_t catch_begin = try_end;
  const std::size_t catch_end = std::min(catch_begin + catch_size, end);
  const std::size_t finally_begin = catch_end;
  const std::size_t finally_end = std::min(finally_begin + finally_size, end);
  pc = finally_end;

  Exit exit = Exit::kEnd;
  std::size_t exit_pc = 0;
  Value exit_return;
  bool pending_throw = false;
  Value thrown;
  // On a throw, the stack is cut back to this height, and never below the frame base.
  const std::size_t stack_height = e_.stack_.size();
  // Only ScriptThrow is caught; a ScriptAbort passes through without running catch or finally.
  try {
    exit = Run(try_begin, try_end);
  } catch (const ScriptThrow& t) {
    e_.stack_.resize(std::max(stack_height, f_.stack_base));
    if (has_catch) {
      if (catch_in_register) {
        if (catch_register < f_.register_count) f_.registers[catch_register] = t.value;
      } else {
        DefineLocal(catch_name, t.value);
      }
      try {
        exit = Run(catch_begin, catch_end);
      } catch (const ScriptThrow& again) {
        // Without a finally, a throw from the catch block leaves at once.
        if (!has_finally) throw;
        pending_throw = true;
        thrown = again.value;
      }
    } else {
      pending_throw = true;
      thrown = t.value;
    }
  }
  // The finally block runs after a normal end, a return, a jump out, or before a pending throw.
  // f_.pc and return_value are saved so its own body cannot clobber them.
  if (has_finally) {
    exit_pc = f_.pc;
    exit_return = f_.return_value;
    const Exit finally_exit = Run(finally_begin, finally_end);
    if (finally_exit != Exit::kEnd) return finally_exit;  // a return or jump in finally wins
    f_.pc = exit_pc;
    f_.return_value = exit_return;
  }
  // A throw that no catch handled is raised again after finally.
  if (pending_throw) throw ScriptThrow{thrown};
  return exit;
}

// --- Timeline and URLs ------------------------------------------------------------------

// WaitForFrame: a frame is there once loaded; a movie that has loaded in full has every frame
// up to Flash Player's limit of 16000 frames.
bool Interpreter::FrameNotLoaded(std::int64_t frame) {
  constexpr std::int64_t kLastFrameIndex = 16000;
  const int loaded = e_.display_.FramesLoaded(f_.target);
  // Example: with 5 of 10 frames loaded, index 3 is there and 7 is not. With all 10 loaded, index
  // 12 counts as there, and only indexes past 16000 do not.
  if (frame < loaded) return false;
  return loaded < e_.display_.TotalFrames(f_.target) || frame > kLastFrameIndex;
}

void Interpreter::DoGotoFrame2(const Value& frame, bool play, int bias) {
  Object* clip = f_.target;
  double n = 0;
  if (frame.IsNumber()) {
    n = frame.number();
  } else {
    // Anything but a number reads as text: "path:frame", a frame number or a label.
    std::u16string text = e_.ToString(frame)->text();
    // The last colon splits path from frame: "a:b:3" gives path "a:b" and frame "3".
    const auto colon = text.rfind(u':');
    if (colon != std::u16string::npos) {
      clip = ResolveTarget(Value(e_.NewString(text.substr(0, colon))));
      text = text.substr(colon + 1);
    }
    // A path that does not resolve, or a missing target, does nothing.
    if (clip == nullptr) return;
    // Text that is no number names a label.
    n = StringToNumber(text, e_.rules_);
    if (std::isnan(n)) {
      e_.display_.GotoLabel(clip, text, play);
      return;
    }
  }
  // Only whole numbers name frames; they wrap as 32-bit integers, and frames before the
  // first go nowhere.
  if (clip == nullptr || !std::isfinite(n) || n != std::trunc(n)) return;
  // The bias is added after the 32-bit wrap. Example: "3" with bias 2 gives frame 5, index 4.
  const std::int64_t frame_number = std::int64_t{e_.ToInt32(Value(n))} + bias;  // 1-based
  if (frame_number < 1) return;
  // The index is capped at one billion before it narrows to int.
  e_.display_.GotoFrame(clip, static_cast<int>(std::min<std::int64_t>(frame_number - 1, 1'000'000'000)),
                        play);
}

void Interpreter::DoCall() {
  const Value frame = Pop();
  // The clip starts as the live current target; a path before a colon replaces it.
  Object* clip = Live(f_.target);
  std::u16string text = e_.ToString(frame)->text();
  const auto colon = text.rfind(u':');
  if (colon != std::u16string::npos) {
    clip = ResolveTarget(Value(e_.NewString(text.substr(0, colon))));
    text = text.substr(colon + 1);
  }
  if (clip == nullptr) return;
  const double n = StringToNumber(text, e_.rules_);
  int index;
  if (std::isnan(n)) {
    index = e_.display_.FrameOfLabel(clip, text);
  } else {
    // Frame numbers are 1-based: "1" gives index 0 and "0" gives -1. Large numbers are clamped.
    index = static_cast<int>(std::clamp(std::trunc(n) - 1, -1.0, 1e9));
  }
  // Index 0 and below -1 do nothing; a label that FrameOfLabel does not find is skipped the same
  // way when it comes back negative.
  if (index < 0) return;
  e_.display_.CallFrame(clip, index);
}

void Interpreter::DoGetUrl(std::u16string_view url, std::u16string_view target, int method, bool load_target,
                           bool load_variables) {
  static constexpr std::u16string_view kFsCommand = u"FSCommand:";
  // The "FSCommand:" prefix is matched case-insensitively for ASCII; the rest of the URL is the
  // command, and the window is its argument.
  if (url.size() >= kFsCommand.size()) {
    bool fs = true;
    for (std::size_t i = 0; i < kFsCommand.size() && fs; ++i) {
      char16_t c = url[i];
      if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
      char16_t k = kFsCommand[i];
      if (k >= u'A' && k <= u'Z') k = static_cast<char16_t>(k + 32);
      fs = c == k;
    }
    if (fs) {
      e_.host_.FsCommand(Utf16ToUtf8(url.substr(kFsCommand.size())), Utf16ToUtf8(target));
      return;
    }
  }
  DisplayHost::UrlKind kind = DisplayHost::UrlKind::kOpen;
  Object* clip = nullptr;
  // A window such as _level1, longer than six characters and starting with _level, loads a movie
  // into that level.
  const bool level = target.size() > 6 && target.substr(0, 6) == u"_level";
  // Loading variables takes precedence over loading a movie.
  if (load_variables) {
    kind = DisplayHost::UrlKind::kLoadVariables;
  } else if (load_target || level) {
    kind = DisplayHost::UrlKind::kLoadMovie;
  }
  // A clip is resolved for a load into a target, or for variables loaded into a window that is no
  // level.
  if (load_target || (load_variables && !level))
    clip = ResolveTarget(Value(e_.NewString(std::u16string(target))));
  e_.display_.RequestUrl(kind, url, target, method, clip);
}

void Interpreter::DoStartDrag() {
  // Stack: target on top, then lock, the constrain flag and, if it is set, y2, x2, y1 and x1.
  const Value target = Pop();
  const bool lock = e_.ToBoolean(Pop());
  const bool constrain = e_.ToBoolean(Pop());
  std::optional<DisplayHost::DragBounds> bounds;
  if (constrain) {
    const double y2 = Num(Pop());
    const double x2 = Num(Pop());
    const double y1 = Num(Pop());
    const double x1 = Num(Pop());
    bounds = DisplayHost::DragBounds{x1, y1, x2, y2};
  }
  // An empty string means the current target as it stands.
  Object* clip = (target.IsString() && target.string()->size() == 0) ? f_.target : ResolveTarget(target);
  if (clip) e_.display_.StartDrag(clip, lock, bounds);
}

// --- Entry points ------------------------------------------------------------------------

namespace {

// Sets the engine's running function for the length of a body, restoring it on any exit.
class RunningFunction {
 public:
  // Saves the slot's value, installs the function and puts the saved value back in the destructor,
  // so throws restore it too.
  RunningFunction(Function*& slot, Function* function) : slot_(slot), saved_(slot) { slot_ = function; }
  ~RunningFunction() { slot_ = saved_; }
  RunningFunction(const RunningFunction&) = delete;
  RunningFunction& operator=(const RunningFunction&) = delete;

 private:
  Function*& slot_;
  Function* saved_;
};

// Sets a slot for the length of a scope, restoring its value on any exit.
template <typename T>
class RestoreOnExit {
 public:
  // The same save-and-restore for any slot type.
  RestoreOnExit(T& slot, T value) : slot_(slot), saved_(slot) { slot_ = value; }
  ~RestoreOnExit() { slot_ = saved_; }
  RestoreOnExit(const RestoreOnExit&) = delete;
  RestoreOnExit& operator=(const RestoreOnExit&) = delete;

 private:
  T& slot_;
  T saved_;
};

}  // namespace

// Runs a frame or event action list on the timeline target, with a fresh frame on the shared
// stack.
void Engine::RunTopLevel(const CodeBytes& code, std::size_t begin, std::size_t end, Object* target) {
  Frame f;
  f.code = code->data();
  f.code_size = code->size();
  // A copy kept for the run and lent to functions defined in the list.
  const CodeBytes owner = code;  // the host may drop its copy while the list runs
  f.keep = &owner;
  // With no target, _global stands as both the scope and this.
  Object* base = target ? target : global_;
  f.scope = heap_.Make<Scope>(base, nullptr, Scope::Kind::kTarget);
  f.target = target;
  f.base_target = target;
  f.this_value = Value(base);
  // Top-level lists get four registers on the C++ stack.
  Value registers[4];
  f.registers = registers;
  f.register_count = 4;
  f.stack_base = stack_.size();
  // For the length of the list: no running function, not constructing, and the target as the
  // running base.
  const RunningFunction running(running_function_, nullptr);
  const RestoreOnExit<bool> constructing(constructing_, false);
  const RestoreOnExit<Object*> running_base(running_base_, target);
  Interpreter interpreter(*this, f);
  interpreter.Run(begin, end);
}

// Builds a frame for one call: base clip, this, registers and activation, then runs the body and
// returns what Return left.
Value Engine::RunFunction(Function* fn, const Value& self, const Args& args, Object* super_holder,
                          bool construct) {
  Frame f;
  f.code = fn->code()->data();
  f.code_size = fn->code()->size();
  f.keep = &fn->code();
  // A function whose clip has left the stage runs on `this` when that is a clip, else on
  // its caller's clip.
  Object* base = fn->base_clip;
  // Example: a method defined on a removed clip, called on a live clip C, runs on C; called on a
  // plain object, it runs on the caller's base.
  if (base != nullptr && display_.IsRemoved(base)) {
    Object* self_object = self.AsObjectOrNull();
    if (self_object && self_object->IsDisplayObject() && !display_.IsRemoved(self_object)) {
      base = self_object;
    } else if (running_base_ != nullptr) {
      base = running_base_;
    }
  }
  f.base_target = base;
  f.target = base;
  // When self is no object, this falls back to the base clip.
  f.this_value = self.IsObject() ? self : Value(base);
  // Nested calls whose base clip is removed fall back to this base.
  const RestoreOnExit<Object*> running_base(running_base_, base);
  f.pool = fn->pool;
  f.callee = fn;
  f.super_holder = super_holder;
  f.stack_base = stack_.size();
  // DefineFunction2 gets its declared count, at least 1; the older form gets 4.
  const std::size_t register_count = fn->is_function2 ? std::max<std::size_t>(fn->register_count, 1) : 4;
  // Most functions use a few registers: those live on the C++ stack.
  Value inline_registers[8];
  std::vector<Value> more_registers;
  // More than eight registers go to the heap.
  if (register_count > std::size(inline_registers)) more_registers.resize(register_count);
  f.registers = more_registers.empty() ? inline_registers : more_registers.data();
  f.register_count = register_count;

  Object* this_object = f.this_value.AsObjectOrNull();
  const std::uint16_t flags = fn->is_function2 ? fn->flags : 0;
  Activation::Lazy lazy;
  lazy.callee = fn;
  lazy.caller = running_function_;
  lazy.this_object = this_object;
  lazy.super_holder = super_holder;
  // arguments, super and this are made on demand in the activation unless they are preloaded or
  // suppressed.
  lazy.arguments = !(flags & (kPreloadArguments | kSuppressArguments));
  lazy.super = !(flags & (kPreloadSuper | kSuppressSuper));
  lazy.this_local = !(flags & (kPreloadThis | kSuppressThis));
  auto* activation = heap_.Make<Activation>(lazy, args);
  f.activation = activation;
  f.scope = heap_.Make<Scope>(activation, fn->scope, Scope::Kind::kLocal);
  if (!fn->is_function2) {
    // DefineFunction parameters become locals by name.
    for (std::size_t i = 0; i < fn->params.size(); ++i)
      activation->Put(Key(fn->params[i].name), fn->params[i].name, args[i], 0);
  } else {
    // Preloads fill registers from 1 in a fixed order: this, arguments, super, _root, _parent,
    // _global. Example: this and _root set gives this in r1 and _root in r2.
    std::size_t r = 1;
    auto preload = [&](const Value& v) {
      if (r < register_count) f.registers[r] = v;
      ++r;
    };
    // A register asked for and also suppressed stays undefined (arguments are loaded anyway).
    if (flags & kPreloadThis) preload(flags & kSuppressThis ? Value() : f.this_value);
    if (flags & kPreloadArguments)
      preload(Value(Activation::MakeArguments(*this, args, fn, running_function_)));
    if (flags & kPreloadSuper)
      preload(flags & kSuppressSuper ? Value() : Activation::MakeSuper(*this, this_object, super_holder));
    if (flags & kPreloadRoot) preload(Value(display_.Root(base)));
    // A timeline without a parent takes no register: the next preloaded value moves up.
    if (flags & kPreloadParent) {
      Object* parent = base ? display_.Parent(base) : nullptr;
      if (parent != nullptr) preload(Value(parent));
    }
    if (flags & kPreloadGlobal) preload(Value(global_));
    for (std::size_t i = 0; i < fn->params.size(); ++i) {
      const FunctionParam& param = fn->params[i];
      // A nonzero register index at or past the register count drops the argument.
      if (param.register_index != 0 && param.register_index < register_count) {
        f.registers[param.register_index] = args[i];
      } else if (param.register_index == 0) {
        activation->Put(Key(param.name), param.name, args[i], 0);
      }
    }
  }
  Interpreter interpreter(*this, f);
  Value result;
  // The running function changes only now, after lazy.caller has taken the previous one.
  const RunningFunction running(running_function_, fn);
  const RestoreOnExit<bool> constructing(constructing_, construct);
  // Functions came with SWF 5: their bodies follow SWF 5's rules in an SWF 4 movie.
  std::optional<RestoreOnExit<VersionRules>> rules;
  if (rules_.swf_version < 5) rules.emplace(rules_, VersionRules::For(5));
  const Interpreter::Exit exit = interpreter.Run(fn->begin(), fn->end());
  // Other exits return undefined.
  if (exit == Interpreter::Exit::kReturn) result = f.return_value;
  // Values the body left on the stack are discarded.
  if (stack_.size() > f.stack_base) stack_.resize(f.stack_base);
  return result;
}

}  // namespace gleam::avm1
