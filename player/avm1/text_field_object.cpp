// TextField.prototype: the script objects of dynamic and input text fields. The field's text
// and settings live in the display object's own copy of its edit text, which the renderer
// draws; properties are accessors on the prototype, as Flash Player has them.
#include <algorithm>
#include <cmath>

#include "player/avm1/display_classes.h"
#include "player/avm1/native_class.h"
#include "player/avm1/stage_engine.h"
#include "player/avm1/text_format_object.h"
#include "player/html_text.h"
#include "player/text_layout.h"

namespace gleam::avm1 {
namespace {

// Holds the stage, the display object and that object's own edit text. It tests false unless the
// edit text was found, so each accessor returns undefined for objects that are not text fields.
struct Field {
  StageEngine* stage = nullptr;
  player::DisplayObject* object = nullptr;
  player::EditTextCharacter* edit = nullptr;
  explicit operator bool() const { return edit != nullptr; }
};

// Declared early because the setters above its definition call it.
void Relayout(Field& field);

Field FieldOf(Engine& engine, Object* self) {
  StageEngine* stage = StageOf(engine);
  if (!stage || !self) return {};
  player::DisplayObject* object = stage->Resolve(self);
  if (!object) return {};
  // A bound field shows its variable's current value.
  stage->SyncTextVariable(*object);
  return {stage, object, player::Stage::OwnEditText(*object)};
}

// Code points from U+10000 to U+10FFFF become surrogate pairs. For example, U+1F600 gives 0xF600
// >> 10 = 0x3D, so 0xD83D, and 0xF600 & 0x3FF = 0x200, so 0xDE00. Other values pass through as one
// unit each.
std::string Utf32ToUtf8(const std::u32string& text) {
  std::u16string units;
  for (char32_t c : text) {
    if (c >= 0x10000 && c <= 0x10FFFF) {
      units.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
      units.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
    } else {
      units.push_back(static_cast<char16_t>(c));
    }
  }
  return Utf16ToUtf8(units);
}

// The field's text without markup, paragraphs ended by "\r" as Flash gives them.
std::string PlainText(const player::EditTextCharacter& edit) {
  const auto paragraphs = player::EditTextParagraphs(edit);
  std::u32string text;
  for (std::size_t i = 0; i < paragraphs.size(); ++i) {
    // The separator goes only between paragraphs, never after the last one.
    if (i > 0) text.push_back(U'\r');
    for (const player::TextSpan& span : paragraphs[i].spans) text += span.text;
  }
  return Utf32ToUtf8(text);
}

// Escapes the five markup characters, so plain text put into an HTML field is shown literally.
std::string EscapeHtml(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      default: out.push_back(c);
    }
  }
  return out;
}

// The selection stays where it was, within the new text.
void ClampSelection(player::EditTextCharacter& edit) {
  // The length is counted in UTF-16 units, the same units as the selection indices.
  const std::size_t length = Utf8ToUtf16(PlainText(edit)).size();
  edit.selection_begin = std::min(edit.selection_begin, length);
  edit.selection_end = std::min(edit.selection_end, length);
}

void SetText(Field& field, const std::string& text) {
  std::string value = text;
  // A max_length of 0 means no limit. The limit is compared with the byte size of the UTF-8 text.
  if (field.edit->max_length > 0 && value.size() > field.edit->max_length)
    value.resize(field.edit->max_length);
  // An HTML field stores markup, so plain text is escaped before it is stored.
  field.edit->text = field.edit->html ? EscapeHtml(value) : value;
  ClampSelection(*field.edit);
}

Value GetTextProperty(Engine& engine, Object* self, const Args&) {
  Field field = FieldOf(engine, self);
  // An HTML field returns its text without markup, too.
  return field ? Value(engine.NewStringUtf8(PlainText(*field.edit))) : Value();
}

Value SetTextProperty(Engine& engine, Object* self, const Args& args) {
  Field field = FieldOf(engine, self);
  if (!field) return Value();
  SetText(field, engine.ToUtf8(args[0]));
  // The text is set first, then the auto-size layout runs, and only then is the stage told about
  // the change.
  Relayout(field);
  field.stage->TextChangedByScript(*field.object);
  return Value();
}

