// Action Message Format 0 and 3: ByteArray's object serialization and the class aliases
// that name classes in it.
#include "player/avm2/amf.h"

#include <cmath>
#include <cstring>
#include <unordered_map>

#include "player/avm2/builtins.h"
#include "player/avm2/xml.h"

namespace gleam::avm2 {
namespace {

// A write that would end beyond 256 << 20 = 268435456 bytes throws; the limit applies to the
// absolute end position, not to the size of one call's output.
constexpr std::size_t kMaxAmfBytes = 256u << 20;
// Writer and Reader both count nested values against this depth and throw once it is exceeded.
constexpr int kMaxDepth = 256;

// AMF3 markers.
enum : std::uint8_t {
  kUndefined3 = 0x00,
  kNull3 = 0x01,
  kFalse3 = 0x02,
  kTrue3 = 0x03,
  kInteger3 = 0x04,
  kDouble3 = 0x05,
  kString3 = 0x06,
  kXmlDoc3 = 0x07,
  kDate3 = 0x08,
  kArray3 = 0x09,
  kObject3 = 0x0A,
  kXml3 = 0x0B,
  kByteArray3 = 0x0C,
  kVectorInt3 = 0x0D,
  kVectorUint3 = 0x0E,
  kVectorDouble3 = 0x0F,
  kVectorObject3 = 0x10,
  kDictionary3 = 0x11,
};

// AMF0 markers.
enum : std::uint8_t {
  kNumber0 = 0x00,
  kBoolean0 = 0x01,
  kString0 = 0x02,
  kObject0 = 0x03,
  kNull0 = 0x05,
  kUndefined0 = 0x06,
  kReference0 = 0x07,
  kEcmaArray0 = 0x08,
  kObjectEnd0 = 0x09,
  kStrictArray0 = 0x0A,
  kDate0 = 0x0B,
  kLongString0 = 0x0C,
  kXmlDoc0 = 0x0F,
  kTypedObject0 = 0x10,
  kAvmPlus0 = 0x11,
};

// Creates the alias table on first use and registers it as a root so it survives collection;
// aliases are its dynamic properties, keyed by the interned alias name.
Object* Aliases(VM& vm) {
  if (!vm.class_aliases) {
    vm.class_aliases = vm.NewObject();
    vm.AddRoot(vm.class_aliases);
  }
  return vm.class_aliases;
}

// The alias a class was registered under (the latest one), or null.
String* AliasOf(VM& vm, ClassObject* klass) {
  // The scan goes over every entry and keeps overwriting found, so the last live match wins;
  // deleted entries are skipped.
  if (!klass || !vm.class_aliases) return nullptr;
  String* found = nullptr;
  if (DynamicProperties* dyn = vm.class_aliases->dynamic_if_any())
    for (const DynamicProperty& entry : dyn->entries())
      if (!entry.deleted && entry.value.IsObject() && entry.value.object == klass) found = entry.name;
  return found;
}

ClassObject* ClassByAlias(VM& vm, String* alias) {
  // An empty alias never matches, so objects written with an empty class name come back as plain
  // objects.
  if (!vm.class_aliases || alias->size() == 0) return nullptr;
  DynamicProperties* dyn = vm.class_aliases->dynamic_if_any();
  Value* v = dyn ? dyn->Find(vm.Intern(alias)) : nullptr;
  // RegisterClassAlias stores only class objects in this table, which is what the cast relies on.
  return v && v->IsObject() ? static_cast<ClassObject*>(v->object) : nullptr;
}

bool IsFunction(const Value& v) {
  return v.IsObject() && v.object->kind() == ObjectKind::kFunction;
}

ClassObject* ClassNamed(VM& vm, const char16_t* name) {
  return vm.FindClass(name);
}

// Only the interfaces listed on klass itself are compared; a null iface, as when no such class is
// defined, gives false.
bool Implements(ClassObject* klass, ClassObject* iface) {
  if (!iface) return false;
  for (ClassObject* c : klass->interfaces)
    if (c == iface) return true;
  return false;
}

// The public variables and read-write accessors of a class's instances, in declaration
// order: what AMF writes as an object's sealed members.
std::vector<String*> SealedNames(VM& vm, Traits* traits) {
  std::vector<String*> names;
  if (!traits) return names;
  // Public slot bindings come first, in slot order; slots in other namespaces or without a name
  // are skipped.
  for (const SlotInfo& slot : traits->slots) {
    if (slot.key.ns != vm.public_ns() || !slot.key.name) continue;
    const Binding* b = traits->Find(slot.key);
    if (b && b->kind == BindingKind::kSlot) names.push_back(const_cast<String*>(slot.key.name));
  }
  for (const PropKey& key : traits->method_keys) {
    if (key.ns != vm.public_ns()) continue;
    const Binding* b = traits->Find(key);
    // An accessor counts only when it has both a getter and a setter, so read-only and write-only
    // properties are never written.
    if (!b || b->kind != BindingKind::kAccessor || b->getter < 0 || b->setter < 0) continue;
    String* name = const_cast<String*>(key.name);
    // A name already collected as a slot is not added twice.
    if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
  }
  return names;
}

// Encodes one value tree into bytes at position, growing the vector when a write runs past its end
// and overwriting what is already there. position is a reference, so the caller's cursor ends
// after the last byte written. The string and object tables live in the Writer, so references
// reach back only within one WriteAmf call.
class Writer {
 public:
  Writer(VM& vm, Value owner, std::vector<std::uint8_t>& bytes, std::size_t& position)
      : vm_(vm), owner_(owner), bytes_(bytes), position_(position) {}

