/*
 * Writes an animated PNG in two passes. Each AddPicture turns the picture into packed RGB or RGBA
 * rows, finds the rectangle changed since the previous picture, filters and deflates that
 * rectangle, and appends its fcTL and data chunks to a spool file. Finish then writes IHDR and
 * acTL, which need the final frame count, copies the spooled chunks after them, ends with IEND,
 * and commits everything through an OutputFile. fcTL and fdAT chunks share one sequence counter;
 * IDAT chunks carry none. previous_ and current_ swap after each picture, so the last picture
 * stays available for comparison.
 */
#include "converter/animation/apng_writer.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <numeric>
#include <vector>

#include "converter/animation/animation_error.h"
#include "converter/animation/picture_pixels.h"
#include "converter/animation/spool_file.h"
#include "platform/files/output_file.h"
#include "platform/platform_error.h"

namespace gleam::animation {

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::array<std::uint8_t, 8> kSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// Image data is cut into chunks of at most this many bytes.
constexpr std::size_t kChunkData = 1 << 18;

// Big-endian, as every PNG integer is.
void PutU32(Bytes& out, std::uint32_t value) {
  out.push_back(static_cast<std::uint8_t>(value >> 24));
  out.push_back(static_cast<std::uint8_t>(value >> 16));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
  out.push_back(static_cast<std::uint8_t>(value));
}

void PutU16(Bytes& out, std::uint16_t value) {
  out.push_back(static_cast<std::uint8_t>(value >> 8));
  out.push_back(static_cast<std::uint8_t>(value));
}

// One chunk: length, type, data, CRC of type and data.
void PutChunk(Bytes& out, const char (&type)[5], std::span<const std::uint8_t> head,
              std::span<const std::uint8_t> data = {}) {
  // The length counts head and data only, not the type or the CRC.
  PutU32(out, static_cast<std::uint32_t>(head.size() + data.size()));
  const std::size_t type_at = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), head.begin(), head.end());
  out.insert(out.end(), data.begin(), data.end());
  // type_at marks where the type starts, so the CRC covers the four type bytes, the head and the
  // data, and leaves out the length.
  uLong crc = crc32(0L, out.data() + type_at, static_cast<uInt>(out.size() - type_at));
  PutU32(out, static_cast<std::uint32_t>(crc));
}

int Paeth(int a, int b, int c) {
  // Picks whichever of left, up and upper-left is closest to left + up - upper-left; ties prefer
  // left, then up. Example: a=10, b=20, c=15 gives p=15, pa=5, pb=5, pc=0, so c is returned.
  const int p = a + b - c;
  const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  if (pa <= pb && pa <= pc) return a;
  return pb <= pc ? b : c;
}

// Filters one row with each of the five filters and keeps the one whose bytes, read as signed,
// sum to the least: the usual heuristic for true-colour pictures.
void FilterRow(const std::uint8_t* row, const std::uint8_t* above, std::size_t length, int channels,
               std::array<Bytes, 5>& trial, Bytes& out) {
  long best_sum = -1;
  int best = 0;
  for (int filter = 0; filter < 5; ++filter) {
    Bytes& f = trial[static_cast<std::size_t>(filter)];
    f.resize(length);
    long sum = 0;
    for (std::size_t i = 0; i < length; ++i) {
      // Left bytes before the row's first pixel count as zero, and so do up and corner when there
      // is no row above.
      const int left =
          i >= static_cast<std::size_t>(channels) ? row[i - static_cast<std::size_t>(channels)] : 0;
      const int up = above ? above[i] : 0;
      const int corner = above && i >= static_cast<std::size_t>(channels)
                             ? above[i - static_cast<std::size_t>(channels)]
                             : 0;
      int predicted = 0;
      switch (filter) {
        case 1: predicted = left; break;
        case 2: predicted = up; break;
        case 3: predicted = (left + up) / 2; break;
        case 4: predicted = Paeth(left, up, corner); break;
        default: break;
      }
      const auto value = static_cast<std::uint8_t>(row[i] - predicted);
      f[i] = value;
      // Each byte counts as its distance from zero when read as signed, so 250 counts as 6 and 3
      // counts as 3.
      sum += value < 128 ? value : 256 - value;
    }
    // Strict less-than keeps the lowest-numbered filter on a tie; the first filter always sets the
    // initial best.
    if (best_sum < 0 || sum < best_sum) {
      best_sum = sum;
      best = filter;
    }
  }
  // Each filtered row starts with its filter-type byte.
  out.push_back(static_cast<std::uint8_t>(best));
  const Bytes& chosen = trial[static_cast<std::size_t>(best)];
  out.insert(out.end(), chosen.begin(), chosen.end());
}

