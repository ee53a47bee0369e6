/*
 * Converts between cell values held as integers (days, ticks, scaled decimals) and their text, in
 * both directions. Every date passes through one pair of calendar functions, which share the day
 * shift: the writers split a day count into day, month and year, while the readers turn a date
 * into days and back again to reject days that do not exist. Decimal text goes through two stages:
 * it is first brought to a plain form, and the scaling and comparing functions then rely on that
 * form instead of checking it again. Nothing is kept between calls; the writers append to the
 * caller's string, and the readers report bad text by returning false.
 */
#include "dbaccess/CellText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string_view>

namespace vindra {
namespace {

// Days from 1 March of year 0 of the proleptic Gregorian calendar to 30 December 1899.
constexpr std::int64_t kEpochShift = 693899;

// Needs v from 0 to 99: from 100 on, the first character would no longer be a digit.
void AppendTwoDigits(int v, std::string& out) {
  out.push_back(static_cast<char>('0' + v / 10));
  out.push_back(static_cast<char>('0' + v % 10));
}

// Rounds down where C++ division rounds towards zero, so dates before the epoch land in the right
// era or day: -1 by 400 gives -1, not 0, and the remainder the callers derive stays non-negative.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

}  // namespace

// Civil-calendar arithmetic on eras of 400 years, counted from 1 March so leap days come last.
std::int64_t DaysFromCivil(const CivilDate& date) {
  // January and February count as months 10 and 11 of the year before, which puts a leap day at
  // the very end of the counted year.
  std::int64_t y = date.year - (date.month <= 2 ? 1 : 0);
  std::int64_t era = FloorDiv(y, 400);
  std::int64_t yearOfEra = y - era * 400;
  std::int64_t monthFromMarch = (date.month + 9) % 12;
  // (153 * m + 2) / 5 gives the days before month m counted from March: 0, 31, 61, 92 and so on.
  // For 30 December 1899, m is 9, so the day of year is 275 + 29 = 304; with era 4 and year 299 of
  // it the total is 693899, and the shift makes that day 0.
  std::int64_t dayOfYear = (153 * monthFromMarch + 2) / 5 + date.day - 1;
  std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + dayOfEra - kEpochShift;
}

CivilDate CivilFromDays(std::int64_t days) {
  std::int64_t z = days + kEpochShift;
  std::int64_t era = FloorDiv(z, 146097);
  std::int64_t dayOfEra = z - era * 146097;
  // Takes the leap days out first so that dividing by 365 gives the year. The last term matters
  // only on the final day of an era: 146096 - 100 + 4 - 1 = 145999 gives year 399, where 146000
  // would give 400, a year outside the era.
  std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  // Inverse of the month formula in DaysFromCivil: day 30 gives month 0 (31 March), day 31 gives
  // month 1 (1 April).
  std::int64_t monthFromMarch = (5 * dayOfYear + 2) / 153;
  CivilDate d;
  d.day = static_cast<int>(dayOfYear - (153 * monthFromMarch + 2) / 5 + 1);
  d.month = static_cast<int>(monthFromMarch < 10 ? monthFromMarch + 3 : monthFromMarch - 9);
  d.year = static_cast<int>(yearOfEra + era * 400 + (d.month <= 2 ? 1 : 0));
  return d;
}

void AppendDateText(std::int64_t days, std::string& out) {
  CivilDate d = CivilFromDays(days);
  AppendTwoDigits(d.day, out);
  out.push_back('.');
  AppendTwoDigits(d.month, out);
  out.push_back('.');
  char buf[16];
  int year = d.year < 0 ? -d.year : d.year;
  if (d.year < 0) out.push_back('-');
  auto r = std::to_chars(buf, buf + sizeof buf, year);
  // The sign is already written, so the zeros fall between it and the digits: year 5 becomes
  // "0005", year -5 "-0005".
  for (std::ptrdiff_t pad = 4 - (r.ptr - buf); pad > 0; --pad) out.push_back('0');
  out.append(buf, r.ptr);
}

void AppendTimeText(std::int64_t ticks, std::string& out) {
  if (ticks < 0) out.push_back('-');
  // Negating as unsigned keeps the lowest 64-bit value from overflowing. The division drops the
  // fraction without rounding, so 19999 ticks show as one second.
  std::uint64_t seconds = (ticks < 0 ? 0 - static_cast<std::uint64_t>(ticks) : static_cast<std::uint64_t>(ticks)) /
                          kTicksPerSecond;
  std::uint64_t hours = seconds / 3600;
  if (hours < 100) {
    AppendTwoDigits(static_cast<int>(hours), out);
  } else {
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, hours);
    out.append(buf, r.ptr);
  }
  out.push_back(':');
  AppendTwoDigits(static_cast<int>(seconds / 60 % 60), out);
  out.push_back(':');
  AppendTwoDigits(static_cast<int>(seconds % 60), out);
}

