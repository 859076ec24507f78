/*
 * Per-pixel colour filters: grey by a weighted sum written back to all three channels, and
 * negative and brightening through a 256-entry table applied to every byte of the buffer.
 */
#include "converter/effects/pixel_filters.h"

#include <array>
#include <cstdint>

#include "converter/effects/frame_access.h"

namespace gleam::effects {
namespace {

using ChannelTable = std::array<std::uint8_t, 256>;

void MapAllChannels(imaging::Bitmap& frame, const ChannelTable& table) {
  RequireBgr24(frame);
  std::uint8_t* bytes = frame.data();
  for (std::size_t i = 0; i < frame.byte_size(); ++i) bytes[i] = table[bytes[i]];
}

}  // namespace

void GrayScale(imaging::Bitmap& frame) {
  RequireBgr24(frame);
  for (int y = 0; y < frame.height(); ++y) {
    std::uint8_t* pixel = frame.row(y);
    for (int x = 0; x < frame.width(); ++x, pixel += 3) {
      // The weights sum to 100, so white stays 255; the division truncates: R, G, B = 30, 20, 10
      // gives (630 + 1420 + 80) / 100 = 21.
      const int grey = (21 * pixel[2] + 71 * pixel[1] + 8 * pixel[0]) / 100;
      pixel[0] = pixel[1] = pixel[2] = static_cast<std::uint8_t>(grey);
    }
  }
}

void Invert(imaging::Bitmap& frame) {
  ChannelTable table;
  for (int c = 0; c < 256; ++c) table[c] = static_cast<std::uint8_t>(255 - c);
  MapAllChannels(frame, table);
}

void Brighten(imaging::Bitmap& frame) {
  ChannelTable table;
  // c = 0 becomes 255 - 65025 / 256 = 1; c = 128 becomes 255 - 16129 / 256 = 192.
  for (int c = 0; c < 256; ++c) table[c] = static_cast<std::uint8_t>(255 - (255 - c) * (255 - c) / 256);
  MapAllChannels(frame, table);
}

}  // namespace gleam::effects
