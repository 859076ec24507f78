/*
 * Encodes one frame's changed rectangle for the Fine GIF. It first LZW-compresses the rectangle's
 * indices into the global palette. When the pixels the frame draws have a high mean Oklab error
 * against that palette, it builds a palette from just those pixels, remaps the rectangle to it,
 * and keeps whichever result passes the size and error tests. DrawnPixels and DrawnError both walk
 * the rectangle inside the full BGR picture and skip pixels left as shown, so the local palette is
 * chosen and judged on the same pixels as the global one.
 */
#include "converter/gif/fine_local_palette.h"

#include <sstream>

#include "converter/gif/fine_frame_mapping.h"
#include "converter/gif/lzw_encoder.h"

namespace gleam::gif {

namespace {

// A local palette that does not make the frame smaller is kept only when it cuts the mean
// squared error of the drawn pixels at least this much (about 1 dB).
constexpr double kClearlyBetter = 0.8;

// The drawn pixels of `update` (those not `transparent`), BGR, in raster order.
std::vector<std::uint8_t> DrawnPixels(const FrameUpdate& update, const std::uint8_t* bgr, int width,
                                      int transparent) {
  std::vector<std::uint8_t> drawn;
  for (int y = 0; y < update.height; ++y) {
    const std::uint8_t* row = bgr + (static_cast<std::size_t>(update.top + y) * width + update.left) * 3;
    for (int x = 0; x < update.width; ++x) {
      if (update.indices[static_cast<std::size_t>(y) * update.width + x] == transparent) continue;
      drawn.insert(drawn.end(), row + x * 3, row + x * 3 + 3);
    }
  }
  return drawn;
}

// Sum of squared Oklab errors of the drawn pixels of `indices` against `matcher`.
double DrawnError(const std::vector<std::uint8_t>& indices, const FrameUpdate& update,
                  const std::uint8_t* bgr, int width, const PaletteMatcher& matcher, int transparent) {
  double sum = 0;
  for (int y = 0; y < update.height; ++y) {
    const std::uint8_t* row = bgr + (static_cast<std::size_t>(update.top + y) * width + update.left) * 3;
    for (int x = 0; x < update.width; ++x) {
      const int index = indices[static_cast<std::size_t>(y) * update.width + x];
      if (index == transparent) continue;
      const std::uint8_t* pixel = row + x * 3;
      // ToOklab takes red, green, blue, so the BGR bytes are passed in reverse.
      sum += SquaredDistance(ToOklab(pixel[2], pixel[1], pixel[0]), matcher.colour(index));
    }
  }
  return sum;
}

}  // namespace

int ColourTableBits(int entries) {
  // Smallest table width, never below 1 bit, whose 2^bits entries hold `entries`: 2 gives 1, 3
  // gives 2, 201 gives 8.
  int bits = 1;
  while ((1 << bits) < entries) ++bits;
  return bits;
}

std::string CompressIndices(const std::vector<std::uint8_t>& indices, int width, int height, int bits) {
  std::ostringstream data;
  CreateEncoder(encLZW)->Compress(data, bits, width, height, false, indices.data(), 1 << bits);
  return std::move(data).str();
}

EncodedFrame EncodeFineFrame(const FrameUpdate& update, const std::uint8_t* bgr, int width,
                             const PaletteMatcher& global, int global_transparent, int bits, bool try_local) {
  EncodedFrame frame;
  frame.transparent_index = global_transparent;
  // An empty rectangle carries no image data, only the global transparent index.
  if (update.width == 0) return frame;
  frame.image_data = CompressIndices(update.indices, update.width, update.height, bits);
  if (!update.changes || !try_local) return frame;

  const std::vector<std::uint8_t> drawn = DrawnPixels(update, bgr, width, global_transparent);
  const std::size_t drawn_count = drawn.size() / 3;
  if (drawn_count == 0) return frame;
  const double global_error = DrawnError(update.indices, update, bgr, width, global, global_transparent);
  // A mean squared error of at most 0.02² is close enough to skip the local try: over 1000 drawn
  // pixels, a sum of at most 0.4.
  if (global_error <= static_cast<double>(kLocalPaletteMinError) * kLocalPaletteMinError * drawn_count)
    return frame;

  ColourCensus census;
  census.Add(drawn.data(), drawn_count);
  // One entry stays free for transparency whenever the frame leaves pixels as shown.
  const bool keeps_pixels = drawn_count < update.indices.size();
  const imaging::Palette palette = ChooseFinePalette(census, keeps_pixels ? 255 : 256);
  if (palette.empty()) return frame;
  const bool exact = census.exact() && palette.size() == census.exact_colours().size();
  const FineColourMapping mapping(palette, exact);

  // The rectangle to map, its kept pixels painted with the first drawn colour, which the
  // local palette holds.
  std::vector<std::uint8_t> rect(update.indices.size() * 3);
  for (int y = 0; y < update.height; ++y) {
    const std::uint8_t* row = bgr + (static_cast<std::size_t>(update.top + y) * width + update.left) * 3;
    for (int x = 0; x < update.width; ++x) {
      const std::size_t i = static_cast<std::size_t>(y) * update.width + x;
      const std::uint8_t* pixel = update.indices[i] == global_transparent ? drawn.data() : row + x * 3;
      std::copy(pixel, pixel + 3, rect.begin() + static_cast<std::ptrdiff_t>(i * 3));
    }
  }
  std::vector<std::uint8_t> indices = mapping.Map(rect.data(), update.width, update.height);
  // The transparent entry takes the index just past the palette, which is why the palette was held
  // to 255 colours: it then lands on 255, the last value an index byte holds.
  const int local_transparent = keeps_pixels ? static_cast<int>(palette.size()) : -1;
  if (keeps_pixels) {
    for (std::size_t i = 0; i < indices.size(); ++i)
      if (update.indices[i] == global_transparent) indices[i] = static_cast<std::uint8_t>(local_transparent);
  }
  const double local_error = DrawnError(indices, update, bgr, width, mapping.matcher(), local_transparent);
  const int local_bits = ColourTableBits(static_cast<int>(palette.size()) + (keeps_pixels ? 1 : 0));
  std::string local_data = CompressIndices(indices, update.width, update.height, local_bits);
  // The local colour table costs 3 bytes per entry of the padded table, while the global data
  // carries no table of its own. For example, 200 colours plus transparency need 8 bits and 768
  // table bytes.
  const std::size_t local_size = local_data.size() + 3 * (std::size_t{1} << local_bits);
  const bool smaller = local_size < frame.image_data.size() && local_error <= global_error;
  const bool better = local_error < kClearlyBetter * global_error;
  // The local palette is kept when it is smaller with no worse error, or when its error drops
  // below 0.8 of the global error even at a larger size.
  if (!smaller && !better) return frame;
  frame.local_palette = palette;
  frame.local_bits = local_bits;
  frame.transparent_index = local_transparent;
  frame.image_data = std::move(local_data);
  return frame;
}

}  // namespace gleam::gif
