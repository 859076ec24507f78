/*
 * Keeps a per-user store of named keys, each holding name/value string pairs, in one text file. No
 * state is held between calls except the file path. Every public call loads the whole file into a
 * list of keys with Load, works on that list in memory, and writes it back with Save when it
 * changed. Key paths pass through Normalize before Find looks them up, and Find ignores case.
 * DeleteKey uses IsBelow to drop a key's descendants too, and it removes the file once no keys are
 * left.
 */
#include "platform/user_store.h"

#include <system_error>

#include "platform/platform_error.h"
#include "platform/text_file.h"
#include "platform/user_folders.h"

namespace gleam::platform {

namespace fs = std::filesystem;

// The store file, in the layout of a registry export:
//   [SOFTWARE\Microsoft\...\TarnwellGleamcast]
//   "DisplayName"="Tarnwell Gleamcast Converter"
// Inside quotes a backslash escapes '\', '"' and 'n' (a line feed).
namespace {

// Save writes this as a '#' comment at the top of the file, and Load skips it like any other
// comment, so its text is never checked.
constexpr std::string_view kHeader = "Gleamcast per-user key store 1";

// One bracketed section of the file; its values stay in file order, and duplicate names read from
// the file are kept as separate pairs.
struct Key {
  std::string name;
  UserKeyStore::Values values;
};

using Keys = std::vector<Key>;

// Escapes so that every value stays on one line of the file: a"b becomes "a\"b", and a line feed
// becomes the two characters \n.
std::string Quote(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '\\' || c == '"') {
      out += '\\';
      out += c;
    } else if (c == '\n') {
      out += "\\n";
    } else {
      out += c;
    }
  }
  return out + "\"";
}

// Reads a quoted string starting at `pos`; advances `pos` past the closing quote.
std::string Unquote(std::string_view line, std::size_t& pos, const fs::path& file) {
  // The error quotes the whole damaged line.
  const auto bad = [&] {
    return PlatformError("Damaged key store " + file.string() + ": " + std::string(line));
  };
  // The caller must leave `pos` on the opening quote.
  if (pos >= line.size() || line[pos] != '"') throw bad();
  std::string out;
  for (++pos; pos < line.size(); ++pos) {
    const char c = line[pos];
    if (c == '"') {
      ++pos;
      return out;
    }
    if (c == '\\') {
      // A backslash as the last character of the line has nothing to escape, so the line is
      // damaged.
      if (++pos >= line.size()) throw bad();
      const char escaped = line[pos];
      if (escaped == 'n') {
        out += '\n';
      } else if (escaped == '\\' || escaped == '"') {
        out += escaped;
      } else {
        // Any other escape, such as \t, is rejected rather than kept.
        throw bad();
      }
    } else {
      out += c;
    }
  }
  // The line ended before a closing quote.
  throw bad();
}

Keys Load(const fs::path& file) {
  std::error_code error;
  // The error_code overload keeps exists from throwing; an error is treated the same as a missing
  // file, which gives an empty store.
  if (!fs::exists(file, error)) return {};
  const std::string content = ReadTextFile(file);
  Keys keys;
  std::size_t start = 0;
  while (start < content.size()) {
    std::size_t end = content.find('\n', start);
    if (end == std::string::npos) end = content.size();
    const std::string_view line(content.data() + start, end - start);
    // When the last line has no line feed, `end` becomes the content size, so `start` moves past
    // the end and the loop stops.
    start = end + 1;
    if (line.empty() || line.front() == '#') continue;
    // The name between the brackets is taken as written, without Normalize.
    if (line.front() == '[' && line.back() == ']') {
      keys.push_back({std::string(line.substr(1, line.size() - 2)), {}});
      continue;
    }
    // A value line before the first key line has no key to belong to.
    if (keys.empty()) throw PlatformError("Damaged key store " + file.string() + ": value outside a key");
    std::size_t pos = 0;
    std::string name = Unquote(line, pos, file);
    // The name must be followed directly by '=', with no spaces in between.
    if (pos >= line.size() || line[pos] != '=') throw PlatformError("Damaged key store " + file.string());
    ++pos;
    std::string value = Unquote(line, pos, file);
    // Text after the value's closing quote makes the line damaged.
    if (pos != line.size()) throw PlatformError("Damaged key store " + file.string());
    keys.back().values.emplace_back(std::move(name), std::move(value));
  }
  return keys;
}

void Save(const fs::path& file, const Keys& keys) {
  std::string out = "# " + std::string(kHeader) + "\n";
  for (const Key& key : keys) {
    out += "\n[" + key.name + "]\n";
    for (const auto& [name, value] : key.values) out += Quote(name) + "=" + Quote(value) + "\n";
  }
  std::error_code error;
  // The folder is made first; a folder that already exists does not count as an error.
  fs::create_directories(file.parent_path(), error);
  if (error)
    throw PlatformError("Cannot make the folder " + file.parent_path().string() + ": " + error.message());
  WriteFileAtomically(file, out);
}

