// Draws every picture of the converter's windows: backgrounds, picture button strips,
// the dialog button sprite sheet, the splash and about pictures, the timeline parts and
// the effect icons. Usage: generate_art <output folder>. One palette, one font family
// (Liberation Sans) and one button shape keep the windows coherent.
#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QString>
#include <cmath>
#include <cstdio>
#include <functional>

namespace {

// The palette shared by every picture. kGround243 and kGround238 have all three channels at 243
// and 238, and the dialog grounds and the lower right panel are filled with them.
const QColor kNavy(0x1b, 0x2a, 0x44);
const QColor kNavyLight(0x2d, 0x47, 0x73);
const QColor kAccent(0xf2, 0xa2, 0x1d);
const QColor kAccentDark(0xc8, 0x7a, 0x06);
const QColor kBody(0xe4, 0xe8, 0xee);
const QColor kCard(0xfb, 0xfc, 0xfd);
const QColor kCardLine(0xc3, 0xcb, 0xd6);
const QColor kGround243(243, 243, 243);
const QColor kGround238(238, 238, 238);
const QColor kText(0x25, 0x2d, 0x3a);
const QColor kMuted(0x6b, 0x75, 0x84);

// The output folder. main sets it once before any Draw function runs, and Save prefixes every file
// name with it, so a Draw call made before main sets it would write relative to the current
// folder.
QString g_out;

// Sizes are set in pixels, not points, so glyph heights in the pictures do not depend on the
// screen's dots per inch.
QFont Font(int pixels, bool bold = false) {
  QFont font(QStringLiteral("Liberation Sans"));
  font.setPixelSize(pixels);
  font.setBold(bold);
  return font;
}

// Passes quality 92 only for names ending in ".jpg" (the splash); -1 lets Qt pick its default for
// PNG. Each outcome is printed as "wrote" or "FAILED" with the full path. Every caller discards
// the returned flag, so a failed write shows up only in that printed line.
bool Save(const QImage& image, const QString& name) {
  const QString file = g_out + "/" + name;
  const bool ok = image.save(file, nullptr, name.endsWith(".jpg") ? 92 : -1);
  std::printf("%s %s\n", ok ? "wrote" : "FAILED", qPrintable(file));
  return ok;
}

// Premultiplied ARGB32 with a transparent default fill. Most Draw functions convert to RGB32
// before saving, which drops the alpha channel; DrawArrows saves without converting, so its
// transparent corners are kept.
QImage Canvas(int w, int h, QColor fill = Qt::transparent) {
  QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
  image.fill(fill);
  return image;
}

// The half-pixel inset puts the 1-pixel pen on pixel centres, so the outline covers exactly one
// row or column of pixels; QRectF(12, 46, 502, 438) is outlined from 12.5 to 513.5.
void Card(QPainter& p, QRectF r, QColor fill = kCard) {
  p.setPen(QPen(kCardLine, 1));
  p.setBrush(fill);
  p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
}

// The shared look of a light picture button in one of four states.
enum State { kNormal, kHover, kPressed, kDisabled };

// Fills a vertical gradient from the top edge to the bottom edge of r, with a 1-pixel border and
// 4-pixel corners. For an accent face, the pressed state swaps the ramp so the darker colour sits
// on top.
void ButtonFace(QPainter& p, QRectF r, State s, bool accent = false) {
  QLinearGradient g(r.topLeft(), r.bottomLeft());
  QColor border;
  if (accent) {
    QColor top = s == kHover ? QColor(0xff, 0xbf, 0x4d) : s == kPressed ? kAccentDark : kAccent;
    QColor bottom = s == kHover ? kAccent : s == kPressed ? kAccent : kAccentDark;
    // Checked after top and bottom are chosen, so a disabled accent face overrides both stops and
    // comes out flat grey.
    if (s == kDisabled) top = bottom = QColor(0xcf, 0xd3, 0xd9);
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    border = s == kDisabled ? QColor(0xb5, 0xbb, 0xc4) : QColor(0xa8, 0x63, 0x00);
  } else {
    switch (s) {
      case kNormal:
        g.setColorAt(0, Qt::white), g.setColorAt(1, QColor(0xe3, 0xe7, 0xed));
        border = QColor(0xa9, 0xb3, 0xc1);
        break;
      case kHover:
        g.setColorAt(0, QColor(0xff, 0xfa, 0xef)), g.setColorAt(1, QColor(0xfc, 0xe6, 0xbd));
        border = kAccent;
        break;
      case kPressed:
        g.setColorAt(0, QColor(0xf7, 0xd9, 0xa0)), g.setColorAt(1, QColor(0xfd, 0xf0, 0xd6));
        border = kAccentDark;
        break;
      case kDisabled:
        g.setColorAt(0, QColor(0xf2, 0xf3, 0xf5)), g.setColorAt(1, QColor(0xf2, 0xf3, 0xf5));
        border = QColor(0xcf, 0xd4, 0xdb);
        break;
    }
  }
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(border, 1));
  p.setBrush(g);
  p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
}

// The disabled grey wins even for accent faces. Other accent states get white glyphs; light faces
// use kNavyLight when normal and kNavy when hovered or pressed.
QColor GlyphColour(State s, bool accent = false) {
  if (s == kDisabled) return QColor(0xb4, 0xba, 0xc3);
  if (accent) return Qt::white;
  return s == kNormal ? kNavyLight : kNavy;
}

using Glyph = std::function<void(QPainter&, QRectF, QColor)>;

