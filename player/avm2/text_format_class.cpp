// flash.text.TextFormat and the classes that name its values.
#include <cmath>

#include "player/avm2/text_classes.h"

namespace gleam::avm2 {
namespace {

using F = TextFormatObject::Field;

// Flash Player keeps at most this many characters of a font name a script sets.
constexpr std::size_t kMaxFontNameLength = 64;

// Allocation hook handed to DefineClass. It ignores the class argument and always returns a fresh
// TextFormatObject, whose fields TextFormatCtor then fills.
Object* AllocTextFormat(VM& vm, ClassObject*) {
  return vm.heap().Make<TextFormatObject>();
}

// Resolves the receiver of a native accessor. A non-object, or an object of another class, raises
// a TypeError through vm.ThrowError naming the receiver's class and flash.text.TextFormat.
TextFormatObject* ThisFormat(VM& vm, const Value& self) {
  auto* format = self.IsObject() ? dynamic_cast<TextFormatObject*>(self.object) : nullptr;
  if (!format) vm.ThrowError(ErrorType::kTypeError, 1034, {vm.ClassNameOf(self), u"flash.text.TextFormat"});
  return format;
}

// Matches case-sensitively, so "Left" is rejected. start and end are accepted here even though
// AlignOf later maps start to left and end to right.
bool IsAlign(const std::u16string& text) {
  return text == u"left" || text == u"right" || text == u"center" || text == u"justify" || text == u"start" ||
         text == u"end";
}

// A value as the setter of `field` stores it.
Value Coerced(VM& vm, F field, const Value& value) {
  // Both null and undefined store Null, which ReadTextFormat treats as an unset property.
  // Assigning undefined therefore clears a field instead of converting it.
  if (value.IsNullish()) return Value::Null();
  switch (field) {
    case F::kAlign: {
      const std::u16string text = vm.ToText(value);
      // Text outside the six IsAlign names raises an ArgumentError naming align.
      if (!IsAlign(text)) vm.ThrowError(ErrorType::kArgumentError, 2008, {u"align"});
      return vm.Str(text);
    }
    case F::kFont: {
      std::u16string text = vm.ToText(value);
      // Names longer than kMaxFontNameLength code units are cut, so a 70-unit name keeps its first
      // 64; shorter names pass unchanged.
      if (text.size() > kMaxFontNameLength) text.resize(kMaxFontNameLength);
      return vm.Str(text);
    }
    case F::kDisplay:
    case F::kTarget:
    // display, target and url are kept as strings with no check of their content, unlike align.
    case F::kUrl: return Value::Str(vm.ToString(value));
    case F::kBold:
    case F::kBullet:
    case F::kItalic:
    case F::kKerning:
    case F::kUnderline: return Value::Bool(vm.ToBoolean(value));
    // ToUint32 wraps, so -1 stores 0xFFFFFFFF; ReadTextFormat later keeps only the low 24 bits as
    // RGB.
    case F::kColor: return Value::Uint(vm.ToUint32(value));
    // letterSpacing stays a Number so fractional spacing survives. The default case turns the
    // other numeric fields into int32, so size 12.7 stores 12.
    case F::kLetterSpacing: return Value::Numeric(vm.ToNumber(value));
    case F::kTabStops: {
      std::vector<Value> stops;
      // Each element of an Array is converted to int32 into a new array, so later changes to the
      // script's array do not reach the format. Any other value, including a non-Array object,
      // yields an empty array.
      if (auto* array = value.IsObject() ? dynamic_cast<ArrayObject*>(value.object) : nullptr)
        for (std::uint32_t i = 0; i < array->Length(); ++i)
          stops.push_back(Value::Int(vm.ToInt32(array->Element(vm, i))));
      return Value::Obj(vm.NewArray(std::move(stops)));
    }
    // Every field not named above, such as size, the margins, indent, blockIndent and leading, is
    // stored as an int32.
    default: return Value::Int(vm.ToInt32(value));
  }
}

// One getter is instantiated per field for InstallTextFormatClass. It returns the stored Value
// unconverted, since Coerced already normalised it on the way in.
template <F kField>
Value GetField(VM& vm, Value self, Args) {
  return ThisFormat(vm, self)->fields[kField];
}

template <F kField>
Value SetField(VM& vm, Value self, Args args) {
  TextFormatObject* format = ThisFormat(vm, self);
  format->fields[kField] = Coerced(vm, kField, Arg(args, 0));
  return Value();
}

// The constructor's positional parameters follow this order. Each argument, including a missing
// one, passes through Coerced, so a nullish argument stores Null. blockIndent, bullet, kerning,
// letterSpacing, tabStops and display are not touched here.
void TextFormatCtor(VM& vm, Object* instance, Args args) {
  auto* format = static_cast<TextFormatObject*>(instance);
  const F order[] = {F::kFont,        F::kSize,   F::kColor,  F::kBold,  F::kItalic,
                     F::kUnderline,   F::kUrl,    F::kTarget, F::kAlign, F::kLeftMargin,
                     F::kRightMargin, F::kIndent, F::kLeading};
  for (std::size_t i = 0; i < std::size(order); ++i)
    format->fields[order[i]] = Coerced(vm, order[i], Arg(args, i));
}

// Maps the stored name to the renderer's enum: end becomes right, while start and any other text
// fall back to left.
player::TextAlign AlignOf(const std::u16string& text) {
  if (text == u"right" || text == u"end") return player::TextAlign::kRight;
  if (text == u"center") return player::TextAlign::kCenter;
  if (text == u"justify") return player::TextAlign::kJustify;
  return player::TextAlign::kLeft;
}

// Inverse of AlignOf used by NewTextFormat. Because start and end collapse, a round trip through
// ReadTextFormat and NewTextFormat turns "end" into "right" and "start" into "left".
const char16_t* AlignName(player::TextAlign align) {
  switch (align) {
    case player::TextAlign::kRight: return u"right";
    case player::TextAlign::kCenter: return u"center";
    case player::TextAlign::kJustify: return u"justify";
    default: return u"left";
  }
}

// Only the timeline makes static text.
void StaticTextCtor(VM& vm, Object* instance, Args) {
  // Instances whose stage_id is zero raise an ArgumentError, so a script calling new StaticText()
  // fails.
  if (!static_cast<DisplayNode*>(instance)->stage_id)
    vm.ThrowError(ErrorType::kArgumentError, 2012, {u"StaticText$"});
}

}  // namespace

// Reports every stored field to the tracer, so strings and the tabStops array held in fields stay
// reachable while the format is.
void TextFormatObject::Trace(Tracer& tracer) const {
  Object::Trace(tracer);
  for (const Value& value : fields) TraceValue(tracer, value);
}

// Combines a high surrogate followed by a low one into one code point. For example, D83D DE00
// gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. Any other unit, including a lone surrogate, is
// copied as it is.
std::u32string ToUtf32(const std::u16string& text) {
  std::u32string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
      out.push_back(0x10000 + ((static_cast<char32_t>(c) - 0xD800) << 10) + (text[i + 1] - 0xDC00));
      ++i;
    } else {
      out.push_back(c);
    }
  }
  return out;
}

