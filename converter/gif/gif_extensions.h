#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace gleam::gif {

class TGIFSubImage;

// An extension block of one frame. It is created for its frame and then appended to the
// frame's FrameExtensions by the creator; the list owns it from then on.
class TGIFExtension {
 public:
  explicit TGIFExtension(TGIFSubImage& frame) : frame_(&frame) {}
  virtual ~TGIFExtension() = default;
  TGIFExtension(const TGIFExtension&) = delete;
  TGIFExtension& operator=(const TGIFExtension&) = delete;

  // The extension label that follows the 0x21 introducer.
  virtual std::uint8_t ExtensionType() const = 0;
  // Writes the whole block, introducer and terminator included.
  virtual void SaveToStream(std::ostream& stream) const = 0;

  TGIFSubImage& SubImage() const { return *frame_; }

 protected:
  TGIFSubImage* frame_;
};

// Graphic control extension: transparency, user input, disposal and delay of a frame.
class TGIFGraphicControlExtension final : public TGIFExtension {
 public:
  static constexpr std::uint8_t kLabel = 0xF9;

  // Becomes the frame's ControlExtension when the frame has none yet.
  explicit TGIFGraphicControlExtension(TGIFSubImage& frame);
  // Clears the frame's HasTransparency when this extension's flag was set, and unlinks it
  // as the frame's ControlExtension.
  ~TGIFGraphicControlExtension() override;

  std::uint8_t ExtensionType() const override { return kLabel; }
  void SaveToStream(std::ostream& stream) const override;

  std::uint8_t PackedFields() const { return packed_; }
  bool TransparentColorFlag() const { return (packed_ & 0x01) != 0; }
  // Also gives the frame's HasTransparency the same value.
  void SetTransparentColorFlag(bool on);
  bool UserInputFlag() const { return (packed_ & 0x02) != 0; }
  void SetUserInputFlag(bool on);
  int DisposalMethod() const { return (packed_ >> 2) & 0x07; }
  void SetDisposalMethod(int method);  // masked to 3 bits
  std::uint16_t DelayHundredths() const { return delay_; }
  void SetDelayHundredths(std::uint16_t delay) { delay_ = delay; }
  std::uint8_t TransparentIndex() const { return transparent_index_; }
  // An index not below the entry count of the frame's active colour table (when that count
  // is positive) reports "Invalid color index" and stores 0.
  void SetTransparentIndex(int index);

 private:
  std::uint8_t packed_ = 0;
  std::uint16_t delay_ = 0;
  std::uint8_t transparent_index_ = 0;
};

// Application extension: an 8-byte identifier, a 3-byte authentication code and data
// sub-blocks written by the subclass.
class TGIFApplicationExtension : public TGIFExtension {
 public:
  static constexpr std::uint8_t kLabel = 0xFF;

  using TGIFExtension::TGIFExtension;

  std::uint8_t ExtensionType() const override { return kLabel; }
  void SaveToStream(std::ostream& stream) const override;

  const std::array<char, 8>& Identifier() const { return identifier_; }
  const std::array<char, 3>& Authentication() const { return authentication_; }
  void SetIdentifier(const std::string& identifier, const std::string& authentication);

 protected:
  // Writes the data sub-blocks, without the block terminator.
  virtual void SaveData(std::ostream& stream) const = 0;

 private:
  std::array<char, 8> identifier_{};
  std::array<char, 3> authentication_{};
};

// The NETSCAPE2.0 loop extension.
class TGIFAppExtNSLoop final : public TGIFApplicationExtension {
 public:
  explicit TGIFAppExtNSLoop(TGIFSubImage& frame);

  std::uint16_t LoopCount() const { return loop_count_; }  // 0 = repeat forever
  void SetLoopCount(std::uint16_t count) { loop_count_ = count; }
  std::uint32_t LoadBufferSize() const { return buffer_size_; }  // 0 = not written
  void SetLoadBufferSize(std::uint32_t size) { buffer_size_ = size; }

 protected:
  void SaveData(std::ostream& stream) const override;

 private:
  std::uint16_t loop_count_ = 0;
  std::uint32_t buffer_size_ = 0;
};

// An application extension of any other identifier, kept as raw data sub-blocks.
class TGIFUnknownAppExtension final : public TGIFApplicationExtension {
 public:
  using TGIFApplicationExtension::TGIFApplicationExtension;

  std::vector<std::string>& Blocks() { return blocks_; }

 protected:
  void SaveData(std::ostream& stream) const override;

 private:
  std::vector<std::string> blocks_;  // each at most 255 bytes
};

// Comment extension: lines of text.
class TGIFCommentExtension final : public TGIFExtension {
 public:
  static constexpr std::uint8_t kLabel = 0xFE;

  using TGIFExtension::TGIFExtension;

  std::uint8_t ExtensionType() const override { return kLabel; }
  void SaveToStream(std::ostream& stream) const override;

  std::vector<std::string>& Text() { return lines_; }
  const std::vector<std::string>& Text() const { return lines_; }

 private:
  std::vector<std::string> lines_;
};

// Plain text extension: its 12-byte text grid header and the text lines.
class TGIFTextExtension final : public TGIFExtension {
 public:
  static constexpr std::uint8_t kLabel = 0x01;

  using TGIFExtension::TGIFExtension;

  std::uint8_t ExtensionType() const override { return kLabel; }
  void SaveToStream(std::ostream& stream) const override;

  std::array<std::uint8_t, 12>& GridHeader() { return grid_header_; }
  std::vector<std::string>& Text() { return lines_; }

 private:
  std::array<std::uint8_t, 12> grid_header_{};
  std::vector<std::string> lines_;
};

// The extensions of one frame in the order they are written; owns them.
class TGIFExtensionList {
 public:
  TGIFExtensionList() = default;
  TGIFExtensionList(const TGIFExtensionList&) = delete;
  TGIFExtensionList& operator=(const TGIFExtensionList&) = delete;
  ~TGIFExtensionList() { Clear(); }

  int Count() const { return static_cast<int>(items_.size()); }
  bool Empty() const { return items_.empty(); }
  TGIFExtension& operator[](int index) const { return *items_[index]; }

  // Appends and returns the extension, e.g. `frame.FrameExtensions().Add(
  // std::make_unique<TGIFGraphicControlExtension>(frame))`.
  template <typename Extension>
  Extension& Add(std::unique_ptr<Extension> extension) {
    Extension& added = *extension;
    items_.push_back(std::move(extension));
    return added;
  }
  int IndexOf(const TGIFExtension* extension) const;
  // Takes the extension out of the list and frees it.
  void Delete(int index);
  void Remove(const TGIFExtension* extension);
  void Clear();

  auto begin() const { return items_.begin(); }
  auto end() const { return items_.end(); }

 private:
  std::vector<std::unique_ptr<TGIFExtension>> items_;
};

}  // namespace gleam::gif