// The field's text as Flash writes it back in HTML: every paragraph with its whole format.
std::string RegeneratedHtml(const Field& field) {
  const player::EditTextFormat format =
      player::FullFormatOf(*field.edit, field.stage->stage().MovieOf(*field.object));
  // The HTML is rebuilt from the parsed paragraphs and the field's full format rather than
  // returned as stored. What a script reads back can therefore differ from what it set.
  return player::WriteHtmlText(player::EditTextParagraphs(*field.edit), format.span, format.paragraph);
}

Value GetHtmlText(Engine& engine, Object* self, const Args&) {
  Field field = FieldOf(engine, self);
  if (!field) return Value();
  return Value(engine.NewStringUtf8(field.edit->html ? RegeneratedHtml(field) : PlainText(*field.edit)));
}

Value SetHtmlText(Engine& engine, Object* self, const Args& args) {
  Field field = FieldOf(engine, self);
  if (!field) return Value();
  // The HTML is stored as given, with no escaping and no max_length cut, even when the html flag
  // is off.
  field.edit->text = engine.ToUtf8(args[0]);
  ClampSelection(*field.edit);
  Relayout(field);
  field.stage->TextChangedByScript(*field.object);
  return Value();
}

Value GetLength(Engine& engine, Object* self, const Args&) {
  Field field = FieldOf(engine, self);
  // The length is counted through an engine string, so it matches the length a script would see
  // for the text.
  return field ? Value(static_cast<double>(engine.NewStringUtf8(PlainText(*field.edit))->size())) : Value();
}

Value GetType(Engine& engine, Object* self, const Args&) {
  Field field = FieldOf(engine, self);
  return field ? Value(engine.Intern(field.edit->read_only ? "dynamic" : "input")) : Value();
}

Value SetType(Engine& engine, Object* self, const Args& args) {
  Field field = FieldOf(engine, self);
  if (!field) return Value();
  std::string type = engine.ToUtf8(args[0]);
  for (char& c : type) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // The value is compared without regard to case. Any value other than "dynamic" or "input" leaves
  // the type unchanged.
  if (type == "dynamic") field.edit->read_only = true;
  if (type == "input") field.edit->read_only = false;
  return Value();
}

Value GetVariable(Engine& engine, Object* self, const Args&) {
  Field field = FieldOf(engine, self);
  if (!field) return Value();
  // An unbound field returns null, not "".
  if (field.edit->variable_name.empty()) return Value(static_cast<Object*>(nullptr));
  return Value(engine.NewStringUtf8(field.edit->variable_name));
}

Value SetVariable(Engine& engine, Object* self, const Args& args) {
  Field field = FieldOf(engine, self);
  if (!field) return Value();
  // Undefined or null clears the binding. Any other value is converted to its name, and the field
  // syncs with it at once.
  field.edit->variable_name =
      args[0].IsUndefined() || args[0].IsNull() ? std::string() : engine.ToUtf8(args[0]);
  field.stage->SyncTextVariable(*field.object);
  return Value();
}

Value ColourValue(player::Rgba c) {
  // Packs the colour as 0xRRGGBB and drops alpha. For example, r=255, g=128, b=0 gives 16711680 +
  // 32768 = 16744448.
  return Value(static_cast<double>((c.r << 16) | (c.g << 8) | c.b));
}

player::Rgba ColourOf(Engine& engine, const Value& value, player::Rgba old) {
  const double n = engine.ToNumber(value);
  // A non-finite number gives black with the old alpha.
  if (!std::isfinite(n)) return {0, 0, 0, old.a};
  // Only the low 24 bits of ToInt32 are used. For example, 0x1FF0000 keeps red at 0xFF, and -1
  // gives white.
  const auto rgb = static_cast<std::uint32_t>(engine.ToInt32(value));
  return {static_cast<std::uint8_t>(rgb >> 16), static_cast<std::uint8_t>(rgb >> 8),
          static_cast<std::uint8_t>(rgb), old.a};
}

// Accessors of one flag or colour of the edit text.
template <bool player::EditTextCharacter::*Flag>
Value GetFlag(Engine& engine, Object* self, const Args&) {
  Field field = FieldOf(engine, self);
  return field ? Value(field.edit->*Flag) : Value();
}

template <bool player::EditTextCharacter::*Flag>
Value SetFlag(Engine& engine, Object* self, const Args& args) {
  if (Field field = FieldOf(engine, self)) {
    field.edit->*Flag = engine.ToBoolean(args[0]);
    // Flags such as wordWrap or multiline change the layout, so auto-size runs again.
    Relayout(field);
  }
  return Value();
}

