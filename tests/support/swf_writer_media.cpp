/*
 * Encodes sound, video and SymbolClass tag bodies for RawTag. Format and Info write the shared
 * sound-format byte and SOUNDINFO record with a SwfBitWriter. DefineSound and VideoFrame take the
 * header bytes and then append their payload unchanged. No field is range-checked.
 */
#include "tests/support/swf_writer_media.h"

#include "tests/support/swf_bit_writer.h"

namespace gleam::test_support {
namespace {

// Four bits of format, two of rate, then the size and channel bits form exactly one byte.
void Format(SwfBitWriter& w, const SwfSoundFormat& f) {
  w.Bits(static_cast<std::uint32_t>(f.format), 4);
  w.Bits(static_cast<std::uint32_t>(f.rate_code), 2);
  w.Bits(f.sixteen_bit ? 1 : 0, 1);
  w.Bits(f.stereo ? 1 : 0, 1);
}

void Info(SwfBitWriter& w, const SwfSoundInfo& info) {
  // Two reserved bits, then the sync and presence flags. The optional fields follow in the order
  // in point, out point, loops and envelope, whatever order the flags are in.
  w.Bits(0, 2);
  w.Bits(info.sync_stop, 1);
  w.Bits(info.no_multiple, 1);
  w.Bits(!info.envelope.empty(), 1);
  w.Bits(info.loops.has_value(), 1);
  w.Bits(info.out_point.has_value(), 1);
  w.Bits(info.in_point.has_value(), 1);
  if (info.in_point) w.U32(*info.in_point);
  if (info.out_point) w.U32(*info.out_point);
  if (info.loops) w.U16(*info.loops);
  if (!info.envelope.empty()) {
    // The envelope point count is one byte.
    w.U8(static_cast<std::uint32_t>(info.envelope.size()));
    for (const auto& p : info.envelope) {
      w.U32(p.position);
      w.U16(p.left);
      w.U16(p.right);
    }
  }
}

void Append(Bytes& out, const Bytes& data) {
  out.insert(out.end(), data.begin(), data.end());
}

}  // namespace

Bytes EncodeDefineSound(std::uint16_t id, const SwfSoundFormat& format, std::uint32_t sample_count,
                        const Bytes& data) {
  SwfBitWriter w;
  w.U16(id);
  Format(w, format);
  w.U32(sample_count);
  // Take ends the bit-written part before the raw sound data is appended.
  Bytes out = w.Take();
  Append(out, data);
  return out;
}

Bytes EncodeStartSound(std::uint16_t id, const SwfSoundInfo& info) {
  SwfBitWriter w;
  w.U16(id);
  Info(w, info);
  return w.Take();
}

Bytes EncodeStartSound2(const std::string& class_name, const SwfSoundInfo& info) {
  SwfBitWriter w;
  // The class name is written null-terminated.
  for (char c : class_name) w.U8(static_cast<std::uint8_t>(c));
  w.U8(0);
  Info(w, info);
  return w.Take();
}

Bytes EncodeSoundStreamHead(const SwfSoundFormat& format, std::uint16_t samples_per_block,
                            std::int16_t latency_seek) {
  SwfBitWriter w;
  // The playback byte has four reserved zero bits followed by the rate, size and channel bits.
  // Format then writes the same format as the stream byte.
  w.Bits(0, 4);
  w.Bits(static_cast<std::uint32_t>(format.rate_code), 2);
  w.Bits(format.sixteen_bit ? 1 : 0, 1);
  w.Bits(format.stereo ? 1 : 0, 1);
  Format(w, format);
  w.U16(samples_per_block);
  // The latency seek field is present only for format 2 (MP3).
  if (format.format == 2) w.U16(static_cast<std::uint16_t>(latency_seek));
  return w.Take();
}

Bytes EncodeDefineVideoStream(std::uint16_t id, std::uint16_t frames, std::uint16_t width,
                              std::uint16_t height, int deblocking, bool smoothing, int codec) {
  SwfBitWriter w;
  w.U16(id);
  w.U16(frames);
  w.U16(width);
  w.U16(height);
  // Four reserved bits, three bits of deblocking and a smoothing bit form one byte, followed by
  // the codec ID byte.
  w.Bits(0, 4);
  w.Bits(static_cast<std::uint32_t>(deblocking), 3);
  w.Bits(smoothing ? 1 : 0, 1);
  w.U8(static_cast<std::uint32_t>(codec));
  return w.Take();
}

Bytes EncodeVideoFrame(std::uint16_t id, std::uint16_t frame, const Bytes& data) {
  SwfBitWriter w;
  w.U16(id);
  w.U16(frame);
  Bytes out = w.Take();
  Append(out, data);
  return out;
}

Bytes EncodeSymbolClass(std::uint16_t id, const std::string& name) {
  SwfBitWriter w;
  // The symbol count is always 1, followed by the ID and the null-terminated name.
  w.U16(1);
  w.U16(id);
  for (char c : name) w.U8(static_cast<std::uint8_t>(c));
  w.U8(0);
  return w.Take();
}

}  // namespace gleam::test_support