// Splits code points from 0x10000 to 0x10FFFF into a surrogate pair, so 0x1F600 gives D800+0x3D =
// D83D and DC00+0x200 = DE00. Smaller values are written as a single unit.
std::u16string FromUtf32(const std::u32string& text) {
  std::u16string out;
  for (char32_t c : text) {
    if (c >= 0x10000 && c <= 0x10FFFF) {
      out.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(c));
    }
  }
  return out;
}

// Converts script fields into renderer span and paragraph values; a Null field becomes nullopt
// rather than a default. Lengths are pixels in the script and twips in these values, so twips
// multiplies by 20 and size 12 becomes 240.
TextFormatValues ReadTextFormat(VM& vm, const TextFormatObject& format) {
  TextFormatValues values;
  const auto& f = format.fields;
  const auto twips = [&](F field) -> std::optional<double> {
    if (f[field].IsNull()) return std::nullopt;
    return vm.ToNumber(f[field]) * 20.0;
  };
  const auto flag = [&](F field) -> std::optional<bool> {
    if (f[field].IsNull()) return std::nullopt;
    return vm.ToBoolean(f[field]);
  };
  const auto text = [&](F field) -> std::optional<std::string> {
    if (f[field].IsNull()) return std::nullopt;
    return Utf16ToUtf8(vm.ToText(f[field]));
  };
  player::TextSpan& span = values.span;
  // Splits color into bytes with alpha fixed at 255, so 0xFF8000 gives r 255, g 128, b 0; bits
  // above 24 are dropped by the uint8 casts.
  if (!f[F::kColor].IsNull()) {
    const std::uint32_t rgb = vm.ToUint32(f[F::kColor]);
    span.colour = player::Rgba{static_cast<std::uint8_t>(rgb >> 16), static_cast<std::uint8_t>(rgb >> 8),
                               static_cast<std::uint8_t>(rgb), 255};
  }
  span.size = twips(F::kSize);
  span.face = text(F::kFont);
  span.bold = flag(F::kBold);
  span.italic = flag(F::kItalic);
  span.underline = flag(F::kUnderline);
  span.kerning = flag(F::kKerning);
  span.letter_spacing = twips(F::kLetterSpacing);
  span.url = text(F::kUrl);
  span.target = text(F::kTarget);
  player::TextParagraph& paragraph = values.paragraph;
  // align is only set when stored, through AlignOf's mapping.
  if (!f[F::kAlign].IsNull()) paragraph.align = AlignOf(vm.ToText(f[F::kAlign]));
  paragraph.left_margin = twips(F::kLeftMargin);
  paragraph.right_margin = twips(F::kRightMargin);
  paragraph.indent = twips(F::kIndent);
  paragraph.block_indent = twips(F::kBlockIndent);
  paragraph.leading = twips(F::kLeading);
  // tabStops and display have no counterpart in these values and are not read.
  paragraph.bullet = flag(F::kBullet);
  return values;
}

