#pragma once

#include <QLabel>
#include <QString>
#include <QTextLayout>

namespace gleam::app {

// A label for messages that may hold long file names: its text is broken into lines that
// fit its width, between words where it can and anywhere inside a word that is wider than
// a line (a path has no blanks to break at). Line breaks in the text are kept, and so are
// leading spaces. The label keeps its width and takes the height its lines need.
class TMessageLabel : public QLabel {
  Q_OBJECT

 public:
  explicit TMessageLabel(QWidget* parent = nullptr);

  // Sets the text and the width to wrap at, and sizes the label to the lines.
  void SetWrappedText(const QString& text, int width);
  // The height the text needs at `width`.
  int HeightFor(const QString& text, int width) const;
  // The lines the text is broken into at the label's width, as shown.
  QStringList Lines() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void Layout(QTextLayout& layout, const QString& text, int width) const;
};

}  // namespace gleam::app
