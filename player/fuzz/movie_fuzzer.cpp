// Loads arbitrary bytes as a movie; whatever loads is played, sought and rendered. Any
// crash, hang or sanitizer report is a fault: bad movies must end in SwfError.
#include <QImage>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "player/render/movie_player.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  gleam::player::MoviePlayer player;
  try {
    player.LoadFromMemory(std::vector<std::uint8_t>(data, data + size), "fuzz");
  } catch (const gleam::player::SwfError&) {
    return 0;
  }
  QImage image(64, 48, QImage::Format_RGB32);
  player.PaintImage(image);
  for (int i = 0; i < 4; ++i) {
    player.Tick();
    player.PaintImage(image);
  }
  player.GotoFrame(player.TotalFrames() - 1);
  player.PaintImage(image);
  player.GotoFrame(0);
  player.PaintImage(image);
  return 0;
}
