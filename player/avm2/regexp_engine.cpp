/*
 * Implements a backtracking regular-expression matcher over UTF-16 text. The Regex constructor
 * runs a recursive-descent Parser once, building a RegexNode tree of alternations of sequences of
 * atoms, each possibly wrapped in a repeat. It also records validity, the capture count and the
 * named groups. Search tries each start position in turn, resetting the capture vector, and runs a
 * Matcher that works in continuation-passing style. Each node is handed a callback for the rest of
 * the pattern, and backtracking happens whenever that callback returns false. A step budget shared
 * across all start positions and a nesting cap bound the work, and exhausting either makes Search
 * fail.
 */
#include "player/avm2/regexp_engine.h"

#include <algorithm>
#include <functional>

namespace gleam::avm2 {

// Inclusive range: a single character c is stored as {c, c}.
struct ClassRange {
  char16_t low, high;
};

// Field use depends on kind. `ch` serves kChar, `ranges` and `negate` serve classes, and `group`
// serves groups and back references. `min` and `max` (-1 means unbounded) and `greedy` serve
// repeats. Groups, lookaheads and repeats have one child, while alternations and sequences have
// many.
struct RegexNode {
  enum class Kind {
    kEmpty,
    kChar,
    kAny,
    kClass,
    kStart,
    kEnd,
    kWordBoundary,
    kNotWordBoundary,
    kGroup,
    kBackref,
    kLookahead,
    kAlternation,
    kSequence,
    kRepeat
  };
  Kind kind = Kind::kEmpty;
  char16_t ch = 0;
  std::vector<ClassRange> ranges;
  bool negate = false;  // classes, negative lookahead
  int group = -1;       // capturing group index, back reference number
  int min = 0, max = -1;
  bool greedy = true;
  std::vector<std::unique_ptr<RegexNode>> children;
};

namespace {

using Node = RegexNode;
using NodePtr = std::unique_ptr<RegexNode>;

// Caps nested Match frames. Continuations run inside the frames that call them, so depth grows
// with the length of the match, not just with pattern nesting.
constexpr int kMaxDepth = 2000;

// Lowercases ASCII A-Z and three further uppercase blocks by adding 32. Anything else is returned
// unchanged, so case-insensitive matching only folds these ranges.
char16_t FoldCase(char16_t c) {
  if (c >= 'A' && c <= 'Z') return c + 32;
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 32;
  if (c >= 0x391 && c <= 0x3A9) return c + 32;
  if (c >= 0x410 && c <= 0x42F) return c + 32;
  return c;
}

// Only ASCII letters, digits and underscore count for \b and \B.
bool IsWord(char16_t c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}
// These terminators stop `.` unless dot_all is set, and they anchor ^ and $ in multiline mode.
bool IsLineEnd(char16_t c) {
  return c == '\n' || c == '\r' || c == 0x2028 || c == 0x2029;
}

// `error_` is sticky: once set, parsing unwinds and the tree is discarded by Regex. Groups are
// numbered from 1 in the order their opening parentheses appear. `names` pairs each (?P<name>...)
// with its number.
class Parser {
 public:
  Parser(const std::u16string& pattern, bool extended) : p_(pattern), extended_(extended) {}
  NodePtr Parse() {
    NodePtr node = Alternation(0);
    // Input left over, such as a stray ")", makes the pattern invalid.
    if (pos_ < p_.size()) error_ = true;
    return node;
  }
  bool error() const { return error_; }
  int groups() const { return groups_; }
  std::vector<std::pair<std::u16string, int>> names;

