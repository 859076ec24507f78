#pragma once

#include <QImage>
#include <cstdint>
#include <map>
#include <unordered_map>

#include "player/geometry.h"
#include "player/movie.h"

namespace gleam::player {

// Decoded bitmap characters as premultiplied QImages, decoded on first use; and copies with
// a colour transform applied, kept while they are reused.
class BitmapImages {
 public:
  explicit BitmapImages(const Movie& movie) : movie_(movie) {}

  // A null image when the id names no bitmap or its data cannot be decoded.
  const QImage& Get(std::uint16_t id);
  const QImage& GetTransformed(std::uint16_t id, const ColorTransform& cxform);
  // For clipped fills: the image with a border repeating its edge pixels, so that sampling
  // beyond an edge takes the edge's colour instead of wrapping around to the opposite side.
  // The border is at least `border` pixels wide (at least kClampBorder, and as wide as
  // kMaxClampedPixels allows); `border` is set to its width. Draw it translated by -border.
  const QImage& GetClamped(std::uint16_t id, const ColorTransform& cxform, int& border);
  static constexpr int kClampBorder = 2;
  static constexpr std::int64_t kMaxClampedPixels = std::int64_t{1} << 22;

 private:
  const Movie& movie_;
  std::unordered_map<std::uint16_t, QImage> decoded_;
  std::map<std::pair<std::uint16_t, std::vector<float>>, QImage> transformed_;
  std::map<std::pair<std::uint16_t, std::vector<float>>, std::pair<QImage, int>> clamped_;  // image, border
  std::int64_t clamped_pixels_ = 0;  // held by clamped_
};

QImage DecodeBitmap(const BitmapCharacter& bitmap);
QImage ApplyColorTransform(const QImage& image, const ColorTransform& cxform);
QImage AddEdgeBorder(const QImage& image, int border);

}  // namespace gleam::player