template <player::Rgba player::EditTextCharacter::*Colour>
Value GetColour(Engine& engine, Object* self, const Args&) {
  Field field = FieldOf(engine, self);
  return field ? ColourValue(field.edit->*Colour) : Value();
}

template <player::Rgba player::EditTextCharacter::*Colour>
Value SetColour(Engine& engine, Object* self, const Args& args) {
  // A colour change does not touch the layout, so there is no relayout here.
  if (Field field = FieldOf(engine, self))
    field.edit->*Colour = ColourOf(engine, args[0], field.edit->*Colour);
  return Value();
}

// The field laid out as it stands, with the fonts of the movie it comes from.
player::TextLayout LayOut(const Field& field) {
  return player::LayOutEditText(*field.edit, field.stage->stage().MovieOf(*field.object));
}

// Fits an auto-sized field to its text; the object moves by the edge that stays put.
void Relayout(Field& field) {
  // FitToText resizes the edit text and returns how far the object must move. The move follows the
  // matrix's x axis (a, b), so a rotated field shifts along its own direction.
  const double shift = player::FitToText(*field.edit, LayOut(field));
  if (shift != 0.0) {
    player::Matrix& m = field.object->matrix;
    m.tx += m.a * shift;
    m.ty += m.b * shift;
    // The derived transform parts are dropped, so nothing stale from the old matrix remains.
    field.object->transform_parts.reset();
  }
}

Value GetAutoSize(Engine& engine, Object* self, const Args&) {
  Field field = FieldOf(engine, self);
  if (!field) return Value();
  const char* names[] = {"none", "left", "right", "center"};
  // The names are indexed by the enum value, so their order must match TextAutoSize.
  return Value(engine.Intern(names[static_cast<int>(field.edit->auto_size)]));
}

Value SetAutoSize(Engine& engine, Object* self, const Args& args) {
  Field field = FieldOf(engine, self);
  if (!field) return Value();
  using player::TextAutoSize;
  if (args[0].IsBoolean()) {
    // true means "left" and false means "none". Strings are compared without regard to case, and
    // any unknown string means "none".
    field.edit->auto_size = args[0].boolean() ? TextAutoSize::kLeft : TextAutoSize::kNone;
  } else {
    std::string mode = engine.ToUtf8(args[0]);
    for (char& c : mode) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    field.edit->auto_size = mode == "left"     ? TextAutoSize::kLeft
                            : mode == "right"  ? TextAutoSize::kRight
                            : mode == "center" ? TextAutoSize::kCenter
                                               : TextAutoSize::kNone;
  }
  Relayout(field);
  return Value();
}

// textWidth and textHeight: whole pixels, cut down.
Value GetTextWidth(Engine& engine, Object* self, const Args&) {
  Field field = FieldOf(engine, self);
  // The layout is in twips, 20 to a pixel. For example, a text width of 250 twips reads as 12.
  return field ? Value(std::floor(LayOut(field).text_width / 20.0)) : Value();
}

Value GetTextHeight(Engine& engine, Object* self, const Args&) {
  Field field = FieldOf(engine, self);
  return field ? Value(std::floor(LayOut(field).text_height / 20.0)) : Value();
}

Value GetScroll(Engine& engine, Object* self, const Args&) {
  Field field = FieldOf(engine, self);
  return field ? Value(field.edit->scroll) : Value();
}

Value SetScroll(Engine& engine, Object* self, const Args& args) {
  Field field = FieldOf(engine, self);
  if (!field) return Value();
  const double n = engine.ToNumber(args[0]);
  // A non-finite value is ignored. Otherwise the scroll is clamped to 1 through maxscroll, so
  // setting 0 gives 1.
  if (!std::isfinite(n)) return Value();
  const int max = LayOut(field).MaxScroll(player::TextAreaHeight(*field.edit));
  field.edit->scroll = static_cast<int>(std::clamp(n, 1.0, static_cast<double>(max)));
  return Value();
}

Value GetMaxScroll(Engine& engine, Object* self, const Args&) {
  Field field = FieldOf(engine, self);
  return field ? Value(LayOut(field).MaxScroll(player::TextAreaHeight(*field.edit))) : Value();
}

Value GetBottomScroll(Engine& engine, Object* self, const Args&) {
  Field field = FieldOf(engine, self);
  return field ? Value(LayOut(field).BottomScroll(field.edit->scroll, player::TextAreaHeight(*field.edit)))
               : Value();
}

