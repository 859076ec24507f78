// Movie clips as ActionScript 1/2 objects: paths and targets, display properties, depths,
// attach and duplicate, bounds and the class bound to a symbol, on a movie of one exported
// sprite (a 20 x 10 pixel box) placed as "clip" at (10, 0).
#include <string>
#include <vector>

#include "player/drawing.h"
#include "tests/player/action_calls.h"
#include "tests/player/player_fixtures.h"
#include "tests/support/action_assembler.h"

namespace gleam::player::testing {
namespace {

using test_support::ActionAssembler;
using test_support::Op;
using test_support::PushValue;
using test_support::SpriteWriter;
using test_support::SwfMatrix;
using test_support::SwfPlace;

// Builds the export tag body: a count of one and the id, each as a 16-bit little-endian value,
// then the name closed by a zero byte.
test_support::Bytes ExportAssets(std::uint16_t id, const std::string& name) {
  test_support::Bytes body{1, 0, static_cast<std::uint8_t>(id), static_cast<std::uint8_t>(id >> 8)};
  for (char c : name) body.push_back(static_cast<std::uint8_t>(c));
  body.push_back(0);
  return body;
}

// Every script in this file runs in frame one of this movie, so all expected traces rest on the
// layout built here.
SwfWriter MovieWith(const ActionAssembler& script, int version = 8) {
  SpriteWriter box;
  // The box sprite holds shape 1 at depth 1 with an identity matrix, so the sprite's bounds are
  // the shape's.
  box.PlaceObject(1, 1, SwfMatrix{}).ShowFrame();
  SwfWriter writer(100, 100, 24.0, version);
  // 400 by 200 twips is 20 by 10 pixels at 20 twips per pixel, and Translate(200, 0) puts the clip
  // at x = 10; exporting sprite 2 as "box" is what lets attachMovie and registerClass find it by
  // name.
  writer.DefineShape(1, RectShape(SwfFillStyle::Solid(kRed), 0, 0, 400, 200))
      .DefineSprite(2, box)
      .RawTag(56, ExportAssets(2, "box"))
      .PlaceObject2(SwfPlace::New(1, 2).Name("clip").Matrix(SwfMatrix::Translate(200, 0)))
      .RawTag(12, script.Build())
      .ShowFrame();
  return writer;
}

// Loads the movie of `script` into `player`, its trace lines going to `lines`.
void LoadTraced(MoviePlayer& player, const ActionAssembler& script, std::vector<std::string>& lines) {
  ScriptEnvironment environment;
  environment.trace = [&lines](std::string_view line) { lines.emplace_back(line); };
  player.SetScriptEnvironment(environment);
  // Frame one's actions run inside this call, so the trace lines are complete when it returns,
  // without any Tick.
  player.LoadFromMemory(MovieWith(script).Build());
}

std::vector<std::string> RunFirstFrame(const ActionAssembler& script) {
  MoviePlayer player;
  std::vector<std::string> lines;
  LoadTraced(player, script, lines);
  return lines;
}

struct ScriptCase {
  const char* name;
  // A plain function pointer, so each case's script is a lambda without captures and a fresh
  // assembler is built for every run.
  ActionAssembler (*script)();
  std::vector<std::string> expected;
};

class MovieClipScript : public ::testing::TestWithParam<ScriptCase> {};

TEST_P(MovieClipScript, TracesWhatFlashTraces) {
  // The whole list is compared, so an extra or missing line fails just as a wrong value does.
  EXPECT_EQ(RunFirstFrame(GetParam().script()), GetParam().expected);
}

const ScriptCase kCases[] = {
    {"PathsConvertToTargets",
     [] {
       ActionAssembler a;
       // clip._parent traces as _level0, and _target gives the slash path /clip.
       a.TraceVariable("clip").TraceVariable("clip._parent").TraceVariable("_root.clip._target");
       a.Push({"clip"}).Do(Op::kGetVariable).Do(Op::kTypeOf).Do(Op::kTrace);
       // A clip's own toString is Object's; converting it still gives its path.
       Call(a, "clip", "toString").Do(Op::kTrace);
       return a;
     },
     {"_level0.clip", "_level0", "/clip", "movieclip", "[object Object]"}},
    {"PropertiesReadAndWrite",
     [] {
       ActionAssembler a;
       // _HEIGHT in upper case still reads the height, 10, after _x 10 and _width 20.
       a.TraceVariable("clip._x").TraceVariable("clip._width").TraceVariable("clip._HEIGHT");
       // An _xscale of -50 mirrors the clip and halves it, yet _width reads a positive 10.
       a.SetVariable("clip._xscale", -50).TraceVariable("clip._xscale").TraceVariable("clip._width");
       // Alpha is kept in 256ths: 30 percent is 76.8/256, stored as 76, which reads back as 76 /
       // 256 * 100 = 29.6875.
       a.SetVariable("clip._alpha", 30).TraceVariable("clip._alpha");
       // A rotation of 270 degrees reads back as -90.
       a.SetVariable("clip._rotation", 270).TraceVariable("clip._rotation");
       // Values that are no finite number leave a property as it was.
       a.SetVariable("clip._y", "abc").SetVariable("clip._visible", "abc");
       a.TraceVariable("clip._y").TraceVariable("clip._visible");
       return a;
     },
     {"10", "20", "10", "-50", "10", "29.6875", "-90", "0", "true"}},
    {"PropertiesAtTheirLimits",
     [] {
       ActionAssembler a;
       // Positions beyond the 32-bit twips range wrap to its lowest value.
       a.Push({"clip._x", 1}).Push({0}).Do(Op::kDivide).Do(Op::kSetVariable).TraceVariable("clip._x");
       // Alpha is a 16-bit 8.8 factor: 12800.5 percent wraps past 32767/256.
       a.SetVariable("clip._alpha", 12800.5).TraceVariable("clip._alpha");
       // Writing 10 to _highquality sets quality BEST and reads back as 2; the nonsense quality
       // string on the next line leaves BEST.
       a.SetVariable("_highquality", 10).TraceVariable("_quality").TraceVariable("_highquality");
       a.SetVariable("_quality", "nonsense").TraceVariable("_quality");
       // The number 259 selects multiply, while the upper-case mode name on the next line is not
       // taken and multiply stays.
       a.SetVariable("clip.blendMode", 259).TraceVariable("clip.blendMode");
       a.SetVariable("clip.blendMode", "LAYER").TraceVariable("clip.blendMode");
       return a;
     },
     {"-107374182.4", "-12799.609375", "BEST", "2", "BEST", "multiply", "multiply"}},
    {"StageAndInputObjects",
     [] {
       ActionAssembler a;
       // Stage width is the movie's 100 pixels, and the default scale mode traces as showAll.
       a.TraceVariable("Stage.width").TraceVariable("Stage.scaleMode");
       // Values are normalised on write: NOSCALE reads as noScale and br as RB; an unknown mode
       // such as stretched keeps the last one.
       a.SetVariable("Stage.scaleMode", "NOSCALE").SetVariable("Stage.align", "br");
       a.TraceVariable("Stage.scaleMode").TraceVariable("Stage.align");
       a.SetVariable("Stage.scaleMode", "stretched").TraceVariable("Stage.scaleMode");
       // Without input no key is down and nothing has the focus.
       a.TraceVariable("Key.SPACE");
       Call(a, "Key", "isDown", {32}).Do(Op::kTrace);
       Call(a, "Selection", "getFocus").Do(Op::kTrace);
       return a;
     },
     {"100", "showAll", "noScale", "RB", "noScale", "32", "false", "null"}},
    {"DepthsOfCreatedClips",
     [] {
       ActionAssembler a;
       // The timeline placed clip at depth 1, which script sees as 1 - 16384 = -16383.
       Call(a, "clip", "getDepth").Do(Op::kTrace);
       // The negative timeline depth does not count, so the next free depth is 0 before e is made
       // at 5 and 6 after.
       Call(a, "_root", "getNextHighestDepth").Do(Op::kTrace);
       Call(a, "_root", "createEmptyMovieClip", {"e", 5}).Do(Op::kTrace);
       Call(a, "_root", "getNextHighestDepth").Do(Op::kTrace);
       Call(a, "_root", "getInstanceAtDepth", {5}).Do(Op::kTrace);
       // swapDepths trades places with clip, moving e to -16383 and clip to 5; its result is
       // popped.
       Call(a, "e", "swapDepths", {"clip"}).Do(Op::kPop);
       Call(a, "e", "getDepth").Do(Op::kTrace);
       Call(a, "clip", "getDepth").Do(Op::kTrace);
       // At depth 5 clip can be removed, after which the name clip reads undefined.
       Call(a, "clip", "removeMovieClip").Do(Op::kPop);
       a.TraceVariable("clip");
       return a;
     },
     {"-16383", "0", "_level0.e", "6", "_level0.e", "-16383", "5", "undefined"}},
    {"AttachByLinkageWithInitObject",
     [] {
       ActionAssembler a;
       // Arguments go on the stack last to first: the init object {v: 7}, depth 3, name "a",
       // linkage "box", then the count 4, the object _root and the method name, giving
       // _root.attachMovie("box", "a", 3, {v: 7}).
       a.Push({"v", 7, 1}).Do(Op::kInitObject).Push({3, "a", "box", 4, "_root"}).Do(Op::kGetVariable);
       a.Push({"attachMovie"}).Do(Op::kCallMethod).Do(Op::kTrace);
       // The init object's v lands on the new clip, and its width is the box's 20 pixels.
       a.TraceVariable("a.v").TraceVariable("a._width");
       // An unknown linkage name attaches nothing and returns undefined.
       Call(a, "_root", "attachMovie", {"nothing", "b", 4}).Do(Op::kTrace);
       // The duplicate at depth 9 keeps the original's x of 10.
       Call(a, "clip", "duplicateMovieClip", {"copy", 9}).Do(Op::kTrace);
       a.TraceVariable("copy._x");
       return a;
     },
     {"_level0.a", "7", "20", "undefined", "_level0.copy", "10"}},
    {"BoundsAndCoordinates",
     [] {
       ActionAssembler a;
       // Bounds in _root's space give xMin 10 and yMax 10; PushDuplicate keeps the bounds object
       // for the second GetMember.
       Call(a, "clip", "getBounds", {"_root"}).Do(Op::kPushDuplicate).Push({"xMin"}).Do(Op::kGetMember);
       a.Do(Op::kTrace).Push({"yMax"}).Do(Op::kGetMember).Do(Op::kTrace);
       // Builds pt = {x: 1, y: 2}: InitObject takes the count 2 and pops the value and name pairs.
       a.Push({"pt", "x", 1, "y", 2, 2}).Do(Op::kInitObject).Do(Op::kSetVariable);
       // localToGlobal(pt) shifts pt by the clip's offset of 10, so pt.x becomes 11; the call's
       // result is popped.
       a.Push({"pt"}).Do(Op::kGetVariable).Push({1, "clip"}).Do(Op::kGetVariable).Push({"localToGlobal"});
       a.Do(Op::kCallMethod).Do(Op::kPop).TraceVariable("pt.x");
       // With shapeFlag false the bounding box, 10 to 30 on x, is tested, so 15 hits and 5 misses.
       Call(a, "clip", "hitTest", {15, 5, false}).Do(Op::kTrace);
       Call(a, "clip", "hitTest", {5, 5, false}).Do(Op::kTrace);
       Call(a, "_root", "createEmptyMovieClip", {"e", 1}).Do(Op::kPop);
       // An empty clip's bounds start at 2^27 twips, and 134217728 / 20 = 6710886.4.
       Call(a, "e", "getBounds").Push({"xMin"}).Do(Op::kGetMember).Do(Op::kTrace);
       return a;
     },
     {"10", "10", "11", "true", "false", "6710886.4"}},
    {"TextFieldsAreMadeInWholePixelsAndListenToThemselves",
     [] {
       ActionAssembler a;
       // 0.0 / 0.0 is NaN; the traces expect x and y cut toward zero to 2 and -1, width -40.7 made
       // 40, and the NaN height made 0.
       Call(a, "_root", "createTextField", {"t", 3, 2.9, -1.5, -40.7, 0.0 / 0.0}).Do(Op::kPop);
       a.TraceVariable("t._x").TraceVariable("t._y").TraceVariable("t._width").TraceVariable("t._height");
       // A new text field has one listener, which the strict comparison below shows is the field
       // itself.
       a.TraceVariable("t._listeners.length");
       a.Push({"t"})
           .Do(Op::kGetVariable)
           .Push({"_listeners"})
           .Do(Op::kGetMember)
           .Push({0})
           .Do(Op::kGetMember);
       a.Push({"t"}).Do(Op::kGetVariable).Do(Op::kStrictEquals).Do(Op::kTrace);
       // condenseWhite starts false, and writing the string "yes" stores true.
       a.TraceVariable("t.condenseWhite")
           .SetVariable("t.condenseWhite", "yes")
           .TraceVariable("t.condenseWhite");
       // mouseWheelEnabled starts true, and writing 0 makes it false.
       a.TraceVariable("t.mouseWheelEnabled").SetVariable("t.mouseWheelEnabled", 0);
       a.TraceVariable("t.mouseWheelEnabled");
       // A movie from a file that does not ask for the network may read files only.
       a.TraceVariable("System.security.sandboxType");
       return a;
     },
     {"2", "-1", "40", "0", "1", "true", "false", "true", "true", "false", "localWithFile"}},
};

INSTANTIATE_TEST_SUITE_P(Cases, MovieClipScript, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MovieClipScript, RegisteredClassConstructsClipsOfItsSymbol) {
  // function C() { trace("C " + this); } C.prototype.kind = "c"; Object.registerClass("box", C);
  ActionAssembler body;
  body.Push({"C "}).Push({"this"}).Do(Op::kGetVariable).Do(Op::kAdd2).Do(Op::kTrace);
  ActionAssembler a;
  a.DefineFunction("C", {}, body);
  a.Push({"C"})
      .Do(Op::kGetVariable)
      .Push({"prototype"})
      .Do(Op::kGetMember)
      .Push({"kind", "c"})
      .Do(Op::kSetMember);
  // registerClass("box", C): arguments are pushed last first before the count 2, so C goes on
  // before "box"; the call returns true, the first trace.
  a.Push({"C"}).Do(Op::kGetVariable).Push({"box", 2, "Object"}).Do(Op::kGetVariable).Push({"registerClass"});
  a.Do(Op::kCallMethod).Do(Op::kTrace);
  // Attaching "box" runs C with this as the new clip, tracing "C _level0.a", and the clip then
  // inherits kind from C.prototype.
  Call(a, "_root", "attachMovie", {"box", "a", 4}).Do(Op::kPop);
  a.TraceVariable("a.kind");
  EXPECT_EQ(RunFirstFrame(a), (std::vector<std::string>{"true", "C _level0.a", "c"}));
}

TEST(MovieClipScript, DrawingApiPaintsFillsAndLines) {
  // A red square (10..50 px) drawn into an empty clip at (0, 0), then a 4 px blue line from
  // (60, 20) to (90, 20); the clip's width covers both and the line's round cap.
  ActionAssembler a;
  Call(a, "_root", "createEmptyMovieClip", {"d", 10}).Do(Op::kPop);
  Call(a, "d", "beginFill", {0xFF0000}).Do(Op::kPop);
  Call(a, "d", "moveTo", {10, 10}).Do(Op::kPop);
  for (const auto& [x, y] : std::vector<std::pair<int, int>>{{50, 10}, {50, 50}, {10, 50}})
    Call(a, "d", "lineTo", {x, y}).Do(Op::kPop);
  Call(a, "d", "endFill").Do(Op::kPop);
  Call(a, "d", "lineStyle", {4, 0x0000FF}).Do(Op::kPop);
  Call(a, "d", "moveTo", {60, 20}).Do(Op::kPop);
  Call(a, "d", "lineTo", {90, 20}).Do(Op::kPop);
  // The width runs from 10 to 92: the line ends at 90 and its round cap reaches half the 4 px
  // thickness past it, so 92 - 10 = 82.
  a.TraceVariable("d._width");
  MoviePlayer player;
  std::vector<std::string> lines;
  LoadTraced(player, a, lines);
  // Stopping keeps the first frame, so the render shows what the script drew.
  player.StopPlay();
  EXPECT_EQ(lines, (std::vector<std::string>{"82"}));
  const imaging::Bitmap frame = player.Render(100, 100);
  EXPECT_TRUE(ColourNear(frame, 30, 30, {255, 0, 0}));
  // x = 55 lies between the square's right edge at 50 and the line's start at 60, so it must show
  // white.
  EXPECT_TRUE(ColourNear(frame, 55, 30, {255, 255, 255}));
  EXPECT_TRUE(ColourNear(frame, 75, 20, {0, 0, 255}));
  // y = 24 lies beyond the line's half thickness of 2 around y = 20.
  EXPECT_TRUE(ColourNear(frame, 75, 24, {255, 255, 255}));
}

TEST(MovieClipScript, DrawingKeepsToItsEdgeLimit) {
  // Hostile scripts draw without end: a drawing keeps at most its limit of edges.
  Drawing drawing;
  drawing.BeginFill(FillStyle{});
  drawing.SetLineStyle(LineStyle{});
  for (std::size_t i = 0; i < Drawing::kMaxEdges + 10; ++i)
    drawing.LineTo(static_cast<double>(i % 400), 20.0);
  drawing.EndFill();
  std::size_t fill_edges = 0, stroke_edges = 0;
  for (const ShapeLayer& layer : drawing.shape().layers) {
    for (const FillPath& path : layer.fills)
      for (const Contour& contour : path.contours) fill_edges += contour.segments.size();
    for (const StrokePath& path : layer.strokes)
      for (const Contour& contour : path.contours) stroke_edges += contour.segments.size();
  }
  // The closing edge of the fill comes on top of the kept ones.
  EXPECT_EQ(fill_edges, Drawing::kMaxEdges + 1);
  EXPECT_EQ(stroke_edges, Drawing::kMaxEdges + 1);
}

}  // namespace
}  // namespace gleam::player::testing
