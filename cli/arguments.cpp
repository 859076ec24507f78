/*
 * Turns a command's words into option values and positional arguments, checked against a list of
 * OptionSpec. The constructor parses everything once and stores each option under its long name in
 * values_, with flags getting an empty string. Has, Value, Integer and Number therefore look up
 * long names only, whichever form was typed. Integer and Number reread the stored text and throw
 * UsageError when it is not wholly a number within inclusive bounds.
 */
#include "cli/arguments.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "cli/cli_error.h"

namespace gleam::cli {

namespace {

const OptionSpec* FindLong(const std::vector<OptionSpec>& specs, const std::string& name) {
  for (const OptionSpec& option : specs)
    if (option.name == name) return &option;
  return nullptr;
}

const OptionSpec* FindShort(const std::vector<OptionSpec>& specs, char name) {
  for (const OptionSpec& option : specs)
    if (option.short_name != 0 && option.short_name == name) return &option;
  return nullptr;
}

std::string Shown(double value) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%g", value);
  return buffer;
}

}  // namespace

Arguments::Arguments(const std::vector<std::string>& words, const std::vector<OptionSpec>& specs) {
  bool options_ended = false;
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::string& word = words[i];
    // A lone "-" is positional, as is any word not starting with "-" and every word after "--".
    if (options_ended || word.size() < 2 || word[0] != '-') {
      positional_.push_back(word);
      continue;
    }
    if (word == "--") {
      options_ended = true;
      continue;
    }
    auto next_value = [&](const std::string& shown) -> std::string {
      if (i + 1 >= words.size()) throw UsageError("option " + shown + " needs a value");
      // Takes the next word as the value and advances i, so the outer loop never reads that word
      // again. In "-o -x", "-x" becomes the value.
      return words[++i];
    };
    if (word[1] == '-') {
      std::string name = word.substr(2);
      std::optional<std::string> inline_value;
      // Splits at the first "=", so "--size=a=b" gives the name "size" and the value "a=b".
      if (std::size_t equals = name.find('='); equals != std::string::npos) {
        inline_value = name.substr(equals + 1);
        name.resize(equals);
      }
      const OptionSpec* option = FindLong(specs, name);
      if (!option) throw UsageError("unknown option --" + name);
      if (!option->takes_value) {
        if (inline_value) throw UsageError("option --" + name + " takes no value");
        values_[name] = "";
      } else {
        values_[name] = inline_value ? *inline_value : next_value("--" + name);
      }
      continue;
    }
    // Walks grouped letters. A flag is stored and the walk goes on. The first letter that takes a
    // value takes the rest of the word, or the next word when nothing is left, and ends the walk.
    // With y a flag and o taking a value, "-yofile" sets y and gives o "file".
    for (std::size_t k = 1; k < word.size(); ++k) {
      const OptionSpec* option = FindShort(specs, word[k]);
      if (!option) throw UsageError(std::string("unknown option -") + word[k]);
      if (!option->takes_value) {
        values_[option->name] = "";
        continue;
      }
      values_[option->name] = k + 1 < word.size() ? word.substr(k + 1) : next_value(std::string("-") + word[k]);
      break;
    }
  }
}

std::optional<std::string> Arguments::Value(const std::string& name) const {
  auto found = values_.find(name);
  if (found == values_.end()) return std::nullopt;
  return found->second;
}

std::optional<long long> Arguments::Integer(const std::string& name, long long minimum,
                                            long long maximum) const {
  std::optional<std::string> text = Value(name);
  if (!text) return std::nullopt;
  long long value = 0;
  // from_chars takes no leading "+" or space and here must use up the whole text, so "12x" and "
  // 5" are rejected, like any value outside [minimum, maximum].
  auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
  if (error != std::errc() || end != text->data() + text->size() || value < minimum || value > maximum) {
    throw UsageError("option --" + name + " needs a whole number from " + std::to_string(minimum) + " to " +
                     std::to_string(maximum) + ", not \"" + *text + "\"");
  }
  return value;
}

std::optional<double> Arguments::Number(const std::string& name, double minimum, double maximum) const {
  std::optional<std::string> text = Value(name);
  if (!text) return std::nullopt;
  double value = 0;
  auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
  if (error != std::errc() || end != text->data() + text->size() || !std::isfinite(value) ||
      value < minimum || value > maximum) {
    // Shown prints the bounds with %g, so a maximum of 1e7 appears as 1e+07.
    throw UsageError("option --" + name + " needs a number from " + Shown(minimum) + " to " + Shown(maximum) +
                     ", not \"" + *text + "\"");
  }
  return value;
}

}  // namespace gleam::cli
