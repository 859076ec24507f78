/*
 * Parses an ABC block into a shared AbcFile and throws AbcError with the byte offset at the first
 * malformed or out-of-range value. AbcReader holds the cursor and the primitive decoders.
 * ReadAbcFile calls each section reader once, in file order: constant pool, methods, metadata,
 * classes, scripts, bodies. Each section checks the indices it reads against pools that are
 * already complete, so the order of those calls matters. Class-trait indices and type-name
 * parameters can point forward, so they are checked in later passes once their targets exist.
 */
#include <cstring>
#include <limits>
#include <string>

#include "player/avm2/abc_file.h"
#include "player/avm2/avm2_error.h"

namespace gleam::avm2 {
namespace {

// Reads the ABC primitives from a bounded range; every read past the end throws.
class AbcReader {
 public:
  // The limits are held by reference, so they must outlive the reader; ReadAbcFile keeps both on
  // its own stack.
  AbcReader(const std::uint8_t* data, std::size_t size, const AbcLimits& limits)
      : data_(data), size_(size), limits_(limits) {}

  std::uint8_t U8() {
    Need(1);
    return data_[pos_++];
  }
  std::uint16_t U16() {
    Need(2);
    // Little-endian: the byte at pos_ is the low half, so the bytes 0x10 0x00 give 16.
    const std::uint16_t value = data_[pos_] | (data_[pos_ + 1] << 8);
    pos_ += 2;
    return value;
  }
  // Variable-length unsigned 32-bit integer, up to five bytes of seven bits each.
  std::uint32_t U32() {
    // Each byte adds its low seven bits at the next higher position, and a clear high bit ends the
    // number: bytes 0x81 0x01 give 1 + (1 << 7) = 129. A fifth byte is always the last, and any of
    // its bits beyond the 32nd shift out.
    std::uint32_t value = 0;
    for (int i = 0; i < 5; ++i) {
      const std::uint8_t byte = U8();
      value |= static_cast<std::uint32_t>(byte & 0x7F) << (7 * i);
      if (!(byte & 0x80)) break;
    }
    return value;
  }
  // Shares U32's encoding; the indices read this way are range-checked by the callers through
  // Check.
  std::uint32_t U30() { return U32(); }
  // The 32 decoded bits are reinterpreted as signed, so 0xFFFFFFFF becomes -1.
  std::int32_t S32() { return static_cast<std::int32_t>(U32()); }
  double D64() {
    Need(8);
    double value;
    std::memcpy(&value, data_ + pos_, 8);  // little-endian IEEE 754, as on this machine
    pos_ += 8;
    return value;
  }
  std::string Bytes(std::uint32_t count) {
    Need(count);
    // Copies count raw bytes with no text decoding, so pool strings hold the file's bytes
    // unchanged.
    std::string text(reinterpret_cast<const char*>(data_ + pos_), count);
    pos_ += count;
    return text;
  }
  // A count of entries that each take at least `min_bytes`, checked against the limit and
  // what is left of the file so that hostile counts cannot make huge allocations.
  std::uint32_t Count(const char* what, std::uint32_t limit, std::size_t min_bytes = 1) {
    // A zero min_bytes skips the size test. The + 1 leaves room for pools whose count includes the
    // implicit entry 0: with 10 bytes left and min_bytes 8, counts up to 10 / 8 + 1 = 2 pass.
    // Dividing the remaining size instead of multiplying the count avoids overflow.
    const std::uint32_t count = U30();
    if (count > limit || (min_bytes && count > (size_ - pos_) / min_bytes + 1))
      Fail(std::string("too many entries in ") + what);
    return count;
  }
  void Need(std::size_t count) const {
    // Compares against the bytes left instead of adding to pos_, so a huge count cannot wrap
    // around; pos_ never exceeds size_ because every advance of the cursor is preceded by Need.
    if (count > size_ - pos_) Fail("data cut short");
  }
  [[noreturn]] void Fail(const std::string& what) const {
    // The offset is where the cursor stands when the error is found, which is usually just past
    // the bad value.
    throw AbcError("ABC data at offset " + std::to_string(pos_) + ": " + what);
  }
  const AbcLimits& limits() const { return limits_; }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
  const AbcLimits& limits_;
};

// Index 0 passes for the constant pools, which each keep a placeholder there; callers that forbid
// 0 test for it separately.
void Check(AbcReader& reader, std::uint32_t index, std::size_t pool_size, const char* what) {
  if (index >= pool_size)
    reader.Fail(std::string(what) + " index " + std::to_string(index) + " out of range");
}

// Constant pool: ints, uints, doubles, strings, namespaces, namespace sets, multinames.
void ReadConstantPool(AbcReader& reader, AbcFile& file) {
  const std::uint32_t limit = reader.limits().max_pool_entries;
  std::uint32_t count = reader.Count("the int pool", limit);
  // Each pool starts with a placeholder at index 0, and a count of N adds N - 1 entries read from
  // the data; counts 0 and 1 both leave only the placeholder.
  file.ints.assign(1, 0);
  for (std::uint32_t i = 1; i < count; ++i) file.ints.push_back(reader.S32());
  count = reader.Count("the uint pool", limit);
  file.uints.assign(1, 0);
  for (std::uint32_t i = 1; i < count; ++i) file.uints.push_back(reader.U32());
  count = reader.Count("the double pool", limit, 8);
  file.doubles.assign(1, std::numeric_limits<double>::quiet_NaN());
  for (std::uint32_t i = 1; i < count; ++i) file.doubles.push_back(reader.D64());
  count = reader.Count("the string pool", limit);
  file.strings.assign(1, std::string());
  // Each string is a U30 byte length followed by that many bytes, bounded only by what is left of
  // the data.
  for (std::uint32_t i = 1; i < count; ++i) file.strings.push_back(reader.Bytes(reader.U30()));
  // A namespace takes at least a kind byte and a name byte, hence the minimum of 2.
  count = reader.Count("the namespace pool", limit, 2);
  file.namespaces.assign(1, AbcNamespace{});
  for (std::uint32_t i = 1; i < count; ++i) {
    AbcNamespace ns;
    const std::uint8_t kind = reader.U8();
    // Kinds outside this list are rejected before the cast, so ns.kind only ever holds listed
    // values.
    switch (kind) {
      case 0x08:
      case 0x16:
      case 0x17:
      case 0x18:
      case 0x19:
      case 0x1A:
      case 0x05: break;
      default: reader.Fail("unknown namespace kind " + std::to_string(kind));
    }
    ns.kind = static_cast<NamespaceKind>(kind);
    ns.name = reader.U30();
    // The string pool is complete by now, so the name is checked at once; 0 is allowed.
    Check(reader, ns.name, file.strings.size(), "string");
    file.namespaces.push_back(ns);
  }
  count = reader.Count("the namespace set pool", limit);
  file.ns_sets.assign(1, {});
  for (std::uint32_t i = 1; i < count; ++i) {
    const std::uint32_t size = reader.Count("a namespace set", limit);
    std::vector<std::uint32_t> set;
    for (std::uint32_t j = 0; j < size; ++j) {
      const std::uint32_t ns = reader.U30();
      // Namespace 0 is the placeholder, which a set may not hold.
      if (ns == 0) reader.Fail("namespace set holds the any namespace");
      Check(reader, ns, file.namespaces.size(), "namespace");
      set.push_back(ns);
    }
    file.ns_sets.push_back(std::move(set));
  }
  count = reader.Count("the multiname pool", limit);
  file.multinames.assign(1, AbcMultiname{});
  for (std::uint32_t i = 1; i < count; ++i) {
    AbcMultiname name;
    const std::uint8_t kind = reader.U8();
    // The cast happens before validation; the default case rejects any kind byte not listed.
    name.kind = static_cast<MultinameKind>(kind);
    switch (name.kind) {
      case MultinameKind::kQName:
      case MultinameKind::kQNameA:
        name.ns = reader.U30();
        name.name = reader.U30();
        Check(reader, name.ns, file.namespaces.size(), "namespace");
        Check(reader, name.name, file.strings.size(), "string");
        break;
      case MultinameKind::kRTQName:
      case MultinameKind::kRTQNameA:
        name.name = reader.U30();
        Check(reader, name.name, file.strings.size(), "string");
        break;
      case MultinameKind::kRTQNameL:
      case MultinameKind::kRTQNameLA: break;
      case MultinameKind::kMultiname:
      case MultinameKind::kMultinameA:
        name.name = reader.U30();
        name.ns_set = reader.U30();
        Check(reader, name.name, file.strings.size(), "string");
        Check(reader, name.ns_set, file.ns_sets.size(), "namespace set");
        // Set 0 is the empty placeholder, so a multiname of this kind must name a real set.
        if (name.ns_set == 0) reader.Fail("multiname without a namespace set");
        break;
      case MultinameKind::kMultinameL:
      case MultinameKind::kMultinameLA:
        name.ns_set = reader.U30();
        Check(reader, name.ns_set, file.ns_sets.size(), "namespace set");
        if (name.ns_set == 0) reader.Fail("multiname without a namespace set");
        break;
      case MultinameKind::kTypeName: {
        name.type_base = reader.U30();
        // Type parameters are capped at 64 regardless of AbcLimits and are only stored here; their
        // indices are checked in the pass below.
        const std::uint32_t params = reader.Count("type parameters", 64);
        for (std::uint32_t j = 0; j < params; ++j) name.type_args.push_back(reader.U30());
        break;
      }
      default: reader.Fail("unknown multiname kind " + std::to_string(kind));
    }
    file.multinames.push_back(std::move(name));
  }
  // Type names may refer to later entries; check them once the pool is complete.
  for (const AbcMultiname& name : file.multinames) {
    if (name.kind != MultinameKind::kTypeName) continue;
    Check(reader, name.type_base, file.multinames.size(), "multiname");
    for (std::uint32_t arg : name.type_args) Check(reader, arg, file.multinames.size(), "multiname");
  }
}

// Kinds that refer to a pool are checked against that pool; the four valueless kinds ignore the
// index, and any other kind fails.
void CheckConstant(AbcReader& reader, const AbcFile& file, const AbcConstant& value) {
  switch (value.kind) {
    case ConstantKind::kUtf8: Check(reader, value.index, file.strings.size(), "string"); break;
    case ConstantKind::kInt: Check(reader, value.index, file.ints.size(), "int"); break;
    case ConstantKind::kUInt: Check(reader, value.index, file.uints.size(), "uint"); break;
    case ConstantKind::kDouble: Check(reader, value.index, file.doubles.size(), "double"); break;
    case ConstantKind::kPrivateNs:
    case ConstantKind::kNamespace:
    case ConstantKind::kPackageNamespace:
    case ConstantKind::kPackageInternalNs:
    case ConstantKind::kProtectedNamespace:
    case ConstantKind::kExplicitNamespace:
    case ConstantKind::kStaticProtectedNs:
      Check(reader, value.index, file.namespaces.size(), "namespace");
      break;
    case ConstantKind::kUndefined:
    case ConstantKind::kFalse:
    case ConstantKind::kTrue:
    case ConstantKind::kNull: break;
    default: reader.Fail("unknown constant kind " + std::to_string(static_cast<int>(value.kind)));
  }
}

// method_info: parameter count, return type, parameter types, name, flags, optional
// values, parameter names.
void ReadMethods(AbcReader& reader, AbcFile& file) {
  // Each method_info takes at least four bytes: parameter count, return type, name and flags.
  const std::uint32_t count = reader.Count("the method list", reader.limits().max_pool_entries, 4);
  for (std::uint32_t i = 0; i < count; ++i) {
    AbcMethod method;
    // The return and parameter types may be 0, which passes Check against the multiname
    // placeholder.
    const std::uint32_t params = reader.Count("parameters", reader.limits().max_params);
    method.return_type = reader.U30();
    Check(reader, method.return_type, file.multinames.size(), "multiname");
    for (std::uint32_t j = 0; j < params; ++j) {
      method.param_types.push_back(reader.U30());
      Check(reader, method.param_types.back(), file.multinames.size(), "multiname");
    }
    method.name = reader.U30();
    Check(reader, method.name, file.strings.size(), "string");
    method.flags = reader.U8();
    // kHasOptional and kHasParamNames are bits of the one flag byte; either can appear without the
    // other.
    if (method.flags & kHasOptional) {
      const std::uint32_t optional = reader.U30();
      // Optional values belong to parameters, so there cannot be more of them than parameters.
      if (optional > params) reader.Fail("more optional values than parameters");
      for (std::uint32_t j = 0; j < optional; ++j) {
        AbcConstant value;
        value.index = reader.U30();
        value.kind = static_cast<ConstantKind>(reader.U8());
        // An index of 0 means no value and forces the undefined kind whatever kind byte was read,
        // so CheckConstant accepts it.
        if (value.index == 0) value.kind = ConstantKind::kUndefined;
        CheckConstant(reader, file, value);
        method.optional.push_back(value);
      }
    }
    if (method.flags & kHasParamNames) {
      for (std::uint32_t j = 0; j < params; ++j) method.param_names.push_back(reader.U30());
    }
    file.methods.push_back(std::move(method));
  }
}

void ReadMetadata(AbcReader& reader, AbcFile& file) {
  const std::uint32_t count = reader.Count("the metadata list", reader.limits().max_pool_entries, 2);
  for (std::uint32_t i = 0; i < count; ++i) {
    AbcMetadata entry;
    entry.name = reader.U30();
    Check(reader, entry.name, file.strings.size(), "string");
    const std::uint32_t items = reader.Count("metadata items", reader.limits().max_pool_entries, 2);
    // The entry lists all keys first and then all values, so every key is read into its pair
    // before any value.
    entry.items.resize(items);
    for (auto& item : entry.items) item.first = reader.U30();
    for (auto& item : entry.items) {
      item.second = reader.U30();
      // Both halves are checked only after the value is read, so a bad key reports an offset past
      // its value.
      Check(reader, item.first, file.strings.size(), "string");
      Check(reader, item.second, file.strings.size(), "string");
    }
    file.metadata.push_back(std::move(entry));
  }
}

// Reads one traits list; instances, classes, scripts and method bodies all use it. Method and
// metadata indices are checked here, but class indices are left to CheckClassTraits because the
// class list is still being filled while instance and class traits are read.
std::vector<AbcTrait> ReadTraits(AbcReader& reader, const AbcFile& file) {
  const std::uint32_t count = reader.Count("traits", reader.limits().max_traits, 3);
  std::vector<AbcTrait> traits;
  for (std::uint32_t i = 0; i < count; ++i) {
    AbcTrait trait;
    trait.name = reader.U30();
    Check(reader, trait.name, file.multinames.size(), "multiname");
    const AbcMultiname& name = file.multinames[trait.name];
    // Index 0 passes Check, so it is rejected explicitly; only the plain QName kind is accepted,
    // not its attribute variant.
    if (trait.name == 0 || name.kind != MultinameKind::kQName) reader.Fail("trait name is not a QName");
    const std::uint8_t kind = reader.U8();
    // The high nibble holds attribute bits and the low nibble the kind: a byte 0x41 gives
    // attributes 4 and kind 1.
    trait.attributes = kind >> 4;
    switch (kind & 0x0F) {
      case 0:
      case 6:
        trait.kind = static_cast<TraitKind>(kind & 0x0F);
        trait.slot_id = reader.U30();
        trait.type = reader.U30();
        Check(reader, trait.type, file.multinames.size(), "multiname");
        // A value index of 0 means no default value, and then no kind byte follows in the data.
        trait.value.index = reader.U30();
        if (trait.value.index) {
          trait.value.kind = static_cast<ConstantKind>(reader.U8());
          CheckConstant(reader, file, trait.value);
        }
        break;
      case 4:
        trait.kind = TraitKind::kClass;
        trait.slot_id = reader.U30();
        trait.index = reader.U30();
        break;  // checked against the class list once it is read
      case 1:
      case 2:
      case 3:
      case 5:
        trait.kind = static_cast<TraitKind>(kind & 0x0F);
        trait.slot_id = reader.U30();
        trait.index = reader.U30();
        // Method indices can be checked at once because the method list is read before any traits.
        Check(reader, trait.index, file.methods.size(), "method");
        break;
      default: reader.Fail("unknown trait kind " + std::to_string(kind & 0x0F));
    }
    if (trait.attributes & kTraitMetadata) {
      const std::uint32_t items = reader.Count("trait metadata", reader.limits().max_traits);
      for (std::uint32_t j = 0; j < items; ++j) {
        trait.metadata.push_back(reader.U30());
        Check(reader, trait.metadata.back(), file.metadata.size(), "metadata");
      }
    }
    traits.push_back(std::move(trait));
  }
  return traits;
}

void ReadClasses(AbcReader& reader, AbcFile& file) {
  // An instance_info needs at least six bytes: name, super name, flags, interface count,
  // initializer and trait count.
  const std::uint32_t count = reader.Count("the class list", reader.limits().max_pool_entries, 6);
  for (std::uint32_t i = 0; i < count; ++i) {
    AbcInstance instance;
    instance.name = reader.U30();
    Check(reader, instance.name, file.multinames.size(), "multiname");
    // The class name must be a nonzero QName index, while super_name may be 0.
    if (instance.name == 0 || file.multinames[instance.name].kind != MultinameKind::kQName)
      reader.Fail("class name is not a QName");
    instance.super_name = reader.U30();
    Check(reader, instance.super_name, file.multinames.size(), "multiname");
    instance.flags = reader.U8();
    if (instance.flags & kClassProtectedNs) {
      instance.protected_ns = reader.U30();
      Check(reader, instance.protected_ns, file.namespaces.size(), "namespace");
    }
    const std::uint32_t interfaces = reader.Count("interfaces", reader.limits().max_traits);
    for (std::uint32_t j = 0; j < interfaces; ++j) {
      instance.interfaces.push_back(reader.U30());
      Check(reader, instance.interfaces.back(), file.multinames.size(), "multiname");
    }
    instance.init = reader.U30();
    Check(reader, instance.init, file.methods.size(), "method");
    instance.traits = ReadTraits(reader, file);
    file.instances.push_back(std::move(instance));
  }
  // All instance records come first and then the same number of class records, so classes[i] pairs
  // with instances[i].
  for (std::uint32_t i = 0; i < count; ++i) {
    AbcClass klass;
    klass.init = reader.U30();
    Check(reader, klass.init, file.methods.size(), "method");
    klass.traits = ReadTraits(reader, file);
    file.classes.push_back(std::move(klass));
  }
}

void ReadScripts(AbcReader& reader, AbcFile& file) {
  // A script needs at least an initializer and a trait count.
  const std::uint32_t count = reader.Count("the script list", reader.limits().max_pool_entries, 2);
  for (std::uint32_t i = 0; i < count; ++i) {
    AbcScript script;
    script.init = reader.U30();
    Check(reader, script.init, file.methods.size(), "method");
    script.traits = ReadTraits(reader, file);
    file.scripts.push_back(std::move(script));
  }
}

void ReadBodies(AbcReader& reader, AbcFile& file) {
  const AbcLimits& limits = reader.limits();
  const std::uint32_t count = reader.Count("the method body list", limits.max_pool_entries, 7);
  for (std::uint32_t i = 0; i < count; ++i) {
    AbcMethodBody body;
    body.method = reader.U30();
    Check(reader, body.method, file.methods.size(), "method");
    // A method's body field holds the index of its body in file.bodies; a nonnegative value means
    // an earlier entry already claimed the method.
    if (file.methods[body.method].body >= 0) reader.Fail("a method has two bodies");
    file.methods[body.method].body = static_cast<int>(i);
    body.max_stack = reader.U30();
    body.local_count = reader.U30();
    body.init_scope_depth = reader.U30();
    body.max_scope_depth = reader.U30();
    if (body.max_stack > limits.max_stack) reader.Fail("stack too deep");
    if (body.local_count > limits.max_locals) reader.Fail("too many locals");
    // The initial scope depth may not exceed the maximum, which is itself bounded by the limits.
    if (body.max_scope_depth > limits.max_scope_depth || body.init_scope_depth > body.max_scope_depth)
      reader.Fail("scope depths out of range");
    const AbcMethod& method = file.methods[body.method];
    // Local 0 holds the receiver, then one local per declared parameter, plus one when the method
    // asks for a rest array or arguments object: two parameters with kNeedRest need 1 + 2 + 1 = 4
    // locals.
    const std::size_t needed =
        1 + method.param_types.size() + ((method.flags & (kNeedRest | kNeedArguments)) ? 1 : 0);
    if (body.local_count < needed) reader.Fail("fewer locals than parameters");
    const std::uint32_t length = reader.U30();
    if (length > limits.max_code_bytes) reader.Fail("method body too large");
    const std::string code = reader.Bytes(length);
    // The code bytes are copied from the temporary string into the body's own vector.
    body.code.assign(code.begin(), code.end());
    // Each exception record takes at least five bytes, one per field.
    const std::uint32_t exceptions = reader.Count("exceptions", limits.max_traits, 5);
    for (std::uint32_t j = 0; j < exceptions; ++j) {
      AbcException exception;
      exception.from = reader.U30();
      exception.to = reader.U30();
      exception.target = reader.U30();
      exception.type = reader.U30();
      exception.var_name = reader.U30();
      Check(reader, exception.type, file.multinames.size(), "multiname");
      Check(reader, exception.var_name, file.multinames.size(), "multiname");
      // from may equal to, and to may equal the code length, but the target must be an offset
      // inside the code: with 10 bytes of code a target of 10 fails.
      if (exception.from > exception.to || exception.to > length || exception.target >= length)
        reader.Fail("exception range out of the code");
      body.exceptions.push_back(exception);
    }
    body.traits = ReadTraits(reader, file);
    file.bodies.push_back(std::move(body));
  }
}

// Checks the class indices that ReadTraits left unchecked; it is only called once ReadClasses has
// fixed the class count.
void CheckClassTraits(AbcReader& reader, const AbcFile& file, const std::vector<AbcTrait>& traits) {
  for (const AbcTrait& trait : traits)
    if (trait.kind == TraitKind::kClass) Check(reader, trait.index, file.classes.size(), "class");
}

}  // namespace

std::shared_ptr<const AbcFile> ReadAbcFile(const std::uint8_t* data, std::size_t size,
                                           const AbcLimits& limits) {
  AbcReader reader(data, size, limits);
  auto file = std::make_shared<AbcFile>();
  // The minor version comes first; both are little-endian 16-bit values.
  file->minor_version = reader.U16();
  file->major_version = reader.U16();
  // Only major version 46 is accepted; the minor version is stored without a check.
  if (file->major_version != 46)
    reader.Fail("unsupported ABC version " + std::to_string(file->major_version));
  ReadConstantPool(reader, *file);
  ReadMethods(reader, *file);
  ReadMetadata(reader, *file);
  ReadClasses(reader, *file);
  ReadScripts(reader, *file);
  ReadBodies(reader, *file);
  // These passes come after ReadBodies because body traits can also name classes.
  for (const AbcInstance& instance : file->instances) CheckClassTraits(reader, *file, instance.traits);
  for (const AbcClass& klass : file->classes) CheckClassTraits(reader, *file, klass.traits);
  for (const AbcScript& script : file->scripts) CheckClassTraits(reader, *file, script.traits);
  for (const AbcMethodBody& body : file->bodies) CheckClassTraits(reader, *file, body.traits);
  // This check runs after every index pass, so a file with bad indices and no script reports the
  // bad index first.
  if (file->scripts.empty()) reader.Fail("no script");
  return file;
}

}  // namespace gleam::avm2
