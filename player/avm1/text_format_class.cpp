// TextFormat: a text field's character and paragraph format. Each property is an accessor
// on the prototype that converts what scripts give it as Flash Player does (null for unset).
#include <algorithm>
#include <cmath>
#include <limits>

#include "player/avm1/display_classes.h"
#include "player/avm1/native_class.h"
#include "player/avm1/stage_engine.h"
#include "player/avm1/text_format_object.h"
#include "player/text_layout.h"

namespace gleam::avm1 {
namespace {

using Field = TextFormatObject::Field;

// Returns null when self is not a TextFormatObject, for example when an accessor is called on a
// plain object, so every caller checks the result.
TextFormatObject* FormatOf(Object* self) {
  return dynamic_cast<TextFormatObject*>(self);
}

// Twips-like integers: rounded half to even, out of range and not finite give INT32_MIN.
Value ToFormatInteger(Engine& engine, const Value& value) {
  const double n = std::nearbyint(engine.ToNumber(value));
  if (!std::isfinite(n) || n < std::numeric_limits<std::int32_t>::min() ||
      n > std::numeric_limits<std::int32_t>::max())
    return Value(static_cast<double>(std::numeric_limits<std::int32_t>::min()));
  return Value(n);
}

// Truncates toward zero, wraps to 32 bits with ToInt32 and reads the result as unsigned. So -1
// becomes 4294967295 and 4294967301 becomes 5; non-finite input gives 0.
Value ToColour(Engine& engine, const Value& value) {
  const double n = engine.ToNumber(value);
  if (!std::isfinite(n)) return Value(0);
  return Value(static_cast<double>(static_cast<std::uint32_t>(engine.ToInt32(Value(std::trunc(n))))));
}

// Flash Player keeps at most this many characters of a font name.
constexpr std::size_t kMaxFontNameLength = 64;

// Turns a script value into the stored value for one field. old is the field's current value;
// align and tabStops return it unchanged when they reject input. Undefined and null clear a field
// to null, except display, which goes back to "block".
Value Convert(Engine& engine, Field field, const Value& value, const Value& old) {
  // Clearing the display makes it a block again.
  if (field == Field::kDisplay && (value.IsUndefined() || value.IsNull()))
    return Value(engine.Intern("block"));
  if (value.IsUndefined() || value.IsNull()) return Value(static_cast<Object*>(nullptr));
  switch (field) {
    case Field::kFont: {
      // The cut counts UTF-16 code units rather than UTF-8 bytes, so a non-ASCII character counts
      // once.
      const std::u16string name = Utf8ToUtf16(engine.ToUtf8(value));
      return Value(engine.NewStringUtf8(Utf16ToUtf8(name.substr(0, kMaxFontNameLength))));
    }
    case Field::kUrl:
    case Field::kTarget: return Value(engine.ToString(value));
    case Field::kSize: return ToFormatInteger(engine, value);
    case Field::kLeftMargin:
    // The clamp runs after rounding, so the INT32_MIN that a bad number produces also ends up as 0
    // here.
    case Field::kRightMargin: return Value(std::max(0.0, ToFormatInteger(engine, value).number()));
    case Field::kIndent:
    case Field::kLeading:
    case Field::kBlockIndent: {
      // Negative indents and leading arrived with SWF 8.
      const Value n = ToFormatInteger(engine, value);
      // From SWF 8 on, the INT32_MIN produced by a non-finite value is stored as is. Before that,
      // it and every negative value become 0.
      return engine.swf_version() >= 8 ? n : Value(std::max(0.0, n.number()));
    }
    // Kept as an unrounded number, including NaN and infinities.
    case Field::kLetterSpacing: return Value(engine.ToNumber(value));
    case Field::kColor: return ToColour(engine, value);
    case Field::kBold:
    case Field::kItalic:
    case Field::kUnderline:
    case Field::kBullet:
    case Field::kKerning: return Value(engine.ToBoolean(value));
    case Field::kAlign: {
      std::string align = engine.ToUtf8(value);
      // The string is lowercased byte by byte, so "CENTER" matches. An unknown word keeps old,
      // which in the constructor is undefined and so reads back as null.
      for (char& c : align) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      for (const char* name : {"left", "center", "right", "justify"})
        if (align == name) return Value(engine.Intern(name));
      return old;
    }
    case Field::kDisplay: {
      const std::string display = engine.ToUtf8(value);
      // This match is case-sensitive. Any string other than "none" or "inline" becomes "block".
      return Value(engine.Intern(display == "none" || display == "inline" ? display : "block"));
    }
    case Field::kTabStops: {
      Object* list = value.AsObjectOrNull();
      // A primitive such as a number or string leaves the current tab stops unchanged.
      if (!list) return old;
      const double length = engine.ToNumber(engine.GetMember(list, engine.atoms.length));
      std::vector<Value> stops;
      // Reads elements "0", "1" and so on, up to 1000 of them. A non-finite length reads none; a
      // length of 2.5 reads indices 0, 1 and 2. Each element is converted like a size.
      for (int i = 0; std::isfinite(length) && i < length && i < 1000; ++i)
        stops.push_back(ToFormatInteger(engine, engine.GetMember(list, engine.ToString(Value(i)))));
      return Value(engine.NewArray(stops));
    }
    case Field::kCount: break;
  }
  return Value();
}

// One getter is instantiated per field. Called on a non-TextFormat object, it gives undefined
// rather than null.
template <Field F>
Value GetField(Engine&, Object* self, const Args&) {
  TextFormatObject* format = FormatOf(self);
  return format ? format->get(F) : Value();
}

template <Field F>
Value SetField(Engine& engine, Object* self, const Args& args) {
  // The current value goes in as old, so a rejected align or tabStops write keeps what was there.
  if (TextFormatObject* format = FormatOf(self)) format->set(F, Convert(engine, F, args[0], format->get(F)));
  return Value();
}

// Positional constructor arguments fill these 13 fields in this order. blockIndent, bullet,
// tabStops, kerning, letterSpacing and display cannot be set by argument, and extra arguments are
// ignored.
constexpr Field kConstructorOrder[] = {
    Field::kFont,        Field::kSize,   Field::kColor,  Field::kBold,  Field::kItalic,
    Field::kUnderline,   Field::kUrl,    Field::kTarget, Field::kAlign, Field::kLeftMargin,
    Field::kRightMargin, Field::kIndent, Field::kLeading};

// Calling TextFormat without new creates nothing.
Value TextFormatCall(Engine&, Object*, const Args&) {
  return Value();
}

// Makes a fresh TextFormatObject with self's prototype and copies self's own properties onto it.
// display is set before the arguments are read. For example, new TextFormat("Arial", 12.5) stores
// font "Arial" and size 12.
Value TextFormatConstruct(Engine& engine, Object* self, const Args& args) {
  auto* format = engine.heap().Make<TextFormatObject>(self ? self->proto() : engine.object_prototype());
  if (self)
    for (const Property& p : self->properties()) format->Put(p.key, p.name, p.value, p.flags);
  format->set(Field::kDisplay, Value(engine.Intern("block")));
  for (std::size_t i = 0; i < std::size(kConstructorOrder) && i < args.size(); ++i)
    format->set(kConstructorOrder[i], Convert(engine, kConstructorOrder[i], args[i], Value()));
  return Value(static_cast<Object*>(format));
}

// The size `text` takes in this format: its width and height, the first line's ascent and
// descent, and the field that holds it (the text plus the gutters). A width wraps the text
// at that width; without one (or undefined) a line runs as long as its text.
Value GetTextExtent(Engine& engine, Object* self, const Args& args) {
  TextFormatObject* format = FormatOf(self);
  StageEngine* stage = StageOf(engine);
  if (!format || !stage || args.empty()) return Value();
  player::EditTextCharacter edit;
  edit.read_only = true;
  edit.multiline = true;
  edit.text = engine.ToUtf8(args[0]);
  // Converts a stored pixel number to twips (times 20), so size 12 gives height 240. Null or
  // non-finite values leave the layout default.
  const auto pixels = [&](Field field, double* out) {
    const Value v = format->get(field);
    if (v.IsNumber() && std::isfinite(v.number())) *out = v.number() * 20.0;
  };
  pixels(Field::kSize, &edit.height);
  pixels(Field::kLeftMargin, &edit.left_margin);
  pixels(Field::kRightMargin, &edit.right_margin);
  pixels(Field::kIndent, &edit.indent);
  pixels(Field::kLeading, &edit.leading);
  if (const Value font = format->get(Field::kFont); font.IsString()) edit.font_name = engine.ToUtf8(font);
  if (const Value bold = format->get(Field::kBold); bold.IsBoolean()) edit.bold = bold.boolean();
  if (const Value italic = format->get(Field::kItalic); italic.IsBoolean()) edit.italic = italic.boolean();
  // This wide bound keeps lines from breaking unless a width is given. A width of 100 becomes 2000
  // twips and turns wrapping on; zero, negative and NaN widths do not.
  double width = 1e8;
  if (args.size() > 1 && !args[1].IsUndefined()) {
    const double n = engine.ToNumber(args[1]);
    if (std::isfinite(n) && n > 0) {
      width = n * 20.0;
      edit.word_wrap = true;
    }
  }
  // min keeps the value within int32 range before the cast.
  edit.bounds = {0, static_cast<std::int32_t>(std::min(width, 1e8)), 0, 0};
  const player::TextLayout layout = player::LayOutEditText(edit, stage->stage().movie());
  // Flooring to whole pixels: 2410 twips gives 120.
  const double text_width = std::floor(layout.text_width / 20.0);
  const double text_height = std::floor(layout.text_height / 20.0);
  // Text that lays out to no lines reports an ascent and descent of 0.
  const player::LaidLine* first = layout.lines.empty() ? nullptr : &layout.lines.front();
  Object* extent = engine.NewObject();
  const auto put = [&](const char* name, double value) {
    engine.SetMember(extent, engine.Intern(name), Value(value));
  };
  put("width", text_width);
  put("height", text_height);
  put("ascent", first ? std::floor(first->ascent / 20.0) : 0.0);
  put("descent", first ? std::floor(first->descent / 20.0) : 0.0);
  // When wrapping, this is the requested width itself and is not floored, so 100.5 stays 100.5.
  // Otherwise it is the text width plus 4 pixels of gutter.
  put("textFieldWidth", edit.word_wrap ? width / 20.0 : text_width + 4);
  put("textFieldHeight", text_height + 4);
  return Value(extent);
}

}  // namespace

// Slots never written read as null; a field cleared by a script already holds null.
Value TextFormatObject::get(Field field) const {
  const Value& v = fields_[static_cast<std::size_t>(field)];
  return v.IsUndefined() ? Value(static_cast<Object*>(nullptr)) : v;
}

// Marks each slot so strings and tab-stop arrays referenced only by this format survive
// collection.
void TextFormatObject::Trace(Tracer& tracer) {
  Object::Trace(tracer);
  for (const Value& v : fields_) v.Trace(tracer);
}

// Looks up TextFormat.prototype on the global object at call time. If TextFormat is missing or has
// no object prototype, the new format gets Object.prototype; display is still set to "block".
TextFormatObject* NewTextFormat(StageEngine& stage) {
  Engine& engine = stage.engine();
  const Value ctor = engine.GetMember(engine.global(), engine.Intern("TextFormat"));
  Object* proto =
      ctor.IsObject() ? engine.GetMember(ctor.object(), engine.atoms.prototype).AsObjectOrNull() : nullptr;
  auto* format = engine.heap().Make<TextFormatObject>(proto ? proto : engine.object_prototype());
  format->set(Field::kDisplay, Value(engine.Intern("block")));
  return format;
}

// Puts an accessor for each field and the getTextExtent method on a fresh prototype, then
// registers TextFormat globally. NewTextFormat finds the right prototype only after this has run.
void InstallTextFormatClass(StageEngine& stage) {
  Engine& engine = stage.engine();
  Object* proto = engine.NewObject();
  DefineAccessor(engine, proto, "font", GetField<Field::kFont>, SetField<Field::kFont>);
  DefineAccessor(engine, proto, "size", GetField<Field::kSize>, SetField<Field::kSize>);
  DefineAccessor(engine, proto, "color", GetField<Field::kColor>, SetField<Field::kColor>);
  DefineAccessor(engine, proto, "bold", GetField<Field::kBold>, SetField<Field::kBold>);
  DefineAccessor(engine, proto, "italic", GetField<Field::kItalic>, SetField<Field::kItalic>);
  DefineAccessor(engine, proto, "underline", GetField<Field::kUnderline>, SetField<Field::kUnderline>);
  DefineAccessor(engine, proto, "url", GetField<Field::kUrl>, SetField<Field::kUrl>);
  DefineAccessor(engine, proto, "target", GetField<Field::kTarget>, SetField<Field::kTarget>);
  DefineAccessor(engine, proto, "align", GetField<Field::kAlign>, SetField<Field::kAlign>);
  DefineAccessor(engine, proto, "leftMargin", GetField<Field::kLeftMargin>, SetField<Field::kLeftMargin>);
  DefineAccessor(engine, proto, "rightMargin", GetField<Field::kRightMargin>, SetField<Field::kRightMargin>);
  DefineAccessor(engine, proto, "indent", GetField<Field::kIndent>, SetField<Field::kIndent>);
  DefineAccessor(engine, proto, "leading", GetField<Field::kLeading>, SetField<Field::kLeading>);
  DefineAccessor(engine, proto, "blockIndent", GetField<Field::kBlockIndent>, SetField<Field::kBlockIndent>);
  DefineAccessor(engine, proto, "bullet", GetField<Field::kBullet>, SetField<Field::kBullet>);
  DefineAccessor(engine, proto, "tabStops", GetField<Field::kTabStops>, SetField<Field::kTabStops>);
  DefineAccessor(engine, proto, "kerning", GetField<Field::kKerning>, SetField<Field::kKerning>);
  DefineAccessor(engine, proto, "letterSpacing", GetField<Field::kLetterSpacing>,
                 SetField<Field::kLetterSpacing>);
  DefineAccessor(engine, proto, "display", GetField<Field::kDisplay>, SetField<Field::kDisplay>);
  DefineMethods(engine, proto, {{"getTextExtent", GetTextExtent}});
  DefineClass(engine, engine.global(), "TextFormat", TextFormatCall, TextFormatConstruct, proto);
}

}  // namespace gleam::avm1
