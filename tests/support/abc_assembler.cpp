/*
 * Implements the test-only ABC writer. The pool methods reuse or append entries in AbcAssembler's
 * vectors and return their indices, and Bytes serialises every vector in one pass in the format's
 * fixed order. CodeWriter collects an instruction stream in its own buffer, interns names and
 * constants through the AbcAssembler it holds, and patches 24-bit branch offsets as labels are
 * placed. ScriptAbc and ScopedMethod wrap such a stream in a method body with a prologue and a
 * returnvoid, and DoAbcBody and SymbolClassBody build tag bodies around the result.
 */
#include "tests/support/abc_assembler.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace gleam::test_support {
namespace {

// A variable-length unsigned integer, seven bits per byte starting with the lowest, with the top
// bit set while more bytes follow. For example, 300 gives 0xAC 0x02, and the do-while makes 0 a
// single 0x00 byte.
void PutU30(std::vector<std::uint8_t>& out, std::uint32_t value) {
  do {
    std::uint8_t byte = value & 0x7F;
    value >>= 7;
    if (value) byte |= 0x80;
    out.push_back(byte);
  } while (value);
}

// Little-endian 16 bits, low byte first.
void PutU16(std::vector<std::uint8_t>& out, std::uint16_t value) {
  out.push_back(value & 0xFF);
  out.push_back(value >> 8);
}

void PutTraits(std::vector<std::uint8_t>& out, const std::vector<AbcAssembler::Trait>& traits) {
  PutU30(out, static_cast<std::uint32_t>(traits.size()));
  for (const auto& t : traits) {
    PutU30(out, t.name);
    out.push_back(t.kind);
    PutU30(out, t.slot_id);
    // Slot and const traits (kinds 0 and 6) carry a type and a value index, plus a value kind byte
    // only when that index is non-zero; every other kind carries just its index.
    if (t.kind == 0 || t.kind == 6) {
      PutU30(out, t.type);
      PutU30(out, t.index);
      if (t.index) out.push_back(t.value_kind);
    } else {
      PutU30(out, t.index);
    }
  }
}

}  // namespace

// Returns the 1-based position of an equal entry, appending it first if absent, because index 0 of
// each pool is the implicit entry; a second String("a") returns the same number as the first.
template <typename T>
std::uint32_t AbcAssembler::Find(std::vector<T>& pool, const T& value) {
  const auto it = std::find(pool.begin(), pool.end(), value);
  if (it != pool.end()) return static_cast<std::uint32_t>(it - pool.begin()) + 1;
  pool.push_back(value);
  return static_cast<std::uint32_t>(pool.size());
}

std::uint32_t AbcAssembler::String(const std::string& text) {
  return Find(strings_, text);
}
std::uint32_t AbcAssembler::Int(std::int32_t value) {
  return Find(ints_, value);
}
std::uint32_t AbcAssembler::Uint(std::uint32_t value) {
  return Find(uints_, value);
}
std::uint32_t AbcAssembler::Double(double value) {
  // Doubles are matched by their bytes, so 0.0 and -0.0 get separate entries and a NaN can find
  // itself again, which == would not allow.
  for (std::size_t i = 0; i < doubles_.size(); ++i)
    if (std::memcmp(&doubles_[i], &value, sizeof value) == 0) return static_cast<std::uint32_t>(i + 1);
  doubles_.push_back(value);
  return static_cast<std::uint32_t>(doubles_.size());
}
std::uint32_t AbcAssembler::Namespace(std::uint8_t kind, const std::string& name) {
  return Find(namespaces_, std::pair<std::uint8_t, std::uint32_t>(kind, String(name)));
}
std::uint32_t AbcAssembler::PrivateNamespace(const std::string& name) {
  // Appended without a lookup, so every call yields a distinct namespace even for the same name.
  namespaces_.push_back({0x05, String(name)});
  return static_cast<std::uint32_t>(namespaces_.size());
}
std::uint32_t AbcAssembler::NamespaceSet(const std::vector<std::uint32_t>& namespaces) {
  return Find(ns_sets_, namespaces);
}

