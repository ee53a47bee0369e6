/*
 * Turns the text of description values into switches, letter cases, field places, choices and
 * initial values. Lists are split as comma text and read item by item; a number that cannot be
 * read becomes nullopt or a default. The initial value of a plain field is put in capitals and
 * passed to ApplyDateMacros, which turns the local clock into milliseconds since 1 January 1970,
 * adds the offset and converts the sum back to a date for formatting. The functions keep no state
 * between calls.
 */
#include "description/ReadingRules.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "base/AnsiText.h"
#include "base/Clock.h"
#include "base/CommaText.h"
#include "base/IntegerText.h"
#include "support/uLog.h"

namespace vindra {

bool ReadSwitch(tSwitchRule rule, std::string_view text) {
  switch (rule) {
    case tSwitchRule::ExactlyTrue: return text == "true";
    case tSwitchRule::TrueInAnyCaseOrEmpty: return text.empty() || LowerLatin(text) == "true";
    case tSwitchRule::ExactlyTrueOrEmpty: return text.empty() || text == "true";
    case tSwitchRule::ExactlyOne: return text == "1";
  }
  return false;
}

// Changes A to Z alone and leaves every other byte as it is, whatever the code page.
std::string LowerLatin(std::string_view text) {
  std::string s(text);
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// The comparison is exact, so the name must come in small letters, as TypeName() and IntTypeName()
// give it.
bool IsListType(std::string_view typeName) { return typeName == "strings" || typeName == "stringvalues"; }
bool GivesItemText(std::string_view typeName) { return typeName == "strings"; }

tLetterCase ReadLetterCase(std::string_view text) {
  // Text that ReadInteger cannot read counts as 1 and gives capitals.
  switch (ReadInteger(text).value_or(1)) {
    case 1: return tLetterCase::Upper;
    case 2: return tLetterCase::Lower;
    default: return tLetterCase::AsTyped;
  }
}

std::optional<tFieldPlace> ReadFieldPlace(std::string_view text) {
  if (text.empty()) return std::nullopt;
  tFieldPlace place;
  place.Items = SplitCommaText(text);
  // A wrong number of items means no place at all. With three items a place is returned even if
  // one is no number; that member is then nullopt, which the caller has to check.
  if (place.Items.size() != 3) return std::nullopt;
  place.Left = ReadInteger(place.Items[0]);
  place.Top = ReadInteger(place.Items[1]);
  place.Width = ReadInteger(place.Items[2]);
  return place;
}

tChoice ReadChoice(std::string_view item) {
  // The first "=" splits: "1=a=b" gives the code "1" and the text "a=b".
  const size_t eq = item.find('=');
  if (eq == std::string_view::npos) return {std::string(item), std::string(item)};
  return {std::string(item.substr(0, eq)), std::string(item.substr(eq + 1))};
}

std::vector<tChoice> ReadChoices(std::string_view commaText) {
  std::vector<tChoice> choices;
  for (const std::string& item : SplitCommaText(commaText)) choices.push_back(ReadChoice(item));
  return choices;
}

std::vector<tChoice> ReadChoiceLines(const TextList& rows) {
  std::vector<tChoice> choices;
  choices.reserve(rows.Count());
  for (const std::string& row : rows.Lines()) choices.push_back(ReadChoice(row));
  return choices;
}

// The bracket must touch the colon: "IN (:Param1)" is deferred, "= :Param1" is not.
bool IsDeferredLookup(std::string_view sql) { return AnsiLowerCase(sql).find("(:param") != std::string::npos; }

// Capitals come first because kMacros is matched in capitals: ":date+1" has to become ":DATE+1".
std::string ReadPlainInitialValue(std::string_view value) { return ApplyDateMacros(AnsiUpperCase(value)); }

// Macros are not applied here, so a handed-down ":NOW" stays that text.
std::string ReadHandedDownInitialValue(std::string_view value) { return AnsiUpperCase(value); }

std::vector<tDependencyParam> ReadDependencyParams(std::string_view text) {
  std::vector<tDependencyParam> params;
  for (std::string& item : SplitCommaText(text)) {
    tDependencyParam p;
    const size_t arrow = item.find('>');
    // "2>1" gives column 2 and field 1; "2" alone gives 2 for both.
    p.ColumnText = arrow == std::string::npos ? item : item.substr(0, arrow);
    p.ParamText = arrow == std::string::npos ? item : item.substr(arrow + 1);
    p.Column = ReadInteger(p.ColumnText);
    p.Param = ReadInteger(p.ParamText);
    // Moved last, as the texts above are cut from it.
    p.Item = std::move(item);
    params.push_back(std::move(p));
  }
  return params;
}

std::vector<std::string> ReadFilterLevels(std::string_view text) {
  if (TrimView(text).empty()) return {};
  return SplitCommaText(text);
}

// --- Date and time macros -------------------------------------------------------------------------

namespace {
constexpr std::int64_t kMsPerDay = 86400000;

// Whole text is a decimal number: optional sign, digits, optional fraction after a full stop,
// optional exponent. Read without regard to the system's settings.
std::optional<double> ReadOffset(std::string_view text) {
  size_t i = 0;
  auto digits = [&] {
    size_t start = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    return i > start;
  };
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  // A digit must come before the full stop: ".5" is refused, while "1." passes this scan.
  if (!digits()) return std::nullopt;
  if (i < text.size() && text[i] == '.') {
    ++i;
    digits();
  }
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    if (!digits()) return std::nullopt;
  }
  if (i != text.size()) return std::nullopt;
  // std::from_chars accepts a leading minus but no plus.
  if (text.front() == '+') text.remove_prefix(1);
  double value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

// Days since 1 January 1970 from a civil date, and back (proleptic Gregorian calendar).
std::int64_t DaysFromCivil(std::int64_t y, int m, int d) {
  // The year is counted from March, with January and February as months 10 and 11 of the year
  // before, so a leap day falls at its end.
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const std::int64_t yoe = y - era * 400;
  const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // An era is 400 years, or 146097 days. For 1 January 1970, era 4 gives 584388 and doe is 135080;
  // together they make 719468, so the result is 0.
  return era * 146097 + doe - 719468;
}

LocalDateTime CivilFromMs(std::int64_t ms) {
  // Rounds down, so that `rest` is never negative: -1 ms gives day -1 and rest 86399999, the last
  // millisecond of 31 December 1969.
  std::int64_t days = ms >= 0 ? ms / kMsPerDay : -((-ms + kMsPerDay - 1) / kMsPerDay);
  std::int64_t rest = ms - days * kMsPerDay;
  days += 719468;
  const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const std::int64_t doe = days - era * 146097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  LocalDateTime t;
  t.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  // Undoes the March count: mp 10 and 11 are January and February, which get their year back in
  // the next line.
  t.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  t.year = static_cast<int>(yoe + era * 400 + (t.month <= 2));
  t.hour = static_cast<int>(rest / 3600000);
  t.minute = static_cast<int>(rest / 60000 % 60);
  t.second = static_cast<int>(rest / 1000 % 60);
  t.millisecond = static_cast<int>(rest % 1000);
  return t;
}

std::int64_t MsFromCivil(const LocalDateTime& t) {
  return DaysFromCivil(t.year, t.month, t.day) * kMsPerDay + ((t.hour * 60 + t.minute) * 60 + t.second) * 1000LL +
         t.millisecond;
}

std::string TwoDigits(int v) {
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "%02d", v);
  return buffer;
}

std::string DateText(const LocalDateTime& t) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%02d.%02d.%04d", t.day, t.month, t.year);
  return buffer;
}

std::string TimeText(const LocalDateTime& t) {
  return TwoDigits(t.hour) + ":" + TwoDigits(t.minute) + ":" + TwoDigits(t.second);
}

struct tMacro {
  const char* prefix;
  std::string (*format)(const LocalDateTime&);
};

// The first prefix that fits wins, so ":TIMEH" must stand before ":TIME", which would take its "H"
// for an unreadable offset.
constexpr tMacro kMacros[] = {
    {":NOW", [](const LocalDateTime& t) { return DateText(t) + " " + TimeText(t); }},
    {":DATE", DateText},
    {":TIMEH", [](const LocalDateTime& t) { return TwoDigits(t.hour); }},
    {":TIME", TimeText},
};

// Offsets that would leave the years 1 to 9999 cannot be written in the macro's form.
constexpr double kLargestOffsetDays = 3.0e6;

}  // namespace

std::string ApplyDateMacros(const std::string& upperValue) {
  for (const tMacro& macro : kMacros) {
    const std::string_view prefix(macro.prefix);
    if (upperValue.compare(0, prefix.size(), prefix) != 0) continue;
    // What follows the macro name and is no number counts as 0: ":DATEX" gives today's date.
    double offset = ReadOffset(TrimView(std::string_view(upperValue).substr(prefix.size()))).value_or(0.0);
    if (std::fabs(offset) > kLargestOffsetDays) {
      LogMessage("The date offset of the value " + upperValue + " is out of range; 0 is used");
      offset = 0;
    }
    const std::int64_t now = MsFromCivil(NowLocal());
    // The offset is in days and may be a fraction: ":NOW+0.5" adds 43200000 ms, twelve hours. The
    // limit above keeps the product within 2.592e14, far inside 64 bits.
    LocalDateTime t = CivilFromMs(now + static_cast<std::int64_t>(std::llround(offset * kMsPerDay)));
    // An offset within the limit can still leave these years, as -1000000 days does (some 2700
    // years back); the clock is then used unshifted.
    if (t.year < 1 || t.year > 9999) t = CivilFromMs(now);
    return macro.format(t);
  }
  return upperValue;
}

}  // namespace vindra
