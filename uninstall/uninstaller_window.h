#pragma once

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/ui/message_boxes.h"

namespace gleam::uninstall {

// What the uninstaller needs of its surroundings; tests replace the parts they control.
struct UninstallContext {
  std::filesystem::path own_executable;
  platform::MessageBoxes* boxes = nullptr;
  // True while the converter runs (default: a process whose program name holds "Gleamcast").
  std::function<bool()> converter_running;
  // Starts a program detached in the given folder; false when it could not be started.
  // In an unattended run it waits for the program to end, and is true only when it ended
  // with status 0.
  std::function<bool(const std::filesystem::path& program, const std::filesystem::path& folder)>
      start_program;
  // An unattended run (GLEAMCAST_UNATTENDED=1): nobody is there to read a web page, and the
  // caller learns the result from the exit status.
  bool unattended = false;
};

// The installed program acts as launcher; its temporary copy, started under the name
// "TarnwellUtemp", as remover.
inline constexpr const char* kTemporaryFolderPrefix = "gleamcast-uninstall-";
enum class Role { Launcher, Remover };
Role RoleOf(const std::filesystem::path& own_executable);

// The real process check and program start.
UninstallContext DefaultContext(platform::MessageBoxes* boxes);

// The uninstaller's window and its two roles.
class TForm1 : public QWidget {
  Q_OBJECT

 public:
  static constexpr const char* kApplicationTitle = "GLEAMCAST Uninstall";

  explicit TForm1(UninstallContext context, QWidget* parent = nullptr);

  // Start-up in the role the program file's name selects. Afterwards ended() tells whether
  // the program is done without opening the window.
  void FormCreate();
  void Timer1Timer();

  bool ended() const { return ended_; }
  // The exit status of the program: 0 unless an unattended launcher's remover failed.
  int exit_status() const { return exit_status_; }
  bool cancelled() const { return cancelled_; }
  bool converter_running() const { return converter_running_; }
  // The private folder the launcher copied itself into (empty before that).
  const std::filesystem::path& temporary_folder() const { return temporary_folder_; }
  QTimer* timer() { return &Timer1; }

 protected:
  void showEvent(QShowEvent* event) override;  // FormShow

 private:
  void BuildPage();
  void RunLauncher();
  void RunRemover();
  void RemoveEverything();
  void End();
  void Wait(int milliseconds);
  // The remover's last act: its own private temporary folder goes, with the copy of the
  // program and of the list the launcher put there.
  void RemoveOwnTemporaryFolder();

  UninstallContext context_;
  std::vector<std::string> list_;
  bool cancelled_ = false;
  bool converter_running_ = false;
  bool ended_ = false;
  int exit_status_ = 0;
  std::filesystem::path temporary_folder_;

  QTimer Timer1;
  QLabel* path_label_ = nullptr;
  QProgressBar* ProgressBar1 = nullptr;
};

}  // namespace gleam::uninstall
