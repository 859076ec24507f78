#pragma once

// Calendar arithmetic on time values (milliseconds since 1970-01-01 UTC), as Date needs it:
// the proleptic Gregorian calendar, no leap seconds.

namespace gleam {

inline constexpr double kMsPerDay = 86400000.0;
// Time values further from 1970 than this have no calendar fields (they read as NaN): the
// year arithmetic would lose whole years to rounding.
inline constexpr double kMaxCalendarTime = 1e20;

double DayOf(double t);
double YearFromTime(double t);
int MonthFromTime(double t);  // 0..11
int DateFromTime(double t);   // 1..31
int WeekDay(double t);        // 0 = Sunday
int HourFromTime(double t);
int MinFromTime(double t);
int SecFromTime(double t);
int MsFromTime(double t);
// Days since 1970 of the given year, month (any integer; folded into the year) and date.
double MakeDay(double year, double month, double date);
double MakeTime(double hour, double min, double sec, double ms);
double MakeDate(double day, double time);

}  // namespace gleam