std::uint32_t AbcAssembler::QName(std::uint32_t ns, const std::string& name) {
  // Multinames are kept as their encoded bytes with the kind byte first, so equal encodings share
  // one entry.
  std::vector<std::uint8_t> encoded{0x07};
  PutU30(encoded, ns);
  PutU30(encoded, String(name));
  return Find(multinames_, encoded);
}
std::uint32_t AbcAssembler::Multiname(const std::string& name, std::uint32_t ns_set) {
  std::vector<std::uint8_t> encoded{0x09};
  PutU30(encoded, String(name));
  PutU30(encoded, ns_set);
  return Find(multinames_, encoded);
}
std::uint32_t AbcAssembler::MultinameL(std::uint32_t ns_set) {
  std::vector<std::uint8_t> encoded{0x1B};
  PutU30(encoded, ns_set);
  return Find(multinames_, encoded);
}
std::uint32_t AbcAssembler::RawMultiname(const std::vector<std::uint8_t>& encoded) {
  return Find(multinames_, encoded);
}

std::uint32_t AbcAssembler::Method(std::uint32_t params, std::uint8_t flags, const std::string& name) {
  // An empty name is stored as string index 0 instead of a pool entry.
  methods_.push_back({params, flags, name.empty() ? 0 : String(name)});
  // Method and class indices are 0-based, unlike the pools, since these tables have no implicit
  // entry.
  return static_cast<std::uint32_t>(methods_.size() - 1);
}

void AbcAssembler::SetBody(std::uint32_t method, Body body) {
  // Bodies are written in the order they were set, each naming its method, not in method order.
  bodies_.push_back({method, std::move(body)});
}

std::uint32_t AbcAssembler::Class(std::uint32_t name, std::uint32_t super_name, std::uint32_t iinit,
                                  std::uint32_t cinit, std::vector<Trait> instance_traits,
                                  std::vector<Trait> static_traits, std::uint8_t flags,
                                  std::uint32_t protected_ns) {
  classes_.push_back({name, super_name, iinit, cinit, protected_ns, flags, std::move(instance_traits),
                      std::move(static_traits)});
  return static_cast<std::uint32_t>(classes_.size() - 1);
}

void AbcAssembler::Script(std::uint32_t init, std::vector<Trait> traits) {
  scripts_.push_back({init, std::move(traits)});
}

