// How a display object shows beyond its geometry: mask, opaqueBackground and blendMode.
#include <algorithm>
#include <optional>
#include <string>

#include "player/avm2/display.h"
#include "player/blend_mode_names.h"
#include "player/stage.h"

namespace gleam::avm2 {
namespace {

// Reads the mask back from the node itself, not from a stage object, so it works with or without
// one. It is null when none is set.
Value GetMask(VM& vm, Value self, Args) {
  DisplayNode* node = Node(vm, self);
  return node->mask ? Value::Obj(node->mask) : Value::Null();
}

Value SetMask(VM& vm, Value self, Args args) {
  DisplayNode* node = Node(vm, self);
  const Value mask = Arg(args, 0);
  // Null or undefined clears the mask. Any other value is resolved through Node and stored on the
  // node only.
  node->mask = mask.IsNullish() ? nullptr : Node(vm, mask);
  return Value();
}

Value GetOpaqueBackground(VM& vm, Value self, Args) {
  const player::DisplayObject* object = StageObjectOf(vm, Node(vm, self));
  if (!object || !object->opaque_background) return Value::Null();
  const player::Rgba c = *object->opaque_background;
  // Packs the stored colour as 0xRRGGBB and drops alpha. For example, r=0x12, g=0x34, b=0x56 reads
  // back as 0x123456 (1193046).
  return Value::Uint((static_cast<std::uint32_t>(c.r) << 16) | (static_cast<std::uint32_t>(c.g) << 8) | c.b);
}

Value SetOpaqueBackground(VM& vm, Value self, Args args) {
  player::DisplayObject* object = StageObjectOf(vm, Node(vm, self));
  const Value color = Arg(args, 0);
  // A node with no stage object has nowhere to keep the colour, so the call has no effect.
  if (!object) return Value();
  if (color.IsNullish()) {
    object->opaque_background.reset();
    return Value();
  }
  // The value is converted to uint32, and only its low three bytes are used, one per channel. For
  // example, 0xFF00FF00 gives r=0, g=0xFF, b=0; the top byte is ignored, and alpha is always set
  // to 255.
  const std::uint32_t rgb = vm.ToUint32(color);
  object->opaque_background =
      player::Rgba{static_cast<std::uint8_t>(rgb >> 16), static_cast<std::uint8_t>(rgb >> 8),
                   static_cast<std::uint8_t>(rgb), 255};
  return Value();
}

Value GetBlendMode(VM& vm, Value self, Args) {
  const player::DisplayObject* object = StageObjectOf(vm, Node(vm, self));
  // A stored mode below 1 and a node without a stage object both read back as the mode with value
  // 1.
  const auto mode = static_cast<player::BlendMode>(object ? std::max<int>(object->blend_mode, 1) : 1);
  return vm.Str(Utf8ToUtf16(std::string(player::BlendModeName(mode))));
}

Value SetBlendMode(VM& vm, Value self, Args args) {
  DisplayNode* node = Node(vm, self);
  const std::u16string name = vm.ToText(Arg(args, 0));
  const std::optional<player::BlendMode> mode = player::BlendModeNamed(Utf16ToUtf8(name));
  // "shader" is accepted without having a named mode. value_or below then stores kNormal for it.
  // Any other unknown name raises ArgumentError 2008 naming blendMode.
  if (!mode && name != u"shader") vm.ThrowError(ErrorType::kArgumentError, 2008, {u"blendMode"});
  // The name is checked even without a stage object, but then nothing is stored, and the getter
  // keeps returning mode 1.
  if (player::DisplayObject* object = StageObjectOf(vm, node))
    object->blend_mode = static_cast<std::uint8_t>(mode.value_or(player::BlendMode::kNormal));
  return Value();
}

}  // namespace

void InstallAppearanceProperties(VM& vm, ClassObject* display_object) {
  vm.DefineAccessor(display_object, u"mask", GetMask, SetMask);
  vm.DefineAccessor(display_object, u"opaqueBackground", GetOpaqueBackground, SetOpaqueBackground);
  vm.DefineAccessor(display_object, u"blendMode", GetBlendMode, SetBlendMode);
}

}  // namespace gleam::avm2
