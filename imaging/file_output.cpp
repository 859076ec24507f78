/*
 * Whole-file input and output for the imaging code. Writing goes to the platform output-file
 * routine, and its PlatformError is rethrown as ImagingError; reading loops over POSIX read into a
 * growing vector.
 */
#include "imaging/file_output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "imaging/bitmap.h"
#include "platform/files/output_file.h"
#include "platform/platform_error.h"

namespace gleam::imaging {
namespace {

std::string ErrorText(const std::string& what, const std::string& path, int error) {
  return what + " \"" + path + "\": " + std::strerror(error);
}

}  // namespace

void WriteFileAtomically(const std::string& path, std::span<const std::uint8_t> bytes) {
  try {
    platform::WriteOutputFile(path, bytes);
  } catch (const platform::PlatformError& error) {
    // Only PlatformError is translated, and its message text is kept as it is; other exceptions
    // pass through.
    throw ImagingError(error.what());
  }
}

std::vector<std::uint8_t> ReadWholeFile(const std::string& path) {
  // O_CLOEXEC keeps the descriptor from passing to a program started with exec while the file is
  // open.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw ImagingError(ErrorText("Cannot open", path, errno));
  std::vector<std::uint8_t> bytes;
  std::uint8_t buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      // A read interrupted by a signal is retried rather than reported.
      if (errno == EINTR) continue;
      // errno is saved first because close may overwrite it.
      const int error = errno;
      ::close(fd);
      throw ImagingError(ErrorText("Cannot read", path, error));
    }
    // A zero count means end of file; an empty file yields an empty vector.
    if (n == 0) break;
    bytes.insert(bytes.end(), buffer, buffer + n);
  }
  ::close(fd);
  return bytes;
}

}  // namespace gleam::imaging
