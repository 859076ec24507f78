#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace gleam::imaging {

// Raised for every imaging failure: bad dimensions, unreadable or unwritable files,
// corrupt data. The message is meant for a person.
class ImagingError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class PixelFormat { Indexed1, Indexed4, Indexed8, Bgr24 };

int BitsPerPixel(PixelFormat format);

struct Rgb {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

using Palette = std::vector<Rgb>;

// Largest side accepted for any bitmap; keeps size arithmetic far from overflow.
inline constexpr int kMaxBitmapSide = 32768;

// A picture in memory: 24-bit (bytes blue, green, red per pixel) or 1/4/8-bit indexed
// with a palette. Row 0 is the top row of the picture; rows are tightly packed
// (stride = ceil(width * bits / 8)), sub-byte pixels most significant bits first.
// Code that must visit pixels in the bottom-up storage order of the working frame walks
// rows from height()-1 down to 0.
class Bitmap {
 public:
  Bitmap() = default;
  Bitmap(int width, int height, PixelFormat format = PixelFormat::Bgr24);

  int width() const { return width_; }
  int height() const { return height_; }
  PixelFormat format() const { return format_; }
  bool empty() const { return width_ == 0 || height_ == 0; }
  std::size_t stride() const { return stride_; }

  std::uint8_t* row(int y) { return data_.data() + static_cast<std::size_t>(y) * stride_; }
  const std::uint8_t* row(int y) const { return data_.data() + static_cast<std::size_t>(y) * stride_; }
  std::uint8_t* data() { return data_.data(); }
  const std::uint8_t* data() const { return data_.data(); }
  std::size_t byte_size() const { return data_.size(); }

  // Indexed formats only. Entries beyond the palette's size read as black.
  Palette& palette() { return palette_; }
  const Palette& palette() const { return palette_; }

  // The colour of a pixel in any format; (x, y) must be inside the picture.
  Rgb pixel(int x, int y) const;
  // 24-bit only.
  void set_pixel(int x, int y, Rgb colour);
  // Indexed only.
  int index(int x, int y) const;
  void set_index(int x, int y, int index);

  void fill(Rgb colour);  // 24-bit only

  friend bool operator==(const Bitmap&, const Bitmap&) = default;

 private:
  int width_ = 0;
  int height_ = 0;
  PixelFormat format_ = PixelFormat::Bgr24;
  std::size_t stride_ = 0;
  std::vector<std::uint8_t> data_;
  Palette palette_;
};

// A 24-bit copy of any bitmap (palette colours looked up).
Bitmap ToBgr24(const Bitmap& source);

}  // namespace gleam::imaging
