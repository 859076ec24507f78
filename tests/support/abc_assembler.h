#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace gleam::test_support {

// Builds ABC files for tests: constant pools, methods, bodies, classes and scripts, written
// as the DoABC format lays them out. Pool entries are deduplicated; index 0 is the implicit
// entry of every pool.
class AbcAssembler {
 public:
  std::uint32_t String(const std::string& text);
  std::uint32_t Int(std::int32_t value);
  std::uint32_t Uint(std::uint32_t value);
  std::uint32_t Double(double value);
  std::uint32_t Namespace(std::uint8_t kind, const std::string& name);
  std::uint32_t PackageNamespace(const std::string& name = "") { return Namespace(0x16, name); }
  std::uint32_t PrivateNamespace(const std::string& name = "");  // always a new one
  std::uint32_t NamespaceSet(const std::vector<std::uint32_t>& namespaces);
  std::uint32_t QName(std::uint32_t ns, const std::string& name);
  std::uint32_t PublicName(const std::string& name) { return QName(PackageNamespace(), name); }
  std::uint32_t Multiname(const std::string& name, std::uint32_t ns_set);
  std::uint32_t MultinameL(std::uint32_t ns_set);
  std::uint32_t RawMultiname(const std::vector<std::uint8_t>& encoded);  // any kind, already encoded

  struct Trait {
    std::uint32_t name = 0;
    std::uint8_t kind = 0;  // 0 slot, 1 method, 2 getter, 3 setter, 4 class, 5 function, 6 const
    std::uint32_t slot_id = 0;
    std::uint32_t type = 0;
    std::uint32_t index = 0;  // method or class index; value index for slots
    std::uint8_t value_kind = 0;
  };
  struct Exception {
    std::uint32_t from, to, target, type, var_name;
  };
  struct Body {
    std::uint32_t max_stack = 8, local_count = 1, init_scope = 0, max_scope = 8;
    std::vector<std::uint8_t> code;
    std::vector<Exception> exceptions;
    std::vector<Trait> traits;
  };

  // A method with `params` parameters (all of type *), flags as the format defines them.
  std::uint32_t Method(std::uint32_t params = 0, std::uint8_t flags = 0, const std::string& name = "");
  void SetBody(std::uint32_t method, Body body);
  // A class: name, super class name (0 for none), instance and static initialisers and traits.
  std::uint32_t Class(std::uint32_t name, std::uint32_t super_name, std::uint32_t iinit, std::uint32_t cinit,
                      std::vector<Trait> instance_traits = {}, std::vector<Trait> static_traits = {},
                      std::uint8_t flags = 0x01, std::uint32_t protected_ns = 0);
  void Script(std::uint32_t init, std::vector<Trait> traits = {});

  std::vector<std::uint8_t> Bytes() const;

 private:
  struct MethodInfo {
    std::uint32_t params;
    std::uint8_t flags;
    std::uint32_t name;
  };
  struct ClassInfo {
    std::uint32_t name, super_name, iinit, cinit, protected_ns;
    std::uint8_t flags;
    std::vector<Trait> instance_traits, static_traits;
  };
  template <typename T>
  static std::uint32_t Find(std::vector<T>& pool, const T& value);

  std::vector<std::int32_t> ints_;
  std::vector<std::uint32_t> uints_;
  std::vector<double> doubles_;
  std::vector<std::string> strings_;
  std::vector<std::pair<std::uint8_t, std::uint32_t>> namespaces_;
  std::vector<std::vector<std::uint32_t>> ns_sets_;
  std::vector<std::vector<std::uint8_t>> multinames_;
  std::vector<MethodInfo> methods_;
  std::vector<std::pair<std::uint32_t, Body>> bodies_;
  std::vector<ClassInfo> classes_;
  std::vector<std::pair<std::uint32_t, std::vector<Trait>>> scripts_;
};

// Writes bytecode with labels; branch offsets are patched when the label is placed.
class CodeWriter {
 public:
  explicit CodeWriter(AbcAssembler& abc) : abc_(abc) {}

  CodeWriter& Op(std::uint8_t op);
  CodeWriter& U8(std::uint8_t value);
  CodeWriter& U30(std::uint32_t value);
  CodeWriter& OpU30(std::uint8_t op, std::uint32_t value) { return Op(op).U30(value); }
  CodeWriter& OpU30U30(std::uint8_t op, std::uint32_t a, std::uint32_t b) { return Op(op).U30(a).U30(b); }

