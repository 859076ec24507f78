/*
 * Builds AVM1 action byte streams for tests. Each builder method appends one record to bytes_ and
 * returns the assembler, so calls chain. Records with a code of 0x80 or above go through Raw,
 * which writes a little-endian 16-bit body length before the body. Jump and If write a zero offset
 * and remember its position in branches_, and Label records the current byte position in labels_.
 * Records then resolves these on a copy, so a label may come before or after the branch that names
 * it. Nested blocks (function bodies, with, try) are separate assemblers whose resolved Records
 * are spliced in after the header.
 */
#include "tests/support/action_assembler.h"

#include <cstring>
#include <stdexcept>

namespace gleam::test_support {
namespace {

// Writes the low 16 bits little-endian and drops higher bits, so 0x12345 becomes the bytes 0x45,
// 0x23.
void PutU16(Bytes& out, std::size_t v) {
  out.push_back(static_cast<std::uint8_t>(v & 0xFF));
  out.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
}
// Little-endian: 0x01020304 is written as 04 03 02 01.
void PutU32(Bytes& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
// Appends the characters and then a zero terminator, so an empty string becomes a single zero
// byte.
void PutString(Bytes& out, const std::string& s) {
  out.insert(out.end(), s.begin(), s.end());
  out.push_back(0);
}

}  // namespace

ActionAssembler& ActionAssembler::Do(Op op) {
  bytes_.push_back(static_cast<std::uint8_t>(op));
  return *this;
}

// Below 0x80 only the code byte is written and body is ignored. From 0x80 up, the length is
// body.size() as 16 bits. The length covers only the body passed here, so DefineFunction, With and
// Try can append their code after the header with RawBytes.
ActionAssembler& ActionAssembler::Raw(std::uint8_t code, const Bytes& body) {
  bytes_.push_back(code);
  if (code >= 0x80) {
    PutU16(bytes_, body.size());
    bytes_.insert(bytes_.end(), body.begin(), body.end());
  }
  return *this;
}

// Appends the bytes verbatim with no code or length, for splicing resolved blocks or writing
// malformed streams.
ActionAssembler& ActionAssembler::RawBytes(const Bytes& bytes) {
  bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
  return *this;
}

// One Push record whose body holds each value, in the order given, as a type byte followed by its
// payload.
ActionAssembler& ActionAssembler::Push(std::vector<PushValue> values) {
  Bytes body;
  for (const PushValue& v : values) {
    switch (v.kind) {
      case PushValue::Kind::kString:
        body.push_back(0);
        PutString(body, v.text);
        break;
      case PushValue::Kind::kFloat: {
        body.push_back(1);
        // Float values are narrowed to single precision and stored as their IEEE bits,
        // little-endian.
        const float f = static_cast<float>(v.number);
        std::uint32_t bits;
        std::memcpy(&bits, &f, 4);
        PutU32(body, bits);
        break;
      }
      case PushValue::Kind::kNull: body.push_back(2); break;
      case PushValue::Kind::kUndefined: body.push_back(3); break;
      case PushValue::Kind::kRegister:
        body.push_back(4);
        body.push_back(static_cast<std::uint8_t>(v.index));
        break;
      case PushValue::Kind::kBoolean:
        body.push_back(5);
        body.push_back(v.number != 0 ? 1 : 0);
        break;
      case PushValue::Kind::kDouble: {
        body.push_back(6);
        std::uint64_t bits;
        // Written as the high 32-bit word first, each word little-endian, so 1.0 (bits
        // 0x3FF0000000000000) becomes 00 00 F0 3F 00 00 00 00.
        std::memcpy(&bits, &v.number, 8);
        PutU32(body, static_cast<std::uint32_t>(bits >> 32));
        PutU32(body, static_cast<std::uint32_t>(bits));
        break;
      }
      case PushValue::Kind::kInt:
        body.push_back(7);
        // Truncated to a 32-bit signed int, so -1 is written as FF FF FF FF.
        PutU32(body, static_cast<std::uint32_t>(static_cast<std::int32_t>(v.number)));
        break;
      case PushValue::Kind::kConstant:
        // Indexes below 256 use the one-byte form and larger ones the 16-bit form, so 300 becomes
        // type 9 followed by 2C 01.
        if (v.index < 256) {
          body.push_back(8);
          body.push_back(static_cast<std::uint8_t>(v.index));
        } else {
          body.push_back(9);
          PutU16(body, static_cast<std::size_t>(v.index));
        }
        break;
    }
  }
  return Raw(0x96, body);
}

// The body is the 16-bit string count followed by each string, zero-terminated.
ActionAssembler& ActionAssembler::ConstantPool(const std::vector<std::string>& strings) {
  Bytes body;
  PutU16(body, strings.size());
  for (const std::string& s : strings) PutString(body, s);
  return Raw(0x88, body);
}

ActionAssembler& ActionAssembler::StoreRegister(int r) {
  return Raw(0x87, {static_cast<std::uint8_t>(r)});
}

// Stores the current end of bytes_ as the label's position. Defining the same name again keeps the
// last position.
ActionAssembler& ActionAssembler::Label(const std::string& name) {
  labels_[name] = bytes_.size();
  return *this;
}

// Writes the record with a zero 16-bit offset. It notes that the offset sits in the last two bytes
// and counts from the end of this record.
ActionAssembler& ActionAssembler::Jump(const std::string& label) {
  Raw(0x99, {0, 0});
  branches_.push_back({bytes_.size() - 2, bytes_.size(), label});
  return *this;
}

// Uses the same placeholder scheme as Jump, for the conditional branch record.
ActionAssembler& ActionAssembler::If(const std::string& label) {
  Raw(0x9D, {0, 0});
  branches_.push_back({bytes_.size() - 2, bytes_.size(), label});
  return *this;
}

ActionAssembler& ActionAssembler::GotoFrame(int frame) {
  Bytes body;
  PutU16(body, static_cast<std::size_t>(frame));
  return Raw(0x81, body);
}

ActionAssembler& ActionAssembler::GoToLabel(const std::string& label) {
  Bytes body;
  PutString(body, label);
  return Raw(0x8C, body);
}

// Bit 0 of the flag byte is play, and bit 1 is set when scene_bias is non-zero. The bias is
// appended only in that case, so a bias of 0 gives a one-byte body.
ActionAssembler& ActionAssembler::GotoFrame2(bool play, int scene_bias) {
  Bytes body{static_cast<std::uint8_t>((play ? 1 : 0) | (scene_bias ? 2 : 0))};
  if (scene_bias) PutU16(body, static_cast<std::size_t>(scene_bias));
  return Raw(0x9F, body);
}

ActionAssembler& ActionAssembler::SetTarget(const std::string& target) {
  Bytes body;
  PutString(body, target);
  return Raw(0x8B, body);
}

ActionAssembler& ActionAssembler::GetUrl(const std::string& url, const std::string& target) {
  Bytes body;
  PutString(body, url);
  PutString(body, target);
  return Raw(0x83, body);
}

ActionAssembler& ActionAssembler::GetUrl2(int flags) {
  return Raw(0x9A, {static_cast<std::uint8_t>(flags)});
}

// The body is the 16-bit frame number followed by the skip count truncated to one byte.
ActionAssembler& ActionAssembler::WaitForFrame(int frame, int skip) {
  Bytes body;
  PutU16(body, static_cast<std::size_t>(frame));
  body.push_back(static_cast<std::uint8_t>(skip));
  return Raw(0x8A, body);
}

// The body is resolved first so its size is known, and that size ends the header. The record's
// length covers the header alone, and the code follows through RawBytes. Labels in the body
// resolve only against the body's own labels.
ActionAssembler& ActionAssembler::DefineFunction(const std::string& name,
                                                 const std::vector<std::string>& params,
                                                 const ActionAssembler& body) {
  const Bytes code = body.Records();
  Bytes header;
  PutString(header, name);
  PutU16(header, params.size());
  for (const std::string& p : params) PutString(header, p);
  PutU16(header, code.size());
  Raw(0x9B, header);
  return RawBytes(code);
}

ActionAssembler& ActionAssembler::DefineFunction2(const std::string& name,
                                                  const std::vector<Function2Param>& params,
                                                  int register_count, std::uint16_t flags,
                                                  const ActionAssembler& body) {
  const Bytes code = body.Records();
  Bytes header;
  PutString(header, name);
  PutU16(header, params.size());
  // The register count is truncated to one byte and the flags are written as 16 bits. Each
  // parameter is its register byte followed by its name.
  header.push_back(static_cast<std::uint8_t>(register_count));
  PutU16(header, flags);
  for (const Function2Param& p : params) {
    header.push_back(static_cast<std::uint8_t>(p.register_index));
    PutString(header, p.name);
  }
  PutU16(header, code.size());
  Raw(0x8E, header);
  return RawBytes(code);
}

ActionAssembler& ActionAssembler::With(const ActionAssembler& body) {
  const Bytes code = body.Records();
  Bytes header;
  PutU16(header, code.size());
  Raw(0x94, header);
  return RawBytes(code);
}

// A missing block adds no bytes and a size of 0. Flag bits: 1 when a handler is given, 2 when a
// cleanup is given, 4 when catch_register is 0 or more. In that last case the catch target is a
// register byte, otherwise catch_name zero-terminated. The blocks follow in the order body,
// handler, cleanup.
ActionAssembler& ActionAssembler::Try(const TryBlocks& blocks) {
  const Bytes body = blocks.body ? blocks.body->Records() : Bytes{};
  const Bytes handler = blocks.handler ? blocks.handler->Records() : Bytes{};
  const Bytes cleanup = blocks.cleanup ? blocks.cleanup->Records() : Bytes{};
  Bytes header;
  std::uint8_t flags = 0;
  if (blocks.handler) flags |= 1;
  if (blocks.cleanup) flags |= 2;
  if (blocks.catch_register >= 0) flags |= 4;
  header.push_back(flags);
  PutU16(header, body.size());
  PutU16(header, handler.size());
  PutU16(header, cleanup.size());
  if (blocks.catch_register >= 0) {
    header.push_back(static_cast<std::uint8_t>(blocks.catch_register));
  } else {
    PutString(header, blocks.catch_name);
  }
  Raw(0x8F, header);
  RawBytes(body);
  RawBytes(handler);
  return RawBytes(cleanup);
}

// Patches a copy, so bytes_ is unchanged and this can be called repeatedly. The offset is the
// label position minus the end of the branch: a label at 5 with a branch ending at 12 gives -7,
// written F9 FF. An undefined label throws runtime_error.
Bytes ActionAssembler::Records() const {
  Bytes out = bytes_;
  for (const Branch& b : branches_) {
    const auto it = labels_.find(b.label);
    if (it == labels_.end()) throw std::runtime_error("unknown label " + b.label);
    const auto offset = static_cast<std::int32_t>(it->second) - static_cast<std::int32_t>(b.after);
    out[b.offset_position] = static_cast<std::uint8_t>(offset & 0xFF);
    out[b.offset_position + 1] = static_cast<std::uint8_t>((offset >> 8) & 0xFF);
  }
  return out;
}

// Appends one zero byte, the End code, after the resolved records.
Bytes ActionAssembler::Build() const {
  Bytes out = Records();
  out.push_back(0);
  return out;
}

}  // namespace gleam::test_support
