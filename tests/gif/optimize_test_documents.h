/*
 * Builds test documents frame by frame. A FrameDef gives a frame's geometry, index buffer,
 * optional local table, optional delay and position. AppendFrame turns it into a TGIFSubImage,
 * appends it to the image and returns a reference to it. MakeTransparent then marks an index
 * transparent on that frame. Filled and DistinctColours produce index buffers and palettes of a
 * chosen size.
 */
#pragma once

// Documents built frame by frame from index buffers, for the optimizer's tests.

#include <memory>
#include <vector>

#include "converter/gif/gif_image.h"

namespace gleam::gif::testing {

// Fields map one to one onto the frame setters used by AppendFrame.
struct FrameDef {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> indices;  // rows top to bottom
  imaging::Palette local_colors;      // empty: the frame uses the global table
  int delay = -1;                     // hundredths; -1: no graphic control extension
  int left = 0;
  int top = 0;
};

// The reference is taken before the unique_ptr is moved into the image, since the pointer is empty
// afterwards.
inline TGIFSubImage& AppendFrame(TGIFImage& image, const FrameDef& frame_def) {
  auto frame = std::make_unique<TGIFSubImage>(image);
  // Geometry is narrowed to 16 bits, so values above 65535 wrap.
  frame->SetLeft(static_cast<std::uint16_t>(frame_def.left));
  frame->SetTop(static_cast<std::uint16_t>(frame_def.top));
  frame->SetWidth(static_cast<std::uint16_t>(frame_def.width));
  frame->SetHeight(static_cast<std::uint16_t>(frame_def.height));
  // An empty index buffer leaves the frame's own buffer untouched.
  if (!frame_def.indices.empty()) frame->Indices() = frame_def.indices;
  if (!frame_def.local_colors.empty()) frame->LocalColors().Assign(frame_def.local_colors);
  if (frame_def.delay >= 0) {
    // The control extension is only added for a delay of 0 or more; a delay of -1 leaves the frame
    // without one.
    auto& control = frame->FrameExtensions().Add(std::make_unique<TGIFGraphicControlExtension>(*frame));
    control.SetDelayHundredths(static_cast<std::uint16_t>(frame_def.delay));
  }
  TGIFSubImage& added = *frame;
  image.AddFrame(std::move(frame));
  return added;
}

inline std::vector<std::uint8_t> Filled(int width, int height, std::uint8_t index) {
  // The size is computed in size_t, so width times height is not done in int.
  return std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height, index);
}

// n distinct colours (0, 0, 1), (0, 0, 2), ... wrapping into green and red.
inline imaging::Palette DistinctColours(int n, int offset = 1) {
  imaging::Palette palette;
  for (int i = offset; i < n + offset; ++i) {
    // Colour i is (i / 65536, i / 256 % 256, i % 256); for example, DistinctColours(40, 3) gives
    // (0,0,3) to (0,0,42).
    palette.push_back({static_cast<std::uint8_t>(i / 65536), static_cast<std::uint8_t>(i / 256 % 256),
                       static_cast<std::uint8_t>(i % 256)});
  }
  return palette;
}

// An existing control extension is reused, so a delay already set is kept.
inline void MakeTransparent(TGIFSubImage& frame, int index) {
  TGIFGraphicControlExtension* control = frame.ControlExtension();
  if (control == nullptr) {
    control = &frame.FrameExtensions().Add(std::make_unique<TGIFGraphicControlExtension>(frame));
  }
  control->SetTransparentColorFlag(true);
  control->SetTransparentIndex(index);
}

}  // namespace gleam::gif::testing
