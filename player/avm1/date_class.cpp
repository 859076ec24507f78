// Date: time values, their local (TZ) and UTC calendar fields, and Flash's date text.
#include <cmath>
#include <cstdio>
#include <string>

#include "player/avm1/core_library.h"
#include "player/avm1/native_class.h"
#include "player/avm1/native_construct.h"
#include "player/date_time.h"

namespace gleam::avm1 {
namespace {

// Script object of a Date: it holds one time value in milliseconds since 1970 UTC, with NaN
// marking an invalid date, and reports a preference for a string primitive.
class DateObject final : public Object {
 public:
  explicit DateObject(Object* proto) : Object(proto) {}
  bool PrefersStringPrimitive() const override { return true; }
  // NaN until the constructor or a setter stores a value; every getter and setter reads and writes
  // only this field.
  double time = std::nan("");
};

// The movie's wall clock: the host's start time advanced by movie time.
double Now(Engine& engine) {
  return engine.host().WallClockStartMs() + engine.host().MovieTimeMs();
}

// Flash applies the zone's rules of today to every date (as the system it ran on did), not
// the zone's history: a date of 1970 in Kathmandu is at +05:45 like one of 2001. The
// offset is asked for the same day and time in the year of the movie's clock.
double LocalOffset(Engine& engine, double utc) {
  // Times outside the calendar range, and NaN or infinities, get no offset, so ToLocal and ToUtc
  // leave them as they are.
  if (!std::isfinite(utc) || std::fabs(utc) > kMaxCalendarTime) return 0;
  const double now = Now(engine);
  const double year = YearFromTime(now);
  // A date in the clock's own year needs no moving: the host is asked about that instant directly.
  if (YearFromTime(utc) == year) return engine.host().LocalOffsetMs(utc);
  int month = MonthFromTime(utc);
  int date = DateFromTime(utc);
  // Months are 0-based, so this is 29 February. If the clock's year has no such day, MakeDay(year,
  // 1, 29) lands on 1 March (month 2), so the 28th is asked instead. For example, 29 Feb 2000 with
  // the clock in 2023 asks about 28 Feb 2023.
  if (month == 1 && date == 29 && MonthFromTime(MakeDate(MakeDay(year, 1, 29), 0)) != 1) date = 28;
  // The time of day is kept, so the offset is asked at the same hour, which matters on days when
  // the zone's offset changes.
  const double time = MakeTime(HourFromTime(utc), MinFromTime(utc), SecFromTime(utc), MsFromTime(utc));
  return engine.host().LocalOffsetMs(MakeDate(MakeDay(year, month, date), time));
}
double ToLocal(Engine& engine, double utc) {
  return utc + LocalOffset(engine, utc);
}
// Local to UTC in two steps: the first guess subtracts the offset found by treating the local
// value as UTC, then the offset at that guess is used, so the result uses the offset in force at
// the instant it names. In a +01:00 zone, local 12:00 guesses 11:00 UTC, the offset there is +1 h,
// and the result is 11:00 UTC.
double ToUtc(Engine& engine, double local) {
  if (!std::isfinite(local)) return local;
  const double guess = local - LocalOffset(engine, local);
  return local - LocalOffset(engine, guess);
}

// The first seven indices follow the order of the constructor's arguments and the array that
// Compose reads; kDay and kYear come after them and can only be read.
enum Field { kFullYear, kMonth, kDate, kHours, kMinutes, kSeconds, kMilliseconds, kDay, kYear };

double FieldOf(double t, int field) {
  // An invalid time, or one whose year cannot be computed, gives NaN for every field.
  if (std::isnan(t) || std::isnan(YearFromTime(t))) return std::nan("");
  switch (field) {
    case kFullYear: return YearFromTime(t);
    case kMonth: return MonthFromTime(t);
    case kDate: return DateFromTime(t);
    case kHours: return HourFromTime(t);
    case kMinutes: return MinFromTime(t);
    case kSeconds: return SecFromTime(t);
    case kMilliseconds: return MsFromTime(t);
    case kDay: return WeekDay(t);
    case kYear: return YearFromTime(t) - 1900;
  }
  return std::nan("");
}

// Reads only the seven slots kFullYear..kMilliseconds; kDay and kYear take no part.
double Compose(const double f[7]) {
  return MakeDate(MakeDay(f[kFullYear], f[kMonth], f[kDate]),
                  MakeTime(f[kHours], f[kMinutes], f[kSeconds], f[kMilliseconds]));
}

// Years 0..99 given to the constructor and setYear mean 1900..1999.
double FullYear(double year) {
  // The fraction is dropped: 99.7 becomes 1999. 100 and -1 are left as given.
  if (std::isfinite(year) && year >= 0 && year < 100) return 1900 + std::trunc(year);
  return year;
}

DateObject* AsDate(Object* self) {
  return dynamic_cast<DateObject*>(self);
}

std::u16string DateText(Engine& engine, double t) {
  // NaN, infinities and times beyond the calendar print as "Invalid Date" rather than as fields.
  if (!std::isfinite(t) || std::isnan(YearFromTime(t))) return u"Invalid Date";
  static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const double offset = LocalOffset(engine, t);
  const double local = t + offset;
  // The offset is rounded to whole minutes, and its sign is printed apart from its size. An offset
  // of -19800000 ms is -330 minutes, which prints as "GMT-0530".
  const int offset_minutes = static_cast<int>(std::lround(offset / 60000));
  const int magnitude = std::abs(offset_minutes);
  char text[128];
  // Abbreviated weekday and month, an unpadded day of the month, a zero-padded time and the zone,
  // then the year last; the year is a double, hence %.0f. All fields are local.
  std::snprintf(text, sizeof text, "%s %s %d %02d:%02d:%02d GMT%c%02d%02d %.0f", kDays[WeekDay(local)],
                kMonths[MonthFromTime(local)], DateFromTime(local), HourFromTime(local), MinFromTime(local),
                SecFromTime(local), offset_minutes < 0 ? '-' : '+', magnitude / 60, magnitude % 60,
                YearFromTime(local));
  return AsciiToUtf16(text);
}

// Fields from the arguments (year, month[, date, hours, minutes, seconds, ms]); missing
// ones are the first of the month, midnight.
double FieldsFromArgs(Engine& engine, const Args& args) {
  // Defaults for the missing fields: day 1, with zero for the time of day.
  double f[7] = {0, 0, 1, 0, 0, 0, 0};
  // At most seven arguments are read; any further ones are ignored.
  for (std::size_t i = 0; i < 7 && i < args.size(); ++i) f[i] = engine.ToNumber(args[i]);
  f[kFullYear] = FullYear(f[kFullYear]);
  return Compose(f);
}

// Called without new, Date ignores its arguments and returns the current time as text, not an
// object.
Value DateCall(Engine& engine, Object*, const Args&) {
  return Value(engine.NewString(DateText(engine, Now(engine))));
}

Value DateConstruct(Engine& engine, Object* self, const Args& args) {
  // The DateObject made here, not `self`, is what the constructor returns.
  auto* date = ReplaceConstructed(engine, self, engine.heap().Make<DateObject>(engine.object_prototype()));
  if (args.empty()) {
    date->time = Now(engine);
  } else if (args.size() == 1) {
    // A single argument is a time value in milliseconds. It is converted with ToNumber, not parsed
    // as date text, so a numeric string such as "5" gives 5 ms.
    date->time = engine.ToNumber(args[0]);
  } else {
    // Two or more arguments are local calendar fields, converted to UTC.
    date->time = ToUtc(engine, FieldsFromArgs(engine, args));
  }
  return Value(static_cast<Object*>(date));
}

Value Utc(Engine& engine, Object*, const Args& args) {
  // Fewer than two arguments give undefined. Otherwise the fields are read as UTC, with no zone
  // conversion.
  if (args.size() < 2) return Value();
  return Value(FieldsFromArgs(engine, args));
}

template <int F, bool kUtc>
Value Getter(Engine& engine, Object* self, const Args&) {
  // Called on anything that is not a Date, every getter gives undefined.
  DateObject* date = AsDate(self);
  if (date == nullptr) return Value();
  return Value(FieldOf(kUtc ? date->time : ToLocal(engine, date->time), F));
}

// setX(value, ...): replaces `kCount` fields from `kFirst` with the arguments given.
template <int kFirst, int kCount, bool kUtc>
Value Setter(Engine& engine, Object* self, const Args& args) {
  DateObject* date = AsDate(self);
  if (date == nullptr) return Value();
  double t = date->time;
  // setFullYear on an invalid date starts from time 0, so the fields it does not replace are
  // defined. The other setters keep NaN.
  if (std::isnan(t) && kFirst == kFullYear) t = 0;
  if (!kUtc) t = ToLocal(engine, t);
  double f[7];
  for (int i = 0; i < 7; ++i) f[i] = FieldOf(t, i);
  // Fields after the first are replaced only while arguments remain: setHours(5) keeps the
  // minutes, seconds and milliseconds as they were.
  for (int i = 0; i < kCount && (i == 0 || static_cast<std::size_t>(i) < args.size()); ++i)
    f[kFirst + i] = engine.ToNumber(args[static_cast<std::size_t>(i)]);
  const double composed = Compose(f);
  date->time = kUtc ? composed : ToUtc(engine, composed);
  return Value(date->time);
}

Value SetYear(Engine& engine, Object* self, const Args& args) {
  DateObject* date = AsDate(self);
  if (date == nullptr) return Value();
  // An invalid date starts from time 0, whose fields are then taken as local time.
  const double t = std::isnan(date->time) ? 0 : ToLocal(engine, date->time);
  double f[7];
  for (int i = 0; i < 7; ++i) f[i] = FieldOf(t, i);
  // Unlike setFullYear, setYear maps 0..99 into the 1900s: setYear(99) gives 1999, while
  // setFullYear(99) gives year 99.
  f[kFullYear] = FullYear(engine.ToNumber(args[0]));
  date->time = ToUtc(engine, Compose(f));
  return Value(date->time);
}

Value GetTime(Engine&, Object* self, const Args&) {
  DateObject* date = AsDate(self);
  return date ? Value(date->time) : Value();
}

Value SetTime(Engine& engine, Object* self, const Args& args) {
  DateObject* date = AsDate(self);
  if (date == nullptr) return Value();
  // The number is stored as given, with no range check; a non-number becomes NaN through ToNumber.
  date->time = engine.ToNumber(args[0]);
  return Value(date->time);
}

Value GetTimezoneOffset(Engine& engine, Object* self, const Args&) {
  DateObject* date = AsDate(self);
  if (date == nullptr) return Value();
  if (std::isnan(date->time)) return Value(std::nan(""));
  // Minutes to add to local time to get UTC, so the sign is the reverse of the offset: a +01:00
  // zone gives -60.
  return Value(-LocalOffset(engine, date->time) / 60000);
}

Value ToString(Engine& engine, Object* self, const Args&) {
  DateObject* date = AsDate(self);
  if (date == nullptr) return Value();
  return Value(engine.NewString(DateText(engine, date->time)));
}

}  // namespace

// Entries with the pair (103, n) are numbered under 103 like the constructor (256) and UTC (257).
// valueOf and the UTC getters and setters carry no number.
void InstallDateClass(Engine& engine) {
  Object* proto = engine.NewObject();
  DefineMethods(engine, proto,
                {{"getFullYear", Getter<kFullYear, false>, 103, 0},
                 {"getYear", Getter<kYear, false>, 103, 1},
                 {"getMonth", Getter<kMonth, false>, 103, 2},
                 {"getDate", Getter<kDate, false>, 103, 3},
                 {"getDay", Getter<kDay, false>, 103, 4},
                 {"getHours", Getter<kHours, false>, 103, 5},
                 {"getMinutes", Getter<kMinutes, false>, 103, 6},
                 {"getSeconds", Getter<kSeconds, false>, 103, 7},
                 {"getMilliseconds", Getter<kMilliseconds, false>, 103, 8},
                 {"getUTCFullYear", Getter<kFullYear, true>},
                 {"getUTCYear", Getter<kYear, true>},
                 {"getUTCMonth", Getter<kMonth, true>},
                 {"getUTCDate", Getter<kDate, true>},
                 {"getUTCDay", Getter<kDay, true>},
                 {"getUTCHours", Getter<kHours, true>},
                 {"getUTCMinutes", Getter<kMinutes, true>},
                 {"getUTCSeconds", Getter<kSeconds, true>},
                 {"getUTCMilliseconds", Getter<kMilliseconds, true>},
                 {"getTime", GetTime, 103, 16},
                 {"valueOf", GetTime},
                 {"getTimezoneOffset", GetTimezoneOffset, 103, 18},
                 {"toString", ToString, 103, 19},
                 {"setFullYear", Setter<kFullYear, 3, false>, 103, 9},
                 {"setMonth", Setter<kMonth, 2, false>, 103, 10},
                 {"setDate", Setter<kDate, 1, false>, 103, 11},
                 {"setHours", Setter<kHours, 4, false>, 103, 12},
                 {"setMinutes", Setter<kMinutes, 3, false>, 103, 13},
                 {"setSeconds", Setter<kSeconds, 2, false>, 103, 14},
                 {"setMilliseconds", Setter<kMilliseconds, 1, false>, 103, 15},
                 {"setUTCFullYear", Setter<kFullYear, 3, true>},
                 {"setUTCMonth", Setter<kMonth, 2, true>},
                 {"setUTCDate", Setter<kDate, 1, true>},
                 {"setUTCHours", Setter<kHours, 4, true>},
                 {"setUTCMinutes", Setter<kMinutes, 3, true>},
                 {"setUTCSeconds", Setter<kSeconds, 2, true>},
                 {"setUTCMilliseconds", Setter<kMilliseconds, 1, true>},
                 {"setYear", SetYear, 103, 20},
                 {"setTime", SetTime, 103, 17}});
  // The constructor goes on _global as Date, with DateCall for plain calls and DateConstruct for
  // new.
  Function* ctor = DefineClass(engine, engine.global(), "Date", DateCall, DateConstruct, proto);
  engine.RegisterNative(103, 256, ctor);
  DefineMethods(engine, ctor, {{"UTC", Utc, 103, 257}});
}

}  // namespace gleam::avm1