  void Value3(const Value& v) {
    Guard guard(this);
    switch (v.tag) {
      case Tag::kUndefined: return Byte(kUndefined3);
      case Tag::kNull: return Byte(kNull3);
      case Tag::kBoolean: return Byte(v.boolean ? kTrue3 : kFalse3);
      case Tag::kInt:
        // The signed 29-bit range is -(1 << 28) to (1 << 28) - 1; -1 is written as U29 0x1FFFFFFF,
        // four 0xFF bytes, and ints outside the range fall back to a double.
        if (v.integer >= -(1 << 28) && v.integer < (1 << 28)) {
          Byte(kInteger3);
          return U29(static_cast<std::uint32_t>(v.integer) & 0x1FFFFFFF);
        }
        Byte(kDouble3);
        return Double(v.integer);
      case Tag::kNumber: {
        const double d = v.number;
        // Only whole numbers in the 29-bit range become integers; -0 stays a double so its sign
        // survives, and 1.5 or NaN also go out as doubles.
        if (d == std::trunc(d) && d >= -(1 << 28) && d < (1 << 28) && !(d == 0 && std::signbit(d))) {
          Byte(kInteger3);
          return U29(static_cast<std::uint32_t>(static_cast<std::int32_t>(d)) & 0x1FFFFFFF);
        }
        Byte(kDouble3);
        return Double(d);
      }
      case Tag::kString: Byte(kString3); return String3(v.string);
      case Tag::kObject: return Object3(v.object);
    }
  }

  void Value0(const Value& v) {
    Guard guard(this);
    switch (v.tag) {
      case Tag::kUndefined: return Byte(kUndefined0);
      case Tag::kNull: return Byte(kNull0);
      case Tag::kBoolean: Byte(kBoolean0); return Byte(v.boolean ? 1 : 0);
      case Tag::kInt:
      // AMF0 has a single numeric type, so ints are widened to doubles.
      case Tag::kNumber: Byte(kNumber0); return Double(v.AsDouble());
      case Tag::kString: return String0(v.string->text(), true);
      case Tag::kObject: return Object0(v.object);
    }
  }

 private:
  // Raises the depth for the span of one Value call; the destructor lowers it again even when a
  // throw unwinds through the nesting.
  struct Guard {
    explicit Guard(Writer* w) : w(w) {
      if (++w->depth_ > kMaxDepth) w->vm_.ThrowError(ErrorType::kError, 1023);
    }
    ~Guard() { --w->depth_; }
    Writer* w;
  };

  void Bytes(const void* data, std::size_t size) {
    if (size == 0) return;
    // The check uses the absolute end position, so writing at a large position can fail even when
    // the vector is small.
    if (position_ + size > kMaxAmfBytes) vm_.ThrowError(ErrorType::kError, 1000);
    // Grows only when the write passes the current end; bytes before position and after the write
    // stay as they were.
    if (position_ + size > bytes_.size()) bytes_.resize(position_ + size);
    std::memcpy(bytes_.data() + position_, data, size);
    position_ += size;
  }
  void Byte(std::uint8_t b) { Bytes(&b, 1); }
  void U16(std::uint16_t v) {
    // Big-endian, high byte first, like U32 and Double.
    const std::uint8_t raw[] = {static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)};
    Bytes(raw, 2);
  }
  void U32(std::uint32_t v) {
    const std::uint8_t raw[] = {static_cast<std::uint8_t>(v >> 24), static_cast<std::uint8_t>(v >> 16),
                                static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)};
    Bytes(raw, 4);
  }
  void Double(double d) {
    std::uint64_t bits;
    // The double's bit pattern is copied out and written as two big-endian halves, high half
    // first.
    std::memcpy(&bits, &d, 8);
    U32(static_cast<std::uint32_t>(bits >> 32));
    U32(static_cast<std::uint32_t>(bits));
  }
  // AMF3's variable-length integer: up to three bytes of seven bits each with a continuation bit,
  // then a fourth byte carrying a full eight bits. 200 is written as 0x81 0x48, and values from
  // 0x200000 up take four bytes. The mask keeps only 29 bits.
  void U29(std::uint32_t v) {
    v &= 0x1FFFFFFF;
    if (v < 0x80) {
      Byte(static_cast<std::uint8_t>(v));
    } else if (v < 0x4000) {
      Byte(static_cast<std::uint8_t>(0x80 | (v >> 7)));
      Byte(static_cast<std::uint8_t>(v & 0x7F));
    } else if (v < 0x200000) {
      Byte(static_cast<std::uint8_t>(0x80 | (v >> 14)));
      Byte(static_cast<std::uint8_t>(0x80 | ((v >> 7) & 0x7F)));
      Byte(static_cast<std::uint8_t>(v & 0x7F));
    } else {
      Byte(static_cast<std::uint8_t>(0x80 | (v >> 22)));
      Byte(static_cast<std::uint8_t>(0x80 | ((v >> 15) & 0x7F)));
      Byte(static_cast<std::uint8_t>(0x80 | ((v >> 8) & 0x7F)));
      Byte(static_cast<std::uint8_t>(v & 0xFF));
    }
  }