// A strip of four frames (normal, hover, pressed, disabled) of w x h.
QImage Strip(int w, int h, const std::function<void(QPainter&, QRectF, State)>& draw) {
  // Frame s spans x from s*w to (s+1)*w. For a 34-pixel button the strip is 136 wide, and the
  // pressed frame starts at x 68.
  QImage image = Canvas(w * 4, h, kBody);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  for (int s = 0; s < 4; ++s) {
    // save and restore keep pen, brush, font and opacity set by one frame out of the next;
    // DrawPicker's frames change the opacity, for example.
    p.save();
    draw(p, QRectF(s * w, 0, w, h), static_cast<State>(s));
    p.restore();
  }
  return image;
}

// The face is inset one pixel inside the cell so the ground shows as a 1-pixel margin. In the
// pressed frame only the glyph moves down a pixel; the face stays put.
QImage IconButton(int w, int h, const Glyph& glyph, QColor ground = kCard) {
  return Strip(w, h, [&](QPainter& p, QRectF r, State s) {
    p.fillRect(r, ground);
    ButtonFace(p, r.adjusted(1, 1, -1, -1), s);
    QRectF inner = r.adjusted(1, 1, -1, -1);
    if (s == kPressed) inner.translate(0, 1);
    glyph(p, inner, GlyphColour(s));
  });
}

// Unlike IconButton, the face fills the whole cell with no inset. The label is always bold, and it
// drops a pixel in the pressed frame.
QImage TextButton(int w, int h, const QString& text, QColor ground, bool accent = false, int pixels = 12) {
  return Strip(w, h, [&](QPainter& p, QRectF r, State s) {
    p.fillRect(r, ground);
    ButtonFace(p, r, s, accent);
    QRectF inner = r;
    if (s == kPressed) inner.translate(0, 1);
    p.setFont(Font(pixels, true));
    p.setPen(GlyphColour(s, accent));
    p.drawText(inner, Qt::AlignCenter, text);
  });
}

// Eight points, alternating between radius r and 0.32 r, starting straight up at -π/2 and stepping
// 45°, which gives a four-pointed star. With r = 10 around (0, 0), the first points are (0, -10),
// then (2.26, -2.26), then (10, 0).
void Spark(QPainter& p, QPointF c, double r, QColor colour) {
  QPainterPath path;
  for (int i = 0; i < 8; ++i) {
    const double angle = M_PI / 4 * i - M_PI / 2;
    const double radius = i % 2 == 0 ? r : r * 0.32;
    const QPointF pt(c.x() + radius * std::cos(angle), c.y() + radius * std::sin(angle));
    // The first point opens the path and every later one extends it; closeSubpath then joins the
    // last inner point back to the top tip.
    i == 0 ? path.moveTo(pt) : path.lineTo(pt);
  }
  path.closeSubpath();
  p.setPen(Qt::NoPen);
  p.setBrush(colour);
  p.drawPath(path);
}

// The product mark: a rounded film frame with a spark in it.
void Mark(QPainter& p, QRectF r) {
  // Everything scales with r. The corner radius is 22% of the width, each hole is 9% of the width
  // and inset 8% from its side, and the four rows of holes sit at 16%, 37%, 58% and 79% of the
  // height. A 24-pixel mark therefore has holes about 2.2 pixels wide.
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient g(r.topLeft(), r.bottomRight());
  g.setColorAt(0, QColor(0xff, 0xc2, 0x4a));
  g.setColorAt(1, kAccentDark);
  p.setPen(Qt::NoPen);
  p.setBrush(g);
  p.drawRoundedRect(r, r.width() * 0.22, r.width() * 0.22);
  const double hole = r.width() * 0.09;
  p.setBrush(QColor(255, 255, 255, 150));
  for (int i = 0; i < 4; ++i) {
    const double y = r.top() + r.height() * (0.16 + 0.21 * i);
    p.drawRect(QRectF(r.left() + r.width() * 0.08, y, hole, hole));
    p.drawRect(QRectF(r.right() - r.width() * 0.08 - hole, y, hole, hole));
  }
  Spark(p, r.center(), r.width() * 0.3, Qt::white);
}

// QRectF::bottom() is top + height, so the 2-pixel accent line covers the band's last row and the
// row just below it. For (0, 0, 805, 40) that is rows 39 and 40.
void HeaderBand(QPainter& p, QRectF r) {
  QLinearGradient g(r.topLeft(), r.bottomLeft());
  g.setColorAt(0, kNavyLight);
  g.setColorAt(1, kNavy);
  p.fillRect(r, g);
  p.fillRect(QRectF(r.left(), r.bottom() - 1, r.width(), 2), kAccent);
}

// at is the text baseline. The suffix starts after the bold advance of "GLEAMCAST " including its
// trailing space, so one bold space separates the words. The suffix itself is regular weight with
// 1.5 pixels of extra letter spacing, in kAccent.
void Wordmark(QPainter& p, QPointF at, int pixels, bool with_suffix) {
  p.setFont(Font(pixels, true));
  p.setPen(Qt::white);
  p.drawText(at, QStringLiteral("GLEAMCAST"));
  if (!with_suffix) return;
  const double w = QFontMetricsF(Font(pixels, true)).horizontalAdvance("GLEAMCAST ");
  QFont f = Font(pixels);
  f.setLetterSpacing(QFont::AbsoluteSpacing, 1.5);
  p.setFont(f);
  p.setPen(kAccent);
  p.drawText(at + QPointF(w, 0), QStringLiteral("ANIMATION"));
}

// baseline is where the text sits, not its top-left corner, so the y values passed in (73, 305 and
// so on) are baselines.
void Text(QPainter& p, QPointF baseline, const QString& text, int pixels, QColor colour, bool bold = false) {
  p.setFont(Font(pixels, bold));
  p.setPen(colour);
  p.drawText(baseline, text);
}

