#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "player/avm2/abc_file.h"
#include "player/avm2/value.h"

namespace gleam::avm2 {

// A namespace. Namespaces other than private ones are unique per (kind, uri), so they
// compare by address; each private namespace of an ABC file is a namespace of its own.
struct Namespace {
  NamespaceKind kind = NamespaceKind::kPackage;
  String* uri = nullptr;  // interned
};

// A property key: namespace and interned local name.
struct PropKey {
  const Namespace* ns = nullptr;
  const String* name = nullptr;
  bool operator==(const PropKey& other) const { return ns == other.ns && name == other.name; }
};
struct PropKeyHash {
  std::size_t operator()(const PropKey& key) const {
    return std::hash<const void*>()(key.ns) * 31 + std::hash<const void*>()(key.name);
  }
};

// A name to look up: a local name (null = any) and the namespaces it may be in.
struct Multiname {
  String* name = nullptr;
  const Namespace* const* ns = nullptr;
  std::size_t ns_count = 0;
  bool attribute = false;
  bool any_ns = false;                // the any namespace (*)
  const Namespace* single = nullptr;  // storage for a one-namespace name
  bool has_key = false;               // a runtime name: `key` is the value the script gave
  Value key;

  static Multiname Qualified(const Namespace* ns, String* name) {
    Multiname m;
    m.name = name;
    m.single = ns;
    m.ns_count = 1;
    return m;
  }
  // `ns` must be re-pointed after a copy; use Namespaces() instead of `ns` directly.
  const Namespace* const* Namespaces() const { return ns_count == 1 && single ? &single : ns; }
};

// Interns strings: one String per content, kept for the life of the VM.
class StringTable {
 public:
  explicit StringTable(Heap& heap) : heap_(heap) {}
  String* Intern(const std::u16string& text);
  String* Intern(String* string);
  template <typename F>
  void ForEach(F&& f) const {
    for (const auto& [text, string] : table_) f(string);
  }

 private:
  Heap& heap_;
  std::unordered_map<std::u16string, String*> table_;
};

}  // namespace gleam::avm2
