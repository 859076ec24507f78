// Date, on ECMAScript's time arithmetic; local time uses the process's time zone.
#include <cmath>
#include <ctime>

#include "player/avm2/builtins.h"
#include "player/date_time.h"

namespace gleam::avm2 {
namespace {

// Every Date method reaches this object through This, and a NaN time is what each formatter,
// getter and setter treats as an invalid date.
class DateObject : public Object {
 public:
  DateObject() : Object(ObjectKind::kDate) {}
  // Starts as NaN, so an instance that no constructor path has set reads as an invalid date.
  double time = std::nan("");  // ms since the epoch, UTC
};

// Returns NaN for a non-finite value or one beyond 8.64e15 ms on either side of the epoch, and
// otherwise truncates toward zero. Adding 0.0 turns a negative zero into +0, so TimeClip(-0.5)
// gives +0.
double TimeClip(double t) {
  if (!std::isfinite(t) || std::fabs(t) > 8.64e15) return std::nan("");
  return std::trunc(t) + 0.0;
}

// The local zone's offset from UTC at `utc` (ms), from the C library.
double LocalOffset(double utc) {
  // A NaN or infinite time gets offset 0, so LocalTime and Utc pass invalid times through
  // unchanged.
  if (!std::isfinite(utc)) return 0;
  // floor rather than truncation keeps times before the epoch in the right second: -500 ms becomes
  // second -1, not 0. tm_gmtoff is in seconds east of UTC, hence the factor of 1000.
  const std::time_t seconds = static_cast<std::time_t>(std::floor(utc / 1000.0));
  std::tm local{};
  localtime_r(&seconds, &local);
  return static_cast<double>(local.tm_gmtoff) * 1000.0;
}
double LocalTime(double t) {
  return t + LocalOffset(t);
}
double Utc(double local) {
  // Inverts LocalTime in two steps. It first guesses the UTC instant with the offset taken at
  // `local`, then subtracts the offset in force at that guess, which can differ near a
  // daylight-saving change. In a fixed +1h zone, local 3,600,000 guesses 0, the offset at 0 is
  // 3,600,000, and the result is 0.
  return local - LocalOffset(local - LocalOffset(local));
}

// A receiver that is not a Date raises TypeError 1034, with the receiver's class name and "Date"
// as its arguments.
DateObject* This(VM& vm, const Value& self) {
  if (self.IsObject() && self.object->kind() == ObjectKind::kDate)
    return static_cast<DateObject*>(self.object);
  vm.ThrowError(ErrorType::kTypeError, 1034, {vm.ClassNameOf(self), u"Date"});
}

// Allocator registered by DefineClass. The new object holds NaN until DateCtor fills it.
Object* AllocDate(VM& vm, ClassObject*) {
  return vm.heap().Make<DateObject>();
}

double ParseDate(const std::u16string& text);

// With no arguments, takes the current time floored to whole ms. With one argument, copies another
// Date, parses a string, or clips a number. With two or more, reads local-time fields.
void DateCtor(VM& vm, Object* instance, Args args) {
  auto* date = static_cast<DateObject*>(instance);
  if (args.empty()) {
    date->time = std::floor(vm.now_ms());
  } else if (args.size() == 1) {
    const Value v = args[0];
    if (v.IsObject() && v.object->kind() == ObjectKind::kDate)
      date->time = static_cast<DateObject*>(v.object)->time;
    else if (v.IsString())
      date->time = ParseDate(v.string->text());
    else
      date->time = TimeClip(vm.ToNumber(v));
  } else {
    // Defaults for omitted trailing fields: month 0, day 1, all other fields 0. Arguments past the
    // seventh are ignored.
    double fields[7] = {0, 0, 1, 0, 0, 0, 0};
    for (std::size_t i = 0; i < args.size() && i < 7; ++i) fields[i] = vm.ToNumber(args[i]);
    double year = fields[0];
    // A year whose integer part is 0 through 99 maps into the 1900s, so new Date(99, 0) is in
    // 1999. A year of 100 or -1 is kept as given.
    if (std::isfinite(year) && std::trunc(year) >= 0 && std::trunc(year) <= 99)
      year = 1900 + std::trunc(year);
    // The fields are read as local time, so Utc converts the result before clipping.
    const double local =
        MakeDate(MakeDay(year, fields[1], fields[2]), MakeTime(fields[3], fields[4], fields[5], fields[6]));
    date->time = TimeClip(Utc(local));
  }
}

// Indexed by WeekDay (0 = Sunday) and MonthFromTime (0 = January). ParseDate also matches words
// against these three-letter prefixes.
const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                               "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Truncates to int and pads to two digits: 5 gives "05" and 12 gives "12".
std::string Two(double v) {
  const int i = static_cast<int>(v);
  return (i < 10 ? "0" : "") + std::to_string(i);
}

// Offset in whole minutes east of UTC, printed as hours and minutes. An offset of 345 gives
// "GMT+0545", -300 gives "GMT-0500", and 0 gives "GMT+0000".
std::string ZoneText(double t) {
  const int offset = static_cast<int>(LocalOffset(t) / 60000.0);
  const int a = std::abs(offset);
  return std::string("GMT") + (offset < 0 ? "-" : "+") + Two(a / 60) + Two(a % 60);
}

// Takes an already-localised time and gives, for example, "Sat Feb 3". The day of the month is not
// padded.
std::string DatePart(double local) {
  return std::string(kDays[static_cast<int>(WeekDay(local))]) + " " +
         kMonths[static_cast<int>(MonthFromTime(local))] + " " +
         std::to_string(static_cast<int>(DateFromTime(local)));
}

std::string TimePart(double local) {
  return Two(HourFromTime(local)) + ":" + Two(MinFromTime(local)) + ":" + Two(SecFromTime(local));
}

std::string YearText(double y) {
  return std::to_string(static_cast<long long>(y));
}

// Unlike the other formatters, a non-Date receiver yields "Invalid Date" instead of a TypeError.
// The fields are local, and the zone is computed from the UTC instant, giving for example "Sat Feb
// 3 04:05:06 GMT+0545 2001".
Value ToStringNative(VM& vm, Value self, Args) {
  if (!self.IsObject() || self.object->kind() != ObjectKind::kDate) return vm.Str(u"Invalid Date");
  const double t = This(vm, self)->time;
  if (std::isnan(t)) return vm.Str(u"Invalid Date");
  const double local = LocalTime(t);
  return vm.Str(Utf8ToUtf16(DatePart(local) + " " + TimePart(local) + " " + ZoneText(t) + " " +
                            YearText(YearFromTime(local))));
}
// Gives, for example, "Sat Feb 3 2001". It is also installed as toLocaleDateString.
Value ToDateString(VM& vm, Value self, Args) {
  const double t = This(vm, self)->time;
  if (std::isnan(t)) return vm.Str(u"Invalid Date");
  const double local = LocalTime(t);
  return vm.Str(Utf8ToUtf16(DatePart(local) + " " + YearText(YearFromTime(local))));
}
// Gives, for example, "04:05:06 GMT+0545". It is also installed as toLocaleTimeString.
Value ToTimeString(VM& vm, Value self, Args) {
  const double t = This(vm, self)->time;
  if (std::isnan(t)) return vm.Str(u"Invalid Date");
  return vm.Str(Utf8ToUtf16(TimePart(LocalTime(t)) + " " + ZoneText(t)));
}
Value ToLocaleString(VM& vm, Value self, Args) {
  const double t = This(vm, self)->time;
  if (std::isnan(t)) return vm.Str(u"Invalid Date");
  const double local = LocalTime(t);
  const int hour = static_cast<int>(HourFromTime(local));
  // 12-hour clock: hour 0 prints 12 AM, 12 prints 12 PM and 13 prints 1 PM. The hour is unpadded,
  // while minutes and seconds are padded.
  const int h12 = hour % 12 == 0 ? 12 : hour % 12;
  return vm.Str(Utf8ToUtf16(DatePart(local) + " " + YearText(YearFromTime(local)) + " " +
                            std::to_string(h12) + ":" + Two(MinFromTime(local)) + ":" +
                            Two(SecFromTime(local)) + (hour < 12 ? " AM" : " PM")));
}
// Formats the stored UTC time directly, without localising or a zone: "Sat Feb 3 04:05:06 2001
// UTC".
Value ToUtcString(VM& vm, Value self, Args) {
  const double t = This(vm, self)->time;
  if (std::isnan(t)) return vm.Str(u"Invalid Date");
  return vm.Str(Utf8ToUtf16(DatePart(t) + " " + TimePart(t) + " " + YearText(YearFromTime(t)) + " UTC"));
}

Value GetTime(VM& vm, Value self, Args) {
  return Value::Number(This(vm, self)->time);
}
// Minutes to add to local time to reach UTC, the opposite sign of tm_gmtoff: a zone one hour east
// of UTC gives -60.
Value TimezoneOffset(VM& vm, Value self, Args) {
  const double t = This(vm, self)->time;
  if (std::isnan(t)) return Value::Number(t);
  return Value::Numeric(-LocalOffset(t) / 60000.0);
}

// The first seven values double as indexes into the field arrays in Setter. kDay comes last and is
// only read.
enum Field { kYear, kMonth, kDate, kHours, kMinutes, kSeconds, kMs, kDay };

double FieldOf(double t, Field f) {
  switch (f) {
    case kYear: return YearFromTime(t);
    case kMonth: return MonthFromTime(t);
    case kDate: return DateFromTime(t);
    case kHours: return HourFromTime(t);
    case kMinutes: return MinFromTime(t);
    case kSeconds: return SecFromTime(t);
    case kMs: return MsFromTime(t);
    case kDay: return WeekDay(t);
  }
  return 0;
}

// One instantiation per field and per UTC/local flavour. The local flavour shifts the time by the
// zone offset before extracting the field.
template <Field F, bool UtcField>
Value Getter(VM& vm, Value self, Args) {
  const double t = This(vm, self)->time;
  if (std::isnan(t)) return Value::Number(t);
  return Value::Numeric(FieldOf(UtcField ? t : LocalTime(t), F));
}

// setX(fields...): replaces fields from F on with the arguments given.
template <Field F, bool UtcField>
Value Setter(VM& vm, Value self, Args args) {
  // Decomposes the current time into seven fields, overwrites them from the argument list starting
  // at F, and rebuilds the time.
  DateObject* date = This(vm, self);
  double t = date->time;
  // Of the setters, only the full-year ones revive an invalid date, starting from time 0. All
  // other setters leave NaN and return it.
  if (std::isnan(t)) {
    if (F != kYear) return Value::Number(t);
    t = 0;
  }
  const double base = UtcField ? t : LocalTime(t);
  double fields[7] = {FieldOf(base, kYear),  FieldOf(base, kMonth),   FieldOf(base, kDate),
                      FieldOf(base, kHours), FieldOf(base, kMinutes), FieldOf(base, kSeconds),
                      FieldOf(base, kMs)};
  // Date-part setters may only reach fields up to the day, and time setters up to milliseconds.
  // setMonth(5, 10, 3) sets month 5 and day 10 and ignores the 3.
  const int limit = F <= kDate ? 3 : 7;
  for (std::size_t i = 0; i < args.size() && F + static_cast<int>(i) < limit && F + i < 7; ++i)
    fields[F + i] = vm.ToNumber(args[i]);
  // With no arguments, the target field becomes NaN, which makes the rebuilt time invalid under
  // ECMAScript's MakeDay/MakeTime rules.
  if (args.empty()) fields[F] = std::nan("");
  const double result = MakeDate(MakeDay(fields[0], fields[1], fields[2]),
                                 MakeTime(fields[3], fields[4], fields[5], fields[6]));
  // Local setters convert back through Utc. The stored, clipped value, possibly NaN, is also the
  // return value.
  date->time = TimeClip(UtcField ? result : Utc(result));
  return Value::Number(date->time);
}

Value SetTime(VM& vm, Value self, Args args) {
  DateObject* date = This(vm, self);
  date->time = TimeClip(vm.ToNumber(Arg(args, 0)));
  return Value::Number(date->time);
}

Value ValueOf(VM& vm, Value self, Args) {
  return Value::Number(This(vm, self)->time);
}

// Same field defaults and two-digit-year rule as the constructor, but the fields are UTC, so
// nothing is converted. With no arguments, year 0 becomes 1900 and the result is 1900-01-01 UTC.
Value DateUtc(VM& vm, Value, Args args) {
  double fields[7] = {0, 0, 1, 0, 0, 0, 0};
  for (std::size_t i = 0; i < args.size() && i < 7; ++i) fields[i] = vm.ToNumber(args[i]);
  double year = fields[0];
  if (std::isfinite(year) && std::trunc(year) >= 0 && std::trunc(year) <= 99) year = 1900 + std::trunc(year);
  return Value::Number(TimeClip(
      MakeDate(MakeDay(year, fields[1], fields[2]), MakeTime(fields[3], fields[4], fields[5], fields[6]))));
}

// Reads the forms Date's own strings take ("Sat Feb 3 04:05:06 GMT+0545 2001", with or
// without the zone, "UTC" suffixes) and "MM/DD/YYYY [HH:MM:SS]".
double ParseDate(const std::u16string& text) {
  // Splits on spaces and commas. Characters above 0x7F become '?', so the words keep their length
  // but can't match a name or number there.
  std::vector<std::string> words;
  std::string current;
  for (char16_t c : text) {
    if (c == ' ' || c == ',') {
      if (!current.empty()) words.push_back(current);
      current.clear();
    } else {
      current.push_back(static_cast<char>(c < 0x80 ? c : '?'));
    }
  }
  if (!current.empty()) words.push_back(current);
  // Time of day defaults to midnight, but year, month and day must each come from some word, or
  // the result is NaN.
  double year = std::nan(""), month = std::nan(""), day = std::nan(""), h = 0, m = 0, s = 0;
  double offset_minutes = std::nan("");
  bool utc = false;
  // Each word is tried in order as a month prefix, a weekday prefix (ignored), a time, a zone, a
  // slash date, and then a bare integer. Any other word fails the whole parse.
  for (const std::string& w : words) {
    bool matched = false;
    for (int i = 0; i < 12; ++i)
      if (w.size() >= 3 && w.compare(0, 3, kMonths[i]) == 0) {
        month = i;
        matched = true;
      }
    if (matched) continue;
    bool weekday = false;
    for (const char* d : kDays)
      if (w.size() >= 3 && w.compare(0, 3, d) == 0) weekday = true;
    if (weekday) continue;
    if (w.find(':') != std::string::npos) {
      int hh = 0, mm = 0, ss = 0;
      // Needs at least hours and minutes, so "04:05" gives seconds 0. A word with fewer matches
      // leaves the previous time.
      if (std::sscanf(w.c_str(), "%d:%d:%d", &hh, &mm, &ss) >= 2) {
        h = hh;
        m = mm;
        s = ss;
      }
      continue;
    }
    if (w.compare(0, 3, "GMT") == 0 || w.compare(0, 3, "UTC") == 0) {
      utc = true;
      if (w.size() > 3) {
        // The digits after the sign are read as HHMM: "GMT+0545" gives value 545 and 5*60+45 = 345
        // minutes. A bare "GMT" or "UTC" marks the time as UTC with no offset.
        const int sign = w[3] == '-' ? -1 : 1;
        const int value = std::atoi(w.c_str() + 4);
        offset_minutes = sign * ((value / 100) * 60 + value % 100);
      }
      continue;
    }
    if (w.find('/') != std::string::npos) {
      int mo = 0, d = 0, y = 0;
      // The form is month/day/year, with the month made zero-based: "02/03/2001" gives month 1,
      // day 3 and year 2001. A word without three numbers is skipped.
      if (std::sscanf(w.c_str(), "%d/%d/%d", &mo, &d, &y) == 3) {
        month = mo - 1;
        day = d;
        year = y;
      }
      continue;
    }
    char* end = nullptr;
    const long number = std::strtol(w.c_str(), &end, 10);
    // The first integer up to 31 while the day is unset becomes the day, and any other integer
    // becomes the year. "Feb 3 2001" gives day 3 and year 2001.
    if (end && *end == 0) {
      if (std::isnan(day) && number <= 31)
        day = number;
      else
        year = number;
      continue;
    }
    return std::nan("");
  }
  if (std::isnan(year) || std::isnan(month) || std::isnan(day)) return std::nan("");
  const double t = MakeDate(MakeDay(year, month, day), MakeTime(h, m, s, 0));
  // Given a zone, its offset is subtracted: 04:05:06 at GMT+0545 is 22:20:06 UTC on the day
  // before. Without a zone, the fields are taken as local time.
  if (utc) return TimeClip(t - (std::isnan(offset_minutes) ? 0 : offset_minutes * 60000.0));
  return TimeClip(Utc(t));
}

Value DateParse(VM& vm, Value, Args args) {
  return Value::Number(ParseDate(vm.ToText(Arg(args, 0))));
}

// Calling Date as a function ignores its arguments and returns the current time in toString's
// format. The stack DateObject only carries the time.
Value DateCall(VM& vm, ClassObject*, Args) {
  DateObject date;
  date.time = std::floor(vm.now_ms());
  const double local = LocalTime(date.time);
  return vm.Str(Utf8ToUtf16(DatePart(local) + " " + TimePart(local) + " " + ZoneText(date.time) + " " +
                            YearText(YearFromTime(local))));
}

}  // namespace

void InstallDateClass(VM& vm) {
  ClassObject* date = vm.DefineClass(u"", u"Date", vm.object_class, AllocDate);
  date->is_sealed = false;
  date->is_final = true;
  date->native_ctor = DateCtor;
  date->native_call = DateCall;
  // toLocaleDateString and toLocaleTimeString reuse the non-locale formatters.
  const std::pair<const char16_t*, NativeFn> methods[] = {
      {u"toString", ToStringNative},
      {u"toDateString", ToDateString},
      {u"toTimeString", ToTimeString},
      {u"toLocaleString", ToLocaleString},
      {u"toLocaleDateString", ToDateString},
      {u"toLocaleTimeString", ToTimeString},
      {u"toUTCString", ToUtcString},
      {u"valueOf", ValueOf},
      {u"getTime", GetTime},
      {u"setTime", SetTime},
      {u"getTimezoneOffset", TimezoneOffset},
      {u"getFullYear", Getter<kYear, false>},
      {u"getUTCFullYear", Getter<kYear, true>},
      {u"getMonth", Getter<kMonth, false>},
      {u"getUTCMonth", Getter<kMonth, true>},
      {u"getDate", Getter<kDate, false>},
      {u"getUTCDate", Getter<kDate, true>},
      {u"getDay", Getter<kDay, false>},
      {u"getUTCDay", Getter<kDay, true>},
      {u"getHours", Getter<kHours, false>},
      {u"getUTCHours", Getter<kHours, true>},
      {u"getMinutes", Getter<kMinutes, false>},
      {u"getUTCMinutes", Getter<kMinutes, true>},
      {u"getSeconds", Getter<kSeconds, false>},
      {u"getUTCSeconds", Getter<kSeconds, true>},
      {u"getMilliseconds", Getter<kMs, false>},
      {u"getUTCMilliseconds", Getter<kMs, true>},
      {u"setFullYear", Setter<kYear, false>},
      {u"setUTCFullYear", Setter<kYear, true>},
      {u"setMonth", Setter<kMonth, false>},
      {u"setUTCMonth", Setter<kMonth, true>},
      {u"setDate", Setter<kDate, false>},
      {u"setUTCDate", Setter<kDate, true>},
      {u"setHours", Setter<kHours, false>},
      {u"setUTCHours", Setter<kHours, true>},
      {u"setMinutes", Setter<kMinutes, false>},
      {u"setUTCMinutes", Setter<kMinutes, true>},
      {u"setSeconds", Setter<kSeconds, false>},
      {u"setUTCSeconds", Setter<kSeconds, true>},
      {u"setMilliseconds", Setter<kMs, false>},
      {u"setUTCMilliseconds", Setter<kMs, true>},
  };
  for (const auto& [name, fn] : methods) vm.DefineProtoMethod(date, name, fn, 0);
  // The same fields as properties.
  const std::pair<const char16_t*, std::pair<NativeFn, NativeFn>> accessors[] = {
      {u"fullYear", {Getter<kYear, false>, Setter<kYear, false>}},
      {u"fullYearUTC", {Getter<kYear, true>, Setter<kYear, true>}},
      {u"month", {Getter<kMonth, false>, Setter<kMonth, false>}},
      {u"monthUTC", {Getter<kMonth, true>, Setter<kMonth, true>}},
      {u"date", {Getter<kDate, false>, Setter<kDate, false>}},
      {u"dateUTC", {Getter<kDate, true>, Setter<kDate, true>}},
      {u"day", {Getter<kDay, false>, nullptr}},
      {u"dayUTC", {Getter<kDay, true>, nullptr}},
      {u"hours", {Getter<kHours, false>, Setter<kHours, false>}},
      {u"hoursUTC", {Getter<kHours, true>, Setter<kHours, true>}},
      {u"minutes", {Getter<kMinutes, false>, Setter<kMinutes, false>}},
      {u"minutesUTC", {Getter<kMinutes, true>, Setter<kMinutes, true>}},
      {u"seconds", {Getter<kSeconds, false>, Setter<kSeconds, false>}},
      {u"secondsUTC", {Getter<kSeconds, true>, Setter<kSeconds, true>}},
      {u"milliseconds", {Getter<kMs, false>, Setter<kMs, false>}},
      {u"millisecondsUTC", {Getter<kMs, true>, Setter<kMs, true>}},
      {u"time", {GetTime, SetTime}},
      {u"timezoneOffset", {TimezoneOffset, nullptr}},
  };
  // day, dayUTC and timezoneOffset get no setter, since their setter entries are nullptr.
  for (const auto& [name, pair] : accessors) vm.DefineAccessor(date, name, pair.first, pair.second);
  vm.DefineMethod(date, u"UTC", DateUtc);
  vm.DefineMethod(date, u"parse", DateParse);
  // The 7 matches the seven fields the constructor reads.
  vm.DefineConstant(date, u"length", Value::Int(7));
}

}  // namespace gleam::avm2
