/*
 * Implements layer filters and the hand-done blend modes on premultiplied ARGB32 images. Blurs run
 * on float planes: BlurPlane does a row pass and then a column pass of a fractional-width box for
 * each requested pass. BoxBlur feeds it all four channels, while Shadow and Bevel feed it only the
 * alpha and then mix the result with the filter's colours through small premultiplied helpers.
 * ApplyFilter dispatches by filter kind. CompositeLayer draws the finished layer with a QPainter
 * composition mode, or by hand for subtract and invert.
 */
#include "player/render/image_filters.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

namespace gleam::player {
namespace {

using Plane = std::vector<float>;  // one value per pixel, 0..1

// A box blur as Flash applies it: a box exactly `width` pixels wide, centred on each pixel.
// Pixels wholly inside the box count fully, the two pixels it cuts count by how much of them
// it covers, so a box 2 wide weighs its taps 1/4, 1/2, 1/4 and a box 5 wide five taps 1/5.
struct Box {
  int full_radius = 0;  // taps -full_radius..full_radius count fully
  float edge = 0.f;     // weight of the taps at +-(full_radius + 1)
  float scale = 1.f;    // 1 / width

  static Box OfWidth(double width) {
    Box box;
    if (!(width > 1.0)) return box;  // one pixel or less (or NaN) leaves the picture as it is
    // Widths are capped at 4096, which bounds the radius and the padded buffers.
    const double half = std::min(width, 4096.0) / 2.0;
    // Width 2 gives half 1, full_radius 0, edge 0.5 and scale 1/2, so the taps weigh 1/4, 1/2,
    // 1/4. Width 3.5 gives half 1.75, full_radius 1, edge 0.25 and scale 1/3.5. Width 5 gives
    // full_radius 2, edge 0 and scale 1/5.
    box.full_radius = static_cast<int>(std::floor(half - 0.5));
    box.edge = static_cast<float>(half - 0.5 - box.full_radius);
    box.scale = static_cast<float>(1.0 / (2 * box.full_radius + 1 + 2 * box.edge));
    return box;
  }
  // A width just above 1 still blurs: width 1.2 gives full_radius 0 and edge 0.1.
  bool Blurs() const { return full_radius > 0 || edge > 0.f; }
};

// One box pass along each row of a `w` x `h` plane; `outside` is the value of the pixels
// beyond the plane's edges.
void BoxPassRows(float* data, int w, int h, const Box& box, float outside, std::vector<float>& scratch) {
  if (!box.Blurs()) return;
  const int r = box.full_radius;
  // The row with r + 1 outside pixels on each side, so every tap the box reaches exists.
  scratch.assign(static_cast<std::size_t>(w) + 2 * (r + 1), outside);
  // padded[-r-1] and padded[w+r] both lie inside scratch, so indexing by x - r - 1 and x + r + 1
  // never leaves it.
  float* padded = scratch.data() + r + 1;
  for (int y = 0; y < h; ++y) {
    float* p = data + static_cast<std::ptrdiff_t>(y) * w;
    std::copy(p, p + w, padded);
    float sum = 0.f;  // the full taps of pixel x
    // The starting window for pixel 0 is taps -r..r, and the ones left of the row are outside
    // values.
    for (int i = -r; i <= r; ++i) sum += padded[i];
    if (box.edge == 0.f) {  // odd whole widths: no partly covered taps
      for (int x = 0; x < w; ++x) {
        p[x] = sum * box.scale;
        // Slides the window one pixel, adding the tap entering on the right and dropping the one
        // leaving on the left. The taps are read from padded, so overwriting p in place does not
        // disturb them.
        sum += padded[x + r + 1] - padded[x - r];
      }
      continue;
    }
    for (int x = 0; x < w; ++x) {
      // The partly covered taps just past the full window, at x - r - 1 and x + r + 1, each add
      // edge times their value.
      p[x] = (sum + box.edge * (padded[x - r - 1] + padded[x + r + 1])) * box.scale;
      sum += padded[x + r + 1] - padded[x - r];
    }
  }
}

// One box pass down the columns, a whole row at a time so memory is read in order. The
// original values of the rows already overwritten that the box still reaches are kept in a
// ring of r + 2 rows.
void BoxPassColumns(float* data, int w, int h, const Box& box, float outside, std::vector<float>& ring,
                    std::vector<float>& sums) {
  if (!box.Blurs()) return;
  const int r = box.full_radius;
  const std::size_t n = static_cast<std::size_t>(w);
  // The oldest row still needed is current - r - 1 (the upper partial tap), and every row up to
  // current is kept, which makes r + 2 rows in all.
  const int kept = r + 2;
  // One extra row after the ring holds the outside value, returned for any row index beyond the
  // plane.
  ring.resize(n * (static_cast<std::size_t>(kept) + 1));
  float* outside_row = ring.data() + n * kept;
  std::fill(outside_row, outside_row + n, outside);
  int current = 0;  // rows above it hold blurred values; their originals are in the ring
  auto original = [&](int j) -> const float* {
    if (j < 0 || j >= h) return outside_row;
    // Rows up to current were saved at slot j mod kept before being overwritten. Later rows are
    // still original in data.
    if (j <= current) return ring.data() + static_cast<std::size_t>(j % kept) * n;
    return data + static_cast<std::size_t>(j) * n;
  };
  sums.assign(n, 0.f);  // the full taps of each pixel of the current row
  // The sums start as row 0's full window, rows -r..r, read straight from data because nothing is
  // blurred yet.
  for (int j = -r; j <= r; ++j) {
    const float* taps = j < 0 || j >= h ? outside_row : data + static_cast<std::size_t>(j) * n;
    for (std::size_t x = 0; x < n; ++x) sums[x] += taps[x];
  }
  for (; current < h; ++current) {
    float* out = data + static_cast<std::size_t>(current) * n;
    // The current row's original is saved before it is overwritten, so this row's lookups and
    // those of later rows see unblurred values.
    std::copy(out, out + n, ring.data() + static_cast<std::size_t>(current % kept) * n);
    const float *above = original(current - r - 1), *below = original(current + r + 1),
                *leaving = original(current - r);
    float* __restrict__ total = sums.data();
    if (box.edge == 0.f) {
      for (std::size_t x = 0; x < n; ++x) {
        out[x] = total[x] * box.scale;
        // Moves every column's window down one row for the next iteration.
        total[x] += below[x] - leaving[x];
      }
      continue;
    }
    for (std::size_t x = 0; x < n; ++x) {
      out[x] = (total[x] + box.edge * (above[x] + below[x])) * box.scale;
      total[x] += below[x] - leaving[x];
    }
  }
}

// outside is the value taken for pixels beyond the edges: 0 by default, and 1 for inner shadows.
// scratch is also reused as the column pass's ring, which resizes it.
void BlurPlane(Plane& plane, int w, int h, double width_x, double width_y, int passes, float outside = 0.f) {
  std::vector<float> scratch, sums;
  const Box box_x = Box::OfWidth(width_x), box_y = Box::OfWidth(width_y);
  for (int pass = 0; pass < passes; ++pass) {
    BoxPassRows(plane.data(), w, h, box_x, outside, scratch);
    BoxPassColumns(plane.data(), w, h, box_y, outside, scratch, sums);
  }
}

Plane AlphaPlane(const QImage& image) {
  Plane plane(static_cast<std::size_t>(image.width()) * image.height());
  for (int y = 0; y < image.height(); ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < image.width(); ++x)
      plane[static_cast<std::size_t>(y) * image.width() + x] = qAlpha(row[x]) / 255.f;
  }
  return plane;
}

float At(const Plane& plane, int w, int h, int x, int y) {
  // Coordinates outside the plane read as transparent.
  if (x < 0 || y < 0 || x >= w || y >= h) return 0.f;
  return plane[static_cast<std::size_t>(y) * w + x];
}

struct Premultiplied {
  float r = 0, g = 0, b = 0, a = 0;
};

// amount scales the colour's own alpha, and the colour channels are multiplied by that combined
// alpha. Colour alpha 255 at amount 0.5 gives a = 0.5 and r = red / 255 * 0.5.
Premultiplied FromColour(Rgba c, float amount) {
  const float a = c.a / 255.f * amount;
  return {c.r / 255.f * a, c.g / 255.f * a, c.b / 255.f * a, a};
}

QRgb ToPixel(Premultiplied p) {
  auto ch = [](float v) { return static_cast<int>(std::lround(std::clamp(v, 0.f, 1.f) * 255.f)); };
  const int a = ch(p.a);
  // Colour is capped at alpha so the result stays a valid premultiplied pixel.
  return qRgba(std::min(ch(p.r), a), std::min(ch(p.g), a), std::min(ch(p.b), a), a);
}

// The channels stay premultiplied and are only scaled to 0..1.
Premultiplied FromPixel(QRgb v) {
  return {qRed(v) / 255.f, qGreen(v) / 255.f, qBlue(v) / 255.f, qAlpha(v) / 255.f};
}

// Source-over on premultiplied values: bottom shows through by 1 - top.a.
Premultiplied Over(Premultiplied top, Premultiplied bottom) {
  const float k = 1.f - top.a;
  return {top.r + bottom.r * k, top.g + bottom.g * k, top.b + bottom.b * k, top.a + bottom.a * k};
}

Premultiplied Scale(Premultiplied p, float k) {
  return {p.r * k, p.g * k, p.b * k, p.a * k};
}

// The colour of a gradient filter's ramp at `position` (0..1).
Rgba RampColour(const std::vector<GradientStop>& stops, double position) {
  // No stops give transparent black. Positions before the first stop or after the last take that
  // stop's colour.
  if (stops.empty()) return {0, 0, 0, 0};
  if (position <= stops.front().position) return stops.front().colour;
  for (std::size_t i = 1; i < stops.size(); ++i) {
    if (position <= stops[i].position) {
      const GradientStop& a = stops[i - 1];
      const GradientStop& b = stops[i];
      const double span = b.position - a.position;
      // Two stops at the same position give t = 1, the later stop's colour. Stops at 0.2 and 0.6
      // with position 0.5 give t = 0.75.
      const double t = span <= 0 ? 1.0 : (position - a.position) / span;
      auto mix = [t](std::uint8_t u, std::uint8_t v) {
        return static_cast<std::uint8_t>(std::lround(u + (v - u) * t));
      };
      return {mix(a.colour.r, b.colour.r), mix(a.colour.g, b.colour.g), mix(a.colour.b, b.colour.b),
              mix(a.colour.a, b.colour.a)};
    }
  }
  return stops.back().colour;
}

// Drop shadow, glow and their gradient forms: a blurred, shifted and tinted copy of the
// layer's alpha, outside the object (or inside it for inner shadows).
void Shadow(QImage& layer, const Filter& filter, double scale, bool gradient) {
  const int w = layer.width(), h = layer.height();
  const Plane source = AlphaPlane(layer);
  Plane blurred = source;
  // Inner shadows are cast by the object's surroundings: its inverted alpha, which is 1
  // everywhere past the layer's edges.
  if (filter.inner)
    for (float& v : blurred) v = 1.f - v;
  // Runs at least one pass, even when passes is 0.
  BlurPlane(blurred, w, h, filter.blur_x * scale, filter.blur_y * scale, std::max(filter.passes, 1),
            filter.inner ? 1.f : 0.f);
  // The offset is rounded to whole pixels: angle 0 and distance 4 at scale 2 give dx = 8 and dy =
  // 0.
  const int dx = static_cast<int>(std::lround(std::cos(filter.angle) * filter.distance * scale));
  const int dy = static_cast<int>(std::lround(std::sin(filter.angle) * filter.distance * scale));
  const Rgba colour = filter.colours.empty() ? Rgba{0, 0, 0, 255} : filter.colours.front().colour;
  for (int y = 0; y < h; ++y) {
    auto* row = reinterpret_cast<QRgb*>(layer.scanLine(y));
    for (int x = 0; x < w; ++x) {
      const float src_alpha = source[static_cast<std::size_t>(y) * w + x];
      // Blurred alpha read from the pixel the shadow is shifted from.
      float amount = At(blurred, w, h, x - dx, y - dy);
      // For inner shadows, a source position past the layer counts as full surroundings. At would
      // otherwise return 0 there.
      if (filter.inner && (x - dx < 0 || y - dy < 0 || x - dx >= w || y - dy >= h)) amount = 1.f;
      // Strength amplifies the amount, which is capped at 1.
      amount = std::min(1.f, amount * static_cast<float>(filter.strength));
      Premultiplied shadow =
          gradient ? FromColour(RampColour(filter.colours, amount), 1.f) : FromColour(colour, amount);
      // Where no shadow falls, gradient forms put nothing, even when the ramp's first stop is not
      // transparent.
      if (gradient && amount <= 0.f) shadow = {};
      const Premultiplied object = FromPixel(row[x]);
      Premultiplied out;
      if (filter.inner) {
        // Only where the object is, laid on it (source atop).
        const Premultiplied inside = Scale(shadow, src_alpha);
        // With knockout, or without compositing the source, only the shadow remains, clipped to
        // the object's shape.
        if (filter.knockout || !filter.composite_source)
          out = inside;
        else
          out = {inside.r + object.r * (1.f - shadow.a), inside.g + object.g * (1.f - shadow.a),
                 inside.b + object.b * (1.f - shadow.a), object.a};
      } else if (filter.knockout) {
        // Knockout of an outer shadow keeps the shadow only where the object is not, scaled by the
        // object's transparency.
        out = Scale(shadow, 1.f - src_alpha);
      } else if (!filter.composite_source) {
        out = shadow;
      } else {
        out = Over(object, shadow);
      }
      row[x] = ToPixel(out);
    }
  }
}

// Bevels: light from the filter's angle lifts the edges facing it and darkens the others.
void Bevel(QImage& layer, const Filter& filter, double scale, bool gradient) {
  const int w = layer.width(), h = layer.height();
  const Plane source = AlphaPlane(layer);
  Plane blurred = source;
  BlurPlane(blurred, w, h, filter.blur_x * scale, filter.blur_y * scale, std::max(filter.passes, 1));
  const double dist = filter.distance * scale;
  const int dx = static_cast<int>(std::lround(std::cos(filter.angle) * dist));
  const int dy = static_cast<int>(std::lround(std::sin(filter.angle) * dist));
  const Rgba highlight_colour =
      filter.colours.size() > 0 ? filter.colours[0].colour : Rgba{255, 255, 255, 255};
  const Rgba shadow_colour = filter.colours.size() > 1 ? filter.colours[1].colour : Rgba{0, 0, 0, 255};
  for (int y = 0; y < h; ++y) {
    auto* row = reinterpret_cast<QRgb*>(layer.scanLine(y));
    for (int x = 0; x < w; ++x) {
      const float src_alpha = source[static_cast<std::size_t>(y) * w + x];
      // The difference between the blurred alpha at +d and at -d. It is positive where the alpha
      // is higher toward +d, negative where it is lower, and near 0 on flat areas.
      const float lit = At(blurred, w, h, x + dx, y + dy) - At(blurred, w, h, x - dx, y - dy);
      const float k = static_cast<float>(filter.strength);
      Premultiplied bevel;
      if (gradient) {
        // lit times strength maps onto the ramp with 0 at its middle: lit * k = 1 gives position
        // 0, and -1 gives position 1.
        const double position = std::clamp(0.5 - lit * k * 0.5, 0.0, 1.0);
        bevel = FromColour(RampColour(filter.colours, position), 1.f);
      } else {
        // Positive lit gives highlight and negative lit gives shadow, each clamped to 0..1, so at
        // most one of them is nonzero.
        const float highlight = std::clamp(lit * k, 0.f, 1.f), shadow = std::clamp(-lit * k, 0.f, 1.f);
        bevel = Over(FromColour(highlight_colour, highlight), FromColour(shadow_colour, shadow));
      }
      // Inner bevels lie inside the object, outer ones outside it, full ones ("on top") on both.
      const bool outer = !filter.inner && !filter.on_top;
      // Inner bevels lie on the object, only where it is (source atop); outer ones lie under it,
      // where it lets them show.
      const Premultiplied object = FromPixel(row[x]);
      Premultiplied out;
      // Knockout keeps the bevel inside the object for inner bevels and outside it otherwise.
      // Bevels that are on top but not inner reach the last branch and are drawn over the object.
      if (filter.knockout)
        out = filter.inner ? Scale(bevel, src_alpha) : Scale(bevel, 1.f - src_alpha);
      else if (filter.inner)
        out = {bevel.r * src_alpha + object.r * (1.f - bevel.a),
               bevel.g * src_alpha + object.g * (1.f - bevel.a),
               bevel.b * src_alpha + object.b * (1.f - bevel.a), object.a};
      else
        out = outer ? Over(object, bevel) : Over(bevel, object);
      row[x] = ToPixel(out);
    }
  }
}

void ColourMatrix(QImage& layer, const std::array<float, 20>& m) {
  for (int y = 0; y < layer.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(layer.scanLine(y));
    for (int x = 0; x < layer.width(); ++x) {
      const QRgb p = row[x];
      const float a = static_cast<float>(qAlpha(p));
      // Channels are unpremultiplied back to 0..255 so the matrix sees straight colour. Fully
      // transparent pixels read as black.
      const float r = a > 0 ? qRed(p) * 255.f / a : 0, g = a > 0 ? qGreen(p) * 255.f / a : 0,
                  b = a > 0 ? qBlue(p) * 255.f / a : 0;
      auto row_of = [&](int i) {
        // Row i of the 4 x 5 matrix: factors on r, g, b and a (all 0..255), plus an offset in the
        // same units.
        const float v = m[i * 5] * r + m[i * 5 + 1] * g + m[i * 5 + 2] * b + m[i * 5 + 3] * a + m[i * 5 + 4];
        return std::isfinite(v) ? std::clamp(v, 0.f, 255.f) : 0.f;  // huge factors overflow
      };
      const float nr = row_of(0), ng = row_of(1), nb = row_of(2), na = row_of(3);
      // The result is premultiplied again by the new alpha and rounded by adding 0.5.
      const float k = na / 255.f;
      row[x] = qRgba(static_cast<int>(nr * k + 0.5f), static_cast<int>(ng * k + 0.5f),
                     static_cast<int>(nb * k + 0.5f), static_cast<int>(na + 0.5f));
    }
  }
}

void Convolution(QImage& layer, const Filter& f) {
  if (f.matrix_x <= 0 || f.matrix_y <= 0 || f.matrix_x > kMaxKernelSide || f.matrix_y > kMaxKernelSide)
    return;
  // A straight-alpha copy: the kernel reads unpremultiplied colour from it while the layer is
  // overwritten.
  const QImage source = layer.convertToFormat(QImage::Format_ARGB32);
  const int w = layer.width(), h = layer.height();
  // A zero divisor is taken as 1.
  const float divisor = f.divisor == 0.f ? 1.f : f.divisor;
  // The kernel's centre tap. For an even side it lies right of the middle, so side 4 gives 2.
  const int cx = f.matrix_x / 2, cy = f.matrix_y / 2;
  for (int y = 0; y < h; ++y) {
    auto* out = reinterpret_cast<QRgb*>(layer.scanLine(y));
    for (int x = 0; x < w; ++x) {
      float sum[4] = {0, 0, 0, 0};
      for (int j = 0; j < f.matrix_y; ++j) {
        for (int i = 0; i < f.matrix_x; ++i) {
          int sx = x + i - cx, sy = y + j - cy;
          QRgb v;
          if (sx < 0 || sy < 0 || sx >= w || sy >= h) {
            // Taps off the image either repeat the nearest edge pixel or use the filter's default
            // colour as given.
            if (f.clamp) {
              sx = std::clamp(sx, 0, w - 1);
              sy = std::clamp(sy, 0, h - 1);
              v = source.pixel(sx, sy);
            } else {
              v = qRgba(f.default_colour.r, f.default_colour.g, f.default_colour.b, f.default_colour.a);
            }
          } else {
            v = reinterpret_cast<const QRgb*>(source.constScanLine(sy))[sx];
          }
          // The kernel is row-major, with matrix_x taps per row.
          const float k = f.kernel[static_cast<std::size_t>(j) * f.matrix_x + i];
          sum[0] += qRed(v) * k;
          sum[1] += qGreen(v) * k;
          sum[2] += qBlue(v) * k;
          sum[3] += qAlpha(v) * k;
        }
      }
      auto ch = [&](float v) {
        const float value = v / divisor + f.bias;
        return std::isfinite(value) ? static_cast<int>(std::lround(std::clamp(value, 0.f, 255.f))) : 0;
      };
      const QRgb original = reinterpret_cast<const QRgb*>(source.constScanLine(y))[x];
      // preserve_alpha keeps each pixel's original alpha and convolves only the colour.
      const int a = f.preserve_alpha ? qAlpha(original) : ch(sum[3]);
      out[x] = qPremultiply(qRgba(ch(sum[0]), ch(sum[1]), ch(sum[2]), a));
    }
  }
}

// Blend modes that QPainter has no composition mode for, computed on premultiplied pixels.
void CompositeByHand(QImage& target, const QImage& layer, BlendMode mode, QPoint origin) {
  // A target without alpha is treated as fully opaque and stays opaque.
  const bool opaque = !target.hasAlphaChannel();
  // Only the part of the layer that lies over the target is visited.
  const QRect area = QRect(origin, layer.size()) & target.rect();
  for (int y = area.top(); y <= area.bottom(); ++y) {
    auto* dst = reinterpret_cast<QRgb*>(target.scanLine(y));
    const auto* src = reinterpret_cast<const QRgb*>(layer.constScanLine(y - origin.y()));
    for (int x = area.left(); x <= area.right(); ++x) {
      const QRgb s = src[x - origin.x()];
      const int sa = qAlpha(s);
      // Transparent source pixels leave the backdrop unchanged.
      if (sa == 0) continue;
      const QRgb d = dst[x];
      const int da = opaque ? 255 : qAlpha(d);
      // For invert, a channel of 200 under sa 255 and da 255 becomes 55, and a lower sa blends
      // toward the unchanged backdrop.
      auto channel = [&](int sc, int dc) {
        // Subtract takes the premultiplied source from the backdrop, floored at 0.
        if (mode == BlendMode::kSubtract) return std::max(0, dc - sc);
        // Invert: the backdrop turns to its negative where the object covers it.
        return (dc * (255 - sa) + (da - dc) * sa) / 255;
      };
      // Invert keeps the backdrop's alpha. Subtract uses source-over coverage: da 128 and sa 128
      // give 128 + 128 - 64 = 192.
      const int a = mode == BlendMode::kInvert ? da : std::min(255, da + sa - da * sa / 255);
      dst[x] = qRgba(channel(qRed(s), qRed(d)), channel(qGreen(s), qGreen(d)), channel(qBlue(s), qBlue(d)),
                     opaque ? 255 : a);
    }
  }
}

}  // namespace

