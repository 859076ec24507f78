#pragma once

// A small SWF writer for test movies: header (FWS, CWS, ZWS), shapes with solid, gradient and
// bitmap fills and line styles, bitmaps, sprites, place/remove, frames and labels. Values are
// written as given, so tests can also build malformed movies (RawTag, frame-count override).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace gleam::test_support {

using Bytes = std::vector<std::uint8_t>;

struct SwfRgba {
  std::uint8_t r = 0, g = 0, b = 0, a = 255;
};

// A 2x3 matrix: x' = scale_x*x + skew1*y + translate_x, y' = skew0*x + scale_y*y + translate_y
// (twips). Written as 16.16 fixed point scales/skews and twip translations.
struct SwfMatrix {
  double scale_x = 1.0, scale_y = 1.0;
  double skew0 = 0.0, skew1 = 0.0;
  std::int32_t translate_x = 0, translate_y = 0;
  static SwfMatrix Translate(std::int32_t x, std::int32_t y) { return {1.0, 1.0, 0.0, 0.0, x, y}; }
  static SwfMatrix Scale(double sx, double sy, std::int32_t x = 0, std::int32_t y = 0) {
    return {sx, sy, 0.0, 0.0, x, y};
  }
};

// Multipliers in 8.8 fixed point (256 = 1.0), additions in colour levels.
struct SwfColorTransform {
  std::int16_t mult_r = 256, mult_g = 256, mult_b = 256, mult_a = 256;
  std::int16_t add_r = 0, add_g = 0, add_b = 0, add_a = 0;
};

struct SwfGradientStop {
  std::uint8_t ratio = 0;
  SwfRgba colour;
};

enum class SwfFillType : std::uint8_t {
  kSolid = 0x00,
  kLinearGradient = 0x10,
  kRadialGradient = 0x12,
  kFocalGradient = 0x13,
  kRepeatingBitmap = 0x40,
  kClippedBitmap = 0x41,
  kRepeatingBitmapHard = 0x42,
  kClippedBitmapHard = 0x43,
};

struct SwfFillStyle {
  SwfFillType type = SwfFillType::kSolid;
  SwfRgba colour;
  SwfMatrix matrix;                  // gradient or bitmap matrix
  std::vector<SwfGradientStop> stops;
  int spread = 0;                    // 0 pad, 1 reflect, 2 repeat
  int interpolation = 0;             // 0 normal RGB, 1 linear RGB
  double focal = 0.0;                // focal point, -1..1
  std::uint16_t bitmap_id = 0;

  static SwfFillStyle Solid(SwfRgba colour);
  static SwfFillStyle Linear(SwfMatrix matrix, std::vector<SwfGradientStop> stops, int spread = 0,
                             int interpolation = 0);
  static SwfFillStyle Radial(SwfMatrix matrix, std::vector<SwfGradientStop> stops, int spread = 0,
                             int interpolation = 0);
  static SwfFillStyle Focal(SwfMatrix matrix, std::vector<SwfGradientStop> stops, double focal,
                            int spread = 0, int interpolation = 0);
  static SwfFillStyle Bitmap(std::uint16_t bitmap_id, SwfMatrix matrix, bool repeating, bool smoothed);
};

struct SwfLineStyle {
  std::uint16_t width = 20;  // twips
  SwfRgba colour;
  // LINESTYLE2 fields (DefineShape4 only):
  int start_cap = 0, end_cap = 0;  // 0 round, 1 none, 2 square
  int join = 0;                    // 0 round, 1 bevel, 2 miter
  double miter_limit = 3.0;
  bool no_hscale = false, no_vscale = false;
  std::optional<SwfFillStyle> fill;  // a fill instead of the colour
};

