/*
 * Forwards each virtual read, write and enumeration of a clip's script object to its StageEngine,
 * which finds the display object from it.
 */
#include "player/avm1/clip_object.h"

#include "player/avm1/stage_engine.h"

namespace gleam::avm1 {

bool ClipObject::GetVirtual(Engine&, String* key, Value* out) {
  return stage_->GetClipMember(*this, key, out);
}

bool ClipObject::SetVirtual(Engine&, String* key, const Value& value) {
  return stage_->SetClipMember(*this, key, value);
}

void ClipObject::EnumerateVirtual(Engine&, std::vector<String*>& names) {
  stage_->ClipChildNames(*this, names);
}

}  // namespace gleam::avm1
