#pragma once

#include <string_view>

#include "player/avm1/object.h"
#include "player/stage.h"

namespace gleam::avm1 {

class StageEngine;

// What kind of display object a script object stands for: it decides the prototype, typeof
// and which properties the object has.
enum class ClipKind { kMovieClip, kButton, kTextField, kOther };

// The script object of a display object. It names the object by id, so once the object has
// left the stage the script object is a dead reference whose calls do nothing. Its children
// by instance name and its display properties (_x, _alpha, ...) are virtual properties;
// properties scripts set on it come first.
class ClipObject final : public Object {
 public:
  ClipObject(Object* proto, player::DisplayObjectId id, ClipKind kind, StageEngine* stage)
      : Object(proto), id_(id), kind_(kind), stage_(stage) {}
  bool IsDisplayObject() const override { return true; }
  std::string_view TypeOf() const override { return kind_ == ClipKind::kMovieClip ? "movieclip" : "object"; }
  bool GetVirtual(Engine& engine, String* key, Value* out) override;
  bool SetVirtual(Engine& engine, String* key, const Value& value) override;
  void EnumerateVirtual(Engine& engine, std::vector<String*>& names) override;

  player::DisplayObjectId id() const { return id_; }
  ClipKind kind() const { return kind_; }

 private:
  player::DisplayObjectId id_;
  ClipKind kind_;
  StageEngine* stage_;
};

}  // namespace gleam::avm1