// ---- glyphs ----
void PlayGlyph(QPainter& p, QRectF r, QColor c) {
  QPointF m = r.center();
  // The triangle spans x from centre-4 to centre+6 and y from centre-6 to centre+6.
  QPolygonF tri{{m.x() - 4, m.y() - 6}, {m.x() + 6, m.y()}, {m.x() - 4, m.y() + 6}};
  p.setPen(Qt::NoPen), p.setBrush(c), p.drawPolygon(tri);
}
void PauseGlyph(QPainter& p, QRectF r, QColor c) {
  QPointF m = r.center();
  p.setPen(Qt::NoPen), p.setBrush(c);
  p.drawRoundedRect(QRectF(m.x() - 5, m.y() - 6, 3.5, 12), 1, 1);
  p.drawRoundedRect(QRectF(m.x() + 1.5, m.y() - 6, 3.5, 12), 1, 1);
}
void StopGlyph(QPainter& p, QRectF r, QColor c) {
  QPointF m = r.center();
  p.setPen(Qt::NoPen), p.setBrush(c), p.drawRoundedRect(QRectF(m.x() - 5, m.y() - 5, 10, 10), 1.5, 1.5);
}
void StepGlyph(QPainter& p, QRectF r, QColor c, bool forward) {
  QPointF m = r.center();
  // d mirrors the triangle. The bar goes on the side the tip points to, at x centre+4 to +6.5
  // going forward and centre-6.5 to -4 going back, touching the tip either way.
  const double d = forward ? 1 : -1;
  QPolygonF tri{{m.x() - 4 * d, m.y() - 6}, {m.x() + 4 * d, m.y()}, {m.x() - 4 * d, m.y() + 6}};
  p.setPen(Qt::NoPen), p.setBrush(c), p.drawPolygon(tri);
  p.drawRect(QRectF(forward ? m.x() + 4 : m.x() - 6.5, m.y() - 6, 2.5, 12));
}
void CameraGlyph(QPainter& p, QRectF r, QColor c) {
  QPointF m = r.center();
  p.setPen(Qt::NoPen), p.setBrush(c);
  p.drawRoundedRect(QRectF(m.x() - 8, m.y() - 4.5, 16, 11), 2, 2);
  p.drawRect(QRectF(m.x() - 3.5, m.y() - 7, 7, 3));
  // The lens is painted white and then a smaller disc in the glyph colour goes inside it, so it
  // reads as a ring on any face.
  p.setBrush(Qt::white), p.drawEllipse(m + QPointF(0, 1), 3.4, 3.4);
  p.setBrush(c), p.drawEllipse(m + QPointF(0, 1), 1.8, 1.8);
}

// Buttons on the navy header band: minimise and close.
QImage HeaderButton(int w, int h, bool close) {
  // The band is drawn from y -1 and 40 tall, so its accent line falls at rows 38 and 39, below the
  // 27-pixel cell; only the gradient shows behind the glyph.
  return Strip(w, h, [&](QPainter& p, QRectF r, State s) {
    HeaderBand(p, QRectF(r.left(), -1, r.width(), 40));  // the window's band, seen from top 1
    if (s == kHover || s == kPressed) {
      // Close gets an opaque fill for hover and pressed; minimise gets translucent white, so the
      // band's gradient shows through.
      QColor fill = close ? QColor(0xd6, 0x3f, 0x35) : QColor(255, 255, 255, 40);
      if (s == kPressed) fill = close ? QColor(0xa8, 0x2c, 0x24) : QColor(255, 255, 255, 70);
      p.setPen(Qt::NoPen), p.setBrush(fill), p.drawRoundedRect(r.adjusted(1, 1, -1, -1), 3, 3);
    }
    QColor c = s == kDisabled ? QColor(255, 255, 255, 90) : Qt::white;
    p.setPen(QPen(c, 1.6, Qt::SolidLine, Qt::RoundCap));
    QPointF m = r.center();
    if (close) {
      p.drawLine(m + QPointF(-5, -5), m + QPointF(5, 5));
      p.drawLine(m + QPointF(-5, 5), m + QPointF(5, -5));
    } else {
      // Minimise is a single horizontal stroke 4 pixels below the centre.
      p.drawLine(m + QPointF(-6, 4), m + QPointF(6, 4));
    }
  });
}

