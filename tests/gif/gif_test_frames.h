/*
 * Helpers the GIF tests share for building palettes and frames, saving a document to a byte string
 * and writing byte strings from integers.
 */
#pragma once

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "converter/gif/gif_image.h"

namespace gleam::gif::testing {

// Palette of `count` distinct colours.
inline imaging::Palette DistinctPalette(int count) {
  imaging::Palette palette;
  for (int i = 0; i < count; ++i) {
    // Entry i is {i, 255 - i, 7i mod 256}, so entry 1 is {1, 254, 7}; red alone keeps up to 256
    // entries distinct.
    palette.push_back({static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i),
                       static_cast<std::uint8_t>(i * 7)});
  }
  return palette;
}

// Appends a ready frame with the given local table (none when empty) and indices.
inline TGIFSubImage& AddIndexedFrame(TGIFImage& image, int width, int height, const imaging::Palette& colors,
                                     const std::vector<std::uint8_t>& indices, int left = 0, int top = 0) {
  auto frame = std::make_unique<TGIFSubImage>(image);
  frame->SetLeft(static_cast<std::uint16_t>(left));
  frame->SetTop(static_cast<std::uint16_t>(top));
  frame->SetWidth(static_cast<std::uint16_t>(width));
  frame->SetHeight(static_cast<std::uint16_t>(height));
  if (!colors.empty()) frame->LocalColors().Assign(colors);
  // Indices are only allocated for a frame with non-zero size, and they are replaced as given,
  // with no length check.
  if (!frame->Indices().empty()) frame->Indices() = indices;
  // The reference is taken before the move, which empties the pointer.
  TGIFSubImage& added = *frame;
  image.AddFrame(std::move(frame));
  return added;
}

inline std::string Save(TGIFImage& image) {
  std::ostringstream stream;
  image.SaveToStream(stream);
  return stream.str();
}

inline std::string Bytes(std::initializer_list<int> values) {
  std::string bytes;
  for (int value : values) bytes.push_back(static_cast<char>(value));
  return bytes;
}

}  // namespace gleam::gif::testing