 private:
  // In extended mode, whitespace and "#" comments up to the line end are skipped. This happens
  // only between atoms and before quantifiers, never inside classes.
  void SkipExtended() {
    if (!extended_) return;
    while (pos_ < p_.size()) {
      if (p_[pos_] == ' ' || p_[pos_] == '\t' || p_[pos_] == '\n' || p_[pos_] == '\r') {
        ++pos_;
      } else if (p_[pos_] == '#') {
        while (pos_ < p_.size() && p_[pos_] != '\n') ++pos_;
      } else {
        break;
      }
    }
  }
  NodePtr Alternation(int depth) {
    // Depth counts group nesting. Past 200 levels the pattern is rejected to bound parser
    // recursion.
    if (depth > 200) {
      error_ = true;
      return std::make_unique<Node>();
    }
    auto alt = std::make_unique<Node>();
    alt->kind = Node::Kind::kAlternation;
    alt->children.push_back(Sequence(depth));
    while (pos_ < p_.size() && p_[pos_] == '|') {
      ++pos_;
      alt->children.push_back(Sequence(depth));
    }
    return alt;
  }
  // Stops at the end of input, "|" or ")", leaving them to the caller. An empty branch yields an
  // empty sequence, which matches the empty string.
  NodePtr Sequence(int depth) {
    auto seq = std::make_unique<Node>();
    seq->kind = Node::Kind::kSequence;
    for (;;) {
      SkipExtended();
      if (pos_ >= p_.size() || p_[pos_] == '|' || p_[pos_] == ')') break;
      NodePtr atom = Atom(depth);
      if (error_) break;
      SkipExtended();
      atom = Quantifier(std::move(atom));
      seq->children.push_back(std::move(atom));
    }
    return seq;
  }
  // Clamps at 100000, so "{999999}" reads as 100000 instead of overflowing. It returns false with
  // pos_ unchanged when no digit follows.
  bool ReadInt(int* out) {
    std::size_t start = pos_;
    long value = 0;
    while (pos_ < p_.size() && p_[pos_] >= '0' && p_[pos_] <= '9') {
      value = std::min(value * 10 + (p_[pos_] - '0'), 100000L);
      ++pos_;
    }
    *out = static_cast<int>(value);
    return pos_ > start;
  }
  // "*" gives {0,-1}, "+" gives {1,-1}, "?" gives {0,1}, "{n}" gives {n,n}, "{n,}" gives {n,-1},
  // and "{n,m}" gives {n,m}. A trailing "?" makes the repeat lazy. A second quantifier reaches
  // Atom and is rejected there.
  NodePtr Quantifier(NodePtr atom) {
    if (pos_ >= p_.size()) return atom;
    int min = 0, max = -1;
    const char16_t c = p_[pos_];
    if (c == '*') {
      ++pos_;
    } else if (c == '+') {
      min = 1;
      ++pos_;
    } else if (c == '?') {
      max = 1;
      ++pos_;
    } else if (c == '{') {
      const std::size_t save = pos_;
      ++pos_;
      // A "{" that does not form a full quantifier is rewound, so Atom reads it as a literal, e.g.
      // "a{x".
      if (!ReadInt(&min)) {
        pos_ = save;
        return atom;
      }
      max = min;
      if (pos_ < p_.size() && p_[pos_] == ',') {
        ++pos_;
        if (!ReadInt(&max)) max = -1;
      }
      if (pos_ >= p_.size() || p_[pos_] != '}') {
        pos_ = save;
        return atom;
      }
      ++pos_;
    } else {
      return atom;
    }
    auto repeat = std::make_unique<Node>();
    repeat->kind = Node::Kind::kRepeat;
    repeat->min = min;
    repeat->max = max;
    if (pos_ < p_.size() && p_[pos_] == '?') {
      repeat->greedy = false;
      ++pos_;
    }
    repeat->children.push_back(std::move(atom));
    return repeat;
  }
  // Adds ranges for d, w and s. Any other letter adds nothing.
  void ClassEscape(char16_t c, Node& node) {
    auto add = [&](char16_t lo, char16_t hi) { node.ranges.push_back({lo, hi}); };
    switch (c) {
      case 'd': add('0', '9'); break;
      case 'w':
        add('a', 'z');
        add('A', 'Z');
        add('0', '9');
        add('_', '_');
        break;
      case 's':
        for (char16_t s :
             {u' ', u'\t', u'\n', u'\r', u'\v', u'\f', u'\u00A0', u'\u2028', u'\u2029', u'\uFEFF'})
          add(s, s);
        break;
      default: break;
    }
  }
  char16_t EscapedChar() {
    const char16_t c = p_[pos_++];
    switch (c) {
      case 'n': return '\n';
      case 'r': return '\r';
      case 't': return '\t';
      case 'v': return '\v';
      case 'f': return '\f';
      case '0': return 0;
      case 'x':
      case 'u': {
        const int digits = c == 'x' ? 2 : 4;
        int value = 0;
        for (int i = 0; i < digits; ++i) {
          if (pos_ >= p_.size()) return c;
          const char16_t h = p_[pos_];
          int d = (h >= '0' && h <= '9')   ? h - '0'
                  : (h >= 'a' && h <= 'f') ? h - 'a' + 10
                  : (h >= 'A' && h <= 'F') ? h - 'A' + 10
                                           : -1;
          if (d < 0) return c;
          value = value * 16 + d;
          ++pos_;
        }
        return static_cast<char16_t>(value);
      }
      default: return c;
    }
  }
  // Entered just after "[". A "]" that comes first, or first after "^", is a literal. A reversed
  // range such as "z-a" and a missing closing "]" both make the pattern invalid.
  NodePtr Class() {
    auto node = std::make_unique<Node>();
    node->kind = Node::Kind::kClass;
    if (pos_ < p_.size() && p_[pos_] == '^') {
      node->negate = true;
      ++pos_;
    }
    bool first = true;
    while (pos_ < p_.size() && (p_[pos_] != ']' || first)) {
      first = false;
      char16_t low;
      if (p_[pos_] == '\\' && pos_ + 1 < p_.size()) {
        ++pos_;
        const char16_t e = p_[pos_];
        if (e == 'd' || e == 'w' || e == 's') {
          ++pos_;
          ClassEscape(e, *node);
          continue;
        }
        if (e == 'D' || e == 'W' || e == 'S') {
          ++pos_;
          // A negated set inside a class: everything outside the set.
          Node inner;
          ClassEscape(static_cast<char16_t>(e + 32), inner);
          char16_t next = 0;
          std::vector<ClassRange> sorted = inner.ranges;
          std::sort(sorted.begin(), sorted.end(),
                    [](const ClassRange& a, const ClassRange& b) { return a.low < b.low; });
          for (const ClassRange& r : sorted) {
            if (r.low > next) node->ranges.push_back({next, static_cast<char16_t>(r.low - 1)});
            next = std::max<int>(next, r.high + 1);
          }
          node->ranges.push_back({next, 0xFFFF});
          continue;
        }
        // Inside a class, \b means backspace rather than a word boundary.
        if (e == 'b') {
          ++pos_;
          low = '\b';
        } else {
          low = EscapedChar();
        }
      } else {
        low = p_[pos_++];
      }
      char16_t high = low;
      // A "-" is a range operator only when something other than "]" follows it, so "[a-]" holds
      // 'a' and '-'.
      if (pos_ + 1 < p_.size() && p_[pos_] == '-' && p_[pos_ + 1] != ']') {
        ++pos_;
        if (p_[pos_] == '\\' && pos_ + 1 < p_.size()) {
          ++pos_;
          high = EscapedChar();
        } else {
          high = p_[pos_++];
        }
        if (high < low) {
          error_ = true;
          return node;
        }
      }
      node->ranges.push_back({low, high});
    }
    if (pos_ >= p_.size()) {
      error_ = true;
      return node;
    }
    ++pos_;  // ]
    return node;
  }
  // Requires pos_ < p_.size(). "(?:" returns the inner alternation itself, with no group node. Any
  // other "(?" form except lookaheads and (?P<name>...) is an error.
  NodePtr Atom(int depth) {
    auto node = std::make_unique<Node>();
    const char16_t c = p_[pos_++];
    switch (c) {
      case '.': node->kind = Node::Kind::kAny; return node;
      case '^': node->kind = Node::Kind::kStart; return node;
      case '$': node->kind = Node::Kind::kEnd; return node;
      case '[': return Class();
      case '(': {
        if (pos_ + 1 < p_.size() && p_[pos_] == '?') {
          const char16_t k = p_[pos_ + 1];
          if (k == ':') {
            pos_ += 2;
            node = Alternation(depth + 1);
          } else if (k == '=' || k == '!') {
            pos_ += 2;
            node->kind = Node::Kind::kLookahead;
            node->negate = k == '!';
            node->children.push_back(Alternation(depth + 1));
          } else if (k == 'P' && pos_ + 2 < p_.size() && p_[pos_ + 2] == '<') {
            pos_ += 3;
            std::u16string name;
            while (pos_ < p_.size() && p_[pos_] != '>') name.push_back(p_[pos_++]);
            if (pos_ >= p_.size()) {
              error_ = true;
              return node;
            }
            ++pos_;
            node->kind = Node::Kind::kGroup;
            node->group = ++groups_;
            names.push_back({name, node->group});
            node->children.push_back(Alternation(depth + 1));
          } else {
            error_ = true;
            return node;
          }
        } else {
          node->kind = Node::Kind::kGroup;
          node->group = ++groups_;
          node->children.push_back(Alternation(depth + 1));
        }
        if (pos_ >= p_.size() || p_[pos_] != ')') {
          error_ = true;
          return node;
        }
        ++pos_;
        return node;
      }
      case '\\': {
        // A lone trailing backslash matches a literal backslash.
        if (pos_ >= p_.size()) {
          node->kind = Node::Kind::kChar;
          node->ch = '\\';
          return node;
        }
        const char16_t e = p_[pos_];
        if (e == 'b' || e == 'B') {
          ++pos_;
          node->kind = e == 'b' ? Node::Kind::kWordBoundary : Node::Kind::kNotWordBoundary;
          return node;
        }
        if (e == 'd' || e == 'w' || e == 's' || e == 'D' || e == 'W' || e == 'S') {
          ++pos_;
          node->kind = Node::Kind::kClass;
          ClassEscape(e >= 'a' ? e : static_cast<char16_t>(e + 32), *node);
          node->negate = e < 'a';
          return node;
        }
        // Reads the whole digit run, so "\12" refers to group 12 even when fewer groups exist.
        if (e >= '1' && e <= '9') {
          int number = 0;
          ReadInt(&number);
          node->kind = Node::Kind::kBackref;
          node->group = number;
          return node;
        }
        node->kind = Node::Kind::kChar;
        node->ch = EscapedChar();
        return node;
      }
      case ')':
      case '*':
      case '+':
      case '?': error_ = true; return node;
      default:
        node->kind = Node::Kind::kChar;
        node->ch = c;
        return node;
    }
  }

