#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "imaging/bitmap.h"
#include "player/render/movie_player.h"
#include "tests/support/swf_writer.h"

namespace gleam::player::testing {

using test_support::ShapeBuilder;
using test_support::SwfFillStyle;
using test_support::SwfRgba;
using test_support::SwfWriter;

inline constexpr SwfRgba kWhite{255, 255, 255, 255};
inline constexpr SwfRgba kRed{255, 0, 0, 255};
inline constexpr SwfRgba kGreen{0, 255, 0, 255};
inline constexpr SwfRgba kBlue{0, 0, 255, 255};
inline constexpr SwfRgba kBlack{0, 0, 0, 255};

// A player holding `writer`'s movie, paused at frame 0.
inline void LoadPaused(MoviePlayer& player, const SwfWriter& writer) {
  player.LoadFromMemory(writer.Build());
  player.StopPlay();
}

// The trace lines of `writer`'s movie played for `frames` frames (1: the first frame as shown
// on load).
inline std::vector<std::string> TracesOf(const SwfWriter& writer, int frames = 1) {
  MoviePlayer player;
  std::vector<std::string> lines;
  ScriptEnvironment environment;
  environment.trace = [&lines](std::string_view line) { lines.emplace_back(line); };
  player.SetScriptEnvironment(environment);
  player.LoadFromMemory(writer.Build());
  for (int f = 1; f < frames; ++f) player.Tick();
  return lines;
}

// The first frame of a movie rendered at `width` x `height`.
inline imaging::Bitmap RenderFirstFrame(const SwfWriter& writer, int width = 100, int height = 100) {
  MoviePlayer player;
  LoadPaused(player, writer);
  return player.Render(width, height);
}

// A filled rectangle shape in twips with one fill style.
inline ShapeBuilder RectShape(SwfFillStyle fill, int left, int top, int right, int bottom) {
  ShapeBuilder shape;
  shape.AddFill(std::move(fill)).Rect(left, top, right, bottom, 1);
  return shape;
}

inline ::testing::AssertionResult ColourNear(const imaging::Bitmap& bitmap, int x, int y, imaging::Rgb expected,
                                             int tolerance = 2) {
  const imaging::Rgb p = bitmap.pixel(x, y);
  if (std::abs(p.r - expected.r) <= tolerance && std::abs(p.g - expected.g) <= tolerance &&
      std::abs(p.b - expected.b) <= tolerance)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is " << int(p.r) << "," << int(p.g)
                                       << "," << int(p.b) << " instead of " << int(expected.r) << ","
                                       << int(expected.g) << "," << int(expected.b);
}

}  // namespace gleam::player::testing
