#pragma once

#include <string>
#include <string_view>

namespace gleam::avm1 {

// Upper and lower case of UTF-16 text by the Unicode simple case mappings, one code unit
// at a time (surrogates and characters without a mapping stay as they are).
char16_t LowerChar(char16_t c);
char16_t UpperChar(char16_t c);
std::u16string ToLowerText(std::u16string_view text);
std::u16string ToUpperText(std::u16string_view text);

}  // namespace gleam::avm1