  // Labels: a branch to a label placed later or earlier.
  int NewLabel();
  CodeWriter& Branch(std::uint8_t op, int label);
  // lookupswitch: offsets count from the instruction's own start.
  CodeWriter& LookupSwitch(int default_label, const std::vector<int>& case_labels);
  CodeWriter& Place(int label);
  std::uint32_t offset() const { return static_cast<std::uint32_t>(code_.size()); }
  AbcAssembler& abc() { return abc_; }

  // Common sequences.
  CodeWriter& PushString(const std::string& text) { return OpU30(0x2C, abc_.String(text)); }
  CodeWriter& PushInt(std::int32_t value) { return OpU30(0x2D, abc_.Int(value)); }
  CodeWriter& PushUint(std::uint32_t value) { return OpU30(0x2E, abc_.Uint(value)); }
  CodeWriter& PushDouble(double value) { return OpU30(0x2F, abc_.Double(value)); }
  // A definition by name; "package::Name" for one outside the top-level package.
  CodeWriter& GetLex(const std::string& name) {
    const std::size_t colons = name.find("::");
    if (colons == std::string::npos) return OpU30(0x60, abc_.PublicName(name));
    return OpU30(0x60, abc_.QName(abc_.PackageNamespace(name.substr(0, colons)), name.substr(colons + 2)));
  }
  CodeWriter& GetProperty(const std::string& name) { return OpU30(0x66, abc_.PublicName(name)); }
  CodeWriter& SetProperty(const std::string& name) { return OpU30(0x61, abc_.PublicName(name)); }
  CodeWriter& CallProperty(const std::string& name, std::uint32_t argc) {
    return OpU30U30(0x46, abc_.PublicName(name), argc);
  }
  CodeWriter& CallPropVoid(const std::string& name, std::uint32_t argc) {
    return OpU30U30(0x4F, abc_.PublicName(name), argc);
  }
  CodeWriter& Construct(std::uint32_t argc) { return OpU30(0x42, argc); }
  // object[key] with the key on the stack (a public runtime name).
  CodeWriter& GetIndex() {
    return OpU30(0x66, abc_.MultinameL(abc_.NamespaceSet({abc_.PackageNamespace()})));
  }
  CodeWriter& SetIndex() {
    return OpU30(0x61, abc_.MultinameL(abc_.NamespaceSet({abc_.PackageNamespace()})));
  }
  // Traces the value on top of the stack.
  CodeWriter& Trace();

  std::vector<std::uint8_t> Take() { return std::move(code_); }

 private:
  AbcAssembler& abc_;
  std::vector<std::uint8_t> code_;
  std::vector<std::int64_t> labels_;
  struct Fixup {
    std::size_t position;  // of the s24
    int label;
    std::size_t base;  // offsets count from here
  };
  void AddFixup(int label, std::size_t base);
  std::vector<Fixup> fixups_;
};

// A one-script ABC file whose script initialiser runs `body` (written after the usual
// getlocal0/pushscope prologue; a returnvoid is added).
std::vector<std::uint8_t> ScriptAbc(AbcAssembler& abc, const std::vector<std::uint8_t>& body,
                                    std::uint32_t max_stack = 16, std::uint32_t locals = 8,
                                    std::vector<AbcAssembler::Exception> exceptions = {});

// A method whose body runs `code` with `this` pushed as its scope, then returns.
std::uint32_t ScopedMethod(AbcAssembler& abc, CodeWriter& code);

// The body of a DoABC tag (lazy, named "d") holding the ABC file `abc`.
std::vector<std::uint8_t> DoAbcBody(const std::vector<std::uint8_t>& abc);
// The body of a SymbolClass tag binding characters (0: the root) to class names.
std::vector<std::uint8_t> SymbolClassBody(const std::vector<std::pair<std::uint16_t, std::string>>& bindings);
// The body of a FileAttributes tag with the ActionScript 3 flag.
inline std::vector<std::uint8_t> ActionScript3Attributes() {
  return {0x08, 0, 0, 0};
}

}  // namespace gleam::test_support
