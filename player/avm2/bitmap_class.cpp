// flash.display.Bitmap: a display object showing a BitmapData, made by scripts, by classes
// SymbolClass binds to embedded images, or by the timeline placing a bitmap character.
#include "player/avm2/bitmap_classes.h"

namespace gleam::avm2 {
namespace {

// Marking the node as a display object happens here at allocation, before any constructor runs.
Object* AllocBitmap(VM& vm, ClassObject*) {
  auto* node = vm.heap().Make<BitmapNode>();
  node->is_display = true;
  return node;
}

// Reports TypeError 1034 with the receiver's class name when `self` is not a BitmapNode.
BitmapNode* ThisBitmap(VM& vm, const Value& self) {
  auto* node = self.IsObject() ? dynamic_cast<BitmapNode*>(self.object) : nullptr;
  if (!node) vm.ThrowError(ErrorType::kTypeError, 1034, {vm.ClassNameOf(self), u"flash.display.Bitmap"});
  return node;
}

// Shows the node's current BitmapData on the stage.
void Show(VM& vm, BitmapNode* node) {
  // Without a bitmap host nothing is drawn, but the node's fields still hold the state.
  BitmapHost* host = BitmapHostOf(vm);
  if (!host) return;
  std::shared_ptr<player::BitmapData> bitmap;
  // A null bitmapData passes an empty pointer to ShowBitmap.
  if (auto* object =
          node->bitmap_data.IsObject() ? dynamic_cast<BitmapDataObject*>(node->bitmap_data.object) : nullptr)
    bitmap = object->bitmap;
  host->ShowBitmap(node, std::move(bitmap), node->smoothing);
}

// Null or undefined means "auto". Any other text must match one of the three names exactly, so
// "AUTO" raises ArgumentError 2008.
std::u16string PixelSnapping(VM& vm, const Value& value) {
  const std::u16string text = value.IsNullish() ? u"auto" : vm.ToText(value);
  if (text != u"auto" && text != u"always" && text != u"never")
    vm.ThrowError(ErrorType::kArgumentError, 2008, {u"pixelSnapping"});
  return text;
}

// Arguments are (bitmapData, pixelSnapping, smoothing). The stage object is made before any
// argument is checked.
void BitmapCtor(VM& vm, Object* instance, Args args) {
  auto* node = static_cast<BitmapNode*>(instance);
  if (DisplayHost* host = Display(vm).host) host->MakeStageObject(node);
  const Value data = Arg(args, 0);
  if (!data.IsNullish() && !dynamic_cast<BitmapDataObject*>(data.IsObject() ? data.object : nullptr))
    vm.ThrowError(ErrorType::kTypeError, 1034, {vm.ClassNameOf(data), u"flash.display.BitmapData"});
  node->bitmap_data = data.IsNullish() ? Value::Null() : data;
  node->pixel_snapping = PixelSnapping(vm, Arg(args, 1));
  node->smoothing = vm.ToBoolean(Arg(args, 2));
  // Only a Bitmap built without data looks for an embedded image of its class, then for a bitmap
  // the timeline placed for this node.
  if (node->bitmap_data.IsNull()) {
    if (BitmapHost* host = BitmapHostOf(vm)) {
      // A class bound to an embedded image, or a bitmap the timeline placed, shows that image.
      if (auto embedded = host->BitmapOfClass(node->klass())) {
        node->bitmap_data = NewBitmapData(vm, std::move(embedded));
      } else {
        ClassObject* data_class = nullptr;
        if (auto placed = host->BitmapOfNode(node, &data_class)) {
          node->bitmap_data = NewBitmapData(vm, std::move(placed), data_class);
          // Returning here skips Show below.
          return;  // the timeline's own character draws it
        }
      }
    }
  }
  Show(vm, node);
}

Value GetBitmapData(VM& vm, Value self, Args) {
  return ThisBitmap(vm, self)->bitmap_data;
}
// Applies the same type check as the constructor. Undefined is stored as null, and the stage is
// redrawn with the new data.
Value SetBitmapData(VM& vm, Value self, Args args) {
  BitmapNode* node = ThisBitmap(vm, self);
  const Value data = Arg(args, 0);
  if (!data.IsNullish() && !dynamic_cast<BitmapDataObject*>(data.IsObject() ? data.object : nullptr))
    vm.ThrowError(ErrorType::kTypeError, 1034, {vm.ClassNameOf(data), u"flash.display.BitmapData"});
  node->bitmap_data = data.IsNullish() ? Value::Null() : data;
  Show(vm, node);
  return Value();
}
Value GetSmoothing(VM& vm, Value self, Args) {
  return Value::Bool(ThisBitmap(vm, self)->smoothing);
}
// Smoothing is passed to ShowBitmap, so a change redraws the bitmap.
Value SetSmoothing(VM& vm, Value self, Args args) {
  BitmapNode* node = ThisBitmap(vm, self);
  node->smoothing = vm.ToBoolean(Arg(args, 0));
  Show(vm, node);
  return Value();
}
Value GetPixelSnapping(VM& vm, Value self, Args) {
  return vm.Str(ThisBitmap(vm, self)->pixel_snapping);
}
// Only stored: unlike the other setters, this does not call Show.
Value SetPixelSnapping(VM& vm, Value self, Args args) {
  ThisBitmap(vm, self)->pixel_snapping = PixelSnapping(vm, Arg(args, 0));
  return Value();
}

}  // namespace

void InstallBitmapDataClass(VM& vm);

// IBitmapDrawable must exist before BitmapData is installed, because it is attached to that class
// right after.
void InstallBitmapClasses(VM& vm, ClassObject* display_object) {
  // What BitmapData.draw takes: display objects and bitmaps.
  ClassObject* drawable = vm.DefineClass(u"flash.display", u"IBitmapDrawable", nullptr);
  drawable->is_interface = true;
  display_object->interfaces.push_back(drawable);
  // Classes not yet defined are skipped without error.
  for (const char16_t* name :
       {u"flash.display.InteractiveObject", u"flash.display.DisplayObjectContainer", u"flash.display.Sprite",
        u"flash.display.MovieClip", u"flash.display.Stage", u"flash.display.Shape",
        u"flash.display.MorphShape", u"flash.display.SimpleButton", u"flash.text.StaticText",
        u"flash.text.TextField"})
    if (ClassObject* klass = vm.FindClass(name)) klass->interfaces.push_back(drawable);
  InstallBitmapDataClass(vm);
  // Relies on InstallBitmapDataClass having defined this class; the lookup result is used
  // unchecked.
  vm.FindClass(u"flash.display.BitmapData")->interfaces.push_back(drawable);
  ClassObject* bitmap = vm.DefineClass(u"flash.display", u"Bitmap", display_object, AllocBitmap);
  bitmap->native_ctor = BitmapCtor;
  vm.DefineAccessor(bitmap, u"bitmapData", GetBitmapData, SetBitmapData);
  vm.DefineAccessor(bitmap, u"smoothing", GetSmoothing, SetSmoothing);
  vm.DefineAccessor(bitmap, u"pixelSnapping", GetPixelSnapping, SetPixelSnapping);
  // These three strings are exactly the ones PixelSnapping() accepts.
  ClassObject* snapping = vm.DefineClass(u"flash.display", u"PixelSnapping", vm.object_class);
  vm.DefineConstant(snapping, u"AUTO", vm.Str(u"auto"));
  vm.DefineConstant(snapping, u"ALWAYS", vm.Str(u"always"));
  vm.DefineConstant(snapping, u"NEVER", vm.Str(u"never"));
  ClassObject* channel = vm.DefineClass(u"flash.display", u"BitmapDataChannel", vm.object_class);
  vm.DefineConstant(channel, u"RED", Value::Uint(player::kChannelRed));
  vm.DefineConstant(channel, u"GREEN", Value::Uint(player::kChannelGreen));
  vm.DefineConstant(channel, u"BLUE", Value::Uint(player::kChannelBlue));
  vm.DefineConstant(channel, u"ALPHA", Value::Uint(player::kChannelAlpha));
  // Geometry, transform and filter classes are installed last, after Bitmap and its constants.
  InstallGeomTransformClasses(vm);
  InstallFilterClasses(vm);
}

}  // namespace gleam::avm2
