#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace gleam::platform {

// The per-user key store that stands in for the current user's registry hive: keys named
// by backslash-separated paths ("SOFTWARE\Microsoft\...\TarnwellGleamcast"), each with
// named string values kept in the order they were first written. Key and value names
// compare case-insensitively (ASCII). The store is one UTF-8 text file, by default
// ConfigFolder()/gleamcast/user-registry; every change rewrites it through a temporary
// file renamed into place, so a failed write never leaves half a file.
class UserKeyStore {
 public:
  using Values = std::vector<std::pair<std::string, std::string>>;

  UserKeyStore();  // the default file
  explicit UserKeyStore(std::filesystem::path file);

  static std::filesystem::path DefaultFile();
  const std::filesystem::path& file() const { return file_; }

  bool KeyExists(std::string_view key) const;
  // Creates the key when missing. Throws PlatformError when the store cannot be written.
  void CreateKey(std::string_view key);
  // Creates the key when missing and sets the value. Throws PlatformError.
  void SetString(std::string_view key, std::string_view name, std::string_view value);
  std::optional<std::string> GetString(std::string_view key, std::string_view name) const;
  // The key's values in the order they were first written; empty for a missing key.
  Values GetValues(std::string_view key) const;
  // Deletes the key, its values and every key below it. Returns false when the key did
  // not exist; throws PlatformError when the store cannot be written.
  bool DeleteKey(std::string_view key);

 private:
  std::filesystem::path file_;
};

}  // namespace gleam::platform
