#pragma once

#include <array>
#include <cstdint>

#include "imaging/bitmap.h"

namespace gleam::gif {

// Maps a colour to an index of a palette and reports the exact palette colour chosen.
class TColorLookup {
 public:
  explicit TColorLookup(int color_count) : color_count_(color_count) {}
  virtual ~TColorLookup() = default;
  TColorLookup(const TColorLookup&) = delete;
  TColorLookup& operator=(const TColorLookup&) = delete;

  virtual int Lookup(std::uint8_t red, std::uint8_t green, std::uint8_t blue, imaging::Rgb& chosen) = 0;

  int ColorCount() const { return color_count_; }

 protected:
  int color_count_;
};

// The 216-colour web cube: each channel is quantized to 0..5 by (c + 3) div 51, so the
// thresholds are 48, 99, 150, 201 and 252.
class TNetscapeColorLookup final : public TColorLookup {
 public:
  TNetscapeColorLookup() : TColorLookup(216) {}
  int Lookup(std::uint8_t red, std::uint8_t green, std::uint8_t blue, imaging::Rgb& chosen) override {
    const int r = (red + 3) / 51;
    const int g = (green + 3) / 51;
    const int b = (blue + 3) / 51;
    chosen = {static_cast<std::uint8_t>(51 * r), static_cast<std::uint8_t>(51 * g),
              static_cast<std::uint8_t>(51 * b)};
    return 36 * r + 6 * g + b;
  }
};

// 256 greys, entry i = (i, i, i), by the luminance weights 77, 150, 29 over 256.
class TGrayScaleLookup final : public TColorLookup {
 public:
  TGrayScaleLookup() : TColorLookup(256) {}
  int Lookup(std::uint8_t red, std::uint8_t green, std::uint8_t blue, imaging::Rgb& chosen) override {
    const int grey = (77 * red + 150 * green + 29 * blue) >> 8;
    chosen = {static_cast<std::uint8_t>(grey), static_cast<std::uint8_t>(grey),
              static_cast<std::uint8_t>(grey)};
    return grey;
  }
};

// Black (index 0) or white (index 1) by a threshold on the weighted sum of the channels.
class TMonochromeLookup final : public TColorLookup {
 public:
  static constexpr int kThreshold = 32512;

  TMonochromeLookup() : TColorLookup(2) {}
  int Lookup(std::uint8_t red, std::uint8_t green, std::uint8_t blue, imaging::Rgb& chosen) override {
    if (77 * red + 150 * green + 29 * blue > kThreshold) {
      chosen = {255, 255, 255};
      return 1;
    }
    chosen = {0, 0, 0};
    return 0;
  }
};

// Nearest palette colour by the sum of absolute channel differences, with an inverse
// cache of one cell per 5-5-5 colour. A cell keeps the first answer given for it, even
// when a later colour of the same cell would have a nearer palette entry; the result
// therefore depends on the order of the lookups.
class TFastColorLookup final : public TColorLookup {
 public:
  explicit TFastColorLookup(const imaging::Palette& palette);
  int Lookup(std::uint8_t red, std::uint8_t green, std::uint8_t blue, imaging::Rgb& chosen) override {
    std::int16_t& cell = cache_[CellOf(red, green, blue)];
    if (cell == -1) cell = static_cast<std::int16_t>(NearestEntry(red, green, blue));
    chosen = entries_[cell];
    return cell;
  }

  static int CellOf(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    return (blue >> 3) * 1024 + (green >> 3) * 32 + (red >> 3);
  }

 private:
  int NearestEntry(std::uint8_t red, std::uint8_t green, std::uint8_t blue) const;

  std::array<imaging::Rgb, 256> entries_{};
  std::array<std::int16_t, 32768> cache_;
};

}  // namespace gleam::gif
