#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

namespace gleam::imaging {

// A seekable in-memory file for encoders that write through callbacks (libtiff,
// OpenJPEG): writes past the end grow the buffer, a seek past the end is allowed.
class MemoryStream {
 public:
  std::size_t Write(const void* data, std::size_t size) {
    if (position_ + size > bytes_.size()) bytes_.resize(position_ + size);
    if (size > 0) std::memcpy(bytes_.data() + position_, data, size);
    position_ += size;
    return size;
  }
  std::size_t Read(void* data, std::size_t size) {
    const std::size_t available = position_ < bytes_.size() ? bytes_.size() - position_ : 0;
    const std::size_t n = size < available ? size : available;
    if (n > 0) std::memcpy(data, bytes_.data() + position_, n);
    position_ += n;
    return n;
  }
  void Seek(std::uint64_t position) { position_ = static_cast<std::size_t>(position); }
  std::uint64_t position() const { return position_; }
  std::uint64_t size() const { return bytes_.size(); }
  std::vector<std::uint8_t> Take() { return std::move(bytes_); }

 private:
  std::vector<std::uint8_t> bytes_;
  std::size_t position_ = 0;
};

}  // namespace gleam::imaging
