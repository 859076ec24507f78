#pragma once

// The "Fine" animated GIF: the smallest file that looks like the pictures, written in two
// passes over pictures kept in a temporary file, so memory does not grow with their count.
// Pass one counts colours for one global palette (exact when the pictures hold at most 256
// colours); pass two maps each picture to it and writes only what changed since the
// picture shown before. A picture that changes nothing lengthens the frame before it.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <ostream>
#include <vector>

#include "converter/gif/fine_palette.h"
#include "imaging/bitmap.h"

namespace gleam::gif {

struct FineOptions {
  // Oklab distance from a picture's pixel within which the pixel already shown may stay
  // (0: a pixel stays only when its index is the wanted one). Not used with an exact palette,
  // whose output is lossless. Kept small: errors below it still cost mean PSNR.
  float tolerance = 0.005f;
  bool loop = true;
  // A frame whose drawn pixels map poorly to the global palette may carry its own palette.
  bool local_palettes = true;
};

class FineGifEncoder {
 public:
  FineGifEncoder(int width, int height, FineOptions options = {});
  ~FineGifEncoder();
  FineGifEncoder(const FineGifEncoder&) = delete;
  FineGifEncoder& operator=(const FineGifEncoder&) = delete;

  // Pass one for a 24-bit picture of the encoder's size, shown for `delay_hundredths`.
  void AddPicture(const imaging::Bitmap& picture, std::uint16_t delay_hundredths);
  int picture_count() const { return static_cast<int>(delays_.size()); }
  void SetLoop(bool loop) { options_.loop = loop; }

  // Pass two: the whole file. Work on each picture is spread over the frame workers; the
  // bytes do not depend on their number.
  void WriteTo(std::ostream& stream);
  // WriteTo into `file_name`, replaced only when the whole file was written.
  void SaveToFile(const std::filesystem::path& file_name);

  // The global palette of the last WriteTo.
  const imaging::Palette& palette() const { return palette_; }

 private:
  struct CloseFile {
    void operator()(std::FILE* file) const { std::fclose(file); }
  };

  int width_;
  int height_;
  FineOptions options_;
  ColourCensus census_;
  std::unique_ptr<std::FILE, CloseFile> spool_;  // the pictures' BGR rows, one after another
  std::vector<std::uint16_t> delays_;
  imaging::Palette palette_;
};

}  // namespace gleam::gif