  void Utf8Inline(const std::string& utf8) {
    // A set low bit marks an inline value whose byte length sits in the upper bits: 5 bytes give
    // U29 11.
    U29(static_cast<std::uint32_t>(utf8.size() << 1) | 1);
    Bytes(utf8.data(), utf8.size());
  }
  void String3(const String* s) {
    // The empty string is always written inline as 0x01 and never entered in the table, so it
    // takes no reference index.
    if (s->size() == 0) return Byte(0x01);
    const auto it = strings_.find(s->text());
    // A repeated string is written as its table index shifted left with a clear low bit; the table
    // is keyed by UTF-16 text, so equal contents share an index even when they are different
    // String objects.
    if (it != strings_.end()) return U29(it->second << 1);
    strings_.emplace(s->text(), static_cast<std::uint32_t>(strings_.size()));
    Utf8Inline(Utf16ToUtf8(s->text()));
  }
  void Text3(const std::u16string& text) { String3(vm_.Intern(text)); }
  // True (and the reference written) when `o` was written before.
  bool Reference3(Object* o) {
    // The object takes its index before its contents are written, so a cycle back to it becomes a
    // reference instead of endless recursion.
    const auto it = objects_.find(o);
    if (it != objects_.end()) {
      U29(it->second << 1);
      return true;
    }
    objects_.emplace(o, static_cast<std::uint32_t>(objects_.size()));
    return false;
  }

  void Object3(Object* o) {
    switch (o->kind()) {
      // Functions cannot be serialized and are written as undefined.
      case ObjectKind::kFunction: return Byte(kUndefined3);
      // Boxed primitives are written as the primitive they hold.
      case ObjectKind::kBoxed: return Value3(vm_.ToPrimitive(Value::Obj(o), false));
      case ObjectKind::kXml:
      case ObjectKind::kXmlList: {
        Byte(kXml3);
        if (Reference3(o)) return;
        return Utf8Inline(Utf16ToUtf8(XmlToXmlString(vm_, Value::Obj(o))));
      }
      case ObjectKind::kDate: {
        Byte(kDate3);
        if (Reference3(o)) return;
        // A Date is the inline marker 0x01 followed by its time in milliseconds as a double.
        Byte(0x01);
        return Double(vm_.ToNumber(vm_.CallPublic(Value::Obj(o), u"getTime", {})));
      }
      case ObjectKind::kByteArray: {
        Byte(kByteArray3);
        if (Reference3(o)) return;
        const ByteArrayView view = ByteArrayOf(Value::Obj(o));
        // The bytes are copied before anything is written; if bytes_ were the same vector the view
        // refers to, growing it would otherwise invalidate the source.
        const std::vector<std::uint8_t> copy = *view.bytes;
        U29(static_cast<std::uint32_t>(copy.size() << 1) | 1);
        return Bytes(copy.data(), copy.size());
      }
      case ObjectKind::kArray: return Array3(static_cast<ArrayObject*>(o));
      case ObjectKind::kVector: return Vector3(o);
      case ObjectKind::kDictionary: return Dictionary3(o);
      default: return PlainObject3(o);
    }
  }

  void Array3(ArrayObject* array) {
    Byte(kArray3);
    if (Reference3(array)) return;
    // The dense part runs up to the first element that is missing or cannot be written;
    // the rest go by name, functions left out.
    const std::uint32_t length = array->Length();
    std::uint32_t dense = 0;
    while (dense < length) {
      const Value* v = array->Own(dense);
      if (!v || IsArrayHole(*v) || IsFunction(*v)) break;
      ++dense;
    }
    // The dense count carries the inline bit, like every other U29 header here.
    U29((dense << 1) | 1);
    // For [1, 2, hole, 4], dense is 2, so index 3 is written as the pair "3" and 4 here, and 1 and
    // 2 follow the terminator.
    for (const auto& [index, value] : array->Entries()) {
      if (index < dense || IsArrayHole(value) || IsFunction(value)) continue;
      Text3(NumberToString(index));
      Value3(value);
    }
    DynamicMembers3(array);
    // The empty string ends the named part; the dense values follow it in index order.
    Byte(0x01);
    for (std::uint32_t i = 0; i < dense; ++i) Value3(*array->Own(i));
  }

  void DynamicMembers3(Object* o) {
    DynamicProperties* dyn = o->dynamic_if_any();
    if (!dyn) return;
    // Copied first: a getter may not change what is written, but a value's toString may.
    const std::vector<DynamicProperty> entries = dyn->entries();
    for (const DynamicProperty& entry : entries) {
      // Deleted, non-enumerable and function-valued properties are left out.
      if (entry.deleted || !entry.enumerable || IsFunction(entry.value)) continue;
      String3(entry.name);
      Value3(entry.value);
    }
  }

