#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace gleam::avm1 {

class Tracer;

// Everything the scripts can reach lives on the engine's heap as a cell. Cells are freed by
// a mark-and-sweep collection that runs only while no script is running, so C++ locals
// never need to be rooted.
class GcCell {
 public:
  GcCell() = default;
  GcCell(const GcCell&) = delete;
  GcCell& operator=(const GcCell&) = delete;
  virtual ~GcCell() = default;
  // Marks every cell this one refers to.
  virtual void Trace(Tracer& tracer) { (void)tracer; }

 private:
  friend class Heap;
  friend class Tracer;
  GcCell* next_cell_ = nullptr;
  bool marked_ = false;
  bool listed_atom_ = false;  // an interned String, listed in the heap's atom table
};

class Tracer {
 public:
  void Mark(const GcCell* cell) {
    auto* c = const_cast<GcCell*>(cell);
    if (c == nullptr || c->marked_) return;
    c->marked_ = true;
    pending_.push_back(c);
  }
  // Traces until every reachable cell is marked (iterative: deep object graphs do not
  // deepen the C++ stack).
  void Drain() {
    while (!pending_.empty()) {
      GcCell* c = pending_.back();
      pending_.pop_back();
      c->Trace(*this);
    }
  }

 private:
  std::vector<GcCell*> pending_;
};

// A script string: UTF-16 code units as Flash keeps them. Property names are interned
// strings (atoms): one cell per distinct text, compared by address.
class String final : public GcCell {
 public:
  explicit String(std::u16string text) : text_(std::move(text)) {}
  const std::u16string& text() const { return text_; }
  std::size_t size() const { return text_.size(); }
  bool interned() const { return interned_; }
  // For atoms: the atom of the text with ASCII letters in lower case (names compare
  // without case before SWF 7).
  String* folded() const { return folded_; }
  void Trace(Tracer& tracer) override {
    tracer.Mark(atom_);
    tracer.Mark(folded_);
  }

 private:
  friend class Heap;
  std::u16string text_;
  String* atom_ = nullptr;    // cached atom with the same text
  String* folded_ = nullptr;  // atoms only
  bool interned_ = false;
};

// Longest string a script may build, in UTF-16 units; longer results are cut off, so a
// doubling loop cannot exhaust memory.
inline constexpr std::size_t kMaxStringLength = std::size_t{1} << 25;

// Thrown by an allocation when the scripts have allocated more than the heap allows since
// the last collection; the engine ends the running script (collection waits for a safe point).
struct HeapExhausted {};

class Heap {
 public:
  Heap() = default;
  Heap(const Heap&) = delete;
  Heap& operator=(const Heap&) = delete;
  ~Heap();

  template <typename T, typename... Args>
  T* Make(Args&&... args) {
    if (allocated_since_collect_ > kMaxBytesBetweenCollections) throw HeapExhausted{};
    T* cell = new T(std::forward<Args>(args)...);
    Link(cell, sizeof(T));
    return cell;
  }
  // Memory a cell keeps outside the heap (a bitmap's pixels), counted with the cells so
  // that it brings a collection nearer and meets the same limit.
  void NoteExternalBytes(std::size_t bytes) {
    if (allocated_since_collect_ + bytes > kMaxBytesBetweenCollections) throw HeapExhausted{};
    allocated_since_collect_ += bytes;
  }
  String* NewString(std::u16string text);
  // The atom for a text / for a string's text.
  String* Intern(std::u16string_view text);
  String* Intern(String* string);
  String* InternUtf8(std::string_view utf8);

  // Collects with the roots that `mark_roots` marks. Atoms not reached are dropped too.
  template <typename MarkRoots>
  void Collect(MarkRoots&& mark_roots) {
    Tracer tracer;
    for (GcCell* cell : permanent_) tracer.Mark(cell);
    mark_roots(tracer);
    tracer.Drain();
    Sweep();
  }
  // True when the heap has grown enough since the last collection to make one worth it.
  bool WantsCollection() const { return allocated_since_collect_ > threshold_; }
  std::size_t cell_count() const { return cell_count_; }
  // Cells that stay alive without a root (the built-in objects, the common atoms).
  void MarkPermanent(GcCell* cell) { permanent_.push_back(cell); }

 private:
  static constexpr std::size_t kMaxBytesBetweenCollections = std::size_t{512} << 20;
  void Link(GcCell* cell, std::size_t bytes);
  void Sweep();

  GcCell* cells_ = nullptr;
  std::size_t cell_count_ = 0;
  std::size_t allocated_since_collect_ = 0;
  std::size_t threshold_ = 64u << 20;
  std::unordered_map<std::u16string_view, String*> atoms_;
  std::vector<GcCell*> permanent_;
};

// UTF-8 <-> UTF-16. Invalid UTF-8 bytes are read as Latin-1 characters.
std::u16string Utf8ToUtf16(std::string_view utf8);
std::string Utf16ToUtf8(std::u16string_view utf16);
std::u16string AsciiToUtf16(std::string_view ascii);

}  // namespace gleam::avm1
