#include "player/render/text_painter.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <algorithm>
#include <cmath>
#include <functional>

#include "player/html_text.h"
#include "player/render/qt_convert.h"
#include "player/render/shape_geometry.h"

namespace gleam::player {
namespace {

// The gap between an edit text's bounds and its text, in twips (2 pixels).
constexpr double kGutter = 40.0;

// One glyph laid out on a line.
struct PlacedGlyph {
  char32_t code = 0;
  double x = 0.0;  // twips from the line start
  double advance = 0.0;
  double size = 0.0;  // twips
  Rgba colour;
};

struct Line {
  std::vector<PlacedGlyph> glyphs;
  double width = 0.0;
  TextAlign align = TextAlign::kLeft;
};

// Where glyphs come from: the embedded outlines of a font, or an installed font.
class GlyphSource {
 public:
  GlyphSource(const FontCharacter* font, std::string device_name)
      : font_(font), device_name_(std::move(device_name)) {
    if (font_) {
      for (std::size_t i = 0; i < font_->codes.size(); ++i)
        index_.try_emplace(font_->codes[i], static_cast<std::uint32_t>(i));
    }
  }

  bool embedded() const { return font_ != nullptr; }
  std::optional<std::uint32_t> Index(char32_t code) const {
    const auto it = index_.find(code);
    if (it == index_.end()) return std::nullopt;
    return it->second;
  }
  double Advance(char32_t code, double size) {
    if (font_) {
      const auto index = Index(code);
      if (!index) return 0.0;
      if (*index < font_->advances.size()) return font_->advances[*index] * size / font_->em_size;
      const Shape& glyph = font_->glyphs[*index];
      return (glyph.bounds.xmax) * size / font_->em_size;
    }
    return Metrics(size).horizontalAdvance(QString::fromUcs4(&code, 1));
  }
  double Ascent(double size) {
    if (font_) return font_->has_layout ? font_->ascent * size / font_->em_size : size * 0.9;
    return Metrics(size).ascent();
  }
  double Descent(double size) {
    if (font_) return font_->has_layout ? font_->descent * size / font_->em_size : size * 0.2;
    return Metrics(size).descent();
  }
  QFont Font(double size) const { return TextPainter::DeviceFont(device_name_, size, false, false); }

