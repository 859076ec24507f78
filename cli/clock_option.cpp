/*
 * Parses the --clock option's ISO 8601 text into milliseconds since 1970-01-01T00:00:00Z. A small
 * Scanner walks the text field by field, the calendar limits are checked once the whole text has
 * been read, and DaysFromCivil turns the date into a day count to which the time is added and from
 * which the offset is taken.
 */
#include "cli/clock_option.h"

#include <cctype>

#include "cli/arguments.h"
#include "cli/cli_error.h"

namespace gleam::cli {
namespace {

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar.
std::int64_t DaysFromCivil(std::int64_t year, int month, int day) {
  // For 1970-01-01, January counts as month 10 of 1969: era 4, year_of_era 369, day_of_year 306
  // and day_of_era 135080, so 4 * 146097 + 135080 - 719468 = 0.
  year -= month <= 2 ? 1 : 0;
  const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
  const std::int64_t year_of_era = year - era * 400;
  const std::int64_t day_of_year = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const std::int64_t day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  return era * 146097 + day_of_era - 719468;
}

bool IsLeap(std::int64_t year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

class Scanner {
 public:
  explicit Scanner(const std::string& text) : text_(text) {}
  // A failing character is not consumed, though earlier digits of the same call are, so the
  // fraction loop stops with the scanner on the first non-digit.
  bool Digits(int count, int& value) {
    value = 0;
    for (int i = 0; i < count; ++i, ++pos_) {
      if (pos_ >= text_.size() || !std::isdigit(static_cast<unsigned char>(text_[pos_]))) return false;
      value = value * 10 + (text_[pos_] - '0');
    }
    return true;
  }
  bool Take(char c) {
    if (pos_ < text_.size() && text_[pos_] == c) {
      ++pos_;
      return true;
    }
    return false;
  }
  bool AtEnd() const { return pos_ == text_.size(); }

 private:
  const std::string& text_;
  std::size_t pos_ = 0;
};

}  // namespace

std::int64_t ParseClock(const std::string& text) {
  const UsageError bad(
      "--clock needs a date and time with its offset, such as 2001-02-03T04:05:06+05:45 (got \"" + text +
      "\")");
  Scanner scan(text);
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  if (!scan.Digits(4, year) || !scan.Take('-') || !scan.Digits(2, month) || !scan.Take('-') ||
      !scan.Digits(2, day))
    throw bad;
  if (!(scan.Take('T') || scan.Take('t') || scan.Take(' '))) throw bad;
  if (!scan.Digits(2, hour) || !scan.Take(':') || !scan.Digits(2, minute) || !scan.Take(':') ||
      !scan.Digits(2, second))
    throw bad;
  int millis = 0;
  if (scan.Take('.')) {
    int digit = 0, scale = 100, count = 0;
    while (scan.Digits(1, digit)) {
      // Digits past the third add 0 because scale reaches 0: ".1234" gives 123 milliseconds.
      millis += digit * scale;
      scale /= 10;
      ++count;
    }
    if (count == 0) throw bad;
  }
  int offset_minutes = 0;
  if (scan.Take('Z') || scan.Take('z')) {
  } else {
    const bool plus = scan.Take('+');
    if (!plus && !scan.Take('-')) throw bad;
    int offset_hours = 0, offset_mins = 0;
    if (!scan.Digits(2, offset_hours)) throw bad;
    // The colon is optional: "+0545" and "+05:45" both give 345 minutes.
    scan.Take(':');
    if (!scan.Digits(2, offset_mins) || offset_hours > 23 || offset_mins > 59) throw bad;
    offset_minutes = (plus ? 1 : -1) * (offset_hours * 60 + offset_mins);
  }
  if (!scan.AtEnd()) throw bad;
  static const int kDaysInMonth[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) throw bad;
  const int days_in_month = kDaysInMonth[month - 1] + (month == 2 && IsLeap(year) ? 1 : 0);
  if (day < 1 || day > days_in_month || hour > 23 || minute > 59 || second > 59) throw bad;
  const std::int64_t seconds =
      DaysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second - offset_minutes * 60;
  return seconds * 1000 + millis;
}

std::optional<std::int64_t> ClockOption(const Arguments& args) {
  if (std::optional<std::string> text = args.Value("clock")) return ParseClock(*text);
  return std::nullopt;
}

}  // namespace gleam::cli
