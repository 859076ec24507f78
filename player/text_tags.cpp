/*
 * Reads the font and text definition tags into movie characters. DefineFont1 and DefineFontVersion
 * (behind DefineFont2 and DefineFont3) locate a glyph offset table, cut each glyph's bytes out
 * with ReadGlyphs and parse them through ParseGlyph. DefineFontInfo later fills the name, style
 * and codes of a font already defined under its id. DefineText1 and DefineText2 decode text
 * records into runs that inherit style and position from the run before, and DefineEditText
 * unpacks the flag bits and optional fields of an edit text.
 */
#include <algorithm>
#include <string>

#include "player/feature_tags.h"

namespace gleam::player {
namespace {

// A glyph is a SHAPE record without style arrays, filled with fill style 1. This prefix
// gives it empty bounds and one solid fill, so the shape reader can take it as it is.
constexpr std::uint8_t kGlyphPrefix[] = {0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00};

// Reads the glyph table of a font: `offsets` are relative to `table`, the last glyph ends
// at `table_end`.
std::vector<Shape> ReadGlyphs(const std::uint8_t* table, std::size_t table_size, std::size_t table_offset,
                              const std::vector<std::uint32_t>& offsets, std::uint32_t table_end) {
  // Each glyph runs from its offset to the next, the last one to table_end. Entries out of order
  // or past the table, and entries that fail to parse, become empty shapes, so exactly one shape
  // is produced per offset and glyph positions stay aligned with codes and advances.
  std::vector<Shape> glyphs;
  glyphs.reserve(offsets.size());
  for (std::size_t i = 0; i < offsets.size(); ++i) {
    const std::uint32_t begin = offsets[i];
    const std::uint32_t end = i + 1 < offsets.size() ? offsets[i + 1] : table_end;
    if (begin > end || end > table_size) {
      glyphs.emplace_back();  // a damaged entry draws nothing
      continue;
    }
    try {
      // The table's file offset plus the entry's position lets parse errors point into the file.
      glyphs.push_back(ParseGlyph(table + begin, end - begin, table_offset + begin));
    } catch (const SwfError&) {
      glyphs.emplace_back();
    }
  }
  return glyphs;
}

void DefineFontVersion(TagContext& context, SwfReader& reader, int version) {
  const std::uint16_t id = reader.U16();
  FontCharacter font;
  // DefineFont3 coordinates use an em of 20480 units, twenty times finer than the 1024 of earlier
  // versions.
  font.em_size = version == 3 ? 20480.0 : 1024.0;
  const std::uint8_t flags = reader.U8();
  const bool has_layout = flags & 0x80;
  const bool wide_offsets = flags & 0x08;
  // Flash Player reads one-byte codes whenever the flag is clear, DefineFont3 included.
  const bool wide_codes = flags & 0x04;
  font.italic = flags & 0x02;
  font.bold = flags & 0x01;
  reader.U8();  // language
  const std::uint8_t name_length = reader.U8();
  const std::uint8_t* name = reader.current();
  reader.Skip(name_length);
  font.name.assign(reinterpret_cast<const char*>(name), name_length);
  while (!font.name.empty() && font.name.back() == '\0') font.name.pop_back();
  const std::uint16_t count = reader.U16();

  const std::uint8_t* table = reader.current();
  const std::size_t table_offset = reader.file_offset();
  const std::size_t table_size = reader.remaining();
  std::vector<std::uint32_t> offsets(count);
  for (auto& offset : offsets) offset = wide_offsets ? reader.U32() : reader.U16();
  // Offsets count from the start of the offset table. The code table's offset follows them; a
  // glyphless font may omit it, leaving it at the tag's end so no codes are read.
  std::uint32_t code_table = static_cast<std::uint32_t>(table_size);
  if (count > 0 || reader.remaining() >= (wide_offsets ? 4u : 2u))
    code_table = wide_offsets ? reader.U32() : reader.U16();
  // The last glyph ends where the code table begins.
  font.glyphs = ReadGlyphs(table, table_size, table_offset, offsets, code_table);
  if (code_table > table_size) reader.Fail("Font code table lies past the tag");
  // A separate reader covers the code table and layout, positioned by the stored offset rather
  // than by where the main reader stopped.
  SwfReader rest(table + code_table, table_size - code_table, table_offset + code_table);
  font.codes.resize(count);
  for (auto& code : font.codes) code = wide_codes ? rest.U16() : rest.U8();
  if (has_layout) {
    try {
      font.ascent = rest.U16();
      font.descent = rest.U16();
      font.leading = rest.S16();
      font.advances.resize(count);
      for (auto& advance : font.advances) advance = rest.S16();
      // Set only after every layout value was read, so a cut-short layout leaves the font on the
      // default ratios.
      font.has_layout = true;
    } catch (const SwfError&) {
      // Fonts cut short in their layout still draw; text then uses the default metrics.
      font.advances.clear();
    }
  }
  context.movie.Define(id, std::move(font));
}

// Reads the TEXTRECORDs of DefineText/DefineText2 up to the end record.
void ReadTextRecords(SwfReader& reader, TextCharacter& text, bool with_alpha) {
  // These bit widths apply to the glyph entries of every record.
  const int glyph_bits = reader.U8();
  const int advance_bits = reader.U8();
  TextRun style;
  double next_x = 0.0;
  std::size_t total = 0;
  while (!reader.AtEnd()) {
    const std::uint8_t flags = reader.U8();
    if (flags == 0) break;
    TextRun run;
    // Each record inherits font, colour, height and y from the previous run and starts where that
    // run's advances ended, unless it gives an x offset.
    run.font_id = style.font_id;
    run.colour = style.colour;
    run.height = style.height;
    run.y = style.y;
    run.x = next_x;
    if (flags & 0x08) run.font_id = reader.U16();
    if (flags & 0x04) run.colour = with_alpha ? reader.RgbaColour() : reader.Rgb();
    if (flags & 0x01) run.x = reader.S16();
    if (flags & 0x02) run.y = reader.S16();
    // The font id and the height share flag 0x08; the id is read before colour and offsets, the
    // height after them.
    if (flags & 0x08) run.height = reader.U16();
    const std::uint8_t count = reader.U8();
    total += count;
    // The limit counts glyphs over all records, not per record.
    if (total > kMaxTextLength) reader.Fail("Text has too many glyphs");
    run.glyphs.resize(count);
    double x = run.x;
    for (auto& glyph : run.glyphs) {
      glyph.index = reader.UB(glyph_bits);
      glyph.advance = reader.SB(advance_bits);
      x += glyph.advance;
    }
    // Glyph entries are bit-packed; the next record starts on a byte boundary.
    reader.Align();
    next_x = x;
    style = run;
    style.glyphs.clear();
    text.runs.push_back(std::move(run));
  }
}

void DefineTextVersion(TagContext& context, SwfReader& reader, bool with_alpha) {
  const std::uint16_t id = reader.U16();
  TextCharacter text;
  text.bounds = reader.Rect();
  text.matrix = reader.ReadMatrix();
  ReadTextRecords(reader, text, with_alpha);
  context.movie.Define(id, std::move(text));
}

}  // namespace

// The glyph bytes follow the prefix in a copy, and the file offset is moved back by the prefix
// length so reported positions still point into the file.
Shape ParseGlyph(const std::uint8_t* data, std::size_t size, std::size_t file_offset) {
  std::vector<std::uint8_t> bytes(std::begin(kGlyphPrefix), std::end(kGlyphPrefix));
  bytes.insert(bytes.end(), data, data + size);
  SwfReader reader(bytes.data(), bytes.size(), file_offset - sizeof kGlyphPrefix);
  return ParseShape(reader, 1);
}

void DefineFont1(TagContext& context, SwfReader& reader) {
  const std::uint16_t id = reader.U16();
  FontCharacter font;
  const std::uint8_t* table = reader.current();
  const std::size_t table_offset = reader.file_offset();
  const std::size_t table_size = reader.remaining();
  // The first offset is the size of the offset table, twice the glyph count, so it is read as the
  // count and stored back as glyph 0's offset; e.g. 6 gives 3 glyphs and two more offsets are
  // read. A tag too short for it gives a font without glyphs.
  const std::size_t count = table_size >= 2 ? reader.U16() / 2 : 0;
  std::vector<std::uint32_t> offsets;
  if (count > 0) offsets.push_back(static_cast<std::uint32_t>(count * 2));
  for (std::size_t i = 1; i < count; ++i) offsets.push_back(reader.U16());
  font.glyphs = ReadGlyphs(table, table_size, table_offset, offsets, static_cast<std::uint32_t>(table_size));
  context.movie.Define(id, std::move(font));
}

void DefineFont2(TagContext& context, SwfReader& reader) {
  DefineFontVersion(context, reader, 2);
}
void DefineFont3(TagContext& context, SwfReader& reader) {
  DefineFontVersion(context, reader, 3);
}

// DefineFontInfo and DefineFontInfo2: the name, style and character codes of a DefineFont.
void DefineFontInfo(TagContext& context, SwfReader& reader) {
  // Ignored unless the id names a font already defined; the name is cut to the bytes the tag still
  // holds.
  Character* character = context.movie.FindMutable(reader.U16());
  auto* font = character ? std::get_if<FontCharacter>(character) : nullptr;
  if (!font) return;
  const std::uint8_t name_length = reader.U8();
  font->name.assign(reinterpret_cast<const char*>(reader.current()),
                    std::min<std::size_t>(name_length, reader.remaining()));
  reader.Skip(name_length);
  const std::uint8_t flags = reader.U8();
  // These style bits lie lower than in DefineFont2.
  font->italic = flags & 0x04;
  font->bold = flags & 0x02;
  const bool wide = flags & 0x01;
  font->codes.clear();
  // One code per glyph until the tag runs out, so a short tag leaves later glyphs without codes.
  while (font->codes.size() < font->glyphs.size() && reader.remaining() >= (wide ? 2u : 1u))
    font->codes.push_back(wide ? reader.U16() : reader.U8());
}

void DefineText1(TagContext& context, SwfReader& reader) {
  DefineTextVersion(context, reader, false);
}
void DefineText2(TagContext& context, SwfReader& reader) {
  DefineTextVersion(context, reader, true);
}

void DefineEditText(TagContext& context, SwfReader& reader) {
  const std::uint16_t id = reader.U16();
  EditTextCharacter edit;
  edit.bounds = reader.Rect();
  const std::uint8_t flags1 = reader.U8();
  const std::uint8_t flags2 = reader.U8();
  const bool has_text = flags1 & 0x80;
  edit.word_wrap = flags1 & 0x40;
  edit.multiline = flags1 & 0x20;
  edit.password = flags1 & 0x10;
  edit.read_only = flags1 & 0x08;
  // Bit 0x10 of the second flags byte turns selection off.
  edit.selectable = !(flags2 & 0x10);
  const bool has_colour = flags1 & 0x04;
  const bool has_max_length = flags1 & 0x02;
  const bool has_font = flags1 & 0x01;
  const bool has_font_class = flags2 & 0x80;
  // Only left mode can come from the tag.
  edit.auto_size = flags2 & 0x40 ? TextAutoSize::kLeft : TextAutoSize::kNone;
  const bool has_layout = flags2 & 0x20;
  edit.border = flags2 & 0x08;
  // A bordered field also gets a background.
  edit.background = edit.border;
  edit.html = flags2 & 0x02;
  edit.use_outlines = flags2 & 0x01;
  if (has_font) edit.font_id = reader.U16();
  if (has_font_class) edit.font_class = reader.String();
  // The height is present when either a font id or a font class is.
  if (has_font || has_font_class) edit.height = reader.U16();
  if (has_colour) edit.colour = reader.RgbaColour();
  if (has_max_length) edit.max_length = reader.U16();
  if (has_layout) {
    const std::uint8_t align = reader.U8();
    // Values past 3 fall back to left alignment.
    edit.align = align <= 3 ? static_cast<TextAlign>(align) : TextAlign::kLeft;
    edit.left_margin = reader.U16();
    edit.right_margin = reader.U16();
    edit.indent = reader.U16();
    edit.leading = reader.S16();
  }
  edit.variable_name = reader.String();
  if (has_text) edit.text = reader.String();
  // Over-long text is cut to kMaxTextLength.
  if (edit.text.size() > kMaxTextLength) edit.text.resize(kMaxTextLength);
  context.movie.Define(id, std::move(edit));
}

}  // namespace gleam::player
