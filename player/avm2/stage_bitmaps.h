#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include "player/avm2/bitmap_classes.h"
#include "player/movie.h"
#include "player/stage.h"

namespace gleam::avm2 {

// The bitmap classes' view of a movie's stage: embedded images by the classes SymbolClass
// binds to them, the bitmaps Bitmap objects show, and drawing through the renderer.
class StageBitmaps final : public BitmapHost {
 public:
  StageBitmaps(VM& vm, const player::Movie& movie, player::Stage& stage, player::BitmapDrawer* drawer,
               const std::unordered_map<std::uint16_t, std::u16string>& symbol_classes)
      : vm_(vm), movie_(movie), stage_(stage), drawer_(drawer), symbol_classes_(symbol_classes) {}

  std::shared_ptr<player::BitmapData> BitmapOfClass(ClassObject* klass) override;
  std::shared_ptr<player::BitmapData> BitmapOfNode(const DisplayNode* node, ClassObject** klass) override;
  void ShowBitmap(DisplayNode* node, std::shared_ptr<player::BitmapData> bitmap, bool smoothing) override;
  void DrawNode(player::BitmapData& target, DisplayNode* node,
                const player::BitmapDrawOptions& options) override;
  player::BitmapDrawer* drawer() override;

 private:
  // A fresh copy of a bitmap character's pixels (decoded once), or null.
  std::shared_ptr<player::BitmapData> Pixels(std::uint16_t character);
  player::DisplayObject* StageObjectOf(const DisplayNode* node);

  // Draws nothing and decodes nothing: for a player without a renderer.
  class NullDrawer final : public player::BitmapDrawer {
   public:
    std::shared_ptr<player::BitmapData> Decode(const player::BitmapCharacter&) override { return nullptr; }
    void DrawObject(player::BitmapData&, player::Stage&, player::DisplayObject&,
                    const player::BitmapDrawOptions&) override {}
    void DrawBitmap(player::BitmapData&, const player::BitmapData&,
                    const player::BitmapDrawOptions&) override {}
    void ApplyFilter(player::BitmapData& target, const player::BitmapData& source, player::PixelRect rect,
                     int x, int y, const player::Filter&) override {
      target.CopyPixels(source, rect, x, y, nullptr, 0, 0, false);
    }
  };

  VM& vm_;
  const player::Movie& movie_;
  player::Stage& stage_;
  player::BitmapDrawer* drawer_;
  NullDrawer null_drawer_;
  const std::unordered_map<std::uint16_t, std::u16string>& symbol_classes_;
  std::unordered_map<std::uint16_t, std::shared_ptr<const player::BitmapData>> decoded_;
};

}  // namespace gleam::avm2