// Builds a script-visible TextFormat through vm.ConstructClass with no arguments, then overwrites
// its fields. pixels divides by 20, so 250 twips becomes 12.5, and a nullopt becomes Null.
TextFormatObject* NewTextFormat(VM& vm, const TextFormatValues& values) {
  auto* format =
      static_cast<TextFormatObject*>(vm.ConstructClass(vm.FindClass(u"flash.text.TextFormat"), {}));
  auto& f = format->fields;
  const player::TextSpan& span = values.span;
  const player::TextParagraph& paragraph = values.paragraph;
  const auto pixels = [](const std::optional<double>& twips) {
    return twips ? Value::Numeric(*twips / 20.0) : Value::Null();
  };
  const auto flag = [](const std::optional<bool>& value) {
    return value ? Value::Bool(*value) : Value::Null();
  };
  const auto text = [&](const std::optional<std::string>& value) {
    return value ? vm.Str(Utf8ToUtf16(*value)) : Value::Null();
  };
  // Without span.colour, color keeps whatever the construction stored. Otherwise the bytes are
  // packed back as 0xRRGGBB and alpha is discarded.
  if (span.colour)
    f[F::kColor] = Value::Uint((static_cast<std::uint32_t>(span.colour->r) << 16) |
                               (static_cast<std::uint32_t>(span.colour->g) << 8) | span.colour->b);
  f[F::kSize] = pixels(span.size);
  f[F::kFont] = text(span.face);
  f[F::kBold] = flag(span.bold);
  f[F::kItalic] = flag(span.italic);
  f[F::kUnderline] = flag(span.underline);
  f[F::kKerning] = flag(span.kerning);
  f[F::kLetterSpacing] = pixels(span.letter_spacing);
  f[F::kUrl] = text(span.url);
  f[F::kTarget] = text(span.target);
  if (paragraph.align) f[F::kAlign] = vm.Str(AlignName(*paragraph.align));
  f[F::kLeftMargin] = pixels(paragraph.left_margin);
  f[F::kRightMargin] = pixels(paragraph.right_margin);
  f[F::kIndent] = pixels(paragraph.indent);
  f[F::kBlockIndent] = pixels(paragraph.block_indent);
  f[F::kLeading] = pixels(paragraph.leading);
  f[F::kBullet] = flag(paragraph.bullet);
  // Whole pixels stay integers.
  for (F field : {F::kSize, F::kLeftMargin, F::kRightMargin, F::kIndent, F::kBlockIndent, F::kLeading})
    if (f[field].IsNumeric()) f[field] = Value::Int(vm.ToInt32(f[field]));
  // tabStops gets a fresh empty array only when a size is present, and display is always set to
  // block.
  if (span.size) f[F::kTabStops] = Value::Obj(vm.NewArray());
  f[F::kDisplay] = vm.Str(u"block");
  return format;
}

// Checks a TextFormat parameter of another native method. A nullish value raises a TypeError
// naming parameter, and a non-TextFormat raises the same class-mismatch TypeError as ThisFormat.
TextFormatObject* TextFormatArgument(VM& vm, const Value& value, const char16_t* parameter) {
  if (value.IsNullish()) vm.ThrowError(ErrorType::kTypeError, 2007, {parameter});
  auto* format = value.IsObject() ? dynamic_cast<TextFormatObject*>(value.object) : nullptr;
  if (!format) vm.ThrowError(ErrorType::kTypeError, 1034, {vm.ClassNameOf(value), u"flash.text.TextFormat"});
  return format;
}