// Blurs the four premultiplied channels independently as 0..255 floats. Zero or negative passes
// leave the layer unchanged.
void BoxBlur(QImage& layer, double width_x, double width_y, int passes) {
  if (passes <= 0) return;
  const int w = layer.width(), h = layer.height();
  std::array<Plane, 4> planes;
  for (auto& p : planes) p.resize(static_cast<std::size_t>(w) * h);
  for (int y = 0; y < h; ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(layer.constScanLine(y));
    for (int x = 0; x < w; ++x) {
      const std::size_t i = static_cast<std::size_t>(y) * w + x;
      planes[0][i] = qRed(row[x]);
      planes[1][i] = qGreen(row[x]);
      planes[2][i] = qBlue(row[x]);
      planes[3][i] = qAlpha(row[x]);
    }
  }
  for (auto& p : planes) BlurPlane(p, w, h, width_x, width_y, passes);
  for (int y = 0; y < h; ++y) {
    auto* row = reinterpret_cast<QRgb*>(layer.scanLine(y));
    for (int x = 0; x < w; ++x) {
      const std::size_t i = static_cast<std::size_t>(y) * w + x;
      auto ch = [](float v) { return std::clamp(static_cast<int>(std::lround(v)), 0, 255); };
      const int a = ch(planes[3][i]);
      // Colour is capped at alpha after rounding, so the pixel stays valid premultiplied.
      row[x] = qRgba(std::min(ch(planes[0][i]), a), std::min(ch(planes[1][i]), a),
                     std::min(ch(planes[2][i]), a), a);
    }
  }
}

