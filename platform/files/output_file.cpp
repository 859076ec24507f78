/*
 * Writes output files so that a regular file is replaced whole or not at all. OutputFile resolves
 * symbolic links, creates a hidden temporary beside the target, and takes bytes through Write or
 * the buffered std::ostream from Stream. On Commit it syncs, closes and renames the temporary over
 * the target, while devices and pipes have no temporary and are written directly. Any failure, or
 * destruction without Commit, closes the descriptor and removes the temporary through Discard.
 * FindStrayTemporaryFiles recognises temporaries left behind by earlier runs from their naming
 * pattern.
 */
#include "platform/files/output_file.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <streambuf>

#include "platform/platform_error.h"

namespace gleam::platform {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kTemporarySuffix = ".partial";
constexpr std::size_t kRandomLength = 6;
constexpr int kMaxLinkHops = 40;  // the kernel's own limit for a path

std::string Quoted(const fs::path& path) {
  return "\"" + path.string() + "\"";
}

bool IsNameCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// Six characters from the 62 letters and digits, each taken from a random byte modulo 62; a short
// result from getrandom throws PlatformError.
std::string RandomPart() {
  static constexpr char kAlphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  unsigned char random[kRandomLength];
  if (::getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) {
    throw PlatformError(std::string("Cannot make a temporary name: ") + std::strerror(errno));
  }
  std::string part;
  for (unsigned char r : random) part += kAlphabet[r % (sizeof kAlphabet - 1)];
  return part;
}

// ".<name>.<six letters or digits>.partial" beside the file.
fs::path TemporaryNameFor(const fs::path& target) {
  // Example: report.tga gets .report.tga.a1B2c3.partial in the same folder, hidden by the leading
  // dot.
  return target.parent_path() /
         ("." + target.filename().string() + "." + RandomPart() + std::string(kTemporarySuffix));
}

// Follows symbolic links at the end of `path` until a name that is not a link (or does not
// exist). A relative link is read against the folder of the link.
fs::path FollowLinks(const fs::path& path) {
  // The loop makes at most kMaxLinkHops + 1 lstat checks, and a longer chain is reported as ELOOP.
  // A path lstat cannot examine is returned as it is, so a missing file ends the walk.
  fs::path current = path;
  for (int hop = 0; hop <= kMaxLinkHops; ++hop) {
    struct stat status {};
    if (::lstat(current.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return current;
    std::error_code error;
    const fs::path link = fs::read_symlink(current, error);
    if (error) throw PlatformError("Cannot read the link " + Quoted(current) + ": " + error.message());
    // A relative link such as ../data/out.png is resolved against the link's own folder, not the
    // working folder.
    current = link.is_absolute() ? link : current.parent_path() / link;
  }
  throw PlatformError("Cannot write " + Quoted(path) + ": " + std::strerror(ELOOP));
}

// Writes every byte; returns 0 or the errno of the failure. A pipe whose reader has gone
// gives EPIPE instead of ending the program with SIGPIPE.
int WriteAll(int fd, std::span<const std::byte> bytes) {
  // SIGPIPE is blocked during the writes so a broken pipe shows up as EPIPE; whether it was
  // already pending is noted first.
  sigset_t pipe_signal, old_mask;
  sigemptyset(&pipe_signal);
  sigaddset(&pipe_signal, SIGPIPE);
  sigset_t pending;
  sigpending(&pending);
  const bool was_pending = sigismember(&pending, SIGPIPE) == 1;
  pthread_sigmask(SIG_BLOCK, &pipe_signal, &old_mask);
  int error = 0;
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      error = errno;
      break;
    }
    // A zero-byte write for a non-empty request is treated as a full device rather than retried
    // without end.
    if (n == 0) {
      error = ENOSPC;
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  // A failed write to a broken pipe leaves SIGPIPE pending while it is blocked. It is taken here
  // with a zero timeout so restoring the mask does not deliver it, while a SIGPIPE that was
  // pending before the call is left for the program.
  if (error == EPIPE && !was_pending) {
    const timespec no_wait{};
    ::sigtimedwait(&pipe_signal, nullptr, &no_wait);
  }
  pthread_sigmask(SIG_SETMASK, &old_mask, nullptr);
  return error;
}

}  // namespace

// Buffers up to 64 KiB of stream output and passes it to OutputFile::Write. Write throws, so the
// first failure is stored in first_error_ and reported by Commit instead of being thrown through
// the stream.
class OutputFile::StreamBuffer : public std::streambuf {
 public:
  explicit StreamBuffer(OutputFile& file) : file_(file), buffer_(1 << 16) {
    setp(buffer_.data(), buffer_.data() + buffer_.size());
  }

 protected:
  int_type overflow(int_type c) override {
    // A full buffer is emptied first, and the character that did not fit then goes into the fresh
    // buffer.
    if (sync() != 0) return traits_type::eof();
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
      *pptr() = traits_type::to_char_type(c);
      pbump(1);
    }
    return traits_type::not_eof(c);
  }

  int sync() override {
    const std::size_t size = static_cast<std::size_t>(pptr() - pbase());
    // The put area is reset before writing, so after a failure the buffered bytes are dropped
    // instead of retried. Once first_error_ is set, every later sync fails without writing.
    setp(buffer_.data(), buffer_.data() + buffer_.size());
    if (size == 0) return file_.first_error_.empty() ? 0 : -1;
    if (!file_.first_error_.empty()) return -1;
    try {
      file_.Write(std::as_bytes(std::span(buffer_.data(), size)));
    } catch (const PlatformError& error) {
      file_.first_error_ = error.what();
      return -1;
    }
    return 0;
  }

 private:
  OutputFile& file_;
  std::vector<char> buffer_;
};

// Checks the target before creating anything. Links are followed so the final file, not the link,
// is replaced; a folder is refused, a missing file is allowed, and any other stat error fails.
OutputFile::OutputFile(const fs::path& path) : path_(path) {
  if (path.empty()) throw PlatformError("No file name given");
  target_ = FollowLinks(path);
  struct stat status {};
  const bool exists = ::stat(target_.c_str(), &status) == 0;
  if (!exists && errno != ENOENT) Fail("Cannot write", errno);
  if (exists && S_ISDIR(status.st_mode))
    throw PlatformError("Cannot write " + Quoted(path) + ": it is a folder");

  if (exists && !S_ISREG(status.st_mode)) {
    // A pipe is opened without waiting, so that a pipe nobody reads is an error, not a hang.
    const bool fifo = S_ISFIFO(status.st_mode);
    fd_ = ::open(target_.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC | (fifo ? O_NONBLOCK : 0));
    // Opening a pipe for writing without waiting fails with ENXIO when no reader has it open.
    if (fd_ < 0 && fifo && errno == ENXIO) {
      throw PlatformError("Cannot write " + Quoted(path) + ": no program reads from the pipe");
    }
    if (fd_ < 0) Fail("Cannot open", errno);
    // Blocking mode is restored after the open, so later writes wait for the reader instead of
    // failing with EAGAIN.
    if (fifo) ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
    return;
  }
  // Replacing a file the user could not write in place would sidestep its protection.
  if (exists && ::faccessat(AT_FDCWD, target_.c_str(), W_OK, AT_EACCESS) != 0) Fail("Cannot write", errno);

  // Up to 100 random names are tried, and only a name clash (EEXIST) leads to another try. O_EXCL
  // with O_NOFOLLOW means an existing file or link at the temporary name is never opened.
  for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
    temporary_ = TemporaryNameFor(target_);
    fd_ = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd_ < 0 && errno != EEXIST) break;
  }
  if (fd_ < 0) {
    const int error = errno;
    temporary_.clear();
    Fail("Cannot create", error);
  }
  // The temporary takes the permission bits of the file it will replace; a new file keeps 0666
  // less the umask.
  if (exists && ::fchmod(fd_, status.st_mode & 07777) != 0) Fail("Cannot write", errno);
}