// The records of one shape. Coordinates are twips; the bounds are computed from the points
// (plus half the widest line).
class ShapeBuilder {
 public:
  ShapeBuilder& AddFill(SwfFillStyle fill);  // 1-based index = position after adding
  ShapeBuilder& AddLine(SwfLineStyle line);
  // Style changes; 0 = none. Applied with the next MoveTo/edge.
  ShapeBuilder& Fill0(int index);
  ShapeBuilder& Fill1(int index);
  ShapeBuilder& Line(int index);
  ShapeBuilder& MoveTo(std::int32_t x, std::int32_t y);
  ShapeBuilder& LineTo(std::int32_t x, std::int32_t y);
  ShapeBuilder& CurveTo(std::int32_t control_x, std::int32_t control_y, std::int32_t x, std::int32_t y);
  // Starts a new style group (DefineShape2 and later): replaces the style arrays.
  ShapeBuilder& NewStyles(std::vector<SwfFillStyle> fills, std::vector<SwfLineStyle> lines);
  // Convenience: a rectangle contour filled with fill1 = `fill_index` (clockwise on screen).
  ShapeBuilder& Rect(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom,
                     int fill_index);
  // Overrides the automatic bounds.
  ShapeBuilder& Bounds(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom);
  // Sets the DefineShape4 fill winding rule flag.
  ShapeBuilder& WindingRule(bool nonzero);

  // The body of a DefineShape tag of `version` (1..4) for character `id`.
  Bytes Encode(std::uint16_t id, int version) const;

 private:
  struct Op {
    enum class Kind { kStyle, kMove, kLine, kCurve, kNewStyles } kind = Kind::kStyle;
    std::int32_t a = 0, b = 0, c = 0, d = 0;
    std::optional<int> fill0, fill1, line;
    std::size_t group = 0;  // kNewStyles: index into groups_
  };

  std::vector<SwfFillStyle> fills_;
  std::vector<SwfLineStyle> lines_;
  std::vector<std::pair<std::vector<SwfFillStyle>, std::vector<SwfLineStyle>>> groups_;
  std::vector<Op> ops_;
  std::optional<std::vector<std::int32_t>> bounds_;
  bool nonzero_ = false;
};

struct SwfPlace {
  std::uint16_t depth = 1;
  std::optional<std::uint16_t> character;  // absent: modify the object at depth
  bool move = false;                       // PlaceObject2/3 "move" flag
  std::optional<SwfMatrix> matrix;
  std::optional<SwfColorTransform> cxform;
  std::optional<std::uint16_t> ratio;
  std::optional<std::string> name;
  std::optional<std::uint16_t> clip_depth;

  // Places `character` at `depth` (a new object).
  static SwfPlace New(std::uint16_t depth, std::uint16_t character) {
    SwfPlace p;
    p.depth = depth;
    p.character = character;
    return p;
  }
  // Changes the object at `depth` ("move" without a character).
  static SwfPlace Modify(std::uint16_t depth) {
    SwfPlace p;
    p.depth = depth;
    p.move = true;
    return p;
  }
  SwfPlace& Matrix(SwfMatrix m) {
    matrix = m;
    return *this;
  }
  SwfPlace& Cxform(SwfColorTransform c) {
    cxform = c;
    return *this;
  }
  SwfPlace& ClipDepth(std::uint16_t d) {
    clip_depth = d;
    return *this;
  }
  SwfPlace& Name(std::string n) {
    name = std::move(n);
    return *this;
  }
  SwfPlace& Ratio(std::uint16_t r) {
    ratio = r;
    return *this;
  }
  SwfPlace& Move() {
    move = true;
    return *this;
  }
};

// Bodies of the control tags (PlaceObject 1/2/3, RemoveObject 1/2, FrameLabel).
Bytes EncodePlaceObject(std::uint16_t character, std::uint16_t depth, const SwfMatrix& matrix,
                        const std::optional<SwfColorTransform>& cxform);
Bytes EncodePlaceObject23(const SwfPlace& place, bool version3);
Bytes EncodeRemoveObject(std::uint16_t character, std::uint16_t depth);
Bytes EncodeRemoveObject2(std::uint16_t depth);
Bytes EncodeFrameLabel(const std::string& name);
Bytes EncodeTag(std::uint16_t code, const Bytes& body);

