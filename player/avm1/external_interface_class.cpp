// flash.external.ExternalInterface: there is no container to call, so `available` is false,
// addCallback refuses and call answers null. The class's helpers that turn values into the
// container's XML and strings work as in Flash Player, for movies that use them directly.
#include <string>

#include "player/avm1/array_object.h"
#include "player/avm1/conversions.h"
#include "player/avm1/native_class.h"
#include "player/avm1/service_classes.h"
#include "player/avm1/stage_engine.h"

namespace gleam::avm1 {
namespace {

using Replacement = std::pair<std::u16string_view, std::u16string_view>;

// Replaces each occurrence of the first strings, scanning once from the left.
std::u16string ReplaceAll(const std::u16string& text, std::initializer_list<Replacement> table) {
  // At each position the table's entries are tried in order and the first match wins; output is
  // never rescanned. Escaping "&lt;" gives "&amp;lt;", and unescaping "&amp;lt;" gives "&lt;", not
  // "<".
  std::u16string out;
  for (std::size_t i = 0; i < text.size();) {
    bool replaced = false;
    for (const auto& [from, to] : table) {
      if (text.compare(i, from.size(), from) == 0) {
        out += to;
        i += from.size();
        replaced = true;
        break;
      }
    }
    // No entry matched here, so one code unit is copied and the scan moves on by one.
    if (!replaced) out += text[i++];
  }
  return out;
}

// The string helpers answer null for no argument and for the empty string.
Value StringHelper(Engine& engine, const Args& args, std::initializer_list<Replacement> table) {
  // A missing argument and one whose text is empty both answer null rather than a string.
  if (args.empty()) return Value(static_cast<Object*>(nullptr));
  const std::u16string text = engine.ToText(args[0]);
  if (text.empty()) return Value(static_cast<Object*>(nullptr));
  return Value(engine.NewString(ReplaceAll(text, table)));
}

Value EscapeXml(Engine& engine, Object*, const Args& args) {
  return StringHelper(
      engine, args,
      {{u"&", u"&amp;"}, {u"<", u"&lt;"}, {u">", u"&gt;"}, {u"\"", u"&quot;"}, {u"'", u"&apos;"}});
}

Value UnescapeXml(Engine& engine, Object*, const Args& args) {
  return StringHelper(
      engine, args,
      {{u"&amp;", u"&"}, {u"&lt;", u"<"}, {u"&gt;", u">"}, {u"&quot;", u"\""}, {u"&apos;", u"'"}});
}

// Only double quotes gain a backslash; backslashes and single quotes pass through unchanged.
Value JsQuoteString(Engine& engine, Object*, const Args& args) {
  return StringHelper(engine, args, {{u"\"", u"\\\""}});
}

// Arrays and objects reached at this depth are written as empty elements, which also ends the walk
// of a structure that contains itself.
constexpr int kMaxXmlNesting = 64;

std::u16string ToXml(Engine& engine, const Value& value, int nesting);

std::u16string Escaped(Engine& engine, const Value& value) {
  const Value escaped = EscapeXml(engine, nullptr, Args(&value, 1));
  // EscapeXml answers null for the empty string, so an empty string is written as
  // <string>null</string>.
  return escaped.IsString() ? escaped.string()->text() : u"null";
}

std::u16string PropertyXml(Engine& engine, const std::u16string& id, const Value& value, int nesting) {
  return u"<property id=\"" + id + u"\">" + ToXml(engine, value, nesting) + u"</property>";
}

std::u16string ArrayXml(Engine& engine, const Value& value, int nesting) {
  std::u16string out = u"<array>";
  if (Object* array = value.AsObjectOrNull(); array && nesting < kMaxXmlNesting) {
    // The walk stops at kMaxArrayWalk elements; each element becomes a property whose id is its
    // index, for example <property id="0">.
    const std::int32_t length = std::min(LengthOf(engine, array), kMaxArrayWalk);
    for (std::int32_t i = 0; i < length; ++i)
      out +=
          PropertyXml(engine, NumberToString(i), engine.GetMember(array, IndexName(engine, i)), nesting + 1);
  }
  return out + u"</array>";
}

std::u16string ObjectXml(Engine& engine, const Value& value, int nesting) {
  std::u16string out = u"<object>";
  if (Object* object = value.AsObjectOrNull(); object && nesting < kMaxXmlNesting)
    for (String* name : engine.EnumerableNames(object))
      out += PropertyXml(engine, name->text(), engine.GetMember(object, name), nesting + 1);
  return out + u"</object>";
}

std::u16string ToXml(Engine& engine, const Value& value, int nesting) {
  if (value.IsUndefined()) return u"<undefined/>";
  if (value.IsNull()) return u"<null/>";
  if (value.IsBoolean()) return value.boolean() ? u"<true/>" : u"<false/>";
  if (value.IsNumber()) return u"<number>" + engine.ToText(value) + u"</number>";
  if (value.IsString()) return u"<string>" + Escaped(engine, value) + u"</string>";
  Object* object = value.AsObjectOrNull();
  // Functions, and any value not matched above that is not an object, are written as <null/>.
  if (!object || object->AsFunction()) return u"<null/>";
  // Only real ArrayObject instances are written as <array>; an object that only has a length and
  // indices goes through ObjectXml.
  if (dynamic_cast<ArrayObject*>(object)) return ArrayXml(engine, value, nesting);
  return ObjectXml(engine, value, nesting);
}

// With no arguments the value is undefined, so _toXML() gives <undefined/>.
Value Arg0(const Args& args) {
  return args.empty() ? Value() : args[0];
}

Value ToXmlMethod(Engine& engine, Object*, const Args& args) {
  return Value(engine.NewString(ToXml(engine, Arg0(args), 0)));
}
Value ArrayToXml(Engine& engine, Object*, const Args& args) {
  return Value(engine.NewString(ArrayXml(engine, Arg0(args), 0)));
}
Value ObjectToXml(Engine& engine, Object*, const Args& args) {
  return Value(engine.NewString(ObjectXml(engine, Arg0(args), 0)));
}
// The elements of an arguments list after the first (the name of the function called).
Value ArgumentsToXml(Engine& engine, Object*, const Args& args) {
  std::u16string out = u"<arguments>";
  if (Object* list = Arg0(args).AsObjectOrNull()) {
    const std::int32_t length = std::min(LengthOf(engine, list), kMaxArrayWalk);
    // Index 0 is skipped and elements are written without <property> wrappers at nesting 1. For
    // example ["f", 1, "a"] gives <arguments><number>1</number><string>a</string></arguments>.
    for (std::int32_t i = 1; i < length; ++i) out += ToXml(engine, GetIndex(engine, list, i), 1);
  } else if (Arg0(args).IsString()) {
    // A string stands for a list by its length: "abc" gives two <undefined/> elements, one for
    // each character after the first, capped at kMaxArrayWalk.
    const auto length =
        static_cast<std::int32_t>(std::min<std::size_t>(Arg0(args).string()->text().size(), kMaxArrayWalk));
    for (std::int32_t i = 1; i < length; ++i) out += u"<undefined/>";
  }
  return Value(engine.NewString(out + u"</arguments>"));
}

Value False(Engine&, Object*, const Args&) {
  return Value(false);
}
Value Null(Engine&, Object*, const Args&) {
  return Value(static_cast<Object*>(nullptr));
}
Value Nothing(Engine&, Object*, const Args&) {
  return Value();
}

}  // namespace

// ExternalInterface's members are defined on the constructor itself, not on its prototype, so
// scripts call them as statics.
void InstallExternalInterfaceClass(StageEngine& stage) {
  Engine& engine = stage.engine();
  Object* proto = engine.NewObject();
  Function* ctor = DefineClass(engine, PackageObject(engine, "flash.external"), "ExternalInterface", Nothing,
                               Nothing, proto);
  // When DefineClass gives no constructor, none of the statics are defined.
  if (!ctor) return;
  engine.Define(ctor, "available", Value(false), kBuiltIn);
  // addCallback always answers false and call always answers null; the remaining entries are the
  // working helpers above.
  DefineMethods(engine, ctor,
                {{"addCallback", False},
                 {"call", Null},
                 {"_escapeXML", EscapeXml},
                 {"_unescapeXML", UnescapeXml},
                 {"_jsQuoteString", JsQuoteString},
                 {"_toXML", ToXmlMethod},
                 {"_arrayToXML", ArrayToXml},
                 {"_objectToXML", ObjectToXml},
                 {"_argumentsToXML", ArgumentsToXml}});
}

}  // namespace gleam::avm1
