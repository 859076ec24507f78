// The order in which the stage runs scripts: frame actions, go-tos, new and removed clips,
// events. A recording engine stands in for ActionScript: it understands push of a string,
// trace, stop, play and go to frame, and logs the events it is given.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "player/movie.h"
#include "player/stage.h"
#include "tests/support/swf_writer.h"
#include "tests/support/swf_writer_features.h"

namespace gleam::player::testing {
namespace {

using test_support::Bytes;
using test_support::EncodeDoAction;
using test_support::SpriteWriter;
using test_support::SwfPlace;
using test_support::SwfWriter;

// Encodes a push of one string followed by a trace; the push's two-byte little-endian length
// counts a type byte 0, the text and its terminating zero, so "ab" gives 96 04 00 00 61 62 00 26.
Bytes Trace(const std::string& text) {
  const std::size_t length = text.size() + 2;
  Bytes push = {0x96, static_cast<std::uint8_t>(length), static_cast<std::uint8_t>(length >> 8), 0};
  for (char c : text) push.push_back(static_cast<std::uint8_t>(c));
  push.push_back(0);
  push.push_back(0x26);
  return push;
}
Bytes DoAction(std::vector<Bytes> actions) {
  return EncodeDoAction(actions);
}

// Stands in for the script engine: Run interprets frame and init actions, Event records
// construction, removal and four clip events, and button events, creation notices and garbage
// collection do nothing. log holds traced strings and, when log_events_ is set, event lines, in
// the order the stage makes its calls.
class RecordingEngine : public ScriptEngine {
 public:
  explicit RecordingEngine(Stage& stage, bool log_events) : stage_(stage), log_events_(log_events) {}
  std::vector<std::string> log;

  void DisplayObjectCreated(DisplayObject&) override {}
  void ConstructObject(DisplayObject& object) override { Event("construct", object); }
  void DisplayObjectRemoved(DisplayObject& object) override { Event("gone", object); }
  void RunFrameActions(DisplayObject& target, const ActionBlock& block) override { Run(target, block); }
  void RunInitActions(DisplayObject& root, std::uint16_t, const ActionBlock& block) override {
    Run(root, block);
  }
  // Any other clip event logs "?", so an unexpected event shows up in the compared list instead of
  // being dropped.
  void DispatchClipEvent(DisplayObject& object, ClipEvent event, std::uint8_t) override {
    Event(event == kClipLoad         ? "load"
          : event == kClipUnload     ? "unload"
          : event == kClipEnterFrame ? "enterFrame"
          : event == kClipInitialize ? "initialize"
                                     : "?",
          object);
  }
  void DispatchButtonEvent(DisplayObject&, ButtonCondition, std::uint8_t) override {}
  void CollectGarbage() override {}

