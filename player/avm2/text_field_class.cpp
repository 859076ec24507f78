// flash.text.TextField: dynamic and input text on the display list, made by scripts or placed
// by the timeline (DefineEditText). The text with its formats lives in the stage object's own
// edit text, laid out and drawn by the player's core; a field made without a player keeps it
// in the script object.
#include <algorithm>
#include <cmath>

#include "player/avm2/geom.h"
#include "player/avm2/text_classes.h"
#include "player/display_bounds.h"
#include "player/movie.h"
#include "player/stage.h"
#include "player/text_content.h"
#include "player/text_layout.h"

namespace gleam::avm2 {
namespace {

// Script object of a TextField. The text with its formats lives in `content`, not in any edit
// text. Fields the core's layout never reads are kept here only for the getters. Trace reports the
// two Value members because they can refer to heap objects; the other members are plain data.
class TextFieldNode : public DisplayNode {
 public:
  // Stands in for the stage object's edit text whenever FieldOf finds no usable one. It starts as
  // NewScriptTextField's 100 by 100 pixel dynamic field.
  player::EditTextCharacter detached = NewScriptTextField();
  TextFormatValues default_format;  // every value set once `ready`
  // Stays false until the first FieldOf. That call reads default_format and content once, from
  // whichever edit text the field has then, and never again.
  bool ready = false;
  // The text with its formats by range. The stage object's edit text shows it as HTML.
  std::vector<player::TextParagraph> content;
  // Only SetHtmlText reads this, when it parses markup. Relayout always clears the edit text's own
  // flag.
  bool condense_white = false;
  // Settings the layout does not use.
  bool always_show_selection = false, mouse_wheel_enabled = true, rich_clipboard = false;
  bool advanced_anti_alias = false;
  // Indexes the names in GetGridFitType; a field starts at 1, pixel.
  int grid_fit = 1;  // none, pixel, subpixel
  double thickness = 0.0, sharpness = 0.0;
  // Null, or a string as SetRestrict stores it.
  Value restrict = Value::Null();
  Value style_sheet = Value::Null();
  void Trace(Tracer& tracer) const override {
    DisplayNode::Trace(tracer);
    TraceValue(tracer, restrict);
    TraceValue(tracer, style_sheet);
  }
};

// A movie without characters, for the layout of fields that no player shows.
const player::Movie& EmptyMovie() {
  // Parsed once, on the first call. The static keeps the movie alive for the layout of every
  // detached field.
  static const std::unique_ptr<player::Movie> movie = [] {
    // An uncompressed SWF 10 header (a 1-bit rectangle, rate and count) and the End tag.
    std::vector<std::uint8_t> bytes = {'F', 'W', 'S', 10, 0, 0, 0, 0, 0x08, 0, 24, 1, 0, 0, 0};
    // The vector's size goes in at index 4 before parsing, as the header's length of the whole
    // file.
    bytes[4] = static_cast<std::uint8_t>(bytes.size());
    return player::Movie::Parse(bytes);
  }();
  return *movie;
}

// Everything one native call works on, gathered by FieldOf. After FieldOf, node, edit and movie
// are set; edit is either the stage object's own edit text or the node's detached one, and movie
// is the one whose fonts the layout uses.
struct Field {
  TextFieldNode* node = nullptr;
  player::DisplayObject* object = nullptr;  // null without a player
  player::EditTextCharacter* edit = nullptr;
  const player::Movie* movie = nullptr;

