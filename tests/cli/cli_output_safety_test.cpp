/*
 * Drives gleamcast-cli through Workspace::Run to check how `encode` and `render` treat an output
 * that already exists, and how the `--delay` text is read. Each test renders the fixture movie to
 * PNG first, then runs the command under test and compares the exit status, a part of standard
 * error and what the workspace holds afterwards. The target test puts the folder back to its three
 * inputs before every case, so no case sees another's links, pipes or folders. Refused targets are
 * expected to end with status 1 and rejected options with status 2.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "tests/cli/cli_fixture.h"

namespace gleam::cli_test {
namespace {

namespace fs = std::filesystem;

// A substring test, so a case names only a fragment of standard error rather than the whole
// message.
bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// Where `encode -o` is pointed: the command's status and message, and what the file system
// holds afterwards.
TEST(CliOutputSafety, EncodeAtEveryKindOfTarget) {
  // Skips rather than fails when GLEAMCAST_CLI is unset, so everything below runs only with a
  // program path.
  GLEAMCAST_NEED_CLI();
  Workspace space("output_targets");
  WriteTestMovie(space.path("clip.swf"));
  // Makes the one input picture; the next step encodes it quietly to give the bytes that every
  // successful case must reproduce exactly.
  ASSERT_EQ(space.Run({"render", "clip.swf", "-o", "a.png"}).status, 0);
  ASSERT_EQ(space.Run({"encode", "a.png", "-o", "reference.gif", "-q"}).status, 0);
  const std::string gif = ReadFile(space.path("reference.gif"));
  ASSERT_FALSE(gif.empty());

  // One target kind: `prepare` builds it in the emptied folder, `options` are appended after
  // `encode a.png -o out.gif`, and `check` inspects the file system after the run.
  struct Case {
    const char* what;
    std::function<void()> prepare;
    std::vector<std::string> options;
    int status;
    const char* message;  // a part of standard error; empty for none expected
    std::function<void()> check;
  };
  // An absolute path inside the workspace; the links made below point at relative names, which
  // resolve beside out.gif.
  const std::string out = space.path("out.gif");
  const std::vector<Case> cases = {
      {"missing file", [] {}, {}, 0, "", [&] { EXPECT_EQ(ReadFile(out), gif); }},
      {"regular file without --yes and no terminal",
       [&] { std::ofstream(out) << "old"; },
       {},
       1,
       "out.gif exists (use --yes to replace it)",
       [&] { EXPECT_EQ(ReadFile(out), "old"); }},
      {"regular file with --no-clobber",
       [&] { std::ofstream(out) << "old"; },
       {"--no-clobber"},
       0,
       "kept the existing out.gif",
       [&] { EXPECT_EQ(ReadFile(out), "old"); }},
      {"regular file with --yes",
       [&] { std::ofstream(out) << "old"; },
       {"--yes"},
       0,
       "",
       [&] { EXPECT_EQ(ReadFile(out), gif); }},
      {"link to a file",
       [&] {
         std::ofstream(space.path("target.gif")) << "old";
         // The relative target resolves to the workspace's target.gif, so the check can read the
         // file the link points at.
         fs::create_symlink("target.gif", out);
       },
       {"--yes"},
       0,
       "",
       [&] {
         // Replacing must write through the link: the link stays a link and its target gets the
         // GIF.
         EXPECT_TRUE(fs::is_symlink(out));
         EXPECT_EQ(ReadFile(space.path("target.gif")), gif);
       }},
      {"dangling link",
       [&] { fs::create_symlink("made.gif", out); },
       {},
       0,
       "",
       [&] {
         // No --yes is given because nothing exists at the link's target; the GIF must appear as
         // made.gif with the link kept.
         EXPECT_TRUE(fs::is_symlink(out));
         EXPECT_EQ(ReadFile(space.path("made.gif")), gif);
       }},
      {"/dev/full",
       [&] { fs::create_symlink("/dev/full", out); },
       {"--yes"},
       1,
       "No space left on device",
       [] { EXPECT_TRUE(fs::is_character_file("/dev/full")); }},
      {"/dev/null, not asked about",
       [&] { fs::create_symlink("/dev/null", out); },
       {},
       0,
       "",
       [] { EXPECT_TRUE(fs::is_character_file("/dev/null")); }},
      {"pipe nobody reads",
       [&] { ::mkfifo(out.c_str(), 0600); },
       {},
       1,
       "no program reads from the pipe",
       [&] { EXPECT_TRUE(fs::is_fifo(out)); }},
      {"directory",
       [&] { fs::create_directory(out); },
       {"--yes"},
       1,
       "it is a folder",
       [&] { EXPECT_TRUE(fs::is_directory(out)); }},
      {"someone else's out.gif.partial and a temporary file of a stopped run",
       [&] {
         // out.gif.partial does not match the hidden temporary pattern, so it counts as someone
         // else's file; the hidden name mimics a stopped run's temporary file and must be reported
         // but kept.
         std::ofstream(space.path("out.gif.partial")) << "theirs";
         std::ofstream(space.path(".out.gif.x1Y2z3.partial")) << "stopped";
       },
       {},
       0,
       ".out.gif.x1Y2z3.partial was left by an earlier run that stopped while writing; left alone",
       [&] {
         EXPECT_EQ(ReadFile(out), gif);
         EXPECT_EQ(ReadFile(space.path("out.gif.partial")), "theirs");
         EXPECT_EQ(ReadFile(space.path(".out.gif.x1Y2z3.partial")), "stopped");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Removes every entry except the three inputs, so the previous case's link, pipe or folder
    // cannot change this one.
    for (const auto& entry : fs::directory_iterator(space.path(""))) {
      const std::string name = entry.path().filename();
      if (name != "clip.swf" && name != "a.png" && name != "reference.gif") fs::remove_all(entry.path());
    }
    c.prepare();
    std::vector<std::string> arguments = {"encode", "a.png", "-o", "out.gif"};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    const CliResult result = space.Run(arguments);
    EXPECT_EQ(result.status, c.status) << result.err;
    // `*c.message` is false only for the empty string, so an empty message expects nothing in
    // particular.
    if (*c.message) {
      EXPECT_TRUE(Contains(result.err, c.message)) << result.err;
    }
    // A success with no expected message must still print the summary, since no case passes -q.
    if (c.status == 0 && !*c.message) {
      EXPECT_TRUE(Contains(result.err, "written as one animated GIF")) << result.err;
    }
    c.check();
    // No temporary file of this run is ever left behind.
    for (const auto& entry : fs::directory_iterator(space.path(""))) {
      const std::string name = entry.path().filename();
      // Any hidden name starting with ".out.gif." other than the planted one would be a temporary
      // file this run left behind.
      EXPECT_FALSE(name.starts_with(".out.gif.") && name != ".out.gif.x1Y2z3.partial") << name;
    }
  }

  // A pipe with a reader gets the whole file.
  fs::remove_all(out);
  // A FIFO at the output path; unlike the earlier pipe case, this one gets a reader before the
  // run.
  ASSERT_EQ(::mkfifo(out.c_str(), 0600), 0);
  // O_NONBLOCK lets opening a FIFO for reading return without waiting for a writer; a blocking
  // open would wait forever, because Run starts the program only after this returns.
  const int reader = ::open(out.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  // The reader is not drained until Run returns, so the whole GIF has to fit in the pipe's buffer.
  EXPECT_EQ(space.Run({"encode", "a.png", "-o", "out.gif"}).status, 0);
  std::string received;
  char buffer[4096];
  // Stops at 0 once the writer has closed and the pipe is empty, or at -1 if nothing is available.
  for (ssize_t n; (n = ::read(reader, buffer, sizeof buffer)) > 0;)
    received.append(buffer, static_cast<std::size_t>(n));
  ::close(reader);
  EXPECT_EQ(received, gif);
}

// The delay takes what the dialog's delay box takes: digits and one full stop, up to the
// longest delay a GIF frame holds.
TEST(CliOutputSafety, DelayIsCheckedLikeEveryOtherNumber) {
  GLEAMCAST_NEED_CLI();
  Workspace space("delay");
  WriteTestMovie(space.path("clip.swf"));
  ASSERT_EQ(space.Run({"render", "clip.swf", "-o", "a.png"}).status, 0);
  ASSERT_EQ(space.Run({"render", "clip.swf", "-o", "b.png", "--frame", "4"}).status, 0);
  // Comma decimal, words, hexadecimal, empty, negative, exponent, leading space, two full stops, a
  // lone full stop, one hundredth over the limit, and infinity.
  for (const char* wrong :
       {"0,5", "abc", "nan", "0x1", "", "-1", "1e2", " 1", "1.2.3", ".", "655.36", "inf"}) {
    SCOPED_TRACE(wrong);
    // `convert` with no -o would write clip.gif, which is checked below together with x.gif.
    for (const char* command : {"encode", "convert"}) {
      const std::vector<std::string> arguments =
          command == std::string("encode")
              ? std::vector<std::string>{"encode", "a.png", "-o", "x.gif", "--delay", wrong}
              : std::vector<std::string>{"convert", "clip.swf", "--delay", wrong};
      const CliResult result = space.Run(arguments);
      EXPECT_EQ(result.status, 2) << command;
      EXPECT_TRUE(Contains(result.err, "option --delay needs seconds from 0 to 655.35")) << result.err;
    }
  }
  // A rejected delay must stop the command before any output file is created.
  EXPECT_FALSE(fs::exists(space.path("x.gif")));
  EXPECT_FALSE(fs::exists(space.path("clip.gif")));

  struct Accepted {
    const char* text;
    int hundredths;
  };
  // Worked mapping: ".5" gives 50 hundredths, "2." gives 200, and "655.35" gives 65535, the
  // largest value of the 16-bit frame delay.
  for (const Accepted& c : {Accepted{"0.05", 5}, Accepted{".5", 50}, Accepted{"2.", 200},
                            Accepted{"655.35", 65535}, Accepted{"0", 0}}) {
    SCOPED_TRACE(c.text);
    // Two pictures give the GIF real frames; --yes replaces the d.gif left by the previous value.
    ASSERT_EQ(space.Run({"encode", "a.png", "b.png", "-o", "d.gif", "--delay", c.text, "--yes", "-q"}).status,
              0);
    const std::string bytes = ReadFile(space.path("d.gif"));
    // Finds the first Graphic Control Extension by its introducer, label and block size.
    const std::size_t control = bytes.find("\x21\xF9\x04", 0, 3);
    ASSERT_NE(control, std::string::npos);
    // The delay follows the flags byte at offsets 4 and 5, low byte first; `<<` binds tighter than
    // `|`, so 65535 reads as 0xFF | 0xFF << 8.
    EXPECT_EQ(static_cast<unsigned char>(bytes[control + 4]) | static_cast<unsigned char>(bytes[control + 5])
                                                                   << 8,
              c.hundredths);
  }
}

// `render` follows the same rules as `encode`: without a terminal it refuses with status 1,
// --no-clobber keeps the file with status 0, and --yes replaces it.
TEST(CliOutputSafety, RenderAsksBeforeReplacingAPicture) {
  GLEAMCAST_NEED_CLI();
  Workspace space("render_overwrite");
  WriteTestMovie(space.path("clip.swf"));
  std::ofstream(space.path("frame.png")) << "mine";
  const CliResult asked = space.Run({"render", "clip.swf", "-o", "frame.png"});
  EXPECT_EQ(asked.status, 1);
  EXPECT_TRUE(Contains(asked.err, "frame.png exists (use --yes to replace it)")) << asked.err;
  EXPECT_EQ(ReadFile(space.path("frame.png")), "mine");

  const CliResult kept = space.Run({"render", "clip.swf", "-o", "frame.png", "--no-clobber"});
  EXPECT_EQ(kept.status, 0);
  EXPECT_EQ(ReadFile(space.path("frame.png")), "mine");

  // -y and -n contradict each other, so this is a usage error with status 2 and the file stays as
  // it was.
  EXPECT_EQ(space.Run({"render", "clip.swf", "-o", "frame.png", "-y", "-n"}).status, 2);
  EXPECT_EQ(space.Run({"render", "clip.swf", "-o", "frame.png", "--yes"}).status, 0);
  // The PNG signature begins with byte 0x89 followed by the letters "PNG", so bytes 1 to 3 show a
  // real picture replaced "mine".
  EXPECT_EQ(ReadFile(space.path("frame.png")).substr(1, 3), "PNG");
}

}  // namespace
}  // namespace gleam::cli_test