// The ostream is destroyed before the buffer it points into. Neither flushes here, so uncommitted
// data is dropped along with the temporary.
OutputFile::~OutputFile() {
  stream_.reset();
  buffer_.reset();
  if (!committed_) Discard();
}

// Clears fd_ and temporary_, so a second call does nothing.
void OutputFile::Discard() noexcept {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!temporary_.empty()) ::unlink(temporary_.c_str());
  temporary_.clear();
}

// Discards first, so a failure inside the constructor, where the destructor will not run, still
// removes the temporary.
void OutputFile::Fail(const std::string& what, int error) {
  Discard();
  throw PlatformError(what + " " + Quoted(path_) + ": " + std::strerror(error));
}

// On failure the file is closed and the temporary removed, so every later Write or Commit reports
// the file as closed.
void OutputFile::Write(std::span<const std::byte> bytes) {
  if (fd_ < 0) throw PlatformError("Cannot write " + Quoted(path_) + ": the file is closed");
  const int error = WriteAll(fd_, bytes);
  if (error != 0) Fail("Cannot write", error);
}

// The stream and its buffer are created on first use and reused afterwards. Bytes passed to Write
// and to the stream interleave only as far as the stream has been flushed.
std::ostream& OutputFile::Stream() {
  if (!stream_) {
    buffer_ = std::make_unique<StreamBuffer>(*this);
    stream_ = std::make_unique<std::ostream>(buffer_.get());
  }
  return *stream_;
}

