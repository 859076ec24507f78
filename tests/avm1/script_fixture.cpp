/*
 * Backs the AVM1 test rig. Fake clips answer child and parent lookups from their own tree. The
 * fake display host walks parents up to the root to build paths. Each run executes bytecode on the
 * root clip and returns the lines it traced.
 */
#include "tests/avm1/script_fixture.h"

namespace gleam::avm1::testing {

bool FakeClip::GetVirtual(Engine& engine, String* key, Value* out) {
  for (FakeClip* c : children) {
    // Keys are compared by pointer, so each child's name is interned and keyed the same way as the
    // lookup key. Children are checked before the parent key.
    if (engine.Key(engine.heap().Intern(c->name)) == key) {
      *out = Value(c);
      return true;
    }
  }
  if (key == engine.Key(engine.atoms.parent) && parent != nullptr) {
    *out = Value(parent);
    return true;
  }
  return false;
}

Object* FakeDisplayHost::Child(Object* clip, std::u16string_view name) {
  for (FakeClip* c : static_cast<FakeClip*>(clip)->children)
    if (c->name == name) return c;
  return nullptr;
}

std::u16string FakeDisplayHost::TargetPath(Object* clip) {
  auto* c = static_cast<FakeClip*>(clip);
  if (c->parent == nullptr) return u"_level0";
  // Recursion stops at the root, so the child clip gives "_level0.child".
  return TargetPath(c->parent) + u"." + c->name;
}

std::u16string FakeDisplayHost::SlashPath(Object* clip) {
  auto* c = static_cast<FakeClip*>(clip);
  if (c->parent == nullptr) return u"/";
  const std::u16string up = SlashPath(c->parent);
  // The root's "/" is not doubled: "child" gives "/child", and a grandchild "x" under it gives
  // "/child/x".
  return (up == u"/" ? up : up + u"/") + c->name;
}

ScriptRig::ScriptRig(int swf_version, EngineLimits limits) {
  engine = std::make_unique<Engine>(swf_version, host, display, limits);
  // Clips are made on the engine's heap, so the engine must exist before the tree is built.
  display.root = engine->heap().Make<FakeClip>(engine->object_prototype(), u"", nullptr);
  auto* child = engine->heap().Make<FakeClip>(engine->object_prototype(), u"child", display.root);
  display.root->children.push_back(child);
}

std::string ScriptRig::Run(const test_support::ActionAssembler& code) {
  return Run(code.Build());
}

std::string ScriptRig::Run(const test_support::Bytes& code) {
  // Cleared first so the result holds only this run's traces.
  host.output.clear();
  auto bytes = std::make_shared<const std::vector<std::uint8_t>>(code);
  engine->RunActions(bytes, display.root);
  return host.output;
}

}  // namespace gleam::avm1::testing
