// Selection: which display object has the focus, given by scripts only (the stage has no
// keyboard), and the selection of the focused text field. Giving a text field the focus
// selects its whole text; the old focus hears onKillFocus(new), the new one onSetFocus(old),
// then Selection's listeners onSetFocus(old, new).
#include <algorithm>
#include <cmath>

#include "player/avm1/display_classes.h"
#include "player/avm1/native_class.h"
#include "player/avm1/stage_engine.h"
#include "player/html_text.h"
#include "player/stage.h"
#include "player/text_layout.h"

namespace gleam::avm1 {

void MakeBroadcaster(Engine& engine, Object* object);

namespace {

// The focus is kept on the Selection object itself, hidden from scripts.
constexpr char kFocusKey[] = "__focus";

Object* SelectionObject(Engine& engine) {
  return engine.GetMember(engine.global(), engine.Intern("Selection")).AsObjectOrNull();
}

// The focused display object's script object, or null when nothing (or something that has
// left the stage) has the focus.
Object* Focus(Engine& engine, StageEngine& stage) {
  Object* selection = SelectionObject(engine);
  if (!selection) return nullptr;
  Object* focus = engine.GetMember(selection, engine.Intern(kFocusKey)).AsObjectOrNull();
  return focus && stage.Resolve(focus) ? focus : nullptr;
}

player::EditTextCharacter* FocusedField(Engine& engine, StageEngine& stage) {
  Object* focus = Focus(engine, stage);
  player::DisplayObject* object = focus ? stage.Resolve(focus) : nullptr;
  return object ? player::Stage::OwnEditText(*object) : nullptr;
}

std::size_t TextLength(const player::EditTextCharacter& edit) {
  const auto paragraphs = player::EditTextParagraphs(edit);
  std::size_t length = paragraphs.empty() ? 0 : paragraphs.size() - 1;
  for (const player::TextParagraph& p : paragraphs)
    for (const player::TextSpan& span : p.spans) length += span.text.size();
  return length;
}

Value NullValue() {
  return Value(static_cast<Object*>(nullptr));
}

void CallHandler(Engine& engine, Object* target, const char* name, const Value& argument) {
  if (!target) return;
  const Value handler = engine.GetMember(target, engine.Intern(name));
  if (handler.AsObjectOrNull() && handler.AsObjectOrNull()->AsFunction())
    engine.Call(handler, Value(target), Args(&argument, 1));
}

Value GetFocus(Engine& engine, Object*, const Args&) {
  StageEngine* stage = StageOf(engine);
  Object* focus = stage ? Focus(engine, *stage) : nullptr;
  if (!focus) return NullValue();
  return Value(engine.NewString(stage->TargetPath(focus)));
}

// setFocus(target): a display object (or its path) takes the focus; null and undefined clear
// it; anything else is refused.
Value SetFocus(Engine& engine, Object* self, const Args& args) {
  StageEngine* stage = StageOf(engine);
  if (!stage) return Value(false);
  Object* target = nullptr;
  if (!args[0].IsNull() && !args[0].IsUndefined()) {
    target = args[0].AsObjectOrNull();
    if (!target || !stage->Resolve(target)) return Value(false);
  }
  Object* old = Focus(engine, *stage);
  engine.Define(self, kFocusKey, target ? Value(target) : NullValue(), kHidden);
  if (target) {
    if (player::DisplayObject* object = stage->Resolve(target)) {
      if (player::EditTextCharacter* edit = player::Stage::OwnEditText(*object)) {
        edit->selection_begin = 0;
        edit->selection_end = TextLength(*edit);
      }
    }
  }
  if (old == target) return Value(true);
  const Value old_value = old ? Value(old) : NullValue();
  const Value new_value = target ? Value(target) : NullValue();
  CallHandler(engine, old, "onKillFocus", new_value);
  CallHandler(engine, target, "onSetFocus", old_value);
  const Value message[] = {Value(engine.Intern("onSetFocus")), old_value, new_value};
  engine.CallMethod(self, engine.Intern("broadcastMessage"), Args(message, 3));
  return Value(true);
}

Value Index(Engine& engine, std::size_t player::EditTextCharacter::*end) {
  StageEngine* stage = StageOf(engine);
  const player::EditTextCharacter* edit = stage ? FocusedField(engine, *stage) : nullptr;
  return edit ? Value(static_cast<double>(edit->*end)) : Value(-1);
}

Value GetBeginIndex(Engine& engine, Object*, const Args&) {
  return Index(engine, &player::EditTextCharacter::selection_begin);
}

Value GetEndIndex(Engine& engine, Object*, const Args&) {
  return Index(engine, &player::EditTextCharacter::selection_end);
}

Value SetSelection(Engine& engine, Object*, const Args& args) {
  StageEngine* stage = StageOf(engine);
  player::EditTextCharacter* edit = stage ? FocusedField(engine, *stage) : nullptr;
  if (!edit) return Value();
  const double length = static_cast<double>(TextLength(*edit));
  const auto clamp = [&](const Value& v) {
    const double n = engine.ToNumber(v);
    return static_cast<std::size_t>(std::isfinite(n) ? std::clamp(std::trunc(n), 0.0, length) : 0.0);
  };
  std::size_t begin = clamp(args[0]), end = clamp(args[1]);
  if (end < begin) std::swap(begin, end);
  edit->selection_begin = begin;
  edit->selection_end = end;
  return Value();
}

}  // namespace

void InstallSelection(StageEngine& stage) {
  Engine& engine = stage.engine();
  Object* selection = engine.NewObject();
  DefineMethods(engine, selection,
                {{"getFocus", GetFocus},
                 {"setFocus", SetFocus},
                 {"getBeginIndex", GetBeginIndex},
                 {"getEndIndex", GetEndIndex},
                 {"getCaretIndex", GetEndIndex},
                 {"setSelection", SetSelection}});
  MakeBroadcaster(engine, selection);
  engine.Define(engine.global(), "Selection", Value(selection));
}

}  // namespace gleam::avm1
