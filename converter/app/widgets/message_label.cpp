/*
 * Lays out the label's text with QTextLayout at a given width, breaking between words or anywhere
 * inside a word wider than a line. The one Layout routine serves measuring the height, sizing the
 * label, listing the shown lines and painting, so what is measured always matches what is drawn.
 */
#include "converter/app/widgets/message_label.h"

#include <QPainter>
#include <QTextOption>
#include <cmath>

namespace gleam::app {
namespace {

// Turns each CR LF, then any lone CR, into LF, and each LF into a Unicode line separator, which
// QTextLayout treats as a forced break inside one paragraph; "a\r\nb\rc" becomes three lines.
QString WithLineSeparators(QString text) {
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QChar('\r'), QChar('\n'));
  text.replace(QChar('\n'), QChar::LineSeparator);
  return text;
}

}  // namespace

TMessageLabel::TMessageLabel(QWidget* parent) : QLabel(parent) {}

void TMessageLabel::Layout(QTextLayout& layout, const QString& text, int width) const {
  QTextOption option(Qt::AlignLeft);
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setText(WithLineSeparators(text));
  layout.setFont(font());
  layout.setTextOption(option);
  layout.beginLayout();
  qreal y = 0;
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    line.setLineWidth(width);
    line.setPosition(QPointF(0, y));
    y += line.height();
  }
  layout.endLayout();
}

int TMessageLabel::HeightFor(const QString& text, int width) const {
  QTextLayout layout;
  Layout(layout, text, width);
  // Rounded up so that a last line of fractional height is not clipped.
  return static_cast<int>(std::ceil(layout.boundingRect().height()));
}

void TMessageLabel::SetWrappedText(const QString& text, int width) {
  setText(text);
  // An empty text still gets one line's height.
  resize(width, std::max(HeightFor(text, width), fontMetrics().height()));
}

QStringList TMessageLabel::Lines() const {
  QTextLayout layout;
  Layout(layout, text(), width());
  QStringList lines;
  const QString shown = layout.text();
  for (int i = 0; i < layout.lineCount(); ++i) {
    const QTextLine line = layout.lineAt(i);
    // The separator that forced a break is dropped, so each listed line holds only visible text.
    lines << shown.mid(line.textStart(), line.textLength()).remove(QChar::LineSeparator);
  }
  return lines;
}

void TMessageLabel::paintEvent(QPaintEvent*) {
  QTextLayout layout;
  Layout(layout, text(), width());
  QPainter painter(this);
  painter.setPen(palette().color(QPalette::WindowText));
  layout.draw(&painter, QPointF(0, 0));
}

}  // namespace gleam::app
