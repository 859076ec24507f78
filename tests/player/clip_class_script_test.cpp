// Clip events of placed clips, classes bound to symbols and the hooks of construction, as
// ActionScript 1/2 sees them: what runs, in which order, and which table of classes a movie
// of each version uses.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tests/player/action_calls.h"
#include "tests/player/player_fixtures.h"
#include "tests/support/action_assembler.h"

namespace gleam::player::testing {
namespace {

using test_support::ActionAssembler;
using test_support::Bytes;
using test_support::Op;
using test_support::SpriteWriter;

// Event masks used both in the union word and in each clip-action record below.
constexpr std::uint32_t kInitialize = 1u << 9;
constexpr std::uint32_t kConstruct = 1u << 18;
constexpr std::uint32_t kEnterFrame = 1u << 1;

// Writes little-endian, low byte first: 0x1234 becomes 34 12.
void PutU16(Bytes& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}
// Two little-endian halves, low half first, giving four little-endian bytes.
void PutU32(Bytes& out, std::uint32_t v) {
  PutU16(out, v & 0xffff);
  PutU16(out, v >> 16);
}

// PlaceObject2 of `character` at `depth` named `name`, with clip actions (SWF 6 layout): the
// union `all_events`, then one record per (events, trace text).
Bytes PlaceWithClipActions(std::uint16_t character, std::uint16_t depth, const std::string& name,
                           std::uint32_t all_events,
                           const std::vector<std::pair<std::uint32_t, std::string>>& records) {
  Bytes out{0x80 | 0x20 | 0x02};
  PutU16(out, depth);
  PutU16(out, character);
  out.insert(out.end(), name.begin(), name.end());
  // The instance name is zero-terminated.
  out.push_back(0);
  PutU16(out, 0);
  PutU32(out, all_events);
  for (const auto& [events, text] : records) {
    ActionAssembler a;
    a.Trace(text);
    const Bytes actions = a.Build();
    // Each record is its event mask, the byte length of its actions, and then the actions
    // themselves.
    PutU32(out, events);
    PutU32(out, static_cast<std::uint32_t>(actions.size()));
    out.insert(out.end(), actions.begin(), actions.end());
  }
  // A zero event word closes the list of records.
  PutU32(out, 0);
  return out;
}

Bytes ExportAssets(std::uint16_t id, const std::string& name) {
  Bytes body;
  PutU16(body, 1);
  PutU16(body, id);
  body.insert(body.end(), name.begin(), name.end());
  body.push_back(0);
  return body;
}

TEST(ClipClassScript, InitializeEventsOfAFrameRunBeforeAnyConstructAndOnlyForTheUnionsEvents) {
  SpriteWriter sprite;
  sprite.RawTag(12, ActionAssembler().Trace("frame").Build()).ShowFrame();
  SwfWriter writer(100, 100, 24.0, 8);
  writer.DefineSprite(1, sprite);
  const std::vector<std::pair<std::uint32_t, std::string>> records = {{kInitialize | kConstruct, "both"},
                                                                      {kInitialize, "init"},
                                                                      {kConstruct, "construct"},
                                                                      {kEnterFrame, "enter"}};
  // Prefixes each record's trace text with the clip name so the output shows which clip ran it.
  const auto named = [&](const std::string& name) {
    std::vector<std::pair<std::uint32_t, std::string>> out;
    for (const auto& [events, text] : records) out.emplace_back(events, name + " " + text);
    return out;
  };
  // Clip a's union has all three events, b's only initialize and c's none, while all three carry
  // the same four records.
  writer.RawTag(26, PlaceWithClipActions(1, 1, "a", kInitialize | kConstruct | kEnterFrame, named("a")))
      .RawTag(26, PlaceWithClipActions(1, 2, "b", kInitialize, named("b")))
      .RawTag(26, PlaceWithClipActions(1, 3, "c", 0, named("c")))
      .ShowFrame()
      .ShowFrame();
  // Initialize records run first for a and then b; c's empty union runs none of its records.
  // Construct records run next, for a only. Then each clip's frame script traces "frame", and a's
  // enter-frame record runs last.
  EXPECT_EQ(TracesOf(writer, 2),
            (std::vector<std::string>{"a both", "a init", "b both", "b init", "a both", "a construct",
                                      "frame", "frame", "frame", "a enter"}));
}

// A movie of `version` exporting an empty sprite as "box", running `script` on frame 1.
SwfWriter ExportingMovie(const ActionAssembler& script, int version) {
  // Character 2 is an empty sprite exported as "box", and `script` runs on the movie's only frame.
  SwfWriter writer(100, 100, 24.0, version);
  writer.DefineSprite(2, SpriteWriter().ShowFrame())
      .RawTag(56, ExportAssets(2, "box"))
      .RawTag(12, script.Build())
      .ShowFrame();
  return writer;
}

// function C() { trace("C"); } Object.registerClass(name, C); traced; then attachMovie("box").
ActionAssembler RegisterAndAttach(const std::string& name) {
  ActionAssembler body;
  body.Trace("C");
  ActionAssembler a;
  a.DefineFunction("C", {}, body);
  // The stack ends as C, name, 2, Object and then the method name, so CallMethod calls
  // registerClass(name, C) and its result is traced.
  a.Push({"C"}).Do(Op::kGetVariable).Push({name, 2, "Object"}).Do(Op::kGetVariable);
  a.Push({"registerClass"}).Do(Op::kCallMethod).Do(Op::kTrace);
  // attachMovie traces "C" only when "box" is bound to C.
  Call(a, "_root", "attachMovie", {"box", "a", 1}).Do(Op::kPop);
  return a;
}

struct RegistrationCase {
  const char* name;
  int version;
  std::string symbol;
  std::vector<std::string> expected;
};

class ClipClassRegistration : public ::testing::TestWithParam<RegistrationCase> {};

TEST_P(ClipClassRegistration, BindsSymbolsByNameWithTheMoviesCaseRule) {
  EXPECT_EQ(TracesOf(ExportingMovie(RegisterAndAttach(GetParam().symbol), GetParam().version)),
            GetParam().expected);
}

// "BOX" binds in version 6 but not in version 7. "later" is accepted without an export, but "box"
// stays unbound.
const RegistrationCase kRegistrations[] = {
    {"ExactName", 7, "box", {"true", "C"}},
    {"OtherCaseInAMovieThatKeepsCase", 7, "BOX", {"true"}},
    {"OtherCaseInAnOlderMovie", 6, "BOX", {"true", "C"}},
    {"NameNotYetExported", 8, "later", {"true"}},
};

INSTANTIATE_TEST_SUITE_P(Cases, ClipClassRegistration, ::testing::ValuesIn(kRegistrations),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ClipClassScript, RegisterClassAcceptsFunctionsAndUnbindingOnly) {
  ActionAssembler a;
  // Arguments are pushed in reverse, then the count, so the first vector entry is the first
  // argument.
  const auto register_class = [&a](std::vector<test_support::PushValue> args) {
    const int count = static_cast<int>(args.size());
    for (auto it = args.rbegin(); it != args.rend(); ++it) a.Push({*it});
    a.Push({count, "Object"}).Do(Op::kGetVariable).Push({"registerClass"}).Do(Op::kCallMethod).Do(Op::kTrace);
  };
  register_class({});
  register_class({"box", 12});
  register_class({"box", "text"});
  // A null class with the name "box": the only call whose result is traced as true.
  a.Push({test_support::PushValue::Null(), "box", 2, "Object"}).Do(Op::kGetVariable);
  a.Push({"registerClass"}).Do(Op::kCallMethod).Do(Op::kTrace);
  EXPECT_EQ(TracesOf(ExportingMovie(a, 8)), (std::vector<std::string>{"false", "false", "false", "true"}));
}

TEST(ClipClassScript, OnConstructRunsForEveryClipAScriptMakes) {
  // MovieClip.prototype.onConstruct = function () { trace("made " + this._name); }
  ActionAssembler body;
  // Builds "made " + this._name and traces it.
  body.Push({"made "}).Push({"this"}).Do(Op::kGetVariable).Push({"_name"}).Do(Op::kGetMember);
  body.Do(Op::kAdd2).Do(Op::kTrace);
  ActionAssembler a;
  // Assigns the anonymous function to MovieClip.prototype.onConstruct before any clip is made.
  a.Push({"MovieClip"}).Do(Op::kGetVariable).Push({"prototype"}).Do(Op::kGetMember).Push({"onConstruct"});
  a.DefineFunction("", {}, body).Do(Op::kSetMember);
  Call(a, "_root", "createEmptyMovieClip", {"e", 1}).Do(Op::kPop);
  Call(a, "_root", "attachMovie", {"box", "a", 2}).Do(Op::kPop);
  // Both a clip made empty by script and one attached from the library run the hook, in creation
  // order.
  EXPECT_EQ(TracesOf(ExportingMovie(a, 8)), (std::vector<std::string>{"made e", "made a"}));
}

}  // namespace
}  // namespace gleam::player::testing