  void Vector3(Object* o) {
    // The marker follows the element class: int, uint and Number vectors have packed forms, and
    // every other element type is written as Object values.
    ClassObject* element = vm_.ClassOf(Value::Obj(o))->vector_element;
    std::uint8_t marker = kVectorObject3;
    if (element == vm_.int_class) marker = kVectorInt3;
    if (element == vm_.uint_class) marker = kVectorUint3;
    if (element == vm_.number_class) marker = kVectorDouble3;
    Byte(marker);
    if (Reference3(o)) return;
    // Copied before writing, since Value3 can run script that changes the vector.
    const std::vector<Value> values = *VectorValuesOf(Value::Obj(o));
    U29(static_cast<std::uint32_t>(values.size() << 1) | 1);
    // One byte holds the vector's fixed flag, read through its public property.
    Byte(vm_.ToBoolean(vm_.GetPublic(Value::Obj(o), u"fixed")) ? 1 : 0);
    if (marker == kVectorObject3) {
      // The element type is named by its alias, or by the empty string when it has none.
      String* alias = AliasOf(vm_, element);
      String3(alias ? alias : vm_.Intern(u""));
    }
    for (const Value& v : values) {
      switch (marker) {
        case kVectorInt3:
        // Packed int and uint elements take four big-endian bytes each, Number elements eight.
        case kVectorUint3: U32(vm_.ToUint32(v)); break;
        case kVectorDouble3: Double(vm_.ToNumber(v)); break;
        default: Value3(v);
      }
    }
  }

  void Dictionary3(Object* o) {
    Byte(kDictionary3);
    if (Reference3(o)) return;
    std::vector<std::pair<Value, Value>> entries;
    // Enumeration indices run from 1 to EnumCount; undefined names are skipped, and the pairs are
    // collected first so that the count written before them matches.
    for (std::uint32_t i = 1; i <= o->EnumCount(); ++i) {
      const Value key = o->EnumName(vm_, i);
      if (key.IsUndefined()) continue;
      entries.emplace_back(key, o->EnumValue(vm_, i));
    }
    U29(static_cast<std::uint32_t>(entries.size() << 1) | 1);
    // The weak-keys flag is always written as 0.
    Byte(0);
    for (const auto& [key, value] : entries) {
      Value3(key);
      Value3(value);
    }
  }

  void PlainObject3(Object* o) {
    Byte(kObject3);
    if (Reference3(o)) return;
    ClassObject* klass = o->klass();
    String* alias = klass && klass != vm_.object_class ? AliasOf(vm_, klass) : nullptr;
    // An aliased class that implements IExternalizable writes its own body: header 0x07 marks an
    // inline object with inline, externalizable traits, and writeExternal receives owner to write
    // the rest.
    if (alias && Implements(klass, ClassNamed(vm_, u"flash.utils.IExternalizable"))) {
      U29(0x07);
      String3(alias);
      const Value arg[] = {owner_};
      vm_.CallPublic(Value::Obj(o), u"writeExternal", arg);
      return;
    }
    // Classless objects and plain Object instances have no sealed members.
    const std::vector<String*> sealed =
        klass && klass != vm_.object_class ? SealedNames(vm_, o->traits()) : std::vector<String*>{};
    const bool dynamic = o->is_dynamic();
    // Traits are always written inline: the sealed count sits above the low four bits, 0x08 marks
    // dynamic and 0x03 marks inline object and traits, so two sealed names on a dynamic object
    // give 0x2B.
    U29(static_cast<std::uint32_t>(sealed.size() << 4) | (dynamic ? 0x08 : 0) | 0x03);
    String3(alias ? alias : vm_.Intern(u""));
    for (String* name : sealed) String3(name);
    // All sealed names come before all their values, in the same order.
    for (String* name : sealed) Value3(vm_.GetPublic(Value::Obj(o), name->text()));
    if (dynamic) {
      DynamicMembers3(o);
      // The empty string ends the dynamic members.
      Byte(0x01);
    }
  }

  // Strings over 0xFFFF UTF-8 bytes need a 32-bit length; marker is false for member names, which
  // carry only the length.
  void String0(const std::u16string& text, bool marker) {
    const std::string utf8 = Utf16ToUtf8(text);
    if (utf8.size() > 0xFFFF) {
      if (marker) Byte(kLongString0);
      U32(static_cast<std::uint32_t>(utf8.size()));
    } else {
      if (marker) Byte(kString0);
      U16(static_cast<std::uint16_t>(utf8.size()));
    }
    Bytes(utf8.data(), utf8.size());
  }

  bool Reference0(Object* o) {
    const auto it = objects_.find(o);
    // AMF0 references carry a 16-bit index, so an object whose index is above 0xFFFF is written
    // out in full each time it is met.
    if (it != objects_.end() && it->second <= 0xFFFF) {
      Byte(kReference0);
      U16(static_cast<std::uint16_t>(it->second));
      return true;
    }
    objects_.emplace(o, static_cast<std::uint32_t>(objects_.size()));
    return false;
  }

