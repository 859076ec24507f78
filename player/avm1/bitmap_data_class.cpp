// flash.display.BitmapData over the player's pixel library. Flash answers a call with too
// few arguments, or on a disposed bitmap, with -1, and a bad argument with a negative code
// naming it (-2 for the first that is checked, and so on); the codes are kept as Flash
// gives them.
#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "player/avm1/bitmap_data_object.h"
#include "player/avm1/core_library.h"
#include "player/avm1/display_classes.h"
#include "player/avm1/geom_objects.h"
#include "player/avm1/native_class.h"
#include "player/avm1/native_construct.h"
#include "player/avm1/stage_engine.h"
#include "player/bitmap_drawing.h"
#include "player/blend_mode_names.h"

namespace gleam::avm1 {
namespace {

using player::BitmapData;
using player::PixelRect;

// Returned when the receiver has no live bitmap or the call has too few arguments. FillRect and
// GenerateFilterRect also return it for a malformed rectangle.
constexpr int kNotEnoughArguments = -1;

// The ToInt32 result is reinterpreted bit for bit as unsigned, so an int of -1 becomes 0xFFFFFFFF.
std::uint32_t ToColor(Engine& engine, const Value& value) {
  return static_cast<std::uint32_t>(engine.ToInt32(value));
}

std::int32_t ToInt(Engine& engine, const Value& value) {
  return engine.ToInt32(value);
}

BitmapData* Self(Object* self) {
  // Null when the receiver is absent, is not a BitmapData object, or has been disposed. Every
  // method checks this first.
  return self == nullptr ? nullptr : LiveBitmap(Value(self));
}

// Pixel work counts against the script's action budget (a pixel a quarter of an action),
// so a script that floods a large bitmap over and over ends as a long loop does.
void Charge(Engine& engine, const BitmapData& b, long long width = -1, long long height = -1) {
  // The area is computed in long long, so width times height of a large bitmap cannot overflow
  // int.
  const long long area = static_cast<long long>(b.width()) * b.height();
  // With no size given, the whole bitmap is charged. Otherwise the rectangle's area is charged,
  // with negative sides counting as 0, capped at the bitmap's area. For example, a 100x100 bitmap
  // and a 500x20 rectangle give min(10000, 10000) = 10000 pixels, which charges 2501 units.
  const long long pixels =
      width < 0 ? area : std::clamp(std::max(0LL, width) * std::max(0LL, height), 0LL, area);
  // The + 1 makes even an empty rectangle cost one unit.
  engine.ChargeWork(static_cast<std::uint64_t>(pixels / 4 + 1));
}

// A rectangle argument: an object with x, y, width and height, none undefined.
std::optional<PixelRect> ReadRect(Engine& engine, const Value& value) {
  // Anything but an object gives no rectangle.
  if (!value.IsObject()) return std::nullopt;
  Value parts[4];
  const char* names[4] = {"x", "y", "width", "height"};
  for (int i = 0; i < 4; ++i) {
    parts[i] = MemberOf(engine, value, names[i]);
    // Only an undefined member rejects the rectangle. Any other value, such as null or "5", is
    // converted by ToInt32.
    if (parts[i].IsUndefined()) return std::nullopt;
  }
  return PixelRect{ToInt(engine, parts[0]), ToInt(engine, parts[1]), ToInt(engine, parts[2]),
                   ToInt(engine, parts[3])};
}

// A point argument: an object with x and y, neither undefined.
std::optional<std::pair<int, int>> ReadPoint(Engine& engine, const Value& value) {
  if (!value.IsObject()) return std::nullopt;
  const Value x = MemberOf(engine, value, "x"), y = MemberOf(engine, value, "y");
  if (x.IsUndefined() || y.IsUndefined()) return std::nullopt;
  return std::pair<int, int>{ToInt(engine, x), ToInt(engine, y)};
}

// A destination point; a missing or malformed one is the origin.
std::pair<int, int> ReadDestination(Engine& engine, const Value& value) {
  // Used where a bad point is tolerated, such as copy destinations. Callers of ReadPoint turn a
  // bad point into an error code instead.
  return ReadPoint(engine, value).value_or(std::pair<int, int>{0, 0});
}

// The source bitmap, rectangle and destination of the copying operations, checked in
// Flash's order: -2 no BitmapData, -3 a disposed one, -4 no rectangle.
struct CopyArguments {
  // A raw pointer taken from the source object's bitmap; null only while error is set.
  BitmapData* source = nullptr;
  PixelRect rect;
  int dest_x = 0, dest_y = 0;
  // 0 when every check passed; otherwise the negative code the method hands back to the script.
  int error = 0;
};

CopyArguments Failed(int error) {
  CopyArguments out;
  out.error = error;
  return out;
}

// Reads args[0] to args[2] and stops at the first failure. The destination never fails, because it
// falls back to the origin.
CopyArguments ReadCopyArguments(Engine& engine, const Args& args) {
  CopyArguments out;
  auto* object = dynamic_cast<BitmapDataObject*>(args[0].AsObjectOrNull());
  if (object == nullptr) return Failed(-2);
  out.source = object->bitmap().get();
  // A BitmapData object whose bitmap is gone, as after dispose, gives -3.
  if (out.source == nullptr) return Failed(-3);
  const std::optional<PixelRect> rect = ReadRect(engine, args[1]);
  if (!rect) return Failed(-4);
  out.rect = *rect;
  std::tie(out.dest_x, out.dest_y) = ReadDestination(engine, args[2]);
  return out;
}

Value NewRectangle(Engine& engine, const PixelRect& r) {
  // The four fields are passed as constructor arguments in x, y, width, height order.
  const Value args[4] = {r.x, r.y, r.width, r.height};
  return NewGeomObject(engine, "Rectangle", Args(args, 4));
}

Value BitmapDataConstruct(Engine& engine, Object* self, const Args& args) {
  // The constructor throws ConstructRefused in four cases: fewer than two arguments; a size below
  // 1 or NaN (the negated test catches NaN); a size of 1e9 or more; or a size BitmapSizeAllowed
  // rejects for this SWF version.
  if (args.size() < 2) throw ConstructRefused{};
  const double width = engine.ToNumber(args[0]), height = engine.ToNumber(args[1]);
  if (!(width >= 1 && height >= 1 && width < 1e9 && height < 1e9)) throw ConstructRefused{};
  // Sizes are truncated toward zero, so 10.9 makes 10 pixels.
  const int w = static_cast<int>(width), h = static_cast<int>(height);
  if (!player::BitmapSizeAllowed(w, h, engine.swf_version())) throw ConstructRefused{};
  // transparent defaults to true and the fill to 0xFFFFFFFF when those arguments are absent.
  const bool transparent = args.size() > 2 ? engine.ToBoolean(args[2]) : true;
  const std::uint32_t fill = args.size() > 3 ? ToColor(engine, args[3]) : 0xFFFFFFFFu;
  // Reports w times h times 4 bytes held outside the heap, computed in size_t.
  engine.heap().NoteExternalBytes(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
  auto* object =
      engine.heap().Make<BitmapDataObject>(nullptr, std::make_shared<BitmapData>(w, h, transparent, fill));
  return Value(static_cast<Object*>(ReplaceConstructed(engine, self, object)));
}

// --- Properties -------------------------------------------------------------------------

Value GetWidth(Engine&, Object* self, const Args&) {
  BitmapData* b = Self(self);
  // A disposed bitmap reports -1 rather than undefined. The height, transparent and rectangle
  // getters do the same.
  return b ? Value(b->width()) : Value(-1);
}

Value GetHeight(Engine&, Object* self, const Args&) {
  BitmapData* b = Self(self);
  return b ? Value(b->height()) : Value(-1);
}

Value GetTransparent(Engine&, Object* self, const Args&) {
  BitmapData* b = Self(self);
  return b ? Value(b->transparent()) : Value(-1);
}

Value GetRectangle(Engine& engine, Object* self, const Args&) {
  BitmapData* b = Self(self);
  return b ? NewRectangle(engine, b->bounds()) : Value(-1);
}

// --- Pixels -----------------------------------------------------------------------------

Value GetPixel(Engine& engine, Object* self, const Args& args) {
  BitmapData* b = Self(self);
  // Coordinates go through ToInt32 with no bounds check here, and out-of-range reads are left to
  // BitmapData.
  if (b == nullptr || args.size() < 2) return Value(kNotEnoughArguments);
  return Value(static_cast<double>(b->GetPixel(ToInt(engine, args[0]), ToInt(engine, args[1]))));
}

Value GetPixel32(Engine& engine, Object* self, const Args& args) {
  BitmapData* b = Self(self);
  if (b == nullptr || args.size() < 2) return Value(kNotEnoughArguments);
  // Cast to signed, so pixels with the top bit set come out negative. For example, 0xFF000000
  // gives -16777216.
  return Value(static_cast<std::int32_t>(b->GetPixel32(ToInt(engine, args[0]), ToInt(engine, args[1]))));
}

Value SetPixel(Engine& engine, Object* self, const Args& args) {
  BitmapData* b = Self(self);
  if (b == nullptr || args.size() < 3) return Value(kNotEnoughArguments);
  b->SetPixel(ToInt(engine, args[0]), ToInt(engine, args[1]), ToColor(engine, args[2]));
  // 0 signals success to the script.
  return Value(0);
}

Value SetPixel32(Engine& engine, Object* self, const Args& args) {
  BitmapData* b = Self(self);
  if (b == nullptr || args.size() < 3) return Value(kNotEnoughArguments);
  b->SetPixel32(ToInt(engine, args[0]), ToInt(engine, args[1]), ToColor(engine, args[2]));
  return Value(0);
}

Value FillRect(Engine& engine, Object* self, const Args& args) {
  BitmapData* b = Self(self);
  if (b == nullptr || args.size() < 2) return Value(kNotEnoughArguments);
  const std::optional<PixelRect> rect = ReadRect(engine, args[0]);
  // A malformed rectangle also gives -1, not a -2 argument code.
  if (!rect) return Value(kNotEnoughArguments);
  // The charge uses the rectangle's own size, clamped to the bitmap's area.
  Charge(engine, *b, rect->width, rect->height);
  b->FillRect(*rect, ToColor(engine, args[1]));
  return Value(0);
}

Value FloodFill(Engine& engine, Object* self, const Args& args) {
  BitmapData* b = Self(self);
  if (b == nullptr || args.size() < 3) return Value(kNotEnoughArguments);
  const int x = ToInt(engine, args[0]), y = ToInt(engine, args[1]);
  // A start point outside the bitmap returns 0 without charging anything.
  if (!b->Contains(x, y)) return Value(0);
  Charge(engine, *b);
  // Success is judged by the premultiplied start pixel. The result is 1 when it changed and 0 when
  // the fill left it the same, for example when filling with its current color.
  const std::uint32_t before = b->premultiplied(x, y);
  b->FloodFill(x, y, ToColor(engine, args[2]));
  return Value(b->premultiplied(x, y) != before ? 1 : 0);
}

Value CopyPixels(Engine& engine, Object* self, const Args& args) {
  BitmapData* b = Self(self);
  if (b == nullptr || args.size() < 3) return Value(kNotEnoughArguments);
  // Arguments 0 to 2 are source, rectangle and destination. Their -2 to -4 failure codes come back
  // unchanged.
  const CopyArguments c = ReadCopyArguments(engine, args);
  if (c.error != 0) return Value(c.error);
  Charge(engine, *b, c.rect.width, c.rect.height);
  // A non-BitmapData or disposed alpha source gives null. Its point falls back to the origin, and
  // args[5] is taken through ToBoolean.
  const BitmapData* alpha = LiveBitmap(args[3]);
  const auto [alpha_x, alpha_y] = ReadDestination(engine, args[4]);
  b->CopyPixels(*c.source, c.rect, c.dest_x, c.dest_y, alpha, alpha_x, alpha_y, engine.ToBoolean(args[5]));
  return Value(0);
}

Value CopyChannel(Engine& engine, Object* self, const Args& args) {
  BitmapData* b = Self(self);
  if (b == nullptr || args.size() < 5) return Value(kNotEnoughArguments);
  const CopyArguments c = ReadCopyArguments(engine, args);
  if (c.error != 0) return Value(c.error);
  Charge(engine, *b, c.rect.width, c.rect.height);
  // The two channel masks are args[3] and args[4], converted as colors.
  b->CopyChannel(*c.source, c.rect, c.dest_x, c.dest_y, ToColor(engine, args[3]), ToColor(engine, args[4]));
  return Value(kNotEnoughArguments);
}

Value ColorTransformMethod(Engine& engine, Object* self, const Args& args) {
  BitmapData* b = Self(self);
  if (b == nullptr || args.size() < 2) return Value(kNotEnoughArguments);
  const std::optional<PixelRect> rect = ReadRect(engine, args[0]);
  // Checked in order: the rectangle gives -2, then a value that is not a ColorTransform instance
  // gives -3.
  if (!rect) return Value(-2);
  if (!IsGeomInstance(engine, args[1], "ColorTransform")) return Value(-3);
  Charge(engine, *b, rect->width, rect->height);
  // Each field is read by NumberMember and narrowed to float, multipliers first and then offsets,
  // in the order player::ColorTransform takes.
  const auto field = [&](std::string_view name) {
    return static_cast<float>(NumberMember(engine, args[1], name));
  };
  const player::ColorTransform t{field("redMultiplier"),   field("greenMultiplier"), field("blueMultiplier"),
                                 field("alphaMultiplier"), field("redOffset"),       field("greenOffset"),
                                 field("blueOffset"),      field("alphaOffset")};
  b->ApplyColorTransform(*rect, t);
  return Value(kNotEnoughArguments);
}

std::optional<player::ThresholdTest> ReadTest(Engine& engine, const Value& value) {
  // The operator must match its UTF-8 text exactly, so " <" with a space is unknown.
  const std::string op = engine.ToUtf8(value);
  if (op == "<") return player::ThresholdTest::kLess;
  if (op == "<=") return player::ThresholdTest::kLessOrEqual;
  if (op == ">") return player::ThresholdTest::kGreater;
  if (op == ">=") return player::ThresholdTest::kGreaterOrEqual;
  if (op == "==") return player::ThresholdTest::kEqual;
  if (op == "!=") return player::ThresholdTest::kNotEqual;
  return std::nullopt;
}

Value Threshold(Engine& engine, Object* self, const Args& args) {
  BitmapData* b = Self(self);
  if (b == nullptr || args.size() < 5) return Value(kNotEnoughArguments);
  const CopyArguments c = ReadCopyArguments(engine, args);
  if (c.error != 0) return Value(c.error);
  Charge(engine, *b, c.rect.width, c.rect.height);
  // An operation Flash does not know compares as "<".
  const player::ThresholdTest test = ReadTest(engine, args[3]).value_or(player::ThresholdTest::kLess);
  // The color defaults to 0 and the mask to 0xFFFFFFFF. args[4] is the compared value and args[7]
  // goes through ToBoolean.
  const std::uint32_t color = args.size() > 5 ? ToColor(engine, args[5]) : 0;
  const std::uint32_t mask = args.size() > 6 ? ToColor(engine, args[6]) : 0xFFFFFFFFu;
  return Value(b->Threshold(*c.source, c.rect, c.dest_x, c.dest_y, test, ToColor(engine, args[4]), color,
                            mask, engine.ToBoolean(args[7])));
}

// Takes the mask from args[index], or only the red, green and blue flags when it is absent.
std::uint32_t Channels(Engine& engine, const Args& args, std::size_t index) {
  return args.size() > index ? ToColor(engine, args[index])
                             : (player::kChannelRed | player::kChannelGreen | player::kChannelBlue);
}

Value Noise(Engine& engine, Object* self, const Args& args) {
  BitmapData* b = Self(self);
  if (b == nullptr || args.size() < 1) return Value(kNotEnoughArguments);
  // low and high default to 0 and 255. args[0] and args[4] pass straight through.
  const int low = args.size() > 1 ? ToInt(engine, args[1]) : 0;
  const int high = args.size() > 2 ? ToInt(engine, args[2]) : 255;
  Charge(engine, *b);
  b->Noise(ToInt(engine, args[0]), low, high, Channels(engine, args, 3), engine.ToBoolean(args[4]));
  return Value(0);
}

Value PerlinNoise(Engine& engine, Object* self, const Args& args) {
  BitmapData* b = Self(self);
  if (b == nullptr || args.size() < 6) return Value(kNotEnoughArguments);
  BitmapData::PerlinOptions o;
  o.base_x = engine.ToNumber(args[0]);
  o.base_y = engine.ToNumber(args[1]);
  o.octaves = ToInt(engine, args[2]);
  o.seed = ToInt(engine, args[3]);
  o.stitch = engine.ToBoolean(args[4]);
  o.fractal = engine.ToBoolean(args[5]);
  o.channels = Channels(engine, args, 6);
  o.gray = engine.ToBoolean(args[7]);
  if (Object* offsets = args[8].AsObjectOrNull()) {
    // At most 32 offset points are read, whatever length says, and a negative length reads none.
    const int count = std::clamp(ToInt(engine, MemberOf(engine, args[8], "length")), 0, 32);
    for (int i = 0; i < count; ++i) {
      const Value point = engine.GetMember(offsets, engine.NewStringUtf8(std::to_string(i)));
      o.offsets.emplace_back(NumberMember(engine, point, "x"), NumberMember(engine, point, "y"));
    }
  }
  // Each octave visits every pixel.
  for (int i = 0; i < std::clamp(o.octaves, 1, 32); ++i) Charge(engine, *b);
  b->PerlinNoise(o);
  return Value(0);
}

BitmapData::Palette ReadPalette(Engine& engine, const Value& value) {
  Object* array = value.AsObjectOrNull();
  // A non-object leaves that palette empty.
  if (array == nullptr) return std::nullopt;
  std::array<std::uint32_t, 256> table{};
  // Always reads indices 0 to 255 by name, whatever the array's length is.
  for (int i = 0; i < 256; ++i)
    table[i] = ToColor(engine, engine.GetMember(array, engine.NewStringUtf8(std::to_string(i))));
  return table;
}

Value PaletteMap(Engine& engine, Object* self, const Args& args) {
  BitmapData* b = Self(self);
  if (b == nullptr || args.size() < 3) return Value(kNotEnoughArguments);
  const CopyArguments c = ReadCopyArguments(engine, args);
  if (c.error != 0) return Value(c.error);
  Charge(engine, *b, c.rect.width, c.rect.height);
  // The four palettes come from args[3] to args[6], and each is read independently.
  b->PaletteMap(*c.source, c.rect, c.dest_x, c.dest_y, ReadPalette(engine, args[3]),
                ReadPalette(engine, args[4]), ReadPalette(engine, args[5]), ReadPalette(engine, args[6]));
  return Value(0);
}

Value Merge(Engine& engine, Object* self, const Args& args) {
  BitmapData* b = Self(self);
  if (b == nullptr || args.size() < 7) return Value(kNotEnoughArguments);
  const CopyArguments c = ReadCopyArguments(engine, args);
  if (c.error != 0) return Value(c.error);
  Charge(engine, *b, c.rect.width, c.rect.height);
  // The four per-channel values come from args[3] to args[6], which is why seven arguments are
  // required.
  b->Merge(*c.source, c.rect, c.dest_x, c.dest_y, ToColor(engine, args[3]), ToColor(engine, args[4]),
           ToColor(engine, args[5]), ToColor(engine, args[6]));
  return Value(0);
}

Value Scroll(Engine& engine, Object* self, const Args& args) {
  BitmapData* b = Self(self);
  if (b == nullptr || args.size() < 2) return Value(kNotEnoughArguments);
  Charge(engine, *b);
  // The whole bitmap is charged, whatever the scroll distance.
  b->Scroll(ToInt(engine, args[0]), ToInt(engine, args[1]));
  return Value(0);
}

Value GetColorBoundsRect(Engine& engine, Object* self, const Args& args) {
  BitmapData* b = Self(self);
  if (b == nullptr || args.size() < 2) return Value(kNotEnoughArguments);
  // The third flag defaults to true when absent.
  const bool find = args.size() > 2 ? engine.ToBoolean(args[2]) : true;
  Charge(engine, *b);
  return NewRectangle(engine, b->ColorBounds(ToColor(engine, args[0]), ToColor(engine, args[1]), find));
}

Value PixelDissolve(Engine& engine, Object* self, const Args& args) {
  BitmapData* b = Self(self);
  if (b == nullptr || args.size() < 3) return Value(kNotEnoughArguments);
  const CopyArguments c = ReadCopyArguments(engine, args);
  if (c.error != 0) return Value(c.error);
  Charge(engine, *b, c.rect.width, c.rect.height);
  // args[3] passes through ToInt32. The count defaults to 0 and the fill color to 0.
  const int count = args.size() > 4 ? ToInt(engine, args[4]) : 0;
  const std::uint32_t fill = args.size() > 5 ? ToColor(engine, args[5]) : 0;
  return Value(b->PixelDissolve(*c.source, c.rect, c.dest_x, c.dest_y, ToInt(engine, args[3]), count, fill));
}

Value HitTest(Engine& engine, Object* self, const Args& args) {
  BitmapData* b = Self(self);
  if (b == nullptr || args.size() < 3) return Value(kNotEnoughArguments);
  const auto at = ReadPoint(engine, args[0]);
  // Codes: -2 for a bad first point; -3 for a disposed other bitmap, a bad rectangle or a bad
  // point; -4 for a bad second point.
  if (!at) return Value(-2);
  const std::int32_t threshold = ToInt(engine, args[1]);
  // The third argument picks the test: a BitmapData object first, then a Rectangle instance,
  // otherwise a point.
  if (auto* other = dynamic_cast<BitmapDataObject*>(args[2].AsObjectOrNull())) {
    if (other->bitmap() == nullptr) return Value(-3);
    // When only three arguments are given, the second point is the origin. The second threshold
    // separately defaults to 1 when there is no fifth argument.
    const auto other_at = args.size() > 3 ? ReadPoint(engine, args[3]) : std::pair<int, int>{0, 0};
    if (!other_at) return Value(-4);
    const std::int32_t other_threshold = args.size() > 4 ? ToInt(engine, args[4]) : 1;
    return Value(b->HitTestBitmap(at->first, at->second, threshold, *other->bitmap(), other_at->first,
                                  other_at->second, other_threshold));
  }
  if (IsGeomInstance(engine, args[2], "Rectangle")) {
    const std::optional<PixelRect> rect = ReadRect(engine, args[2]);
    if (!rect) return Value(-3);
    return Value(b->HitTestRect(at->first, at->second, threshold, *rect));
  }
  const auto point = ReadPoint(engine, args[2]);
  if (!point) return Value(-3);
  return Value(b->HitTestPoint(at->first, at->second, threshold, point->first, point->second));
}

Value Compare(Engine& engine, Object* self, const Args& args) {
  BitmapData* b = Self(self);
  if (b == nullptr || args.size() < 1) return Value(kNotEnoughArguments);
  BitmapData* other = LiveBitmap(args[0]);
  if (other == nullptr) return Value(-2);
  Charge(engine, *b);
  auto result = b->Compare(*other);
  // Compare yields either an int code, which goes to the script as it is, or a difference bitmap,
  // which is wrapped as a new BitmapData object.
  if (const int* code = std::get_if<int>(&result)) return Value(*code);
  BitmapData& difference = std::get<BitmapData>(result);
  return NewBitmapDataObject(engine, std::make_shared<BitmapData>(std::move(difference)));
}

Value Clone(Engine& engine, Object* self, const Args&) {
  BitmapData* b = Self(self);
  if (b == nullptr) return Value(kNotEnoughArguments);
  Charge(engine, *b);
  // The pixels are copied into a new BitmapData, so the clone does not share storage with the
  // original.
  return NewBitmapDataObject(engine, std::make_shared<BitmapData>(*b));
}

Value Dispose(Engine&, Object* self, const Args&) {
  auto* object = dynamic_cast<BitmapDataObject*>(self);
  // Disposing twice, or on a receiver that is not a BitmapData object, gives -1. Success returns
  // undefined.
  if (object == nullptr || object->bitmap() == nullptr) return Value(kNotEnoughArguments);
  object->Dispose();
  return Value();
}

// The renderer's side of bitmaps, or null when the engine runs without a stage.
player::BitmapDrawer* Drawer(Engine& engine) {
  StageEngine* stage = StageOf(engine);
  // With no stage there is no drawer.
  return stage ? stage->bitmap_drawer() : nullptr;
}

// applyFilter: the filtered copy of a source rectangle, through the renderer's filters (a
// copy where there is no renderer or it has no such filter).
Value ApplyFilter(Engine& engine, Object* self, const Args& args) {
  BitmapData* b = Self(self);
  if (b == nullptr || args.size() < 4) return Value(kNotEnoughArguments);
  const CopyArguments c = ReadCopyArguments(engine, args);
  if (c.error != 0) return Value(c.error);
  Charge(engine, *b, c.rect.width, c.rect.height);
  const std::optional<player::Filter> filter = ReadFilterObject(engine, args[3]);
  player::BitmapDrawer* drawer = Drawer(engine);
  // Falls back to a plain copy with no alpha bitmap and no merge when the filter is not recognised
  // or there is no drawer. Either way the result is 0.
  if (filter && drawer) {
    drawer->ApplyFilter(*b, *c.source, c.rect, c.dest_x, c.dest_y, *filter);
  } else {
    b->CopyPixels(*c.source, c.rect, c.dest_x, c.dest_y, nullptr, 0, 0, false);
  }
  return Value(0);
}

// generateFilterRect: the area a filter would touch; unfiltered, the rectangle itself.
Value GenerateFilterRect(Engine& engine, Object* self, const Args& args) {
  BitmapData* b = Self(self);
  if (b == nullptr || args.size() < 2) return Value(kNotEnoughArguments);
  const std::optional<PixelRect> rect = ReadRect(engine, args[0]);
  if (!rect) return Value(kNotEnoughArguments);
  // The rectangle comes back unchanged, and the second argument is only counted.
  return NewRectangle(engine, *rect);
}

// draw(source, matrix, colorTransform, blendMode, clipRect, smoothing): a clip (in its own
// coordinates) or another bitmap drawn into the pixels by the renderer.
Value Draw(Engine& engine, Object* self, const Args& args) {
  BitmapData* b = Self(self);
  if (b == nullptr || args.size() < 1) return Value(kNotEnoughArguments);
  StageEngine* stage = StageOf(engine);
  player::BitmapDrawer* drawer = Drawer(engine);
  // Without a renderer, draw returns undefined before any options are read or any work is charged.
  // Because a drawer is only obtained through the stage, stage is non-null past this point.
  if (drawer == nullptr) return Value();
  player::BitmapDrawOptions options;
  // Any object serves as the matrix, with its six members read by NumberMember.
  if (args.size() > 1 && args[1].IsObject()) {
    const auto m = [&](std::string_view name) { return NumberMember(engine, args[1], name); };
    options.matrix = {m("a"), m("b"), m("c"), m("d"), m("tx"), m("ty")};
  }
  // Only a real ColorTransform instance is used; any other value leaves the default color
  // transform.
  if (args.size() > 2 && IsGeomInstance(engine, args[2], "ColorTransform")) {
    const auto field = [&](std::string_view name) {
      return static_cast<float>(NumberMember(engine, args[2], name));
    };
    options.cxform = {field("redMultiplier"),   field("greenMultiplier"), field("blueMultiplier"),
                      field("alphaMultiplier"), field("redOffset"),       field("greenOffset"),
                      field("blueOffset"),      field("alphaOffset")};
  }
  // An unknown blend name falls back to normal, and a non-string leaves the default.
  if (args.size() > 3 && args[3].IsString())
    options.blend = player::BlendModeNamed(engine.ToUtf8(args[3])).value_or(player::BlendMode::kNormal);
  // A malformed clip rectangle leaves clip empty.
  if (args.size() > 4) options.clip = ReadRect(engine, args[4]);
  options.smoothing = args.size() > 5 && engine.ToBoolean(args[5]);
  // The whole bitmap is charged before knowing whether the source can be drawn.
  Charge(engine, *b);
  // A live bitmap source is tried first, then a display-object clip the stage can resolve.
  // Anything else draws nothing.
  if (BitmapData* source = LiveBitmap(args[0])) {
    drawer->DrawBitmap(*b, *source, options);
  } else if (Object* clip = args[0].AsObjectOrNull(); clip != nullptr && clip->IsDisplayObject()) {
    if (player::DisplayObject* object = stage->Resolve(clip)) {
      // The script's matrix is composed with a 1/20 scale before the clip is drawn.
      options.matrix = options.matrix * player::Matrix{1.0 / 20, 0, 0, 1.0 / 20, 0, 0};
      drawer->DrawObject(*b, stage->stage(), *object, options);
    }
  }
  return Value();
}

// BitmapData.loadBitmap(linkage): a bitmap exported from the movie's library, or undefined.
Value LoadBitmap(Engine& engine, Object*, const Args& args) {
  // Looks the bitmap up by its linkage text.
  std::shared_ptr<BitmapData> bitmap = engine.display().LoadBitmap(engine.ToText(args[0]));
  if (bitmap == nullptr) return Value();
  return NewBitmapDataObject(engine, std::move(bitmap));
}

}  // namespace

// MovieClip.attachBitmap(bitmap, depth, pixelSnapping, smoothing): a new child at the depth
// that shows the bitmap.
Value AttachBitmap(Engine& engine, Object* self, const Args& args) {
  StageEngine* stage = StageOf(engine);
  auto* object = args.empty() ? nullptr : dynamic_cast<BitmapDataObject*>(args[0].AsObjectOrNull());
  player::DisplayObject* clip = stage && self ? stage->Resolve(self) : nullptr;
  // Needs a resolvable clip with a sprite, a live BitmapData and a depth argument; otherwise it
  // returns undefined without doing anything.
  if (!clip || !clip->sprite || !object || !object->bitmap() || args.size() < 2) return Value();
  const std::int32_t depth = engine.ToInt32(args[1]);
  // The depth range is checked before kScriptDepthOffset is added, so a depth of
  // -kScriptDepthOffset becomes internal depth 0.
  if (depth < -player::kScriptDepthOffset || depth > 2130706428) return Value();
  player::DisplayObject* shown =
      stage->stage().CreateObject(*clip, 0, depth + player::kScriptDepthOffset, std::string());
  if (!shown) return Value();
  // The child is given the same bitmap pointer the object holds, so later pixel changes through
  // the object show on it.
  shown->bitmap = object->bitmap();
  shown->bitmap_smoothing = args.size() > 3 && engine.ToBoolean(args[3]);
  return Value();
}

player::BitmapData* LiveBitmap(const Value& value) {
  auto* object = dynamic_cast<BitmapDataObject*>(value.AsObjectOrNull());
  return object != nullptr ? object->bitmap().get() : nullptr;
}

Value NewBitmapDataObject(Engine& engine, std::shared_ptr<player::BitmapData> bitmap) {
  // BitmapData is looked up through the flash.display package at each call, so the constructor and
  // prototype the script currently sees are used.
  const Value ctor = MemberOf(engine, Value(PackageObject(engine, "flash.display")), "BitmapData");
  Object* proto = MemberOf(engine, ctor, "prototype").AsObjectOrNull();
  // Notes 4 bytes per pixel element, matching the constructor's estimate.
  engine.heap().NoteExternalBytes(bitmap->pixels().size() * 4);
  Object* object = engine.heap().Make<BitmapDataObject>(proto, std::move(bitmap));
  // The constructor is recorded under an internal DontEnum key only when the lookup found an
  // object.
  if (ctor.IsObject()) engine.Define(object, engine.atoms.constructor_internal, ctor, kDontEnum);
  return Value(object);
}

void InstallBitmapDataClass(Engine& engine) {
  Object* proto = engine.NewObject();
  DefineMethods(engine, proto,
                {{"getPixel", GetPixel},
                 {"getPixel32", GetPixel32},
                 {"setPixel", SetPixel},
                 {"setPixel32", SetPixel32},
                 {"fillRect", FillRect},
                 {"floodFill", FloodFill},
                 {"copyPixels", CopyPixels},
                 {"copyChannel", CopyChannel},
                 {"colorTransform", ColorTransformMethod},
                 {"threshold", Threshold},
                 {"noise", Noise},
                 {"perlinNoise", PerlinNoise},
                 {"paletteMap", PaletteMap},
                 {"merge", Merge},
                 {"scroll", Scroll},
                 {"getColorBoundsRect", GetColorBoundsRect},
                 {"pixelDissolve", PixelDissolve},
                 {"hitTest", HitTest},
                 {"compare", Compare},
                 {"clone", Clone},
                 {"dispose", Dispose},
                 {"applyFilter", ApplyFilter},
                 {"generateFilterRect", GenerateFilterRect},
                 {"draw", Draw}});
  // The four properties get getters and no setters, so scripts cannot assign them through these
  // accessors.
  DefineAccessor(engine, proto, "width", GetWidth, nullptr, 0);
  DefineAccessor(engine, proto, "height", GetHeight, nullptr, 0);
  DefineAccessor(engine, proto, "transparent", GetTransparent, nullptr, 0);
  DefineAccessor(engine, proto, "rectangle", GetRectangle, nullptr, 0);
  // The class lives in the flash.display package, not on the global object, and it has no handler
  // for a call without new.
  Function* ctor = DefineClass(engine, PackageObject(engine, "flash.display"), "BitmapData", nullptr,
                               BitmapDataConstruct, proto);
  DefineMethods(engine, ctor, {{"loadBitmap", LoadBitmap}});
  // The channel flag constants are plain values on the constructor.
  engine.Define(ctor, "RED_CHANNEL", Value(1), 0);
  engine.Define(ctor, "GREEN_CHANNEL", Value(2), 0);
  engine.Define(ctor, "BLUE_CHANNEL", Value(4), 0);
  engine.Define(ctor, "ALPHA_CHANNEL", Value(8), 0);
}

}  // namespace gleam::avm1
