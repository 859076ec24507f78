/*
 * Connects script properties (_x … _ymouse) to a display object's state. DisplayPropertyIndex
 * turns a property name, in any letter case, into its GetProperty index. GetDisplayProperty reads
 * the value in script units (pixels, percent, degrees, 1-based frames) from the object's matrix,
 * transform parts, colour transform, sprite or the stage. SetDisplayProperty checks a script's
 * value and writes it back, rebuilding the matrix through ComposeParts for scale, rotation and
 * size. Positions are stored in twips, 20 per pixel. Blend modes convert between their names and
 * their numbers.
 */
#include "player/avm1/display_properties.h"

#include <array>
#include <cmath>
#include <numbers>

#include "player/avm1/stage_engine.h"
#include "player/display_bounds.h"
#include "player/transform_parts.h"

namespace gleam::avm1 {
namespace {

// In index order: a name's position is its property index, and the array's size must equal
// kDisplayPropertyCount.
constexpr std::array<std::u16string_view, kDisplayPropertyCount> kNames = {
    u"_x",          u"_y",     u"_xscale",      u"_yscale",    u"_currentframe", u"_totalframes",  u"_alpha",
    u"_visible",    u"_width", u"_height",      u"_rotation",  u"_target",       u"_framesloaded", u"_name",
    u"_droptarget", u"_url",   u"_highquality", u"_focusrect", u"_soundbuftime", u"_quality",      u"_xmouse",
    u"_ymouse"};

// Only ASCII capitals are folded; the names in the table are all lower case.
char16_t Fold(char16_t c) {
  return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

// A number a script gave a numeric property, or nothing when it is no number (undefined,
// null and NaN leave the property as it was; infinities go through).
std::optional<double> FiniteNumber(Engine& engine, const Value& value) {
  if (value.IsUndefined() || value.IsNull()) return std::nullopt;
  const double n = engine.ToNumber(value);
  if (std::isnan(n)) return std::nullopt;
  return n;
}

// Degrees in (-180, 180].
double Degrees(double d) {
  // Brings a single turn into range: 270 gives -90 and -190 gives 170.
  if (d > 180.0) d -= 360.0;
  if (d <= -180.0 - 1e-12) d += 360.0;
  return d;
}

// The object's box in its parent's space, in pixels.
player::BoundsBox ParentBounds(player::DisplayObject& object) {
  return player::ContentBounds(object, object.matrix);
}

// Positions are whole twips; beyond the 32-bit range they become its lowest value.
double Twips(double pixels) {
  const double twips = std::trunc(pixels * 20.0);
  // 1e9 pixels is 2e10 twips, outside the int32 range, so it becomes -2147483648.
  if (twips < -2147483648.0 || twips > 2147483647.0) return -2147483648.0;
  return twips;
}

// The pointer in the object's own space (the stage gives no pointer to scripts: it rests at
// the stage's origin).
void MouseInObject(const player::DisplayObject& object, double& x, double& y) {
  // The stage's origin, mapped through the inverse of the object's full matrix, so the result is
  // in twips of the object's own space.
  x = 0;
  y = 0;
  player::MapPoint(player::Inverse(player::ConcatenatedMatrix(object)), x, y);
}

// Indexed by the stored blend-mode number; 0 and 1 both mean "normal".
constexpr const char* kBlendModes[] = {"normal",  "normal", "layer",      "multiply", "screen",
                                       "lighten", "darken", "difference", "add",      "subtract",
                                       "invert",  "alpha",  "erase",      "overlay",  "hardlight"};

}  // namespace

Value GetBlendMode(Engine& engine, const player::DisplayObject& object) {
  // A stored number beyond the table reads as "normal".
  return Value(
      engine.Intern(kBlendModes[object.blend_mode < std::size(kBlendModes) ? object.blend_mode : 0]));
}

void SetBlendMode(Engine& engine, player::DisplayObject& object, const Value& value) {
  // undefined and null reset the mode to 0.
  if (value.IsUndefined() || value.IsNull()) {
    object.blend_mode = 0;
    return;
  }
  if (value.IsNumber()) {
    const double n = value.number();
    // Only the low 8 bits count: 259 gives 3, "multiply". A result of 0, or one past the table,
    // leaves the mode unchanged.
    const std::size_t mode =
        std::isfinite(n) ? static_cast<std::size_t>(static_cast<std::int64_t>(n) & 0xFF) : 0;
    if (mode >= 1 && mode < std::size(kBlendModes)) object.blend_mode = static_cast<std::uint8_t>(mode);
    return;
  }
  if (!value.IsString()) return;
  const std::string name = engine.ToUtf8(value);
  // Names must match exactly, in lower case. The search starts at 1, so "normal" stores 1.
  for (std::size_t i = 1; i < std::size(kBlendModes); ++i)
    if (name == kBlendModes[i]) object.blend_mode = static_cast<std::uint8_t>(i);
}

int DisplayPropertyIndex(std::u16string_view name) {
  // Without the leading underscore, nothing matches. Letter case is ignored, so "_X" and "_x" both
  // give 0.
  if (name.size() < 2 || name[0] != u'_') return -1;
  for (std::size_t i = 0; i < kNames.size(); ++i) {
    const std::u16string_view candidate = kNames[i];
    if (candidate.size() != name.size()) continue;
    bool same = true;
    for (std::size_t j = 0; j < name.size() && same; ++j) same = Fold(name[j]) == candidate[j];
    if (same) return static_cast<int>(i);
  }
  return -1;
}

Value GetDisplayProperty(StageEngine& stage, player::DisplayObject& object, int index) {
  Engine& engine = stage.engine();
  const player::Matrix& m = object.matrix;
  switch (index) {
    // The matrix holds twips; scripts see pixels.
    case kPropX: return Value(m.tx / 20.0);
    case kPropY: return Value(m.ty / 20.0);
    case kPropXScale: return Value(player::PartsOf(object).x_scale);
    case kPropYScale: return Value(player::PartsOf(object).y_scale);
    // The sprite counts frames from 0, scripts from 1. An object with no sprite reports frame 1.
    case kPropCurrentFrame: return Value(object.sprite ? object.sprite->current_frame + 1 : 1);
    case kPropTotalFrames:
    case kPropFramesLoaded:
      // _framesloaded reports the timeline's full frame count, the same as _totalframes; an object
      // with no sprite reports 1.
      return Value(object.sprite ? static_cast<double>(object.sprite->timeline->frames.size()) : 1.0);
    // An alpha factor of 1.0 reads as 100.
    case kPropAlpha: return Value(static_cast<double>(object.cxform.mult_a) * 100.0);
    case kPropVisible: return Value(object.visible);
    case kPropWidth:
    case kPropHeight: {
      const player::BoundsBox box = ParentBounds(object);
      // An object with no content has a width and height of 0.
      if (box.empty) return Value(0);
      return Value((index == kPropWidth ? box.xmax - box.xmin : box.ymax - box.ymin) / 20.0);
    }
    case kPropRotation: return Value(Degrees(player::PartsOf(object).rotation));
    case kPropTarget: return Value(engine.NewString(stage.SlashPathOf(object)));
    case kPropName: return Value(engine.NewStringUtf8(object.name));
    case kPropDropTarget: return Value(engine.Intern(""));
    case kPropUrl: return Value(engine.NewStringUtf8(stage.UrlOf(object)));
    // LOW gives 0, BEST gives 2, and any other quality gives 1.
    case kPropHighQuality: return Value(stage.quality() == "LOW" ? 0 : stage.quality() == "BEST" ? 2 : 1);
    // Movies of SWF 6 and later see undefined; older ones see 1.
    case kPropFocusRect: return engine.swf_version() >= 6 ? Value() : Value(1);
    case kPropSoundBufTime: return Value(5);
    case kPropQuality: return Value(engine.Intern(stage.quality()));
    case kPropXMouse:
    case kPropYMouse: {
      double x, y;
      MouseInObject(object, x, y);
      // Pixels rounded to whole numbers.
      return Value(std::round((index == kPropXMouse ? x : y) / 20.0));
    }
    default: return Value();
  }
}

void SetDisplayProperty(StageEngine& stage, player::DisplayObject& object, int index, const Value& value) {
  Engine& engine = stage.engine();
  // The indices up to kPropAlpha, plus width, height and rotation, mark the object even when the
  // value is then rejected.
  if (index <= kPropAlpha || index == kPropWidth || index == kPropHeight || index == kPropRotation)
    object.transformed_by_script = true;
  switch (index) {
    case kPropX:
    case kPropY: {
      const auto n = FiniteNumber(engine, value);
      if (!n) return;
      (index == kPropX ? object.matrix.tx : object.matrix.ty) = Twips(*n);
      // Keeps the stored parts' matrix in step with the new translation, so a later PartsOf reads
      // the moved position.
      if (object.transform_parts) object.transform_parts->matrix = object.matrix;
      return;
    }
    case kPropXScale:
    case kPropYScale: {
      const auto n = FiniteNumber(engine, value);
      if (!n) return;
      player::TransformParts parts = player::PartsOf(object);
      (index == kPropXScale ? parts.x_scale : parts.y_scale) = *n;
      player::ComposeParts(object, parts);
      return;
    }
    case kPropRotation: {
      const auto n = FiniteNumber(engine, value);
      if (!n) return;
      // 450 gives 90, -270 gives 90, and 190 gives -170.
      double degrees = std::fmod(*n, 360.0);
      if (degrees > 180.0) degrees -= 360.0;
      if (degrees < -180.0) degrees += 360.0;
      player::TransformParts parts = player::PartsOf(object);
      parts.rotation = degrees;
      player::ComposeParts(object, parts);
      return;
    }
    case kPropAlpha: {
      const auto n = FiniteNumber(engine, value);
      if (!n) return;
      // Colour transforms hold 16-bit 8.8 fixed-point factors.
      const auto fixed = static_cast<std::int16_t>(engine.ToInt32(Value(*n * 2.56)) & 0xFFFF);
      object.cxform.mult_a = static_cast<float>(fixed) / 256.f;
      return;
    }
    case kPropVisible: {
      // A Flash 4 property: set through a number, so "false" (NaN) changes nothing.
      if (const auto n = FiniteNumber(engine, value)) object.visible = *n != 0;
      return;
    }
    case kPropWidth:
    case kPropHeight: {
      const auto n = FiniteNumber(engine, value);
      // Negative and infinite sizes are ignored.
      if (!n || !std::isfinite(*n) || *n < 0) return;
      // A text field takes the size as its own bounds; its scale stays.
      if (player::EditTextCharacter* edit = player::Stage::OwnEditText(object)) {
        // The size is capped at 1e7 pixels before it becomes twips, and only the right or bottom
        // edge moves.
        const auto twips = static_cast<std::int32_t>(std::round(std::min(*n, 1e7) * 20.0));
        (index == kPropWidth ? edit->bounds.xmax : edit->bounds.ymax) =
            (index == kPropWidth ? edit->bounds.xmin : edit->bounds.ymin) + twips;
        return;
      }
      // The unscaled bounds: an object with no content, or one of zero extent, cannot be sized.
      const player::BoundsBox box = player::ContentBounds(object, player::Matrix{});
      const double extent = index == kPropWidth ? box.xmax - box.xmin : box.ymax - box.ymin;
      if (box.empty || extent <= 0) return;
      player::TransformParts parts = player::PartsOf(object);
      // The new extent in the parent's space, reached by scaling along the object's axis.
      const double current = index == kPropWidth ? ParentBounds(object).xmax - ParentBounds(object).xmin
                                                 : ParentBounds(object).ymax - ParentBounds(object).ymin;
      if (current <= 0) return;
      double& scale = index == kPropWidth ? parts.x_scale : parts.y_scale;
      // A width of 100 px is 2000 twips. At x_scale 100, setting 50 gives 100 * 1000 / 2000 = 50.
      scale = scale * (*n * 20.0) / current;
      player::ComposeParts(object, parts);
      return;
    }
    // Any value is stored as a name, converted to its string.
    case kPropName: object.name = engine.ToUtf8(value); return;
    case kPropHighQuality:
      if (const auto n = FiniteNumber(engine, value))
        stage.set_quality(*n == 0 ? "LOW" : *n >= 2 ? "BEST" : "HIGH");
      return;
    case kPropQuality: {
      std::string quality = engine.ToUtf8(value);
      // Names are upper-cased first, so "medium" is accepted. Any other name leaves the quality as
      // it was.
      for (char& c : quality) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      if (quality == "LOW" || quality == "MEDIUM" || quality == "HIGH" || quality == "BEST")
        stage.set_quality(quality);
      return;
    }
    // Writes to these properties, and to any index not listed here, have no effect.
    case kPropFocusRect:
    case kPropSoundBufTime:
    default: return;
  }
}

}  // namespace gleam::avm1
