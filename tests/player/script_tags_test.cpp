// What the movie keeps for its scripts: action blocks of DoAction and DoInitAction, clip
// actions, button actions, linkage names, FileAttributes and ScriptLimits.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "player/movie.h"
#include "player/swf_error.h"
#include "tests/support/swf_writer.h"
#include "tests/support/swf_writer_features.h"

namespace gleam::player::testing {
namespace {

using test_support::Bytes;
using test_support::SwfPlace;
using test_support::SwfWriter;

// Appends the parts in order into one byte vector, used to assemble tag bodies by hand.
Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}
// Little-endian: U16(0x1234) gives {0x34, 0x12}.
Bytes U16(std::uint16_t v) {
  return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8)};
}
Bytes U32(std::uint32_t v) {
  // Low half first, so U32(0x00020000) gives {0x00, 0x00, 0x02, 0x00}.
  return Concat({U16(static_cast<std::uint16_t>(v)), U16(static_cast<std::uint16_t>(v >> 16))});
}
Bytes Str(const std::string& s) {
  // The string's bytes followed by a terminating zero byte, as the export names are stored.
  Bytes out(s.begin(), s.end());
  out.push_back(0);
  return out;
}
std::vector<std::uint8_t> BlockBytes(const ActionBlock& block) {
  // Copies the block's byte view so it can be compared with a Bytes literal.
  return {block.bytes().begin(), block.bytes().end()};
}

// PlaceObject2 of sprite 1 at depth 1 with clip actions `records` (already encoded).
Bytes PlaceWithClipActions(const Bytes& records) {
  // A flag byte, then depth 1 and character 1 as 16-bit values, then the caller's records with no
  // further framing.
  return Concat({{0x82}, U16(1), U16(1), records});
}

TEST(ScriptTags, ActionBlocksPointIntoTheMovieInTagOrder) {
  SwfWriter writer(100, 100, 24, 6);
  // Two tag-12 blocks with a tag-59 block between them: the test expects the tag-12 blocks in
  // frame.actions in order and the other, for sprite 5, in init_actions.
  writer.RawTag(12, {0x07, 0x00})
      .RawTag(59, Concat({U16(5), {0x06, 0x00}}))
      .RawTag(12, {0x06, 0x00})
      .ShowFrame();
  const auto movie = Movie::Parse(writer.Build());
  const Frame& frame = movie->root().frames[0];
  ASSERT_EQ(frame.actions.size(), 2u);
  EXPECT_EQ(BlockBytes(frame.actions[0]), (Bytes{0x07, 0x00}));
  EXPECT_EQ(BlockBytes(frame.actions[1]), (Bytes{0x06, 0x00}));
  // The version passed to the writer, 6, is carried on each block.
  EXPECT_EQ(frame.actions[0].swf_version, 6);
  EXPECT_EQ(frame.actions[0].movie, movie->bytes()) << "blocks share the movie's bytes";
  ASSERT_EQ(frame.init_actions.size(), 1u);
  EXPECT_EQ(frame.init_actions[0].sprite_id, 5);
  EXPECT_EQ(BlockBytes(frame.init_actions[0].actions), (Bytes{0x06, 0x00}));
}

// One clip-action layout. `records` is everything after the placement header; `events` and `keys`
// list what the parser must keep, record by record.
struct ClipActionCase {
  const char* what;
  int version;
  Bytes records;
  std::vector<std::uint32_t> events;  // of the records kept
  std::vector<std::uint8_t> keys;
};

TEST(ScriptTags, ClipActionsByVersion) {
  const Bytes play = {0x06, 0x00};
  // Each record is its event flags, a 32-bit size, then the action bytes; size 2 covers `play`,
  // and size 3 in the keyPress record also covers its key byte 65.
  const ClipActionCase cases[] = {
      {"SWF 5 keeps 16-bit flags",
       5,
       Concat({U16(0), U16(0x0001), U16(0x0001), U32(2), play, U16(0)}),
       {kClipLoad},
       {0}},
      {"SWF 6 reads 32-bit flags with the key code of keyPress",
       6,
       Concat({U16(0),
               U32(0x00020203),
               U32(0x00000002),
               U32(2),
               play,
               U32(0x00020000),
               U32(3),
               {65},
               play,
               U32(0)}),
       {kClipEnterFrame, kClipKeyPress},
       {0, 65}},
      {"an end marker cut short by the tag's end keeps the records",
       6,
       Concat(
           {U16(0), U32(0x00000003), U32(0x00000001), U32(2), play, U32(0x00000002), U32(2), play, U16(0)}),
       {kClipLoad, kClipEnterFrame},
       {0, 0}},
      {"a record longer than its tag is dropped, the placement stays",
       6,
       Concat({U16(0), U32(0x00000001), U32(0x00000001), U32(200), play}),
       {},
       {}},
  };
  // For each case the placement must survive even when none of its records do, as in the last
  // case, where the size of 200 runs past the tag.
  for (const ClipActionCase& c : cases) {
    SwfWriter writer(100, 100, 24, c.version);
    test_support::SpriteWriter sprite;
    sprite.ShowFrame();
    // Sprite 1 exists before the raw placement so the place command refers to a defined character.
    writer.DefineSprite(1, sprite).RawTag(26, PlaceWithClipActions(c.records)).ShowFrame();
    const auto movie = Movie::Parse(writer.Build());
    ASSERT_EQ(movie->root().frames[0].commands.size(), 1u) << c.what;
    const auto& place = std::get<PlaceCommand>(movie->root().frames[0].commands[0]);
    ASSERT_TRUE(place.clip_actions) << c.what;
    std::vector<std::uint32_t> events;
    std::vector<std::uint8_t> keys;
    for (const ClipAction& action : *place.clip_actions) {
      events.push_back(action.events);
      keys.push_back(action.key_code);
      // Every kept record holds exactly the `play` bytes, so a record whose size is misread would
      // fail here.
      EXPECT_EQ(BlockBytes(action.actions), play) << c.what;
    }
    EXPECT_EQ(events, c.events) << c.what;
    EXPECT_EQ(keys, c.keys) << c.what;
  }
}

