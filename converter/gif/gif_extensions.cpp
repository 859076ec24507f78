/*
 * Writes a frame's GIF extension blocks (graphic control, application, comment and plain text) to
 * a stream, and manages the list that owns them. Each block starts with the 0x21 introducer and
 * its label and ends with a zero terminator. A graphic control extension links itself to its frame
 * as the control extension when the frame has none, keeps the frame's transparency flag in step
 * while linked, and unlinks on destruction. The list takes an entry out before destroying it, so
 * that destructor runs against a frame whose list no longer holds it.
 */
#include "converter/gif/gif_extensions.h"

#include <algorithm>

#include "converter/gif/byte_output.h"
#include "converter/gif/gif_exception.h"
#include "converter/gif/gif_image.h"

namespace gleam::gif {

namespace {
constexpr std::uint8_t kExtensionIntroducer = 0x21;
constexpr std::uint8_t kBlockTerminator = 0x00;
}  // namespace

// ---- Graphic control extension

TGIFGraphicControlExtension::TGIFGraphicControlExtension(TGIFSubImage& frame) : TGIFExtension(frame) {
  // Only the first graphic control extension made for a frame becomes its control extension; later
  // ones are written but do not drive HasTransparency.
  if (frame.control_extension_ == nullptr) frame.control_extension_ = this;
}

TGIFGraphicControlExtension::~TGIFGraphicControlExtension() {
  if (frame_->control_extension_ == this) {
    if (TransparentColorFlag()) frame_->has_transparency_ = false;
    frame_->control_extension_ = nullptr;
  }
}

void TGIFGraphicControlExtension::SaveToStream(std::ostream& stream) const {
  WriteU8(stream, kExtensionIntroducer);
  WriteU8(stream, kLabel);
  // The block size is a fixed 4: the packed byte, the two-byte delay and the transparent index.
  WriteU8(stream, 4);
  WriteU8(stream, packed_);
  WriteU16(stream, delay_);
  WriteU8(stream, transparent_index_);
  WriteU8(stream, kBlockTerminator);
}

void TGIFGraphicControlExtension::SetTransparentColorFlag(bool on) {
  packed_ = static_cast<std::uint8_t>(on ? (packed_ | 0x01) : (packed_ & ~0x01));
  if (frame_->control_extension_ == this) frame_->has_transparency_ = on;
}

void TGIFGraphicControlExtension::SetUserInputFlag(bool on) {
  packed_ = static_cast<std::uint8_t>(on ? (packed_ | 0x02) : (packed_ & ~0x02));
}

void TGIFGraphicControlExtension::SetDisposalMethod(int method) {
  // Disposal sits in bits 2 to 4, so method 2 becomes 0x08; the other bits are kept.
  packed_ = static_cast<std::uint8_t>((packed_ & ~0x1C) | ((method & 0x07) << 2));
}

void TGIFGraphicControlExtension::SetTransparentIndex(int index) {
  const int count = frame_->ActiveColorMap().Count();
  // With no entries in the active table, the index is stored unchecked.
  if (count > 0 && (index < 0 || index >= count)) {
    frame_->Image().Warning(kMsgInvalidColorIndex);
    index = 0;
  }
  transparent_index_ = static_cast<std::uint8_t>(index);
}

// ---- Application extensions

void TGIFApplicationExtension::SetIdentifier(const std::string& identifier, const std::string& authentication) {
  identifier_.fill(0);
  authentication_.fill(0);
  // Both fields are zero-filled, then copied in truncated to 8 and 3 bytes, so the written block
  // is always 11 bytes.
  std::copy_n(identifier.begin(), std::min<std::size_t>(identifier.size(), identifier_.size()), identifier_.begin());
  std::copy_n(authentication.begin(), std::min<std::size_t>(authentication.size(), authentication_.size()),
              authentication_.begin());
}

void TGIFApplicationExtension::SaveToStream(std::ostream& stream) const {
  WriteU8(stream, kExtensionIntroducer);
  WriteU8(stream, kLabel);
  WriteU8(stream, 11);
  stream.write(identifier_.data(), identifier_.size());
  stream.write(authentication_.data(), authentication_.size());
  SaveData(stream);
  WriteU8(stream, kBlockTerminator);
}

TGIFAppExtNSLoop::TGIFAppExtNSLoop(TGIFSubImage& frame) : TGIFApplicationExtension(frame) {
  SetIdentifier("NETSCAPE", "2.0");
}

void TGIFAppExtNSLoop::SaveData(std::ostream& stream) const {
  // A sub-block of 3 bytes holds id 1 and the loop count; a non-zero buffer size adds a sub-block
  // with id 2 and 4 bytes.
  WriteU8(stream, 3);
  WriteU8(stream, 1);
  WriteU16(stream, loop_count_);
  if (buffer_size_ != 0) {
    WriteU8(stream, 5);
    WriteU8(stream, 2);
    WriteU32(stream, buffer_size_);
  }
}

void TGIFUnknownAppExtension::SaveData(std::ostream& stream) const {
  for (const std::string& block : blocks_) WriteSubBlocks(stream, block);
}

// ---- Comment and plain text

void TGIFCommentExtension::SaveToStream(std::ostream& stream) const {
  WriteU8(stream, kExtensionIntroducer);
  WriteU8(stream, kLabel);
  for (const std::string& line : lines_) WriteSubBlocks(stream, line);
  WriteU8(stream, kBlockTerminator);
}

void TGIFTextExtension::SaveToStream(std::ostream& stream) const {
  WriteU8(stream, kExtensionIntroducer);
  WriteU8(stream, kLabel);
  // The 12-byte grid header is written as its own sized block before the text sub-blocks.
  WriteU8(stream, static_cast<std::uint8_t>(grid_header_.size()));
  for (std::uint8_t byte : grid_header_) WriteU8(stream, byte);
  for (const std::string& line : lines_) WriteSubBlocks(stream, line);
  WriteU8(stream, kBlockTerminator);
}

// ---- Extension list

int TGIFExtensionList::IndexOf(const TGIFExtension* extension) const {
  for (std::size_t index = 0; index < items_.size(); ++index) {
    if (items_[index].get() == extension) return static_cast<int>(index);
  }
  return -1;
}

void TGIFExtensionList::Delete(int index) {
  // Out of the list first, so that the extension's destructor sees a consistent frame.
  std::unique_ptr<TGIFExtension> removed = std::move(items_.at(static_cast<std::size_t>(index)));
  items_.erase(items_.begin() + index);
}

void TGIFExtensionList::Remove(const TGIFExtension* extension) {
  const int index = IndexOf(extension);
  if (index >= 0) Delete(index);
}

void TGIFExtensionList::Clear() {
  while (!items_.empty()) Delete(Count() - 1);
}

}  // namespace gleam::gif