void OutputFile::Commit() {
  // Flushing pushes buffered stream bytes through sync, which records a write failure instead of
  // throwing; that error is raised here.
  if (stream_) stream_->flush();
  if (!first_error_.empty()) {
    Discard();
    throw PlatformError(first_error_);
  }
  if (fd_ < 0) throw PlatformError("Cannot write " + Quoted(path_) + ": the file is closed");
  if (temporary_.empty()) {
    // A device or pipe: there is nothing to flush to a disk, but close reports late errors.
    const int fd = fd_;
    // fd_ is cleared before close so that Fail's Discard does not close the descriptor a second
    // time.
    fd_ = -1;
    if (::close(fd) != 0) Fail("Cannot write", errno);
    committed_ = true;
    return;
  }
  // Data is synced before the rename, so the target name never points to a file whose contents
  // have not reached the disk.
  if (::fsync(fd_) != 0) Fail("Cannot write", errno);
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) Fail("Cannot write", errno);
  if (::rename(temporary_.c_str(), target_.c_str()) != 0) Fail("Cannot replace", errno);
  temporary_.clear();
  committed_ = true;
  // The rename itself reaches the disk with the folder.
  const fs::path folder = target_.has_parent_path() ? target_.parent_path() : fs::path(".");
  // A failure to open or sync the folder is ignored, because the file has already been replaced.
  const int folder_fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder_fd >= 0) {
    ::fsync(folder_fd);
    ::close(folder_fd);
  }
}

// Opens, writes everything and commits, so the target is left untouched if any step throws.
void WriteOutputFile(const fs::path& path, std::span<const std::byte> bytes) {
  OutputFile file(path);
  file.Write(bytes);
  file.Commit();
}

void WriteOutputFile(const fs::path& path, std::string_view bytes) {
  WriteOutputFile(path, std::as_bytes(std::span(bytes.data(), bytes.size())));
}

void WriteOutputFile(const fs::path& path, std::span<const std::uint8_t> bytes) {
  WriteOutputFile(path, std::as_bytes(bytes));
}

// Lists the temporaries in `folder` (the working folder when it is empty) whose output name
// `is_output` accepts, sorted by path; an unreadable folder yields an empty list.
std::vector<fs::path> FindStrayTemporaryFiles(const fs::path& folder,
                                              const std::function<bool(std::string_view)>& is_output) {
  std::vector<fs::path> found;
  std::error_code error;
  fs::directory_iterator entries(folder.empty() ? fs::path(".") : folder, error);
  if (error) return found;
  for (const fs::directory_entry& entry : entries) {
    const std::string name = entry.path().filename().string();
    // ".<output>.<random>.partial"
    const std::size_t fixed = 1 + 1 + kRandomLength + kTemporarySuffix.size();
    if (name.size() <= fixed || name.front() != '.' || !name.ends_with(kTemporarySuffix)) continue;
    const std::size_t random_at = name.size() - kTemporarySuffix.size() - kRandomLength;
    if (name[random_at - 1] != '.') continue;
    bool random_part = true;
    for (std::size_t i = random_at; i < random_at + kRandomLength; ++i)
      random_part &= IsNameCharacter(name[i]);
    const std::string_view output = std::string_view(name).substr(1, random_at - 2);
    if (random_part && is_output(output)) found.push_back(entry.path());
  }
  std::sort(found.begin(), found.end());
  return found;
}

}  // namespace gleam::platform
