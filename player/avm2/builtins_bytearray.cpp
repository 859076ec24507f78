// flash.utils.ByteArray: bytes with a position, both byte orders, UTF strings, and zlib
// compression.
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "player/avm2/amf.h"
#include "player/avm2/builtins.h"

namespace gleam::avm2 {
namespace {

// 256 << 20 is 268435456 bytes. This caps the length setter, index writes, Write, ReadBytes, and
// the output of inflation.
constexpr std::size_t kMaxBytes = 256u << 20;

// Bytes with a read and write position. The position may lie past the end: reads then fail, and
// the next write zero-fills the gap.
class ByteArrayObject : public Object {
 public:
  ByteArrayObject() : Object(ObjectKind::kByteArray) {}
  std::vector<std::uint8_t> bytes;
  std::size_t position = 0;
  bool little_endian = false;
  // Replaced at allocation by the VM's default encoding.
  int object_encoding = 3;

  // An index key reads a byte as an int from 0 to 255, and an index past the end gives undefined.
  // Non-index keys return false.
  bool GetKey(VM& vm, const Value& key, Value* out) override {
    std::uint32_t index;
    if (!ArrayIndex(vm, key, &index)) return false;
    *out = index < bytes.size() ? Value::Int(bytes[index]) : Value();
    return true;
  }
  // An index write grows the array, zero-filling the gap, and stores the low 8 bits of ToInt32:
  // 257 stores 1 and -1 stores 255. An index at or above kMaxBytes throws.
  bool SetKey(VM& vm, const Value& key, const Value& value) override {
    std::uint32_t index;
    if (!ArrayIndex(vm, key, &index)) return false;
    if (index >= kMaxBytes) vm.ThrowError(ErrorType::kError, 1000);
    if (index >= bytes.size()) bytes.resize(index + 1);
    bytes[index] = static_cast<std::uint8_t>(vm.ToInt32(value));
    return true;
  }
  // Only indices below the current size are present.
  bool HasKey(VM& vm, const Value& key, bool* has) override {
    std::uint32_t index;
    if (!ArrayIndex(vm, key, &index)) return false;
    *has = index < bytes.size();
    return true;
  }
  // Nothing of a ByteArray can be deleted, bytes or names.
  bool DeleteKey(VM&, const Value&, bool* deleted) override {
    *deleted = false;
    return true;
  }
};

// A new instance takes the VM's default encoding at allocation; later changes to the default do
// not affect it.
Object* AllocByteArray(VM& vm, ClassObject*) {
  ByteArrayObject* b = vm.heap().Make<ByteArrayObject>();
  b->object_encoding = vm.default_object_encoding;
  return b;
}

// Arguments that must not be null or undefined (TypeError 2007 names the parameter).
const Value& NonNull(VM& vm, Args args, std::size_t i, const char16_t* name) {
  // A static undefined lets a missing argument be returned by reference.
  static const Value kUndefined;
  const Value& v = i < args.size() ? args[i] : kUndefined;
  if (v.IsNullish()) vm.ThrowError(ErrorType::kTypeError, 2007, {name});
  return v;
}

// Any receiver that is not a ByteArray raises a TypeError naming its class.
ByteArrayObject* This(VM& vm, const Value& self) {
  if (self.IsObject() && self.object->kind() == ObjectKind::kByteArray)
    return static_cast<ByteArrayObject*>(self.object);
  vm.ThrowError(ErrorType::kTypeError, 1034, {vm.ClassNameOf(self), u"flash.utils.ByteArray"});
}

void Write(VM& vm, ByteArrayObject* b, const void* data, std::size_t size) {
  if (size == 0) return;  // an empty source may have no storage at all
  // The limit is checked before the array grows, so an oversized write changes nothing.
  if (b->position + size > kMaxBytes) vm.ThrowError(ErrorType::kError, 1000);
  // Writing past the end grows the array, zero-filling any gap between the old end and the
  // position.
  if (b->position + size > b->bytes.size()) b->bytes.resize(b->position + size);
  std::memcpy(b->bytes.data() + b->position, data, size);
  b->position += size;
}

// The position is compared with the size before the subtraction, so the subtraction cannot wrap.
// On failure an EOFError is raised and the position stays where it was.
void Read(VM& vm, ByteArrayObject* b, void* data, std::size_t size) {
  if (b->position > b->bytes.size() || size > b->bytes.size() - b->position)
    vm.ThrowError(ErrorType::kEOFError, 2030);
  std::memcpy(data, b->bytes.data() + b->position, size);
  b->position += size;
}

// The value's bytes are reversed when the array is big-endian, then written through Write.
template <typename T>
void WriteNumber(VM& vm, ByteArrayObject* b, T value) {
  std::uint8_t raw[sizeof(T)];
  std::memcpy(raw, &value, sizeof(T));
  if (!b->little_endian) std::reverse(raw, raw + sizeof(T));
  Write(vm, b, raw, sizeof(T));
}

template <typename T>
T ReadNumber(VM& vm, ByteArrayObject* b) {
  std::uint8_t raw[sizeof(T)];
  Read(vm, b, raw, sizeof(T));
  if (!b->little_endian) std::reverse(raw, raw + sizeof(T));
  T value;
  std::memcpy(&value, raw, sizeof(T));
  return value;
}

Value Length(VM& vm, Value self, Args) {
  return Value::Uint(static_cast<std::uint32_t>(This(vm, self)->bytes.size()));
}
// ToUint32 wraps the argument. A length above kMaxBytes throws. Growth zero-fills, and shrinking
// pulls the position back to the new end.
Value SetLength(VM& vm, Value self, Args args) {
  ByteArrayObject* b = This(vm, self);
  const std::uint32_t length = vm.ToUint32(Arg(args, 0));
  if (length > kMaxBytes) vm.ThrowError(ErrorType::kError, 1000);
  b->bytes.resize(length);
  if (b->position > length) b->position = length;
  return Value();
}
Value Position(VM& vm, Value self, Args) {
  return Value::Uint(static_cast<std::uint32_t>(This(vm, self)->position));
}
// Any position is accepted, even one past the end.
Value SetPosition(VM& vm, Value self, Args args) {
  This(vm, self)->position = vm.ToUint32(Arg(args, 0));
  return Value();
}
// The result is 0 when the position is at or past the end.
Value BytesAvailable(VM& vm, Value self, Args) {
  ByteArrayObject* b = This(vm, self);
  return Value::Uint(
      b->position >= b->bytes.size() ? 0 : static_cast<std::uint32_t>(b->bytes.size() - b->position));
}
Value Endian(VM& vm, Value self, Args) {
  return vm.Str(This(vm, self)->little_endian ? u"littleEndian" : u"bigEndian");
}
// Only the exact names "littleEndian" and "bigEndian" are accepted; other text raises an
// ArgumentError, and null raises a TypeError.
Value SetEndian(VM& vm, Value self, Args args) {
  const std::u16string text = vm.ToText(NonNull(vm, args, 0, u"endian"));
  if (text == u"littleEndian")
    This(vm, self)->little_endian = true;
  else if (text == u"bigEndian")
    This(vm, self)->little_endian = false;
  else
    vm.ThrowError(ErrorType::kArgumentError, 2008, {u"type"});
  return Value();
}

// Only the low 8 bits of ToInt32 are written.
Value WriteByte(VM& vm, Value self, Args args) {
  const std::uint8_t v = static_cast<std::uint8_t>(vm.ToInt32(Arg(args, 0)));
  Write(vm, This(vm, self), &v, 1);
  return Value();
}
Value WriteBoolean(VM& vm, Value self, Args args) {
  const std::uint8_t v = vm.ToBoolean(Arg(args, 0)) ? 1 : 0;
  Write(vm, This(vm, self), &v, 1);
  return Value();
}
// The low 16 bits of ToInt32 are written: 70000 becomes 4464.
Value WriteShort(VM& vm, Value self, Args args) {
  WriteNumber<std::uint16_t>(vm, This(vm, self), static_cast<std::uint16_t>(vm.ToInt32(Arg(args, 0))));
  return Value();
}
Value WriteInt(VM& vm, Value self, Args args) {
  WriteNumber<std::int32_t>(vm, This(vm, self), vm.ToInt32(Arg(args, 0)));
  return Value();
}
Value WriteUnsignedInt(VM& vm, Value self, Args args) {
  WriteNumber<std::uint32_t>(vm, This(vm, self), vm.ToUint32(Arg(args, 0)));
  return Value();
}
Value WriteFloat(VM& vm, Value self, Args args) {
  WriteNumber<float>(vm, This(vm, self), static_cast<float>(vm.ToNumber(Arg(args, 0))));
  return Value();
}
Value WriteDouble(VM& vm, Value self, Args args) {
  WriteNumber<double>(vm, This(vm, self), vm.ToNumber(Arg(args, 0)));
  return Value();
}
// The UTF-8 bytes are written with no length prefix.
Value WriteUtfBytes(VM& vm, Value self, Args args) {
  const std::string utf8 = Utf16ToUtf8(vm.ToText(NonNull(vm, args, 0, u"value")));
  Write(vm, This(vm, self), utf8.data(), utf8.size());
  return Value();
}
// A 16-bit length prefix, in the array's byte order, comes before the UTF-8 bytes. More than 65535
// bytes raises a RangeError before anything is written.
Value WriteUtf(VM& vm, Value self, Args args) {
  const std::string utf8 = Utf16ToUtf8(vm.ToText(NonNull(vm, args, 0, u"value")));
  if (utf8.size() > 65535) vm.ThrowError(ErrorType::kRangeError, 2006);
  ByteArrayObject* b = This(vm, self);
  WriteNumber<std::uint16_t>(vm, b, static_cast<std::uint16_t>(utf8.size()));
  Write(vm, b, utf8.data(), utf8.size());
  return Value();
}
// The UTF-16 character sets by name: 1 little-endian, 2 big-endian, 0 for other sets (which
// are read and written as UTF-8).
int Utf16Charset(VM& vm, const Value& charset) {
  // Only ASCII letters are lowered, so "UTF-16BE" matches "utf-16be".
  std::u16string name = vm.ToText(charset);
  for (char16_t& c : name)
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  if (name == u"unicode" || name == u"utf-16" || name == u"utf-16le") return 1;
  if (name == u"utf-16be" || name == u"unicodefffe") return 2;
  return 0;
}

// UTF-16 text from bytes, up to the first zero unit.
std::u16string DecodeUtf16(const std::uint8_t* data, std::size_t size, bool little_endian) {
  std::u16string text;
  // A trailing odd byte is ignored.
  for (std::size_t i = 0; i + 1 < size; i += 2) {
    const char16_t unit = little_endian ? static_cast<char16_t>(data[i] | (data[i + 1] << 8))
                                        : static_cast<char16_t>((data[i] << 8) | data[i + 1]);
    if (unit == 0) break;
    text.push_back(unit);
  }
  return text;
}

// Other character sets hand the same arguments to WriteUtfBytes, which writes argument 0 as UTF-8.
Value WriteMultiByte(VM& vm, Value self, Args args) {
  const Value& value = NonNull(vm, args, 0, u"value");
  const int utf16 = Utf16Charset(vm, NonNull(vm, args, 1, u"charSet"));
  if (utf16 == 0) return WriteUtfBytes(vm, self, args);
  const std::u16string text = vm.ToText(value);
  std::vector<std::uint8_t> data;
  // Each code unit becomes two bytes, ordered by the character set rather than the endian
  // property. No byte order mark is written.
  for (const char16_t unit : text) {
    const std::uint8_t low = static_cast<std::uint8_t>(unit), high = static_cast<std::uint8_t>(unit >> 8);
    data.push_back(utf16 == 1 ? low : high);
    data.push_back(utf16 == 1 ? high : low);
  }
  Write(vm, This(vm, self), data.data(), data.size());
  return Value();
}
// Copies bytes from source, starting at offset, to this array's position. A length of 0 means the
// rest of the source.
Value WriteBytes(VM& vm, Value self, Args args) {
  ByteArrayObject* b = This(vm, self);
  ByteArrayObject* source = This(vm, Arg(args, 0));
  const std::size_t offset = vm.ToUint32(Arg(args, 1));
  std::size_t length = vm.ToUint32(Arg(args, 2));
  if (offset > source->bytes.size()) vm.ThrowError(ErrorType::kRangeError, 2006);
  if (length == 0) length = source->bytes.size() - offset;
  if (length > source->bytes.size() - offset) vm.ThrowError(ErrorType::kRangeError, 2006);
  // Copying first lets an array write itself: the source range is read before Write can resize or
  // overwrite it.
  const std::vector<std::uint8_t> copy(source->bytes.begin() + offset,
                                       source->bytes.begin() + offset + length);
  Write(vm, b, copy.data(), copy.size());
  return Value();
}

// The byte is sign-extended, so 0xFF reads as -1 here and as 255 in readUnsignedByte.
Value ReadByte(VM& vm, Value self, Args) {
  std::int8_t v;
  Read(vm, This(vm, self), &v, 1);
  return Value::Int(v);
}
Value ReadUnsignedByte(VM& vm, Value self, Args) {
  std::uint8_t v;
  Read(vm, This(vm, self), &v, 1);
  return Value::Int(v);
}
Value ReadBoolean(VM& vm, Value self, Args) {
  std::uint8_t v;
  Read(vm, This(vm, self), &v, 1);
  return Value::Bool(v != 0);
}
Value ReadShort(VM& vm, Value self, Args) {
  return Value::Int(ReadNumber<std::int16_t>(vm, This(vm, self)));
}
Value ReadUnsignedShort(VM& vm, Value self, Args) {
  return Value::Int(ReadNumber<std::uint16_t>(vm, This(vm, self)));
}
Value ReadInt(VM& vm, Value self, Args) {
  return Value::Int(ReadNumber<std::int32_t>(vm, This(vm, self)));
}
Value ReadUnsignedInt(VM& vm, Value self, Args) {
  return Value::Uint(ReadNumber<std::uint32_t>(vm, This(vm, self)));
}
Value ReadFloat(VM& vm, Value self, Args) {
  return Value::Number(ReadNumber<float>(vm, This(vm, self)));
}
Value ReadDouble(VM& vm, Value self, Args) {
  return Value::Number(ReadNumber<double>(vm, This(vm, self)));
}
// Exactly length bytes are consumed. The text stops at the first zero byte, and a leading UTF-8
// byte order mark is dropped.
Value ReadUtfBytes(VM& vm, Value self, Args args) {
  ByteArrayObject* b = This(vm, self);
  const std::uint32_t length = vm.ToUint32(Arg(args, 0));
  std::string data(length, '\0');
  Read(vm, b, data.data(), length);
  const std::size_t nul = data.find('\0');
  if (nul != std::string::npos) data.resize(nul);
  if (data.size() >= 3 && data.compare(0, 3, "\xEF\xBB\xBF") == 0) data.erase(0, 3);
  return vm.Str(Utf8ToUtf16(data));
}
// Reads a 16-bit length in the array's byte order, then that many bytes as UTF-8.
Value ReadUtf(VM& vm, Value self, Args) {
  ByteArrayObject* b = This(vm, self);
  const std::uint16_t length = ReadNumber<std::uint16_t>(vm, b);
  const Value arg[] = {Value::Int(length)};
  return ReadUtfBytes(vm, self, arg);
}
// For UTF-16 the position advances by the full length even when decoding stops at a zero unit.
// Other character sets pass only the length argument on to ReadUtfBytes.
Value ReadMultiByte(VM& vm, Value self, Args args) {
  const int utf16 = Utf16Charset(vm, NonNull(vm, args, 1, u"charSet"));
  if (utf16 != 0) {
    ByteArrayObject* b = This(vm, self);
    std::vector<std::uint8_t> data(vm.ToUint32(Arg(args, 0)));
    Read(vm, b, data.data(), data.size());
    return vm.Str(DecodeUtf16(data.data(), data.size(), utf16 == 1));
  }
  return ReadUtfBytes(vm, self, args.subspan(0, std::min<std::size_t>(1, args.size())));
}
// Copies bytes from this array's position into target, starting at offset. A length of 0 means all
// available bytes, and target grows as needed.
Value ReadBytes(VM& vm, Value self, Args args) {
  ByteArrayObject* b = This(vm, self);
  ByteArrayObject* target = This(vm, Arg(args, 0));
  const std::size_t offset = vm.ToUint32(Arg(args, 1));
  std::size_t length = vm.ToUint32(Arg(args, 2));
  const std::size_t available = b->position >= b->bytes.size() ? 0 : b->bytes.size() - b->position;
  if (length == 0) length = available;
  if (length > available) vm.ThrowError(ErrorType::kEOFError, 2030);
  if (offset + length > kMaxBytes) vm.ThrowError(ErrorType::kError, 1000);
  if (offset + length > target->bytes.size()) target->bytes.resize(offset + length);
  // A zero length still enlarges target up to offset before returning, and the memcpy is skipped.
  if (length == 0) return Value();
  std::memcpy(target->bytes.data() + offset, b->bytes.data() + b->position, length);
  b->position += length;
  return Value();
}

// AMF version 0 or 3; other values are refused.
int ObjectEncodingArg(VM& vm, const Value& v) {
  const std::uint32_t version = vm.ToUint32(v);
  if (version != 0 && version != 3) vm.ThrowError(ErrorType::kArgumentError, 2008, {u"version"});
  return static_cast<int>(version);
}
Value ObjectEncoding(VM& vm, Value self, Args) {
  return Value::Int(This(vm, self)->object_encoding);
}
Value SetObjectEncoding(VM& vm, Value self, Args args) {
  This(vm, self)->object_encoding = ObjectEncodingArg(vm, Arg(args, 0));
  return Value();
}
// The default is shared through the VM and read only when new instances are allocated.
Value DefaultObjectEncoding(VM& vm, Value, Args) {
  return Value::Int(vm.default_object_encoding);
}
Value SetDefaultObjectEncoding(VM& vm, Value, Args args) {
  vm.default_object_encoding = ObjectEncodingArg(vm, Arg(args, 0));
  return Value();
}
// The value is serialized with this array's own encoding, starting at its position.
Value WriteObject(VM& vm, Value self, Args args) {
  ByteArrayObject* b = This(vm, self);
  WriteAmf(vm, self, b->bytes, b->position, Arg(args, 0), b->object_encoding);
  return Value();
}
Value ReadObject(VM& vm, Value self, Args) {
  ByteArrayObject* b = This(vm, self);
  return ReadAmf(vm, self, b->bytes, b->position, b->object_encoding);
}

Value Clear(VM& vm, Value self, Args) {
  ByteArrayObject* b = This(vm, self);
  b->bytes.clear();
  b->position = 0;
  return Value();
}

Value ToStringNative(VM& vm, Value self, Args) {
  ByteArrayObject* b = This(vm, self);
  // A UTF-16 byte order mark chooses UTF-16; otherwise the bytes are UTF-8.
  if (b->bytes.size() >= 2 &&
      ((b->bytes[0] == 0xFF && b->bytes[1] == 0xFE) || (b->bytes[0] == 0xFE && b->bytes[1] == 0xFF)))
    return vm.Str(DecodeUtf16(b->bytes.data() + 2, b->bytes.size() - 2, b->bytes[0] == 0xFF));
  // Without a UTF-16 mark, the bytes are decoded as UTF-8 after a leading UTF-8 mark is dropped.
  std::string data(b->bytes.begin(), b->bytes.end());
  if (data.size() >= 3 && data.compare(0, 3, "\xEF\xBB\xBF") == 0) data.erase(0, 3);
  return vm.Str(Utf8ToUtf16(data));
}

// A raw stream uses window bits -15, which means no zlib header; otherwise 15 expects one. Output
// is pulled in chunks of 16384 bytes.
bool Inflate(const std::vector<std::uint8_t>& in, std::vector<std::uint8_t>& out, bool raw) {
  z_stream stream{};
  if (inflateInit2(&stream, raw ? -15 : 15) != Z_OK) return false;
  stream.next_in = const_cast<Bytef*>(in.data());
  stream.avail_in = static_cast<uInt>(in.size());
  std::uint8_t buffer[16384];
  int rc;
  do {
    stream.next_out = buffer;
    stream.avail_out = sizeof buffer;
    rc = inflate(&stream, Z_NO_FLUSH);
    // A zlib error ends the loop with rc not equal to Z_STREAM_END, so the result is false.
    if (rc != Z_OK && rc != Z_STREAM_END) break;
    out.insert(out.end(), buffer, buffer + (sizeof buffer - stream.avail_out));
    // Inflation stops once the output passes kMaxBytes. Unless that chunk also ended the stream,
    // the result is false.
    if (out.size() > kMaxBytes) break;
  } while (rc != Z_STREAM_END);
  inflateEnd(&stream);
  // Success means the stream reached its end; input that is truncated or corrupt gives false.
  return rc == Z_STREAM_END;
}

bool Deflate(const std::vector<std::uint8_t>& in, std::vector<std::uint8_t>& out, bool raw) {
  z_stream stream{};
  if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, raw ? -15 : 15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    return false;
  // deflateBound sizes the output for the worst case, so a single Z_FINISH call completes the
  // stream.
  out.resize(deflateBound(&stream, static_cast<uLong>(in.size())));
  stream.next_in = const_cast<Bytef*>(in.data());
  stream.avail_in = static_cast<uInt>(in.size());
  stream.next_out = out.data();
  stream.avail_out = static_cast<uInt>(out.size());
  const int rc = deflate(&stream, Z_FINISH);
  // The output is trimmed to the bytes deflate actually produced.
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return rc == Z_STREAM_END;
}

// The algorithm argument of compress and uncompress: zlib (the default) or deflate; a
// name Flash does not know fails as an I/O error.
bool IsDeflate(VM& vm, Args args) {
  // With no argument the format is zlib.
  if (args.empty()) return false;
  const std::u16string algorithm = vm.ToText(NonNull(vm, args, 0, u"algorithm"));
  if (algorithm == u"deflate") return true;
  if (algorithm != u"zlib") vm.ThrowError(ErrorType::kIOError, 2058);
  return false;
}

// The bytes are replaced by the compressed form, and the position moves to its end.
Value Compress(VM& vm, Value self, Args args) {
  ByteArrayObject* b = This(vm, self);
  std::vector<std::uint8_t> out;
  Deflate(b->bytes, out, IsDeflate(vm, args));
  b->bytes = std::move(out);
  b->position = b->bytes.size();
  return Value();
}
Value Uncompress(VM& vm, Value self, Args args) {
  ByteArrayObject* b = This(vm, self);
  const bool deflate = IsDeflate(vm, args);
  // An empty array is left as it is, with no error.
  if (b->bytes.empty()) return Value();
  std::vector<std::uint8_t> out;
  // On failure the bytes stay unchanged and an IOError is raised; on success the position returns
  // to 0.
  if (!Inflate(b->bytes, out, deflate)) vm.ThrowError(ErrorType::kIOError, 2058);
  b->bytes = std::move(out);
  b->position = 0;
  return Value();
}
// deflate() and inflate() are compress and uncompress with the raw deflate format.
Value DeflateMethod(VM& vm, Value self, Args) {
  const Value arg[] = {vm.Str(u"deflate")};
  return Compress(vm, self, arg);
}
Value InflateMethod(VM& vm, Value self, Args) {
  const Value arg[] = {vm.Str(u"deflate")};
  return Uncompress(vm, self, arg);
}

}  // namespace

// The pointers address the object's own storage, so writes through them change the ByteArray. The
// byte order is captured at the moment of the call.
ByteArrayView ByteArrayOf(const Value& value) {
  if (!value.IsObject() || value.object->kind() != ObjectKind::kByteArray) return {};
  auto* b = static_cast<ByteArrayObject*>(value.object);
  return {&b->bytes, &b->position, b->little_endian};
}

void InstallByteArrayClass(VM& vm) {
  ClassObject* klass = vm.DefineClass(u"flash.utils", u"ByteArray", vm.object_class, AllocByteArray);
  vm.DefineAccessor(klass, u"length", Length, SetLength);
  vm.DefineAccessor(klass, u"position", Position, SetPosition);
  vm.DefineAccessor(klass, u"bytesAvailable", BytesAvailable, nullptr);
  vm.DefineAccessor(klass, u"endian", Endian, SetEndian);
  vm.DefineAccessor(klass, u"objectEncoding", ObjectEncoding, SetObjectEncoding);
  vm.DefineAccessor(klass, u"defaultObjectEncoding", DefaultObjectEncoding, SetDefaultObjectEncoding, true);
  const std::pair<const char16_t*, NativeFn> methods[] = {
      {u"writeByte", WriteByte},
      {u"writeBoolean", WriteBoolean},
      {u"writeShort", WriteShort},
      {u"writeInt", WriteInt},
      {u"writeUnsignedInt", WriteUnsignedInt},
      {u"writeFloat", WriteFloat},
      {u"writeDouble", WriteDouble},
      {u"writeUTF", WriteUtf},
      {u"writeUTFBytes", WriteUtfBytes},
      {u"writeMultiByte", WriteMultiByte},
      {u"writeBytes", WriteBytes},
      {u"readByte", ReadByte},
      {u"readUnsignedByte", ReadUnsignedByte},
      {u"readBoolean", ReadBoolean},
      {u"readShort", ReadShort},
      {u"readUnsignedShort", ReadUnsignedShort},
      {u"readInt", ReadInt},
      {u"readUnsignedInt", ReadUnsignedInt},
      {u"readFloat", ReadFloat},
      {u"readDouble", ReadDouble},
      {u"readUTF", ReadUtf},
      {u"readUTFBytes", ReadUtfBytes},
      {u"readMultiByte", ReadMultiByte},
      {u"readBytes", ReadBytes},
      {u"writeObject", WriteObject},
      {u"readObject", ReadObject},
      {u"clear", Clear},
      {u"toString", ToStringNative},
      {u"compress", Compress},
      {u"uncompress", Uncompress},
      {u"deflate", DeflateMethod},
      {u"inflate", InflateMethod},
  };
  for (const auto& [name, fn] : methods) vm.DefineProtoMethod(klass, name, fn, 1);
  // The Endian constants are exactly the two names SetEndian accepts.
  ClassObject* endian = vm.DefineClass(u"flash.utils", u"Endian", vm.object_class);
  vm.DefineConstant(endian, u"BIG_ENDIAN", vm.Str(u"bigEndian"));
  vm.DefineConstant(endian, u"LITTLE_ENDIAN", vm.Str(u"littleEndian"));
  InstallClassAliases(vm);
}

}  // namespace gleam::avm2
