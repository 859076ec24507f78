/*
 * Tests UserKeyStore, which keeps named string values under backslash-separated keys in one file,
 * by default under the config folder of a ScopedHome. A second store opened on the same file shows
 * what the first wrote, and deletion plus damaged or unreachable files are checked too.
 */
#include "platform/user_store.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/platform_error.h"
#include "tests/platform/scoped_home.h"

namespace gleam::platform {
namespace {

namespace fs = std::filesystem;

constexpr char kKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\TarnwellGleamcast";

TEST(UserKeyStoreTest, LivesUnderTheConfigFolder) {
  testing::ScopedHome home;
  EXPECT_EQ(UserKeyStore::DefaultFile(), home.home() / ".config" / "gleamcast" / "user-registry");
}

TEST(UserKeyStoreTest, ValuesKeepTheirOrderAndRoundTripAnyText) {
  testing::ScopedHome home;
  UserKeyStore store;
  EXPECT_FALSE(store.KeyExists(kKey));
  store.SetString(kKey, "DisplayName", "Tarnwell Gleamcast Converter");
  store.SetString(kKey, "UninstallString", "\"/home/a b/Unspool\"");
  store.SetString(kKey, "Odd", "back\\slash \"q\" =[x]\nline");
  // Value names match without case, so this updates DisplayName in place, keeping its spelling and
  // first position.
  store.SetString(kKey, "displayname", "Renamed");  // same value, other case

  UserKeyStore reopened;
  const UserKeyStore::Values expected = {{"DisplayName", "Renamed"},
                                         {"UninstallString", "\"/home/a b/Unspool\""},
                                         {"Odd", "back\\slash \"q\" =[x]\nline"}};
  EXPECT_EQ(reopened.GetValues(kKey), expected);
  // Reading matches both the key and the value name without case.
  EXPECT_EQ(
      reopened.GetString("software\\microsoft\\windows\\currentversion\\uninstall\\tarnwellgleamcast", "ODD"),
      "back\\slash \"q\" =[x]\nline");
  // A value never set gives an empty result rather than an error.
  EXPECT_FALSE(reopened.GetString(kKey, "Missing"));
}

TEST(UserKeyStoreTest, DeleteKeyRemovesItAndItsSubkeysOnly) {
  testing::ScopedHome home;
  UserKeyStore store;
  store.SetString(kKey, "A", "1");
  store.SetString(std::string(kKey) + "\\Sub", "B", "2");
  // Deletion must cover the key and keys below it after a backslash, not a sibling whose name
  // merely shares the prefix.
  store.SetString(std::string(kKey) + "Other", "C", "3");  // a sibling whose name starts alike
  EXPECT_TRUE(store.DeleteKey(kKey));
  EXPECT_FALSE(store.KeyExists(kKey));
  EXPECT_FALSE(store.KeyExists(std::string(kKey) + "\\Sub"));
  EXPECT_EQ(store.GetString(std::string(kKey) + "Other", "C"), "3");
  // Deleting a key that is already gone reports false.
  EXPECT_FALSE(store.DeleteKey(kKey));

  // Deleting the last key removes the store's file (and its own folder) instead of leaving
  // a file that holds only its header.
  EXPECT_TRUE(fs::exists(store.file()));
  EXPECT_TRUE(store.DeleteKey(std::string(kKey) + "Other"));
  EXPECT_FALSE(fs::exists(store.file()));
  EXPECT_FALSE(fs::exists(store.file().parent_path()));
  EXPECT_FALSE(store.KeyExists(std::string(kKey) + "Other"));
  store.SetString(kKey, "A", "1");  // and a new key makes it again
  EXPECT_EQ(store.GetString(kKey, "A"), "1");
}

TEST(UserKeyStoreTest, DamagedStoreAndUnwritableStoreAreErrors) {
  testing::ScopedHome home;
  UserKeyStore store(home.root() / "store");
  // The quoted value name is never closed, so reading the key fails.
  std::ofstream(store.file()) << "[Key]\n\"unterminated=\"x\n";
  EXPECT_THROW(store.GetValues("Key"), PlatformError);

  // This path lies below the regular file written above, so no folder can be made for it and
  // writing throws.
  UserKeyStore blocked(home.root() / "store" / "below-a-file");
  EXPECT_THROW(blocked.SetString("Key", "A", "1"), PlatformError);
}

}  // namespace
}  // namespace gleam::platform
