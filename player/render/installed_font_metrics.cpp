/*
 * Gives text layouts line heights and glyph advances measured with QFontMetricsF from the fonts
 * that TextPainter draws device text with. Each result is cached by face and size, and advances
 * also by code point, so every combination is measured only once. UseInstalledFontMetrics installs
 * one static instance, but only while a QGuiApplication exists.
 */
#include "player/render/installed_font_metrics.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <map>
#include <tuple>

#include "player/render/text_painter.h"
#include "player/text_layout.h"

namespace gleam::player {
namespace {

// Numbers only are kept, so that nothing of Qt outlives the application.
class InstalledFontMetrics final : public DeviceFontMetrics {
 public:
  double Ascent(const FontFace& face, double size) override { return Line(face, size).first; }
  double Descent(const FontFace& face, double size) override { return Line(face, size).second; }
  double Advance(const FontFace& face, double size, char32_t code) override {
    const auto key = std::make_tuple(face, size, code);
    auto it = advances_.find(key);
    if (it == advances_.end()) {
      const QFontMetricsF metrics(TextPainter::DeviceFont(face.name, size, face.bold, face.italic));
      it = advances_.emplace(key, metrics.horizontalAdvance(QString::fromUcs4(&code, 1))).first;
    }
    return it->second;
  }

 private:
  // Ascent and descent share one cache entry per face and size, so asking for both builds the
  // device font once.
  std::pair<double, double> Line(const FontFace& face, double size) {
    const auto key = std::make_pair(face, size);
    auto it = lines_.find(key);
    if (it == lines_.end()) {
      const QFontMetricsF metrics(TextPainter::DeviceFont(face.name, size, face.bold, face.italic));
      it = lines_.emplace(key, std::make_pair(metrics.ascent(), metrics.descent())).first;
    }
    return it->second;
  }

  std::map<std::pair<FontFace, double>, std::pair<double, double>> lines_;
  std::map<std::tuple<FontFace, double, char32_t>, double> advances_;
};

}  // namespace

void UseInstalledFontMetrics() {
  // Static, so the pointer passed to SetDeviceFontMetrics stays valid for the program's life, and
  // repeated calls reuse the same caches.
  static InstalledFontMetrics metrics;
  if (QGuiApplication::instance()) SetDeviceFontMetrics(&metrics);
}

}  // namespace gleam::player
