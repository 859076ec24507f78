#pragma once

#include <memory>
#include <optional>

#include "player/avm2/display.h"
#include "player/bitmap_data.h"
#include "player/bitmap_drawing.h"

namespace gleam::avm2 {

// A BitmapData instance: the script object over a bitmap of the pixel library, shared with
// the Bitmaps that show it. dispose() lets the pixels go.
class BitmapDataObject : public Object {
 public:
  BitmapDataObject() : Object(ObjectKind::kPlain) {}
  std::shared_ptr<player::BitmapData> bitmap;  // null until constructed, and once disposed
};

// A Bitmap display object: the BitmapData it shows and how it draws it.
class BitmapNode : public DisplayNode {
 public:
  Value bitmap_data;  // a BitmapData instance or null
  bool smoothing = false;
  std::u16string pixel_snapping = u"auto";
  void Trace(Tracer& tracer) const override {
    DisplayNode::Trace(tracer);
    TraceValue(tracer, bitmap_data);
  }
};

// What the bitmap classes ask of the player that shows the display list.
class BitmapHost {
 public:
  virtual ~BitmapHost() = default;
  // The pixels of the bitmap character SymbolClass binds to `klass` or to one of its bases,
  // or null.
  virtual std::shared_ptr<player::BitmapData> BitmapOfClass(ClassObject* klass) = 0;
  // The class a timeline-placed bitmap's BitmapData gets, and its pixels (null when the
  // node shows no bitmap character).
  virtual std::shared_ptr<player::BitmapData> BitmapOfNode(const DisplayNode* node, ClassObject** klass) = 0;
  // Shows `bitmap` in the node's stage object (null: nothing).
  virtual void ShowBitmap(DisplayNode* node, std::shared_ptr<player::BitmapData> bitmap, bool smoothing) = 0;
  // Draws the stage object of `node` into `target`.
  virtual void DrawNode(player::BitmapData& target, DisplayNode* node,
                        const player::BitmapDrawOptions& options) = 0;
  virtual player::BitmapDrawer* drawer() = 0;
};

// The host of the VM's bitmaps, or null when none is set (scripts alone).
BitmapHost*& BitmapHostOf(VM& vm);

void InstallBitmapClasses(VM& vm, ClassObject* display_object);  // BitmapData, Bitmap
void InstallGeomTransformClasses(VM& vm);  // Matrix, ColorTransform, Transform, Vector3D, ...
void InstallFilterClasses(VM& vm);         // flash.filters

// The live bitmap of a BitmapData value: null for other values; ArgumentError 2015 when it
// is disposed.
player::BitmapData* LiveBitmapData(VM& vm, const Value& value);
// A new BitmapData instance (of `klass`, or BitmapData) over `bitmap`.
Value NewBitmapData(VM& vm, std::shared_ptr<player::BitmapData> bitmap, ClassObject* klass = nullptr);

// flash.geom values read from script objects through their public properties.
player::Matrix ReadMatrix(VM& vm, const Value& matrix);  // pixels: tx and ty in pixels
player::ColorTransform ReadColorTransform(VM& vm, const Value& transform);
// A filter object as the renderer's filter; none for objects that are no filter.
std::optional<player::Filter> ReadFilter(VM& vm, const Value& filter);
// The BlendMode name's mode (normal for unknown names).
player::BlendMode BlendModeOf(const std::u16string& name);

}  // namespace gleam::avm2