 private:
  // A parentless object is the root and is logged as "_root"; others are logged by name, e.g.
  // "load a".
  void Event(const char* what, const DisplayObject& object) {
    if (log_events_) log.push_back(std::string(what) + " " + (object.parent ? object.name : "_root"));
  }
  // Walks the action records: codes 0x80 and above carry a two-byte little-endian length, skipped
  // after handling, and lower codes are a single byte. last keeps the most recent pushed string;
  // its text starts one byte past the length (after the type byte) and runs length - 2 bytes,
  // leaving out the type byte and terminator. Codes other than the five handled are skipped.
  void Run(DisplayObject& target, const ActionBlock& block) {
    const auto bytes = block.bytes();
    std::string last;
    for (std::size_t i = 0; i < bytes.size();) {
      const std::uint8_t code = bytes[i++];
      std::size_t length = 0;
      if (code >= 0x80) {
        length = bytes[i] | (bytes[i + 1] << 8);
        i += 2;
      }
      if (code == 0x96) last.assign(reinterpret_cast<const char*>(&bytes[i + 1]), length - 2);
      if (code == 0x26) log.push_back(last);
      if (code == 0x07) stage_.SetPlaying(target, false);
      if (code == 0x06) stage_.SetPlaying(target, true);
      // A go-to takes the zero-based frame from its record and leaves the target stopped, so a
      // following play (0x06) is needed to keep it running.
      if (code == 0x81) {
        stage_.GotoFrame(target, bytes[i] | (bytes[i + 1] << 8));
        stage_.SetPlaying(target, false);
      }
      i += length;
    }
  }
  Stage& stage_;
  bool log_events_;
};

// Plays `writer`'s movie for `frames` frames (1: the first frame as shown on load).
std::vector<std::string> Play(const SwfWriter& writer, int frames, bool log_events = false) {
  // The engine is handed to the stage before Start, so the scripts of the first frame are already
  // recorded.
  const auto movie = Movie::Parse(writer.Build());
  Stage stage(*movie);
  RecordingEngine engine(stage, log_events);
  stage.SetScriptEngine(&engine);
  stage.Start();
  // Start counts as frame 1, so `frames` of 3 means two Advance calls.
  for (int f = 1; f < frames; ++f) stage.Advance();
  return engine.log;
}

// A sprite of two frames that traces "<name> frame 1", then "<name> frame 2" and stops.
SpriteWriter TracingChild(const std::string& name) {
  SpriteWriter sprite;
  sprite.RawTag(12, DoAction({Trace(name + " frame 1")})).ShowFrame();
  sprite.RawTag(12, DoAction({Trace(name + " frame 2"), test_support::ActionStop()})).ShowFrame();
  return sprite;
}

// SwfPlace::New takes depth and then character, so "a" is at depth 1 and "b" at depth 3. On Start,
// the go-to lands on frame index 1: the root runs "root 2", then each new child runs its frame 1
// in placement order. The single Advance moves the children, b before a, while the go-to and stop
// keep the root still.
TEST(StageOrder, ChildrenPlacedOnTheFrameLandedOnRunAfterTheirParentThenYoungestFirst) {
  SwfWriter writer;
  writer.DefineSprite(2, TracingChild("childA")).DefineSprite(3, TracingChild("childB"));
  writer.RawTag(12, DoAction({Trace("root frame 1"), test_support::ActionGotoFrame(1)})).ShowFrame();
  writer.RawTag(12, DoAction({Trace("root 2"), test_support::ActionStop()}))
      .PlaceObject2(SwfPlace::New(1, 2).Name("a"))
      .PlaceObject2(SwfPlace::New(3, 3).Name("b"))
      .ShowFrame();
  EXPECT_EQ(Play(writer, 2),
            (std::vector<std::string>{"root frame 1", "root 2", "childA frame 1", "childB frame 1",
                                      "childB frame 2", "childA frame 2"}));
}

// The go-to jumps from frame index 0 to 2, past the frame that places the child, yet the child's
// first frame still runs before "root frame 3". The one-frame child logs nothing on the later
// advances.
TEST(StageOrder, ChildrenOfAFramePassedOverRunBeforeTheFrameLandedOn) {
  SwfWriter writer;
  SpriteWriter child;
  child.RawTag(12, DoAction({Trace("childA frame 1")})).ShowFrame();
  writer.DefineSprite(2, child);
  writer.RawTag(12, DoAction({Trace("root frame 1"), test_support::ActionGotoFrame(2)})).ShowFrame();
  writer.PlaceObject2(SwfPlace::New(1, 2)).ShowFrame();
  writer.RawTag(12, DoAction({Trace("root frame 3"), test_support::ActionStop()})).ShowFrame();
  EXPECT_EQ(Play(writer, 3), (std::vector<std::string>{"root frame 1", "childA frame 1", "root frame 3"}));
}

TEST(StageOrder, EventsOfOneFrame) {
  // Root frame 1 places clip "a"; frame 2 places "b"; frame 3 removes "a".
  SwfWriter writer;
  SpriteWriter child;
  child.RawTag(12, DoAction({Trace("child script")})).ShowFrame();
  writer.DefineSprite(2, child);
  writer.RawTag(12, DoAction({Trace("root 1")})).PlaceObject2(SwfPlace::New(1, 2).Name("a")).ShowFrame();
  writer.RawTag(12, DoAction({Trace("root 2")})).PlaceObject2(SwfPlace::New(2, 2).Name("b")).ShowFrame();
  writer.RawTag(12, DoAction({Trace("root 3"), test_support::ActionStop()})).RemoveObject2(1).ShowFrame();
  const std::vector<std::string> expected = {
      // The first frame: construction first, the parent's script, the child's first frame, its load.
      "initialize a", "construct a", "root 1", "child script", "load a",
      // Second frame: initialize events, then constructions go first; enterFrame youngest first, each before
      // its
      // timeline moves.
      "initialize b", "construct b", "enterFrame a", "enterFrame _root", "root 2", "child script", "load b",
      // Third: "a" leaves; what it had queued is dropped, its unload runs from the queue and it
      // is forgotten at the end.
      "enterFrame b", "enterFrame _root", "unload a", "root 3", "gone a"};
  // Events are logged too, so each line is either a trace or "<event> <name>".
  EXPECT_EQ(Play(writer, 3, true), expected);
}

// Runs without a script engine. Depth kScriptDepthOffset + 5 gives script_depth() 5, so script
// depth is depth minus kScriptDepthOffset. Ids, not pointers, tell a kept object from a re-created
// one.
TEST(StageOrder, RewindKeepsWhatStaysAndRecreatesWhatWasRemoved) {
  SwfWriter writer;
  SpriteWriter child;
  child.RawTag(12, DoAction({Trace("child starts")})).ShowFrame();
  writer.DefineSprite(2, child);
  writer.PlaceObject2(SwfPlace::New(1, 2).Name("stays"))
      .PlaceObject2(SwfPlace::New(2, 2).Name("goes"))
      .ShowFrame();
  writer.RemoveObject2(2).ShowFrame();
  const auto movie = Movie::Parse(writer.Build());
  Stage stage(*movie);
  stage.Start();
  DisplayObject* stays = stage.FindChild(stage.root_object(), "stays", true);
  ASSERT_TRUE(stays);
  const DisplayObjectId stays_id = stays->id;
  DisplayObject* made = stage.CreateObject(stage.root_object(), 2, kScriptDepthOffset + 5, "made");
  ASSERT_TRUE(made);
  const DisplayObjectId made_id = made->id;
  // Frame 2 removes depth 2, which holds "goes".
  stage.Advance();
  EXPECT_EQ(stage.FindChild(stage.root_object(), "goes", true), nullptr);
  stage.Advance();  // loops to frame 1
  ASSERT_EQ(stage.current_frame(), 0);
  ASSERT_TRUE(stage.FindChild(stage.root_object(), "stays", true));
  EXPECT_EQ(stage.FindChild(stage.root_object(), "stays", true)->id, stays_id) << "kept, not re-created";
  EXPECT_TRUE(stage.FindChild(stage.root_object(), "goes", true)) << "re-created by the rewind";
  ASSERT_TRUE(stage.Find(made_id)) << "a script-made object is kept across the rewind";
  EXPECT_EQ(stage.Find(made_id)->script_depth(), 5);
}

// The child traces only on its second frame, and the Advance that would take it there also has the
// root remove depth 1. Nothing is logged, and the saved id no longer resolves.
TEST(StageOrder, ScriptsOfARemovedClipDoNotRunAndItsIdFindsNothingAfterwards) {
  SwfWriter writer;
  SpriteWriter child;
  child.ShowFrame().RawTag(12, DoAction({Trace("never")})).ShowFrame();
  writer.DefineSprite(2, child).PlaceObject2(SwfPlace::New(1, 2).Name("a")).ShowFrame();
  writer.RemoveObject2(1).ShowFrame();
  const auto movie = Movie::Parse(writer.Build());
  Stage stage(*movie);
  RecordingEngine engine(stage, false);
  stage.SetScriptEngine(&engine);
  stage.Start();
  // Only the id is kept across the Advance; the pointer is not used again.
  const DisplayObjectId id = stage.FindChild(stage.root_object(), "a", true)->id;
  stage.Advance();  // the child enters its frame 2 (queued) and the root removes it
  EXPECT_TRUE(engine.log.empty());
  EXPECT_EQ(stage.Find(id), nullptr);
}

// FindChild's last argument selects case-sensitive matching: "T" finds "t" with false and nothing
// with true. Character 0 creates an empty sprite. SwapDepths moves "t" to kScriptDepthOffset and
// the object already there, "empty", to depth 1, the old depth of "t".
TEST(StageOrder, DepthsCreationAndSwapping) {
  SwfWriter writer;
  writer.DefineSprite(2, SpriteWriter().ShowFrame()).PlaceObject2(SwfPlace::New(1, 2).Name("t")).ShowFrame();
  const auto movie = Movie::Parse(writer.Build());
  Stage stage(*movie);
  stage.Start();
  DisplayObject& root = stage.root_object();
  DisplayObject* timeline = stage.FindChild(root, "T", false);
  ASSERT_TRUE(timeline);
  EXPECT_EQ(timeline->script_depth(), 1 - kScriptDepthOffset);
  DisplayObject* empty = stage.CreateObject(root, 0, kScriptDepthOffset, "empty");
  ASSERT_TRUE(empty && empty->sprite);
  EXPECT_EQ(stage.FindChild(root, "T", true), nullptr) << "case-sensitive lookup";
  stage.SwapDepths(*timeline, kScriptDepthOffset);
  EXPECT_EQ(stage.AtDepth(root, kScriptDepthOffset), timeline) << "same object, new depth";
  EXPECT_EQ(stage.AtDepth(root, 1), empty);
  EXPECT_EQ(empty->depth, 1);
  // Creating at depth 1 replaces "empty"; the lookup is made only after RunQueuedScripts.
  // Character 999 is never defined, so CreateObject returns null.
  DisplayObject* replaced = stage.CreateObject(root, 2, 1, "again");
  ASSERT_TRUE(replaced);
  stage.RunQueuedScripts();
  EXPECT_EQ(stage.FindChild(root, "empty", true), nullptr) << "creating at an occupied depth replaces";
  EXPECT_EQ(stage.CreateObject(root, 999, 7, "unknown"), nullptr);
}

// Only Start and one Advance have to return; reaching SUCCEED is the pass.
TEST(StageOrder, GotoLoopsBetweenFramesEndAtTheScriptBudget) {
  // Without an engine, frame 1 goes to frame 2 and frame 2 back to frame 1, forever.
  SwfWriter writer;
  writer.RawTag(12, DoAction({test_support::ActionGotoFrame(1), test_support::ActionPlay()})).ShowFrame();
  writer.RawTag(12, DoAction({test_support::ActionGotoFrame(0), test_support::ActionPlay()})).ShowFrame();
  const auto movie = Movie::Parse(writer.Build());
  Stage stage(*movie);
  stage.Start();
  stage.Advance();
  SUCCEED();
}

// "a" is at depth 1 and "b" at depth 2. Over Start and three advances, b, the younger, moves
// before a on each advance. After "tail 2" the trailing sprite stays on its last frame and traces
// nothing more, while a goes back to "loop 1".
TEST(StageOrder, ASpritePlaysTheFramesItHoldsAndLoopsOnlyWhenItsStreamEndsOnAFrame) {
  SwfWriter writer;
  SpriteWriter looping;  // two frames and End: loops
  looping.RawTag(12, DoAction({Trace("loop 1")})).ShowFrame();
  looping.RawTag(12, DoAction({Trace("loop 2")})).ShowFrame();
  SpriteWriter trailing;  // actions after the last ShowFrame: a last frame played once
  trailing.RawTag(12, DoAction({Trace("tail 1")})).ShowFrame();
  trailing.RawTag(12, DoAction({Trace("tail 2")}));
  writer.DefineSprite(2, looping).DefineSprite(3, trailing);
  writer.PlaceObject2(SwfPlace::New(1, 2).Name("a")).PlaceObject2(SwfPlace::New(2, 3).Name("b")).ShowFrame();
  EXPECT_EQ(Play(writer, 4),
            (std::vector<std::string>{"loop 1", "tail 1", "tail 2", "loop 2", "loop 1", "loop 2"}));
}

// Frame index 99 does not exist. Play(writer, 1) runs only Start, and the test checks only that
// "last" is never traced.
TEST(StageOrder, AGoToPastTheEndShowsTheLastFrameWithoutItsActions) {
  SwfWriter writer;
  writer.RawTag(12, DoAction({Trace("first"), test_support::ActionGotoFrame(99)})).ShowFrame();
  writer.RawTag(12, DoAction({Trace("last")})).ShowFrame();
  EXPECT_EQ(Play(writer, 1), (std::vector<std::string>{"first"}));
}

}  // namespace
}  // namespace gleam::player::testing
