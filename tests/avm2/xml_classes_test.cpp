// XML, XMLList, Namespace and QName on assembled scripts: parsing and printing, E4X reads,
// writes and deletes, names and namespaces, and markup that must be refused.
#include <gtest/gtest.h>

#include "player/avm2/opcodes.h"
#include "tests/avm2/avm2_test_util.h"

namespace gleam::avm2 {
namespace {

using W = test_support::CodeWriter;

// new XML(markup)
W& Xml(W& c, const std::string& markup) {
  // Constructs XML from the one string argument and leaves it on the stack.
  return c.GetLex("XML").PushString(markup).Construct(1);
}

// The public name `name` with the attribute flag (QNameA).
std::uint32_t AttributeName(test_support::AbcAssembler& abc, const std::string& name) {
  // The kind byte is followed by the public namespace index and the name's string index, each
  // written as a single byte.
  const std::uint32_t ns = abc.PackageNamespace();
  const std::uint32_t text = abc.String(name);
  return abc.RawMultiname({0x0D, static_cast<std::uint8_t>(ns), static_cast<std::uint8_t>(text)});
}

// Each element child is printed on its own line, indented two spaces per level.
TEST(XmlClasses, ParsingAndPrinting) {
  ExpectValues({
      {"pretty printing indents element children",
       [](W& c) { Xml(c, "<a><b>x</b><c/></a>").CallProperty("toXMLString", 0); },
       "<a>\n  <b>x</b>\n  <c/>\n</a>"},
      {"simple content prints its text",
       [](W& c) { Xml(c, "<a>one &amp; two</a>").CallProperty("toString", 0); }, "one & two"},
      {"entities and attribute escapes survive a round trip",
       [](W& c) { Xml(c, "<a x='&quot;&lt;&#65;'>&lt;&gt;</a>").CallProperty("toXMLString", 0); },
       "<a x=\"&quot;&lt;A\">&lt;&gt;</a>"},
      {"CDATA keeps its section",
       [](W& c) { Xml(c, "<a><![CDATA[<x>]]></a>").CallProperty("toXMLString", 0); },
       "<a><![CDATA[<x>]]></a>"},
      {"whitespace text is dropped and text trimmed",
       [](W& c) { Xml(c, "<a>  <b> t </b>  </a>").CallProperty("toXMLString", 0); }, "<a>\n  <b>t</b>\n</a>"},
      {"comments are ignored by default",
       [](W& c) { Xml(c, "<a><!--c--></a>").CallProperty("toXMLString", 0); }, "<a/>"},
      {"what surrounds the first element is ignored",
       [](W& c) { Xml(c, "x<a/><b/>y").CallProperty("toXMLString", 0); }, "<a/>"},
      {"empty markup is an empty text node", [](W& c) { Xml(c, "").CallProperty("nodeKind", 0); }, "text"},
      {"namespace declarations follow the attributes",
       [](W& c) { Xml(c, "<p:a xmlns:p='u' k='v'/>").CallProperty("toXMLString", 0); },
       "<p:a k=\"v\" xmlns:p=\"u\"/>"},
      {"a child printed alone declares its ancestors' namespaces",
       [](W& c) {
         // child(0) is b; printed alone it carries xmlns="u" from a, while c inside it declares
         // nothing.
         Xml(c, "<a xmlns='u'><b><c/></b></a>")
             .PushInt(0)
             .CallProperty("child", 1)
             .CallProperty("toXMLString", 0);
       },
       "<b xmlns=\"u\">\n  <c/>\n</b>"},
  });
}

// Each markup must yield a TypeError whose message is found in the output; find is used because a
// stack line follows the message.
TEST(XmlClasses, MalformedMarkupIsATypeError) {
  const std::pair<const char*, const char*> cases[] = {
      {"<a>", "Error #1085: The element type \"a\" must be terminated by the matching end-tag \"</a>\"."},
      {"<a></b>", "Error #1085: The element type \"a\" must be terminated by the matching end-tag \"</a>\"."},
      {"<a x='1>", "Error #1095: XML parser failure: Unterminated attribute."},
      {"<a x=1/>", "Error #1090: XML parser failure: element is malformed."},
      {"<a><!-- x</a>", "Error #1094: XML parser failure: Unterminated comment."},
      {"<a><![CDATA[x</a>", "Error #1091: XML parser failure: Unterminated CDATA section."},
      {"<a><?p x</a>", "Error #1097: XML parser failure: Unterminated processing instruction."},
      {"<p:a/>", "Error #1083: The prefix \"p\" for element \"p:a\" is not bound."},
      {"a<![CDATA[b]]>",
       "Error #1088: The markup in the document following the root element must be well-formed."},
      {"</a>", "Error #1088: The markup in the document following the root element must be well-formed."},
      {"<a x='1' x='2'/>", "Error #1104: Attribute \"x\" was already specified for element \"a\"."},
  };
  // The 100000 <a> tags are never closed, yet Error #1023 is expected here rather than the end-tag
  // error the short <a> case gets.
  const std::string deep = [] {
    std::string text;
    for (int i = 0; i < 100000; ++i) text += "<a>";
    return text;
  }();
  EXPECT_NE(RunCode([&](W& c) { Xml(c, deep); }).find("Error #1023"), std::string::npos);
  for (const auto& [markup, message] : cases) {
    const std::string output = RunCode([&](W& c) { Xml(c, markup); });
    EXPECT_NE(output.find(std::string("TypeError: ") + message), std::string::npos) << markup << "\n"
                                                                                    << output;
  }
}

TEST(XmlClasses, ReadsWritesAndDeletes) {
  ExpectValues({
      {"children by name",
       [](W& c) { Xml(c, "<a><b>1</b><c/><b>2</b></a>").GetProperty("b").CallProperty("toXMLString", 0); },
       "<b>1</b>\n<b>2</b>"},
      {"attributes by name",
       [](W& c) {
         // y is read through the attribute multiname; a public name reads child elements instead,
         // as the first case shows.
         Xml(c, "<a x='1' y='2'/>");
         c.OpU30(kGetProperty, AttributeName(c.abc(), "y"));
       },
       "2"},
      {"a list reads through its elements",
       [](W& c) {
         // b gives a list of two elements, and c is read through each of them, giving a list of
         // two.
         Xml(c, "<a><b><c>1</c></b><b><c>2</c></b></a>")
             .GetProperty("b")
             .GetProperty("c")
             .CallProperty("length", 0);
       },
       "2"},
      {"an index reads an item",
       [](W& c) { Xml(c, "<a><b>1</b><b>2</b></a>").GetProperty("b").PushInt(1).GetIndex(); }, "2"},
      {"descendants at every depth",
       [](W& c) {
         // getdescendants with the public name b finds both the child b and the b nested in c.
         Xml(c, "<a><b/><c><b/></c></a>")
             .OpU30(kGetDescendants, c.abc().PublicName("b"))
             .CallProperty("length", 0);
       },
       "2"},
      {"writing a missing name makes an element",
       [](W& c) { Xml(c, "<a/>").Op(kDup).PushString("t").SetProperty("b").CallProperty("toXMLString", 0); },
       "<a>\n  <b>t</b>\n</a>"},
      {"writing an existing name replaces the first and removes the rest",
       [](W& c) {
         // The dup keeps a for printing; after setting b to 3 only one b is left.
         Xml(c, "<a><b>1</b><b>2</b></a>")
             .Op(kDup)
             .PushString("3")
             .SetProperty("b")
             .CallProperty("toXMLString", 0);
       },
       "<a>\n  <b>3</b>\n</a>"},
      {"writing an attribute",
       [](W& c) {
         Xml(c, "<a/>")
             .Op(kDup)
             .PushInt(5)
             .OpU30(kSetProperty, AttributeName(c.abc(), "n"))
             .CallProperty("toXMLString", 0);
       },
       "<a n=\"5\"/>"},
      {"an empty list writes through to its target",
       [](W& c) {
         // a.b is an empty list, and writing c through it creates b under a and c under b.
         Xml(c, "<a/>").Op(kDup).GetProperty("b").PushString("x").SetProperty("c").CallProperty("toXMLString",
                                                                                                0);
       },
       "<a>\n  <b>\n    <c>x</c>\n  </b>\n</a>"},
      {"writing a name of a list of two is refused",
       [](W& c) {
         // The write throws, so pushundefined is never reached and only the error with its stack
         // line is expected.
         Xml(c, "<a><b/><b/></a>").GetProperty("b").PushInt(1).SetProperty("c").Op(kPushUndefined);
       },
       "TypeError: Error #1089: Assignment to lists with more than one item is not supported.\n\tat "
       "global$init()"},
      {"writing an index of XML is refused",
       [](W& c) { Xml(c, "<a/>").PushInt(0).PushInt(1).SetIndex().Op(kPushUndefined); },
       "TypeError: Error #1087: Assignment to indexed XML is not allowed.\n\tat global$init()"},
      {"deleting children by name",
       [](W& c) {
         // deleteproperty leaves a boolean, which is popped so that toXMLString runs on the
         // duplicated a; both b children go.
         Xml(c, "<a><b/><c/><b/></a>").Op(kDup).OpU30(kDeleteProperty, c.abc().PublicName("b")).Op(kPop);
         c.CallProperty("toXMLString", 0);
       },
       "<a>\n  <c/>\n</a>"},
      {"deleting a list item removes it from its parent",
       [](W& c) {
         Xml(c, "<a><b>1</b><b>2</b></a>").Op(kDup).GetProperty("b").PushInt(0);
         // This runtime multiname in the public namespace takes the 0 from the stack. It deletes
         // the list's first item, leaving a with only <b>2</b>.
         c.OpU30(kDeleteProperty, c.abc().MultinameL(c.abc().NamespaceSet({c.abc().PackageNamespace()})))
             .Op(kPop);
         c.CallProperty("toXMLString", 0);
       },
       "<a>\n  <b>2</b>\n</a>"},
      {"appending a node under itself is refused",
       [](W& c) { Xml(c, "<a/>").Op(kDup).CallProperty("appendChild", 1); },
       "TypeError: Error #1118: Illegal cyclical loop between nodes.\n\tat global$init()"},
  });
}

// Each case pushes two values and compares them with equals, or with strictequals in the last
// case.
TEST(XmlClasses, Comparison) {
  ExpectValues({
      {"equal trees",
       [](W& c) {
         Xml(c, "<a x='1'><b/></a>");
         Xml(c, "<a x='1'><b/></a>").Op(kEquals);
       },
       "true"},
      {"attribute order does not matter",
       [](W& c) {
         Xml(c, "<a x='1' y='2'/>");
         Xml(c, "<a y='2' x='1'/>").Op(kEquals);
       },
       "true"},
      {"different children",
       [](W& c) {
         Xml(c, "<a><b/></a>");
         Xml(c, "<a><c/></a>").Op(kEquals);
       },
       "false"},
      {"simple content equals its text", [](W& c) { Xml(c, "<a>5</a>").PushString("5").Op(kEquals); },
       "true"},
      {"simple content equals its number", [](W& c) { Xml(c, "<a>5</a>").PushInt(5).Op(kEquals); }, "true"},
      {"an empty list equals undefined",
       [](W& c) { Xml(c, "<a/>").GetProperty("b").Op(kPushUndefined).Op(kEquals); }, "true"},
      {"XML is never strictly equal to another node",
       [](W& c) {
         Xml(c, "<a/>");
         // The two nodes print alike but are separate objects, so strictequals gives false.
         Xml(c, "<a/>").Op(kStrictEquals);
       },
       "false"},
  });
}

TEST(XmlClasses, NamespaceAndQName) {
  // Pushes the Namespace class, lets args push the constructor's arguments, and constructs with
  // argc of them.
  auto ns = [](W& c, const std::function<void(W&)>& args, std::uint32_t argc) {
    c.GetLex("Namespace");
    args(c);
    c.Construct(argc);
  };
  ExpectValues({
      {"Namespace(uri) has no prefix",
       [&](W& c) {
         ns(
             c, [](W& a) { a.PushString("u"); }, 1);
         c.GetProperty("prefix");
       },
       "undefined"},
      {"Namespace('') has the empty prefix",
       [&](W& c) {
         ns(
             c, [](W& a) { a.PushString(""); }, 1);
         // Concatenating with | shows the prefix is the empty string; an undefined prefix would
         // print undefined|.
         c.GetProperty("prefix").PushString("|").Op(kAdd);
       },
       "|"},
      {"Namespace(prefix, uri)",
       [&](W& c) {
         ns(
             c, [](W& a) { a.PushString("p").PushString("u"); }, 2);
         // dup and swap read prefix and uri from the same Namespace, and add joins them into pu.
         c.Op(kDup).GetProperty("prefix").Op(kSwap).GetProperty("uri").Op(kAdd);
       },
       "pu"},
      {"a prefix for no namespace is refused",
       [&](W& c) {
         // The prefix p with the empty uri throws, so only the error line is expected.
         ns(
             c, [](W& a) { a.PushString("p").PushString(""); }, 2);
       },
       "TypeError: Error #1098: Illegal prefix p for no namespace.\n\tat global$init()"},
      {"QName(uri, name) prints both",
       [](W& c) {
         // QName with uri u and local name n prints as u::n.
         c.GetLex("QName").PushString("u").PushString("n").Construct(2).CallProperty("toString", 0);
       },
       "u::n"},
      {"QName('*') is in any namespace",
       [](W& c) { c.GetLex("QName").PushString("*").Construct(1).CallProperty("toString", 0); }, "*::*"},
      {"QName(null, name) has a null uri",
       [](W& c) { c.GetLex("QName").Op(kPushNull).PushString("n").Construct(2).GetProperty("uri"); }, "null"},
      {"names of elements in a namespace",
       [](W& c) { Xml(c, "<p:a xmlns:p='u'/>").CallProperty("name", 0).CallProperty("toString", 0); },
       "u::a"},
      {"unqualified names do not find elements in a namespace",
       [](W& c) { Xml(c, "<a xmlns='u'><b/></a>").GetProperty("b").CallProperty("length", 0); }, "0"},
  });
}

}  // namespace
}  // namespace gleam::avm2
