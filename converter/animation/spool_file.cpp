/*
 * Keeps bytes in an unnamed temporary file that the caller writes to, seeks in and finally copies
 * out, so the descriptor is the only handle to the data. The constructor opens the file in $TMPDIR
 * when it is set and not empty, or else in /tmp. It prefers O_TMPFILE and otherwise makes a named
 * file and unlinks it at once. Write and Seek move one shared file position, while size_ keeps the
 * highest position written, so overwriting earlier bytes never shrinks it. Each failure throws
 * AnimationError with the system's error text.
 */
#include "converter/animation/spool_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "converter/animation/animation_error.h"
#include "platform/files/output_file.h"

namespace gleam::animation {

SpoolFile::SpoolFile() {
  const char* folder = std::getenv("TMPDIR");
  std::string base = folder && *folder ? folder : "/tmp";
  fd_ = ::open(base.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd_ < 0) {
    // File systems without O_TMPFILE: a named file, removed at once.
    std::string name = base + "/gleamcast-spool-XXXXXX";
    // mkostemp replaces the XXXXXX inside name, so name then holds the real path that the unlink
    // below removes.
    fd_ = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd_ < 0) Fail("Cannot make a temporary file in \"" + base + "\"", errno);
    ::unlink(name.c_str());
  }
}

SpoolFile::~SpoolFile() {
  if (fd_ >= 0) ::close(fd_);
}

void SpoolFile::Fail(const std::string& what, int error) const {
  throw AnimationError(what + ": " + std::strerror(error));
}

void SpoolFile::Write(std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      Fail("Cannot write the temporary file", errno);
    }
    // A short write only drops the bytes that were written, and the loop sends the rest.
    bytes = bytes.subspan(static_cast<std::size_t>(n));
  }
  // size_ follows the furthest position reached, not the current one, so rewriting bytes in the
  // middle leaves it unchanged.
  const off_t position = ::lseek(fd_, 0, SEEK_CUR);
  if (position > size_) size_ = position;
}

std::int64_t SpoolFile::Seek(std::int64_t offset, int whence) {
  const off_t position = ::lseek(fd_, static_cast<off_t>(offset), whence);
  if (position < 0) Fail("Cannot seek in the temporary file", errno);
  return position;
}

void SpoolFile::CopyTo(platform::OutputFile& output) {
  // Always reads from the start, whatever the current position is, in 1 MiB pieces until read
  // reports end of file.
  Seek(0, SEEK_SET);
  std::vector<std::byte> buffer(1 << 20);
  for (;;) {
    const ssize_t n = ::read(fd_, buffer.data(), buffer.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      Fail("Cannot read the temporary file", errno);
    }
    if (n == 0) break;
    output.Write(std::span(buffer.data(), static_cast<std::size_t>(n)));
  }
}

}  // namespace gleam::animation
