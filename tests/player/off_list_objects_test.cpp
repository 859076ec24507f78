// Objects scripts make before they put them on a display list (ActionScript 3): made off the
// list, moved between clips with their children, refused where a move would break the tree,
// not played while off the list, and dropped for good.
#include <gtest/gtest.h>

#include "player/movie.h"
#include "player/stage.h"
#include "tests/support/swf_writer.h"

namespace gleam::player::testing {
namespace {

// A three-frame sprite (character 1) and a one-frame root.
std::unique_ptr<Movie> ThreeFrameSprite() {
  test_support::SwfWriter swf(100, 100, 24.0, 10);
  swf.DefineSprite(1, test_support::SpriteWriter().ShowFrame().ShowFrame().ShowFrame());
  swf.ShowFrame();
  return Movie::Parse(swf.Build());
}

TEST(OffListObjects, MoveBetweenClipsWithTheirChildren) {
  const auto movie = ThreeFrameSprite();
  Stage stage(*movie);
  stage.Start();
  DisplayObject* outer = stage.CreateOffList(0);
  DisplayObject* inner = stage.CreateOffList(1);
  ASSERT_TRUE(outer && inner);
  EXPECT_FALSE(stage.OnDisplayList(*outer));
  ASSERT_TRUE(stage.Move(*inner, outer, 5));
  ASSERT_TRUE(stage.Move(*outer, &stage.root_object(), 3));
  EXPECT_TRUE(stage.OnDisplayList(*inner));
  EXPECT_EQ(stage.AtDepth(stage.root_object(), 3), outer);
  EXPECT_EQ(stage.AtDepth(*outer, 5), inner);
  EXPECT_EQ(inner->parent, outer);
  ASSERT_TRUE(stage.Move(*outer, nullptr, 0));
  EXPECT_FALSE(stage.OnDisplayList(*inner));
  EXPECT_EQ(stage.AtDepth(stage.root_object(), 3), nullptr);
}

TEST(OffListObjects, RefusesMovesThatBreakTheTree) {
  const auto movie = ThreeFrameSprite();
  Stage stage(*movie);
  stage.Start();
  DisplayObject* a = stage.CreateOffList(0);
  DisplayObject* b = stage.CreateOffList(0);
  DisplayObject* c = stage.CreateOffList(0);
  ASSERT_TRUE(stage.Move(*b, a, 1));
  EXPECT_FALSE(stage.Move(*a, a, 2));  // into itself
  EXPECT_FALSE(stage.Move(*a, b, 2));  // into its own child
  EXPECT_FALSE(stage.Move(*c, a, 1));  // onto a taken depth
  EXPECT_EQ(b->parent, a);
  // A chain built from the bottom up still stops at the nesting limit.
  DisplayObject* chain = stage.CreateOffList(0);
  int height = 0;
  for (int i = 0; i < kMaxSpriteNesting + 5; ++i) {
    DisplayObject* top = stage.CreateOffList(0);
    if (!stage.Move(*chain, top, 1)) break;
    chain = top;
    ++height;
  }
  EXPECT_LT(height, kMaxSpriteNesting);
}

TEST(OffListObjects, PlayOnlyOnTheListAndGoWhenDiscarded) {
  const auto movie = ThreeFrameSprite();
  Stage stage(*movie);
  stage.Start();
  const std::size_t live = stage.live_objects();
  DisplayObject* off = stage.CreateOffList(1);
  DisplayObject* on = stage.CreateOffList(1);
  ASSERT_TRUE(off && on && stage.Move(*on, &stage.root_object(), 1));
  stage.Advance();
  EXPECT_EQ(off->sprite->current_frame, 0);
  EXPECT_EQ(on->sprite->current_frame, 1);
  const DisplayObjectId id = off->id;
  stage.Discard(*on);  // on the list: stays
  EXPECT_EQ(stage.Find(on->id), on);
  stage.Discard(*off);
  EXPECT_EQ(stage.Find(id), nullptr);
  EXPECT_EQ(stage.live_objects(), live + 1);
}

}  // namespace
}  // namespace gleam::player::testing
