#pragma once

#include <filesystem>
#include <string>

#include "imaging/bitmap.h"

namespace gleam::imaging::testing {

// A picture of exactly `colours` distinct colours (at most 256) in an irregular pattern.
Bitmap FewColourPicture(int width, int height, int colours);
// A smooth true-colour picture with thousands of colours (gradients plus a ripple).
Bitmap GradientPicture(int width, int height);
// Pure black and white checks of uneven sizes.
Bitmap BlackWhitePicture(int width, int height);
Bitmap FlatPicture(int width, int height, Rgb colour);

// A fresh folder under the system's temporary folder, removed with its contents.
class TemporaryFolder {
 public:
  TemporaryFolder();
  ~TemporaryFolder();
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;
  std::string File(const std::string& name) const { return (path_ / name).string(); }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace gleam::imaging::testing
