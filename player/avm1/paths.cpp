/*
 * Resolves Flash target paths and path-qualified variable names against the display tree and the
 * scope chain. Segments splits a path into names and ".." tokens. Step moves one segment from an
 * object, handling _parent, _levelN, _root and _global before it falls back to a member lookup,
 * and Walk chains Steps until one yields null. ResolveTarget picks the starting object from the
 * path's first character or first segment. GetVariable, SetVariable and DeleteVariable first Split
 * a path into target and variable, then act on the resolved target.
 */
#include "player/avm1/paths.h"

#include "player/avm1/engine.h"

namespace gleam::avm1 {
namespace {

std::vector<std::u16string_view> Segments(std::u16string_view path) {
  std::vector<std::u16string_view> segments;
  std::size_t i = 0;
  while (i < path.size()) {
    // ".." stays a segment of its own, while a lone '/' or '.' only separates: "../a.b" gives
    // "..", "a" and "b".
    if (path.compare(i, 2, u"..") == 0) {
      segments.push_back(path.substr(i, 2));
      i += 2;
    } else if (path[i] == u'/' || path[i] == u'.') {
      ++i;
    } else {
      const std::size_t start = i;
      while (i < path.size() && path[i] != u'/' && path[i] != u'.') ++i;
      segments.push_back(path.substr(start, i - start));
    }
  }
  return segments;
}

}  // namespace

bool HasPathSeparator(std::u16string_view name) {
  for (char16_t c : name)
    if (c == u'.' || c == u'/' || c == u':') return true;
  return false;
}

int LevelNumber(std::u16string_view name) {
  static constexpr std::u16string_view kLevel = u"_level";
  // At least one character must follow "_level", so a bare "_level" gives -1.
  if (name.size() <= kLevel.size()) return -1;
  for (std::size_t i = 0; i < kLevel.size(); ++i) {
    char16_t c = name[i];
    // ASCII capitals are folded, so "_LEVEL3" also gives 3.
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
    if (c != kLevel[i]) return -1;
  }
  int level = 0;
  for (std::size_t i = kLevel.size(); i < name.size(); ++i) {
    if (name[i] < u'0' || name[i] > u'9') return -1;
    // The value is capped at 1000000, so a long run of digits cannot overflow int.
    level = std::min(level * 10 + (name[i] - u'0'), 1000000);
  }
  return level;
}

Object* PathResolver::Step(Object* from, std::u16string_view segment) {
  DisplayHost& display = engine_.display();
  // Only a display object is asked for its parent; from a plain object the step yields null.
  if (segment == u".." || segment == u"_parent")
    return from && from->IsDisplayObject() ? display.Parent(from) : nullptr;
  if (LevelNumber(segment) >= 0) return display.Level(LevelNumber(segment));
  if (segment == u"_root") return display.Root(from);
  if (segment == u"_global") return engine_.global();
  // A plain name needs an object to look in, so a null start ends the walk.
  if (from == nullptr) return nullptr;
  return engine_.GetMember(from, engine_.NewString(std::u16string(segment))).AsObjectOrNull();
}

Object* PathResolver::Walk(Object* from, const std::vector<std::u16string_view>& segments,
                           std::size_t first) {
  Object* current = from;
  // The loop stops once a step yields null, and the result is then null.
  for (std::size_t i = first; i < segments.size() && current != nullptr; ++i)
    current = Step(current, segments[i]);
  return current;
}

Object* PathResolver::ResolveTarget(std::u16string_view path, String* member) {
  if (path.empty()) return target_;
  const std::vector<std::u16string_view> segments = Segments(path);
  if (path[0] == u'/') {
    // From the root of the target's own level.
    Object* root = target_;
    DisplayHost& display = engine_.display();
    // Climbs to the topmost clip of the target's level; the hop cap ends the loop if parents form
    // a cycle.
    for (int hops = 0; root != nullptr && root->IsDisplayObject() && hops < 100000; ++hops) {
      Object* parent = display.Parent(root);
      if (parent == nullptr) break;
      root = parent;
    }
    // A target that is not a display object starts from level 0 instead.
    if (root == nullptr || !root->IsDisplayObject()) root = display.Level(0);
    return Walk(root, segments, 0);
  }
  if (segments.empty()) return target_;
  const std::u16string_view head = segments[0];
  if (head == u".." || head == u"_parent" || head == u"_root" || head == u"_global" || LevelNumber(head) >= 0)
    return Walk(Step(target_, head), segments, 1);
  // "this" starts from the bound this object, or from the target when none is bound.
  if (head == u"this") return Walk(this_ ? this_ : target_, segments, 1);
  String* name = engine_.NewString(std::u16string(head));
  // Each scope that has the head name is tried in order. With a member, a path that ends on an
  // object lacking it moves on to the next scope.
  for (Object* scope : scopes_) {
    if (scope == nullptr || !engine_.HasProperty(scope, name)) continue;
    Object* start = engine_.GetMember(scope, name).AsObjectOrNull();
    Object* found = Walk(start, segments, 1);
    if (found != nullptr && (member == nullptr || engine_.HasProperty(found, member))) return found;
  }
  // When no scope gives an object with the member, the path is resolved again without it, so the
  // first object any scope reaches is returned.
  return member == nullptr ? nullptr : ResolveTarget(path);
}

bool PathResolver::Split(std::u16string_view path, std::u16string_view* target,
                         std::u16string_view* var) const {
  // A colon takes precedence over dots: "/a/b:c" splits at the last colon into target "/a/b" and
  // variable "c".
  const auto colon = path.rfind(u':');
  if (colon != std::u16string_view::npos) {
    *target = path.substr(0, colon);
    *var = path.substr(colon + 1);
    return true;
  }
  const auto dot = path.rfind(u'.');
  // A dot splits only when something follows it and it is not the second dot of "..": "a.b" gives
  // "a" and "b", but neither "a." nor "x..y" splits.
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
    // A path with no variable part names an object, and that object becomes the value.
    Object* o = ResolveTarget(path);
    if (o == nullptr) return false;
    *out = Value(o);
    return true;
  }
  String* name = engine_.NewString(std::u16string(var));
  // The variable name goes in as member, so the scope search continues until it reaches an object
  // that holds it.
  Object* o = target.empty() ? target_ : ResolveTarget(target, name);
  if (o == nullptr) return false;
  if (owner) *owner = o;
  *out = engine_.GetMember(o, name);
  return true;
}

void PathResolver::SetVariable(std::u16string_view path, const Value& value) {
  std::u16string_view target, var;
  if (!Split(path, &target, &var)) return;
  // Setting resolves the target without the member check, so it lands on the first scope whose
  // path leads anywhere.
  Object* o = target.empty() ? target_ : ResolveTarget(target);
  if (o == nullptr) return;
  engine_.SetMember(o, engine_.NewString(std::u16string(var)), value);
}

bool PathResolver::DeleteVariable(std::u16string_view path) {
  std::u16string_view target, var;
  if (!Split(path, &target, &var)) return false;
  Object* o = target.empty() ? target_ : ResolveTarget(target);
  return o != nullptr && engine_.DeleteMember(o, engine_.NewString(std::u16string(var)));
}

}  // namespace gleam::avm1
