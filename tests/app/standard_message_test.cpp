#include "converter/app/widgets/standard_message.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>

namespace gleam::app {
namespace {

// The standard boxes (the path hint, "Please input SWF file.", a failed capture) come in
// the program's look and centred over the window that shows them, wherever it is.
TEST(StandardMessage, StyledAndCentredOverItsWindow) {
  QWidget owner;
  for (const QRect place : {QRect(100, 50, 805, 546), QRect(20, 10, 805, 546)}) {
    owner.setGeometry(place);
    owner.show();
    QRect box_geometry;
    QString style, text, caption;
    QTimer::singleShot(50, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      ASSERT_NE(box, nullptr);
      box_geometry = box->frameGeometry();
      style = box->styleSheet();
      text = box->text();
      caption = box->windowTitle();
      box->accept();
    });
    ShowStandardMessage(&owner, QMessageBox::Information, QStringLiteral("Please input SWF file."));
    EXPECT_EQ(text, "Please input SWF file.");
    EXPECT_EQ(caption, QApplication::applicationName());
    EXPECT_EQ(style, StandardDialogStyle());
    const QRect over = owner.frameGeometry();
    EXPECT_NEAR(box_geometry.center().x(), over.center().x(), 1) << place.x();
    EXPECT_NEAR(box_geometry.center().y(), over.center().y(), 1) << place.x();
  }
}

}  // namespace
}  // namespace gleam::app