class Deflater {
 public:
  Deflater() {
    // One stream at compression level 6 is set up once per writer.
    if (deflateInit(&stream_, 6) != Z_OK) throw AnimationError("zlib could not be set up.");
  }
  ~Deflater() { deflateEnd(&stream_); }
  Deflater(const Deflater&) = delete;
  Deflater& operator=(const Deflater&) = delete;

  // The zlib stream of `data`.
  Bytes Compress(const Bytes& data) {
    // Resetting lets every picture reuse this one stream instead of setting zlib up again.
    if (deflateReset(&stream_) != Z_OK) throw AnimationError("zlib could not be reset.");
    // deflateBound sizes the buffer for the worst case, so a single Z_FINISH call must finish the
    // stream; anything else is an error. The unused tail is trimmed afterwards.
    Bytes out(deflateBound(&stream_, static_cast<uLong>(data.size())));
    stream_.next_in = const_cast<Bytef*>(data.data());
    stream_.avail_in = static_cast<uInt>(data.size());
    stream_.next_out = out.data();
    stream_.avail_out = static_cast<uInt>(out.size());
    if (deflate(&stream_, Z_FINISH) != Z_STREAM_END)
      throw AnimationError("zlib could not compress a picture.");
    out.resize(out.size() - stream_.avail_out);
    return out;
  }

 private:
  z_stream stream_{};
};

class ApngWriter final : public AnimationWriter {
 public:
  ApngWriter(const std::string& path, const AnimationOptions& options)
      : path_(path), options_(options), channels_(options.alpha ? 4 : 3) {
    // Checked here so that the stride arithmetic and the 32-bit IHDR fields only ever see sizes
    // between 1 and kMaxBitmapSide.
    if (options.width < 1 || options.height < 1 || options.width > imaging::kMaxBitmapSide ||
        options.height > imaging::kMaxBitmapSide)
      throw AnimationError("An animated PNG needs a picture size of at least 1x1.");
    if (options.loop_count < 0) throw AnimationError("The loop count must not be negative.");
  }

  void AddPicture(const imaging::Bitmap& picture, std::span<const std::uint8_t> alpha,
                  Seconds duration) override {
    CheckPicture(picture, alpha, options_.width, options_.height);
    // Caps the count at 2^31 - 1 pictures.
    if (frames_ == 0x7FFFFFFF) throw AnimationError("An animated PNG holds at most 2^31 - 1 pictures.");
    ToRgbRows(picture, alpha, options_.alpha, current_);
    // An unchanged picture still takes a frame (1x1 at the origin): the frame carries its delay.
    const PictureRect rect = frames_ == 0
                          ? PictureRect{0, 0, options_.width, options_.height}
                          : ChangedRect(previous_, current_, options_.width, options_.height, channels_)
                              .value_or(PictureRect{0, 0, 1, 1});
    Bytes chunks;
    FrameControl(chunks, rect, duration);
    FrameData(chunks, rect);
    spool_.Write(chunks);
    // After the swap, previous_ holds this picture and current_ becomes scratch space for the next
    // one.
    std::swap(previous_, current_);
    ++frames_;
  }

  bool Finish() override {
    // With no pictures no file is made; the spooled data goes with the writer.
    if (frames_ == 0) return false;
    Bytes head(kSignature.begin(), kSignature.end());
    Bytes ihdr;
    PutU32(ihdr, static_cast<std::uint32_t>(options_.width));
    PutU32(ihdr, static_cast<std::uint32_t>(options_.height));
    // Bit depth 8, colour type 6 (RGBA) or 2 (RGB), then the default compression, filter and
    // interlace methods.
    ihdr.insert(ihdr.end(), {8, static_cast<std::uint8_t>(options_.alpha ? 6 : 2), 0, 0, 0});
    PutChunk(head, "IHDR", ihdr);
    // acTL: number of frames, number of plays (0 = forever).
    Bytes actl;
    PutU32(actl, frames_);
    PutU32(actl, static_cast<std::uint32_t>(options_.loop_count));
    PutChunk(head, "acTL", actl);
    Bytes tail;
    PutChunk(tail, "IEND", {});
    try {
      platform::OutputFile output(path_);
      output.Write(std::as_bytes(std::span(head)));
      spool_.CopyTo(output);
      output.Write(std::as_bytes(std::span(tail)));
      output.Commit();
    } catch (const platform::PlatformError& error) {
      throw AnimationError(error.what());
    }
    return true;
  }

