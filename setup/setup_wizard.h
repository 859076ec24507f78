#pragma once

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTextEdit>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "platform/ui/message_boxes.h"

namespace gleam::setup {

// What the wizard needs of its surroundings; tests replace the parts they control.
struct SetupContext {
  platform::MessageBoxes* boxes = nullptr;
  std::function<bool()> is_admin;  // default: the superuser counts as administrator
};

// The installer's wizard window: seven pages, one shown at a time, and the install step.
class TForm1 : public QWidget {
  Q_OBJECT

 public:
  static constexpr const char* kApplicationTitle = "Setup-Tarnwell Gleamcast";

  explicit TForm1(SetupContext context, QWidget* parent = nullptr);

  // Handlers, by the window's event names.
  void FormCreate();
  void Button1Click();  // welcome: Next
  void RadioButton1Click();
  void RadioButton2Click();
  void Button13Click();  // licence: Next
  void Button17Click();  // licence: Back
  void Button5Click();   // destination: Browse
  void Button3Click();   // destination: Next
  void Button6Click();   // destination: Back
  void Button7Click();   // tasks: Next
  void Button10Click();  // tasks: Back
  void Button9Click();   // ready: Install
  void Button12Click();  // ready: Back
  void Button2Click();   // Cancel on the welcome and licence pages
  void Button4Click();   // Cancel on the destination page
  void Button8Click();   // Cancel on the tasks page
  void Button11Click();  // Cancel on the ready page
  void Button15Click();  // finish: Finish

  QWidget* current_page() const { return current_page_; }
  bool ended() const { return ended_; }
  // The folder the last install step wrote to, ending in "/".
  const std::string& install_dir() const { return install_dir_; }

  // Pages.
  QWidget* Panel1 = nullptr;
  QWidget* Panel1_5 = nullptr;
  QWidget* Panel2 = nullptr;
  QWidget* Panel3 = nullptr;
  QWidget* Panel4 = nullptr;
  QWidget* Panel5 = nullptr;
  QWidget* Panel6 = nullptr;
  // Controls the handlers read and write.
  QTextEdit* Memo1 = nullptr;
  QRadioButton* RadioButton1 = nullptr;  // "I accept the agreement"
  QRadioButton* RadioButton2 = nullptr;  // "I don't accept the agreement"
  QLineEdit* Edit1 = nullptr;
  QCheckBox* CheckBox1 = nullptr;  // "Create a desktop icon"
  QLabel* ready_destination = nullptr;
  QLabel* ready_desktop_icon = nullptr;
  QLabel* installing_file = nullptr;
  QProgressBar* ProgressBar1 = nullptr;
  QCheckBox* CheckBox2 = nullptr;  // "Launch Tarnwell Gleamcast Converter"
  QPushButton* Button1 = nullptr;
  QPushButton* Button2 = nullptr;
  QPushButton* Button3 = nullptr;
  QPushButton* Button4 = nullptr;
  QPushButton* Button5 = nullptr;
  QPushButton* Button6 = nullptr;
  QPushButton* Button7 = nullptr;
  QPushButton* Button8 = nullptr;
  QPushButton* Button9 = nullptr;
  QPushButton* Button10 = nullptr;
  QPushButton* Button11 = nullptr;
  QPushButton* Button12 = nullptr;
  QPushButton* Button13 = nullptr;
  QPushButton* Button14 = nullptr;  // installing: Cancel, no action
  QPushButton* Button15 = nullptr;
  QPushButton* Button16 = nullptr;  // licence: Cancel
  QPushButton* Button17 = nullptr;

 protected:
  void closeEvent(QCloseEvent* event) override;  // FormCloseQuery

 private:
  void BuildPages();
  void ShowPage(QWidget* page);
  bool AskExit();
  void EndInstaller();

  // The install step (install_step.cpp).
  void RunInstallStep(const std::string& folder);
  void FolderFailure();
  bool PayloadFailure();
  void InstallIcons(std::vector<std::string>& list);
  void StartMenuStep(std::vector<std::string>& list);
  void WriteRegistration();
  void SetDestination(const std::string& folder);

  SetupContext context_;
  QWidget* current_page_ = nullptr;
  bool ended_ = false;
  bool close_confirmed_ = false;
  bool payload_retry_used_ = false;
  std::string install_dir_;
  std::string program_files_suffix;
};

}  // namespace gleam::setup