void AppendDateTimeText(std::int64_t stamp, std::string& out) {
  // Rounding down keeps the time part between 0 and one day even before the epoch: one hour before
  // it is day -1 plus 23 hours, shown as "29.12.1899 23:00:00".
  std::int64_t days = FloorDiv(stamp, kTicksPerDay);
  std::int64_t ticks = stamp - days * kTicksPerDay;
  AppendDateText(days, out);
  if (ticks == 0) return;
  out.push_back(' ');
  AppendTimeText(ticks, out);
}

void AppendIntegerText(std::int64_t value, std::string& out) {
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, value);
  out.append(buf, r.ptr);
}

// The digits are split by position, never through floating point, so nothing is rounded. -5 with
// scale 2 has fewer digits than the scale: it gets a "0" before the point and one zero of padding,
// giving "-0.05". A scale of 0 or less writes the integer as it is.
void AppendDecimalText(std::int64_t scaled, int scale, std::string& out) {
  if (scale <= 0) {
    AppendIntegerText(scaled, out);
    return;
  }
  // Work on the unsigned magnitude so the most negative value does not overflow.
  std::uint64_t magnitude = scaled < 0 ? 0 - static_cast<std::uint64_t>(scaled) : static_cast<std::uint64_t>(scaled);
  char digits[24];
  auto r = std::to_chars(digits, digits + sizeof digits, magnitude);
  std::string_view text(digits, static_cast<size_t>(r.ptr - digits));
  if (scaled < 0) out.push_back('-');
  size_t whole = text.size() > static_cast<size_t>(scale) ? text.size() - scale : 0;
  if (whole == 0) out.push_back('0');
  else out.append(text.substr(0, whole));
  out.push_back('.');
  for (size_t pad = text.size() < static_cast<size_t>(scale) ? scale - text.size() : 0; pad > 0; --pad) out.push_back('0');
  out.append(text.substr(whole));
}

void AppendFloatText(double value, std::string& out) {
  char buf[400];
  double magnitude = std::fabs(value);
  // NaN and infinity fail both comparisons and so take the general form, along with very large and
  // very small numbers.
  bool plain = magnitude == 0 || (magnitude >= 1e-5 && magnitude < 1e15);
  auto r = plain ? std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed)
                 : std::to_chars(buf, buf + sizeof buf, value);
  out.append(buf, r.ptr);
}

// Goes through the shortest decimal text because a plain cast would carry the binary rounding of
// the float into the extra digits of the double.
double WidenFloat(float value) {
  char text[32];
  auto r = std::to_chars(text, text + sizeof text - 1, value);
  double wide = 0;
  std::from_chars(text, r.ptr, wide);
  return wide;
}

namespace {

// A decimal text taken apart: its digits without the point, and where the point stands in them.
struct tDecimalParts {
  bool negative = false;
  std::string digits;
  std::int64_t point = 0;  // digits before the point; may be below 0 or beyond the digits
};

// Bounds the zeros PlainDecimalText writes out: without it a few characters such as "1e1000000000"
// would ask for a billion of them.
constexpr std::int64_t kMaxDecimalExponent = 10000;

// Needs fresh `parts`, since digits and point are added to what is there. "1.5E-12" gives digits
// "15" with point 1, which the exponent moves to -11. Blanks around the number are ignored.
bool SplitDecimal(std::string_view text, tDecimalParts& parts) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
    parts.negative = text.front() == '-';
    text.remove_prefix(1);
  }
  bool seenPoint = false, anyDigit = false;
  size_t i = 0;
  for (; i < text.size(); ++i) {
    char c = text[i];
    if (c == '.' && !seenPoint) {
      seenPoint = true;
    } else if (c >= '0' && c <= '9') {
      anyDigit = true;
      parts.digits.push_back(c);
      if (!seenPoint) ++parts.point;
    } else {
      break;
    }
  }
  // At least one digit is required on either side of the point: "5." and ".5" pass, "." and "e5"
  // do not.
  if (!anyDigit) return false;
  if (i < text.size()) {
    if (text[i] != 'e' && text[i] != 'E') return false;
    std::string_view exponentText = text.substr(i + 1);
    // from_chars takes a leading "-" but not a "+", so the plus is removed here.
    if (!exponentText.empty() && exponentText.front() == '+') exponentText.remove_prefix(1);
    std::int64_t exponent = 0;
    auto r = std::from_chars(exponentText.data(), exponentText.data() + exponentText.size(), exponent);
    if (r.ec != std::errc() || r.ptr != exponentText.data() + exponentText.size()) return false;
    if (exponent > kMaxDecimalExponent || exponent < -kMaxDecimalExponent) return false;
    parts.point += exponent;
  }
  return true;
}

}  // namespace