std::vector<std::uint8_t> AbcAssembler::Bytes() const {
  std::vector<std::uint8_t> out;
  PutU16(out, 16);
  PutU16(out, 46);
  // Pool counts include the implicit entry, so two strings write 3, while an empty pool writes 0.
  auto count = [&](std::size_t n) { PutU30(out, n ? static_cast<std::uint32_t>(n + 1) : 0); };
  count(ints_.size());
  // Each int is written through its uint32 bit pattern, so -1 becomes the five bytes FF FF FF FF
  // 0F.
  for (std::int32_t v : ints_) PutU30(out, static_cast<std::uint32_t>(v));
  count(uints_.size());
  for (std::uint32_t v : uints_) PutU30(out, v);
  count(doubles_.size());
  for (double v : doubles_) {
    std::uint8_t raw[8];
    std::memcpy(raw, &v, 8);
    out.insert(out.end(), raw, raw + 8);
  }
  count(strings_.size());
  for (const std::string& s : strings_) {
    PutU30(out, static_cast<std::uint32_t>(s.size()));
    out.insert(out.end(), s.begin(), s.end());
  }
  count(namespaces_.size());
  for (const auto& [kind, name] : namespaces_) {
    out.push_back(kind);
    PutU30(out, name);
  }
  count(ns_sets_.size());
  for (const auto& set : ns_sets_) {
    PutU30(out, static_cast<std::uint32_t>(set.size()));
    for (std::uint32_t ns : set) PutU30(out, ns);
  }
  count(multinames_.size());
  for (const auto& m : multinames_) out.insert(out.end(), m.begin(), m.end());
  PutU30(out, static_cast<std::uint32_t>(methods_.size()));
  for (const MethodInfo& m : methods_) {
    PutU30(out, m.params);
    // The return type and every parameter type are written as 0, the any type.
    PutU30(out, 0);
    for (std::uint32_t i = 0; i < m.params; ++i) PutU30(out, 0);
    PutU30(out, m.name);
    out.push_back(m.flags);
  }
  PutU30(out, 0);  // metadata
  PutU30(out, static_cast<std::uint32_t>(classes_.size()));
  // All instance records come first, and a second pass writes the class records in the same order,
  // since the format stores the two tables apart after one shared count.
  for (const ClassInfo& c : classes_) {
    PutU30(out, c.name);
    PutU30(out, c.super_name);
    out.push_back(c.flags);
    // protected_ns is written only when flag bit 0x08 is set.
    if (c.flags & 0x08) PutU30(out, c.protected_ns);
    PutU30(out, 0);  // interfaces
    PutU30(out, c.iinit);
    PutTraits(out, c.instance_traits);
  }
  for (const ClassInfo& c : classes_) {
    PutU30(out, c.cinit);
    PutTraits(out, c.static_traits);
  }
  PutU30(out, static_cast<std::uint32_t>(scripts_.size()));
  for (const auto& [init, traits] : scripts_) {
    PutU30(out, init);
    PutTraits(out, traits);
  }
  PutU30(out, static_cast<std::uint32_t>(bodies_.size()));
  for (const auto& [method, body] : bodies_) {
    PutU30(out, method);
    PutU30(out, body.max_stack);
    PutU30(out, body.local_count);
    PutU30(out, body.init_scope);
    PutU30(out, body.max_scope);
    PutU30(out, static_cast<std::uint32_t>(body.code.size()));
    out.insert(out.end(), body.code.begin(), body.code.end());
    PutU30(out, static_cast<std::uint32_t>(body.exceptions.size()));
    for (const Exception& e : body.exceptions) {
      PutU30(out, e.from);
      PutU30(out, e.to);
      PutU30(out, e.target);
      PutU30(out, e.type);
      PutU30(out, e.var_name);
    }
    PutTraits(out, body.traits);
  }
  return out;
}

CodeWriter& CodeWriter::Op(std::uint8_t op) {
  code_.push_back(op);
  return *this;
}
CodeWriter& CodeWriter::U8(std::uint8_t value) {
  code_.push_back(value);
  return *this;
}
CodeWriter& CodeWriter::U30(std::uint32_t value) {
  PutU30(code_, value);
  return *this;
}

int CodeWriter::NewLabel() {
  labels_.push_back(-1);
  return static_cast<int>(labels_.size() - 1);
}

void CodeWriter::AddFixup(int label, std::size_t base) {
  fixups_.push_back({code_.size(), label, base});
  // Three zero bytes reserve the s24 until the label's position is known.
  code_.insert(code_.end(), 3, 0);
}

CodeWriter& CodeWriter::Branch(std::uint8_t op, int label) {
  code_.push_back(op);
  // The base is the end of this instruction: an op at 10 puts the offset at 11 to 13 and the base
  // at 14, so a label at 20 patches in 6.
  AddFixup(label, code_.size() + 3);
  if (labels_[label] >= 0) Place(label);  // backward: patch now
  return *this;
}

CodeWriter& CodeWriter::LookupSwitch(int default_label, const std::vector<int>& case_labels) {
  const std::size_t start = code_.size();
  code_.push_back(0x1B);
  AddFixup(default_label, start);
  // The count written is one less than the number of case offsets.
  U30(static_cast<std::uint32_t>(case_labels.size() - 1));
  for (int label : case_labels) AddFixup(label, start);
  for (int label : case_labels)
    if (labels_[label] >= 0) Place(label);
  if (labels_[default_label] >= 0) Place(default_label);
  return *this;
}

