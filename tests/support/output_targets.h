#pragma once

// The places an output file can be asked to go, as one table that every writer's suite runs
// its writer over: what must happen to the bytes, the error, and the file system afterwards.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>

namespace gleam::test_support {

namespace output_targets_detail {

namespace fs = std::filesystem;

inline std::string Read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void Put(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

inline std::size_t Entries(const fs::path& folder) {
  return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

}  // namespace output_targets_detail

// Runs `write` (which writes one file to the path it is given and throws on failure) at every
// kind of target inside a fresh folder. `name` is the file name to use (its extension may
// choose the format).
inline void ExpectSafeOutputAtEveryTarget(const std::string& name,
                                          const std::function<void(const std::filesystem::path&)>& write) {
  using namespace output_targets_detail;
  const fs::path folder = fs::temp_directory_path() / ("gleamcast_targets_" + std::to_string(::getpid()));
  fs::remove_all(folder);
  fs::create_directories(folder);
  const fs::path out = folder / name;

  // The bytes the writer makes for a new file are what every other target must receive.
  write(folder / ("reference-" + name));
  const std::string expected = Read(folder / ("reference-" + name));
  ASSERT_FALSE(expected.empty());
  ASSERT_LT(expected.size(), 60000u) << "the pipe case needs a picture that fits a pipe's buffer";
  fs::remove(folder / ("reference-" + name));

  // Runs `write` at `path`; returns the message of its error, or nullopt when it succeeded.
  const auto attempt = [&](const fs::path& path) -> std::optional<std::string> {
    try {
      write(path);
      return std::nullopt;
    } catch (const std::exception& error) {
      return std::string(error.what());
    }
  };
  const auto expect_error = [&](const std::optional<std::string>& error, const std::string& reason) {
    ASSERT_TRUE(error.has_value()) << "expected an error with \"" << reason << "\"";
    EXPECT_NE(error->find(reason), std::string::npos) << *error;
  };
  const auto clear = [&] {
    for (const auto& entry : fs::directory_iterator(folder)) fs::remove_all(entry.path());
  };

  {
    SCOPED_TRACE("missing file");
    EXPECT_EQ(attempt(out), std::nullopt);
    EXPECT_EQ(Read(out), expected);
    EXPECT_EQ(Entries(folder), 1u);
    clear();
  }
  {
    SCOPED_TRACE("regular file, replaced whole and keeping its permissions");
    Put(out, std::string(200000, 'x'));
    fs::permissions(out, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(attempt(out), std::nullopt);
    EXPECT_EQ(Read(out), expected);
    EXPECT_EQ(fs::status(out).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(Entries(folder), 1u);
    clear();
  }
  {
    SCOPED_TRACE("read-only file");
    Put(out, "kept");
    fs::permissions(out, fs::perms::owner_read);
    const auto error = attempt(out);
    if (::geteuid() == 0) {  // the superuser may write any file, in place or not
      EXPECT_EQ(error, std::nullopt);
      EXPECT_EQ(Read(out), expected);
    } else {
      expect_error(error, "Permission denied");
      EXPECT_EQ(Read(out), "kept");
    }
    EXPECT_EQ(fs::status(out).permissions(), fs::perms::owner_read);
    EXPECT_EQ(Entries(folder), 1u);
    clear();
  }
  {
    SCOPED_TRACE("symbolic link to a file, through a relative link and a link to it");
    fs::create_directory(folder / "real");
    Put(folder / "real" / "file", "old");
    fs::create_symlink("real/file", folder / "hop");
    fs::create_symlink("hop", out);
    EXPECT_EQ(attempt(out), std::nullopt);
    EXPECT_TRUE(fs::is_symlink(out));
    EXPECT_TRUE(fs::is_symlink(folder / "hop"));
    EXPECT_EQ(Read(folder / "real" / "file"), expected);
    EXPECT_EQ(Entries(folder / "real"), 1u);
    EXPECT_EQ(Entries(folder), 3u);
    clear();
  }
  {
    SCOPED_TRACE("dangling link: the file it names is made");
    fs::create_directory(folder / "real");
    fs::create_symlink("real/new", out);
    EXPECT_EQ(attempt(out), std::nullopt);
    EXPECT_TRUE(fs::is_symlink(out));
    EXPECT_EQ(Read(folder / "real" / "new"), expected);
    clear();
  }
  {
    SCOPED_TRACE("link loop");
    fs::create_symlink(name + ".other", out);
    fs::create_symlink(name, folder / (name + ".other"));
    expect_error(attempt(out), "Too many levels of symbolic links");
    EXPECT_EQ(Entries(folder), 2u);
    clear();
  }
  // Devices are reached through a link with the output's name, whose extension may choose
  // the format.
  if (fs::exists("/dev/null")) {
    SCOPED_TRACE("/dev/null");
    fs::create_symlink("/dev/null", out);
    EXPECT_EQ(attempt(out), std::nullopt);
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
    EXPECT_TRUE(fs::is_symlink(out));
    EXPECT_EQ(Entries(folder), 1u);
    clear();
  }
  if (fs::exists("/dev/full")) {
    SCOPED_TRACE("/dev/full");
    fs::create_symlink("/dev/full", out);
    expect_error(attempt(out), "No space left on device");
    EXPECT_TRUE(fs::is_character_file("/dev/full"));
    EXPECT_EQ(Entries(folder), 1u);
    clear();
  }
  {
    SCOPED_TRACE("named pipe with a reader");
    ASSERT_EQ(::mkfifo(out.c_str(), 0600), 0);
    const int reader = ::open(out.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    EXPECT_EQ(attempt(out), std::nullopt);
    std::string received;
    char buffer[4096];
    for (ssize_t n; (n = ::read(reader, buffer, sizeof buffer)) > 0;)
      received.append(buffer, static_cast<std::size_t>(n));
    ::close(reader);
    EXPECT_EQ(received, expected);
    EXPECT_TRUE(fs::is_fifo(out));
    EXPECT_EQ(Entries(folder), 1u);
    clear();
  }
  {
    SCOPED_TRACE("named pipe nobody reads: an error, not a hang");
    ASSERT_EQ(::mkfifo(out.c_str(), 0600), 0);
    expect_error(attempt(out), "no program reads from the pipe");
    EXPECT_TRUE(fs::is_fifo(out));
    clear();
  }
  {
    SCOPED_TRACE("directory");
    fs::create_directory(out);
    Put(out / "inside", "kept");
    expect_error(attempt(out), "folder");
    EXPECT_EQ(Read(out / "inside"), "kept");
    EXPECT_EQ(Entries(folder), 1u);
    clear();
  }
  {
    SCOPED_TRACE("someone else's <name>.partial and a temporary file of a stopped run");
    Put(folder / (name + ".partial"), "someone else's");
    Put(folder / ("." + name + ".Ab12Cd.partial"), "left by a crash");
    EXPECT_EQ(attempt(out), std::nullopt);
    EXPECT_EQ(Read(out), expected);
    EXPECT_EQ(Read(folder / (name + ".partial")), "someone else's");
    EXPECT_EQ(Read(folder / ("." + name + ".Ab12Cd.partial")), "left by a crash");
    EXPECT_EQ(Entries(folder), 3u);
    clear();
  }
  {
    SCOPED_TRACE("missing folder");
    expect_error(attempt(folder / "absent" / name), "No such file or directory");
    EXPECT_EQ(Entries(folder), 0u);
  }
  fs::remove_all(folder);
}

}  // namespace gleam::test_support