// Key paths compare without case, and without leading, trailing or doubled backslashes.
std::string Normalize(std::string_view key) {
  // Example: "\\SOFTWARE\\\\Foo\\" becomes "SOFTWARE\\Foo". The leading backslash is skipped
  // because `out` is empty, the doubled one because `out` already ends in a backslash, and the
  // trailing one is popped below.
  std::string out;
  for (char c : key) {
    if (c == '\\' && (out.empty() || out.back() == '\\')) continue;
    out += c;
  }
  if (!out.empty() && out.back() == '\\') out.pop_back();
  // An empty result (for example from "\\\\") is rejected, and so are brackets and line feeds,
  // because they would break the line format Save writes.
  if (out.empty() || out.find_first_of("[]\n") != std::string::npos) {
    throw PlatformError("Invalid key name: " + std::string(key));
  }
  return out;
}

// Linear search, ignoring case; the first match wins.
Keys::iterator Find(Keys& keys, const std::string& key) {
  for (auto it = keys.begin(); it != keys.end(); ++it) {
    if (EqualsIgnoringCase(it->name, key)) return it;
  }
  return keys.end();
}

// Example: for key "A\\B", "a\\b\\C" is below it, but "A\\BC" is not, because the character at
// key.size() is 'C' and not a backslash.
bool IsBelow(const std::string& candidate, const std::string& key) {
  return candidate.size() > key.size() && candidate[key.size()] == '\\' &&
         EqualsIgnoringCase(std::string_view(candidate).substr(0, key.size()), key);
}

}  // namespace

UserKeyStore::UserKeyStore() : file_(DefaultFile()) {}

UserKeyStore::UserKeyStore(fs::path file) : file_(std::move(file)) {}

fs::path UserKeyStore::DefaultFile() {
  return ConfigFolder() / "gleamcast" / "user-registry";
}

bool UserKeyStore::KeyExists(std::string_view key) const {
  Keys keys = Load(file_);
  // Normalize throws PlatformError for an invalid key name, so this does not return false for one.
  return Find(keys, Normalize(key)) != keys.end();
}

// Creates only the named key and no parent keys: "A\\B" does not create "A". An existing key
// causes no write.
void UserKeyStore::CreateKey(std::string_view key) {
  const std::string name = Normalize(key);
  Keys keys = Load(file_);
  if (Find(keys, name) != keys.end()) return;
  keys.push_back({name, {}});
  Save(file_, keys);
}

// Value names are neither normalized nor checked; Quote escapes anything in them. A replaced value
// keeps its position, and a new name is appended.
void UserKeyStore::SetString(std::string_view key, std::string_view name, std::string_view value) {
  const std::string key_name = Normalize(key);
  Keys keys = Load(file_);
  auto it = Find(keys, key_name);
  if (it == keys.end()) {
    keys.push_back({key_name, {}});
    it = std::prev(keys.end());
  }
  bool replaced = false;
  for (auto& [existing, existing_value] : it->values) {
    if (EqualsIgnoringCase(existing, name)) {
      existing_value = std::string(value);
      replaced = true;
      break;
    }
  }
  if (!replaced) it->values.emplace_back(std::string(name), std::string(value));
  Save(file_, keys);
}

std::optional<std::string> UserKeyStore::GetString(std::string_view key, std::string_view name) const {
  for (const auto& [existing, value] : GetValues(key)) {
    // Returns the first pair whose name matches without case.
    if (EqualsIgnoringCase(existing, name)) return value;
  }
  return std::nullopt;
}

UserKeyStore::Values UserKeyStore::GetValues(std::string_view key) const {
  Keys keys = Load(file_);
  const auto it = Find(keys, Normalize(key));
  return it == keys.end() ? Values{} : it->values;
}

bool UserKeyStore::DeleteKey(std::string_view key) {
  const std::string name = Normalize(key);
  Keys keys = Load(file_);
  // Removes the key itself and every key whose path continues below it.
  const auto removed = std::erase_if(
      keys, [&](const Key& k) { return EqualsIgnoringCase(k.name, name) || IsBelow(k.name, name); });
  if (removed == 0) return false;
  if (keys.empty()) {
    // A store without keys is removed rather than left as a bare header.
    std::error_code error;
    fs::remove(file_, error);
    if (error) throw PlatformError("Cannot remove " + file_.string() + ": " + error.message());
    // Removing a folder that is not empty fails; that error is left in `error` and ignored, so the
    // folder stays.
    if (file_ == DefaultFile()) fs::remove(file_.parent_path(), error);  // only when empty
    return true;
  }
  Save(file_, keys);
  return true;
}

}  // namespace gleam::platform
