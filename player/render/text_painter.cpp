/*
 * Draws text glyph by glyph as filled paths. Embedded glyph outlines are built once per font and
 * index and then cached; device text is turned into a path one character at a time from installed
 * fonts. Each glyph sets the painter's transform to its own scale and offset, then goes through
 * the replaceable fill hook.
 */
#include "player/render/text_painter.h"

#include <QGuiApplication>
#include <algorithm>
#include <cmath>
#include <functional>

#include "player/html_text.h"
#include "player/render/installed_font_metrics.h"
#include "player/render/qt_convert.h"
#include "player/render/shape_geometry.h"
#include "player/text_layout.h"

namespace gleam::player {
namespace {

bool IsSpace(char32_t c) {
  // Space, tab and no-break space draw nothing, so edit text skips them.
  return c == U' ' || c == U'\t' || c == 0xA0;
}

}  // namespace

TextPainter::TextPainter(const Movie& movie) : movie_(movie) {
  UseInstalledFontMetrics();
}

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
  // The pixel size is the height in twips, rounded and at least 1 (e.g. 0.4 gives 1); the
  // painter's transform carries twips to device pixels.
  font.setPixelSize(std::max(1, static_cast<int>(std::lround(height))));
  font.setBold(bold);
  font.setItalic(italic);
  font.setHintingPreference(QFont::PreferNoHinting);
  font.setKerning(false);
  return font;
}

const QPainterPath& TextPainter::Glyph(const FontCharacter& font, std::uint32_t index) {
  // Keyed by the font's address and the glyph index. An index past the font's glyphs caches an
  // empty path, which DrawText skips.
  const auto key = std::make_pair(&font, index);
  auto it = glyphs_.find(key);
  if (it == glyphs_.end()) {
    QPainterPath path;
    // The glyph shape's mask is its filled area under the winding rule, with strokes left out.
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
    // Runs are skipped when their font is missing, is not a font, or has no positive em size.
    if (!font || font->em_size <= 0.0) continue;
    // Glyphs are defined on the em square: e.g. height 240 with em_size 1024 gives a scale of
    // 0.234375.
    const double scale = run.height / font->em_size;
    const QBrush brush(ToQColor(cxform.Apply(run.colour)));
    double x = run.x;
    for (const GlyphEntry& glyph : run.glyphs) {
      const QPainterPath& path = Glyph(*font, glyph.index);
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
  // Saved first: the glyph loop replaces the transform and the clip, and restore puts back the
  // caller's.
  painter.setTransform(transform);
  // The border's right and bottom lines lie on the pixels just past the bounds.
  const QRectF framed = box.adjusted(0, 0, 20, 20);
  if (edit.background) painter.fillRect(framed, ToQColor(cxform.Apply(edit.background_colour)));
  if (edit.border) {
    QPen pen(ToQColor(cxform.Apply(edit.border_colour)));
    pen.setCosmetic(true);
    pen.setWidthF(1.0);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // E.g. bounds 0..2000 give a border rectangle of 10..2010, centring the one-pixel cosmetic pen
    // on whole pixels when 20 twips make a pixel.
    painter.drawRect(framed.adjusted(10, 10, -10, -10));
  }
  // The clip comes after the border, so the border's outer pixels survive it.
  painter.setClipRect(box, Qt::IntersectClip);

  const TextLayout layout = LayOutEditText(edit, movie_);
  // Installed fonts are reachable only inside a Qt GUI application.
  const bool can_draw_device_text = QGuiApplication::instance() != nullptr;
  const double left = box.left() + kTextGutter - edit.hscroll;
  // `scroll` is 1-based and clamped to the lines there are: e.g. with 5 lines, scroll 0 starts at
  // index 0 and scroll 9 at index 4; with no lines, the loop does not run.
  const int first_line = std::clamp(edit.scroll, 1, std::max(1, static_cast<int>(layout.lines.size()))) - 1;
  // Shifts the layout up so that the top of the first shown line sits at the gutter.
  const double top = box.top() + kTextGutter - (layout.lines.empty() ? 0.0 : layout.lines[first_line].top);
  for (std::size_t l = first_line; l < layout.lines.size(); ++l) {
    const LaidLine& line = layout.lines[l];
    const double baseline = top + line.top + line.ascent;
    // Lines lie top to bottom, so the first one that starts below the box ends the loop.
    if (baseline - line.ascent > box.bottom()) break;
    for (const LaidGlyph& g : line.glyphs) {
      if (IsSpace(g.code)) continue;
      const double x = left + line.x + g.x;
      if (x > box.right()) break;  // the rest of the line is clipped away
      const QBrush brush(ToQColor(cxform.Apply(g.colour)));
      if (g.font) {
        // Characters the embedded font lacks draw nothing, rather than falling back to a device
        // font.
        if (!g.has_glyph || g.font->em_size <= 0.0) continue;
        const QPainterPath& path = Glyph(*g.font, g.glyph);
        const double scale = g.size / g.font->em_size;
        painter.setTransform(QTransform(scale, 0, 0, scale, x, baseline) * transform);
        FillGlyph(painter, path, brush);
      } else if (can_draw_device_text) {
        QPainterPath path;
        path.addText(x, baseline, DeviceFont(g.face.name, g.size, g.face.bold, g.face.italic),
                     QString::fromUcs4(&g.code, 1));
        painter.setTransform(transform);
        FillGlyph(painter, path, brush);
      }
    }
  }
  painter.restore();
}

}  // namespace gleam::player