double MaxHScroll(const Field& field) {
  const player::EditTextCharacter& edit = *field.edit;
  // The visible width is the field's width less a gutter on each side. The text's overflow beyond
  // it is floored to whole pixels and never goes below 0.
  const double area = static_cast<double>(edit.bounds.xmax) - edit.bounds.xmin - 2 * player::kTextGutter;
  return std::max(0.0, std::floor((LayOut(field).text_width - area) / 20.0));
}

Value GetHScroll(Engine& engine, Object* self, const Args&) {
  Field field = FieldOf(engine, self);
  // hscroll is kept in twips and read back as rounded pixels.
  return field ? Value(std::round(field.edit->hscroll / 20.0)) : Value();
}

Value SetHScroll(Engine& engine, Object* self, const Args& args) {
  Field field = FieldOf(engine, self);
  if (!field) return Value();
  const double n = engine.ToNumber(args[0]);
  if (!std::isfinite(n)) return Value();
  // The value is truncated, clamped to 0 through maxhscroll, then stored in twips.
  field.edit->hscroll = std::clamp(std::trunc(n), 0.0, MaxHScroll(field)) * 20.0;
  return Value();
}

Value GetMaxHScroll(Engine& engine, Object* self, const Args&) {
  Field field = FieldOf(engine, self);
  return field ? Value(MaxHScroll(field)) : Value();
}

// A flag the display side does not use, kept on the field's script object, hidden:
// mouseWheelEnabled (on until cleared).
constexpr char kMouseWheelKey[] = "__mouseWheelDisabled";

// With kInverted, the hidden key stores the opposite of the visible flag. A missing key converts
// to false, so mouseWheelEnabled reads true until a script sets it false, which stores true.
template <const char* kKey, bool kInverted>
Value GetScriptFlag(Engine& engine, Object* self, const Args&) {
  // The flag needs a text field, but it lives as a member of the script object, not in the edit
  // text.
  if (!FieldOf(engine, self)) return Value();
  return Value(engine.ToBoolean(engine.GetMember(self, engine.Intern(kKey))) != kInverted);
}

template <const char* kKey, bool kInverted>
Value SetScriptFlag(Engine& engine, Object* self, const Args& args) {
  if (FieldOf(engine, self))
    engine.Define(self, kKey, Value(engine.ToBoolean(args[0]) != kInverted), kHidden);
  return Value();
}

Value GetMaxChars(Engine& engine, Object* self, const Args&) {
  Field field = FieldOf(engine, self);
  if (!field) return Value();
  // A limit of 0 reads as null.
  return field.edit->max_length ? Value(static_cast<double>(field.edit->max_length))
                                : Value(static_cast<Object*>(nullptr));
}

Value SetMaxChars(Engine& engine, Object* self, const Args& args) {
  Field field = FieldOf(engine, self);
  if (!field) return Value();
  const double n = engine.ToNumber(args[0]);
  // A non-finite or non-positive value means no limit, a value above 65535 is capped, and a
  // fraction is truncated. Text already in the field is not cut.
  field.edit->max_length = std::isfinite(n) && n > 0 ? static_cast<std::uint16_t>(std::min(n, 65535.0)) : 0;
  return Value();
}

Value RemoveTextField(Engine& engine, Object* self, const Args&) {
  Field field = FieldOf(engine, self);
  // Only a field with a parent and a non-negative script depth is removed. Calls on any other
  // field do nothing.
  if (field && field.object->parent && field.object->script_depth() >= 0)
    field.stage->stage().Remove(*field.object);
  return Value();
}

Value TextFieldGetDepth(Engine& engine, Object* self, const Args&) {
  Field field = FieldOf(engine, self);
  return field ? Value(field.object->script_depth()) : Value();
}

// Replaces the selection (the caret when it is empty) with the text; the caret then follows
// the inserted text.
Value ReplaceSel(Engine& engine, Object* self, const Args& args) {
  Field field = FieldOf(engine, self);
  if (!field) return Value();
  const std::u16string text = Utf8ToUtf16(PlainText(*field.edit));
  const std::u16string insert = Utf8ToUtf16(engine.ToUtf8(args[0]));
  const std::size_t begin = std::min(field.edit->selection_begin, text.size());
  // The end is kept at or after the begin. For example, "hello" with a selection from 1 to 3 and
  // "XY" inserted gives "hXYlo", with the caret at 3.
  const std::size_t end = std::clamp(field.edit->selection_end, begin, text.size());
  // The result goes through SetText, so maxChars and HTML escaping apply to the new text.
  SetText(field, Utf16ToUtf8(text.substr(0, begin) + insert + text.substr(end)));
  field.edit->selection_begin = field.edit->selection_end = begin + insert.size();
  Relayout(field);
  field.stage->TextChangedByScript(*field.object);
  return Value();
}

