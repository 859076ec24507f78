// flash.display.BitmapData over the player's pixel library: the pixel operations, the byte
// and vector transfers, drawing and filtering through the renderer, and the errors Flash
// throws for null arguments and disposed bitmaps.
#include <algorithm>
#include <climits>
#include <cmath>

#include "player/avm2/bitmap_classes.h"
#include "player/avm2/geom.h"

namespace gleam::avm2 {
namespace {

using player::BitmapData;
using player::PixelRect;

// Instances start with a null bitmap. Pixels are attached only by BitmapDataCtor or NewBitmapData,
// so a method called before construction finishes takes the disposed path.
Object* AllocBitmapData(VM& vm, ClassObject*) {
  return vm.heap().Make<BitmapDataObject>();
}

// Gives null for non-objects and for objects of any other kind. Callers use this to choose between
// TypeError and ArgumentError.
BitmapDataObject* AsBitmapDataObject(const Value& value) {
  return value.IsObject() ? dynamic_cast<BitmapDataObject*>(value.object) : nullptr;
}

// The bitmap of `this`; ArgumentError 2015 once disposed.
BitmapData& Self(VM& vm, const Value& self) {
  // Two failures are kept apart: a receiver of the wrong kind gives TypeError 1034 with its class
  // name, and a disposed receiver gives ArgumentError 2015.
  BitmapDataObject* object = AsBitmapDataObject(self);
  if (!object)
    vm.ThrowError(ErrorType::kTypeError, 1034, {vm.ClassNameOf(self), u"flash.display.BitmapData"});
  if (!object->bitmap) vm.ThrowError(ErrorType::kArgumentError, 2015);
  return *object->bitmap;
}

// A BitmapData argument: TypeError 2007 when null or of another type, ArgumentError 2015
// when disposed.
BitmapData& SourceArgument(VM& vm, const Value& value, const char16_t* name) {
  // Null and foreign objects share TypeError 2007, which names the argument. The disposed check
  // runs only once the kind is known.
  BitmapDataObject* object = AsBitmapDataObject(value);
  if (!object) vm.ThrowError(ErrorType::kTypeError, 2007, {name});
  if (!object->bitmap) vm.ThrowError(ErrorType::kArgumentError, 2015);
  return *object->bitmap;
}

// Only the null check is done here. The caller still reads the value's properties, and that
// reading can throw on its own.
void NonNull(VM& vm, const Value& value, const char16_t* name) {
  if (value.IsNullish()) vm.ThrowError(ErrorType::kTypeError, 2007, {name});
}

// Coordinates become whole pixels with halves rounded down, as Flash rounds its rectangles.
int Whole(double v) {
  // NaN is the only value unequal to itself, so it becomes pixel 0. The clamp keeps infinities and
  // huge values inside int before the cast. For example, 2.5 gives ceil(2.0) = 2, 2.6 gives 3, and
  // -0.5 gives -1.
  if (!(v == v)) return 0;
  return static_cast<int>(
      std::clamp(std::ceil(v - 0.5), static_cast<double>(INT_MIN), static_cast<double>(INT_MAX)));
}

// A rectangle argument; its edges are rounded, so the width follows from both of them.
PixelRect RectArgument(VM& vm, const Value& value, const char16_t* name) {
  NonNull(vm, value, name);
  // Properties are read in the order x, y, width, height, so getters on a script object run in
  // that order.
  const double x = vm.ToNumber(vm.GetPublic(value, u"x")), y = vm.ToNumber(vm.GetPublic(value, u"y"));
  const double w = vm.ToNumber(vm.GetPublic(value, u"width")),
               h = vm.ToNumber(vm.GetPublic(value, u"height"));
  // Each edge is rounded on its own. For example, x 0.4 and width 0.4 give left Whole(0.4) = 0 and
  // right Whole(0.8) = 1, so width is 1. A width found by rounding 0.4 directly would be 0.
  const int left = Whole(x), top = Whole(y);
  // The right and bottom edges are held in long long, so right minus left cannot overflow int
  // before it is clamped back.
  const long long right = Whole(x + w), bottom = Whole(y + h);
  return {left, top, static_cast<int>(std::clamp<long long>(right - left, INT_MIN, INT_MAX)),
          static_cast<int>(std::clamp<long long>(bottom - top, INT_MIN, INT_MAX))};
}

std::pair<int, int> PointArgument(VM& vm, const Value& value, const char16_t* name) {
  NonNull(vm, value, name);
  double x, y;
  // ReadPoint supplies the raw coordinates, and both are rounded like rectangle edges.
  ReadPoint(vm, value, &x, &y);
  return {Whole(x), Whole(y)};
}

std::uint32_t Color(VM& vm, Args args, std::size_t i, std::uint32_t fallback = 0) {
  // The fallback applies only when the argument is absent. An explicit undefined or null is still
  // converted.
  return i < args.size() ? vm.ToUint32(args[i]) : fallback;
}

std::int32_t Int(VM& vm, Args args, std::size_t i, std::int32_t fallback = 0) {
  return i < args.size() ? vm.ToInt32(args[i]) : fallback;
}

bool Bool(VM& vm, Args args, std::size_t i, bool fallback = false) {
  return i < args.size() ? vm.ToBoolean(args[i]) : fallback;
}

// Pixel work counts against the script's instruction budget (a pixel a quarter of an
// instruction), so that a script flooding a large bitmap over and over ends as a long loop.
void Charge(VM& vm, long long pixels) {
  // Negative counts charge nothing beyond the base 1. For example, a 100×100 area is 10000 pixels,
  // charged as 10000 / 4 + 1 = 2501 instructions. An empty area still costs 1.
  vm.CountInstructions(static_cast<std::uint64_t>(std::max(0LL, pixels) / 4 + 1));
}
void Charge(VM& vm, const BitmapData& b) {
  // Computed in long long, so large width × height products do not overflow int.
  Charge(vm, static_cast<long long>(b.width()) * b.height());
}

// The part of `rect` inside the bitmap.
PixelRect Clip(const BitmapData& b, PixelRect rect) {
  // ClipCopy is given a destination area so large that, in practice, only the bitmap's bounds
  // limit the source rectangle it returns.
  const player::ClippedCopy c =
      player::ClipCopy(rect, b.bounds(), 0, 0, {INT_MIN / 2, INT_MIN / 2, INT_MAX, INT_MAX});
  return c.source;
}

// The source, rectangle and destination of the copying operations, checked in Flash's order.
struct CopyArguments {
  // Points at the pixels owned by the source BitmapDataObject. It is valid only while that object
  // is not disposed during the call.
  BitmapData* source;
  PixelRect rect;
  int dest_x, dest_y;
};

CopyArguments ReadCopy(VM& vm, Args args) {
  // The reads happen in this order so that, when several arguments are bad, the error comes from
  // the first one.
  BitmapData& source = SourceArgument(vm, Arg(args, 0), u"sourceBitmapData");
  const PixelRect rect = RectArgument(vm, Arg(args, 1), u"sourceRect");
  const auto [x, y] = PointArgument(vm, Arg(args, 2), u"destPoint");
  return {&source, rect, x, y};
}

// Makes a flash.geom.Rectangle script object with the pixel rectangle's values as Numbers.
Value Rectangle(VM& vm, PixelRect r) {
  return MakeRectangle(vm, {static_cast<double>(r.x), static_cast<double>(r.y), static_cast<double>(r.width),
                            static_cast<double>(r.height)});
}

// --- construction and properties ---

void BitmapDataCtor(VM& vm, Object* instance, Args args) {
  // The allocator for this class always makes a BitmapDataObject, which makes the static_cast
  // valid.
  auto* object = static_cast<BitmapDataObject*>(instance);
  // A class SymbolClass binds to an embedded image takes the image, whatever size it is given.
  if (BitmapHost* host = BitmapHostOf(vm)) {
    // The embedded pixels are shared, not copied. In this case width, height, transparency and
    // fill colour are never read.
    if (auto embedded = host->BitmapOfClass(instance->klass())) {
      object->bitmap = std::move(embedded);
      return;
    }
  }
  // A missing size reads as 0 and fails the check below.
  const double width = args.size() > 0 ? vm.ToNumber(args[0]) : 0;
  const double height = args.size() > 1 ? vm.ToNumber(args[1]) : 0;
  // Clamping before the cast keeps out-of-range doubles from reaching int conversion. Negative
  // sizes become -1, and fractions truncate, so 0.9 becomes 0. Both then fail the w < 1 test.
  const int w = static_cast<int>(std::clamp(width, -1.0, 1e9)),
            h = static_cast<int>(std::clamp(height, -1.0, 1e9));
  // Movies of the ActionScript 3 era get the limits of Flash Player 10 and later.
  if (w < 1 || h < 1 || !player::BitmapSizeAllowed(w, h, 10)) vm.ThrowError(ErrorType::kArgumentError, 2015);
  // The fill is charged as a full pass over the new pixels.
  Charge(vm, static_cast<long long>(w) * h);
  object->bitmap =
      std::make_shared<BitmapData>(w, h, Bool(vm, args, 2, true), Color(vm, args, 3, 0xFFFFFFFFu));
}

Value Width(VM& vm, Value self, Args) {
  // Every accessor goes through Self, so reading any property of a disposed bitmap throws
  // ArgumentError 2015.
  return Value::Int(Self(vm, self).width());
}
Value Height(VM& vm, Value self, Args) {
  return Value::Int(Self(vm, self).height());
}
Value Transparent(VM& vm, Value self, Args) {
  return Value::Bool(Self(vm, self).transparent());
}
Value Rect(VM& vm, Value self, Args) {
  return Rectangle(vm, Self(vm, self).bounds());
}

// --- single pixels ---

Value GetPixel(VM& vm, Value self, Args args) {
  // Missing coordinates read as 0. Out-of-range coordinates are handled by the pixel library.
  return Value::Uint(Self(vm, self).GetPixel(Int(vm, args, 0), Int(vm, args, 1)));
}
Value GetPixel32(VM& vm, Value self, Args args) {
  return Value::Uint(Self(vm, self).GetPixel32(Int(vm, args, 0), Int(vm, args, 1)));
}
Value SetPixel(VM& vm, Value self, Args args) {
  Self(vm, self).SetPixel(Int(vm, args, 0), Int(vm, args, 1), Color(vm, args, 2));
  return Value();
}
Value SetPixel32(VM& vm, Value self, Args args) {
  Self(vm, self).SetPixel32(Int(vm, args, 0), Int(vm, args, 1), Color(vm, args, 2));
  return Value();
}

// --- areas ---

Value FillRect(VM& vm, Value self, Args args) {
  BitmapData& b = Self(vm, self);
  const PixelRect rect = RectArgument(vm, Arg(args, 0), u"rect");
  // Only the part of the rectangle inside the bitmap is charged. A rectangle wholly outside costs
  // the base instruction.
  Charge(vm, static_cast<long long>(Clip(b, rect).width) * Clip(b, rect).height);
  b.FillRect(rect, Color(vm, args, 1));
  return Value();
}

Value FloodFill(VM& vm, Value self, Args args) {
  BitmapData& b = Self(vm, self);
  const int x = Int(vm, args, 0), y = Int(vm, args, 1);
  // A start point outside the bitmap returns without charging or filling.
  if (!b.Contains(x, y)) return Value();
  // The whole bitmap is charged, since the fill may reach every pixel.
  Charge(vm, b);
  b.FloodFill(x, y, Color(vm, args, 2));
  return Value();
}

Value CopyPixels(VM& vm, Value self, Args args) {
  BitmapData& b = Self(vm, self);
  const CopyArguments c = ReadCopy(vm, args);
  const BitmapData* alpha = nullptr;
  int alpha_x = 0, alpha_y = 0;
  // A null alpha bitmap counts as absent. The alphaPoint is read only when an alpha bitmap was
  // given, and otherwise stays at 0, 0.
  if (args.size() > 3 && !args[3].IsNullish()) {
    alpha = &SourceArgument(vm, args[3], u"alphaBitmapData");
    if (args.size() > 4 && !args[4].IsNullish())
      std::tie(alpha_x, alpha_y) = PointArgument(vm, args[4], u"alphaPoint");
  }
  // Charged by the clipped source area, not the destination.
  Charge(vm, static_cast<long long>(Clip(*c.source, c.rect).width) * Clip(*c.source, c.rect).height);
  // mergeAlpha defaults to false.
  b.CopyPixels(*c.source, c.rect, c.dest_x, c.dest_y, alpha, alpha_x, alpha_y, Bool(vm, args, 5));
  return Value();
}

bool SingleChannel(std::uint32_t channel) {
  // True only for exactly one of the four channel flags. Combined flags such as red | green fail.
  return channel == player::kChannelRed || channel == player::kChannelGreen ||
         channel == player::kChannelBlue || channel == player::kChannelAlpha;
}

Value CopyChannel(VM& vm, Value self, Args args) {
  BitmapData& b = Self(vm, self);
  const CopyArguments c = ReadCopy(vm, args);
  const std::uint32_t from = Color(vm, args, 3), to = Color(vm, args, 4);
  // An invalid channel returns silently, after the copy arguments were already checked and could
  // have thrown.
  if (!SingleChannel(from) || !SingleChannel(to)) return Value();
  Charge(vm, static_cast<long long>(Clip(*c.source, c.rect).width) * Clip(*c.source, c.rect).height);
  b.CopyChannel(*c.source, c.rect, c.dest_x, c.dest_y, from, to);
  return Value();
}

Value ColorTransformMethod(VM& vm, Value self, Args args) {
  BitmapData& b = Self(vm, self);
  const PixelRect rect = RectArgument(vm, Arg(args, 0), u"rect");
  NonNull(vm, Arg(args, 1), u"colorTransform");
  Charge(vm, b);
  b.ApplyColorTransform(rect, ReadColorTransform(vm, args[1]));
  return Value();
}

Value Threshold(VM& vm, Value self, Args args) {
  BitmapData& b = Self(vm, self);
  const CopyArguments c = ReadCopy(vm, args);
  // The operation is converted to text, so the test below compares the resulting string exactly.
  const std::u16string op = vm.ToText(Arg(args, 3));
  player::ThresholdTest test;
  if (op == u"<") {
    test = player::ThresholdTest::kLess;
  } else if (op == u"<=") {
    test = player::ThresholdTest::kLessOrEqual;
  } else if (op == u">") {
    test = player::ThresholdTest::kGreater;
  } else if (op == u">=") {
    test = player::ThresholdTest::kGreaterOrEqual;
  } else if (op == u"==") {
    test = player::ThresholdTest::kEqual;
  } else if (op == u"!=") {
    test = player::ThresholdTest::kNotEqual;
  } else {
    // Any other string throws ArgumentError 2005 and names the operation argument.
    vm.ThrowError(ErrorType::kArgumentError, 2005, {u"operation", u"String"});
  }
  Charge(vm, b);
  // The mask defaults to 0xFFFFFFFF and copySource to false. The library's result is returned as
  // uint.
  return Value::Uint(static_cast<std::uint32_t>(
      b.Threshold(*c.source, c.rect, c.dest_x, c.dest_y, test, Color(vm, args, 4), Color(vm, args, 5),
                  Color(vm, args, 6, 0xFFFFFFFFu), Bool(vm, args, 7))));
}

// The default channel set for noise and perlinNoise: red, green and blue, without alpha.
constexpr std::uint32_t kColorChannels = player::kChannelRed | player::kChannelGreen | player::kChannelBlue;

Value Noise(VM& vm, Value self, Args args) {
  BitmapData& b = Self(vm, self);
  Charge(vm, b);
  // The low bound keeps only its lowest byte. The high bound defaults to 255 and is capped there,
  // so 300 becomes 255. The last argument, the grayscale flag, defaults to false.
  b.Noise(Int(vm, args, 0), static_cast<int>(Color(vm, args, 1, 0) & 0xFF),
          static_cast<int>(std::min<std::uint32_t>(Color(vm, args, 2, 255), 255)),
          Color(vm, args, 3, kColorChannels), Bool(vm, args, 4));
  return Value();
}

Value PerlinNoise(VM& vm, Value self, Args args) {
  BitmapData& b = Self(vm, self);
  BitmapData::PerlinOptions o;
  o.base_x = vm.ToNumber(Arg(args, 0));
  o.base_y = vm.ToNumber(Arg(args, 1));
  // Octaves are capped at 32, so a huge or negative-converted count cannot multiply the cost below
  // without limit.
  o.octaves = static_cast<int>(std::min<std::uint32_t>(Color(vm, args, 2), 32));
  o.seed = Int(vm, args, 3);
  o.stitch = Bool(vm, args, 4);
  o.fractal = Bool(vm, args, 5);
  o.channels = Color(vm, args, 6, kColorChannels);
  o.gray = Bool(vm, args, 7);
  if (args.size() > 8 && !args[8].IsNullish()) {
    // The offsets argument is read as any array-like object through length and indexed properties.
    // At most 32 entries are read, and null entries give 0, 0.
    const int count = std::clamp(vm.ToInt32(vm.GetPublic(args[8], u"length")), 0, 32);
    for (int i = 0; i < count; ++i) {
      const Value point = vm.GetPublic(args[8], NumberToString(i));
      double x = 0, y = 0;
      if (!point.IsNullish()) ReadPoint(vm, point, &x, &y);
      o.offsets.emplace_back(x, y);
    }
  }
  // One full-bitmap charge per octave, with at least one. For example, 8 octaves on 100×100 cost 8
  // × 2501 instructions.
  for (int i = 0; i < std::max(o.octaves, 1); ++i) Charge(vm, b);
  b.PerlinNoise(o);
  return Value();
}

BitmapData::Palette Palette(VM& vm, Args args, std::size_t i) {
  // An absent or null table gives nullopt, which leaves that channel's mapping to the library.
  if (i >= args.size() || args[i].IsNullish()) return std::nullopt;
  std::array<std::uint32_t, 256> table{};
  // All 256 entries are read through public properties, so shorter arrays still cost 256 property
  // reads.
  for (int n = 0; n < 256; ++n)
    table[static_cast<std::size_t>(n)] = vm.ToUint32(vm.GetPublic(args[i], NumberToString(n)));
  return table;
}

Value PaletteMap(VM& vm, Value self, Args args) {
  BitmapData& b = Self(vm, self);
  const CopyArguments c = ReadCopy(vm, args);
  Charge(vm, b);
  b.PaletteMap(*c.source, c.rect, c.dest_x, c.dest_y, Palette(vm, args, 3), Palette(vm, args, 4),
               Palette(vm, args, 5), Palette(vm, args, 6));
  return Value();
}

Value Merge(VM& vm, Value self, Args args) {
  BitmapData& b = Self(vm, self);
  const CopyArguments c = ReadCopy(vm, args);
  Charge(vm, b);
  // The four channel multipliers are passed through as given, with missing ones read as 0.
  b.Merge(*c.source, c.rect, c.dest_x, c.dest_y, Color(vm, args, 3), Color(vm, args, 4), Color(vm, args, 5),
          Color(vm, args, 6));
  return Value();
}

Value Scroll(VM& vm, Value self, Args args) {
  BitmapData& b = Self(vm, self);
  Charge(vm, b);
  b.Scroll(Int(vm, args, 0), Int(vm, args, 1));
  return Value();
}

Value GetColorBoundsRect(VM& vm, Value self, Args args) {
  BitmapData& b = Self(vm, self);
  Charge(vm, b);
  // The last argument, findColor, defaults to true when absent.
  return Rectangle(vm, b.ColorBounds(Color(vm, args, 0), Color(vm, args, 1), Bool(vm, args, 2, true)));
}

Value PixelDissolve(VM& vm, Value self, Args args) {
  BitmapData& b = Self(vm, self);
  const CopyArguments c = ReadCopy(vm, args);
  const std::int32_t count = Int(vm, args, 4);
  // A negative pixel count throws RangeError 2027, which names numPixels and its value.
  if (count < 0) vm.ThrowError(ErrorType::kRangeError, 2027, {u"numPixels", NumberToString(count)});
  // Charged by the requested count, not by the bitmap size.
  Charge(vm, count);
  return Value::Int(
      b.PixelDissolve(*c.source, c.rect, c.dest_x, c.dest_y, Int(vm, args, 3), count, Color(vm, args, 5)));
}

bool IsInstanceOf(VM& vm, const Value& value, const char16_t* class_name) {
  // If the class has not been defined, the test is false rather than an error.
  ClassObject* klass = vm.FindClass(class_name);
  return klass && value.IsObject() && vm.IsType(value, klass);
}

Value HitTest(VM& vm, Value self, Args args) {
  BitmapData& b = Self(vm, self);
  const auto [at_x, at_y] = PointArgument(vm, Arg(args, 0), u"firstPoint");
  // The threshold is read through uint and reinterpreted as int32.
  const std::int32_t threshold = static_cast<std::int32_t>(Color(vm, args, 1));
  const Value second = Arg(args, 2);
  NonNull(vm, second, u"secondObject");
  BitmapData* other = nullptr;
  // The second object is tried in a fixed order: BitmapData, Bitmap display object, Rectangle,
  // Point. Any other kind ends in TypeError 2005.
  if (AsBitmapDataObject(second)) {
    other = &SourceArgument(vm, second, u"secondObject");
  } else if (auto* node = second.IsObject() ? dynamic_cast<BitmapNode*>(second.object) : nullptr) {
    // A Bitmap whose bitmapData is not a BitmapData gives null here and throws ArgumentError 2015
    // on the next line, the same as a disposed one.
    other = LiveBitmapData(vm, node->bitmap_data);
    if (!other) vm.ThrowError(ErrorType::kArgumentError, 2015);
  }
  if (other) {
    // The second point is read only when the other object is a bitmap. Its alpha threshold
    // defaults to 1.
    const auto [x, y] = PointArgument(vm, Arg(args, 3), u"secondBitmapDataPoint");
    Charge(vm, b);
    return Value::Bool(b.HitTestBitmap(at_x, at_y, threshold, *other, x, y,
                                       static_cast<std::int32_t>(Color(vm, args, 4, 1))));
  }
  if (IsInstanceOf(vm, second, u"flash.geom.Rectangle")) {
    Charge(vm, b);
    return Value::Bool(b.HitTestRect(at_x, at_y, threshold, RectArgument(vm, second, u"secondObject")));
  }
  if (IsInstanceOf(vm, second, u"flash.geom.Point")) {
    const auto [x, y] = PointArgument(vm, second, u"secondObject");
    // The point test is not charged, since it looks at a single pixel.
    return Value::Bool(b.HitTestPoint(at_x, at_y, threshold, x, y));
  }
  vm.ThrowError(ErrorType::kTypeError, 2005, {u"secondObject", u"BitmapData"});
}

Value Compare(VM& vm, Value self, Args args) {
  BitmapData& b = Self(vm, self);
  BitmapData& other = SourceArgument(vm, Arg(args, 0), u"otherBitmapData");
  Charge(vm, b);
  auto result = b.Compare(other);
  // The library answers either with a result code or with a difference bitmap. The code is
  // returned as an int, and the bitmap becomes a new BitmapData instance.
  if (const int* code = std::get_if<int>(&result)) return Value::Int(*code);
  return NewBitmapData(vm, std::make_shared<BitmapData>(std::move(std::get<BitmapData>(result))));
}

Value Clone(VM& vm, Value self, Args) {
  BitmapData& b = Self(vm, self);
  Charge(vm, b);
  // The copy constructor gives the clone its own pixels, so later changes to either bitmap do not
  // reach the other.
  return NewBitmapData(vm, std::make_shared<BitmapData>(b));
}

Value Dispose(VM&, Value self, Args) {
  // Disposing twice or on a non-BitmapData is silent. Only this object's reference is dropped: the
  // pixels live on while the host or any other holder still shares them. Bitmaps that show this
  // object then see a disposed bitmap.
  if (BitmapDataObject* object = AsBitmapDataObject(self)) object->bitmap.reset();
  return Value();
}

Value Lock(VM& vm, Value self, Args) {
  // lock and unlock both come here. They only raise the disposed error and change no state.
  Self(vm, self);
  return Value();
}

// --- bytes and vectors ---

// Calls `visit(pixel_index_in_rect, x, y)` for each pixel of the clipped rectangle, row by row.
template <typename Visit>
void ForEachPixel(const PixelRect& r, Visit visit) {
  // Visits row by row, left to right. The byte and vector transfers depend on this order to match
  // their element order.
  for (int y = r.y; y < r.y + r.height; ++y)
    for (int x = r.x; x < r.x + r.width; ++x) visit(x, y);
}

void WriteArgb(std::vector<std::uint8_t>& bytes, std::size_t& position, std::uint32_t argb,
               bool little_endian) {
  // Writing past the end grows the vector, so bytes written at a position beyond the current
  // length extend the array.
  if (position + 4 > bytes.size()) bytes.resize(position + 4);
  for (int i = 0; i < 4; ++i) {
    // Big-endian writes 0xAARRGGBB as AA RR GG BB. Little-endian writes BB GG RR AA.
    const int shift = little_endian ? 8 * i : 24 - 8 * i;
    bytes[position + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(argb >> shift);
  }
  position += 4;
}

// 256 << 20 bytes, that is 268,435,456: the largest size a ByteArray may reach through these
// transfers.
constexpr std::size_t kMaxByteArrayBytes = 256u << 20;

void CopyToBytes(VM& vm, const BitmapData& b, PixelRect rect, const Value& target) {
  const ByteArrayView view = ByteArrayOf(target);
  if (!view.bytes) vm.ThrowError(ErrorType::kTypeError, 2007, {u"data"});
  const PixelRect r = Clip(b, rect);
  // Negative clipped sizes count as 0, so an empty rectangle writes nothing.
  const std::size_t needed =
      static_cast<std::size_t>(std::max(0, r.width)) * static_cast<std::size_t>(std::max(0, r.height)) * 4;
  // The limit is checked against the current position plus the new bytes, before anything is
  // written. Going over throws Error 1000 and leaves the array unchanged.
  if (*view.position + needed > kMaxByteArrayBytes) vm.ThrowError(ErrorType::kError, 1000);
  // Charged per pixel, that is one for each 4 bytes written.
  Charge(vm, static_cast<long long>(needed / 4));
  ForEachPixel(r, [&](int x, int y) {
    WriteArgb(*view.bytes, *view.position, b.GetPixel32(x, y), view.little_endian);
  });
}

Value GetPixels(VM& vm, Value self, Args args) {
  BitmapData& b = Self(vm, self);
  const PixelRect rect = RectArgument(vm, Arg(args, 0), u"rect");
  // A fresh ByteArray is built through the VM, so it is a normal script instance of that class.
  const Value bytes = Value::Obj(vm.ConstructClass(vm.FindClass(u"flash.utils.ByteArray"), {}));
  CopyToBytes(vm, b, rect, bytes);
  *ByteArrayOf(bytes).position = 0;
  return bytes;
}

Value CopyPixelsToByteArray(VM& vm, Value self, Args args) {
  BitmapData& b = Self(vm, self);
  const PixelRect rect = RectArgument(vm, Arg(args, 0), u"rect");
  NonNull(vm, Arg(args, 1), u"data");
  // Writing starts at the array's current position and leaves the position after the last pixel
  // written.
  CopyToBytes(vm, b, rect, args[1]);
  return Value();
}

Value SetPixels(VM& vm, Value self, Args args) {
  BitmapData& b = Self(vm, self);
  const PixelRect rect = RectArgument(vm, Arg(args, 0), u"rect");
  NonNull(vm, Arg(args, 1), u"inputByteArray");
  const ByteArrayView view = ByteArrayOf(args[1]);
  if (!view.bytes) vm.ThrowError(ErrorType::kTypeError, 2007, {u"inputByteArray"});
  const PixelRect r = Clip(b, rect);
  // Charged by the clipped area even if the bytes run out part way.
  Charge(vm, static_cast<long long>(r.width) * r.height);
  bool ended = false;
  ForEachPixel(r, [&](int x, int y) {
    if (ended) return;
    // When fewer than 4 bytes remain, the rest of the rectangle is skipped. Pixels written so far
    // keep their new values before Error 2030 is thrown.
    if (*view.position + 4 > view.bytes->size()) {
      ended = true;
      return;
    }
    std::uint32_t argb = 0;
    for (int i = 0; i < 4; ++i) {
      const std::uint32_t byte = (*view.bytes)[*view.position + static_cast<std::size_t>(i)];
      // Bytes are read in the same order WriteArgb writes them, so getPixels output fed back to
      // setPixels with the same endianness reproduces the pixels.
      argb |= view.little_endian ? byte << (8 * i) : byte << (24 - 8 * i);
    }
    *view.position += 4;
    b.SetPixel32(x, y, argb);
  });
  if (ended) vm.ThrowError(ErrorType::kError, 2030);
  return Value();
}

Value GetVector(VM& vm, Value self, Args args) {
  BitmapData& b = Self(vm, self);
  // The rectangle is clipped first, so the vector holds exactly width × height of the clipped
  // area, in row order.
  const PixelRect r = Clip(b, RectArgument(vm, Arg(args, 0), u"rect"));
  const Value vector = Value::Obj(vm.ConstructClass(vm.vector_uint_class, {}));
  std::vector<Value>& values = *VectorValuesOf(vector);
  Charge(vm, static_cast<long long>(r.width) * r.height);
  values.reserve(static_cast<std::size_t>(r.width) * static_cast<std::size_t>(r.height));
  ForEachPixel(r, [&](int x, int y) { values.push_back(Value::Uint(b.GetPixel32(x, y))); });
  return vector;
}

Value SetVector(VM& vm, Value self, Args args) {
  BitmapData& b = Self(vm, self);
  const PixelRect r = Clip(b, RectArgument(vm, Arg(args, 0), u"rect"));
  // Flash names the argument so in its message.
  NonNull(vm, Arg(args, 1), u"imputVector");
  const std::vector<Value>* values = VectorValuesOf(args[1]);
  if (!values)
    vm.ThrowError(ErrorType::kTypeError, 1034, {vm.ClassNameOf(args[1]), u"__AS3__.vec::Vector.<uint>"});
  // Too few values change nothing.
  if (values->size() < static_cast<std::size_t>(r.width) * static_cast<std::size_t>(r.height))
    vm.ThrowError(ErrorType::kRangeError, 2006);
  Charge(vm, static_cast<long long>(r.width) * r.height);
  std::size_t i = 0;
  // Each value is converted with ToUint32 as it is written, so a conversion that throws stops part
  // way.
  ForEachPixel(r, [&](int x, int y) { b.SetPixel32(x, y, vm.ToUint32((*values)[i++])); });
  return Value();
}

Value Histogram(VM& vm, Value self, Args args) {
  BitmapData& b = Self(vm, self);
  // An absent or null rectangle means the whole bitmap. A given one is clipped, so counts cover
  // only pixels inside.
  const PixelRect r =
      args.empty() || args[0].IsNullish() ? b.bounds() : Clip(b, RectArgument(vm, args[0], u"hRect"));
  std::array<std::array<double, 256>, 4> counts{};
  Charge(vm, static_cast<long long>(r.width) * r.height);
  ForEachPixel(r, [&](int x, int y) {
    const std::uint32_t p = b.GetPixel32(x, y);
    // The rows are red, green, blue, alpha in that order, each indexed by the channel's 0–255
    // value. For example, pixel 0x80FF0010 adds one to red[255], green[0], blue[16] and
    // alpha[128].
    counts[0][(p >> 16) & 0xFF] += 1;
    counts[1][(p >> 8) & 0xFF] += 1;
    counts[2][p & 0xFF] += 1;
    counts[3][p >> 24] += 1;
  });
  // The outer vector's type is Vector.<Vector.<Number>>, built by applying Vector to the Number
  // vector class.
  ClassObject* outer_class = vm.ApplyType(vm.vector_class, vm.vector_number_class);
  const Value outer = Value::Obj(vm.ConstructClass(outer_class, {}));
  for (const auto& channel : counts) {
    const Value inner = Value::Obj(vm.ConstructClass(vm.vector_number_class, {}));
    std::vector<Value>& values = *VectorValuesOf(inner);
    // Every inner vector gets all 256 counts, zeros included.
    for (double count : channel) values.push_back(Value::Number(count));
    VectorValuesOf(outer)->push_back(inner);
  }
  return outer;
}

// --- drawing and filters ---

Value Draw(VM& vm, Value self, Args args) {
  BitmapData& b = Self(vm, self);
  const Value source = Arg(args, 0);
  NonNull(vm, source, u"source");
  player::BitmapDrawOptions options;
  // Null optional arguments are treated as absent, leaving the option's default in place.
  if (args.size() > 1 && !args[1].IsNullish()) options.matrix = ReadMatrix(vm, args[1]);
  if (args.size() > 2 && !args[2].IsNullish()) options.cxform = ReadColorTransform(vm, args[2]);
  if (args.size() > 3 && !args[3].IsNullish()) options.blend = BlendModeOf(vm.ToText(args[3]));
  if (args.size() > 4 && !args[4].IsNullish()) options.clip = RectArgument(vm, args[4], u"clipRect");
  // The smoothing flag is argument 5. drawWithQuality shares this method, and its further quality
  // argument is not read.
  options.smoothing = Bool(vm, args, 5);
  BitmapHost* host = BitmapHostOf(vm);
  // Charged before the source is checked, so even a failing draw costs one full pass.
  Charge(vm, b);
  if (AsBitmapDataObject(source)) {
    const BitmapData& from = SourceArgument(vm, source, u"source");
    // Without a host, the arguments are still checked but nothing is drawn.
    if (host) host->drawer()->DrawBitmap(b, from, options);
    return Value();
  }
  auto* node = source.IsObject() ? dynamic_cast<DisplayNode*>(source.object) : nullptr;
  // Only DisplayNodes marked as display objects are drawable. Anything else throws TypeError 2005
  // naming IBitmapDrawable.
  if (!node || !node->is_display) vm.ThrowError(ErrorType::kTypeError, 2005, {u"source", u"IBitmapDrawable"});
  if (host) {
    // Drawing takes the object's own coordinates (twips): its own matrix is left out.
    options.matrix = options.matrix * player::Matrix{1.0 / 20, 0, 0, 1.0 / 20, 0, 0};
    host->DrawNode(b, node, options);
  }
  return Value();
}

Value ApplyFilter(VM& vm, Value self, Args args) {
  BitmapData& b = Self(vm, self);
  const CopyArguments c = ReadCopy(vm, args);
  NonNull(vm, Arg(args, 3), u"filter");
  const std::optional<player::Filter> filter = ReadFilter(vm, args[3]);
  // Objects that ReadFilter does not recognise throw TypeError 2005, naming BitmapFilter.
  if (!filter) vm.ThrowError(ErrorType::kTypeError, 2005, {u"filter", u"BitmapFilter"});
  Charge(vm, static_cast<long long>(Clip(*c.source, c.rect).width) * Clip(*c.source, c.rect).height *
                 std::max(1, filter->passes));
  if (BitmapHost* host = BitmapHostOf(vm)) {
    host->drawer()->ApplyFilter(b, *c.source, c.rect, c.dest_x, c.dest_y, *filter);
  } else {
    // Without a host, the filter is not applied: the source area is copied unchanged to the
    // destination.
    b.CopyPixels(*c.source, c.rect, c.dest_x, c.dest_y, nullptr, 0, 0, false);
  }
  return Value();
}

Value GenerateFilterRect(VM& vm, Value self, Args args) {
  // Called only to raise the disposed or wrong-type error. The result does not depend on this
  // bitmap's size.
  Self(vm, self);
  const PixelRect rect = RectArgument(vm, Arg(args, 0), u"sourceRect");
  NonNull(vm, Arg(args, 1), u"filter");
  PixelRect out = rect;
  if (const std::optional<player::Filter> filter = ReadFilter(vm, args[1])) {
    // Colour-matrix and convolution filters, and objects that are no filter, return the rectangle
    // unchanged.
    if (filter->kind != player::FilterKind::kColorMatrix &&
        filter->kind != player::FilterKind::kConvolution) {
      // Half the total blur, rounded up, on each side. For example, blur 5 with 3 passes grows by
      // ceil(7.5) = 8.
      const int grow_x = static_cast<int>(std::ceil(filter->blur_x * std::max(1, filter->passes) / 2));
      const int grow_y = static_cast<int>(std::ceil(filter->blur_y * std::max(1, filter->passes) / 2));
      // The offset is projected onto each axis and added on both sides. For example, rect {10, 10,
      // 100, 100} with 4×4 blur, 1 pass, angle 0 and distance 4 grows by 2 + 4 horizontally and by
      // 2 vertically, giving {4, 8, 112, 104}.
      const int dx = static_cast<int>(std::ceil(std::fabs(std::cos(filter->angle) * filter->distance)));
      const int dy = static_cast<int>(std::ceil(std::fabs(std::sin(filter->angle) * filter->distance)));
      out = {rect.x - grow_x - dx, rect.y - grow_y - dy, rect.width + 2 * (grow_x + dx),
             rect.height + 2 * (grow_y + dy)};
    }
  }
  return Rectangle(vm, out);
}

}  // namespace

BitmapHost*& BitmapHostOf(VM& vm) {
  // Returns a reference into the VM's display state, so the player sets the host by assigning
  // through it.
  return Display(vm).bitmap_host;
}

player::BitmapData* LiveBitmapData(VM& vm, const Value& value) {
  BitmapDataObject* object = AsBitmapDataObject(value);
  if (!object) return nullptr;
  // Disposed bitmaps throw ArgumentError 2015, while non-BitmapData values give null. Callers rely
  // on this to tell the two apart.
  if (!object->bitmap) vm.ThrowError(ErrorType::kArgumentError, 2015);
  return object->bitmap.get();
}

Value NewBitmapData(VM& vm, std::shared_ptr<player::BitmapData> bitmap, ClassObject* klass) {
  // With no class given, the plain BitmapData class is used.
  if (!klass) klass = vm.FindClass(u"flash.display.BitmapData");
  auto* object = vm.heap().Make<BitmapDataObject>();
  // The instance is built without running BitmapDataCtor, so no embedded-image lookup or size
  // check happens. The bitmap given is attached directly.
  object->Init(klass, klass->instance_traits, klass->prototype);
  // Instances of unsealed subclasses accept dynamic properties, while BitmapData itself, which is
  // sealed, does not.
  object->set_dynamic(!klass->is_sealed);
  object->bitmap = std::move(bitmap);
  return Value::Obj(object);
}

void InstallBitmapDataClass(VM& vm) {
  ClassObject* klass = vm.DefineClass(u"flash.display", u"BitmapData", vm.object_class, AllocBitmapData);
  // The constructor runs after AllocBitmapData has made the empty instance.
  klass->is_sealed = true;
  klass->native_ctor = BitmapDataCtor;
  // The null setters make width, height, transparent and rect read-only.
  vm.DefineAccessor(klass, u"width", Width, nullptr);
  vm.DefineAccessor(klass, u"height", Height, nullptr);
  vm.DefineAccessor(klass, u"transparent", Transparent, nullptr);
  vm.DefineAccessor(klass, u"rect", Rect, nullptr);
  const std::pair<const char16_t*, NativeFn> methods[] = {
      {u"getPixel", GetPixel},
      {u"getPixel32", GetPixel32},
      {u"setPixel", SetPixel},
      {u"setPixel32", SetPixel32},
      {u"fillRect", FillRect},
      {u"floodFill", FloodFill},
      {u"copyPixels", CopyPixels},
      {u"copyChannel", CopyChannel},
      {u"colorTransform", ColorTransformMethod},
      {u"threshold", Threshold},
      {u"noise", Noise},
      {u"perlinNoise", PerlinNoise},
      {u"paletteMap", PaletteMap},
      {u"merge", Merge},
      {u"scroll", Scroll},
      {u"getColorBoundsRect", GetColorBoundsRect},
      {u"pixelDissolve", PixelDissolve},
      {u"hitTest", HitTest},
      {u"compare", Compare},
      {u"clone", Clone},
      {u"dispose", Dispose},
      {u"lock", Lock},
      {u"unlock", Lock},
      {u"getPixels", GetPixels},
      {u"setPixels", SetPixels},
      {u"getVector", GetVector},
      {u"setVector", SetVector},
      {u"copyPixelsToByteArray", CopyPixelsToByteArray},
      {u"histogram", Histogram},
      {u"draw", Draw},
      {u"drawWithQuality", Draw},
      {u"applyFilter", ApplyFilter},
      {u"generateFilterRect", GenerateFilterRect},
  };
  // Every method is installed on the prototype from the table above. Entries that share a
  // function, such as lock and unlock, or draw and drawWithQuality, behave the same.
  for (const auto& [name, fn] : methods) vm.DefineProtoMethod(klass, name, fn, 0);
}

}  // namespace gleam::avm2
