// Loads arbitrary bytes as a movie and plays it with sound on: event and stream sounds are
// decoded and mixed, video frames decoded and drawn, forwards and after a jump back. Any
// crash, hang or sanitizer report is a fault: bad sound or video must end in a told problem.
#include <QImage>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "player/render/movie_player.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  gleam::player::MoviePlayer player;
  player.SetMediaProblemSink([](const std::string&) {});
  player.SetSoundEnabled(true);
  try {
    player.LoadFromMemory(std::vector<std::uint8_t>(data, data + size), "fuzz");
  } catch (const gleam::player::SwfError&) {
    return 0;
  }
  player.Play();
  QImage image(48, 36, QImage::Format_RGB32);
  player.PaintImage(image);
  for (int i = 0; i < 6; ++i) {
    player.Tick();
    player.PaintImage(image);
    player.TakeSound();
  }
  player.GotoFrame(1);
  player.Tick();
  player.PaintImage(image);
  player.TakeSound();
  return 0;
}
