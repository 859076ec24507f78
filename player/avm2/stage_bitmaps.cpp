/*
 * Serves embedded bitmap characters to the bitmap classes and links Bitmap objects to their stage
 * display objects. Pixels decodes each character at most once into decoded_, trying the lossless
 * path before the drawer, and hands out copies; BitmapOfClass and BitmapOfNode find the character
 * through the SymbolClass map and then go through Pixels. Stage objects are reached through the
 * display host, so the methods that need one do nothing, or return null, while no host is set.
 */
#include "player/avm2/stage_bitmaps.h"

#include <variant>

namespace gleam::avm2 {

// Failed lookups are cached as null entries too, so a missing or undecodable character is tried
// only once. Each caller gets its own copy, so writing to one BitmapData changes neither the
// cached pixels nor other copies.
std::shared_ptr<player::BitmapData> StageBitmaps::Pixels(std::uint16_t character) {
  auto it = decoded_.find(character);
  if (it == decoded_.end()) {
    const player::Character* found = movie_.Find(character);
    const auto* bitmap = found ? std::get_if<player::BitmapCharacter>(found) : nullptr;
    std::shared_ptr<player::BitmapData> pixels;
    if (bitmap) {
      pixels = player::LosslessPixels(*bitmap);
      if (!pixels) pixels = drawer()->Decode(*bitmap);
    }
    it = decoded_.emplace(character, std::move(pixels)).first;
  }
  return it->second ? std::make_shared<player::BitmapData>(*it->second) : nullptr;
}

// Walks from `klass` up its superclasses, so a subclass of a bound class gets its ancestor's
// image. For each class the whole map is scanned, and only bitmap characters are considered; class
// names are resolved inside RunFromOutside.
std::shared_ptr<player::BitmapData> StageBitmaps::BitmapOfClass(ClassObject* klass) {
  for (ClassObject* c = klass; c; c = c->super_class) {
    for (const auto& symbol : symbol_classes_) {
      const player::Character* found = movie_.Find(symbol.first);
      if (!found || !std::holds_alternative<player::BitmapCharacter>(*found)) continue;
      ClassObject* bound = nullptr;
      vm_.RunFromOutside([&] { bound = vm_.FindClass(symbol.second); });
      if (bound == c) return Pixels(symbol.first);
    }
  }
  return nullptr;
}

player::DisplayObject* StageBitmaps::StageObjectOf(const DisplayNode* node) {
  DisplayHost* host = Display(vm_).host;
  return host ? host->StageObject(node) : nullptr;
}

// Pixels come back even when no class is bound; `klass` is set only when the bound class exists
// and derives from BitmapData.
std::shared_ptr<player::BitmapData> StageBitmaps::BitmapOfNode(const DisplayNode* node, ClassObject** klass) {
  *klass = nullptr;
  const player::DisplayObject* object = StageObjectOf(node);
  if (!object || !object->character || !std::holds_alternative<player::BitmapCharacter>(*object->character))
    return nullptr;
  if (const auto bound = symbol_classes_.find(object->character_id); bound != symbol_classes_.end()) {
    ClassObject* found = vm_.FindClass(bound->second);
    if (found && found->IsSubclassOf(vm_.FindClass(u"flash.display.BitmapData"))) *klass = found;
  }
  return Pixels(object->character_id);
}

void StageBitmaps::ShowBitmap(DisplayNode* node, std::shared_ptr<player::BitmapData> bitmap, bool smoothing) {
  if (player::DisplayObject* object = StageObjectOf(node)) {
    object->bitmap = std::move(bitmap);
    object->bitmap_smoothing = smoothing;
  }
}

void StageBitmaps::DrawNode(player::BitmapData& target, DisplayNode* node,
                            const player::BitmapDrawOptions& options) {
  if (player::DisplayObject* object = StageObjectOf(node))
    drawer()->DrawObject(target, stage_, *object, options);
}

// With no renderer given, the member NullDrawer stands in, so callers never receive null.
player::BitmapDrawer* StageBitmaps::drawer() {
  return drawer_ ? drawer_ : &null_drawer_;
}

}  // namespace gleam::avm2