bool PlainDecimalText(std::string_view text, int scale, std::string& plain) {
  tDecimalParts parts;
  if (!SplitDecimal(text, parts)) return false;
  std::string whole, fraction;
  const std::int64_t count = static_cast<std::int64_t>(parts.digits.size());
  // A point at or before the first digit needs zeros in front: "1.5E-12" with point -11 gives
  // eleven zeros and then "15". A point past the last digit needs zeros behind the whole part
  // instead.
  if (parts.point <= 0) {
    fraction.assign(static_cast<size_t>(-parts.point), '0');
    fraction += parts.digits;
  } else if (parts.point >= count) {
    whole = parts.digits;
    whole.append(static_cast<size_t>(parts.point - count), '0');
  } else {
    whole = parts.digits.substr(0, static_cast<size_t>(parts.point));
    fraction = parts.digits.substr(static_cast<size_t>(parts.point));
  }
  const size_t firstDigit = whole.find_first_not_of('0');
  const std::string_view wholeDigits =
      firstDigit == std::string::npos ? std::string_view("0") : std::string_view(whole).substr(firstDigit);
  const size_t shownScale = scale > 0 ? static_cast<size_t>(scale) : 0;
  size_t significant = fraction.find_last_not_of('0') + 1;  // npos + 1 is 0: all zeros
  // Both cuts and pads, but never drops a non-zero digit: with scale 2, "1.5000" becomes "1.50"
  // and "1.2345" keeps its four digits.
  fraction.resize(std::max(significant, shownScale), '0');
  // Zero loses its sign ("-0.00" becomes "0.00"), because ComparePlainDecimals decides by sign
  // first and would otherwise put -0 below 0.
  const bool zero = firstDigit == std::string::npos && significant == 0;
  plain.clear();
  if (parts.negative && !zero) plain.push_back('-');
  plain += wholeDigits;
  if (!fraction.empty()) {
    plain.push_back('.');
    plain += fraction;
  }
  return true;
}

// Expects text from PlainDecimalText; the characters are not checked to be digits. "-12.5" with
// scale 2 runs through 12, 125 and 1250 to -1250. Trailing zeros count as digits, so "1.50" fails
// with scale 1. `scaled` is set only on success.
bool ScaledFromPlainDecimal(std::string_view plain, int scale, std::int64_t& scaled) {
  const bool negative = !plain.empty() && plain.front() == '-';
  if (negative) plain.remove_prefix(1);
  const size_t point = plain.find('.');
  std::string_view whole = plain.substr(0, point);
  std::string_view fraction = point == std::string_view::npos ? std::string_view() : plain.substr(point + 1);
  if (fraction.size() > static_cast<size_t>(std::max(scale, 0))) return false;
  std::uint64_t value = 0;
  auto accumulate = [&value](char c) {
    // Tested before multiplying, so that value * 10 + 9 still fits in 64 unsigned bits.
    if (value > (std::numeric_limits<std::uint64_t>::max() - 9) / 10) return false;
    value = value * 10 + static_cast<unsigned>(c - '0');
    return true;
  };
  for (char c : whole)
    if (!accumulate(c)) return false;
  for (int f = 0; f < scale; ++f)
    if (!accumulate(static_cast<size_t>(f) < fraction.size() ? fraction[f] : '0')) return false;
  // The negative range reaches one further than the positive one, so -9223372036854775808 is
  // accepted and its positive counterpart is not.
  const std::uint64_t limit = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) + (negative ? 1 : 0);
  if (value > limit) return false;
  scaled = negative ? static_cast<std::int64_t>(0 - value) : static_cast<std::int64_t>(value);
  return true;
}

int ComparePlainDecimals(std::string_view a, std::string_view b) {
  const bool aNegative = !a.empty() && a.front() == '-', bNegative = !b.empty() && b.front() == '-';
  if (aNegative != bNegative) return aNegative ? -1 : 1;
  if (aNegative) {
    a.remove_prefix(1);
    b.remove_prefix(1);
  }
  auto split = [](std::string_view text, std::string_view& whole, std::string_view& fraction) {
    size_t point = text.find('.');
    whole = text.substr(0, point);
    fraction = point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
    while (!fraction.empty() && fraction.back() == '0') fraction.remove_suffix(1);
  };
  std::string_view aWhole, aFraction, bWhole, bFraction;
  split(a, aWhole, aFraction);
  split(b, bWhole, bFraction);
  // With no leading zeros in plain text, the longer whole part is the larger number, and equal
  // lengths compare digit by digit.
  int order = aWhole.size() != bWhole.size() ? (aWhole.size() < bWhole.size() ? -1 : 1) : aWhole.compare(bWhole);
  // Fractions compare as text from the point on: "5" is above "45", as 0.5 is above 0.45. Their
  // trailing zeros were dropped so that 1.5 equals 1.50.
  if (order == 0) order = aFraction.compare(bFraction);
  order = order < 0 ? -1 : order > 0 ? 1 : 0;
  return aNegative ? -order : order;
}

