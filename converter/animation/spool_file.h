#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace gleam::platform {
class OutputFile;
}

namespace gleam::animation {

// A nameless temporary file (in $TMPDIR, else /tmp) that holds an encoded stream while it is
// made, so that memory stays flat and a muxer can go back to fill in its headers. It vanishes
// when closed, also when the program dies.
class SpoolFile {
 public:
  SpoolFile();
  ~SpoolFile();
  SpoolFile(const SpoolFile&) = delete;
  SpoolFile& operator=(const SpoolFile&) = delete;

  void Write(std::span<const std::uint8_t> bytes);
  // lseek's semantics (SEEK_SET, SEEK_CUR, SEEK_END); returns the new position.
  std::int64_t Seek(std::int64_t offset, int whence);
  std::int64_t size() const { return size_; }

  // Copies the whole content to `output` (its position is left at the end).
  void CopyTo(platform::OutputFile& output);

 private:
  [[noreturn]] void Fail(const std::string& what, int error) const;
  int fd_ = -1;
  std::int64_t size_ = 0;
};

}  // namespace gleam::animation