CodeWriter& CodeWriter::Place(int label) {
  if (labels_[label] < 0) labels_[label] = static_cast<std::int64_t>(code_.size());
  for (const Fixup& fixup : fixups_) {
    if (fixup.label != label) continue;
    const std::size_t position = fixup.position;
    // A backward branch gives a negative offset, kept as its low 24 bits in two's complement,
    // little-endian.
    const std::int64_t offset = labels_[label] - static_cast<std::int64_t>(fixup.base);
    code_[position] = offset & 0xFF;
    code_[position + 1] = (offset >> 8) & 0xFF;
    code_[position + 2] = (offset >> 16) & 0xFF;
  }
  return *this;
}

CodeWriter& CodeWriter::Trace() {
  // value; findpropstrict trace; swap; callpropvoid trace 1
  OpU30(0x5D, abc_.PublicName("trace"));
  // swap leaves the traced value above the object that owns trace, because callpropvoid expects
  // its argument on top.
  Op(0x2B);
  return OpU30U30(0x4F, abc_.PublicName("trace"), 1);
}

std::vector<std::uint8_t> ScriptAbc(AbcAssembler& abc, const std::vector<std::uint8_t>& body,
                                    std::uint32_t max_stack, std::uint32_t locals,
                                    std::vector<AbcAssembler::Exception> exceptions) {
  const std::uint32_t init = abc.Method();
  AbcAssembler::Body b;
  b.max_stack = max_stack;
  b.local_count = locals;
  b.code = {0xD0, 0x30};  // getlocal0, pushscope
  // Offsets given to ScriptAbc count from the start of `body`, so each one shifts by the two
  // prologue bytes.
  for (auto& e : exceptions) {
    e.from += 2;
    e.to += 2;
    e.target += 2;
  }
  b.code.insert(b.code.end(), body.begin(), body.end());
  b.code.push_back(0x47);  // returnvoid
  b.exceptions = std::move(exceptions);
  abc.SetBody(init, std::move(b));
  abc.Script(init);
  // The returned file holds everything added to abc so far, not only this script.
  return abc.Bytes();
}

std::uint32_t ScopedMethod(AbcAssembler& abc, CodeWriter& code) {
  const std::uint32_t method = abc.Method();
  AbcAssembler::Body body;
  body.code = {0xD0, 0x30};  // getlocal0, pushscope
  const std::vector<std::uint8_t> rest = code.Take();
  body.code.insert(body.code.end(), rest.begin(), rest.end());
  body.code.push_back(0x47);  // returnvoid
  abc.SetBody(method, body);
  return method;
}

std::vector<std::uint8_t> DoAbcBody(const std::vector<std::uint8_t>& abc) {
  // The four-byte flags word, then the NUL-terminated name, then the ABC file.
  std::vector<std::uint8_t> body{1, 0, 0, 0, 'd', 0};
  body.insert(body.end(), abc.begin(), abc.end());
  return body;
}

std::vector<std::uint8_t> SymbolClassBody(
    const std::vector<std::pair<std::uint16_t, std::string>>& bindings) {
  // The count and the character ids are little-endian 16-bit values; each class name ends with a
  // zero byte.
  std::vector<std::uint8_t> body{static_cast<std::uint8_t>(bindings.size()),
                                 static_cast<std::uint8_t>(bindings.size() >> 8)};
  for (const auto& [character, name] : bindings) {
    body.push_back(static_cast<std::uint8_t>(character));
    body.push_back(static_cast<std::uint8_t>(character >> 8));
    body.insert(body.end(), name.begin(), name.end());
    body.push_back(0);
  }
  return body;
}

}  // namespace gleam::test_support