  void Object0(Object* o) {
    switch (o->kind()) {
      case ObjectKind::kFunction: return Byte(kUndefined0);
      case ObjectKind::kBoxed: return Value0(vm_.ToPrimitive(Value::Obj(o), false));
      case ObjectKind::kXml:
      case ObjectKind::kXmlList: {
        Byte(kXmlDoc0);
        const std::string utf8 = Utf16ToUtf8(XmlToXmlString(vm_, Value::Obj(o)));
        U32(static_cast<std::uint32_t>(utf8.size()));
        return Bytes(utf8.data(), utf8.size());
      }
      case ObjectKind::kDate:
        // The time in milliseconds is followed by a zero 16-bit field.
        Byte(kDate0);
        Double(vm_.ToNumber(vm_.CallPublic(Value::Obj(o), u"getTime", {})));
        return U16(0);
      case ObjectKind::kByteArray:
      case ObjectKind::kVector:
      // These types exist only in AMF3, so the AvmPlus marker switches format and the value is
      // written by Value3 with the same Writer tables.
      case ObjectKind::kDictionary: Byte(kAvmPlus0); return Value3(Value::Obj(o));
      case ObjectKind::kArray: {
        // Arrays and the default case take AMF0 reference indices; Dates and XML are written in
        // full every time.
        if (Reference0(o)) return;
        auto* array = static_cast<ArrayObject*>(o);
        Byte(kEcmaArray0);
        // The header count is the array's length with holes included, although holes and functions
        // are skipped below.
        U32(array->Length());
        for (const auto& [index, value] : array->Entries()) {
          if (IsArrayHole(value) || IsFunction(value)) continue;
          String0(NumberToString(index), false);
          Value0(value);
        }
        Members0(o, {});
        return;
      }
      default: {
        if (Reference0(o)) return;
        ClassObject* klass = o->klass();
        String* alias = klass && klass != vm_.object_class ? AliasOf(vm_, klass) : nullptr;
        // With an alias the object becomes a typed object naming its class; without one it is
        // anonymous.
        if (alias) {
          Byte(kTypedObject0);
          String0(alias->text(), false);
        } else {
          Byte(kObject0);
        }
        Members0(o,
                 klass && klass != vm_.object_class ? SealedNames(vm_, o->traits()) : std::vector<String*>{});
      }
    }
  }

  void Members0(Object* o, const std::vector<String*>& sealed) {
    for (String* name : sealed) {
      String0(name->text(), false);
      Value0(vm_.GetPublic(Value::Obj(o), name->text()));
    }
    if (DynamicProperties* dyn = o->dynamic_if_any()) {
      const std::vector<DynamicProperty> entries = dyn->entries();
      for (const DynamicProperty& entry : entries) {
        if (entry.deleted || !entry.enumerable || IsFunction(entry.value)) continue;
        String0(entry.name->text(), false);
        Value0(entry.value);
      }
    }
    // A zero 16-bit length, an empty name, followed by the end marker closes the member list.
    U16(0);
    Byte(kObjectEnd0);
  }

  VM& vm_;
  Value owner_;
  std::vector<std::uint8_t>& bytes_;
  std::size_t& position_;
  int depth_ = 0;
  // Each distinct string text maps to its AMF3 reference index, in order of first writing.
  std::unordered_map<std::u16string, std::uint32_t> strings_;
  // Each object maps to its reference index; AMF0 and AMF3 values written by one Writer share this
  // table.
  std::unordered_map<const Object*, std::uint32_t> objects_;
};

// The decoded traits of an AMF3 object, kept so later objects can refer to them by index.
struct Traits3 {
  String* class_name = nullptr;
  bool externalizable = false;
  bool dynamic = false;
  std::vector<String*> sealed;
};

// Decodes one value from bytes at position and advances the caller's cursor through the reference;
// reads past the end throw an EOFError. Its string, object and traits tables last for one ReadAmf
// call, and AMF0 references use the separate objects0_ table.
class Reader {
 public:
  Reader(VM& vm, Value owner, std::vector<std::uint8_t>& bytes, std::size_t& position)
      : vm_(vm), owner_(owner), bytes_(bytes), position_(position) {}

  Value Value3() {
    Guard guard(this);
    switch (const std::uint8_t marker = Byte()) {
      case kUndefined3: return Value();
      case kNull3: return Value::Null();
      case kFalse3: return Value::Bool(false);
      case kTrue3: return Value::Bool(true);
      case kInteger3: {
        std::uint32_t v = U29();
        // For example 0x1FFFFFFF has bit 28 set and becomes 0xFFFFFFFF, which is -1.
        if (v & 0x10000000) v |= 0xE0000000;  // sign-extend the 29 bits
        return Value::Int(static_cast<std::int32_t>(v));
      }
      case kDouble3: return Value::Number(Double());
      case kString3: return Value::Str(String3());
      case kXmlDoc3:
      case kXml3: {
        std::uint32_t ref = U29();
        // An even value is a reference, and ref >> 1 indexes the object table.
        if (!(ref & 1)) return ObjectRef(ref >> 1);
        const std::string text = Utf8(ref >> 1);
        const Value arg[] = {vm_.Str(Utf8ToUtf16(text))};
        ClassObject* klass = marker == kXml3 ? vm_.xml_class : ClassNamed(vm_, u"flash.xml.XMLDocument");
        // Falls back to XML when no XMLDocument class is defined.
        if (!klass) klass = vm_.xml_class;
        const Value xml = Value::Obj(vm_.ConstructClass(klass, arg));
        // Registered after construction; XML text holds no nested values, so nothing inside it can
        // need this index first.
        objects_.push_back(xml);
        return xml;
      }
      case kDate3: {
        const std::uint32_t ref = U29();
        if (!(ref & 1)) return ObjectRef(ref >> 1);
        const Value arg[] = {Value::Number(Double())};
        const Value date = Value::Obj(vm_.ConstructClass(ClassNamed(vm_, u"Date"), arg));
        objects_.push_back(date);
        return date;
      }
      case kArray3: return Array3();
      case kObject3: return Object3();
      case kByteArray3: {
        const std::uint32_t ref = U29();
        if (!(ref & 1)) return ObjectRef(ref >> 1);
        const std::uint32_t length = ref >> 1;
        // Checked before the ByteArray is constructed, so a length beyond the data throws before
        // anything is allocated.
        Need(length);
        const Value array = Value::Obj(vm_.ConstructClass(ClassNamed(vm_, u"flash.utils.ByteArray"), {}));
        ByteArrayView view = ByteArrayOf(array);
        view.bytes->assign(bytes_.begin() + position_, bytes_.begin() + position_ + length);
        position_ += length;
        objects_.push_back(array);
        return array;
      }
      case kVectorInt3:
      case kVectorUint3:
      case kVectorDouble3:
      case kVectorObject3: return Vector3(marker);
      case kDictionary3: return Dictionary3();
      default: vm_.ThrowError(ErrorType::kError, 2006);
    }
  }

