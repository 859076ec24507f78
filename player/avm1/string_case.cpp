/*
 * Gives UTF-16 code units their lower- and upper-case forms. ASCII is handled by arithmetic, and
 * everything else goes through towlower_l and towupper_l in a C.UTF-8 locale created on first use.
 */
#include "player/avm1/string_case.h"

#include <locale.h>
#include <wctype.h>

namespace gleam::avm1 {
namespace {

// The C library's Unicode case tables (the C.UTF-8 locale), opened once.
locale_t UnicodeLocale() {
  // If the locale cannot be created, it stays null, and every non-ASCII unit then comes back
  // unchanged.
  static const locale_t locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
  return locale;
}

bool IsSurrogate(char16_t c) {
  return c >= 0xD800 && c <= 0xDFFF;
}

}  // namespace

char16_t LowerChar(char16_t c) {
  if (c < 0x80) return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c;
  if (IsSurrogate(c) || UnicodeLocale() == static_cast<locale_t>(nullptr)) return c;
  const wint_t lower = towlower_l(c, UnicodeLocale());
  // A mapping outside the Basic Multilingual Plane cannot fit in one unit, so the unit is kept.
  return lower < 0x10000 ? static_cast<char16_t>(lower) : c;
}

char16_t UpperChar(char16_t c) {
  if (c < 0x80) return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c;
  if (IsSurrogate(c) || UnicodeLocale() == static_cast<locale_t>(nullptr)) return c;
  const wint_t upper = towupper_l(c, UnicodeLocale());
  return upper < 0x10000 ? static_cast<char16_t>(upper) : c;
}

std::u16string ToLowerText(std::u16string_view text) {
  std::u16string out(text);
  for (char16_t& c : out) c = LowerChar(c);
  return out;
}

std::u16string ToUpperText(std::u16string_view text) {
  std::u16string out(text);
  for (char16_t& c : out) c = UpperChar(c);
  return out;
}

}  // namespace gleam::avm1
