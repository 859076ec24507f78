#pragma once

#include <QDialog>
#include <QLabel>
#include <QString>

#include "converter/app/widgets/vell_button.h"
#include "converter/app/widgets/window_chrome.h"

namespace gleam::app {

// The about window: the product picture, the version and a link to the product page.
class Tabout_form : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kWidth = 417;
  static constexpr int kHeight = 255;

  explicit Tabout_form(const QString& home_page, QWidget* parent = nullptr);

  TBackgroundImage* Image1;
  QLabel* Label6;
  QLabel* Label4;
  QLabel* Label2;
  TVellButton* VellButton2;

  void Label2Click();
  void VellButton2Click();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace gleam::app