void DrawMainBackground() {
  // Every coordinate in this function is an absolute pixel of the 805 x 546 picture.
  QImage image = Canvas(805, 546, kBody);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  HeaderBand(p, QRectF(0, 0, 805, 40));
  Mark(p, QRectF(12, 8, 24, 24));
  Wordmark(p, QPointF(44, 27), 17, true);
  Text(p, QPointF(290, 26), "SWF to animated GIF and picture series", 11, QColor(0xb9, 0xc6, 0xda));

  // Left: file row, preview, playback and timeline.
  Card(p, QRectF(12, 46, 502, 438));
  Text(p, QPointF(30, 73), "SWF file:", 12, kText, true);
  p.setPen(QPen(kCardLine, 1)), p.setBrush(Qt::white);
  p.drawRoundedRect(QRectF(104.5, 54.5, 276, 29), 3, 3);
  p.fillRect(QRectF(26, 89, 484, 324), QColor(0x11, 0x16, 0x20));
  p.setPen(QPen(QColor(0x0b, 0x0f, 0x16), 1)), p.setBrush(Qt::NoBrush);
  p.drawRect(QRectF(27.5, 90.5, 481, 321));
  // The playback panel ground 0xf1f3f6 is also the ground of the playback button strips and of
  // every timeline part, so all of them share one colour.
  p.fillRect(QRectF(13, 414, 500, 69), QColor(0xf1, 0xf3, 0xf6));
  p.setPen(QPen(kCardLine, 1)), p.drawLine(QPointF(13, 413.5), QPointF(513, 413.5));
  p.setPen(QPen(QColor(0xd5, 0xdb, 0xe3), 1)), p.drawLine(QPointF(275.5, 420), QPointF(275.5, 476));
  // The labelled edits' grounds under the start and end frame fields.
  for (int x : {343, 451}) {
    p.setPen(QPen(kCardLine, 1)), p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(x + 0.5, 446.5, 48, 20), 2, 2);
  }

  // Right: movie information.
  Card(p, QRectF(516, 46, 277, 90));
  Text(p, QPointF(530, 66), "MOVIE INFORMATION", 10, kMuted, true);
  p.setPen(QPen(QColor(0xe0, 0xe4, 0xea), 1)), p.drawLine(QPointF(528, 74.5), QPointF(781, 74.5));

  // Right: output size and interpolation on the 243 ground, sampling on the 238 ground.
  Card(p, QRectF(516, 142, 277, 275), kGround243);
  // The square 238 fill paints over the card's rounded lower corners. The outline is drawn again
  // afterwards to restore them.
  p.fillRect(QRectF(517, 290, 275, 126), kGround238);
  p.setPen(QPen(kCardLine, 1)), p.drawLine(QPointF(517, 289.5), QPointF(792, 289.5));
  Text(p, QPointF(525, 305), "SAMPLING", 10, kMuted, true);
  p.setPen(QPen(kCardLine, 1)), p.setBrush(Qt::NoBrush);
  p.drawRoundedRect(QRectF(516.5, 142.5, 276, 274), 5, 5);

  // Right: effect and convert.
  Card(p, QRectF(516, 421, 277, 111));
  Text(p, QPointF(526, 477), "Mark a range,", 11, kMuted);
  Text(p, QPointF(526, 492), "choose a size,", 11, kMuted);
  Text(p, QPointF(526, 507), "then convert.", 11, kMuted);

  // Footer.
  Text(p, QPointF(318, 515), QString::fromUtf8("Gleamcast 3.1 \u00b7 SWF to GIF"), 11, kMuted);
  // Converting to RGB32 drops the alpha channel, which is fully opaque anyway because the canvas
  // starts filled with kBody.
  Save(image.convertToFormat(QImage::Format_RGB32), "main_background.png");
}

void DrawTimelineParts() {
  // A 219 x 15 track with a rounded groove and eleven ticks. They start at x 6.5 and step 20.7, so
  // the last tick sits at 213.5.
  QImage strip = Canvas(219, 15, QColor(0xf1, 0xf3, 0xf6));
  {
    QPainter p(&strip);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0xb6, 0xbf, 0xcb), 1)), p.setBrush(QColor(0xdc, 0xe1, 0xe8));
    p.drawRoundedRect(QRectF(3.5, 3.5, 212, 8), 4, 4);
    p.setPen(QPen(QColor(0xa3, 0xad, 0xba), 1));
    for (int i = 0; i <= 10; ++i) {
      const double x = 6.5 + i * 20.7;
      p.drawLine(QPointF(x, 12.5), QPointF(x, 14.5));
    }
  }
  Save(strip.convertToFormat(QImage::Format_RGB32), "timeline_strip.png");
  // One pixel column. Rows 4 to 6 are lighter and rows 7 to 11 are kAccent; the next two lines
  // overwrite rows 4 and 11 with a darker edge. Rows 0 to 3 and 12 to 14 keep the panel ground.
  QImage played = Canvas(1, 15, QColor(0xf1, 0xf3, 0xf6));
  for (int y = 4; y <= 11; ++y) played.setPixelColor(0, y, y < 7 ? QColor(0xff, 0xbf, 0x4d) : kAccent);
  played.setPixelColor(0, 4, QColor(0xd8, 0x8d, 0x12));
  played.setPixelColor(0, 11, QColor(0xd8, 0x8d, 0x12));
  Save(played.convertToFormat(QImage::Format_RGB32), "timeline_played.png");

  // Two 11 x 18 pentagons with their tip at (5.5, 17.5) and one white vertical stroke each. The
  // loop flag chooses the fill colour and the file name; the outline is that fill darkened by a
  // factor of 130.
  for (bool start : {true, false}) {
    QImage marker = Canvas(11, 18, QColor(0xf1, 0xf3, 0xf6));
    QPainter p(&marker);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor c = start ? QColor(0x2e, 0x9d, 0x5b) : QColor(0xd0, 0x45, 0x3a);
    QPolygonF shape{{0.5, 0.5}, {10.5, 0.5}, {10.5, 11}, {5.5, 17.5}, {0.5, 11}};
    p.setPen(QPen(c.darker(130), 1)), p.setBrush(c), p.drawPolygon(shape);
    p.setPen(QPen(Qt::white, 1.2));
    p.drawLine(QPointF(5.5, 3.5), QPointF(5.5, 9.5));
    Save(marker.convertToFormat(QImage::Format_RGB32), start ? "marker_start.png" : "marker_end.png");
  }
  // Four rows: a lighter top row, two kAccent rows left from the canvas fill, and a kAccentDark
  // bottom row.
  QImage bar = Canvas(195, 4, kAccent);
  {
    QPainter p(&bar);
    p.fillRect(QRectF(0, 0, 195, 1), QColor(0xff, 0xc8, 0x60));
    p.fillRect(QRectF(0, 3, 195, 1), kAccentDark);
  }
  Save(bar.convertToFormat(QImage::Format_RGB32), "work_bar.png");
}