  const std::u16string& p_;
  bool extended_;
  std::size_t pos_ = 0;
  bool error_ = false;
  int groups_ = 0;
};

// Holds references to the text and the capture vector, so both must outlive it. `groups` stores
// start and end pairs, with -1 meaning unset. A Cont receives the position after a node and
// reports whether the rest of the pattern matches from there.
struct Matcher {
  const std::u16string& text;
  Regex::Flags flags;
  std::vector<int>& groups;
  std::uint64_t steps_left;
  int depth = 0;
  bool aborted = false;

  using Cont = std::function<bool(std::size_t)>;

  // Each Match call costs one step. At zero the search aborts.
  bool Step() {
    if (steps_left == 0) {
      aborted = true;
      return false;
    }
    --steps_left;
    return true;
  }

  // Case-insensitive class tests also try the folded character and its ASCII uppercase form. For
  // example, 'q' matches [A-Z] through 'Q'.
  bool CharMatches(const Node& node, char16_t c) const {
    switch (node.kind) {
      case Node::Kind::kChar: return flags.ignore_case ? FoldCase(c) == FoldCase(node.ch) : c == node.ch;
      case Node::Kind::kAny: return flags.dot_all || !IsLineEnd(c);
      case Node::Kind::kClass: {
        bool in = false;
        for (const ClassRange& r : node.ranges) {
          if (c >= r.low && c <= r.high) in = true;
          if (!in && flags.ignore_case) {
            const char16_t f = FoldCase(c);
            const char16_t upper = (c >= 'a' && c <= 'z') ? c - 32 : c;
            if ((f >= r.low && f <= r.high) || (upper >= r.low && upper <= r.high)) in = true;
          }
          if (in) break;
        }
        return in != node.negate;
      }
      default: return false;
    }
  }

