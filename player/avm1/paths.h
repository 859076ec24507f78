#pragma once

#include <functional>
#include <string_view>

#include "player/avm1/value.h"

namespace gleam::avm1 {

class Engine;
class Object;

// True when a variable name is a path ("a.b", "/a/b:c", "_root.x").
bool HasPathSeparator(std::u16string_view name);
// N for "_levelN" (any case), -1 for anything else.
int LevelNumber(std::u16string_view name);

// Resolves target paths in slash syntax ("/a/b", "../c", "a/b:var") and dot syntax
// ("_root.a.b", "this._parent"), relative to the current target. The first name of a dot
// path is a variable of the scope chain, looked up through `lookup`.
class PathResolver {
 public:
  using Lookup = std::function<bool(String*, Value*)>;
  PathResolver(Engine& engine, Lookup lookup, Object* target, Object* base)
      : engine_(engine), lookup_(std::move(lookup)), target_(target ? target : base) {}

  // The object a path names, or null.
  Object* ResolveTarget(std::u16string_view path);
  // A variable by path ("a.b.c", "/a:c", "a/b:c"); `owner` receives the object it is on.
  bool GetVariable(std::u16string_view path, Value* out, Object** owner = nullptr);
  void SetVariable(std::u16string_view path, const Value& value);

 private:
  // Splits "target:var" / "a.b.var"; false when there is no target part.
  bool Split(std::u16string_view path, std::u16string_view* target, std::u16string_view* var) const;

  Engine& engine_;
  Lookup lookup_;
  Object* target_;
};

}  // namespace gleam::avm1