void DrawMainButtons() {
  const QColor panel(0xf1, 0xf3, 0xf6);
  // The playback buttons are 34 x 31 on the panel ground. The two header buttons differ in width:
  // 39 for minimise and 49 for exit.
  Save(IconButton(34, 31, PlayGlyph, panel), "button_play.png");
  Save(IconButton(34, 31, PauseGlyph, panel), "button_pause.png");
  Save(IconButton(34, 31, StopGlyph, panel), "button_stop.png");
  Save(IconButton(
           34, 31, [](QPainter& p, QRectF r, QColor c) { StepGlyph(p, r, c, false); }, panel),
       "button_prev.png");
  Save(IconButton(
           34, 31, [](QPainter& p, QRectF r, QColor c) { StepGlyph(p, r, c, true); }, panel),
       "button_next.png");
  Save(IconButton(34, 31, CameraGlyph, panel), "button_capture.png");
  Save(HeaderButton(39, 27, false), "button_minimise.png");
  Save(HeaderButton(49, 27, true), "button_exit.png");
  Save(TextButton(67, 21, "Help", kBody, false, 11), "button_help.png");
  Save(TextButton(67, 21, "About", kBody, false, 11), "button_about.png");
  Save(TextButton(67, 21, "Home", kBody, false, 11), "button_home.png");
  Save(TextButton(67, 21, "E-mail", kBody, false, 11), "button_email.png");
  Save(TextButton(67, 31, "Open...", kCard, true, 12), "button_open.png");
  Save(TextButton(66, 25, "Effects...", kCard, false, 11), "button_effects.png");
  // A 93 x 44 accent button. The spark is centred 19 and 22 pixels into the cell, and the text
  // starts 28 pixels in, vertically centred.
  Save(Strip(93, 44,
             [](QPainter& p, QRectF r, State s) {
               p.fillRect(r, kCard);
               ButtonFace(p, r, s, true);
               QRectF inner = r;
               if (s == kPressed) inner.translate(0, 1);
               Spark(p, inner.topLeft() + QPointF(19, 22), 7, GlyphColour(s, true));
               p.setFont(Font(14, true));
               p.setPen(GlyphColour(s, true));
               p.drawText(inner.adjusted(28, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, "Convert");
             }),
       "button_run.png");
  // The close button of the dialogs, drawn on their header band.
  Save(Strip(56, 22,
             [](QPainter& p, QRectF r, State s) {
               // A 34-tall band drawn from y -1 puts its accent line at rows 32 and 33, outside
               // this 22-pixel cell.
               HeaderBand(p, QRectF(r.left(), -1, r.width(), 34));  // the dialog's band, seen from top 1
               if (s == kHover || s == kPressed) {
                 p.setPen(Qt::NoPen);
                 p.setBrush(s == kHover ? QColor(0xd6, 0x3f, 0x35) : QColor(0xa8, 0x2c, 0x24));
                 p.drawRoundedRect(r.adjusted(1, 1, -1, -1), 3, 3);
               }
               p.setPen(QPen(s == kDisabled ? QColor(255, 255, 255, 90) : Qt::white, 1.5, Qt::SolidLine,
                             Qt::RoundCap));
               const QPointF m = r.center();
               p.drawLine(m + QPointF(-4, -4), m + QPointF(4, 4));
               p.drawLine(m + QPointF(-4, 4), m + QPointF(4, -4));
             }),
       "button_close.png");
}

// The dialog buttons: 75 x 29 cells, one row per button, columns normal, hover,
// pressed, disabled. Rows by top edge: 0 Start, 29 Stop, 58 Ok, 87 Cancel, 116 Browse,
// 145 Open, 174 Yes all, 203 No, 232 Yes.
void DrawButtonSheet() {
  // The sheet is 4 x 75 = 300 wide and 9 x 29 = 261 tall. A cell's top-left is (state x 75, row x
  // 29), so the pressed "Cancel" cell starts at (150, 87).
  const QStringList rows{"Start", "Stop", "Ok", "Cancel", "Browse...", "Open", "Yes all", "No", "Yes"};
  QImage sheet = Canvas(300, 261, kGround243);
  QPainter p(&sheet);
  p.setRenderHint(QPainter::Antialiasing);
  for (int row = 0; row < rows.size(); ++row) {
    // Exact text matches, so "Yes all" gets a light face while "Yes" gets an accent face.
    const bool accent = rows[row] == "Ok" || rows[row] == "Start" || rows[row] == "Yes";
    for (int s = 0; s < 4; ++s) {
      QRectF r(s * 75, row * 29, 75, 29);
      // The face is inset a pixel, but the label is centred in the whole cell.
      ButtonFace(p, r.adjusted(1, 1, -1, -1), static_cast<State>(s), accent);
      QRectF inner = r;
      if (s == kPressed) inner.translate(0, 1);
      p.setFont(Font(12, true));
      p.setPen(GlyphColour(static_cast<State>(s), accent));
      p.drawText(inner, Qt::AlignCenter, rows[row]);
    }
  }
  Save(sheet.convertToFormat(QImage::Format_RGB32), "button_sheet.png");
}

// The frame shared by the confirm, about, picker and conversion backgrounds: a ground, a 34-pixel
// band with a 20-pixel mark and a white title on baseline 22, and a 1-pixel outline on the
// outermost pixels.
void DialogFrame(QPainter& p, int w, int h, const QString& title) {
  p.fillRect(QRectF(0, 0, w, h), kGround243);
  HeaderBand(p, QRectF(0, 0, w, 34));
  Mark(p, QRectF(10, 7, 20, 20));
  Text(p, QPointF(38, 22), title, 13, Qt::white, true);
  p.setPen(QPen(kCardLine, 1)), p.setBrush(Qt::NoBrush);
  p.drawRect(QRectF(0.5, 0.5, w - 1, h - 1));
}

void DrawSureBackground() {
  QImage image = Canvas(380, 218, kGround243);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  DialogFrame(p, 380, 218, "Gleamcast");
  // An information badge left of the message.
  QRadialGradient g(QPointF(34, 82), 18);
  g.setColorAt(0, QColor(0xff, 0xc8, 0x5a));
  g.setColorAt(1, kAccentDark);
  p.setPen(Qt::NoPen), p.setBrush(g), p.drawEllipse(QPointF(36, 86), 16, 16);
  p.setPen(QPen(Qt::white, 3, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(36, 84), QPointF(36, 94));
  p.setBrush(Qt::white), p.setPen(Qt::NoPen), p.drawEllipse(QPointF(36, 78), 2, 2);
  // The lower band runs from y 136 to 217 inside the outline, under a separator line at 135.5.
  p.fillRect(QRectF(1, 136, 378, 81), QColor(0xe6, 0xe9, 0xee));
  p.setPen(QPen(kCardLine, 1)), p.drawLine(QPointF(1, 135.5), QPointF(379, 135.5));
  p.setPen(QPen(kCardLine, 1)), p.setBrush(Qt::NoBrush), p.drawRect(QRectF(0.5, 0.5, 379, 217));
  Save(image.convertToFormat(QImage::Format_RGB32), "sure_background.png");
}

void DrawAboutBackground() {
  // The size matches Tabout_form's kWidth and kHeight, 417 x 255.
  QImage image = Canvas(417, 255, kGround243);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  DialogFrame(p, 417, 255, "About Gleamcast");
  Mark(p, QRectF(24, 54, 56, 56));
  Text(p, QPointF(96, 82), "Gleamcast", 26, kNavy, true);
  Text(p, QPointF(97, 104), "SWF to animated GIF converter", 13, kMuted);
  // Only the caption "Version" is painted; no version number is drawn here.
  Text(p, QPointF(310, 104), "Version", 13, kMuted);
  p.setPen(QPen(QColor(0xd5, 0xdb, 0xe3), 1)), p.drawLine(QPointF(24, 124.5), QPointF(393, 124.5));
  Text(p, QPointF(24, 146), "Plays Flash movies with its own player and turns a marked", 12, kText);
  Text(p, QPointF(24, 162), "stretch of frames into an animated GIF or a picture series.", 12, kText);
  Text(p, QPointF(24, 236), QString::fromUtf8("\u00a9 The Gleamcast developers. Free software."), 11, kMuted);
  Save(image.convertToFormat(QImage::Format_RGB32), "about_background.png");
}

void DrawSplash() {
  QImage image = Canvas(400, 220, kNavy);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient g(0, 0, 400, 220);
  g.setColorAt(0, kNavyLight);
  g.setColorAt(1, QColor(0x12, 0x1c, 0x2f));
  p.fillRect(image.rect(), g);
  // A film strip running into a row of frames: movie in, pictures out.
  p.setPen(Qt::NoPen);
  // Seven rounded frames 30 pixels apart, with alpha rising from 18 to 54 so they grow more
  // visible to the right.
  for (int i = 0; i < 7; ++i) {
    const double x = 190 + i * 30;
    p.setBrush(QColor(255, 255, 255, 18 + i * 6));
    p.drawRoundedRect(QRectF(x, 150, 24, 18), 3, 3);
  }
  // Three sparks with radii 6, 5 and 4 and alpha 200, 150 and 100. Their y alternates 56, 72, 56.
  for (int i = 0; i < 3; ++i)
    Spark(p, QPointF(330 + i * 22, 56 + (i % 2) * 16), 6 - i, QColor(255, 210, 120, 200 - 50 * i));
  Mark(p, QRectF(32, 46, 64, 64));
  Text(p, QPointF(112, 88), "Gleamcast", 40, Qt::white, true);
  Text(p, QPointF(114, 112), "SWF to animated GIF converter", 15, QColor(0xc9, 0xd4, 0xe6));
  p.fillRect(QRectF(0, 186, 400, 34), QColor(0, 0, 0, 70));
  Text(p, QPointF(32, 208), "Version 3.1", 12, kAccent, true);
  Text(p, QPointF(250, 208), "Loading the player...", 12, QColor(0xc9, 0xd4, 0xe6));
  // The ".jpg" name makes Save use quality 92.
  Save(image.convertToFormat(QImage::Format_RGB32), "splash.jpg");
}

// Twelve 32 x 32 effect icons, in the picker's tag order, each a small landscape
// filtered the way its effect filters a frame.
QImage Landscape() {
  // Not filled first; the sky gradient that follows covers every pixel.
  QImage image(32, 32, QImage::Format_RGB32);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient sky(0, 0, 0, 32);
  sky.setColorAt(0, QColor(0x4f, 0x9c, 0xe8));
  sky.setColorAt(1, QColor(0xbf, 0xe3, 0xff));
  p.fillRect(image.rect(), sky);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0xff, 0xc8, 0x3c)), p.drawEllipse(QPointF(23, 9), 5, 5);
  p.setBrush(QColor(0x3c, 0x9a, 0x4a));
  p.drawPolygon(QPolygonF{{0, 32}, {0, 22}, {10, 14}, {19, 23}, {25, 18}, {32, 24}, {32, 32}});
  p.setBrush(QColor(0xd8, 0x4a, 0x3a)), p.drawRect(QRectF(5, 24, 7, 6));
  return image;
}