  Value Value0() {
    Guard guard(this);
    switch (const std::uint8_t marker = Byte()) {
      case kNumber0: return Value::Numeric(Double());
      case kBoolean0: return Value::Bool(Byte() != 0);
      case kString0: return vm_.Str(Utf8ToUtf16(Utf8(U16())));
      case kLongString0: return vm_.Str(Utf8ToUtf16(Utf8(U32())));
      case kNull0: return Value::Null();
      case kUndefined0: return Value();
      case kReference0: {
        const std::uint16_t index = U16();
        // Indices count the objects and arrays read so far in AMF0, in order of first reading.
        if (index >= objects0_.size()) vm_.ThrowError(ErrorType::kRangeError, 2006);
        return objects0_[index];
      }
      case kObject0:
      case kTypedObject0: {
        Object* o = nullptr;
        if (marker == kTypedObject0) {
          String* alias = vm_.NewString(Utf8ToUtf16(Utf8(U16())));
          // An unknown alias leaves o null, so the members are read into a plain Object.
          if (ClassObject* klass = ClassByAlias(vm_, alias)) o = vm_.ConstructClass(klass, {});
        }
        if (!o) o = vm_.NewObject();
        // Registered before the members are read so nested references back to it resolve.
        objects0_.push_back(Value::Obj(o));
        Members0(o);
        return Value::Obj(o);
      }
      case kEcmaArray0: {
        U32();  // the count is a hint; the members that follow are the truth
        Object* array = vm_.NewArray();
        objects0_.push_back(Value::Obj(array));
        Members0(array);
        return Value::Obj(array);
      }
      case kStrictArray0: {
        const std::uint32_t count = U32();
        Need(count);  // every element takes at least a byte
        Object* array = vm_.NewArray();
        objects0_.push_back(Value::Obj(array));
        for (std::uint32_t i = 0; i < count; ++i) static_cast<ArrayObject*>(array)->Put(i, Value0());
        return Value::Obj(array);
      }
      case kDate0: {
        const Value arg[] = {Value::Number(Double())};
        // The 16-bit field after the time is read and ignored.
        U16();
        return Value::Obj(vm_.ConstructClass(ClassNamed(vm_, u"Date"), arg));
      }
      case kXmlDoc0: {
        const Value arg[] = {vm_.Str(Utf8ToUtf16(Utf8(U32())))};
        // AMF0 XML documents become XML instances; no XMLDocument lookup is made here.
        return Value::Obj(vm_.ConstructClass(vm_.xml_class, arg));
      }
      // Switches to AMF3 for one value; the AMF3 tables persist for later AvmPlus values in the
      // same call.
      case kAvmPlus0: return Value3();
      default: vm_.ThrowError(ErrorType::kError, 2006);
    }
  }

 private:
  struct Guard {
    explicit Guard(Reader* r) : r(r) {
      if (++r->depth_ > kMaxDepth) r->vm_.ThrowError(ErrorType::kError, 1023);
    }
    ~Guard() { --r->depth_; }
    Reader* r;
  };

  void Need(std::size_t size) {
    // position_ is tested first because the caller can pass a position beyond the end; the
    // subtraction after it then cannot wrap.
    if (position_ > bytes_.size() || size > bytes_.size() - position_)
      vm_.ThrowError(ErrorType::kEOFError, 2030);
  }
  std::uint8_t Byte() {
    Need(1);
    return bytes_[position_++];
  }
  std::uint16_t U16() {
    const std::uint16_t high = Byte();
    return static_cast<std::uint16_t>((high << 8) | Byte());
  }
  std::uint32_t U32() {
    const std::uint32_t high = U16();
    return (high << 16) | U16();
  }
  double Double() {
    const std::uint64_t high = U32();
    const std::uint64_t bits = (high << 32) | U32();
    double d;
    std::memcpy(&d, &bits, 8);
    return d;
  }
  // Mirrors Writer::U29: seven-bit groups while the high bit is set, at most three, then a full
  // fourth byte; 0x81 0x48 gives (1 << 7) | 0x48 = 200.
  std::uint32_t U29() {
    std::uint32_t v = 0;
    for (int i = 0; i < 3; ++i) {
      const std::uint8_t b = Byte();
      v = (v << 7) | (b & 0x7F);
      if (!(b & 0x80)) return v;
    }
    return (v << 8) | Byte();
  }
  std::string Utf8(std::size_t length) {
    Need(length);
    std::string text(bytes_.begin() + position_, bytes_.begin() + position_ + length);
    position_ += length;
    return text;
  }
  String* String3() {
    const std::uint32_t ref = U29();
    if (!(ref & 1)) {
      // Reference indices count only nonempty inline strings, matching the writer, which never
      // enters the empty string in its table.
      if ((ref >> 1) >= strings_.size()) vm_.ThrowError(ErrorType::kRangeError, 2006);
      return strings_[ref >> 1];
    }
    const std::uint32_t length = ref >> 1;
    if (length == 0) return vm_.Intern(u"");
    String* s = vm_.NewString(Utf8ToUtf16(Utf8(length)));
    strings_.push_back(s);
    return s;
  }
  Value ObjectRef(std::uint32_t index) {
    if (index >= objects_.size()) vm_.ThrowError(ErrorType::kRangeError, 2006);
    return objects_[index];
  }

