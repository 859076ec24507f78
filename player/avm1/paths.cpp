#include "player/avm1/paths.h"

#include "player/avm1/engine.h"

namespace gleam::avm1 {

bool HasPathSeparator(std::u16string_view name) {
  for (char16_t c : name)
    if (c == u'.' || c == u'/' || c == u':') return true;
  return false;
}

int LevelNumber(std::u16string_view name) {
  static constexpr std::u16string_view kLevel = u"_level";
  if (name.size() <= kLevel.size()) return -1;
  for (std::size_t i = 0; i < kLevel.size(); ++i) {
    char16_t c = name[i];
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
    if (c != kLevel[i]) return -1;
  }
  int level = 0;
  for (std::size_t i = kLevel.size(); i < name.size(); ++i) {
    if (name[i] < u'0' || name[i] > u'9') return -1;
    level = std::min(level * 10 + (name[i] - u'0'), 1000000);
  }
  return level;
}

Object* PathResolver::ResolveTarget(std::u16string_view path) {
  if (path.empty()) return target_;
  DisplayHost& display = engine_.display();
  Object* current = nullptr;
  std::size_t i = 0;
  bool first = true;
  if (path[0] == u'/') {
    current = display.Level(0);
    if (target_ != nullptr && target_->IsDisplayObject()) {
      // The root of the target's own level.
      Object* up = target_;
      for (int hops = 0; up != nullptr && hops < 10000; ++hops) {
        Object* parent = display.Parent(up);
        if (parent == nullptr) break;
        up = parent;
      }
      if (up != nullptr) current = up;
    }
    first = false;
    i = 1;
  }
  while (i < path.size()) {
    std::u16string_view segment;
    if (path.compare(i, 2, u"..") == 0) {
      segment = path.substr(i, 2);
      i += 2;
    } else if (path[i] == u'/' || path[i] == u'.') {
      ++i;
      continue;
    } else {
      const std::size_t start = i;
      while (i < path.size() && path[i] != u'/' && path[i] != u'.') ++i;
      segment = path.substr(start, i - start);
    }
    if (segment.empty()) continue;
    Object* base = current ? current : (first ? target_ : nullptr);
    Object* next = nullptr;
    if (segment == u".." || segment == u"_parent") {
      next = base ? display.Parent(base) : nullptr;
    } else if (LevelNumber(segment) >= 0) {
      next = display.Level(LevelNumber(segment));
    } else if (segment == u"_root") {
      next = display.Level(0);
    } else if (segment == u"_global") {
      next = engine_.global();
    } else if (segment == u"this" && first) {
      next = target_;
    } else {
      String* name = engine_.NewString(std::u16string(segment));
      if (first) {
        Value v;
        if (lookup_(name, &v)) next = v.AsObjectOrNull();
      } else if (base != nullptr) {
        next = engine_.GetMember(base, name).AsObjectOrNull();
      }
    }
    if (next == nullptr) return nullptr;
    current = next;
    first = false;
  }
  return current ? current : target_;
}

bool PathResolver::Split(std::u16string_view path, std::u16string_view* target,
                         std::u16string_view* var) const {
  const auto colon = path.rfind(u':');
  if (colon != std::u16string_view::npos) {
    *target = path.substr(0, colon);
    *var = path.substr(colon + 1);
    return true;
  }
  const auto dot = path.rfind(u'.');
  if (dot != std::u16string_view::npos && dot + 1 < path.size() && !(dot > 0 && path[dot - 1] == u'.')) {
    *target = path.substr(0, dot);
    *var = path.substr(dot + 1);
    return true;
  }
  return false;
}

bool PathResolver::GetVariable(std::u16string_view path, Value* out, Object** owner) {
  std::u16string_view target, var;
  if (!Split(path, &target, &var)) {
    Object* o = ResolveTarget(path);
    if (o == nullptr) return false;
    *out = Value(o);
    return true;
  }
  Object* o = target.empty() ? target_ : ResolveTarget(target);
  if (o == nullptr) return false;
  if (owner) *owner = o;
  *out = engine_.GetMember(o, engine_.NewString(std::u16string(var)));
  return true;
}

void PathResolver::SetVariable(std::u16string_view path, const Value& value) {
  std::u16string_view target, var;
  if (!Split(path, &target, &var)) return;
  Object* o = target.empty() ? target_ : ResolveTarget(target);
  if (o == nullptr) return;
  engine_.SetMember(o, engine_.NewString(std::u16string(var)), value);
}

}  // namespace gleam::avm1
