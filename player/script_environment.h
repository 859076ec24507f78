#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace gleam::player {

class BitmapDrawer;

// What a movie's scripts see of the world around the player, set by whoever hosts it (the
// window, the command line, a test).
struct ScriptEnvironment {
  // One line of trace output, without its line end. None: trace output is dropped.
  std::function<void(std::string_view)> trace;
  // A script error or warning (a script stopped at its time limit, an uncaught exception).
  std::function<void(std::string_view)> warning;
  // The wall clock when the movie starts, in milliseconds since 1970-01-01T00:00:00Z; it then
  // advances with movie time. None: the system clock at the start.
  std::optional<std::int64_t> clock_start_ms;
  // The movie's file; files a script loads are looked up beside it. Empty for a movie loaded
  // from memory, whose scripts load nothing.
  std::string movie_path;
  // Draws and decodes bitmaps for the scripts' BitmapData; none: draw() and applyFilter() leave
  // the pixels as they are and embedded images that need decoding stay empty.
  BitmapDrawer* bitmap_drawer = nullptr;
};

}  // namespace gleam::player