  // Sets a member the way a script would, by its name or index.
  void Put(Object* o, const Value& key, const Value& value) {
    // The key stays a runtime value under the public namespace, so SetProperty sees its own type,
    // number, string or object, rather than a converted name.
    Multiname name;
    name.has_key = true;
    name.key = key;
    name.single = vm_.public_ns();
    name.ns_count = 1;
    vm_.SetProperty(Value::Obj(o), name, value);
  }

  Value Array3() {
    const std::uint32_t ref = U29();
    if (!(ref & 1)) return ObjectRef(ref >> 1);
    const std::uint32_t dense = ref >> 1;
    auto* array = static_cast<ArrayObject*>(vm_.NewArray());
    // Registered before its contents are read so nested references to the array resolve.
    objects_.push_back(Value::Obj(array));
    for (;;) {
      String* key = String3();
      if (key->size() == 0) break;
      Put(array, Value::Str(key), Value3());
    }
    Need(dense);  // every element takes at least a byte
    for (std::uint32_t i = 0; i < dense; ++i) array->Put(i, Value3());
    return Value::Obj(array);
  }

  Value Object3() {
    const std::uint32_t ref = U29();
    if (!(ref & 1)) return ObjectRef(ref >> 1);
    Traits3 traits;
    // The header's low bits are 1 inline object, 2 inline traits, 4 externalizable and 8 dynamic,
    // with the sealed count above them; 0x2B is an inline dynamic object with inline traits and
    // two sealed names. When bit 2 is clear, ref >> 2 indexes earlier traits.
    if (!(ref & 2)) {
      if ((ref >> 2) >= traits_.size()) vm_.ThrowError(ErrorType::kRangeError, 2006);
      traits = traits_[ref >> 2];
    } else {
      traits.externalizable = ref & 4;
      traits.dynamic = ref & 8;
      traits.class_name = String3();
      const std::uint32_t count = ref >> 4;
      // Each sealed name takes at least a byte, which bounds count by what is left.
      Need(count);
      for (std::uint32_t i = 0; i < count; ++i) traits.sealed.push_back(String3());
      traits_.push_back(traits);
    }
    ClassObject* klass = ClassByAlias(vm_, traits.class_name);
    // Without its class an externalizable body cannot be read, so that case throws; other unknown
    // aliases give a plain Object.
    if (traits.class_name->size() > 0 && !klass && traits.externalizable)
      vm_.ThrowError(ErrorType::kReferenceError, 1014, {traits.class_name->text()});
    Object* o = klass ? vm_.ConstructClass(klass, {}) : vm_.NewObject();
    objects_.push_back(Value::Obj(o));
    if (traits.externalizable) {
      const Value arg[] = {owner_};
      // The class reads its own body through owner.
      vm_.CallPublic(Value::Obj(o), u"readExternal", arg);
      return Value::Obj(o);
    }
    // Sealed values arrive in the order of their names.
    for (String* name : traits.sealed) SetMember(o, name, Value3());
    if (traits.dynamic) {
      for (;;) {
        String* key = String3();
        if (key->size() == 0) break;
        SetMember(o, key, Value3());
      }
    }
    return Value::Obj(o);
  }

  // A member that the class refuses (a missing name, a throwing setter) is reported and
  // skipped, as Flash Player does.
  void SetMember(Object* o, String* name, const Value& value) {
    try {
      vm_.SetPublic(Value::Obj(o), name->text(), value);
    } catch (const ScriptException& error) {
      vm_.Trace(vm_.ToText(error.value));
    }
  }

  Value Vector3(std::uint8_t marker) {
    const std::uint32_t ref = U29();
    if (!(ref & 1)) return ObjectRef(ref >> 1);
    const std::uint32_t count = ref >> 1;
    const bool fixed = Byte() != 0;
    ClassObject* element = marker == kVectorInt3      ? vm_.int_class
                           : marker == kVectorUint3   ? vm_.uint_class
                           : marker == kVectorDouble3 ? vm_.number_class
                                                      : nullptr;
    if (marker == kVectorObject3) {
      element = ClassByAlias(vm_, String3());
      // An unknown or empty alias gives a vector of Object.
      if (!element) element = vm_.object_class;
    }
    // Each element takes at least a byte.
    Need(count);
    Object* vector = vm_.ConstructClass(vm_.ApplyType(vm_.vector_class, element), {});
    objects_.push_back(Value::Obj(vector));
    for (std::uint32_t i = 0; i < count; ++i) {
      Value v;
      switch (marker) {
        case kVectorInt3: v = Value::Int(static_cast<std::int32_t>(U32())); break;
        case kVectorUint3: v = Value::Uint(U32()); break;
        case kVectorDouble3: v = Value::Number(Double()); break;
        default: v = Value3();
      }
      const Value arg[] = {v};
      vm_.CallPublic(Value::Obj(vector), u"push", arg);
    }
    // fixed is set only after every push, since a fixed vector would refuse them.
    vm_.SetPublic(Value::Obj(vector), u"fixed", Value::Bool(fixed));
    return Value::Obj(vector);
  }

