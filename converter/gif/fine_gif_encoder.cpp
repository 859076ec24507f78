/*
 * Encodes the pictures of the Fine quality as an animated GIF in two passes. AddPicture checks
 * each 24-bit picture, feeds its rows to the colour census and appends them to a temporary spool
 * file. WriteTo then chooses one palette from the census, writes the screen and the loop
 * extension, and reads the spool back in batches. Each batch is mapped to palette indices on the
 * workers, advanced through the shown frame one picture at a time, and compressed on the workers
 * again. A frame that changes nothing adds its delay to the frame held before it.
 */
#include "converter/gif/fine_gif_encoder.h"

#include <cstring>
#include <string>

#include "converter/gif/byte_output.h"
#include "converter/gif/fine_frame_mapping.h"
#include "converter/gif/fine_local_palette.h"
#include "converter/gif/frame_workers.h"
#include "converter/gif/gif_exception.h"
#include "converter/gif/gif_file_output.h"
#include "converter/gif/shown_frame.h"

namespace gleam::gif {

namespace {

constexpr const char* kMsgSpoolFailed = "Could not keep the pictures in a temporary file";
constexpr std::uint8_t kDisposalKeep = 1;

// Header and logical screen descriptor with the global colour table.
void WriteColourTable(std::ostream& stream, const imaging::Palette& palette, int bits) {
  // The table always has 2^bits entries, and places past the palette are filled with the default
  // colour; for example, 5 colours with bits 3 give 8 entries, the last 3 of them padding.
  for (int i = 0; i < (1 << bits); ++i) {
    const imaging::Rgb colour = i < static_cast<int>(palette.size()) ? palette[i] : imaging::Rgb{};
    WriteU8(stream, colour.r);
    WriteU8(stream, colour.g);
    WriteU8(stream, colour.b);
  }
}

void WriteScreen(std::ostream& stream, int width, int height, const imaging::Palette& palette, int bits) {
  WriteBytes(stream, "GIF89a");
  WriteU16(stream, static_cast<std::uint16_t>(width));
  WriteU16(stream, static_cast<std::uint16_t>(height));
  // The global-table flag, the colour resolution and the table size, with the last two both set to
  // bits - 1; bits 8 give 0xF7.
  WriteU8(stream, static_cast<std::uint8_t>(0x80 | (bits - 1) << 4 | (bits - 1)));
  WriteU8(stream, 0);  // background colour index
  WriteU8(stream, 0);  // no aspect ratio
  WriteColourTable(stream, palette, bits);
}

// The application extension NETSCAPE2.0 with a loop count of 0: play forever.
void WriteLoop(std::ostream& stream) {
  WriteBytes(stream,
             "\x21\xFF\x0B"
             "NETSCAPE2.0");
  // A 3-byte sub-block: sub-block id 1, the loop count 0 as a little-endian 16-bit value, then the
  // block terminator.
  WriteBytes(stream, std::string_view("\x03\x01\x00\x00\x00", 5));
}

// Graphic control extension, image descriptor and image data of one frame.
void WriteFrame(std::ostream& stream, const FrameUpdate& update, std::uint16_t delay,
                const EncodedFrame& frame) {
  // An update of zero width writes no frame at all.
  if (update.width == 0) return;
  const int transparent_index = frame.transparent_index;
  WriteBytes(stream, "\x21\xF9\x04");
  // Disposal 1 sits in bits 2..4 and the transparency flag in bit 0, so a frame with a transparent
  // index gets 0x05 and one without gets 0x04.
  WriteU8(stream, static_cast<std::uint8_t>(kDisposalKeep << 2 | (transparent_index >= 0 ? 1 : 0)));
  WriteU16(stream, delay);
  // When the flag is clear the index byte is 0, and readers ignore it.
  WriteU8(stream, static_cast<std::uint8_t>(transparent_index >= 0 ? transparent_index : 0));
  WriteU8(stream, 0);
  WriteU8(stream, 0x2C);
  WriteU16(stream, static_cast<std::uint16_t>(update.left));
  WriteU16(stream, static_cast<std::uint16_t>(update.top));
  WriteU16(stream, static_cast<std::uint16_t>(update.width));
  WriteU16(stream, static_cast<std::uint16_t>(update.height));
  if (frame.local_palette.empty()) {
    WriteU8(stream, 0);  // no local colour table, not interlaced
  } else {
    // The local-table flag plus the size field; local_bits 4 give 0x83 and a 16-entry table.
    WriteU8(stream, static_cast<std::uint8_t>(0x80 | (frame.local_bits - 1)));
    WriteColourTable(stream, frame.local_palette, frame.local_bits);
  }
  WriteBytes(stream, frame.image_data);
}

}  // namespace

FineGifEncoder::FineGifEncoder(int width, int height, FineOptions options)
    : width_(width), height_(height), options_(options), spool_(std::tmpfile()) {
  // Both sizes must fit the 16-bit fields of the screen and image descriptors.
  if (width < 1 || height < 1 || width > 65535 || height > 65535)
    throw GIFException("The picture size must be 1 x 1 to 65535 x 65535 pixels");
  if (!spool_) throw GIFException(kMsgSpoolFailed);
}

FineGifEncoder::~FineGifEncoder() = default;

void FineGifEncoder::AddPicture(const imaging::Bitmap& picture, std::uint16_t delay_hundredths) {
  if (picture.format() != imaging::PixelFormat::Bgr24 || picture.width() != width_ ||
      picture.height() != height_)
    throw GIFException(kMsgImageExceedsScreen);
  const std::size_t row_bytes = static_cast<std::size_t>(width_) * 3;
  // Appends at the end even if WriteTo has already moved the read position.
  std::fseek(spool_.get(), 0, SEEK_END);
  for (int y = 0; y < height_; ++y) {
    census_.Add(picture.row(y), static_cast<std::size_t>(width_));
    if (std::fwrite(picture.row(y), 1, row_bytes, spool_.get()) != row_bytes)
      throw GIFException(kMsgSpoolFailed);
  }
  delays_.push_back(delay_hundredths);
}

void FineGifEncoder::WriteTo(std::ostream& stream) {
  const bool exact = census_.exact();
  palette_ = ChooseFinePalette(census_, exact ? 256 : 255);
  // An empty palette gets one default colour, because the mapping throws on an empty matcher.
  if (palette_.empty()) palette_.push_back({});
  // A palette of fewer than 256 colours leaves its next index free for transparency; a full
  // palette, which is possible only when exact, has no transparent index. For example, 255 colours
  // make 255 the transparent index, and the table needs room for 256 entries.
  const int transparent_index = palette_.size() < 256 ? static_cast<int>(palette_.size()) : -1;
  const int bits = ColourTableBits(static_cast<int>(palette_.size()) + (transparent_index >= 0 ? 1 : 0));
  const FineColourMapping mapping(palette_, exact);
  ShownFrame shown(width_, height_, mapping.matcher(), transparent_index, exact ? 0.0f : options_.tolerance);

  WriteScreen(stream, width_, height_, palette_, bits);
  if (options_.loop) WriteLoop(stream);

  // A batch of pictures is read, mapped on the workers, brought to frames in order (each
  // depends on the one before) and compressed on the workers again.
  const std::size_t frame_bytes = static_cast<std::size_t>(width_) * height_ * 3;
  const int count = picture_count();
  // Four pictures per worker, and at least one, so only one batch of pictures is held in memory at
  // a time.
  const int batch = std::max(1, 4 * FrameWorkerCount());
  // The buffers are sized once and reused by every batch.
  std::vector<std::vector<std::uint8_t>> pictures(static_cast<std::size_t>(std::min(batch, count)));
  std::vector<std::vector<std::uint8_t>> wanted(pictures.size());
  std::vector<FrameUpdate> updates(pictures.size());
  std::vector<EncodedFrame> data(pictures.size());
  // A frame that changes nothing lengthens the one before instead of being written; so each
  // frame waits for the next one before it is written.
  FrameUpdate held;
  EncodedFrame held_data;
  std::uint32_t held_delay = 0;
  std::rewind(spool_.get());
  for (int first = 0; first < count; first += batch) {
    const int size = std::min(batch, count - first);
    for (int k = 0; k < size; ++k) {
      pictures[k].resize(frame_bytes);
      if (std::fread(pictures[k].data(), 1, frame_bytes, spool_.get()) != frame_bytes)
        throw GIFException(kMsgSpoolFailed);
    }
    ForEachFrame(size, [&](int k) { wanted[k] = mapping.Map(pictures[k].data(), width_, height_); });
    // This step runs in order on this thread, as each update depends on what the earlier frames
    // left on screen.
    for (int k = 0; k < size; ++k) updates[k] = shown.Advance(pictures[k].data(), wanted[k]);
    ForEachFrame(size, [&](int k) {
      data[k] = EncodeFineFrame(updates[k], pictures[k].data(), width_, mapping.matcher(), transparent_index,
                                bits, options_.local_palettes && !exact);
    });
    for (int k = 0; k < size; ++k) {
      const std::uint16_t delay = delays_[static_cast<std::size_t>(first + k)];
      // A frame without changes is folded into the held frame only while the summed delay still
      // fits the 16-bit delay field; 65500 + 100 does not fit, so that frame is written on its
      // own.
      if (!updates[k].changes && held_delay + delay <= 0xFFFF) {
        held_delay += delay;
        continue;
      }
      // Now that no later frame can be folded into it, the held frame is written.
      WriteFrame(stream, held, static_cast<std::uint16_t>(held_delay), held_data);
      held = std::move(updates[k]);
      held_data = std::move(data[k]);
      held_delay = delay;
    }
  }
  // The last held frame is written after all batches, then the trailer byte follows.
  WriteFrame(stream, held, static_cast<std::uint16_t>(held_delay), held_data);
  WriteU8(stream, 0x3B);
  // The stream's state is checked once, after everything has been written.
  if (!stream) throw GIFException(kMsgStreamWriteFailed);
}

void FineGifEncoder::SaveToFile(const std::filesystem::path& file_name) {
  SaveGifFile(file_name, [this](std::ostream& stream) { WriteTo(stream); });
}

}  // namespace gleam::gif