QImage Filtered(const QString& effect) {
  // Two passes. The per-pixel pass handles colour effects and the neighbourhood pass handles
  // Emboss, Blur and Sharpen. "None" matches no branch and keeps the plain landscape inside its
  // frame.
  QImage image = Landscape();
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) {
      QColor c = image.pixelColor(x, y);
      // The weights add up to 256, so shifting right by 8 gives a weighted average in 0 to 255;
      // white gives (255 x 256) >> 8 = 255.
      const int grey = (c.red() * 77 + c.green() * 151 + c.blue() * 28) >> 8;
      if (effect == "Black/White") c = grey > 140 ? Qt::white : Qt::black;
      if (effect == "GrayScale") c = QColor(grey, grey, grey);
      if (effect == "Invert") c = QColor(255 - c.red(), 255 - c.green(), 255 - c.blue());
      if (effect == "Noise") {
        // The sum is never negative here, so % 61 gives 0 to 60 and n ranges from -30 to 30. At
        // (1, 0), 7919 % 61 = 50, so n = 20.
        const int n = ((x * 7919 + y * 104729) % 61) - 30;
        c = QColor(std::clamp(c.red() + n, 0, 255), std::clamp(c.green() + n, 0, 255),
                   std::clamp(c.blue() + n, 0, 255));
      }
      if (effect == "Brighten") {
        // Screen blend with white at the pixel's own value: v = 128 gives 255 - 127 x 127 / 255 =
        // 192, while 0 stays 0 and 255 stays 255.
        auto screen = [](int v) { return 255 - (255 - v) * (255 - v) / 255; };
        c = QColor(screen(c.red()), screen(c.green()), screen(c.blue()));
      }
      if (effect == "Red") c = QColor(c.red(), 0, 0);
      if (effect == "Green") c = QColor(0, c.green(), 0);
      if (effect == "Blue") c = QColor(0, 0, c.blue());
      image.setPixelColor(x, y, c);
    }
  }
  if (effect == "Emboss" || effect == "Blur" || effect == "Sharpen") {
    // Reads come from this copy, so every output pixel uses unfiltered neighbours even though
    // image is being written. The loops skip the outer row and column of pixels, which keep their
    // first-pass colour.
    const QImage source = image;
    for (int y = 1; y < 31; ++y) {
      for (int x = 1; x < 31; ++x) {
        int v[3] = {0, 0, 0};
        for (int ch = 0; ch < 3; ++ch) {
          auto at = [&](int dx, int dy) {
            const QColor q = source.pixelColor(x + dx, y + dy);
            return ch == 0 ? q.red() : ch == 1 ? q.green() : q.blue();
          };
          // Equal left and right neighbours give 128; the three channels are averaged into one
          // grey below.
          if (effect == "Emboss") v[ch] = std::clamp(128 + at(1, 0) - at(-1, 0), 0, 255);
          // Four diagonal neighbours plus the centre weighted 4, divided by the total weight of 8.
          if (effect == "Blur") v[ch] = (at(-1, -1) + at(1, 1) + at(-1, 1) + at(1, -1) + 4 * at(0, 0)) / 8;
          // Twice the centre minus the mean of two diagonal neighbours, clamped to 0 to 255.
          if (effect == "Sharpen") v[ch] = std::clamp(2 * at(0, 0) - (at(-1, -1) + at(1, 1)) / 2, 0, 255);
        }
        if (effect == "Emboss") {
          const int g = (v[0] + v[1] + v[2]) / 3;
          v[0] = v[1] = v[2] = g;
        }
        image.setPixelColor(x, y, QColor(v[0], v[1], v[2]));
      }
    }
  }
  QPainter p(&image);
  // A translucent 1-pixel outline over the edge pixels, drawn last so it sits on top of every
  // effect.
  p.setPen(QPen(QColor(0, 0, 0, 90), 1));
  p.setBrush(Qt::NoBrush);
  p.drawRect(QRectF(0.5, 0.5, 31, 31));
  return image;
}

