/*
 * Set and Unset save each variable's original value, or its absence, on first touch only; the
 * destructor puts those back, then deletes the private tree.
 */
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "platform/user_folders.h"

namespace gleam::testing {

// Points HOME, the XDG folders and TMPDIR at a fresh private folder for the life of the
// object and restores the old values afterwards, so tests never touch the real home.
class ScopedHome {
 public:
  // root_ is made from the TMPDIR in force before any Set runs, so it lies in the caller's temp
  // folder, not in its own tmp.
  ScopedHome() : root_(platform::MakePrivateTempFolder("gleam-home-")) {
    Set("HOME", root_ / "home");
    Set("XDG_DATA_HOME", root_ / "home" / ".local" / "share");
    Set("XDG_CONFIG_HOME", root_ / "home" / ".config");
    Set("TMPDIR", root_ / "tmp");
    // .local/share is not created, so the applications menu folder exists only once a test makes
    // it.
    for (const char* folder : {"home/Documents", "home/Desktop", "home/.config", "tmp"}) {
      std::filesystem::create_directories(root_ / folder);
    }
  }
  ~ScopedHome() {
    for (const auto& [name, value] : saved_) {
      if (value) {
        ::setenv(name.c_str(), value->c_str(), 1);
      } else {
        ::unsetenv(name.c_str());
      }
    }
    std::error_code error;
    // Owner permissions come back first so a test that locked a folder cannot stop remove_all; the
    // error_code overloads keep the destructor from throwing.
    std::filesystem::permissions(root_, std::filesystem::perms::owner_all, error);
    std::filesystem::remove_all(root_, error);
  }
  ScopedHome(const ScopedHome&) = delete;
  ScopedHome& operator=(const ScopedHome&) = delete;

  const std::filesystem::path& root() const { return root_; }
  std::filesystem::path home() const { return root_ / "home"; }

  void Set(const std::string& name, const std::filesystem::path& value) {
    if (!saved_.contains(name)) {
      const char* old = ::getenv(name.c_str());
      saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    ::setenv(name.c_str(), value.c_str(), 1);
  }
  void Unset(const std::string& name) {
    if (!saved_.contains(name)) {
      const char* old = ::getenv(name.c_str());
      saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    ::unsetenv(name.c_str());
  }

 private:
  std::filesystem::path root_;
  std::map<std::string, std::optional<std::string>> saved_;
};

}  // namespace gleam::testing
