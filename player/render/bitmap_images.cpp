/*
 * Turns the movie's bitmap characters into premultiplied QImages and keeps three caches of them on
 * a BitmapImages: decoded images by id, colour-transformed copies keyed by id and the eight
 * transform factors, and edge-padded copies of those. Get decodes once, GetTransformed builds on
 * Get, and GetClamped builds on GetTransformed, so each result is a reference into one of these
 * maps. The transformed and clamped maps are emptied whole when they pass their limits, and
 * references handed out from them earlier then no longer refer to live images.
 */
#include "player/render/bitmap_images.h"

#include <zlib.h>

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>
#include <algorithm>
#include <cmath>
#include <cstring>

namespace gleam::player {
namespace {

QImage DecodeEncoded(const BitmapCharacter& bitmap) {
  QByteArray bytes(reinterpret_cast<const char*>(bitmap.encoded.data()),
                   static_cast<qsizetype>(bitmap.encoded.size()));
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  const QSize size = reader.size();
  // The size is read from the header before decoding. An image over kMaxBitmapPixels, or one whose
  // header can't be read, gives a null image before any pixels are allocated.
  if (!size.isValid() || std::int64_t{size.width()} * size.height() > kMaxBitmapPixels) return {};
  QImage image = reader.read();
  if (image.isNull()) return {};
  // Straight, unpremultiplied ARGB, so the alpha plane below can replace alpha without rescaling
  // the colour.
  image = image.convertToFormat(QImage::Format_ARGB32);
  if (!bitmap.alpha.empty()) {
    // DefineBitsJPEG3/4: a zlib-compressed alpha plane of width x height bytes.
    const std::size_t count =
        static_cast<std::size_t>(image.width()) * static_cast<std::size_t>(image.height());
    // Starts opaque: if the plane inflates to fewer than width x height bytes, the remaining
    // pixels keep alpha 255.
    std::vector<std::uint8_t> alpha(count, 255);
    uLongf produced = static_cast<uLongf>(count);
    const int result =
        uncompress(alpha.data(), &produced, bitmap.alpha.data(), static_cast<uLong>(bitmap.alpha.size()));
    // Z_BUF_ERROR is accepted too, so a short or oversized stream still contributes the bytes it
    // produced. Any other failure leaves the image opaque.
    if (result == Z_OK || result == Z_BUF_ERROR) {
      for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
          const QRgb p = row[x];
          row[x] =
              qRgba(qRed(p), qGreen(p), qBlue(p), alpha[static_cast<std::size_t>(y) * image.width() + x]);
        }
      }
    }
  }
  return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

}  // namespace

QImage DecodeBitmap(const BitmapCharacter& bitmap) {
  if (bitmap.encoding == BitmapCharacter::Encoding::kEncodedImage) return DecodeEncoded(bitmap);
  if (bitmap.width <= 0 || bitmap.height <= 0) return {};
  QImage image(bitmap.width, bitmap.height, QImage::Format_ARGB32_Premultiplied);
  if (image.isNull()) return {};
  // Raw pixels are copied as ready 4-byte premultiplied ARGB words, one row at a time because a
  // scan line may be longer than width x 4 bytes.
  for (int y = 0; y < bitmap.height; ++y)
    std::memcpy(image.scanLine(y), bitmap.pixels.data() + static_cast<std::size_t>(y) * bitmap.width,
                static_cast<std::size_t>(bitmap.width) * 4);
  return image;
}