// The field's format as a TextFormat: its font, size, colour and paragraph settings.
Value GetTextFormat(Engine& engine, Object* self, const Args&) {
  Field field = FieldOf(engine, self);
  if (!field) return Value();
  using F = TextFormatObject::Field;
  const player::EditTextCharacter& edit = *field.edit;
  TextFormatObject* format = NewTextFormat(*field.stage);
  const player::FontFace face = player::DefaultFace(edit, field.stage->stage().MovieOf(*field.object));
  const char* aligns[] = {"left", "right", "center", "justify"};
  // Twips are converted to whole pixels, rounded. letterSpacing is divided without rounding.
  const auto twips = [](double t) { return Value(std::round(t / 20.0)); };
  format->set(F::kFont, Value(engine.NewStringUtf8(face.name)));
  format->set(F::kSize, twips(edit.height));
  format->set(F::kColor, ColourValue(edit.colour));
  format->set(F::kBold, Value(face.bold));
  format->set(F::kItalic, Value(face.italic));
  format->set(F::kUnderline, Value(edit.underline));
  // url, target, blockIndent, bullet, tabStops, kerning and display are always given fixed values.
  format->set(F::kUrl, Value(engine.Intern("")));
  format->set(F::kTarget, Value(engine.Intern("")));
  // The mask keeps the index within the four names.
  format->set(F::kAlign, Value(engine.Intern(aligns[static_cast<int>(edit.align) & 3])));
  format->set(F::kLeftMargin, twips(edit.left_margin));
  format->set(F::kRightMargin, twips(edit.right_margin));
  format->set(F::kIndent, twips(edit.indent));
  format->set(F::kLeading, twips(edit.leading));
  format->set(F::kBlockIndent, Value(0));
  format->set(F::kBullet, Value(false));
  format->set(F::kTabStops, Value(engine.NewArray({})));
  format->set(F::kKerning, Value(false));
  format->set(F::kLetterSpacing, Value(edit.letter_spacing / 20.0));
  format->set(F::kDisplay, Value(engine.Intern("block")));
  return Value(static_cast<Object*>(format));
}

// Applies the values a TextFormat sets (non-null ones) to the whole field.
Value SetTextFormat(Engine& engine, Object* self, const Args& args) {
  Field field = FieldOf(engine, self);
  if (!field) return Value();
  TextFormatObject* format = nullptr;
  for (const Value& arg : args)
    if (auto* f = dynamic_cast<TextFormatObject*>(arg.AsObjectOrNull())) format = f;
  if (!format) return Value();
  using F = TextFormatObject::Field;
  player::EditTextCharacter& edit = *field.edit;
  const auto number = [&](F f, double* out) {
    const Value v = format->get(f);
    // Only finite numbers apply. Negative values become 0, and pixels are stored as twips.
    if (v.IsNumber() && std::isfinite(v.number())) *out = std::max(0.0, v.number()) * 20.0;
  };
  number(F::kSize, &edit.height);
  number(F::kLeftMargin, &edit.left_margin);
  number(F::kRightMargin, &edit.right_margin);
  number(F::kIndent, &edit.indent);
  number(F::kLeading, &edit.leading);
  // Each value is applied only when it has the right type; a null or missing one leaves the
  // field's setting as it was.
  if (const Value font = format->get(F::kFont); font.IsString()) edit.font_name = engine.ToUtf8(font);
  const auto flag = [&](F f, bool* out) {
    if (const Value v = format->get(f); v.IsBoolean()) *out = v.boolean();
  };
  flag(F::kBold, &edit.bold);
  flag(F::kItalic, &edit.italic);
  flag(F::kUnderline, &edit.underline);
  if (const Value spacing = format->get(F::kLetterSpacing);
      spacing.IsNumber() && std::isfinite(spacing.number()))
    edit.letter_spacing = spacing.number() * 20.0;
  if (const Value colour = format->get(F::kColor); colour.IsNumber())
    edit.colour = ColourOf(engine, colour, edit.colour);
  if (const Value align = format->get(F::kAlign); align.IsString()) {
    const std::string name = engine.ToUtf8(align);
    // An unrecognised alignment string means left.
    edit.align = name == "right"     ? player::TextAlign::kRight
                 : name == "center"  ? player::TextAlign::kCenter
                 : name == "justify" ? player::TextAlign::kJustify
                                     : player::TextAlign::kLeft;
  }
  // One relayout covers all the changes made above.
  Relayout(field);
  return Value();
}

