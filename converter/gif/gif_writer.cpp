// The GIF file layout: signature, Logical Screen Descriptor, global colour table, per frame
// its extensions, image descriptor, local colour table and image data, then the trailer.

#include <algorithm>
#include <cstdio>
#include <exception>
#include <sstream>
#include <string>
#include <vector>

#include "converter/gif/byte_output.h"
#include "converter/gif/frame_workers.h"
#include "converter/gif/gif_file_output.h"
#include "converter/gif/gif_image.h"
#include "converter/gif/lzw_encoder.h"

namespace gleam::gif {

namespace {

constexpr std::uint8_t kImageSeparator = 0x2C;
constexpr std::uint8_t kTrailer = 0x3B;
constexpr const char* kSavingMessage = "Saving...";

// The entries as red, green, blue bytes, padded with black up to 2^(bits per pixel) entries.
void WriteColorTable(std::ostream& stream, const TGIFColorMap& colors) {
  std::vector<char> bytes(3u << colors.BitsPerPixel(), 0);
  for (int index = 0; index < colors.Count(); ++index) {
    bytes[3 * index] = static_cast<char>(colors[index].r);
    bytes[3 * index + 1] = static_cast<char>(colors[index].g);
    bytes[3 * index + 2] = static_cast<char>(colors[index].b);
  }
  stream.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void CheckStream(const std::ostream& stream) {
  if (!stream) throw GIFException(kMsgStreamWriteFailed);
}

}  // namespace

void TGIFSubImage::SaveToStream(std::ostream& stream) {
  for (const auto& extension : extensions_) extension->SaveToStream(stream);
  if (Empty()) return;

  const TGIFGlobalColorMap& global = image_->GlobalColors();
  int bits_per_pixel;
  int color_limit;
  if (!local_colors_.Empty()) {
    packed_ = static_cast<std::uint8_t>(0x80 | (local_colors_.Sorted() ? 0x20 : 0) |
                                        ((local_colors_.BitsPerPixel() - 1) & 0x07));
    bits_per_pixel = local_colors_.BitsPerPixel();
    color_limit = local_colors_.Count();
  } else {
    packed_ &= 0x58;
    // The global table written is sized by its own bits per pixel, so indices are limited
    // to it (the document's width is only used when there is no global table at all).
    bits_per_pixel = global.Empty() ? image_->BitsPerPixel() : global.BitsPerPixel();
    color_limit = 1 << bits_per_pixel;
  }

  WriteU8(stream, kImageSeparator);
  WriteU16(stream, left_);
  WriteU16(stream, top_);
  WriteU16(stream, width_);
  WriteU16(stream, height_);
  WriteU8(stream, packed_);
  if (!local_colors_.Empty()) WriteColorTable(stream, local_colors_);

  CreateEncoder(image_->Encoding)
      ->Compress(stream, bits_per_pixel, width_, height_, Interlaced(), indices_.data(), color_limit);
}

void TGIFImage::SaveToStream(std::ostream& stream) {
  const TGIFVersion version = Version();
  if (version == gvUnknown) throw GIFException(kMsgUnsupportedVersion);

  Progress(TProgressStage::psStarting, 0, kSavingMessage);
  try {
    WriteBytes(stream, version == gv89a ? "GIF89a" : "GIF87a");

    const TGIFGlobalColorMap& global = GlobalColors();
    const int largest_bits = BitsPerPixel();
    const int resolution = largest_bits == 0 ? 7 : largest_bits - 1;
    // With a global table the size field describes the table that follows; without one
    // it carries the largest table of the document.
    const int size_bits = global.Empty() ? largest_bits : global.BitsPerPixel();
    std::uint8_t packed = static_cast<std::uint8_t>(((resolution << 4) & 0x70) | ((size_bits - 1) & 0x07));
    if (!global.Empty()) {
      packed |= 0x80;
      if (global.Sorted()) packed |= 0x08;
    }
    header_.packed_ = packed;

    WriteU16(stream, header_.Width());
    WriteU16(stream, header_.Height());
    WriteU8(stream, packed);
    WriteU8(stream, header_.BackgroundColorIndex());
    WriteU8(stream, header_.AspectRatio());
    if (!global.Empty()) WriteColorTable(stream, global);
    CheckStream(stream);

    // The frames are encoded a batch at a time on the worker threads, each into its own
    // buffer, and the buffers written in frame order. A frame that fails to encode leaves
    // the bytes it produced in the stream, as encoding straight into it would.
    const int count = frames_.Count();
    // A batch holds up to about 16 MiB of frame indices (and their encoded bytes), and a few
    // frames per thread: enough to keep every thread busy without holding more encoded
    // bytes than that.
    const std::size_t screen = std::max<std::size_t>(1, static_cast<std::size_t>(Width()) * Height());
    const std::size_t threads = std::min<std::size_t>(FrameWorkerCount(), 64);
    const int batch = static_cast<int>(
        std::clamp<std::size_t>((std::size_t{16} << 20) / screen, threads,
                                std::max<std::size_t>(threads, std::min<std::size_t>(64, 4 * threads))));
    std::vector<std::string> encoded;
    std::vector<std::exception_ptr> errors;
    for (int first = 0; first < count; first += batch) {
      const int size = std::min(batch, count - first);
      encoded.assign(static_cast<std::size_t>(size), std::string());
      errors.assign(static_cast<std::size_t>(size), nullptr);
      ForEachFrame(size, [&](int k) {
        std::ostringstream buffer;
        try {
          frames_[first + k].SaveToStream(buffer);
        } catch (...) {
          errors[k] = std::current_exception();
        }
        encoded[k] = std::move(buffer).str();
      });
      for (int k = 0; k < size; ++k) {
        stream.write(encoded[k].data(), static_cast<std::streamsize>(encoded[k].size()));
        std::string().swap(encoded[k]);
        if (errors[k]) std::rethrow_exception(errors[k]);
        CheckStream(stream);
        Progress(TProgressStage::psRunning, (first + k + 1) * 100 / count, kSavingMessage);
      }
    }
    WriteU8(stream, kTrailer);
    stream.flush();
    CheckStream(stream);
  } catch (...) {
    Progress(TProgressStage::psEnding, 0, kSavingMessage);
    throw;
  }
  Progress(TProgressStage::psEnding, 100, kSavingMessage);
}

void TGIFImage::SaveToFile(const std::filesystem::path& file_name) {
  SaveGifFile(file_name, [this](std::ostream& stream) { SaveToStream(stream); });
}

}  // namespace gleam::gif
