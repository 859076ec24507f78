#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace gleam::platform {

// The one way the programs write an output file.
//
// A regular file, or a name that does not exist yet, is replaced atomically: the bytes go
// to a temporary file with a fresh name beside it (created exclusively, never through a
// link, with the mode the umask gives a new file), which is flushed to disk and renamed
// into place by Commit(). Readers see the old file or the whole new one; a failure leaves
// the old file as it was and removes the temporary file. A replaced file keeps its
// permission bits; a file the user may not write is refused as it would be in place.
//
// A symbolic link is followed (to any depth): the file it points to is the one written,
// and the link stays a link. A device, a named pipe or a socket is written in place (a
// pipe only while someone reads it), so /dev/null and a waiting reader get the bytes and
// /dev/full reports its error. A folder is refused.
//
// Every failure raises PlatformError naming the file and the reason.
class OutputFile {
 public:
  explicit OutputFile(const std::filesystem::path& path);
  ~OutputFile();  // an output that was not committed is discarded
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  void Write(std::span<const std::byte> bytes);
  void Write(std::string_view bytes) { Write(std::as_bytes(std::span(bytes.data(), bytes.size()))); }

  // A buffered stream over Write() for writers that produce a stream. Its errors do not
  // throw; they are raised by Commit().
  std::ostream& Stream();

  // Flushes the data and puts the file in place. Raises the first error of any write.
  void Commit();

  // The first error the stream met, empty while there is none.
  const std::string& stream_error() const { return first_error_; }

  // The file written to in the end (`path` with its links followed).
  const std::filesystem::path& target() const { return target_; }

 private:
  class StreamBuffer;

  void Discard() noexcept;
  [[noreturn]] void Fail(const std::string& what, int error);

  std::filesystem::path path_;
  std::filesystem::path target_;
  std::filesystem::path temporary_;  // empty when written in place
  int fd_ = -1;
  bool committed_ = false;
  std::string first_error_;
  std::unique_ptr<StreamBuffer> buffer_;
  std::unique_ptr<std::ostream> stream_;
};

// Writes `bytes` as the file `path` through OutputFile.
void WriteOutputFile(const std::filesystem::path& path, std::span<const std::byte> bytes);
void WriteOutputFile(const std::filesystem::path& path, std::string_view bytes);
void WriteOutputFile(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);

// Temporary files that an earlier run left in `folder` when it stopped before renaming them
// into place, for the outputs whose file names `is_output` accepts. They are never reused or
// removed; callers tell the user about them.
std::vector<std::filesystem::path> FindStrayTemporaryFiles(
    const std::filesystem::path& folder, const std::function<bool(std::string_view output_name)>& is_output);

}  // namespace gleam::platform