void ApplyFilter(QImage& layer, const Filter& filter, double scale) {
  switch (filter.kind) {
    case FilterKind::kBlur:
      // Blur sizes scale with pixels_per_unit. passes goes to BoxBlur unchanged, so 0 passes leave
      // the layer as it is.
      BoxBlur(layer, filter.blur_x * scale, filter.blur_y * scale, filter.passes);
      break;
    case FilterKind::kDropShadow: Shadow(layer, filter, scale, false); break;
    case FilterKind::kGlow: {
      // A glow is drawn as a drop shadow with no offset, while gradient glows keep their distance.
      Filter glow = filter;
      glow.distance = 0.0;
      Shadow(layer, glow, scale, false);
      break;
    }
    case FilterKind::kGradientGlow: Shadow(layer, filter, scale, true); break;
    case FilterKind::kBevel: Bevel(layer, filter, scale, false); break;
    case FilterKind::kGradientBevel: Bevel(layer, filter, scale, true); break;
    case FilterKind::kColorMatrix: ColourMatrix(layer, filter.colour_matrix); break;
    case FilterKind::kConvolution: Convolution(layer, filter); break;
  }
}

void CompositeLayer(QPainter& painter, const QImage& layer, BlendMode mode, QPoint origin) {
  // Hand compositing needs direct pixel access, so it runs only when the painter draws into a
  // QImage. Otherwise subtract and invert fall to the default, source-over.
  auto* target = dynamic_cast<QImage*>(painter.device());
  if ((mode == BlendMode::kSubtract || mode == BlendMode::kInvert) && target) {
    CompositeByHand(*target, layer, mode, origin);
    return;
  }
  QPainter::CompositionMode composition = QPainter::CompositionMode_SourceOver;
  switch (mode) {
    case BlendMode::kMultiply: composition = QPainter::CompositionMode_Multiply; break;
    case BlendMode::kScreen: composition = QPainter::CompositionMode_Screen; break;
    case BlendMode::kLighten: composition = QPainter::CompositionMode_Lighten; break;
    case BlendMode::kDarken: composition = QPainter::CompositionMode_Darken; break;
    case BlendMode::kDifference: composition = QPainter::CompositionMode_Difference; break;
    case BlendMode::kAdd: composition = QPainter::CompositionMode_Plus; break;
    case BlendMode::kOverlay: composition = QPainter::CompositionMode_Overlay; break;
    case BlendMode::kHardLight: composition = QPainter::CompositionMode_HardLight; break;
    case BlendMode::kAlpha: composition = QPainter::CompositionMode_DestinationIn; break;
    case BlendMode::kErase: composition = QPainter::CompositionMode_DestinationOut; break;
    default: break;
  }
  painter.save();
  // The identity transform puts origin in device pixels. save and restore return the painter's
  // transform and mode to what they were.
  painter.resetTransform();
  painter.setCompositionMode(composition);
  painter.drawImage(origin, layer);
  painter.restore();
}

}  // namespace gleam::player