 private:
  // fcTL: sequence number, size, offset, delay as a fraction, dispose none, blend source.
  void FrameControl(Bytes& out, const PictureRect& rect, Seconds duration) {
    Bytes fctl;
    // fcTL takes the next number from the counter that fdAT chunks also use.
    PutU32(fctl, sequence_++);
    PutU32(fctl, static_cast<std::uint32_t>(rect.width));
    PutU32(fctl, static_cast<std::uint32_t>(rect.height));
    PutU32(fctl, static_cast<std::uint32_t>(rect.x));
    PutU32(fctl, static_cast<std::uint32_t>(rect.y));
    const auto [numerator, denominator] = DelayFraction(duration);
    PutU16(fctl, numerator);
    PutU16(fctl, denominator);
    fctl.push_back(0);  // APNG_DISPOSE_OP_NONE
    fctl.push_back(0);  // APNG_BLEND_OP_SOURCE
    PutChunk(out, "fcTL", fctl);
  }

  // The delay exactly when it fits two 16-bit numbers, else in milliseconds with the rounding
  // error carried to the next picture.
  std::pair<std::uint16_t, std::uint16_t> DelayFraction(Seconds duration) {
    std::int64_t divisor = std::gcd(duration.numerator, duration.denominator);
    // gcd is zero only when both parts are zero; a divisor of 1 avoids dividing by zero.
    if (divisor == 0) divisor = 1;
    const std::int64_t numerator = duration.numerator / divisor, denominator = duration.denominator / divisor;
    // Called for every picture, even when the exact fraction is used, so the millisecond total
    // stays in step with all earlier pictures.
    const std::int64_t milliseconds = elapsed_.Add(duration);
    if (numerator <= 0xFFFF && denominator <= 0xFFFF)
      return {static_cast<std::uint16_t>(numerator), static_cast<std::uint16_t>(denominator)};
    // Example: 1/70000 s does not fit 16 bits and becomes whole milliseconds over 1000, mostly 0
    // with a 1 whenever the carried total reaches the next millisecond. Values are clamped to
    // 65535 ms.
    return {static_cast<std::uint16_t>(std::clamp<std::int64_t>(milliseconds, 0, 0xFFFF)), 1000};
  }

  // The first picture's data is the default image (IDAT); later ones are fdAT chunks, each
  // starting with its sequence number.
  void FrameData(Bytes& out, const PictureRect& rect) {
    const std::size_t stride = static_cast<std::size_t>(options_.width) * static_cast<std::size_t>(channels_);
    const std::size_t length = static_cast<std::size_t>(rect.width) * static_cast<std::size_t>(channels_);
    filtered_.clear();
    for (int y = rect.y; y < rect.y + rect.height; ++y) {
      const std::uint8_t* row = current_.data() + static_cast<std::size_t>(y) * stride +
                                static_cast<std::size_t>(rect.x) * static_cast<std::size_t>(channels_);
      // The rectangle's first row is filtered with no row above; each later row uses the row
      // directly above it inside the same rectangle.
      FilterRow(row, y > rect.y ? row - stride : nullptr, length, channels_, trial_, filtered_);
    }
    const Bytes compressed = deflater_.Compress(filtered_);
    // The compressed data is split into pieces of at most kChunkData bytes, and each piece becomes
    // its own chunk.
    for (std::size_t at = 0; at < compressed.size(); at += kChunkData) {
      std::span<const std::uint8_t> piece(compressed.data() + at,
                                          std::min(kChunkData, compressed.size() - at));
      if (frames_ == 0) {
        // Only the first picture uses IDAT, making it the file's default image.
        PutChunk(out, "IDAT", piece);
      } else {
        Bytes sequence;
        PutU32(sequence, sequence_++);
        PutChunk(out, "fdAT", sequence, piece);
      }
    }
  }

  std::string path_;
  AnimationOptions options_;
  int channels_;
  std::uint32_t frames_ = 0;
  std::uint32_t sequence_ = 0;
  // Counts milliseconds, the unit of the fallback delay.
  ElapsedTime elapsed_{1000};
  Bytes previous_, current_, filtered_;
  std::array<Bytes, 5> trial_;
  Deflater deflater_;
  SpoolFile spool_;
};

}  // namespace

std::unique_ptr<AnimationWriter> OpenApngWriter(const std::string& path, const AnimationOptions& options) {
  return std::make_unique<ApngWriter>(path, options);
}

}  // namespace gleam::animation
