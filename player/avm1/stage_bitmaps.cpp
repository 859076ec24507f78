// The stage's bitmaps for ActionScript 1/2: BitmapData.loadBitmap's exported images.
#include <variant>

#include "player/avm1/stage_engine.h"
#include "player/bitmap_drawing.h"

namespace gleam::avm1 {

// Looks up the linkage name among the movie's exports. An id of 0 means there is no such export,
// and only bitmap characters are accepted.
std::shared_ptr<player::BitmapData> StageEngine::LoadBitmap(std::u16string_view linkage) {
  const std::uint16_t id = movie_.FindExport(Utf16ToUtf8(std::u16string(linkage)));
  const player::Character* character = id ? movie_.Find(id) : nullptr;
  const auto* bitmap = character ? std::get_if<player::BitmapCharacter>(character) : nullptr;
  if (!bitmap) return nullptr;
  // Lossless bitmaps are unpacked here. Any other bitmap format needs the renderer's decoder, and
  // without a decoder the result is null.
  if (auto pixels = player::LosslessPixels(*bitmap)) return pixels;
  return environment_.bitmap_drawer ? environment_.bitmap_drawer->Decode(*bitmap) : nullptr;
}

}  // namespace gleam::avm1