// Registers TextFormat with its allocator and constructor, plus a getter and setter pair per
// property, each bound by template argument to one slot of fields.
void InstallTextFormatClass(VM& vm) {
  ClassObject* format = vm.DefineClass(u"flash.text", u"TextFormat", vm.object_class, AllocTextFormat);
  format->native_ctor = TextFormatCtor;
  vm.DefineAccessor(format, u"align", GetField<F::kAlign>, SetField<F::kAlign>);
  vm.DefineAccessor(format, u"blockIndent", GetField<F::kBlockIndent>, SetField<F::kBlockIndent>);
  vm.DefineAccessor(format, u"bold", GetField<F::kBold>, SetField<F::kBold>);
  vm.DefineAccessor(format, u"bullet", GetField<F::kBullet>, SetField<F::kBullet>);
  vm.DefineAccessor(format, u"color", GetField<F::kColor>, SetField<F::kColor>);
  vm.DefineAccessor(format, u"display", GetField<F::kDisplay>, SetField<F::kDisplay>);
  vm.DefineAccessor(format, u"font", GetField<F::kFont>, SetField<F::kFont>);
  vm.DefineAccessor(format, u"indent", GetField<F::kIndent>, SetField<F::kIndent>);
  vm.DefineAccessor(format, u"italic", GetField<F::kItalic>, SetField<F::kItalic>);
  vm.DefineAccessor(format, u"kerning", GetField<F::kKerning>, SetField<F::kKerning>);
  vm.DefineAccessor(format, u"leading", GetField<F::kLeading>, SetField<F::kLeading>);
  vm.DefineAccessor(format, u"leftMargin", GetField<F::kLeftMargin>, SetField<F::kLeftMargin>);
  vm.DefineAccessor(format, u"letterSpacing", GetField<F::kLetterSpacing>, SetField<F::kLetterSpacing>);
  vm.DefineAccessor(format, u"rightMargin", GetField<F::kRightMargin>, SetField<F::kRightMargin>);
  vm.DefineAccessor(format, u"size", GetField<F::kSize>, SetField<F::kSize>);
  vm.DefineAccessor(format, u"tabStops", GetField<F::kTabStops>, SetField<F::kTabStops>);
  vm.DefineAccessor(format, u"target", GetField<F::kTarget>, SetField<F::kTarget>);
  vm.DefineAccessor(format, u"underline", GetField<F::kUnderline>, SetField<F::kUnderline>);
  vm.DefineAccessor(format, u"url", GetField<F::kUrl>, SetField<F::kUrl>);

  // Defines a class that holds only string constants, so TextFormatAlign.LEFT reads "left". Unlike
  // TextFormat, no allocator is passed.
  const auto constants = [&](const char16_t* name,
                             std::initializer_list<std::pair<const char16_t*, const char16_t*>> values) {
    ClassObject* klass = vm.DefineClass(u"flash.text", name, vm.object_class);
    for (const auto& [key, value] : values) vm.DefineConstant(klass, key, vm.Str(value));
  };
  // These six strings are exactly the names IsAlign accepts, so each constant can be assigned to
  // align.
  constants(u"TextFormatAlign", {{u"LEFT", u"left"},
                                 {u"RIGHT", u"right"},
                                 {u"CENTER", u"center"},
                                 {u"JUSTIFY", u"justify"},
                                 {u"START", u"start"},
                                 {u"END", u"end"}});
  constants(u"TextFieldAutoSize",
            {{u"NONE", u"none"}, {u"LEFT", u"left"}, {u"RIGHT", u"right"}, {u"CENTER", u"center"}});
  constants(u"TextFieldType", {{u"DYNAMIC", u"dynamic"}, {u"INPUT", u"input"}});
  constants(u"AntiAliasType", {{u"NORMAL", u"normal"}, {u"ADVANCED", u"advanced"}});
  constants(u"GridFitType", {{u"NONE", u"none"}, {u"PIXEL", u"pixel"}, {u"SUBPIXEL", u"subpixel"}});
  constants(u"TextDisplayMode", {{u"LCD", u"lcd"}, {u"CRT", u"crt"}, {u"DEFAULT", u"default"}});
  constants(u"TextFormatDisplay", {{u"BLOCK", u"block"}, {u"INLINE", u"inline"}});
}

// StaticText is defined under display_object, while the interactive class is passed on to the
// interactive settings and to TextField.
void InstallTextClasses(VM& vm, ClassObject* display_object, ClassObject* interactive) {
  vm.DefineClass(u"flash.text", u"StaticText", display_object)->native_ctor = StaticTextCtor;
  InstallInteractiveSettings(vm, interactive);
  InstallTextFormatClass(vm);
  InstallFontClass(vm);
  InstallTextFieldClass(vm, interactive);
}

}  // namespace gleam::avm2
