// flash.text.Font: the movie's embedded fonts (DefineFont2 and DefineFont3 with a layout), a
// class bound to one of them by SymbolClass.
#include <algorithm>

#include "player/avm2/text_classes.h"
#include "player/movie.h"
#include "player/stage.h"
#include "player/text_layout.h"

namespace gleam::avm2 {
namespace {

// `font` points into the movie's characters and is not owned by the object.
class FontObject : public Object {
 public:
  FontObject() : Object(ObjectKind::kPlain) {}
  const player::FontCharacter* font = nullptr;  // null: a device font or no font
};

// Null when there is no player stage, and callers then treat every font as absent.
const player::Movie* MovieOf(VM& vm) {
  const player::Stage* stage = Display(vm).player_stage;
  return stage ? &stage->movie() : nullptr;
}

// The font character SymbolClass binds to `klass`, or null.
const player::FontCharacter* FontOfClass(VM& vm, ClassObject* klass) {
  const player::Movie* movie = MovieOf(vm);
  if (!movie || !klass) return nullptr;
  // Checks the SymbolClass entries of every root frame in order. The first entry that names a font
  // character and whose class name resolves to `klass` wins.
  for (const player::Frame& frame : movie->root().frames)
    for (const player::SymbolClassEntry& entry : frame.symbol_classes) {
      const player::Character* character = movie->Find(entry.character);
      const auto* font = character ? std::get_if<player::FontCharacter>(character) : nullptr;
      if (font && vm.FindClass(Utf8ToUtf16(entry.class_name)) == klass) return font;
    }
  return nullptr;
}

// Font and its subclasses allocate a FontObject, which lets ThisFont's dynamic_cast succeed.
Object* AllocFont(VM& vm, ClassObject*) {
  return vm.heap().Make<FontObject>();
}

// Climbs the class chain until some class is bound to a font, so a subclass of a bound class
// inherits that font. A plain new Font() stays null.
void FontCtor(VM& vm, Object* instance, Args) {
  auto* font = static_cast<FontObject*>(instance);
  for (ClassObject* klass = instance->klass(); klass && !font->font; klass = klass->super_class)
    font->font = FontOfClass(vm, klass);
}

FontObject* ThisFont(VM& vm, const Value& self) {
  auto* font = self.IsObject() ? dynamic_cast<FontObject*>(self.object) : nullptr;
  // Raises TypeError 1034 with the receiver's class name when self is not a FontObject.
  if (!font) vm.ThrowError(ErrorType::kTypeError, 1034, {vm.ClassNameOf(self), u"flash.text.Font"});
  return font;
}

Value FontName(VM& vm, Value self, Args) {
  const FontObject* font = ThisFont(vm, self);
  return font->font ? vm.Str(Utf8ToUtf16(font->font->name)) : Value::Null();
}

Value FontStyle(VM& vm, Value self, Args) {
  const FontObject* font = ThisFont(vm, self);
  if (!font->font) return Value::Null();
  const bool bold = font->font->bold, italic = font->font->italic;
  // A font that is both bold and italic gives "boldItalic".
  return vm.Str(bold && italic ? u"boldItalic" : bold ? u"bold" : italic ? u"italic" : u"regular");
}

Value FontType(VM& vm, Value self, Args) {
  return ThisFont(vm, self)->font ? vm.Str(u"embedded") : vm.Str(u"device");
}

// Each code point of the text must have a glyph. An empty string gives true for an embedded font,
// and a Font without a bound font gives false.
Value HasGlyphs(VM& vm, Value self, Args args) {
  const FontObject* font = ThisFont(vm, self);
  const std::u32string text = ToUtf32(vm.ToText(Arg(args, 0)));
  if (!font->font) return Value::Bool(false);
  for (char32_t c : text)
    if (!player::FindGlyph(*font->font, c)) return Value::Bool(false);
  return Value::Bool(true);
}

// Constructing through the class runs FontCtor, which finds no binding for the base Font. The
// character is then set directly afterwards.
Value NewFont(VM& vm, const player::FontCharacter* character) {
  auto* font = static_cast<FontObject*>(vm.ConstructClass(vm.FindClass(u"flash.text.Font"), {}));
  font->font = character;
  return Value::Obj(font);
}

// The movie's embedded fonts with a layout, by name. A registered font is one of them.
Value EnumerateFonts(VM& vm, Value, Args) {
  std::vector<std::pair<std::uint16_t, const player::FontCharacter*>> embedded;
  if (const player::Movie* movie = MovieOf(vm))
    for (const auto& [id, character] : movie->characters())
      if (const auto* font = std::get_if<player::FontCharacter>(character.get()); font && font->has_layout)
        embedded.emplace_back(id, font);
  // Sorted by name and then by character id, so fonts with the same name come out in a fixed
  // order.
  std::sort(embedded.begin(), embedded.end(), [](const auto& a, const auto& b) {
    return std::tie(a.second->name, a.first) < std::tie(b.second->name, b.first);
  });
  std::vector<Value> fonts;
  for (const auto& [id, font] : embedded) fonts.push_back(NewFont(vm, font));
  return Value::Obj(vm.NewArray(std::move(fonts)));
}

// Only validates the argument and stores nothing. TypeError 1034 is raised if it is not a class,
// and ArgumentError 1508 if no SymbolClass font is bound to it.
Value RegisterFont(VM& vm, Value, Args args) {
  const Value klass = Arg(args, 0);
  auto* font_class = klass.IsObject() ? dynamic_cast<ClassObject*>(klass.object) : nullptr;
  if (!font_class) vm.ThrowError(ErrorType::kTypeError, 1034, {vm.ClassNameOf(klass), u"Class"});
  if (!FontOfClass(vm, font_class)) vm.ThrowError(ErrorType::kArgumentError, 1508, {u"font"});
  return Value();
}

}  // namespace

void InstallFontClass(VM& vm) {
  ClassObject* font = vm.DefineClass(u"flash.text", u"Font", vm.object_class, AllocFont);
  font->native_ctor = FontCtor;
  // The three accessors have no setter, so fontName, fontStyle and fontType are read-only.
  vm.DefineAccessor(font, u"fontName", FontName, nullptr);
  vm.DefineAccessor(font, u"fontStyle", FontStyle, nullptr);
  vm.DefineAccessor(font, u"fontType", FontType, nullptr);
  vm.DefineProtoMethod(font, u"hasGlyphs", HasGlyphs, 1);
  vm.DefineMethod(font, u"enumerateFonts", EnumerateFonts, 0);
  vm.DefineMethod(font, u"registerFont", RegisterFont, 1);
  ClassObject* style = vm.DefineClass(u"flash.text", u"FontStyle", vm.object_class);
  vm.DefineConstant(style, u"REGULAR", vm.Str(u"regular"));
  vm.DefineConstant(style, u"BOLD", vm.Str(u"bold"));
  vm.DefineConstant(style, u"ITALIC", vm.Str(u"italic"));
  vm.DefineConstant(style, u"BOLD_ITALIC", vm.Str(u"boldItalic"));
  ClassObject* type = vm.DefineClass(u"flash.text", u"FontType", vm.object_class);
  vm.DefineConstant(type, u"EMBEDDED", vm.Str(u"embedded"));
  vm.DefineConstant(type, u"EMBEDDED_CFF", vm.Str(u"embeddedCFF"));
  vm.DefineConstant(type, u"DEVICE", vm.Str(u"device"));
}

}  // namespace gleam::avm2
