#pragma once

#include <memory>
#include <optional>

#include "player/avm1/function.h"
#include "player/avm1/object.h"
#include "player/bitmap_data.h"
#include "player/display_effects.h"

namespace gleam::avm1 {

// A BitmapData instance: the script object over a bitmap of the pixel library. The bitmap
// is shared with whatever shows it (a clip it is attached to); dispose() lets it go.
class BitmapDataObject final : public Object {
 public:
  BitmapDataObject(Object* proto, std::shared_ptr<player::BitmapData> bitmap)
      : Object(proto), bitmap_(std::move(bitmap)) {}
  // Null once disposed.
  const std::shared_ptr<player::BitmapData>& bitmap() const { return bitmap_; }
  void Dispose() { bitmap_.reset(); }

 private:
  std::shared_ptr<player::BitmapData> bitmap_;
};

// The live bitmap of a value that is a BitmapData instance, or null.
player::BitmapData* LiveBitmap(const Value& value);
// A new BitmapData instance over `bitmap`, with the class's prototype.
Value NewBitmapDataObject(Engine& engine, std::shared_ptr<player::BitmapData> bitmap);
// The renderer's filter for a flash.filters object, or none.
std::optional<player::Filter> ReadFilterObject(Engine& engine, const Value& filter);
// MovieClip.attachBitmap.
Value AttachBitmap(Engine& engine, Object* self, const Args& args);

}  // namespace gleam::avm1
