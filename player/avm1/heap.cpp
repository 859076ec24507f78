/*
 * Keeps every cell on one singly linked list that the destructor frees and Sweep prunes after
 * marking; Sweep also clears survivors' marks and resets the allocation budget. Atoms live in a
 * map keyed by views of their own text, so a dropped atom leaves the map before its cell is freed.
 * The UTF converters turn malformed input into single units instead of failing.
 */
#include "player/avm1/heap.h"

#include <algorithm>

namespace gleam::avm1 {

Heap::~Heap() {
  GcCell* cell = cells_;
  while (cell != nullptr) {
    GcCell* next = cell->next_cell_;
    delete cell;
    cell = next;
  }
}

void Heap::Link(GcCell* cell, std::size_t bytes) {
  // New cells go at the head, so the list runs newest first.
  cell->next_cell_ = cells_;
  cells_ = cell;
  ++cell_count_;
  allocated_since_collect_ += bytes;
}

String* Heap::NewString(std::u16string text) {
  // Truncates before charging, so one string costs at most 2 * kMaxStringLength bytes.
  if (text.size() > kMaxStringLength) text.resize(kMaxStringLength);
  const std::size_t bytes = text.size() * 2;
  String* s = Make<String>(std::move(text));
  // Make counts only sizeof(String); the text's two bytes per unit are added here so long strings
  // bring a collection nearer.
  allocated_since_collect_ += bytes;
  return s;
}

String* Heap::Intern(std::u16string_view text) {
  const auto it = atoms_.find(text);
  if (it != atoms_.end()) return it->second;
  String* atom = NewString(std::u16string(text));
  atom->interned_ = true;
  atom->listed_atom_ = true;
  atom->atom_ = atom;
  // The key views the atom's own text, which lives as long as the cell; Sweep erases the entry
  // before deleting the cell, so the view never dangles.
  atoms_.emplace(std::u16string_view(atom->text_), atom);
  std::u16string lower(atom->text_);
  bool changed = false;
  // Only ASCII capitals fold; other letters stay as they are.
  for (char16_t& c : lower) {
    if (c >= u'A' && c <= u'Z') {
      c = static_cast<char16_t>(c + 32);
      changed = true;
    }
  }
  // Text with capitals recurses once for its lower-case atom, which folds to itself: "Foo" gets
  // the folded atom "foo".
  atom->folded_ = changed ? Intern(lower) : atom;
  return atom;
}

String* Heap::Intern(String* string) {
  if (string->interned_) return string;
  // A plain string caches its atom, so later calls skip the map; String::Trace marks that cache,
  // keeping the atom alive.
  if (string->atom_ == nullptr) string->atom_ = Intern(std::u16string_view(string->text_));
  return string->atom_;
}

String* Heap::InternUtf8(std::string_view utf8) {
  return Intern(Utf8ToUtf16(utf8));
}

void Heap::Sweep() {
  GcCell** link = &cells_;
  while (*link != nullptr) {
    GcCell* cell = *link;
    // Survivors lose their mark now, so the next collection starts unmarked, and link steps past
    // them.
    if (cell->marked_) {
      cell->marked_ = false;
      link = &cell->next_cell_;
      continue;
    }
    *link = cell->next_cell_;
    // Only atoms set listed_atom_, so the cast is to a String, and one atom per text makes erasing
    // by text exact.
    if (cell->listed_atom_) atoms_.erase(static_cast<String*>(cell)->text_);
    delete cell;
    --cell_count_;
  }
  allocated_since_collect_ = 0;
  // Next threshold: 64 MiB, or 256 bytes per surviving cell if larger; a million cells give
  // 256,000,000 bytes.
  threshold_ = std::max<std::size_t>(64u << 20, cell_count_ * 256);
}

std::u16string Utf8ToUtf16(std::string_view s) {
  std::u16string out;
  out.reserve(s.size());
  std::size_t i = 0;
  while (i < s.size()) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    char32_t cp = b0;
    std::size_t len = 1;
    // A byte that starts no valid sequence keeps len 1 and becomes the unit of the same value.
    if (b0 >= 0x80) {
      auto cont = [&](std::size_t k) {
        return i + k < s.size() && (static_cast<unsigned char>(s[i + k]) & 0xC0) == 0x80;
      };
      auto bits = [&](std::size_t k) {
        return static_cast<char32_t>(static_cast<unsigned char>(s[i + k]) & 0x3F);
      };
      // Lead bytes C0 and C1 are excluded, which rejects overlong two-byte forms.
      if (b0 >= 0xC2 && b0 < 0xE0 && cont(1)) {
        cp = ((b0 & 0x1F) << 6) | bits(1);
        len = 2;
      } else if (b0 >= 0xE0 && b0 < 0xF0 && cont(1) && cont(2)) {
        cp = ((b0 & 0x0F) << 12) | (bits(1) << 6) | bits(2);
        len = 3;
        // An overlong three-byte form falls back to the lead byte alone.
        if (cp < 0x800) cp = b0, len = 1;
      } else if (b0 >= 0xF0 && b0 < 0xF5 && cont(1) && cont(2) && cont(3)) {
        cp = ((b0 & 0x07) << 18) | (bits(1) << 12) | (bits(2) << 6) | bits(3);
        len = 4;
        // Four-byte forms below U+10000 or above U+10FFFF fall back the same way.
        if (cp < 0x10000 || cp > 0x10FFFF) cp = b0, len = 1;
      }
    }
    // Code points above the BMP become a surrogate pair: U+1F600 gives D83D DE00.
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
    i += len;
  }
  return out;
}

std::string Utf16ToUtf8(std::u16string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    char32_t cp = s[i];
    // A high surrogate followed by a low one combines into one code point; a lone surrogate
    // becomes U+FFFD.
    if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp < 0xE000) {
      cp = 0xFFFD;
    }
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }
  return out;
}

std::u16string AsciiToUtf16(std::string_view ascii) {
  // Widens each char to one UTF-16 unit, with no decoding.
  return std::u16string(ascii.begin(), ascii.end());
}

}  // namespace gleam::avm1