// Frames of a timeline: the root's or a sprite's. Each call appends one tag and returns the
// writer itself, so calls chain.
template <typename Self>
class TimelineWriter {
 public:
  Self& PlaceObject(std::uint16_t character, std::uint16_t depth, SwfMatrix matrix,
                    std::optional<SwfColorTransform> cxform = std::nullopt) {
    return RawTag(4, EncodePlaceObject(character, depth, matrix, cxform));
  }
  Self& PlaceObject2(const SwfPlace& place) { return RawTag(26, EncodePlaceObject23(place, false)); }
  Self& PlaceObject3(const SwfPlace& place) { return RawTag(70, EncodePlaceObject23(place, true)); }
  Self& RemoveObject(std::uint16_t character, std::uint16_t depth) {
    return RawTag(5, EncodeRemoveObject(character, depth));
  }
  Self& RemoveObject2(std::uint16_t depth) { return RawTag(28, EncodeRemoveObject2(depth)); }
  Self& FrameLabel(const std::string& name) { return RawTag(43, EncodeFrameLabel(name)); }
  Self& ShowFrame() {
    ++frames_;
    return RawTag(1, {});
  }
  // Appends a tag with the body as given.
  Self& RawTag(std::uint16_t code, const Bytes& body) {
    const Bytes tag = EncodeTag(code, body);
    tags_.insert(tags_.end(), tag.begin(), tag.end());
    return static_cast<Self&>(*this);
  }
  int frames() const { return frames_; }
  const Bytes& tags() const { return tags_; }

 protected:
  Bytes tags_;
  int frames_ = 0;
};

class SpriteWriter : public TimelineWriter<SpriteWriter> {};

enum class SwfCompression { kNone, kZlib, kLzma };

class SwfWriter : public TimelineWriter<SwfWriter> {
 public:
  // Stage in pixels; the header rectangle is (0, 0, width*20, height*20).
  SwfWriter(int width = 100, int height = 100, double frame_rate = 24.0, int version = 10);

  SwfWriter& SetBackgroundColor(SwfRgba colour);
  SwfWriter& DefineShape(std::uint16_t id, const ShapeBuilder& shape, int version = 3);
  // Pixels are non-premultiplied RGBA, row by row. `format` 5 = 32-bit, 3 = 8-bit colour
  // mapped (a palette is built; at most 256 colours), 4 = 15-bit (DefineBitsLossless only).
  // `with_alpha` selects DefineBitsLossless2.
  SwfWriter& DefineBitsLossless(std::uint16_t id, int width, int height, const std::vector<SwfRgba>& pixels,
                                bool with_alpha, int format = 5);
  SwfWriter& JpegTables(const Bytes& tables);
  SwfWriter& DefineBits(std::uint16_t id, const Bytes& jpeg_without_tables);
  SwfWriter& DefineBitsJpeg2(std::uint16_t id, const Bytes& image_data);  // JPEG, PNG or GIF
  SwfWriter& DefineBitsJpeg3(std::uint16_t id, const Bytes& jpeg, const Bytes& alpha /* w*h bytes */);
  SwfWriter& DefineSprite(std::uint16_t id, const SpriteWriter& sprite);
  SwfWriter& SetFrameCount(int count);  // overrides the counted ShowFrames
  SwfWriter& SetRect(std::int32_t xmin, std::int32_t xmax, std::int32_t ymin, std::int32_t ymax);

  Bytes Build(SwfCompression compression = SwfCompression::kNone) const;
  void Save(const std::string& path, SwfCompression compression = SwfCompression::kNone) const;

 private:
  int version_;
  double frame_rate_;
  std::int32_t xmin_ = 0, xmax_, ymin_ = 0, ymax_;
  std::optional<int> frame_count_;
};

// Low-level helpers, also handy for hand-made malformed data.
Bytes EncodeTagHeader(std::uint16_t code, std::size_t length);  // long form when length >= 63
Bytes EncodeRect(std::int32_t xmin, std::int32_t xmax, std::int32_t ymin, std::int32_t ymax);
Bytes EncodeMatrix(const SwfMatrix& matrix);
Bytes ZlibCompress(const Bytes& data);

}  // namespace gleam::test_support
