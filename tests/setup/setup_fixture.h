/*
 * Gives each wizard test a fresh TForm1 built over fakes: a four-item payload of small text blobs,
 * a shell-open handler that only records its target in opened_, FakeMessageBoxes for prompts, and
 * an admin_ flag read through a lambda. SetUp installs the fakes before building the form, and
 * TearDown clears the handler and the payload registry so no later test inherits them.
 * GoToReadyPage drives the usual clicks up to the ready page, and Documents and Applications give
 * the paths the tests expect under the private home.
 */
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/payload.h"
#include "platform/shell_open.h"
#include "platform/text_file.h"
#include "setup/setup_wizard.h"
#include "tests/platform/scoped_home.h"
#include "tests/setup/fake_message_boxes.h"
#include "tests/setup/qt_application.h"

namespace gleam::setup {

// A wizard in a private home, with a small fake payload, recorded message boxes, an
// administrator flag the test sets, and shell opens recorded instead of performed.
class SetupFixture : public ::testing::Test {
 protected:
  static inline const std::string kHelp = "<html>help</html>";
  static inline const std::string kConverter = "#!/bin/sh\necho converter\n";
  static inline const std::string kUninstaller = "#!/bin/sh\necho uninstaller\n";
  static inline const std::string kSetupIni = "; initial\r\n";

  // The payload and the handler go in before the form is built. The admin lambda reads admin_ at
  // each call, so a test may change admin_ after construction and later steps see the new value.
  void SetUp() override {
    RegisterFullPayload();
    platform::SetShellOpenHandler([this](const QString& target) {
      opened_.push_back(target.toStdString());
      return true;
    });
    form_ = std::make_unique<TForm1>(SetupContext{&boxes_, [this] { return admin_; }});
  }
  void TearDown() override {
    platform::SetShellOpenHandler({});
    platform::RegisterPayloadItems({});
  }

  // The span points into the string's own storage, so it stays valid only while that string lives;
  // the static constants last for the whole program.
  static std::span<const std::byte> Bytes(const std::string& text) {
    return {reinterpret_cast<const std::byte*>(text.data()), text.size()};
  }
  static void RegisterFullPayload() {
    platform::RegisterPayloadItems({{"1A", "A1", Bytes(kHelp)},
                                    {"2A", "A2", Bytes(kConverter)},
                                    {"3A", "A3", Bytes(kUninstaller)},
                                    {"4A", "A4", Bytes(kSetupIni)}});
  }

  // Clicks through to the ready page with `folder` typed into the destination box.
  void GoToReadyPage(const std::string& folder, bool desktop_icon = true) {
    form_->Button1Click();
    // setChecked does not emit clicked, so the click handler is called by hand.
    form_->RadioButton1->setChecked(true);
    form_->RadioButton1Click();
    form_->Button13Click();
    form_->Edit1->setText(QString::fromStdString(folder));
    form_->Button3Click();
    form_->CheckBox1->setChecked(desktop_icon);
    form_->Button7Click();
    ASSERT_EQ(form_->current_page(), form_->Panel4);
  }

  std::string Documents() const { return home_.home().string() + "/Documents/Tarnwell Gleamcast Converter"; }
  std::string Applications() const {
    return home_.home().string() + "/.local/share/applications/Tarnwell Gleamcast Converter/";
  }

  // Declared before form_, so the private home outlives the wizard when members are destroyed in
  // reverse order.
  testing::ScopedHome home_;
  testing::FakeMessageBoxes boxes_;
  bool admin_ = false;
  std::vector<std::string> opened_;
  std::unique_ptr<TForm1> form_;
};

}  // namespace gleam::setup