  std::vector<player::TextParagraph>& content() { return node->content; }
};

// Allocator passed to DefineClass. is_display marks the new object as a display node; its stage
// object comes later, when TextFieldCtor asks the host for it.
Object* AllocTextField(VM& vm, ClassObject*) {
  auto* node = vm.heap().Make<TextFieldNode>();
  node->is_display = true;
  return node;
}

// Every value of `defaults` on the spans and paragraphs that leave it unset.
void FillDefaults(std::vector<player::TextParagraph>& paragraphs, const TextFormatValues& defaults) {
  // An empty list becomes one paragraph, so every field has at least one paragraph, and the loop
  // gives each paragraph at least one span.
  if (paragraphs.empty()) paragraphs.emplace_back();
  for (player::TextParagraph& paragraph : paragraphs) {
    // Starts from the default paragraph settings and lays the paragraph's own values over them.
    // The spans are moved across afterwards, so they are never touched by the paragraph merge.
    player::TextParagraph settings = defaults.paragraph;
    player::MergeParagraphFormat(settings, paragraph);
    settings.spans = std::move(paragraph.spans);
    paragraph = std::move(settings);
    // A paragraph without spans gets the default span, so the span loop below always has something
    // to format.
    if (paragraph.spans.empty()) paragraph.spans.push_back(defaults.span);
    for (player::TextSpan& span : paragraph.spans) {
      player::TextSpan format = defaults.span;
      player::MergeSpanFormat(format, span);
      // Only formats take part in the merge; the span's own text is moved back afterwards.
      format.text = std::move(span.text);
      span = std::move(format);
    }
  }
  // Filling can leave neighbouring spans with equal formats, so MergeEqualSpans runs over the
  // whole result.
  player::MergeEqualSpans(paragraphs);
}

// The edit text's own settings follow the default format, for what the layout takes from it
// (an empty line's height).
void ApplyDefaultsToEdit(player::EditTextCharacter& edit, const TextFormatValues& defaults) {
  // Each value the defaults set replaces the edit text's own; each unset value keeps it. For
  // example, a default span with size 240 and no face sets edit.height to 240 and leaves font_name
  // as it was.
  const player::TextSpan& span = defaults.span;
  const player::TextParagraph& paragraph = defaults.paragraph;
  edit.font_name = span.face.value_or(edit.font_name);
  edit.height = span.size.value_or(edit.height);
  edit.colour = span.colour.value_or(edit.colour);
  edit.bold = span.bold.value_or(edit.bold);
  edit.italic = span.italic.value_or(edit.italic);
  edit.underline = span.underline.value_or(edit.underline);
  edit.letter_spacing = span.letter_spacing.value_or(edit.letter_spacing);
  edit.align = paragraph.align.value_or(edit.align);
  edit.left_margin = paragraph.left_margin.value_or(edit.left_margin);
  edit.right_margin = paragraph.right_margin.value_or(edit.right_margin);
  edit.indent = paragraph.indent.value_or(edit.indent);
  edit.leading = paragraph.leading.value_or(edit.leading);
}

// The default format a field starts with: its tag's font, size, colour and paragraph settings.
TextFormatValues InitialFormat(const player::EditTextCharacter& edit, const player::Movie& movie) {
  // FullFormatOf resolves the tag's settings against the movie; its span and paragraph become the
  // field's starting default format.
  const player::EditTextFormat format = player::FullFormatOf(edit, movie);
  return {format.span, format.paragraph};
}

// Every native method starts here. It rejects a self that is not a TextFieldNode, naming its class
// in TypeError 1034. The stage object's edit text is used only when that object has one and the
// player stage exists; otherwise the node's detached edit text and EmptyMovie are used.
Field FieldOf(VM& vm, const Value& self) {
  auto* node = self.IsObject() ? dynamic_cast<TextFieldNode*>(self.object) : nullptr;
  if (!node) vm.ThrowError(ErrorType::kTypeError, 1034, {vm.ClassNameOf(self), u"flash.text.TextField"});
  Field field;
  field.node = node;
  // Null for a node made without a player.
  field.object = StageObjectOf(vm, node);
  if (field.object) field.edit = player::Stage::OwnEditText(*field.object);
  player::Stage* stage = Display(vm).player_stage;
  if (field.edit && stage) {
    field.movie = &stage->MovieOf(*field.object);
  } else {
    // Cleared so that Relayout and GetSize treat the field as having no stage object whenever the
    // detached edit text is in use.
    field.object = nullptr;
    field.edit = &node->detached;
    field.movie = &EmptyMovie();
  }
  // On first access the tag's text and formats become content. From then on content is the source,
  // and Relayout rewrites the edit text's text from it.
  if (!node->ready) {
    node->ready = true;
    node->default_format = InitialFormat(*field.edit, *field.movie);
    node->content = player::EditTextParagraphs(*field.edit);
    FillDefaults(node->content, node->default_format);
  }
  return field;
}

// Laid out afresh on every call from content, the edit text's settings and the movie's fonts.
// Nothing is cached, so every metric reflects the current state. Results are in twips, which is
// why callers divide by 20.
player::TextLayout LayOut(const Field& field) {
  return player::LayOutParagraphs(field.node->content, *field.edit, *field.movie);
}

// The count that the index checks in this file test against.
std::size_t Length(const Field& field) {
  return player::TextLength(field.node->content);
}

// Writes content as markup, with the default format passed as the base.
std::string HtmlOf(const Field& field) {
  const TextFormatValues& defaults = field.node->default_format;
  return player::WriteHtmlText(field.node->content, defaults.span, defaults.paragraph);
}

// After a change: the stage's edit text shows the new text, and an auto-sized field fits it
// (the object moves by the edge that stays put).
void Relayout(Field& field) {
  // The edit text always shows content as HTML. content has already been through any condensing
  // when it was parsed, so the edit text's condense_white is cleared.
  field.edit->text = HtmlOf(field);
  field.edit->html = true;
  field.edit->condense_white = false;
  // FitToText returns a shift along the field's own x axis. Mapping it through the matrix's first
  // column (a, b) gives the stage offset; for example, a field scaled 2 times with a shift of 100
  // moves tx by 200 twips.
  const double shift = player::FitToText(*field.edit, LayOut(field));
  if (shift != 0.0 && field.object) {
    player::Matrix& m = field.object->matrix;
    m.tx += m.a * shift;
    m.ty += m.b * shift;
    // Dropped because the matrix has just changed.
    field.object->transform_parts.reset();
  }
  const std::size_t length = Length(field);
  // A shorter text must leave no selection index past its end; a 10..12 selection over 5
  // characters becomes 5..5.
  field.edit->selection_begin = std::min(field.edit->selection_begin, length);
  field.edit->selection_end = std::min(field.edit->selection_end, length);
}

// Replaces the whole content, so every earlier range format is lost. The text goes into a single
// filled paragraph through ReplaceText, in the default span's format.
void SetPlainText(Field& field, const std::u16string& text) {
  std::vector<player::TextParagraph> paragraphs(1);
  paragraphs[0].spans.push_back(field.node->default_format.span);
  FillDefaults(paragraphs, field.node->default_format);
  player::ReplaceText(paragraphs, 0, 0, ToUtf32(text), field.node->default_format.span);
  field.content() = std::move(paragraphs);
  Relayout(field);
}

// --- text ---

Value GetText(VM& vm, Value self, Args) {
  // Derived from content each time, then converted to UTF-16.
  Field field = FieldOf(vm, self);
  return vm.Str(FromUtf32(player::PlainTextOf(field.content())));
}
Value SetText(VM& vm, Value self, Args args) {
  Field field = FieldOf(vm, self);
  // Null and undefined throw TypeError 2007 naming text; any other value goes through ToText.
  if (Arg(args, 0).IsNullish()) vm.ThrowError(ErrorType::kTypeError, 2007, {u"text"});
  // Setting the text it has changes nothing, formats included.
  const std::u16string text = vm.ToText(Arg(args, 0));
  if (text != FromUtf32(player::PlainTextOf(field.content()))) SetPlainText(field, text);
  return Value();
}

Value GetHtmlText(VM& vm, Value self, Args) {
  Field field = FieldOf(vm, self);
  // Generated from content on every read, then converted from UTF-8.
  return vm.Str(Utf8ToUtf16(HtmlOf(field)));
}
Value SetHtmlText(VM& vm, Value self, Args args) {
  Field field = FieldOf(vm, self);
  if (Arg(args, 0).IsNullish()) vm.ThrowError(ErrorType::kTypeError, 2007, {u"htmlText"});
  // Converted to UTF-8 because HtmlOf and the parser both work in UTF-8.
  const std::string html = Utf16ToUtf8(vm.ToText(Arg(args, 0)));
  // The markup it gives back already changes nothing.
  if (html == HtmlOf(field)) return Value();
  // The node's condenseWhite setting and the edit text's multiline setting steer the parse; the
  // paragraphs are then filled with the default format.
  auto paragraphs = player::ParseHtmlText(html, field.node->condense_white, field.edit->multiline);
  FillDefaults(paragraphs, field.node->default_format);
  field.content() = std::move(paragraphs);
  field.edit->html = true;
  Relayout(field);
  return Value();
}

Value GetLength(VM& vm, Value self, Args) {
  Field field = FieldOf(vm, self);
  // Counts the UTF-16 units of the plain text, so a character beyond U+FFFF counts as 2.
  return Value::Int(static_cast<std::int32_t>(FromUtf32(player::PlainTextOf(field.content())).size()));
}

// Every text edit goes through here: ReplaceText puts `text` over begin..end in `format`, and
// Relayout shows the result.
void Replace(Field& field, std::size_t begin, std::size_t end, const std::u16string& text,
             const player::TextSpan& format) {
  player::ReplaceText(field.content(), begin, end, ToUtf32(text), format);
  Relayout(field);
}

Value AppendText(VM& vm, Value self, Args args) {
  Field field = FieldOf(vm, self);
  const std::size_t length = Length(field);
  // The format of the empty range at the end of the text, so appended text continues the look of
  // the text before it.
  const player::TextSpan format = player::FormatOfRange(field.content(), length, length).span;
  Replace(field, length, length, vm.ToText(Arg(args, 0)), format);
  return Value();
}

Value ReplaceText(VM& vm, Value self, Args args) {
  Field field = FieldOf(vm, self);
  const std::int32_t begin = vm.ToInt32(Arg(args, 0));
  const std::int32_t end = vm.ToInt32(Arg(args, 1));
  const auto length = static_cast<std::int32_t>(Length(field));
  // begin must lie within 0..length and end must not come before it; an end past the text is cut
  // to length. With 5 characters, replaceText(2, 99, "x") replaces 2..5, while replaceText(6, 6,
  // "x") throws RangeError 2006.
  if (begin < 0 || end < begin || begin > length) vm.ThrowError(ErrorType::kRangeError, 2006);
  Replace(field, static_cast<std::size_t>(begin), static_cast<std::size_t>(std::min(end, length)),
          vm.ToText(Arg(args, 2)), field.node->default_format.span);
  return Value();
}

Value ReplaceSelectedText(VM& vm, Value self, Args args) {
  Field field = FieldOf(vm, self);
  // The stored selection can run either way, so min and max put it in order. Afterwards the caret
  // sits just after the inserted text; replacing 3..7 with "ab" leaves both ends at 5.
  const std::size_t begin = std::min(field.edit->selection_begin, field.edit->selection_end);
  const std::size_t end = std::max(field.edit->selection_begin, field.edit->selection_end);
  const std::u16string text = vm.ToText(Arg(args, 0));
  Replace(field, begin, end, text, field.node->default_format.span);
  field.edit->selection_begin = field.edit->selection_end = begin + ToUtf32(text).size();
  return Value();
}

// --- formats ---

Value GetDefaultTextFormat(VM& vm, Value self, Args) {
  Field field = FieldOf(vm, self);
  // A new TextFormat on every read, so changing it does nothing to the field until it is assigned
  // back.
  return Value::Obj(NewTextFormat(vm, field.node->default_format));
}

Value SetDefaultTextFormat(VM& vm, Value self, Args args) {
  Field field = FieldOf(vm, self);
  // TextFormatArgument throws TypeError 2007 naming format for null.
  const TextFormatValues values = ReadTextFormat(vm, *TextFormatArgument(vm, Arg(args, 0), u"format"));
  TextFormatValues& defaults = field.node->default_format;
  // An empty font name leaves the font as it was.
  player::TextSpan span = values.span;
  if (span.face && span.face->empty()) span.face.reset();
  // Only the values the format sets replace the defaults. Existing text keeps its formats, so
  // content is untouched and no relayout follows; the edit text's own settings are brought in
  // line.
  player::MergeSpanFormat(defaults.span, span);
  player::MergeParagraphFormat(defaults.paragraph, values.paragraph);
  ApplyDefaultsToEdit(*field.edit, defaults);
  return Value();
}

// A range argument pair: -1 reads as the text's start or end.
void RangeArguments(VM& vm, const Field& field, Args args, std::size_t first, std::int32_t* begin,
                    std::int32_t* end) {
  // A missing argument reads as -1, which becomes 0 for begin and the text length for end. Any
  // other negative value passes through, for the caller to reject. With 5 characters,
  // getTextFormat() reads 0..5 and setTextFormat(f, 2) reads 2..5.
  const auto length = static_cast<std::int32_t>(Length(field));
  *begin = args.size() > first ? vm.ToInt32(args[first]) : -1;
  *end = args.size() > first + 1 ? vm.ToInt32(args[first + 1]) : -1;
  if (*begin == -1) *begin = 0;
  if (*end == -1) *end = length;
}

Value GetTextFormat(VM& vm, Value self, Args args) {
  Field field = FieldOf(vm, self);
  std::int32_t begin = 0, end = 0;
  RangeArguments(vm, field, args, 0, &begin, &end);
  const auto length = static_cast<std::int32_t>(Length(field));
  // An empty field asked for its whole range gets a TextFormat with every value null, not an
  // error.
  if (length == 0 && begin == 0 && end == 0) return Value::Obj(NewTextFormat(vm, {}));
  // The range must hold at least one character here, while setTextFormat also takes begin equal to
  // end.
  if (begin < 0 || end > length || begin >= end) vm.ThrowError(ErrorType::kRangeError, 2006);
  const player::RangeFormat format =
      player::FormatOfRange(field.content(), static_cast<std::size_t>(begin), static_cast<std::size_t>(end));
  return Value::Obj(NewTextFormat(vm, {format.span, format.paragraph}));
}

Value SetTextFormat(VM& vm, Value self, Args args) {
  Field field = FieldOf(vm, self);
  TextFormatValues values = ReadTextFormat(vm, *TextFormatArgument(vm, Arg(args, 0), u"format"));
  // An empty font name is dropped, as in SetDefaultTextFormat.
  if (values.span.face && values.span.face->empty()) values.span.face.reset();
  std::int32_t begin = 0, end = 0;
  RangeArguments(vm, field, args, 1, &begin, &end);
  const auto length = static_cast<std::int32_t>(Length(field));
  // begin equal to end is allowed, and passes an empty range to ApplyFormat.
  if (begin < 0 || end > length || begin > end) vm.ThrowError(ErrorType::kRangeError, 2006);
  player::ApplyFormat(field.content(), static_cast<std::size_t>(begin), static_cast<std::size_t>(end),
                      values.span, values.paragraph);
  Relayout(field);
  return Value();
}

// --- settings ---

template <bool player::EditTextCharacter::*kFlag>
Value GetFlag(VM& vm, Value self, Args) {
  // One getter for each bool member of the edit text, instantiated per accessor in
  // InstallTextFieldClass. It reads whichever edit text FieldOf chose.
  return Value::Bool(FieldOf(vm, self).edit->*kFlag);
}

// Writes the flag and lays the field out again, so settings such as wordWrap or multiline take
// effect at once.
template <bool player::EditTextCharacter::*kFlag>
Value SetFlag(VM& vm, Value self, Args args) {
  Field field = FieldOf(vm, self);
  field.edit->*kFlag = vm.ToBoolean(Arg(args, 0));
  Relayout(field);
  return Value();
}

// Packs the colour as 0xRRGGBB and drops alpha: {0x12, 0x34, 0x56} gives 0x123456.
Value ColourValue(player::Rgba c) {
  return Value::Uint((static_cast<std::uint32_t>(c.r) << 16) | (static_cast<std::uint32_t>(c.g) << 8) | c.b);
}

// The reverse of ColourValue, always opaque. The casts keep only the low 24 bits: 0xFF00FF00 gives
// r 0, g 255, b 0.
player::Rgba ColourOf(VM& vm, const Value& value) {
  const std::uint32_t rgb = vm.ToUint32(value);
  return {static_cast<std::uint8_t>(rgb >> 16), static_cast<std::uint8_t>(rgb >> 8),
          static_cast<std::uint8_t>(rgb), 255};
}

template <player::Rgba player::EditTextCharacter::*kColour>
Value GetColour(VM& vm, Value self, Args) {
  return ColourValue(FieldOf(vm, self).edit->*kColour);
}

// Only the edit text's colour changes; content and layout are not touched.
template <player::Rgba player::EditTextCharacter::*kColour>
Value SetColour(VM& vm, Value self, Args args) {
  FieldOf(vm, self).edit->*kColour = ColourOf(vm, Arg(args, 0));
  return Value();
}

// textColor: the default format's colour and that of all the text.
Value GetTextColor(VM& vm, Value self, Args) {
  Field field = FieldOf(vm, self);
  // An unset default colour reads as black.
  return ColourValue(field.node->default_format.span.colour.value_or(player::Rgba{0, 0, 0, 255}));
}
Value SetTextColor(VM& vm, Value self, Args args) {
  Field field = FieldOf(vm, self);
  player::TextSpan span;
  span.colour = ColourOf(vm, Arg(args, 0));
  // Sets the default span's colour and the edit text's colour, then applies a span with only the
  // colour set across the whole text, so every other format stays as it was.
  field.node->default_format.span.colour = span.colour;
  field.edit->colour = *span.colour;
  player::ApplyFormat(field.content(), 0, Length(field), span, {});
  Relayout(field);
  return Value();
}

Value GetType(VM& vm, Value self, Args) {
  // read_only maps to "dynamic" and editable to "input".
  return vm.Str(FieldOf(vm, self).edit->read_only ? u"dynamic" : u"input");
}
Value SetType(VM& vm, Value self, Args args) {
  Field field = FieldOf(vm, self);
  const std::u16string type = vm.ToText(Arg(args, 0));
  // Any other string throws ArgumentError 2008 naming type and leaves the field as it was.
  if (type == u"dynamic")
    field.edit->read_only = true;
  else if (type == u"input")
    field.edit->read_only = false;
  else
    vm.ThrowError(ErrorType::kArgumentError, 2008, {u"type"});
  return Value();
}

Value GetAutoSize(VM& vm, Value self, Args) {
  const char16_t* names[] = {u"none", u"left", u"right", u"center"};
  // The enum's value indexes these names, in the same order as SetAutoSize lists them.
  return vm.Str(names[static_cast<int>(FieldOf(vm, self).edit->auto_size)]);
}
Value SetAutoSize(VM& vm, Value self, Args args) {
  Field field = FieldOf(vm, self);
  const std::u16string mode = vm.ToText(Arg(args, 0));
  using player::TextAutoSize;
  // An unknown mode throws ArgumentError 2008 before any relayout.
  if (mode == u"none")
    field.edit->auto_size = TextAutoSize::kNone;
  else if (mode == u"left")
    field.edit->auto_size = TextAutoSize::kLeft;
  else if (mode == u"right")
    field.edit->auto_size = TextAutoSize::kRight;
  else if (mode == u"center")
    field.edit->auto_size = TextAutoSize::kCenter;
  else
    vm.ThrowError(ErrorType::kArgumentError, 2008, {u"autoSize"});
  // Relaid out at once, so a newly auto-sized field fits its text straight away.
  Relayout(field);
  return Value();
}

Value GetMaxChars(VM& vm, Value self, Args) {
  return Value::Int(FieldOf(vm, self).edit->max_length);
}
Value SetMaxChars(VM& vm, Value self, Args args) {
  const std::int32_t n = vm.ToInt32(Arg(args, 0));
  // Clamped into the 16-bit range before narrowing: -5 becomes 0 and 70000 becomes 65535.
  FieldOf(vm, self).edit->max_length = static_cast<std::uint16_t>(std::clamp(n, 0, 65535));
  return Value();
}

// --- metrics and scrolling ---

Value GetTextWidth(VM& vm, Value self, Args) {
  Field field = FieldOf(vm, self);
  // The layout's twips divided by 20 give pixels.
  return Value::Numeric(LayOut(field).text_width / 20.0);
}
Value GetTextHeight(VM& vm, Value self, Args) {
  Field field = FieldOf(vm, self);
  return Value::Numeric(LayOut(field).text_height / 20.0);
}
Value GetNumLines(VM& vm, Value self, Args) {
  Field field = FieldOf(vm, self);
  // Reports at least 1, even when the layout has no lines.
  return Value::Int(static_cast<std::int32_t>(std::max<std::size_t>(LayOut(field).lines.size(), 1)));
}

Value GetScrollV(VM& vm, Value self, Args) {
  return Value::Int(FieldOf(vm, self).edit->scroll);
}
Value SetScrollV(VM& vm, Value self, Args args) {
  Field field = FieldOf(vm, self);
  const int max = LayOut(field).MaxScroll(player::TextAreaHeight(*field.edit));
  // Clamped between 1 and the largest scroll the current text area allows, so 0 becomes 1.
  field.edit->scroll = std::clamp(vm.ToInt32(Arg(args, 0)), 1, max);
  return Value();
}
Value GetMaxScrollV(VM& vm, Value self, Args) {
  Field field = FieldOf(vm, self);
  return Value::Int(LayOut(field).MaxScroll(player::TextAreaHeight(*field.edit)));
}
Value GetBottomScrollV(VM& vm, Value self, Args) {
  Field field = FieldOf(vm, self);
  return Value::Int(LayOut(field).BottomScroll(field.edit->scroll, player::TextAreaHeight(*field.edit)));
}

// The text area is the bounds' width less the gutter on both sides. The scroll range is how far
// the text overflows it, floored to whole pixels and never negative; text 540 twips wider than the
// area gives 27.
double MaxScrollH(const Field& field) {
  const player::EditTextCharacter& edit = *field.edit;
  const double area = static_cast<double>(edit.bounds.xmax) - edit.bounds.xmin - 2 * player::kTextGutter;
  return std::max(0.0, std::floor((LayOut(field).text_width - area) / 20.0));
}
Value GetScrollH(VM& vm, Value self, Args) {
  // hscroll is stored in twips and read back rounded to pixels.
  return Value::Int(static_cast<std::int32_t>(std::round(FieldOf(vm, self).edit->hscroll / 20.0)));
}
Value SetScrollH(VM& vm, Value self, Args args) {
  Field field = FieldOf(vm, self);
  // Flash Player takes a negative scroll by its magnitude.
  const double n = std::fabs(static_cast<double>(vm.ToInt32(Arg(args, 0))));
  // Clamped in pixels, then stored in twips; -3 is taken as 3.
  field.edit->hscroll = std::clamp(n, 0.0, MaxScrollH(field)) * 20.0;
  return Value();
}
Value GetMaxScrollH(VM& vm, Value self, Args) {
  return Value::Int(static_cast<std::int32_t>(MaxScrollH(FieldOf(vm, self))));
}

// --- lines, paragraphs and characters ---

const player::LaidLine& LineArgument(VM& vm, const player::TextLayout& layout, const Value& value) {
  // An index outside the layout's lines throws RangeError 2006. The returned reference points into
  // `layout`, so each caller keeps its layout in a local for as long as it uses the line.
  const std::int32_t index = vm.ToInt32(value);
  if (index < 0 || index >= static_cast<std::int32_t>(layout.lines.size()))
    vm.ThrowError(ErrorType::kRangeError, 2006);
  return layout.lines[static_cast<std::size_t>(index)];
}

Value GetLineText(VM& vm, Value self, Args args) {
  Field field = FieldOf(vm, self);
  const player::TextLayout layout = LayOut(field);
  const player::LaidLine& line = LineArgument(vm, layout, Arg(args, 0));
  const std::u32string text = player::PlainTextOf(field.content());
  // first_index is clamped to the text's size so substr cannot throw, and substr itself trims a
  // length that runs past the end.
  return vm.Str(FromUtf32(text.substr(std::min(line.first_index, text.size()), line.length)));
}

Value GetLineLength(VM& vm, Value self, Args args) {
  Field field = FieldOf(vm, self);
  const player::TextLayout layout = LayOut(field);
  return Value::Int(static_cast<std::int32_t>(LineArgument(vm, layout, Arg(args, 0)).length));
}

Value GetLineOffset(VM& vm, Value self, Args args) {
  Field field = FieldOf(vm, self);
  const player::TextLayout layout = LayOut(field);
  return Value::Int(static_cast<std::int32_t>(LineArgument(vm, layout, Arg(args, 0)).first_index));
}

Value GetLineIndexOfChar(VM& vm, Value self, Args args) {
  Field field = FieldOf(vm, self);
  const std::int32_t index = vm.ToInt32(Arg(args, 0));
  const player::TextLayout layout = LayOut(field);
  // An index outside the text gives -1. Otherwise the result is the first line whose end lies past
  // the index, and the last line when none does.
  if (index < 0 || index >= static_cast<std::int32_t>(Length(field))) return Value::Int(-1);
  for (std::size_t i = 0; i < layout.lines.size(); ++i) {
    const player::LaidLine& line = layout.lines[i];
    if (static_cast<std::size_t>(index) < line.first_index + line.length)
      return Value::Int(static_cast<std::int32_t>(i));
  }
  return Value::Int(static_cast<std::int32_t>(layout.lines.size()) - 1);
}

Value GetLineMetrics(VM& vm, Value self, Args args) {
  Field field = FieldOf(vm, self);
  const player::TextLayout layout = LayOut(field);
  const player::LaidLine& line = LineArgument(vm, layout, Arg(args, 0));
  // Values in pixels, in the order TextLineMetricsCtor names them. x includes the gutter, and
  // height adds the leading to the line's own height.
  const Value values[] = {Value::Numeric((line.x + player::kTextGutter) / 20.0),
                          Value::Numeric(line.width / 20.0),
                          Value::Numeric((line.height() + line.leading) / 20.0),
                          Value::Numeric(line.ascent / 20.0),
                          Value::Numeric(line.descent / 20.0),
                          Value::Numeric(line.leading / 20.0)};
  return Value::Obj(vm.ConstructClass(vm.FindClass(u"flash.text.TextLineMetrics"), values));
}

// The paragraph that holds character `index`: its first character and its length.
std::pair<std::size_t, std::size_t> ParagraphOf(const Field& field, std::size_t index) {
  // Each paragraph takes up its span lengths plus one separator, and an index on that separator
  // still belongs to the paragraph. For "ab" and "cde", index 2 gives {0, 3} and index 3 gives {3,
  // 4}. An index past every paragraph gives a length of 0.
  std::size_t start = 0;
  for (const player::TextParagraph& paragraph : field.node->content) {
    std::size_t length = 0;
    for (const player::TextSpan& span : paragraph.spans) length += span.text.size();
    if (index <= start + length) return {start, length + 1};
    start += length + 1;
  }
  return {start, 0};
}

Value GetFirstCharInParagraph(VM& vm, Value self, Args args) {
  Field field = FieldOf(vm, self);
  const std::int32_t index = vm.ToInt32(Arg(args, 0));
  // The index may equal the text length and still resolve to the last paragraph.
  if (index < 0 || index > static_cast<std::int32_t>(Length(field))) return Value::Int(-1);
  return Value::Int(static_cast<std::int32_t>(ParagraphOf(field, static_cast<std::size_t>(index)).first));
}

Value GetParagraphLength(VM& vm, Value self, Args args) {
  Field field = FieldOf(vm, self);
  const std::int32_t index = vm.ToInt32(Arg(args, 0));
  const auto length = static_cast<std::int32_t>(Length(field));
  if (index < 0 || index > length) return Value::Int(-1);
  const auto [start, paragraph] = ParagraphOf(field, static_cast<std::size_t>(index));
  // Cuts the paragraph's separator count at the end of the text: with Length 6 and a last
  // paragraph starting at 3, its 4 becomes 3.
  return Value::Int(static_cast<std::int32_t>(std::min(paragraph, static_cast<std::size_t>(length) - start)));
}

// Where the text area's lines start, in twips of the field: the gutter less the scroll.
double ScrollTop(const player::TextLayout& layout, const player::EditTextCharacter& edit) {
  // The scroll line is clamped to 1 through the line count (at least 1) and made 0-based. The
  // result is the gutter less that line's top, so the first visible line starts at the gutter;
  // scroll 3 over a line whose top is 480 gives the gutter less 480.
  const int first = std::clamp(edit.scroll, 1, std::max<int>(static_cast<int>(layout.lines.size()), 1)) - 1;
  return player::kTextGutter -
         (layout.lines.empty() ? 0.0 : layout.lines[static_cast<std::size_t>(first)].top);
}

// Scans every laid glyph for the index. The box is in pixels of the field, moved by both scrolls.
// A character with no laid glyph, such as one outside the text, gives null.
Value GetCharBoundaries(VM& vm, Value self, Args args) {
  Field field = FieldOf(vm, self);
  const std::int32_t index = vm.ToInt32(Arg(args, 0));
  const player::TextLayout layout = LayOut(field);
  const double top = ScrollTop(layout, *field.edit);
  for (const player::LaidLine& line : layout.lines)
    for (const player::LaidGlyph& glyph : line.glyphs)
      if (static_cast<std::int32_t>(glyph.index) == index) {
        // A character the embedded font has no glyph for has no box.
        if (glyph.font && !glyph.has_glyph) return Value::Null();
        Box box;
        box.x = (player::kTextGutter + line.x + glyph.x - field.edit->hscroll) / 20.0;
        box.y = (top + line.top) / 20.0;
        box.width = glyph.advance / 20.0;
        box.height = line.height() / 20.0;
        return MakeRectangle(vm, box);
      }
  return Value::Null();
}

// y is in twips of the field. Each line covers its height plus its leading; a y above, between or
// below the lines gives -1.
std::int32_t LineAtY(const player::TextLayout& layout, const player::EditTextCharacter& edit, double y) {
  const double top = ScrollTop(layout, edit);
  for (std::size_t i = 0; i < layout.lines.size(); ++i) {
    const player::LaidLine& line = layout.lines[i];
    if (y >= top + line.top && y < top + line.top + line.height() + line.leading)
      return static_cast<std::int32_t>(i);
  }
  return -1;
}

Value GetLineIndexAtPoint(VM& vm, Value self, Args args) {
  Field field = FieldOf(vm, self);
  const player::TextLayout layout = LayOut(field);
  const double x = vm.ToNumber(Arg(args, 0)) * 20.0;
  const player::EditTextCharacter& edit = *field.edit;
  // An x outside the text area between the gutters gives -1 before y is looked at.
  if (x < player::kTextGutter ||
      x > static_cast<double>(edit.bounds.xmax) - edit.bounds.xmin - player::kTextGutter)
    return Value::Int(-1);
  return Value::Int(LineAtY(layout, edit, vm.ToNumber(Arg(args, 1)) * 20.0));
}

// x is not checked against the text area; the result is the glyph whose advance covers x on the
// line at y, or -1.
Value GetCharIndexAtPoint(VM& vm, Value self, Args args) {
  Field field = FieldOf(vm, self);
  const player::TextLayout layout = LayOut(field);
  const double x = vm.ToNumber(Arg(args, 0)) * 20.0;
  const std::int32_t line_index = LineAtY(layout, *field.edit, vm.ToNumber(Arg(args, 1)) * 20.0);
  if (line_index < 0) return Value::Int(-1);
  const player::LaidLine& line = layout.lines[static_cast<std::size_t>(line_index)];
  for (const player::LaidGlyph& glyph : line.glyphs) {
    const double left = player::kTextGutter + line.x + glyph.x - field.edit->hscroll;
    if (x >= left && x < left + glyph.advance) return Value::Int(static_cast<std::int32_t>(glyph.index));
  }
  return Value::Int(-1);
}

// --- selection ---

Value GetSelectionBegin(VM& vm, Value self, Args) {
  // The selection can be stored either way round; the getters order it.
  const player::EditTextCharacter& edit = *FieldOf(vm, self).edit;
  return Value::Int(static_cast<std::int32_t>(std::min(edit.selection_begin, edit.selection_end)));
}
Value GetSelectionEnd(VM& vm, Value self, Args) {
  const player::EditTextCharacter& edit = *FieldOf(vm, self).edit;
  return Value::Int(static_cast<std::int32_t>(std::max(edit.selection_begin, edit.selection_end)));
}
// caretIndex is the stored selection end, which may come before the start.
Value GetCaretIndex(VM& vm, Value self, Args) {
  return Value::Int(static_cast<std::int32_t>(FieldOf(vm, self).edit->selection_end));
}
Value SetSelection(VM& vm, Value self, Args args) {
  Field field = FieldOf(vm, self);
  const auto length = static_cast<std::int32_t>(Length(field));
  // Both ends are clamped into the text and put in order: setSelection(8, 2) on 5 characters
  // selects 2..5.
  const std::int32_t begin = std::clamp(vm.ToInt32(Arg(args, 0)), 0, length);
  const std::int32_t end = std::clamp(vm.ToInt32(Arg(args, 1)), 0, length);
  field.edit->selection_begin = static_cast<std::size_t>(std::min(begin, end));
  field.edit->selection_end = static_cast<std::size_t>(std::max(begin, end));
  return Value();
}

// --- size ---

Value GetSize(VM& vm, const Value& self, bool width) {
  // Without a stage object this is the edit text's bounds. With one, it is the content's bounds
  // under the object's matrix, so the object's scale counts. Empty bounds give 0.
  Field field = FieldOf(vm, self);
  if (!field.object) {
    const player::TwipsRect& b = field.edit->bounds;
    return Value::Numeric((width ? b.xmax - b.xmin : b.ymax - b.ymin) / 20.0);
  }
  const player::BoundsBox box = player::ContentBounds(*field.object, field.object->matrix);
  if (box.empty) return Value::Int(0);
  // Whole twips, as Flash Player measures bounds.
  return Value::Numeric(
      (width ? std::round(box.xmax) - std::round(box.xmin) : std::round(box.ymax) - std::round(box.ymin)) /
      20.0);
}

// A field's width and height set its bounds in its own space; its scale stays.
Value SetSize(VM& vm, const Value& self, Args args, bool width) {
  // Non-finite values are ignored and negative ones become 0. Only the far edge moves, so xmin and
  // ymin stay put.
  Field field = FieldOf(vm, self);
  const double n = vm.ToNumber(Arg(args, 0));
  if (!std::isfinite(n)) return Value();
  // Pixels to whole twips: 50.03 gives 1000.6, which rounds to 1001.
  const auto twips = static_cast<std::int32_t>(std::round(std::max(n, 0.0) * 20.0));
  player::TwipsRect& b = field.edit->bounds;
  if (width)
    b.xmax = b.xmin + twips;
  else
    b.ymax = b.ymin + twips;
  Relayout(field);
  return Value();
}

Value GetWidth(VM& vm, Value self, Args) {
  return GetSize(vm, self, true);
}
Value SetWidth(VM& vm, Value self, Args args) {
  return SetSize(vm, self, args, true);
}
Value GetHeight(VM& vm, Value self, Args) {
  return GetSize(vm, self, false);
}
Value SetHeight(VM& vm, Value self, Args args) {
  return SetSize(vm, self, args, false);
}

// --- settings kept for scripts ---

Value GetAntiAliasType(VM& vm, Value self, Args) {
  // Stored only; the layout does not read it.
  return vm.Str(FieldOf(vm, self).node->advanced_anti_alias ? u"advanced" : u"normal");
}
Value SetAntiAliasType(VM& vm, Value self, Args args) {
  Field field = FieldOf(vm, self);
  const std::u16string type = vm.ToText(Arg(args, 0));
  // Any other name is ignored and leaves the setting as it was.
  if (type == u"normal" || type == u"advanced") field.node->advanced_anti_alias = type == u"advanced";
  return Value();
}

Value GetGridFitType(VM& vm, Value self, Args) {
  const char16_t* names[] = {u"none", u"pixel", u"subpixel"};
  // The clamp keeps the index within the three names.
  return vm.Str(names[std::clamp(FieldOf(vm, self).node->grid_fit, 0, 2)]);
}
// An unknown grid fit is none.
Value SetGridFitType(VM& vm, Value self, Args args) {
  Field field = FieldOf(vm, self);
  const std::u16string type = vm.ToText(Arg(args, 0));
  // Only the exact names count; anything else gives 0.
  field.node->grid_fit = type == u"pixel" ? 1 : type == u"subpixel" ? 2 : 0;
  return Value();
}

// Thickness and sharpness stay within Flash Player's ranges; NaN stays NaN.
template <double TextFieldNode::*kSetting, int kLimit>
Value GetRendering(VM& vm, Value self, Args) {
  return Value::Numeric(FieldOf(vm, self).node->*kSetting);
}
// NaN is kept as it is; any other value is clamped to plus or minus the limit, so a thickness of
// 500 becomes 200 and a sharpness of -1000 becomes -400.
template <double TextFieldNode::*kSetting, int kLimit>
Value SetRendering(VM& vm, Value self, Args args) {
  Field field = FieldOf(vm, self);
  const double n = vm.ToNumber(Arg(args, 0));
  field.node->*kSetting = std::isnan(n) ? n : std::clamp(n, -double{kLimit}, double{kLimit});
  return Value();
}

// Settings stored on the node only; neither accessor lays the field out again.
template <bool TextFieldNode::*kFlag>
Value GetNodeFlag(VM& vm, Value self, Args) {
  return Value::Bool(FieldOf(vm, self).node->*kFlag);
}
template <bool TextFieldNode::*kFlag>
Value SetNodeFlag(VM& vm, Value self, Args args) {
  FieldOf(vm, self).node->*kFlag = vm.ToBoolean(Arg(args, 0));
  return Value();
}

Value GetRestrict(VM& vm, Value self, Args) {
  return FieldOf(vm, self).node->restrict;
}
Value SetRestrict(VM& vm, Value self, Args args) {
  const Value value = Arg(args, 0);
  // Null and undefined store null; any other value is stored as its string.
  FieldOf(vm, self).node->restrict = value.IsNullish() ? Value::Null() : Value::Str(vm.ToString(value));
  return Value();
}

// With a host, the node gets a stage object as soon as it is constructed. Without one, FieldOf
// falls back to the node's detached edit text.
void TextFieldCtor(VM& vm, Object* instance, Args) {
  if (DisplayHost* host = Display(vm).host) host->MakeStageObject(static_cast<DisplayNode*>(instance));
}

// Sets one public property per name from the arguments in order, each through ToNumber.
void TextLineMetricsCtor(VM& vm, Object* instance, Args args) {
  const char16_t* names[] = {u"x", u"width", u"height", u"ascent", u"descent", u"leading"};
  for (std::size_t i = 0; i < std::size(names); ++i)
    vm.SetPublic(Value::Obj(instance), names[i], Value::Numeric(vm.ToNumber(Arg(args, i))));
}

}  // namespace

// Both axes run from 0 to 2000 twips, which is 100 pixels. read_only makes the field dynamic, and
// height is the 240-twip text size that ApplyDefaultsToEdit also writes.
player::EditTextCharacter NewScriptTextField() {
  player::EditTextCharacter edit;
  edit.bounds = {0, 2000, 0, 2000};
  edit.read_only = true;
  edit.height = 240.0;
  return edit;
}

// False when klass is null or no TextField class has been defined yet.
bool IsTextFieldClass(VM& vm, ClassObject* klass) {
  ClassObject* text_field = vm.FindClass(u"flash.text.TextField");
  return klass && text_field && klass->IsSubclassOf(text_field);
}

// Setters given as nullptr make the accessor read-only. The template accessors are bound per
// member, so every flag, colour and rendering setting shares one getter and setter body.
void InstallTextFieldClass(VM& vm, ClassObject* interactive) {
  ClassObject* field = vm.DefineClass(u"flash.text", u"TextField", interactive, AllocTextField);
  field->native_ctor = TextFieldCtor;
  using E = player::EditTextCharacter;
  vm.DefineAccessor(field, u"text", GetText, SetText);
  vm.DefineAccessor(field, u"htmlText", GetHtmlText, SetHtmlText);
  vm.DefineAccessor(field, u"length", GetLength, nullptr);
  vm.DefineAccessor(field, u"defaultTextFormat", GetDefaultTextFormat, SetDefaultTextFormat);
  vm.DefineProtoMethod(field, u"getTextFormat", GetTextFormat, 0);
  vm.DefineProtoMethod(field, u"setTextFormat", SetTextFormat, 1);
  vm.DefineProtoMethod(field, u"appendText", AppendText, 1);
  vm.DefineProtoMethod(field, u"replaceText", ReplaceText, 3);
  vm.DefineProtoMethod(field, u"replaceSelectedText", ReplaceSelectedText, 1);
  vm.DefineAccessor(field, u"type", GetType, SetType);
  vm.DefineAccessor(field, u"autoSize", GetAutoSize, SetAutoSize);
  vm.DefineAccessor(field, u"wordWrap", GetFlag<&E::word_wrap>, SetFlag<&E::word_wrap>);
  vm.DefineAccessor(field, u"multiline", GetFlag<&E::multiline>, SetFlag<&E::multiline>);
  vm.DefineAccessor(field, u"displayAsPassword", GetFlag<&E::password>, SetFlag<&E::password>);
  vm.DefineAccessor(field, u"embedFonts", GetFlag<&E::use_outlines>, SetFlag<&E::use_outlines>);
  vm.DefineAccessor(field, u"selectable", GetFlag<&E::selectable>, SetFlag<&E::selectable>);
  vm.DefineAccessor(field, u"border", GetFlag<&E::border>, SetFlag<&E::border>);
  vm.DefineAccessor(field, u"background", GetFlag<&E::background>, SetFlag<&E::background>);
  vm.DefineAccessor(field, u"borderColor", GetColour<&E::border_colour>, SetColour<&E::border_colour>);
  vm.DefineAccessor(field, u"backgroundColor", GetColour<&E::background_colour>,
                    SetColour<&E::background_colour>);
  vm.DefineAccessor(field, u"textColor", GetTextColor, SetTextColor);
  vm.DefineAccessor(field, u"maxChars", GetMaxChars, SetMaxChars);
  vm.DefineAccessor(field, u"textWidth", GetTextWidth, nullptr);
  vm.DefineAccessor(field, u"textHeight", GetTextHeight, nullptr);
  vm.DefineAccessor(field, u"numLines", GetNumLines, nullptr);
  vm.DefineAccessor(field, u"scrollV", GetScrollV, SetScrollV);
  vm.DefineAccessor(field, u"maxScrollV", GetMaxScrollV, nullptr);
  vm.DefineAccessor(field, u"bottomScrollV", GetBottomScrollV, nullptr);
  vm.DefineAccessor(field, u"scrollH", GetScrollH, SetScrollH);
  vm.DefineAccessor(field, u"maxScrollH", GetMaxScrollH, nullptr);
  vm.DefineProtoMethod(field, u"getLineText", GetLineText, 1);
  vm.DefineProtoMethod(field, u"getLineLength", GetLineLength, 1);
  vm.DefineProtoMethod(field, u"getLineOffset", GetLineOffset, 1);
  vm.DefineProtoMethod(field, u"getLineIndexOfChar", GetLineIndexOfChar, 1);
  vm.DefineProtoMethod(field, u"getLineMetrics", GetLineMetrics, 1);
  vm.DefineProtoMethod(field, u"getLineIndexAtPoint", GetLineIndexAtPoint, 2);
  vm.DefineProtoMethod(field, u"getCharIndexAtPoint", GetCharIndexAtPoint, 2);
  vm.DefineProtoMethod(field, u"getCharBoundaries", GetCharBoundaries, 1);
  vm.DefineProtoMethod(field, u"getFirstCharInParagraph", GetFirstCharInParagraph, 1);
  vm.DefineProtoMethod(field, u"getParagraphLength", GetParagraphLength, 1);
  vm.DefineAccessor(field, u"selectionBeginIndex", GetSelectionBegin, nullptr);
  vm.DefineAccessor(field, u"selectionEndIndex", GetSelectionEnd, nullptr);
  vm.DefineAccessor(field, u"caretIndex", GetCaretIndex, nullptr);
  vm.DefineProtoMethod(field, u"setSelection", SetSelection, 2);
  vm.DefineAccessor(field, u"antiAliasType", GetAntiAliasType, SetAntiAliasType);
  vm.DefineAccessor(field, u"gridFitType", GetGridFitType, SetGridFitType);
  vm.DefineAccessor(field, u"thickness", GetRendering<&TextFieldNode::thickness, 200>,
                    SetRendering<&TextFieldNode::thickness, 200>);
  vm.DefineAccessor(field, u"sharpness", GetRendering<&TextFieldNode::sharpness, 400>,
                    SetRendering<&TextFieldNode::sharpness, 400>);
  vm.DefineAccessor(field, u"alwaysShowSelection", GetNodeFlag<&TextFieldNode::always_show_selection>,
                    SetNodeFlag<&TextFieldNode::always_show_selection>);
  vm.DefineAccessor(field, u"mouseWheelEnabled", GetNodeFlag<&TextFieldNode::mouse_wheel_enabled>,
                    SetNodeFlag<&TextFieldNode::mouse_wheel_enabled>);
  vm.DefineAccessor(field, u"condenseWhite", GetNodeFlag<&TextFieldNode::condense_white>,
                    SetNodeFlag<&TextFieldNode::condense_white>);
  vm.DefineAccessor(field, u"useRichTextClipboard", GetNodeFlag<&TextFieldNode::rich_clipboard>,
                    SetNodeFlag<&TextFieldNode::rich_clipboard>);
  vm.DefineAccessor(field, u"restrict", GetRestrict, SetRestrict);
  vm.DefineAccessor(field, u"width", GetWidth, SetWidth);
  vm.DefineAccessor(field, u"height", GetHeight, SetHeight);

  // TextLineMetrics is an unsealed plain class, so its constructor can add the six public
  // properties with SetPublic.
  ClassObject* metrics = vm.DefineClass(u"flash.text", u"TextLineMetrics", vm.object_class);
  metrics->is_sealed = false;
  metrics->native_ctor = TextLineMetricsCtor;
}

}  // namespace gleam::avm2
