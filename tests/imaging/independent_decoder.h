#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "imaging/bitmap.h"

namespace gleam::imaging::testing {

// What Pillow, an image library independent of ours, reads from a file.
struct PillowView {
  std::map<std::string, std::string> facts;  // mode, size, format, compression, bits, ...
  std::vector<std::uint8_t> rgb;             // pixels as R,G,B bytes, rows top-down
  std::vector<std::uint8_t> alpha;           // for RGBA pictures
  std::string fact(const std::string& key) const {
    const auto it = facts.find(key);
    return it == facts.end() ? std::string() : it->second;
  }
};

// The Python interpreter that has Pillow, or empty when none is installed.
std::string PillowPython();
// Opens `path` with Pillow; throws std::runtime_error when Pillow cannot open it.
PillowView ReadWithPillow(const std::string& path);

// The R,G,B bytes ImageMagick decodes from `path` (for DCX, where Pillow misplaces the
// page's pixel data); throws std::runtime_error when it cannot.
std::vector<std::uint8_t> ReadRgbWithImageMagick(const std::string& path);

// Runs a shell command, returning its exit status.
int RunCommand(const std::string& command);
bool HaveCommand(const std::string& name);

// Our picture as R,G,B bytes in the layout of PillowView::rgb.
std::vector<std::uint8_t> RgbBytes(const Bitmap& picture);

}  // namespace gleam::imaging::testing