namespace {

// Digits at `p`, exactly `count` of them (or at least `count` when `more`), as a number.
bool ReadDigits(std::string_view& text, size_t count, bool more, int& value) {
  size_t n = 0;
  value = 0;
  while (n < text.size() && text[n] >= '0' && text[n] <= '9' && (more || n < count)) {
    // Stops before the next digit could overflow an int; the largest value reached is 999999999.
    if (value > 99999999) return false;
    value = value * 10 + (text[n] - '0');
    ++n;
  }
  if (n < count) return false;
  text.remove_prefix(n);
  return true;
}

bool ReadChar(std::string_view& text, char c) {
  if (text.empty() || text.front() != c) return false;
  text.remove_prefix(1);
  return true;
}

// Consumes the date from the front of `text` and leaves the rest to the caller. `days` may already
// be overwritten when the result is false, as for 30 February.
bool ReadDate(std::string_view& text, std::int64_t& days) {
  int year = 0, month = 0, day = 0;
  if (!ReadDigits(text, 4, true, year) || !ReadChar(text, '-') || !ReadDigits(text, 2, false, month) ||
      !ReadChar(text, '-') || !ReadDigits(text, 2, false, day))
    return false;
  if (year < 1 || month < 1 || month > 12 || day < 1) return false;
  CivilDate date{year, month, day};
  days = DaysFromCivil(date);
  const CivilDate back = CivilFromDays(days);  // 30 February comes back as 1 March
  return back.day == day && back.month == month;
}

}  // namespace

bool ParseDateText(std::string_view text, std::int64_t& days) { return ReadDate(text, days) && text.empty(); }

bool ParseDateTimeText(std::string_view text, std::int64_t& stamp) {
  std::int64_t days = 0, ticks = 0;
  if (!ReadDate(text, days)) return false;
  if (!text.empty() && !ReadChar(text, ' ') && !ReadChar(text, 'T')) return false;
  // ParseTimeText also accepts durations, so negative times and those of a day or more, such as
  // "24:00:00", are refused here.
  if (!text.empty() && (!ParseTimeText(text, ticks) || ticks < 0 || ticks >= kTicksPerDay)) return false;
  stamp = days * kTicksPerDay + ticks;
  return true;
}

bool ParseTimeText(std::string_view text, std::int64_t& ticks) {
  // The sign is taken off first and applied to the total, as an hour field of "-0" would lose it:
  // "-00:30:00" gives -18000000 ticks.
  const bool negative = !text.empty() && text.front() == '-';
  if (negative) text.remove_prefix(1);
  std::int64_t hours = 0, minutes = 0, seconds = 0;
  const char* p = text.data();
  const char* end = p + text.size();
  auto number = [&](std::int64_t& value, size_t maxDigits) {
    // from_chars would accept a minus sign, so each field must start with a digit; this rejects
    // "1:-2:03".
    if (p == end || *p < '0' || *p > '9') return false;
    auto r = std::from_chars(p, end, value);
    if (r.ec != std::errc() || static_cast<size_t>(r.ptr - p) > maxDigits) return false;
    p = r.ptr;
    return true;
  };
  auto colon = [&] { return p != end && *p++ == ':'; };
  // Nine digits of hours come to about 3.6e16 ticks, well within 64 bits.
  if (!number(hours, 9) || !colon() || !number(minutes, 2) || !colon() || !number(seconds, 2)) return false;
  if (minutes > 59 || seconds > 59) return false;
  std::int64_t fraction = 0;
  if (p != end) {
    if (*p++ != '.') return false;
    std::int64_t scale = kTicksPerSecond / 10;
    // The weight runs 1000, 100, 10, 1 and then 0, so later digits are still checked but add
    // nothing: ".12345" gives 1234 ticks.
    for (; p != end; ++p, scale /= 10) {
      if (*p < '0' || *p > '9') return false;
      fraction += (*p - '0') * scale;
    }
  }
  std::int64_t total = ((hours * 60 + minutes) * 60 + seconds) * kTicksPerSecond + fraction;
  ticks = negative ? -total : total;
  return true;
}

}  // namespace vindra
