#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace gleam::cli {

// One value of a flat JSON object: a string, a number, true/false/null, or an array of strings.
struct JsonValue {
  enum class Kind { kString, kNumber, kBool, kNull, kStrings } kind = Kind::kNull;
  std::string text;
  double number = 0;
  bool truth = false;
  std::vector<std::string> strings;
};

// The fields of one line holding a flat JSON object ({"a":"x","b":2,"c":["y"]}); nested objects
// and arrays of anything but strings are refused. nullopt for anything that is not such an
// object, such as a line cut short by a crash while it was written.
std::optional<std::map<std::string, JsonValue>> ParseFlatJsonObject(std::string_view line);

// Readers over a parsed object: the field when it is there with the kind asked for.
std::optional<std::string> JsonText(const std::map<std::string, JsonValue>& object, const std::string& key);
std::optional<double> JsonNumber(const std::map<std::string, JsonValue>& object, const std::string& key);

}  // namespace gleam::cli
