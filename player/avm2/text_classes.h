#pragma once

#include <array>
#include <cstddef>
#include <string>

#include "player/avm2/display.h"
#include "player/html_text.h"

namespace gleam::avm2 {

// A flash.text.TextFormat: each value null until set.
class TextFormatObject : public Object {
 public:
  enum Field {
    kAlign,
    kBlockIndent,
    kBold,
    kBullet,
    kColor,
    kDisplay,
    kFont,
    kIndent,
    kItalic,
    kKerning,
    kLeading,
    kLeftMargin,
    kLetterSpacing,
    kRightMargin,
    kSize,
    kTabStops,
    kTarget,
    kUnderline,
    kUrl,
    kFieldCount
  };
  TextFormatObject() : Object(ObjectKind::kPlain) { fields.fill(Value::Null()); }
  std::array<Value, kFieldCount> fields;
  void Trace(Tracer& tracer) const override;
};

// The format a TextFormat sets, as the core's span and paragraph formats.
struct TextFormatValues {
  player::TextSpan span;
  player::TextParagraph paragraph;
};
TextFormatValues ReadTextFormat(VM& vm, const TextFormatObject& format);
// A new TextFormat with the values `values` sets; display is "block".
TextFormatObject* NewTextFormat(VM& vm, const TextFormatValues& values);
// `value` as a TextFormat; TypeError 2007 naming `parameter` for null.
TextFormatObject* TextFormatArgument(VM& vm, const Value& value, const char16_t* parameter);

std::u32string ToUtf32(const std::u16string& text);
std::u16string FromUtf32(const std::u32string& text);

// The edit text of a field a script makes: 100 by 100 pixels, dynamic.
player::EditTextCharacter NewScriptTextField();
bool IsTextFieldClass(VM& vm, ClassObject* klass);

// Stage.focus and the InteractiveObject settings of focus and the pointer.
void InstallStageFocus(VM& vm, ClassObject* stage);
void InstallInteractiveSettings(VM& vm, ClassObject* interactive);
// Clears the stage's focus when it is `removed` or inside it (taken off the display list).
void ForgetFocusWithin(VM& vm, DisplayNode* removed);

void InstallTextFormatClass(VM& vm);
void InstallFontClass(VM& vm);
void InstallTextFieldClass(VM& vm, ClassObject* interactive);
// flash.text: StaticText, TextField, TextFormat and the classes of their constants.
void InstallTextClasses(VM& vm, ClassObject* display_object, ClassObject* interactive);

}  // namespace gleam::avm2