// The list index is the effect's tag, and it also numbers the output files.
const QStringList kEffects{"None",    "Black/White", "GrayScale", "Emboss", "Invert", "Blur",
                           "Sharpen", "Noise",       "Brighten",  "Red",    "Green",  "Blue"};

void DrawEffectIcons() {
  for (int tag = 0; tag < kEffects.size(); ++tag) {
    // The tag is padded to two digits, so tag 7 writes effect_07.png.
    Save(Filtered(kEffects[tag]), QString("effect_%1.png").arg(tag, 2, 10, QChar('0')));
  }
}

// The effect picker: its background (214 x 544) and one 192 x 40 button strip per effect.
void DrawPicker() {
  QImage image = Canvas(214, 544, kGround243);
  {
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    DialogFrame(p, 214, 544, "Effects");
  }
  Save(image.convertToFormat(QImage::Format_RGB32), "picker_background.png");
  for (int tag = 0; tag < kEffects.size(); ++tag) {
    // Filtered once per effect outside the lambda and captured by reference, so all four frames
    // reuse the same icon.
    const QImage icon = Filtered(kEffects[tag]);
    Save(Strip(192, 40,
               [&](QPainter& p, QRectF r, State s) {
                 p.fillRect(r, kGround243);
                 // Insetting the face 2 pixels vertically leaves a 2-pixel ground margin above and
                 // below. The 32-pixel icon drawn 4 pixels down is centred in the 40-pixel cell.
                 ButtonFace(p, r.adjusted(1, 2, -1, -2), s);
                 QRectF inner = r;
                 if (s == kPressed) inner.translate(0, 1);
                 // Only the icon is dimmed for disabled; opacity is set back to 1 before the text,
                 // and the label uses the disabled glyph colour instead.
                 p.setOpacity(s == kDisabled ? 0.4 : 1.0);
                 p.drawImage(QPointF(inner.left() + 8, inner.top() + 4), icon);
                 p.setOpacity(1);
                 p.setFont(Font(13, true));
                 p.setPen(GlyphColour(s));
                 p.drawText(inner.adjusted(50, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, kEffects[tag]);
               }),
         QString("picker_effect_%1.png").arg(tag, 2, 10, QChar('0')));
  }
}

// The conversion dialog: its background (476 x 346) with the section captions and a
// card behind the start button, the 84 x 84 start button and the 20 x 20 folder button.
void DrawRunDialog() {
  QImage image = Canvas(476, 346, kGround243);
  {
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    DialogFrame(p, 476, 346, "Convert");
    p.setPen(QPen(QColor(0xd5, 0xdb, 0xe3), 1));
    // Two separator lines, at y 99.5 and 141.5, across the dialog.
    p.drawLine(QPointF(16, 99.5), QPointF(460, 99.5));
    p.drawLine(QPointF(16, 141.5), QPointF(460, 141.5));
    Card(p, QRectF(14, 158, 100, 160), QColor(0xe6, 0xe9, 0xee));
    p.setFont(Font(11, true));
    p.setPen(kMuted);
    p.drawText(QRectF(14, 268, 100, 40), Qt::AlignCenter, "Start the\nconversion");
  }
  Save(image.convertToFormat(QImage::Format_RGB32), "run_background.png");
  const QColor ground(0xe6, 0xe9, 0xee);
  Save(Strip(84, 84,
             [&](QPainter& p, QRectF r, State s) {
               p.fillRect(r, ground);
               // A 4-pixel inset gives a 76-pixel disc. The gradient centre sits 8 left and 10 up
               // from the disc centre, with radius 0.7 x 76 = 53.2.
               QRectF disc = r.adjusted(4, 4, -4, -4);
               if (s == kPressed) disc.translate(0, 1);
               QRadialGradient g(disc.center() - QPointF(8, 10), disc.width() * 0.7);
               const bool off = s == kDisabled;
               // Disabled uses greys for both stops. Hover lightens only the inner stop, and
               // pressed darkens only the outer stop.
               g.setColorAt(0, off           ? QColor(0xe2, 0xe5, 0xea)
                               : s == kHover ? QColor(0xff, 0xd2, 0x7a)
                                             : QColor(0xff, 0xc2, 0x4a));
               g.setColorAt(1, off             ? QColor(0xc3, 0xc8, 0xd0)
                               : s == kPressed ? QColor(0xa8, 0x63, 0x00)
                                               : kAccentDark);
               p.setPen(QPen(off ? QColor(0xb5, 0xbb, 0xc4) : QColor(0xa8, 0x63, 0x00), 1.5));
               p.setBrush(g);
               p.drawEllipse(disc);
               // The spark is centred 8 pixels above the disc centre, and the label sits in an
               // 18-pixel band starting 8 pixels below it.
               Spark(p, disc.center() - QPointF(0, 8), 13, off ? QColor(255, 255, 255, 150) : Qt::white);
               p.setFont(Font(13, true));
               p.setPen(off ? QColor(255, 255, 255, 150) : QColor(Qt::white));
               p.drawText(QRectF(disc.left(), disc.center().y() + 8, disc.width(), 18), Qt::AlignCenter,
                          "Start");
             }),
       "button_start.png");
  // IconButton hands the glyph the 18 x 18 area inside the face, so the folder body is 12 x 8 with
  // a 5 x 2 tab above its left end. The body is filled with the glyph colour at alpha 60.
  Save(IconButton(
           20, 20,
           [](QPainter& p, QRectF r, QColor c) {
             // A folder: a tab and a body.
             QRectF body(r.left() + 3, r.top() + 6, r.width() - 6, r.height() - 10);
             p.setPen(QPen(c, 1));
             p.setBrush(QColor(c.red(), c.green(), c.blue(), 60));
             p.drawRect(QRectF(body.left(), body.top() - 2, 5, 2));
             p.drawRect(body);
           },
           kGround243),
       "button_folder.png");
}

}  // namespace

