#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace gleam::avm2 {

// Kinds of namespace constants.
enum class NamespaceKind : std::uint8_t {
  kNamespace = 0x08,
  kPackage = 0x16,
  kPackageInternal = 0x17,
  kProtected = 0x18,
  kExplicit = 0x19,
  kStaticProtected = 0x1A,
  kPrivate = 0x05,
};

struct AbcNamespace {
  NamespaceKind kind = NamespaceKind::kPackage;
  std::uint32_t name = 0;  // string pool index
};

enum class MultinameKind : std::uint8_t {
  kQName = 0x07,
  kQNameA = 0x0D,
  kRTQName = 0x0F,
  kRTQNameA = 0x10,
  kRTQNameL = 0x11,
  kRTQNameLA = 0x12,
  kMultiname = 0x09,
  kMultinameA = 0x0E,
  kMultinameL = 0x1B,
  kMultinameLA = 0x1C,
  kTypeName = 0x1D,
};

struct AbcMultiname {
  MultinameKind kind = MultinameKind::kQName;
  std::uint32_t ns = 0;                  // QName: namespace index
  std::uint32_t name = 0;                // string index (0 = any name)
  std::uint32_t ns_set = 0;              // Multiname, MultinameL: namespace set index
  std::uint32_t type_base = 0;           // TypeName: the generic's multiname
  std::vector<std::uint32_t> type_args;  // TypeName: parameter multinames
  bool attribute() const {
    return kind == MultinameKind::kQNameA || kind == MultinameKind::kRTQNameA ||
           kind == MultinameKind::kRTQNameLA || kind == MultinameKind::kMultinameA ||
           kind == MultinameKind::kMultinameLA;
  }
  bool runtime_name() const {
    return kind == MultinameKind::kRTQNameL || kind == MultinameKind::kRTQNameLA ||
           kind == MultinameKind::kMultinameL || kind == MultinameKind::kMultinameLA;
  }
  bool runtime_ns() const {
    return kind == MultinameKind::kRTQName || kind == MultinameKind::kRTQNameA ||
           kind == MultinameKind::kRTQNameL || kind == MultinameKind::kRTQNameLA;
  }
};

// Constant kinds used by default parameter values and slot values.
enum class ConstantKind : std::uint8_t {
  kUndefined = 0x00,
  kUtf8 = 0x01,
  kInt = 0x03,
  kUInt = 0x04,
  kPrivateNs = 0x05,
  kDouble = 0x06,
  kNamespace = 0x08,
  kFalse = 0x0A,
  kTrue = 0x0B,
  kNull = 0x0C,
  kPackageNamespace = 0x16,
  kPackageInternalNs = 0x17,
  kProtectedNamespace = 0x18,
  kExplicitNamespace = 0x19,
  kStaticProtectedNs = 0x1A,
};

struct AbcConstant {
  ConstantKind kind = ConstantKind::kUndefined;
  std::uint32_t index = 0;
};

enum MethodFlags : std::uint8_t {
  kNeedArguments = 0x01,
  kNeedActivation = 0x02,
  kNeedRest = 0x04,
  kHasOptional = 0x08,
  kIgnoreRest = 0x10,
  kExplicit = 0x20,
  kSetDxns = 0x40,
  kHasParamNames = 0x80,
};

struct AbcMethod {
  std::uint32_t return_type = 0;           // multiname, 0 = any
  std::vector<std::uint32_t> param_types;  // multinames
  std::uint32_t name = 0;                  // string
  std::uint8_t flags = 0;
  std::vector<AbcConstant> optional;       // defaults of the last parameters
  std::vector<std::uint32_t> param_names;  // strings
  int body = -1;                           // method body index, -1 for none (native, interface)
};

struct AbcMetadata {
  std::uint32_t name = 0;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> items;  // key, value strings (key 0 = none)
};