  // Matches `node` at `pos` and then calls `k` with the end position. It succeeds only if `k`
  // succeeds, so backtracking happens inside.
  bool Match(const Node& node, std::size_t pos, const Cont& k) {
    if (!Step() || depth > kMaxDepth) {
      aborted = true;
      return false;
    }
    ++depth;
    struct Leave {
      int& d;
      ~Leave() { --d; }
    } leave{depth};
    switch (node.kind) {
      case Node::Kind::kEmpty: return k(pos);
      case Node::Kind::kChar:
      case Node::Kind::kAny:
      case Node::Kind::kClass:
        if (pos < text.size() && CharMatches(node, text[pos])) return k(pos + 1);
        return false;
      case Node::Kind::kStart:
        if (pos == 0 || (flags.multiline && IsLineEnd(text[pos - 1]))) return k(pos);
        return false;
      case Node::Kind::kEnd:
        if (pos == text.size() || (flags.multiline && IsLineEnd(text[pos]))) return k(pos);
        return false;
      case Node::Kind::kWordBoundary:
      case Node::Kind::kNotWordBoundary: {
        const bool before = pos > 0 && IsWord(text[pos - 1]);
        const bool after = pos < text.size() && IsWord(text[pos]);
        if ((before != after) == (node.kind == Node::Kind::kWordBoundary)) return k(pos);
        return false;
      }
      // Captures are set inside the continuation so later back references see them. They are
      // restored when the continuation fails, and restored again if the child never matches.
      case Node::Kind::kGroup: {
        const int g = node.group;
        const int old_start = groups[2 * g], old_end = groups[2 * g + 1];
        const bool matched = Match(*node.children[0], pos, [&](std::size_t end) {
          const int saved_start = groups[2 * g], saved_end = groups[2 * g + 1];
          groups[2 * g] = static_cast<int>(pos);
          groups[2 * g + 1] = static_cast<int>(end);
          if (k(end)) return true;
          groups[2 * g] = saved_start;
          groups[2 * g + 1] = saved_end;
          return false;
        });
        if (!matched) {
          groups[2 * g] = old_start;
          groups[2 * g + 1] = old_end;
        }
        return matched;
      }
      case Node::Kind::kBackref: {
        const int g = node.group;
        // A reference to an unset or nonexistent group matches the empty string, e.g. \5 in a
        // pattern with two groups.
        if (2 * g + 1 >= static_cast<int>(groups.size()) || groups[2 * g] < 0) return k(pos);
        const std::size_t start = groups[2 * g], length = groups[2 * g + 1] - groups[2 * g];
        if (pos + length > text.size()) return false;
        for (std::size_t i = 0; i < length; ++i) {
          const char16_t a = text[start + i], b = text[pos + i];
          if (flags.ignore_case ? FoldCase(a) != FoldCase(b) : a != b) return false;
        }
        return k(pos + length);
      }
      // The body runs with an always-true continuation, so only its first match counts and is
      // never retried. A positive lookahead keeps its captures, a negative one discards them, and
      // neither consumes input.
      case Node::Kind::kLookahead: {
        std::vector<int> saved = groups;
        const bool matched = Match(*node.children[0], pos, [](std::size_t) { return true; });
        if (aborted) return false;
        if (node.negate) {
          groups = saved;
          return !matched && k(pos);
        }
        if (!matched) return false;
        if (k(pos)) return true;
        groups = saved;
        return false;
      }
      // Branches are tried in order. The first one for which the rest of the pattern also matches
      // wins.
      case Node::Kind::kAlternation:
        for (const NodePtr& child : node.children) {
          if (Match(*child, pos, k)) return true;
          if (aborted) return false;
        }
        return false;
      case Node::Kind::kSequence: return MatchSequence(node, 0, pos, k);
      case Node::Kind::kRepeat: return MatchRepeat(node, 0, pos, static_cast<std::size_t>(-1), k);
    }
    return false;
  }

