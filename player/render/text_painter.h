#pragma once

#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <cstdint>
#include <functional>
#include <map>
#include <utility>

#include "player/movie.h"

namespace gleam::player {

// Draws static text (DefineText) and edit text (DefineEditText) with the movie's embedded
// glyphs, or with installed fonts for device text. Glyph outlines are built once per font.
class TextPainter {
 public:
  explicit TextPainter(const Movie& movie);

  // How a glyph's path is filled under the painter's transform; QPainter::fillPath unless set.
  using PathFill = std::function<void(QPainter&, const QPainterPath&, const QBrush&)>;
  void SetPathFill(PathFill fill) { fill_ = std::move(fill); }

  void DrawText(QPainter& painter, const TextCharacter& text, const QTransform& transform,
                const ColorTransform& cxform);
  void DrawEditText(QPainter& painter, const EditTextCharacter& edit, const QTransform& transform,
                    const ColorTransform& cxform);

  // The installed font standing in for a device font name (_sans, _serif, _typewriter or a
  // font's own name), at `height` twips.
  static QFont DeviceFont(const std::string& name, double height, bool bold, bool italic);

 private:
  const QPainterPath& Glyph(const FontCharacter& font, std::uint32_t index);

  void FillGlyph(QPainter& painter, const QPainterPath& path, const QBrush& brush) const;

  const Movie& movie_;
  PathFill fill_;
  std::map<std::pair<const FontCharacter*, std::uint32_t>, QPainterPath> glyphs_;
};

}  // namespace gleam::player