  Value Dictionary3() {
    const std::uint32_t ref = U29();
    if (!(ref & 1)) return ObjectRef(ref >> 1);
    const std::uint32_t count = ref >> 1;
    // The flag byte is passed to the constructor as its weak-keys argument.
    const Value weak[] = {Value::Bool(Byte() != 0)};
    Object* dictionary = vm_.ConstructClass(ClassNamed(vm_, u"flash.utils.Dictionary"), weak);
    objects_.push_back(Value::Obj(dictionary));
    Need(count);
    for (std::uint32_t i = 0; i < count; ++i) {
      const Value key = Value3();
      Put(dictionary, key, Value3());
    }
    return Value::Obj(dictionary);
  }

  void Members0(Object* o) {
    for (;;) {
      const std::u16string name = Utf8ToUtf16(Utf8(U16()));
      if (name.empty()) {
        // An empty name must be followed by the end marker, or the data is rejected.
        if (Byte() != kObjectEnd0) vm_.ThrowError(ErrorType::kError, 2006);
        return;
      }
      const Value value = Value0();
      // Arrays and plain Objects take any name through Put, so a name like "3" becomes an index;
      // instances of other classes go through SetMember, which reports the members they refuse.
      if (o->kind() == ObjectKind::kArray || o->klass() == vm_.object_class)
        Put(o, vm_.Str(name), value);
      else
        SetMember(o, vm_.Intern(name), value);
    }
  }

  VM& vm_;
  Value owner_;
  std::vector<std::uint8_t>& bytes_;
  std::size_t& position_;
  int depth_ = 0;
  // Nonempty inline strings in order of reading, indexed by AMF3 string references.
  std::vector<String*> strings_;
  std::vector<Value> objects_;
  std::vector<Traits3> traits_;
  // Objects and arrays met in AMF0, indexed by 16-bit references.
  std::vector<Value> objects0_;
};

Value RegisterClassAlias(VM& vm, Value, Args args) {
  const Value alias = Arg(args, 0), klass = Arg(args, 1);
  // null and undefined names throw; other values are converted to strings, so 5 registers the
  // alias "5".
  if (alias.IsNullish()) vm.ThrowError(ErrorType::kTypeError, 2007, {u"aliasName"});
  if (!klass.IsObject() || klass.object->kind() != ObjectKind::kClass)
    vm.ThrowError(ErrorType::kTypeError, 2007, {u"classObject"});
  // Registering an alias again replaces its class.
  Aliases(vm)->dynamic().Set(vm.Intern(vm.ToString(alias)), klass);
  return Value();
}

Value GetClassByAlias(VM& vm, Value, Args args) {
  const Value alias = Arg(args, 0);
  if (alias.IsNullish()) vm.ThrowError(ErrorType::kTypeError, 2007, {u"aliasName"});
  String* name = vm.ToString(alias);
  if (ClassObject* klass = ClassByAlias(vm, name)) return Value::Obj(klass);
  // Also reached for the empty alias, which ClassByAlias never matches.
  vm.ThrowError(ErrorType::kReferenceError, 1014, {name->text()});
}

}  // namespace

void WriteAmf(VM& vm, Value owner, std::vector<std::uint8_t>& bytes, std::size_t& position,
              const Value& value, int version) {
  Writer writer(vm, owner, bytes, position);
  // Version 0 selects AMF0; any other value selects AMF3.
  if (version == 0)
    writer.Value0(value);
  else
    writer.Value3(value);
}

Value ReadAmf(VM& vm, Value owner, std::vector<std::uint8_t>& bytes, std::size_t& position, int version) {
  // Each call gets a fresh Reader, so references never reach values decoded by an earlier call.
  Reader reader(vm, owner, bytes, position);
  return version == 0 ? reader.Value0() : reader.Value3();
}

void InstallClassAliases(VM& vm) {
  vm.DefineGlobalFunction(u"flash.net", u"registerClassAlias", RegisterClassAlias, 2);
  vm.DefineGlobalFunction(u"flash.net", u"getClassByAlias", GetClassByAlias, 1);
  ClassObject* encoding = vm.DefineClass(u"flash.net", u"ObjectEncoding", vm.object_class);
  vm.DefineConstant(encoding, u"AMF0", Value::Int(0));
  vm.DefineConstant(encoding, u"AMF3", Value::Int(3));
  // DEFAULT equals the AMF3 value.
  vm.DefineConstant(encoding, u"DEFAULT", Value::Int(3));
  ClassObject* externalizable = vm.DefineClass(u"flash.utils", u"IExternalizable", nullptr);
  // Registered without a superclass and marked as an interface; PlainObject3 finds it by this
  // qualified name to spot externalizable classes.
  externalizable->is_interface = true;
}

}  // namespace gleam::avm2
