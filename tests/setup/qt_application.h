#pragma once

#include <gtest/gtest.h>

#include <QApplication>

namespace gleam::testing {

// Widgets need one QApplication for the whole test program; each suite's main comes from
// gtest_main, so the application is made by a global test environment.
class QtApplicationEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    static int argc = 1;
    static char name[] = "tests";
    static char* argv[] = {name, nullptr};
    if (QApplication::instance() == nullptr) app_ = new QApplication(argc, argv);
  }
  void TearDown() override {
    delete app_;
    app_ = nullptr;
  }

 private:
  QApplication* app_ = nullptr;
};

inline const bool kQtApplicationRegistered =
    (::testing::AddGlobalTestEnvironment(new QtApplicationEnvironment), true);

}  // namespace gleam::testing