QImage ApplyColorTransform(const QImage& image, const ColorTransform& c) {
  // Unpremultiplied first, so the transform's multipliers and offsets act on the real colour. The
  // result is premultiplied again on return.
  QImage out = image.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < out.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < out.width(); ++x) {
      const QRgb p = row[x];
      const Rgba t = c.Apply({static_cast<std::uint8_t>(qRed(p)), static_cast<std::uint8_t>(qGreen(p)),
                              static_cast<std::uint8_t>(qBlue(p)), static_cast<std::uint8_t>(qAlpha(p))});
      row[x] = qRgba(t.r, t.g, t.b, t.a);
    }
  }
  return out.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QImage AddEdgeBorder(const QImage& image, int border) {
  QImage out(image.width() + 2 * border, image.height() + 2 * border, QImage::Format_ARGB32_Premultiplied);
  if (out.isNull() || image.isNull()) return {};
  for (int y = 0; y < out.height(); ++y) {
    const auto* in =
        reinterpret_cast<const QRgb*>(image.constScanLine(std::clamp(y - border, 0, image.height() - 1)));
    auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
    // Each output pixel takes the source pixel at its coordinates clamped into range. With border
    // 2 and a 10-pixel-wide source, output columns 0..2 copy column 0 and 11..13 copy column 9.
    for (int x = 0; x < out.width(); ++x) row[x] = in[std::clamp(x - border, 0, image.width() - 1)];
  }
  return out;
}

const QImage& BitmapImages::GetClamped(std::uint16_t id, const ColorTransform& c, int& border) {
  auto key = std::make_pair(
      id, std::vector<float>{c.mult_r, c.mult_g, c.mult_b, c.mult_a, c.add_r, c.add_g, c.add_b, c.add_a});
  const QImage& source = GetTransformed(id, c);
  // side is 2048 for 1 << 22 pixels. A 1000-pixel source allows (2048 - 1000) / 2 = 524, so a
  // request of 1000 becomes 524 and a request of 1 becomes kClampBorder, which wins even over a
  // smaller limit.
  const double side = std::sqrt(static_cast<double>(kMaxClampedPixels));
  const int widest = std::max({0, static_cast<int>((side - std::max(source.width(), source.height())) / 2)});
  border = std::max(kClampBorder, std::min(border, widest));
  auto it = clamped_.find(key);
  // A cached copy with an equal or wider border serves the request, and border reports the width
  // that copy actually has.
  if (it != clamped_.end() && it->second.second >= border) {
    border = it->second.second;
    return it->second.first;
  }
  QImage padded = AddEdgeBorder(source, border);
  // Either limit clears the whole map before the insertion, so the entry made below survives.
  if (clamped_.size() > 64 || clamped_pixels_ > 4 * kMaxClampedPixels) {
    clamped_.clear();
    clamped_pixels_ = 0;
  }
  auto& entry = clamped_[std::move(key)];
  // Subtracts the size of any image the entry held before. A new entry is null, so only the new
  // size is added.
  clamped_pixels_ += std::int64_t{padded.width()} * padded.height() -
                     std::int64_t{entry.first.width()} * entry.first.height();
  entry = {std::move(padded), border};
  return entry.first;
}

const QImage& BitmapImages::Get(std::uint16_t id) {
  auto it = decoded_.find(id);
  if (it != decoded_.end()) return it->second;
  QImage image;
  if (const Character* character = movie_.Find(id)) {
    if (const auto* bitmap = std::get_if<BitmapCharacter>(character)) image = DecodeBitmap(*bitmap);
  }
  // Failures are stored too, as null images, so a bad id is looked up and decoded only once.
  // decoded_ is never cleared here, so these references last as long as the object.
  return decoded_.emplace(id, std::move(image)).first->second;
}

const QImage& BitmapImages::GetTransformed(std::uint16_t id, const ColorTransform& c) {
  const QImage& plain = Get(id);
  // The identity transform and undecodable bitmaps share the plain image instead of a copy.
  if (c.IsIdentity() || plain.isNull()) return plain;
  auto key = std::make_pair(
      id, std::vector<float>{c.mult_r, c.mult_g, c.mult_b, c.mult_a, c.add_r, c.add_g, c.add_b, c.add_a});
  auto it = transformed_.find(key);
  if (it != transformed_.end()) return it->second;
  // Past 64 entries, every transformed copy is dropped at once.
  if (transformed_.size() > 64) transformed_.clear();
  return transformed_.emplace(std::move(key), ApplyColorTransform(plain, c)).first->second;
}

}  // namespace gleam::player