enum class TraitKind : std::uint8_t {
  kSlot = 0,
  kMethod = 1,
  kGetter = 2,
  kSetter = 3,
  kClass = 4,
  kFunction = 5,
  kConst = 6,
};

enum TraitAttributes : std::uint8_t { kTraitFinal = 0x1, kTraitOverride = 0x2, kTraitMetadata = 0x4 };

struct AbcTrait {
  std::uint32_t name = 0;  // a QName multiname
  TraitKind kind = TraitKind::kSlot;
  std::uint8_t attributes = 0;
  std::uint32_t slot_id = 0;  // slot, const, class, function; disp_id for methods
  std::uint32_t type = 0;     // slot, const: type multiname
  AbcConstant value;          // slot, const: initial value (index 0 = none)
  std::uint32_t index = 0;    // class: class index; method, getter, setter, function: method index
  std::vector<std::uint32_t> metadata;
};

enum InstanceFlags : std::uint8_t {
  kClassSealed = 0x01,
  kClassFinal = 0x02,
  kClassInterface = 0x04,
  kClassProtectedNs = 0x08,
};

struct AbcInstance {
  std::uint32_t name = 0;        // QName
  std::uint32_t super_name = 0;  // multiname, 0 = none
  std::uint8_t flags = 0;
  std::uint32_t protected_ns = 0;
  std::vector<std::uint32_t> interfaces;  // multinames
  std::uint32_t init = 0;                 // method
  std::vector<AbcTrait> traits;
};

struct AbcClass {
  std::uint32_t init = 0;  // static initialiser method
  std::vector<AbcTrait> traits;
};

struct AbcScript {
  std::uint32_t init = 0;
  std::vector<AbcTrait> traits;
};

struct AbcException {
  std::uint32_t from = 0, to = 0, target = 0;  // byte offsets in the code
  std::uint32_t type = 0;                      // multiname, 0 = any
  std::uint32_t var_name = 0;                  // multiname
};

struct AbcMethodBody {
  std::uint32_t method = 0;
  std::uint32_t max_stack = 0;
  std::uint32_t local_count = 0;
  std::uint32_t init_scope_depth = 0;
  std::uint32_t max_scope_depth = 0;
  std::vector<std::uint8_t> code;
  std::vector<AbcException> exceptions;
  std::vector<AbcTrait> traits;  // activation traits
};

// A whole ABC file as read from a DoABC tag. Index 0 of every pool is the implicit entry
// (0, NaN, "", the any namespace, the any name) and is present in the vectors.
struct AbcFile {
  std::uint16_t minor_version = 0, major_version = 0;
  std::vector<std::int32_t> ints;
  std::vector<std::uint32_t> uints;
  std::vector<double> doubles;
  std::vector<std::string> strings;  // UTF-8
  std::vector<AbcNamespace> namespaces;
  std::vector<std::vector<std::uint32_t>> ns_sets;
  std::vector<AbcMultiname> multinames;
  std::vector<AbcMethod> methods;
  std::vector<AbcMetadata> metadata;
  std::vector<AbcInstance> instances;
  std::vector<AbcClass> classes;  // same count as instances
  std::vector<AbcScript> scripts;
  std::vector<AbcMethodBody> bodies;
};

// Limits on hostile input.
struct AbcLimits {
  std::uint32_t max_pool_entries = 1u << 20;
  std::uint32_t max_code_bytes = 1u << 24;
  std::uint32_t max_stack = 65535;
  std::uint32_t max_locals = 65535;
  std::uint32_t max_scope_depth = 4096;
  std::uint32_t max_params = 4096;
  std::uint32_t max_traits = 1u << 16;
};

// Reads and cross-checks an ABC file: every index is checked against its pool, so later
// stages may index the pools without further checks. Throws AbcError.
std::shared_ptr<const AbcFile> ReadAbcFile(const std::uint8_t* data, std::size_t size,
                                           const AbcLimits& limits = {});

}  // namespace gleam::avm2
