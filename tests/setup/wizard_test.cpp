/*
 * Drives TForm1 page by page through its click handlers and checks what each step shows: the
 * licence gate, the default destination for ordinary and administrator users, browsing, the ready
 * summary, the exit question from every cancel path and from the close box, and whether Finish
 * starts the converter. Prompts and shell opens go to the fixture's fakes, so answers are queued
 * in boxes_.answers beforehand and results are read from boxes_.shown and opened_.
 */
#include <QApplication>
#include <QCloseEvent>
#include <QTimer>

#include "setup/install_folders.h"
#include "tests/setup/setup_fixture.h"

namespace gleam::setup {
namespace {

// The exact text every exit prompt must show, compared character for character.
const QString kExitQuestion = QStringLiteral(
    "Exit Setup is not complete\uFF0CIf you exit now, the program will not be installed.\r"
    "You may run setup again another time to complete the installed.\rExit Setup?");

using WizardTest = SetupFixture;

TEST_F(WizardTest, WindowAndFirstPage) {
  EXPECT_EQ(form_->windowTitle(), "Setup-Tarnwell Gleamcast Converter");
  EXPECT_EQ(form_->size(), QSize(494, 358));
  EXPECT_EQ(form_->current_page(), form_->Panel1);
  // Each other page starts hidden and is two pixels wider and taller than the 494 by 358 window.
  for (QWidget* page :
       {form_->Panel1_5, form_->Panel2, form_->Panel3, form_->Panel4, form_->Panel5, form_->Panel6}) {
    EXPECT_TRUE(page->isHidden());
    EXPECT_EQ(page->size(), QSize(496, 360));
  }
}

TEST_F(WizardTest, LicenceNextWaitsForAcceptanceAndKeepsTheChoice) {
  form_->Button1Click();
  ASSERT_EQ(form_->current_page(), form_->Panel1_5);
  // The licence page opens on RadioButton2, so Button13 stays disabled until RadioButton1 is
  // clicked.
  EXPECT_TRUE(form_->RadioButton2->isChecked());
  EXPECT_FALSE(form_->Button13->isEnabled());
  EXPECT_TRUE(form_->Memo1->isReadOnly());
  EXPECT_FALSE(form_->Memo1->toPlainText().isEmpty());

  form_->RadioButton1->click();
  EXPECT_TRUE(form_->Button13->isEnabled());
  form_->RadioButton2->click();
  EXPECT_FALSE(form_->Button13->isEnabled());
  form_->RadioButton1->click();

  // Going back to the welcome page and forward again must keep the accepted choice.
  form_->Button17Click();
  EXPECT_EQ(form_->current_page(), form_->Panel1);
  form_->Button1Click();
  EXPECT_TRUE(form_->RadioButton1->isChecked());
  EXPECT_TRUE(form_->Button13->isEnabled());
}

TEST_F(WizardTest, DefaultFolderFollowsTheUsersRightsAndIsResetOnEveryNext) {
  struct Case {
    bool admin;
    std::string expected;
  };
  // The non-admin default sits under the private home's Documents, while the admin one is fixed
  // under /opt. Each case ends back on the welcome page, so the next case starts from Panel1.
  for (const Case& c : {Case{false, Documents()}, Case{true, "/opt/Tarnwell Gleamcast Converter"}}) {
    admin_ = c.admin;
    form_->Button1Click();
    form_->RadioButton1->click();
    form_->Button13Click();
    ASSERT_EQ(form_->current_page(), form_->Panel2);
    EXPECT_EQ(form_->Edit1->text().toStdString(), c.expected);
    form_->Edit1->setText("/somewhere/else");
    form_->Button6Click();  // back to the licence page
    EXPECT_EQ(form_->current_page(), form_->Panel1_5);
    // Coming forward again must replace the edited text with the default.
    form_->Button13Click();
    EXPECT_EQ(form_->Edit1->text().toStdString(), c.expected);
    form_->Button6Click();
    form_->Button17Click();
  }
  // The second argument is appended to /opt before the product folder.
  EXPECT_EQ(DefaultInstallFolder(true, " (x86)"), "/opt (x86)/Tarnwell Gleamcast Converter");
}

TEST_F(WizardTest, BrowsePutsExactlyThePickedFolderAndCancelKeepsTheText) {
  GoToReadyPage("/x");
  form_->Button12Click();
  form_->Button10Click();
  ASSERT_EQ(form_->current_page(), form_->Panel2);
  boxes_.browse_answer = "/media/disk/apps";
  form_->Button5Click();
  EXPECT_EQ(form_->Edit1->text(), "/media/disk/apps");
  // An empty answer acts as a cancelled browse and must leave the field untouched.
  boxes_.browse_answer.clear();
  form_->Button5Click();
  EXPECT_EQ(form_->Edit1->text(), "/media/disk/apps");
  EXPECT_EQ(boxes_.browse_titles.front(), "Select Destination Location:");
}

TEST_F(WizardTest, ReadyPageShowsTheFolderAndTheDesktopLineAsChosen) {
  GoToReadyPage("/home/u/My Apps", false);
  EXPECT_EQ(form_->ready_destination->text(), "/home/u/My Apps");
  // The installing page's file label already holds the destination before installing starts.
  EXPECT_EQ(form_->installing_file->text(), "/home/u/My Apps");
  EXPECT_TRUE(form_->ready_desktop_icon->isHidden());
  form_->Button12Click();
  EXPECT_EQ(form_->current_page(), form_->Panel3);
  form_->CheckBox1->setChecked(true);
  form_->Button7Click();
  EXPECT_FALSE(form_->ready_desktop_icon->isHidden());
}

TEST_F(WizardTest, CancelAnsweredNoStaysAndYesEndsWithoutInstalling) {
  GoToReadyPage(Documents());
  boxes_.answers = {false};
  form_->Button11Click();
  EXPECT_EQ(form_->current_page(), form_->Panel4);
  EXPECT_FALSE(form_->ended());
  ASSERT_EQ(boxes_.shown.size(), 1u);
  EXPECT_EQ(boxes_.shown[0].caption, "Tip");
  EXPECT_EQ(boxes_.shown[0].text, kExitQuestion);
  EXPECT_TRUE(boxes_.shown[0].question);

  boxes_.answers = {true};
  form_->Button11Click();
  EXPECT_TRUE(form_->ended());
  EXPECT_FALSE(std::filesystem::exists(Documents()));
}

TEST_F(WizardTest, EveryCancelButtonAsksTheSameQuestion) {
  form_->show();
  GoToReadyPage("/x");
  for (QPushButton* cancel :
       {form_->Button2, form_->Button16, form_->Button4, form_->Button8, form_->Button11}) {
    // Each prompt is answered No, so the wizard stays open for the next button.
    boxes_.answers = {false};
    cancel->click();
  }
  ASSERT_EQ(boxes_.shown.size(), 5u);
  for (const auto& shown : boxes_.shown) EXPECT_EQ(shown.text, kExitQuestion);
  EXPECT_FALSE(form_->ended());
}

TEST_F(WizardTest, CloseBoxAsksExceptOnTheFinishPageAndNeverLaunches) {
  form_->show();
  boxes_.answers = {false};
  // close() returns false when the answer is No, meaning the close event was refused.
  EXPECT_FALSE(form_->close());
  EXPECT_EQ(boxes_.shown.size(), 1u);
  EXPECT_TRUE(form_->isVisible());

  GoToReadyPage(Documents());
  form_->Button9Click();
  ASSERT_EQ(form_->current_page(), form_->Panel6);
  ASSERT_TRUE(form_->CheckBox2->isChecked());
  // On the finish page no question is asked, and although CheckBox2 is ticked, closing opens
  // nothing.
  EXPECT_TRUE(form_->close());
  EXPECT_EQ(boxes_.shown.size(), 1u);
  EXPECT_TRUE(opened_.empty());
}

TEST_F(WizardTest, CloseBoxAnsweredYesEndsTheInstaller) {
  form_->show();
  boxes_.answers = {true};
  EXPECT_TRUE(form_->close());
  EXPECT_TRUE(form_->ended());
}

TEST_F(WizardTest, FinishStartsTheConverterOnlyWhenAsked) {
  for (const bool launch : {true, false}) {
    opened_.clear();
    // A fresh non-admin form each round, so the folder is Documents() and no earlier Finish
    // carries over.
    form_ = std::make_unique<TForm1>(SetupContext{&boxes_, [] { return false; }});
    GoToReadyPage(Documents());
    form_->Button9Click();
    ASSERT_EQ(form_->current_page(), form_->Panel6);
    form_->CheckBox2->setChecked(launch);
    // Finish ends the installer's event loop in both cases, also when the wizard was
    // hidden to start the converter.
    form_->show();
    // Finish is clicked from inside the running event loop so that it can end that loop; the 5
    // second timer exits with 1 only if it did not.
    QTimer::singleShot(0, [&] { form_->Button15Click(); });
    bool loop_ended = false;
    QTimer::singleShot(5000, [&] {
      if (!loop_ended) QCoreApplication::exit(1);
    });
    EXPECT_EQ(QApplication::exec(), 0) << "the event loop kept running after Finish";
    loop_ended = true;
    EXPECT_TRUE(form_->ended());
    if (launch) {
      EXPECT_EQ(opened_, std::vector<std::string>{Documents() + "/Gleamcast"});
    } else {
      EXPECT_TRUE(opened_.empty());
    }
  }
}

}  // namespace
}  // namespace gleam::setup
