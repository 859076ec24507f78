#pragma once

#include <string_view>
#include <vector>

#include "player/avm1/value.h"

namespace gleam::avm1 {

class Engine;
class Object;

// True when a variable name is a path ("a.b", "/a/b:c", "_root.x").
bool HasPathSeparator(std::u16string_view name);
// N for "_levelN" (any case), -1 for anything else.
int LevelNumber(std::u16string_view name);

// Resolves target paths in slash syntax ("/a/b", "../c", "a/b:var") and dot syntax
// ("_root.a.b", "this._parent") relative to the current target. The first name of a
// relative path is looked up in each object of the scope chain in turn: when the rest of
// the path does not lead anywhere from one, the next one is tried, as Flash does.
class PathResolver {
 public:
  PathResolver(Engine& engine, std::vector<Object*> scopes, Object* target, Object* this_object)
      : engine_(engine), scopes_(std::move(scopes)), target_(target), this_(this_object) {}

  // The object a path names, or null.
  // With `member`, a path that starts from the scope chain goes on to the next scope until
  // it reaches an object that has that member.
  Object* ResolveTarget(std::u16string_view path, String* member = nullptr);
  // A variable by path ("a.b.c", "/a:c", "a/b:c"); `owner` receives the object it is on.
  bool GetVariable(std::u16string_view path, Value* out, Object** owner = nullptr);
  void SetVariable(std::u16string_view path, const Value& value);
  // Delete2 on a path: true when the variable the path names was there and went.
  bool DeleteVariable(std::u16string_view path);

 private:
  Object* Walk(Object* from, const std::vector<std::u16string_view>& segments, std::size_t first);
  Object* Step(Object* from, std::u16string_view segment);
  bool Split(std::u16string_view path, std::u16string_view* target, std::u16string_view* var) const;

  Engine& engine_;
  std::vector<Object*> scopes_;
  Object* target_;
  Object* this_;
};

}  // namespace gleam::avm1
