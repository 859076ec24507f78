#include "player/avm1/display_properties.h"

#include <array>
#include <cmath>
#include <numbers>

#include "player/avm1/stage_engine.h"
#include "player/display_bounds.h"

namespace gleam::avm1 {
namespace {

constexpr std::array<std::u16string_view, kDisplayPropertyCount> kNames = {
    u"_x",          u"_y",     u"_xscale",      u"_yscale",    u"_currentframe", u"_totalframes",  u"_alpha",
    u"_visible",    u"_width", u"_height",      u"_rotation",  u"_target",       u"_framesloaded", u"_name",
    u"_droptarget", u"_url",   u"_highquality", u"_focusrect", u"_soundbuftime", u"_quality",      u"_xmouse",
    u"_ymouse"};

char16_t Fold(char16_t c) {
  return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

// A number a script gave a numeric property, or nothing when it is not a finite number
// (undefined, null and NaN leave the property as it was).
std::optional<double> FiniteNumber(Engine& engine, const Value& value) {
  if (value.IsUndefined() || value.IsNull()) return std::nullopt;
  const double n = engine.ToNumber(value);
  if (!std::isfinite(n)) return std::nullopt;
  return n;
}

player::TransformParts& Parts(player::DisplayObject& object) {
  const player::Matrix& m = object.matrix;
  if (!object.transform_parts || !(object.transform_parts->matrix == m)) {
    player::TransformParts parts;
    parts.matrix = m;
    parts.x_scale = std::hypot(m.a, m.b) * 100.0;
    parts.y_scale = std::hypot(m.c, m.d) * 100.0;
    parts.rotation = std::atan2(m.b, m.a) * 180.0 / std::numbers::pi;
    parts.skew = std::atan2(-m.c, m.d) * 180.0 / std::numbers::pi - parts.rotation;
    object.transform_parts = parts;
  }
  return *object.transform_parts;
}

void Compose(player::DisplayObject& object, player::TransformParts parts) {
  const double rx = parts.rotation * std::numbers::pi / 180.0;
  const double ry = (parts.rotation + parts.skew) * std::numbers::pi / 180.0;
  player::Matrix& m = object.matrix;
  m.a = parts.x_scale / 100.0 * std::cos(rx);
  m.b = parts.x_scale / 100.0 * std::sin(rx);
  m.c = -parts.y_scale / 100.0 * std::sin(ry);
  m.d = parts.y_scale / 100.0 * std::cos(ry);
  parts.matrix = m;
  object.transform_parts = parts;
}

// Degrees in (-180, 180].
double Degrees(double d) {
  if (d > 180.0) d -= 360.0;
  if (d <= -180.0 - 1e-12) d += 360.0;
  return d;
}

// The object's box in its parent's space, in pixels.
player::BoundsBox ParentBounds(player::DisplayObject& object) {
  return player::ContentBounds(object, object.matrix);
}

double Twips(double pixels) {
  return std::round(pixels * 20.0);
}

// The pointer in the object's own space (the stage gives no pointer to scripts: it rests at
// the stage's origin).
void MouseInObject(const player::DisplayObject& object, double& x, double& y) {
  x = 0;
  y = 0;
  player::MapPoint(player::Inverse(player::ConcatenatedMatrix(object)), x, y);
}

}  // namespace

int DisplayPropertyIndex(std::u16string_view name) {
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
    case kPropX: return Value(m.tx / 20.0);
    case kPropY: return Value(m.ty / 20.0);
    case kPropXScale: return Value(Parts(object).x_scale);
    case kPropYScale: return Value(Parts(object).y_scale);
    case kPropCurrentFrame: return Value(object.sprite ? object.sprite->current_frame + 1 : 1);
    case kPropTotalFrames:
    case kPropFramesLoaded:
      return Value(object.sprite ? static_cast<double>(object.sprite->timeline->frames.size()) : 1.0);
    case kPropAlpha: return Value(static_cast<double>(object.cxform.mult_a) * 100.0);
    case kPropVisible: return Value(object.visible);
    case kPropWidth:
    case kPropHeight: {
      const player::BoundsBox box = ParentBounds(object);
      if (box.empty) return Value(0);
      return Value((index == kPropWidth ? box.xmax - box.xmin : box.ymax - box.ymin) / 20.0);
    }
    case kPropRotation: return Value(Degrees(Parts(object).rotation));
    case kPropTarget: return Value(engine.NewString(stage.SlashPathOf(object)));
    case kPropName: return Value(engine.NewStringUtf8(object.name));
    case kPropDropTarget: return Value(engine.Intern(""));
    case kPropUrl: return Value(engine.NewStringUtf8(stage.movie_url()));
    case kPropHighQuality: return Value(1);
    case kPropFocusRect: return engine.swf_version() >= 6 ? Value() : Value(1);
    case kPropSoundBufTime: return Value(5);
    case kPropQuality: return Value(engine.Intern("HIGH"));
    case kPropXMouse:
    case kPropYMouse: {
      double x, y;
      MouseInObject(object, x, y);
      return Value(std::round((index == kPropXMouse ? x : y) / 20.0));
    }
    default: return Value();
  }
}

void SetDisplayProperty(StageEngine& stage, player::DisplayObject& object, int index, const Value& value) {
  Engine& engine = stage.engine();
  switch (index) {
    case kPropX:
    case kPropY: {
      const auto n = FiniteNumber(engine, value);
      if (!n) return;
      (index == kPropX ? object.matrix.tx : object.matrix.ty) = Twips(*n);
      if (object.transform_parts) object.transform_parts->matrix = object.matrix;
      return;
    }
    case kPropXScale:
    case kPropYScale: {
      const auto n = FiniteNumber(engine, value);
      if (!n) return;
      player::TransformParts parts = Parts(object);
      (index == kPropXScale ? parts.x_scale : parts.y_scale) = *n;
      Compose(object, parts);
      return;
    }
    case kPropRotation: {
      const auto n = FiniteNumber(engine, value);
      if (!n) return;
      double degrees = std::fmod(*n, 360.0);
      if (degrees > 180.0) degrees -= 360.0;
      if (degrees < -180.0) degrees += 360.0;
      player::TransformParts parts = Parts(object);
      parts.rotation = degrees;
      Compose(object, parts);
      return;
    }
    case kPropAlpha: {
      const auto n = FiniteNumber(engine, value);
      if (!n) return;
      // Colour transforms hold 8.8 fixed-point factors.
      object.cxform.mult_a = static_cast<float>(std::trunc(std::clamp(*n, -32768.0, 32767.0) * 2.56) / 256.0);
      return;
    }
    case kPropVisible: {
      const double n = engine.ToNumber(value);
      if (!std::isnan(n)) object.visible = n != 0;
      return;
    }
    case kPropWidth:
    case kPropHeight: {
      const auto n = FiniteNumber(engine, value);
      if (!n || *n < 0) return;
      const player::BoundsBox box = player::ContentBounds(object, player::Matrix{});
      const double extent = index == kPropWidth ? box.xmax - box.xmin : box.ymax - box.ymin;
      if (box.empty || extent <= 0) return;
      player::TransformParts parts = Parts(object);
      // The new extent in the parent's space, reached by scaling along the object's axis.
      const double current = index == kPropWidth ? ParentBounds(object).xmax - ParentBounds(object).xmin
                                                 : ParentBounds(object).ymax - ParentBounds(object).ymin;
      if (current <= 0) return;
      double& scale = index == kPropWidth ? parts.x_scale : parts.y_scale;
      scale = scale * (*n * 20.0) / current;
      Compose(object, parts);
      return;
    }
    case kPropName: object.name = engine.ToUtf8(value); return;
    case kPropHighQuality:
    case kPropQuality:
    case kPropFocusRect:
    case kPropSoundBufTime:
    default: return;
  }
}

}  // namespace gleam::avm1
