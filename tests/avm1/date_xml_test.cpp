// Date in a zone with a fixed offset, XML and LoadVars with files from the host.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>

#include "tests/avm1/builtin_calls.h"
#include "tests/avm1/script_fixture.h"

namespace gleam::avm1::testing {
namespace {

// Kathmandu's zone: UTC+05:30 until 1986, UTC+05:45 since, without daylight saving (dates
// of any year take today's +05:45, as in Flash); the clock starts at 2001-02-02T22:20:06Z;
// files from a map.
class ZoneHost final : public ScriptHost {
 public:
  // Each traced line is stored with a newline, so a Run's result is all its lines joined.
  void Trace(std::string_view line) override { output += std::string(line) + "\n"; }
  void Warn(std::string_view message) override { warnings.emplace_back(message); }
  double MovieTimeMs() override { return time_ms; }
  double WallClockStartMs() override { return 981152406000.0; }
  double LocalOffsetMs(double utc) override {
    // Before the threshold the offset is 5 h 30, which is 19,800,000 ms; from the threshold on it
    // is 5 h 45, which is 20,700,000 ms.
    return (5 * 60 + (utc < 504901800000.0 ? 30 : 45)) * 60000.0;
  }
  // Only names in files are found. Any other path reads as missing, which the load tests use for
  // their failing case.
  std::optional<std::string> ReadFileBesideMovie(std::string_view path) override {
    const auto it = files.find(std::string(path));
    if (it == files.end()) return std::nullopt;
    return it->second;
  }
  void FsCommand(std::string_view, std::string_view) override {}

