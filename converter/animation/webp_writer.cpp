/*
 * Writes an animated WebP by encoding each picture's changed rectangle with libwebp and appending
 * it as an ANMF chunk to a SpoolFile. AddPicture compares the picture with the previous one: an
 * equal picture only extends the last frame's duration in place, while a different one becomes a
 * new frame. Finish writes the RIFF header with its VP8X and ANIM chunks to the target path, then
 * copies the spooled frames after it. Frames can only be written once Finish's total size is
 * known, which is why they are spooled first.
 */
#include "converter/animation/webp_writer.h"

#include <webp/encode.h>

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

#include "converter/animation/animation_error.h"
#include "converter/animation/frame_time.h"
#include "converter/animation/picture_pixels.h"
#include "converter/animation/spool_file.h"
#include "platform/files/output_file.h"
#include "platform/platform_error.h"

namespace gleam::animation {

namespace {

using Bytes = std::vector<std::uint8_t>;

// The frame duration field has three bytes, so longer durations are clamped and equal pictures
// stop lengthening a frame past this limit.
constexpr std::int64_t kMaxFrameMilliseconds = 0xFFFFFF;  // ANMF's 24-bit duration
constexpr std::uint8_t kNoBlendNoDispose = 0x02;

// Writes the low `bytes` bytes of value in little-endian order; for example, 300 with 3 bytes
// gives 2C 01 00.
void PutLE(Bytes& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// A RIFF chunk head is the four-character code followed by a 32-bit little-endian payload size.
void PutChunkHead(Bytes& out, std::string_view fourcc, std::size_t size) {
  out.insert(out.end(), fourcc.begin(), fourcc.end());
  PutLE(out, static_cast<std::uint32_t>(size), 4);
}

std::uint32_t ReadLE32(const std::uint8_t* at) {
  return static_cast<std::uint32_t>(at[0]) | static_cast<std::uint32_t>(at[1]) << 8 |
         static_cast<std::uint32_t>(at[2]) << 16 | static_cast<std::uint32_t>(at[3]) << 24;
}

// The image chunks (ALPH, VP8, VP8L) of a still WebP file, as an ANMF frame carries them.
Bytes ImageChunks(const std::uint8_t* file, std::size_t size) {
  // The 12-byte RIFF header must be present before any chunks are walked.
  if (size < 12 || std::memcmp(file, "RIFF", 4) != 0 || std::memcmp(file + 8, "WEBP", 4) != 0)
    throw AnimationError("libwebp gave no WebP picture.");
  Bytes chunks;
  std::size_t at = 12;
  while (at + 8 <= size) {
    const std::size_t length = ReadLE32(file + at + 4);
    // Each chunk is an 8-byte head plus its payload padded to an even length; for example, a
    // length of 5 takes 14 bytes.
    const std::size_t padded = 8 + length + (length & 1);
    if (at + padded > size) throw AnimationError("libwebp gave a cut-short WebP picture.");
    const std::string_view fourcc(reinterpret_cast<const char*>(file + at), 4);
    // Other chunks, such as a VP8X that libwebp may write, are dropped, because the animation has
    // its own header.
    if (fourcc == "ALPH" || fourcc == "VP8 " || fourcc == "VP8L")
      chunks.insert(chunks.end(), file + at, file + at + padded);
    at += padded;
  }
  if (chunks.empty()) throw AnimationError("libwebp gave a WebP picture without image data.");
  return chunks;
}

// Each picture is encoded on its own as the rectangle that changed since the one before (at an
// even offset, as the format asks) and written as an ANMF frame into a temporary file, so that
// memory stays flat however long the animation. A picture equal to the one before lengthens
// that one's frame.
class WebpWriter final : public AnimationWriter {
 public:
  WebpWriter(const std::string& path, const AnimationOptions& options)
      : path_(path), options_(options), channels_(options.alpha ? 4 : 3) {
    if (options.width < 1 || options.height < 1 || options.width > WEBP_MAX_DIMENSION ||
        options.height > WEBP_MAX_DIMENSION)
      throw AnimationError("An animated WebP holds pictures of 1x1 to 16383x16383.");
    if (options.loop_count < 0 || options.loop_count > 0xFFFF)
      throw AnimationError("An animated WebP plays 0 (forever) to 65535 times.");
    if (options.quality < 0 || options.quality > 100) throw AnimationError("The WebP quality is 0 to 100.");
    if (!WebPConfigInit(&config_)) throw AnimationError("libwebp does not match its headers.");
    config_.lossless = options.lossless ? 1 : 0;
    config_.quality = options.lossless ? 75.0f : static_cast<float>(options.quality);
    config_.method = 4;
    config_.thread_level = 1;
    if (!WebPValidateConfig(&config_)) throw AnimationError("libwebp refused the encoding choices.");
  }

  void AddPicture(const imaging::Bitmap& picture, std::span<const std::uint8_t> alpha,
                  Seconds duration) override {
    CheckPicture(picture, alpha, options_.width, options_.height);
    ToRgbRows(picture, alpha, options_.alpha, current_);
    // The returned value is used as this picture's display time in milliseconds.
    const std::int64_t milliseconds = elapsed_.Add(duration);
    // The first picture is always written whole; after that ChangedRect gives no rectangle when
    // nothing changed.
    std::optional<PictureRect> rect =
        frames_ == 0 ? PictureRect{0, 0, options_.width, options_.height}
                     : ChangedRect(previous_, current_, options_.width, options_.height, channels_);
    // If adding the time would exceed the 24-bit limit, a picture equal to the last one instead
    // becomes a new 1x1 frame at the origin that carries its time.
    if (!rect && last_milliseconds_ + milliseconds <= kMaxFrameMilliseconds) {
      Lengthen(milliseconds);
      return;
    }
    if (!rect) rect = PictureRect{0, 0, 1, 1};
    // Frames sit at even offsets: the rectangle grows left and up by a pixel where needed.
    rect->width += rect->x & 1;
    rect->height += rect->y & 1;
    rect->x &= ~1;
    rect->y &= ~1;
    WriteFrame(*rect, std::min(milliseconds, kMaxFrameMilliseconds));
    // previous_ now holds the picture just written, and current_'s old contents are overwritten on
    // the next call.
    std::swap(previous_, current_);
    ++frames_;
  }

  bool Finish() override {
    if (frames_ == 0) return false;
    Bytes head;
    // "WEBP" takes 4 bytes, VP8X takes 8 + 10 and ANIM takes 8 + 6, and the spooled ANMF chunks
    // follow them.
    const std::size_t riff_size = 4 + (8 + 10) + (8 + 6) + static_cast<std::size_t>(spool_.size());
    if (riff_size > 0xFFFFFFFEu) throw AnimationError("An animated WebP holds at most 4 GiB.");
    head.insert(head.end(), {'R', 'I', 'F', 'F'});
    PutLE(head, static_cast<std::uint32_t>(riff_size), 4);
    head.insert(head.end(), {'W', 'E', 'B', 'P'});
    PutChunkHead(head, "VP8X", 10);
    head.push_back(static_cast<std::uint8_t>(0x02 | (options_.alpha ? 0x10 : 0)));  // animation, alpha
    PutLE(head, 0, 3);
    // Canvas width and height are stored minus one, so 1 to 16384 fits in three bytes.
    PutLE(head, static_cast<std::uint32_t>(options_.width - 1), 3);
    PutLE(head, static_cast<std::uint32_t>(options_.height - 1), 3);
    PutChunkHead(head, "ANIM", 6);
    PutLE(head, 0, 4);  // background: transparent black
    PutLE(head, static_cast<std::uint32_t>(options_.loop_count), 2);
    try {
      platform::OutputFile output(path_);
      output.Write(std::as_bytes(std::span(head)));
      spool_.CopyTo(output);
      output.Commit();
    } catch (const platform::PlatformError& error) {
      throw AnimationError(error.what());
    }
    return true;
  }

 private:
  void WriteFrame(const PictureRect& rect, std::int64_t milliseconds) {
    const Bytes image = Encode(rect);
    Bytes frame;
    // The ANMF payload is 16 bytes of frame header followed by the image chunks.
    PutChunkHead(frame, "ANMF", 16 + image.size());
    PutLE(frame, static_cast<std::uint32_t>(rect.x / 2), 3);
    PutLE(frame, static_cast<std::uint32_t>(rect.y / 2), 3);
    PutLE(frame, static_cast<std::uint32_t>(rect.width - 1), 3);
    PutLE(frame, static_cast<std::uint32_t>(rect.height - 1), 3);
    // This is where the duration field lands in the spool: the current end plus the 8-byte chunk
    // head and the 12 bytes of offsets and size; Lengthen rewrites it there.
    last_duration_at_ = spool_.size() + static_cast<std::int64_t>(frame.size());
    last_milliseconds_ = milliseconds;
    PutLE(frame, static_cast<std::uint32_t>(milliseconds), 3);
    frame.push_back(kNoBlendNoDispose);
    frame.insert(frame.end(), image.begin(), image.end());
    spool_.Write(frame);
  }

  // The last frame shows for `milliseconds` longer.
  void Lengthen(std::int64_t milliseconds) {
    last_milliseconds_ += milliseconds;
    Bytes duration;
    PutLE(duration, static_cast<std::uint32_t>(last_milliseconds_), 3);
    // Overwrites the three duration bytes in place, then returns to the end so the next frame is
    // appended; the spool's size is not changed.
    spool_.Seek(last_duration_at_, SEEK_SET);
    spool_.Write(duration);
    spool_.Seek(0, SEEK_END);
  }

  // The rectangle of the current picture as a still WebP's image chunks.
  Bytes Encode(const PictureRect& rect) {
    WebPPicture frame;
    if (!WebPPictureInit(&frame)) throw AnimationError("libwebp does not match its headers.");
    frame.width = rect.width;
    frame.height = rect.height;
    // Lossless encoding works on ARGB, while lossy encoding gets YUV from the import.
    frame.use_argb = config_.lossless;
    WebPMemoryWriter memory;
    WebPMemoryWriterInit(&memory);
    // Frees the picture and the memory writer on every way out, including throws.
    struct Release {
      WebPPicture& picture;
      WebPMemoryWriter& memory;
      ~Release() {
        WebPPictureFree(&picture);
        WebPMemoryWriterClear(&memory);
      }
    } release{frame, memory};
    // Using the whole picture's stride from the rectangle's first pixel makes the import read only
    // the rectangle.
    const int stride = options_.width * channels_;
    const std::uint8_t* origin = current_.data() +
                                 static_cast<std::size_t>(rect.y) * static_cast<std::size_t>(stride) +
                                 static_cast<std::size_t>(rect.x) * static_cast<std::size_t>(channels_);
    const int imported = options_.alpha ? WebPPictureImportRGBA(&frame, origin, stride)
                                        : WebPPictureImportRGB(&frame, origin, stride);
    if (!imported) throw AnimationError("libwebp could not take a picture (out of memory).");
    frame.writer = WebPMemoryWrite;
    frame.custom_ptr = &memory;
    if (!WebPEncode(&config_, &frame))
      throw AnimationError("libwebp could not encode a picture (error " + std::to_string(frame.error_code) +
                           ").");
    return ImageChunks(memory.mem, memory.size);
  }

  std::string path_;
  AnimationOptions options_;
  int channels_;
  WebPConfig config_;
  ElapsedTime elapsed_{1000};
  Bytes previous_, current_;
  std::int64_t frames_ = 0;
  // The spool offset of the last frame's duration field, and the duration it holds now.
  std::int64_t last_duration_at_ = 0;
  std::int64_t last_milliseconds_ = 0;
  SpoolFile spool_;
};

}  // namespace

std::unique_ptr<AnimationWriter> OpenWebpWriter(const std::string& path, const AnimationOptions& options) {
  return std::make_unique<WebpWriter>(path, options);
}

}  // namespace gleam::animation
