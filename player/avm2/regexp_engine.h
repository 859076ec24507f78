#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace gleam::avm2 {

struct RegexNode;

// A backtracking matcher for ECMAScript regular expressions as ActionScript 3 has them:
// classes, escapes, anchors, greedy and lazy quantifiers, capturing, non-capturing and named
// groups ((?P<name>...)), back references, lookahead, and the i, m, s and x flags. Matching is
// bounded by a step budget and a nesting depth: past either, the match fails.
class Regex {
 public:
  struct Flags {
    bool ignore_case = false, multiline = false, dot_all = false, extended = false;
  };
  // Compiles `pattern`; `error` is set (and every match fails) when it cannot be read.
  Regex(const std::u16string& pattern, Flags flags);
  ~Regex();
  Regex(const Regex&) = delete;
  Regex& operator=(const Regex&) = delete;

  bool valid() const { return valid_; }
  int group_count() const { return group_count_; }
  const std::vector<std::pair<std::u16string, int>>& group_names() const { return names_; }

  // Searches from `start`; on success `groups` holds start and end of the match and of each
  // group (-1 for groups that took no part).
  bool Search(const std::u16string& text, std::size_t start, std::vector<int>& groups,
              std::uint64_t step_budget = 10'000'000) const;

 private:
  std::unique_ptr<RegexNode> root_;
  Flags flags_;
  int group_count_ = 0;
  std::vector<std::pair<std::u16string, int>> names_;
  bool valid_ = true;
};

}  // namespace gleam::avm2