// Constructing a TextField does nothing: the fields scripts reach are the stage's display objects.
Value TextFieldConstruct(Engine&, Object*, const Args&) {
  return Value();
}

}  // namespace

void InstallTextFieldClass(StageEngine& stage) {
  Engine& engine = stage.engine();
  Object* proto = engine.NewObject();
  using E = player::EditTextCharacter;
  DefineAccessor(engine, proto, "text", GetTextProperty, SetTextProperty);
  DefineAccessor(engine, proto, "htmlText", GetHtmlText, SetHtmlText);
  DefineAccessor(engine, proto, "html", GetFlag<&E::html>, SetFlag<&E::html>);
  DefineAccessor(engine, proto, "length", GetLength, nullptr);
  DefineAccessor(engine, proto, "type", GetType, SetType);
  DefineAccessor(engine, proto, "variable", GetVariable, SetVariable);
  DefineAccessor(engine, proto, "autoSize", GetAutoSize, SetAutoSize);
  DefineAccessor(engine, proto, "wordWrap", GetFlag<&E::word_wrap>, SetFlag<&E::word_wrap>);
  DefineAccessor(engine, proto, "multiline", GetFlag<&E::multiline>, SetFlag<&E::multiline>);
  DefineAccessor(engine, proto, "password", GetFlag<&E::password>, SetFlag<&E::password>);
  DefineAccessor(engine, proto, "embedFonts", GetFlag<&E::use_outlines>, SetFlag<&E::use_outlines>);
  DefineAccessor(engine, proto, "selectable", GetFlag<&E::selectable>, SetFlag<&E::selectable>);
  DefineAccessor(engine, proto, "border", GetFlag<&E::border>, SetFlag<&E::border>);
  DefineAccessor(engine, proto, "background", GetFlag<&E::background>, SetFlag<&E::background>);
  DefineAccessor(engine, proto, "textColor", GetColour<&E::colour>, SetColour<&E::colour>);
  DefineAccessor(engine, proto, "borderColor", GetColour<&E::border_colour>, SetColour<&E::border_colour>);
  DefineAccessor(engine, proto, "backgroundColor", GetColour<&E::background_colour>,
                 SetColour<&E::background_colour>);
  DefineAccessor(engine, proto, "maxChars", GetMaxChars, SetMaxChars);
  DefineAccessor(engine, proto, "condenseWhite", GetFlag<&E::condense_white>, SetFlag<&E::condense_white>);
  DefineAccessor(engine, proto, "mouseWheelEnabled", GetScriptFlag<kMouseWheelKey, true>,
                 SetScriptFlag<kMouseWheelKey, true>);
  DefineAccessor(engine, proto, "scroll", GetScroll, SetScroll);
  DefineAccessor(engine, proto, "maxscroll", GetMaxScroll, nullptr);
  DefineAccessor(engine, proto, "bottomScroll", GetBottomScroll, nullptr);
  DefineAccessor(engine, proto, "hscroll", GetHScroll, SetHScroll);
  DefineAccessor(engine, proto, "maxhscroll", GetMaxHScroll, nullptr);
  DefineAccessor(engine, proto, "textWidth", GetTextWidth, nullptr);
  DefineAccessor(engine, proto, "textHeight", GetTextHeight, nullptr);
  // getNewTextFormat and setNewTextFormat are the same functions as getTextFormat and
  // setTextFormat.
  DefineMethods(engine, proto,
                {{"removeTextField", RemoveTextField},
                 {"getDepth", TextFieldGetDepth},
                 {"replaceSel", ReplaceSel},
                 {"getTextFormat", GetTextFormat},
                 {"getNewTextFormat", GetTextFormat},
                 {"setTextFormat", SetTextFormat},
                 {"setNewTextFormat", SetTextFormat}});
  DefineBroadcasterMethods(engine, proto);
  DefineClass(engine, engine.global(), "TextField", TextFieldConstruct, TextFieldConstruct, proto);
  // The prototype is handed to the stage under ClipKind::kTextField, as well as being installed as
  // the global TextField class's prototype.
  stage.SetPrototype(ClipKind::kTextField, proto);
}

}  // namespace gleam::avm1