  // Chains children through nested continuations: child i's continuation matches child i+1 onward.
  bool MatchSequence(const Node& seq, std::size_t index, std::size_t pos, const Cont& k) {
    if (index == seq.children.size()) return k(pos);
    return Match(*seq.children[index], pos,
                 [&](std::size_t next) { return MatchSequence(seq, index + 1, next, k); });
  }

  // `count` is the number of iterations so far and `last` is the position before the previous
  // iteration. Another iteration is refused when the previous one consumed nothing, and empty
  // iterations are rejected once `min` is met, which stops loops such as (a*)*. The initial `last`
  // of size_t(-1) always permits the first iteration. Greedy repeats try more iterations first,
  // lazy ones try stopping first.
  bool MatchRepeat(const Node& node, int count, std::size_t pos, std::size_t last, const Cont& k) {
    const Node& atom = *node.children[0];
    const bool can_stop = count >= node.min;
    const bool can_more = (node.max < 0 || count < node.max) && pos != last;
    auto more = [&]() {
      return Match(atom, pos, [&](std::size_t next) {
        if (next == pos && count >= node.min) return false;  // an empty iteration ends the loop
        return MatchRepeat(node, count + 1, next, pos, k);
      });
    };
    if (node.greedy) {
      if (can_more && more()) return true;
      if (aborted) return false;
      return can_stop && k(pos);
    }
    if (can_stop && k(pos)) return true;
    if (aborted) return false;
    return can_more && more();
  }
};

}  // namespace

// The pattern is parsed once. An invalid pattern makes every Search return false.
Regex::Regex(const std::u16string& pattern, Flags flags) : flags_(flags) {
  Parser parser(pattern, flags.extended);
  root_ = parser.Parse();
  valid_ = !parser.error();
  group_count_ = parser.groups();
  names_ = parser.names;
}

Regex::~Regex() = default;

// The budget spans all start positions, and an aborted search reports false like a failed one.
// Positions run up to text.size() inclusive, so an empty match at the end is found. For each start
// the vector is resized to 2*(group_count_+1) and reset to -1, with slots 0 and 1 holding the
// whole match.
bool Regex::Search(const std::u16string& text, std::size_t start, std::vector<int>& groups,
                   std::uint64_t step_budget) const {
  if (!valid_) return false;
  Matcher matcher{text, flags_, groups, step_budget};
  for (std::size_t pos = start; pos <= text.size(); ++pos) {
    groups.assign(2 * (group_count_ + 1), -1);
    std::size_t end = 0;
    if (matcher.Match(*root_, pos, [&](std::size_t e) {
          end = e;
          return true;
        })) {
      groups[0] = static_cast<int>(pos);
      groups[1] = static_cast<int>(end);
      return true;
    }
    if (matcher.aborted) return false;
  }
  return false;
}

}  // namespace gleam::avm2