TEST(ScriptTags, ButtonRecordsAndConditionActions) {
  SwfWriter writer(100, 100, 24, 6);
  const Bytes record =
      Concat({{0x0F}, U16(9), U16(1), {0x00}, {0x00}});  // every state, identity matrix, cxform
  const Bytes stop = {0x07, 0x00}, play = {0x06, 0x00};
  // Two condition records: press (size 4 + 2), then a key press of 'A' on the last one.
  const Bytes conditions = Concat({U16(6), U16(kButtonOverUpToOverDown), stop, U16(0), U16(65 << 9), play});
  // Button id 3, a flag byte, then the offset to the conditions, counted from the offset field
  // itself: 2 for the field, 7 for the record and 1 for the zero that ends the record list, giving
  // 10.
  const Bytes body = Concat(
      {U16(3), {0x00}, U16(static_cast<std::uint16_t>(2 + record.size() + 1)), record, {0x00}, conditions});
  writer.RawTag(34, body).ShowFrame();
  const auto movie = Movie::Parse(writer.Build());
  const auto* button = std::get_if<SpriteCharacter>(movie->Find(3));
  ASSERT_TRUE(button && button->button);
  ASSERT_EQ(button->button->records.size(), 1u);
  EXPECT_EQ(button->button->records[0].states, 0x0F);
  ASSERT_EQ(button->button->actions.size(), 2u);
  EXPECT_EQ(button->button->actions[0].conditions, kButtonOverUpToOverDown);
  EXPECT_EQ(BlockBytes(button->button->actions[0].actions), stop);
  // 65 << 9 places the key code above the condition bits; the parser recovers 65.
  EXPECT_EQ(button->button->actions[1].key_code, 65);
  EXPECT_EQ(BlockBytes(button->button->actions[1].actions), play);
}

TEST(ScriptTags, DefineButtonActionsRunOnRelease) {
  SwfWriter writer(100, 100, 24, 4);
  // The older button tag has no condition fields; after its one record and the list's end byte
  // come the action bytes alone.
  writer.RawTag(7, Concat({U16(3), {0x01}, U16(9), U16(1), {0x00}, {0x00}, {0x07, 0x00}})).ShowFrame();
  const auto movie = Movie::Parse(writer.Build());
  const auto* button = std::get_if<SpriteCharacter>(movie->Find(3));
  ASSERT_TRUE(button && button->button);
  ASSERT_EQ(button->button->actions.size(), 1u);
  // With no conditions in the tag, the parser gives the actions the release condition.
  EXPECT_EQ(button->button->actions[0].conditions, kButtonOverDownToOverUp);
  EXPECT_EQ(BlockBytes(button->button->actions[0].actions), (Bytes{0x07, 0x00}));
}

TEST(ScriptTags, ExportsAttributesAndLimits) {
  SwfWriter writer(100, 100, 24, 8);
  writer.RawTag(69, U32(0x08))
      .RawTag(65, Concat({U16(1000), U16(60)}))
      .RawTag(56, Concat({U16(2), U16(4), Str("Ball"), U16(5), Str("Box")}))
      .ShowFrame();
  const auto movie = Movie::Parse(writer.Build());
  EXPECT_TRUE(movie->actionscript3());
  EXPECT_EQ(movie->script_limits().max_recursion_depth, 1000);
  EXPECT_EQ(movie->script_limits().timeout_seconds, 60);
  EXPECT_EQ(movie->FindExport("Ball"), 4);
  EXPECT_EQ(movie->FindExport("Box"), 5);
  // A name that was not exported gives 0.
  EXPECT_EQ(movie->FindExport("Bat"), 0);

  SwfWriter plain(100, 100, 24, 8);
  // The count of 40 runs past the tag; the one pair that fits is still kept.
  plain.RawTag(56, Concat({U16(40), U16(4), Str("Cut")})).ShowFrame();  // count beyond the tag
  const auto cut = Movie::Parse(plain.Build());
  EXPECT_FALSE(cut->actionscript3());
  // With no limits tag, the recursion depth defaults to 256.
  EXPECT_EQ(cut->script_limits().max_recursion_depth, 256);
  EXPECT_EQ(cut->FindExport("Cut"), 4);
}

}  // namespace
}  // namespace gleam::player::testing