 private:
  QFontMetricsF Metrics(double size) {
    auto it = metrics_.find(size);
    if (it == metrics_.end()) it = metrics_.emplace(size, QFontMetricsF(Font(size))).first;
    return it->second;
  }
  const FontCharacter* font_;
  std::string device_name_;
  std::map<char32_t, std::uint32_t> index_;
  std::map<double, QFontMetricsF> metrics_;
};

bool IsSpace(char32_t c) {
  return c == U' ' || c == U'\t' || c == 0xA0;
}

// Breaks paragraphs into lines no wider than `width` (when wrapping).
std::vector<Line> LayOut(const std::vector<TextParagraph>& paragraphs, const EditTextCharacter& edit,
                         GlyphSource& source, double width) {
  std::vector<Line> lines;
  for (const TextParagraph& paragraph : paragraphs) {
    Line line;
    line.align = paragraph.align.value_or(edit.align);
    double x = edit.indent;
    std::size_t last_space = 0;  // glyph index after the last space on the line, 0 = none
    for (const TextSpan& span : paragraph.spans) {
      const double size = span.size.value_or(edit.height);
      const Rgba colour = span.colour.value_or(edit.colour);
      for (char32_t c : span.text) {
        if (edit.password) c = U'*';
        const double advance = source.Advance(c, size);
        if (edit.word_wrap && x + advance > width && !line.glyphs.empty() && !IsSpace(c)) {
          Line next;
          next.align = line.align;
          if (last_space > 0 && last_space < line.glyphs.size()) {
            const double shift = line.glyphs[last_space].x;
            next.glyphs.assign(line.glyphs.begin() + static_cast<std::ptrdiff_t>(last_space),
                               line.glyphs.end());
            line.glyphs.resize(last_space);
            for (auto& g : next.glyphs) g.x -= shift;
            x -= shift;
          } else if (last_space == 0) {
            x = 0.0;
          } else {
            x = 0.0;
          }
          lines.push_back(std::move(line));
          line = std::move(next);
          last_space = 0;
        }
        line.glyphs.push_back({c, x, advance, size, colour});
        x += advance;
        if (IsSpace(c)) last_space = line.glyphs.size();
      }
    }
    lines.push_back(std::move(line));
  }
  for (Line& line : lines) {
    // Trailing spaces take no room when the line is aligned.
    double w = 0.0;
    for (const auto& g : line.glyphs)
      if (!IsSpace(g.code)) w = g.x + g.advance;
    line.width = w;
  }
  return lines;
}

}  // namespace

QFont TextPainter::DeviceFont(const std::string& name, double height, bool bold, bool italic) {
  QFont font;
  if (name == "_sans") {
    // Noto Sans, the sans-serif face of Linux desktops, gives _sans the glyphs and the line
    // metrics (ascent 1.069 em) Flash movies are drawn with there; Liberation Sans stands in
    // where it is not installed.
    font.setFamilies({"Noto Sans", "Liberation Sans"});
    font.setStyleHint(QFont::SansSerif);
  } else if (name.empty()) {
    font.setFamily("Liberation Serif");
    font.setStyleHint(QFont::Serif);
  } else if (name == "_serif") {
    font.setFamily("Liberation Serif");
    font.setStyleHint(QFont::Serif);
  } else if (name == "_typewriter") {
    font.setFamily("Liberation Mono");
    font.setStyleHint(QFont::TypeWriter);
  } else {
    font.setFamily(QString::fromStdString(name));
  }
  font.setPixelSize(std::max(1, static_cast<int>(std::lround(height))));
  font.setBold(bold);
  font.setItalic(italic);
  font.setHintingPreference(QFont::PreferNoHinting);
  font.setKerning(false);
  return font;
}

const QPainterPath& TextPainter::Glyph(std::uint16_t font_id, const FontCharacter& font,
                                       std::uint32_t index) {
  const auto key = std::make_pair(font_id, index);
  auto it = glyphs_.find(key);
  if (it == glyphs_.end()) {
    QPainterPath path;
    if (index < font.glyphs.size()) path = BuildShapeGeometry(font.glyphs[index]).mask;
    it = glyphs_.emplace(key, std::move(path)).first;
  }
  return it->second;
}

void TextPainter::FillGlyph(QPainter& painter, const QPainterPath& path, const QBrush& brush) const {
  if (fill_)
    fill_(painter, path, brush);
  else
    painter.fillPath(path, brush);
}

void TextPainter::DrawText(QPainter& painter, const TextCharacter& text, const QTransform& transform,
                           const ColorTransform& cxform) {
  const QTransform text_transform = ToQTransform(text.matrix) * transform;
  for (const TextRun& run : text.runs) {
    const Character* character = movie_.Find(run.font_id);
    const auto* font = character ? std::get_if<FontCharacter>(character) : nullptr;
    if (!font || font->em_size <= 0.0) continue;
    const double scale = run.height / font->em_size;
    const QBrush brush(ToQColor(cxform.Apply(run.colour)));
    double x = run.x;
    for (const GlyphEntry& glyph : run.glyphs) {
      const QPainterPath& path = Glyph(run.font_id, *font, glyph.index);
      if (!path.isEmpty()) {
        painter.setTransform(QTransform(scale, 0, 0, scale, x, run.y) * text_transform);
        FillGlyph(painter, path, brush);
      }
      x += glyph.advance;
    }
  }
}

void TextPainter::DrawEditText(QPainter& painter, const EditTextCharacter& edit, const QTransform& transform,
                               const ColorTransform& cxform) {
  const TwipsRect& b = edit.bounds;
  const QRectF box(b.xmin, b.ymin, double(b.xmax) - b.xmin, double(b.ymax) - b.ymin);
  painter.save();
  painter.setTransform(transform);
  if (edit.border) {
    // The border's right and bottom lines lie on the pixels just past the bounds.
    const QRectF framed = box.adjusted(0, 0, 20, 20);
    painter.fillRect(framed, ToQColor(cxform.Apply({255, 255, 255, 255})));
    QPen pen(ToQColor(cxform.Apply({0, 0, 0, 255})));
    pen.setCosmetic(true);
    pen.setWidthF(1.0);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(framed.adjusted(10, 10, -10, -10));
  }
  painter.setClipRect(box, Qt::IntersectClip);

  const Character* character = edit.font_id ? movie_.Find(edit.font_id) : nullptr;
  const auto* font = character ? std::get_if<FontCharacter>(character) : nullptr;
  const bool embedded = font && edit.use_outlines && !font->glyphs.empty();
  const std::string device_name = font ? font->name : edit.font_class;
  // Installed fonts are reachable only inside a Qt GUI application.
  if (!embedded && !QGuiApplication::instance()) {
    painter.restore();
    return;
  }
  GlyphSource source(embedded ? font : nullptr, device_name);

  const std::vector<TextParagraph> paragraphs =
      edit.html ? ParseHtmlText(edit.text) : ParsePlainText(edit.text);
  const double left = box.left() + kGutter + edit.left_margin;
  const double width = box.width() - 2 * kGutter - edit.left_margin - edit.right_margin;
  const std::vector<Line> lines = LayOut(paragraphs, edit, source, width);

  double baseline = box.top() + kGutter;
  for (const Line& line : lines) {
    double ascent = source.Ascent(edit.height), descent = source.Descent(edit.height);
    for (const auto& g : line.glyphs) {
      ascent = std::max(ascent, source.Ascent(g.size));
      descent = std::max(descent, source.Descent(g.size));
    }
    baseline += ascent;
    double offset = 0.0;
    if (line.align == TextAlign::kRight) offset = width - line.width;
    if (line.align == TextAlign::kCenter) offset = (width - line.width) / 2.0;
    for (const PlacedGlyph& g : line.glyphs) {
      if (IsSpace(g.code)) continue;
      const QBrush brush(ToQColor(cxform.Apply(g.colour)));
      const double x = left + offset + g.x;
      if (x > box.right()) break;  // the rest of the line is clipped away
      if (embedded) {
        const auto index = source.Index(g.code);
        if (!index) continue;
        const QPainterPath& path = Glyph(edit.font_id, *font, *index);
        const double scale = g.size / font->em_size;
        painter.setTransform(QTransform(scale, 0, 0, scale, x, baseline) * transform);
        FillGlyph(painter, path, brush);
      } else {
        QPainterPath path;
        path.addText(x, baseline, source.Font(g.size), QString::fromUcs4(&g.code, 1));
        painter.setTransform(transform);
        FillGlyph(painter, path, brush);
      }
    }
    baseline += descent + edit.leading;
    if (baseline > box.bottom() + 2000) break;
  }
  painter.restore();
}

}  // namespace gleam::player