// The arrows of the spin boxes and combo boxes: small filled triangles, drawn at twice
// the size and scaled down by the style for crisp edges on any screen.
void DrawArrows() {
  for (const bool up : {true, false}) {
    for (const bool enabled : {true, false}) {
      // Left transparent and saved without converting to RGB32, so only the triangle is opaque.
      QImage image = Canvas(14, 8);
      QPainter p(&image);
      p.setRenderHint(QPainter::Antialiasing);
      p.setPen(Qt::NoPen);
      p.setBrush(enabled ? kNavyLight : QColor(0x9a, 0xa3, 0xaf));
      const QPolygonF triangle = up ? QPolygonF({QPointF(1, 7.5), QPointF(13, 7.5), QPointF(7, 0.5)})
                                    : QPolygonF({QPointF(1, 0.5), QPointF(13, 0.5), QPointF(7, 7.5)});
      p.drawPolygon(triangle);
      // Ends painting before Save reads the image; otherwise the painter would stay active on it
      // until the end of the loop body.
      p.end();
      // The two-string arg fills %1 and %2, giving arrow_up, arrow_up_disabled, arrow_down and
      // arrow_down_disabled.
      Save(image, QString("arrow_%1%2.png").arg(up ? "up" : "down", enabled ? "" : "_disabled"));
    }
  }
}

int main(int argc, char** argv) {
  // Set before QGuiApplication is built so that no display is needed. The application object still
  // has to exist for the fonts and text drawing.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  // A wrong argument count exits with 2 before any file is written.
  if (argc != 2) {
    std::fprintf(stderr, "usage: generate_art <output folder>\n");
    return 2;
  }
  g_out = QString::fromLocal8Bit(argv[1]);
  // Creates any missing parent folders too; its result is not checked, and a failure shows up as
  // FAILED lines from Save.
  QDir().mkpath(g_out);
  // Each Draw function writes its own files and shares only g_out, so their order affects nothing
  // but the order of the printed lines.
  DrawMainBackground();
  DrawTimelineParts();
  DrawMainButtons();
  DrawButtonSheet();
  DrawSureBackground();
  DrawAboutBackground();
  DrawSplash();
  DrawEffectIcons();
  DrawPicker();
  DrawRunDialog();
  DrawArrows();
  return 0;
}
