/*
 * Converts time values in milliseconds since 1970 to calendar fields and builds them back, on the
 * proleptic Gregorian calendar. YearFromTime guesses the year from the day count and then corrects
 * the guess against DayFromYear. Month and date come from the day within that year, looked up in a
 * table of month starts that shifts by one day in leap years. MakeDay, MakeTime and MakeDate put
 * the parts back together and return NaN when any input is not finite.
 */
#include "player/date_time.h"

#include <cmath>

namespace gleam {
namespace {

constexpr double kMsPerHour = 3600000.0;
constexpr double kMsPerMinute = 60000.0;
constexpr double kMsPerSecond = 1000.0;

// std::fmod keeps the sign of `a`, so fmod(-1, 7) is -1; adding `b` gives 6. This keeps fields of
// times before 1970 in range.
double PositiveModulo(double a, double b) {
  const double r = std::fmod(a, b);
  return r < 0 ? r + b : r;
}

// Leap years are multiples of 4, except centuries that are not multiples of 400: 2000 gives 366
// and 1900 gives 365.
double DaysInYear(double y) {
  if (std::fmod(y, 4) != 0) return 365;
  if (std::fmod(y, 100) != 0) return 366;
  if (std::fmod(y, 400) != 0) return 365;
  return 366;
}

// The day number of 1 January of year `y`, counted from 1970. For 1972 this is 730 + 0 - 0 + 0 =
// 730, which is 365 + 365.
double DayFromYear(double y) {
  return 365 * (y - 1970) + std::floor((y - 1969) / 4) - std::floor((y - 1901) / 100) +
         std::floor((y - 1601) / 400);
}

bool InLeapYear(double t) {
  return DaysInYear(YearFromTime(t)) == 366;
}

int DayWithinYear(double t) {
  return static_cast<int>(DayOf(t) - DayFromYear(YearFromTime(t)));
}

// First day of each month in a common year.
constexpr int kMonthStart[13] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365};

// From March (index 2) on, leap years add one day. March in a leap year starts at 59 + 1 = 60.
int MonthStart(int month, bool leap) {
  return kMonthStart[month] + (leap && month >= 2 ? 1 : 0);
}

}  // namespace

double DayOf(double t) {
  return std::floor(t / kMsPerDay);
}

double YearFromTime(double t) {
  if (!std::isfinite(t) || std::fabs(t) > kMaxCalendarTime) return std::nan("");
  // The division by 365.2425, the mean Gregorian year, gives the first estimate; both loops are
  // capped at four steps.
  double y = std::floor(DayOf(t) / 365.2425) + 1970;
  // The estimate is off by at most one year either way.
  for (int i = 0; i < 4 && DayFromYear(y) * kMsPerDay > t; ++i) --y;
  // This moves forward while the next year has already begun by `t`.
  for (int i = 0; i < 4 && DayFromYear(y + 1) * kMsPerDay <= t; ++i) ++y;
  return y;
}

int MonthFromTime(double t) {
  const int day = DayWithinYear(t);
  const bool leap = InLeapYear(t);
  // `m` advances while `day` has reached the next month's start. Day 59 of a leap year is below
  // MonthStart(2) = 60, so it stays in February (1), and its date is 59 - 31 + 1 = 29.
  int m = 0;
  while (m < 11 && day >= MonthStart(m + 1, leap)) ++m;
  return m;
}

int DateFromTime(double t) {
  return DayWithinYear(t) - MonthStart(MonthFromTime(t), InLeapYear(t)) + 1;
}

int WeekDay(double t) {
  // Day 0 (1970-01-01) is a Thursday, so an offset of 4 makes 0 mean Sunday.
  return static_cast<int>(PositiveModulo(DayOf(t) + 4, 7));
}
int HourFromTime(double t) {
  return static_cast<int>(PositiveModulo(std::floor(t / kMsPerHour), 24));
}
int MinFromTime(double t) {
  return static_cast<int>(PositiveModulo(std::floor(t / kMsPerMinute), 60));
}
int SecFromTime(double t) {
  return static_cast<int>(PositiveModulo(std::floor(t / kMsPerSecond), 60));
}
int MsFromTime(double t) {
  return static_cast<int>(PositiveModulo(std::floor(t), 1000));
}

double MakeDay(double year, double month, double date) {
  if (!std::isfinite(year) || !std::isfinite(month) || !std::isfinite(date)) return std::nan("");
  year = std::trunc(year);
  month = std::trunc(month);
  date = std::trunc(date);
  // Months outside 0..11 carry into the year. Year 2000 with month -1 gives y = 1999 and m = 11.
  const double y = year + std::floor(month / 12);
  const int m = static_cast<int>(PositiveModulo(month, 12));
  // Years further than 400000 from 0 give NaN instead of a day count.
  if (std::fabs(y) > 400000) return std::nan("");
  const double day = DayFromYear(y) + MonthStart(m, DaysInYear(y) == 366);
  // Date 1 is the month's first day, so one is taken off.
  return day + date - 1;
}

double MakeTime(double hour, double min, double sec, double ms) {
  if (!std::isfinite(hour) || !std::isfinite(min) || !std::isfinite(sec) || !std::isfinite(ms))
    return std::nan("");
  return std::trunc(hour) * kMsPerHour + std::trunc(min) * kMsPerMinute + std::trunc(sec) * kMsPerSecond +
         std::trunc(ms);
}

double MakeDate(double day, double time) {
  if (!std::isfinite(day) || !std::isfinite(time)) return std::nan("");
  return day * kMsPerDay + time;
}

}  // namespace gleam
