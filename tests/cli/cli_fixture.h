#pragma once

// Runs gleamcast-cli (its path comes from GLEAMCAST_CLI) on movies made by the SWF writer.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/swf_writer.h"

namespace gleam::cli_test {

struct CliResult {
  int status = -1;
  std::string out;
  std::string err;
};

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline std::string CliPath() {
  const char* path = std::getenv("GLEAMCAST_CLI");
  return path ? path : "";
}

// A folder of its own for one test, removed afterwards.
class Workspace {
 public:
  explicit Workspace(const std::string& name)
      : root_(std::filesystem::temp_directory_path() / ("gleamcast_cli_" + name)) {
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_);
  }
  ~Workspace() { std::filesystem::remove_all(root_); }
  std::string path(const std::string& name) const { return (root_ / name).string(); }

  // Runs the program (gleamcast-cli unless `program` is given) with `arguments` (each passed
  // as one word, quoted for the shell) in this folder, standard input from /dev/null.
  CliResult Run(const std::vector<std::string>& arguments, const std::string& program = CliPath()) const {
    std::string command = "cd '" + root_.string() + "' && '" + program + "'";
    for (const std::string& word : arguments) {
      std::string quoted = "'";
      for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
      command += " " + quoted + "'";
    }
    command += " </dev/null >'" + path(".out") + "' 2>'" + path(".err") + "'";
    int raw = std::system(command.c_str());
    CliResult result;
    result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    result.out = ReadFile(path(".out"));
    result.err = ReadFile(path(".err"));
    return result;
  }

 private:
  std::filesystem::path root_;
};

// A 48 x 36 movie of 8 frames at 12 frames per second: a gradient square that moves right
// by 4 pixels a frame and a fixed blue bar, on a pale background.
inline void WriteTestMovie(const std::string& path, int frames = 8) {
  using namespace test_support;
  ShapeBuilder square;
  square.AddFill(
      SwfFillStyle::Linear(SwfMatrix::Scale(0.012, 0.012, 200, 200),
                           {{0, {255, 0, 0, 255}}, {128, {255, 220, 0, 255}}, {255, {0, 160, 60, 255}}}));
  square.Rect(0, 0, 400, 400, 1);
  ShapeBuilder bar;
  bar.AddFill(SwfFillStyle::Solid({30, 60, 200, 255}));
  bar.Rect(0, 0, 960, 100, 1);
  SwfWriter writer(48, 36, 12.0, 8);
  writer.SetBackgroundColor({240, 236, 220, 255}).DefineShape(1, square).DefineShape(2, bar);
  SwfPlace bar_place;
  bar_place.depth = 2;
  bar_place.character = 2;
  bar_place.matrix = SwfMatrix::Translate(0, 600);
  writer.PlaceObject2(bar_place);
  for (int frame = 0; frame < frames; ++frame) {
    SwfPlace place;
    place.depth = 1;
    place.matrix = SwfMatrix::Translate(frame * 80, 100);
    if (frame == 0) {
      place.character = 1;
    } else {
      place.move = true;
    }
    writer.PlaceObject2(place).ShowFrame();
  }
  writer.Save(path);
}

#define GLEAMCAST_NEED_CLI() \
  if (gleam::cli_test::CliPath().empty()) GTEST_SKIP() << "GLEAMCAST_CLI is not set"

}  // namespace gleam::cli_test