  std::string output;
  std::vector<std::string> warnings;
  std::map<std::string, std::string> files;
  double time_ms = 0;
};

struct ZoneRig {
  ZoneRig() {
    engine = std::make_unique<Engine>(10, host, display);
    // The root clip must exist before Run, which runs each script against it.
    display.root = engine->heap().Make<FakeClip>(engine->object_prototype(), u"", nullptr);
  }
  std::string Run(const ActionAssembler& code) {
    // The output is cleared so each Run returns only the lines its own script traced.
    host.output.clear();
    engine->RunActions(std::make_shared<const std::vector<std::uint8_t>>(code.Build()), display.root);
    return host.output;
  }
  // Plays a frame: movie time advances and due callbacks run.
  std::string NextFrame() {
    host.output.clear();
    // One frame at 12 frames per second is about 83.33 ms. Loads started in a script are delivered
    // during these frames.
    host.time_ms += 1000.0 / 12;
    engine->RunTimers();
    return host.output;
  }
  ZoneHost host;
  FakeDisplayHost display;
  std::unique_ptr<Engine> engine;
};

// Adding the 5 h 45 offset to the clock's 22:20:06 UTC start crosses midnight. So getHours is 4
// against getUTCHours 22, getDate is 3 against getUTCDate 2, getDay is 6, and getTimezoneOffset is
// -345 minutes.
TEST(DateTest, NowIsTheMoviesClockInLocalTimeAndFlashsText) {
  ZoneRig rig;
  ActionAssembler code;
  SetNew(code, "d", "Date", {});
  code.TraceVariable("d");
  for (const char* getter :
       {"getHours", "getUTCHours", "getDate", "getUTCDate", "getDay", "getTimezoneOffset"})
    TraceCall(code, "d", getter, {});
  EXPECT_EQ(rig.Run(code), "Sat Feb 3 04:05:06 GMT+0545 2001\n4\n22\n3\n2\n6\n-345\n");
  // Date's now is the wall-clock start plus movie time. 2500 ms later, the seconds go from 6 to 8
  // and the milliseconds read 500.
  rig.host.time_ms = 2500;
  ActionAssembler later;
  SetNew(later, "d", "Date", {});
  TraceCall(later, "d", "getSeconds", {});
  TraceCall(later, "d", "getMilliseconds", {});
  EXPECT_EQ(rig.Run(later), "8\n500\n");
}

struct DateCase {
  std::vector<PushValue> constructor_args;
  const char* method;  // nullptr: just trace the date
  std::vector<PushValue> args;
  const char* expected;
};

TEST(DateTest, ConstructionGettersAndSettersInLocalAndUtcForms) {
  // Months are zero-based, so month 13 folds into month 1 of the next year. setMonth(1) on the
  // 31st asks for a 31st of February, which rolls over into March in a leap year. setUTCHours(30)
  // spills into the next day. A NaN date stays NaN under setDate, but setFullYear gives it a time
  // again.
  const DateCase cases[] = {
      {{0}, nullptr, {}, "Thu Jan 1 05:45:00 GMT+0545 1970"},
      {{-500}, "getUTCFullYear", {}, "1969"},
      {{5.5}, "getTime", {}, "5.5"},
      {{std::nan("")}, nullptr, {}, "Invalid Date"},
      {{std::nan("")}, "getMonth", {}, "NaN"},
      {{1, 2}, nullptr, {}, "Fri Mar 1 00:00:00 GMT+0545 1901"},  // two-digit years are 1900s
      {{2000, 11, 31, 23, 59, 59, 999}, "getTime", {}, "978286499999"},
      {{2000, 13, 1}, "getMonth", {}, "1"},              // months fold into years
      {{2000, 0, 31}, "setMonth", {1}, "951934500000"},  // Jan 31 + one month: Mar 2
      {{2000, 0, 1}, "setUTCHours", {30}, "946707300000"},
      {{2000, 0, 1}, "setFullYear", {2004, 1, 29}, "1077992100000"},
      {{0}, "setYear", {99}, "915148800000"},
      {{0}, "setTime", {1000}, "1000"},
      {{std::nan("")}, "setFullYear", {2001}, "978307200000"},
      {{std::nan("")}, "setDate", {3}, "NaN"},
      {{1e300}, "getFullYear", {}, "NaN"},  // beyond the calendar, and quickly
  };
  for (const DateCase& c : cases) {
    ZoneRig rig;
    ActionAssembler code;
    SetNew(code, "d", "Date", c.constructor_args);
    if (c.method)
      TraceCall(code, "d", c.method, c.args);
    else
      code.TraceVariable("d");
    EXPECT_EQ(rig.Run(code), std::string(c.expected) + "\n") << (c.method ? c.method : "toString");
  }
}

// With one argument UTC returns undefined. From two arguments on it gives a time, and the seventh
// argument adds milliseconds, hence the trailing 1.
TEST(DateTest, UtcNeedsTwoArguments) {
  ZoneRig rig;
  ActionAssembler code;
  TraceCall(code, "Date", "UTC", {1});
  TraceCall(code, "Date", "UTC", {1, 2});
  TraceCall(code, "Date", "UTC", {2000, 0, 1, 0, 0, 0, 1});
  EXPECT_EQ(rig.Run(code), "undefined\n-2172355200000\n946684800001\n");
}

struct XmlCase {
  const char* source;
  bool ignore_white;
  const char* expected;  // status, then toString()
};

// status is 0 on success and a negative code on failure. The output rewrites attributes in double
// quotes and writes empty elements as "<b />". Character references and CDATA are decoded into
// text and escaped again, and an unknown entity is kept as literal text.
TEST(XmlTest, ParsesAndWritesBackAsFlashDoes) {
  const XmlCase cases[] = {
      {"<a x=\"1\" y='&lt;2'>t&amp;u<b/></a>", false, "0\n<a x=\"1\" y=\"&lt;2\">t&amp;u<b /></a>"},
      {"<?xml version=\"1.0\"?><!DOCTYPE a><a/>", false, "0\n<?xml version=\"1.0\"?><!DOCTYPE a><a />"},
      {"<a> <b> x </b> </a>", true, "0\n<a><b> x </b></a>"},
      {"<a> <b/> </a>", false, "0\n<a> <b /> </a>"},
      {"<a><!-- note --><![CDATA[<raw>]]>&#65;&#x42;&bogus;</a>", false,
       "0\n<a>&lt;raw&gt;AB&amp;bogus;</a>"},
      {"<a>'\"</a>", false, "0\n<a>&apos;&quot;</a>"},
      // Errors keep what was read before them.
      {"<a><![CDATA[x</a>", false, "-2\n<a />"},
      {"<?xml ", false, "-3\n"},
      {"<!DOCTYPE", false, "-4\n"},
      {"<a><!-- x", false, "-5\n<a />"},
      {"<a", false, "-6\n"},
      {"<a x=\"1></a>", false, "-8\n"},
      {"<a><b></a>", false, "-9\n<a><b /></a>"},
      {"<a>", false, "-9\n<a />"},
      {"</a>", false, "-10\n"},
  };
  for (const XmlCase& c : cases) {
    ZoneRig rig;
    ActionAssembler code;
    SetNew(code, "x", "XML", {});
    // ignoreWhite is set before parsing because it decides whether whitespace-only text nodes are
    // kept. Even with it set, " x " inside b stays.
    SetMember(code, "x", "ignoreWhite", c.ignore_white);
    // The result of parseXML is dropped; status carries the outcome.
    PushCall(code, "x", "parseXML", {c.source}).Do(Op::kPop);
    TraceMember(code, "x", "status");
    TraceCall(code, "x", "toString", {});
    EXPECT_EQ(rig.Run(code), std::string(c.expected) + "\n") << c.source;
  }
}

// 5000 open tags are refused with -6, not the -9 that a single unclosed element gives. toString
// then runs on what was kept, and its result is dropped.
TEST(XmlTest, DeepNestingIsRefusedWithoutExhaustingTheStack) {
  ZoneRig rig;
  std::string deep;
  for (int i = 0; i < 5000; ++i) deep += "<a>";
  ActionAssembler code;
  // The constructor parses its argument, so status can be read without calling parseXML.
  SetNew(code, "x", "XML", {deep});
  TraceMember(code, "x", "status");
  PushCall(code, "x", "toString", {}).Do(Op::kPop);
  EXPECT_EQ(rig.Run(code), "-6\n");
}

// After c is appended, insertBefore moves the last child, c, to the front. Removing
// firstChild.nextSibling takes out a, a shallow clone keeps no children, and the first child's
// parentNode is the document itself.
TEST(XmlTest, TreeLinksAndEditing) {
  ZoneRig rig;
  ActionAssembler code;
  SetNew(code, "x", "XML", {"<r><a/><b/></r>"});
  // r is the root element, the first child of x.
  code.Push({"r", "x"}).Do(Op::kGetVariable).Push({"firstChild"}).Do(Op::kGetMember).Do(Op::kSetVariable);
  code.Push({"kids", "r"}).Do(Op::kGetVariable).Push({"childNodes"}).Do(Op::kGetMember).Do(Op::kSetVariable);
  // r.appendChild(x.createElement("c")); the childNodes array already taken follows.
  PushCall(code, "x", "createElement", {"c"});
  // The count 1 sits above the created element, then r and the method name go on top, so the
  // element becomes the argument of appendChild.
  code.Push({1, "r"}).Do(Op::kGetVariable).Push({"appendChild"}).Do(Op::kCallMethod).Do(Op::kPop);
  code.TraceVariable("kids");
  // r.insertBefore(r.lastChild, r.firstChild)
  code.Push({"r"}).Do(Op::kGetVariable).Push({"firstChild"}).Do(Op::kGetMember);
  code.Push({"r"}).Do(Op::kGetVariable).Push({"lastChild"}).Do(Op::kGetMember);
  code.Push({2, "r"}).Do(Op::kGetVariable).Push({"insertBefore"}).Do(Op::kCallMethod).Do(Op::kPop);
  code.TraceVariable("r");
  // a node cannot become its own child
  code.Push({"r", 1, "r"}).Do(Op::kGetVariable).Push({"appendChild"}).Do(Op::kCallMethod).Do(Op::kPop);
  // r.firstChild.nextSibling.removeNode(); clone deep and shallow
  code.Push({0, "r"}).Do(Op::kGetVariable).Push({"firstChild"}).Do(Op::kGetMember).Push({"nextSibling"});
  code.Do(Op::kGetMember).Push({"removeNode"}).Do(Op::kCallMethod).Do(Op::kPop);
  TraceCall(code, "r", "cloneNode", {true});
  TraceCall(code, "r", "cloneNode", {false});
  code.Push({"x"}).Do(Op::kGetVariable).Push({"firstChild"}).Do(Op::kGetMember).Push({"parentNode"});
  code.Do(Op::kGetMember).Push({"x"}).Do(Op::kGetVariable).Do(Op::kStrictEquals).Do(Op::kTrace);
  EXPECT_EQ(rig.Run(code), "<a />,<b />,<c />\n<r><c /><a /><b /></r>\n<r><c /><b /></r>\n<r />\ntrue\n");
}

TEST(XmlTest, LoadDeliversOnTheNextFrameThroughOnLoad) {
  ZoneRig rig;
  rig.host.files["data.xml"] = "<doc>h\xC3\xA9</doc>";
  ActionAssembler on_load;
  on_load.Push({"ok"}).Do(Op::kGetVariable).Do(Op::kTrace);
  on_load.Push({"this"}).Do(Op::kGetVariable).Push({"firstChild"}).Do(Op::kGetMember).Do(Op::kTrace);
  ActionAssembler code;
  SetNew(code, "x", "XML", {});
  code.Push({"x"}).Do(Op::kGetVariable).Push({"onLoad"});
  // Defined without a name, the function is left on the stack, and SetMember stores it as
  // x.onLoad.
  code.DefineFunction("", {"ok"}, on_load);
  code.Do(Op::kSetMember);
  // load returns true at once, but nothing arrives until the next frame. getBytesLoaded is 0,
  // getBytesTotal is undefined, and the second load returns false.
  TraceCall(code, "x", "load", {"data.xml"});
  TraceCall(code, "x", "getBytesLoaded", {});
  TraceCall(code, "x", "getBytesTotal", {});
  TraceCall(code, "x", "load", {""});
  EXPECT_EQ(rig.Run(code), "true\n0\nundefined\nfalse\n");
  // Delivery calls onLoad(true) with this set to the document, which now holds the file's tree.
  EXPECT_EQ(rig.NextFrame(), "true\n<doc>h\xC3\xA9</doc>\n");
  ActionAssembler after;
  TraceCall(after, "x", "getBytesLoaded", {});
  TraceMember(after, "x", "loaded");
  // getBytesLoaded counts UTF-8 bytes: "<doc>" is 5, h is 1, é is 2 and "</doc>" is 6, making 14.
  EXPECT_EQ(rig.Run(after), "14\ntrue\n");
  // A missing file: onLoad(false) and a warning; the document keeps its tree.
  ActionAssembler missing;
  PushCall(missing, "x", "load", {"nothing.xml"}).Do(Op::kPop);
  rig.Run(missing);
  EXPECT_EQ(rig.NextFrame(), "false\n<doc>h\xC3\xA9</doc>\n");  // the old tree stays
  EXPECT_FALSE(rig.host.warnings.empty());
}

// %20 and + both decode to spaces, and c without = gets an empty value, which traces as a blank
// line. toString lists n before k and encodes the space as %20 and & as %26.
TEST(LoadVarsTest, DecodesLoadsAndEncodes) {
  ZoneRig rig;
  rig.host.files["vars.txt"] = "a=1&b=x%20y+z&&c";
  ActionAssembler code;
  SetNew(code, "v", "LoadVars", {});
  PushCall(code, "v", "load", {"vars.txt"}).Do(Op::kPop);
  // load traces nothing; the variables exist only after the next frame.
  EXPECT_EQ(rig.Run(code), "");
  rig.NextFrame();
  ActionAssembler check;
  TraceMember(check, "v", "b");
  TraceMember(check, "v", "c");
  SetNew(check, "w", "LoadVars", {});
  SetMember(check, "w", "k", "a b&c");
  SetMember(check, "w", "n", 1);
  TraceCall(check, "w", "toString", {});
  EXPECT_EQ(rig.Run(check), "x y z\n\nn=1&k=a%20b%26c\n");
}

}  // namespace
}  // namespace gleam::avm1::testing
