/*
 * Interns strings in the VM heap, so each text has one String, flagged interned with its hash
 * computed once.
 */
#include "player/avm2/names.h"

namespace gleam::avm2 {

String* StringTable::Intern(const std::u16string& text) {
  const auto it = table_.find(text);
  if (it != table_.end()) return it->second;
  String* string = heap_.Make<String>(text);
  string->interned_ = true;
  string->hash_ = std::hash<std::u16string>()(text);
  table_.emplace(text, string);
  return string;
}

String* StringTable::Intern(String* string) {
  if (string->interned_) return string;
  return Intern(string->text());
}

}  // namespace gleam::avm2
