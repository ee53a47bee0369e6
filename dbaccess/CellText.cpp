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

void AppendTwoDigits(int v, std::string& out) {
  out.push_back(static_cast<char>('0' + v / 10));
  out.push_back(static_cast<char>('0' + v % 10));
}

std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

}  // namespace

// Civil-calendar arithmetic on eras of 400 years, counted from 1 March so leap days come last.
std::int64_t DaysFromCivil(const CivilDate& date) {
  std::int64_t y = date.year - (date.month <= 2 ? 1 : 0);
  std::int64_t era = FloorDiv(y, 400);
  std::int64_t yearOfEra = y - era * 400;
  std::int64_t monthFromMarch = (date.month + 9) % 12;
  std::int64_t dayOfYear = (153 * monthFromMarch + 2) / 5 + date.day - 1;
  std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + dayOfEra - kEpochShift;
}

CivilDate CivilFromDays(std::int64_t days) {
  std::int64_t z = days + kEpochShift;
  std::int64_t era = FloorDiv(z, 146097);
  std::int64_t dayOfEra = z - era * 146097;
  std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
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
  for (std::ptrdiff_t pad = 4 - (r.ptr - buf); pad > 0; --pad) out.push_back('0');
  out.append(buf, r.ptr);
}

void AppendTimeText(std::int64_t ticks, std::string& out) {
  std::int64_t seconds = ticks / kTicksPerSecond;
  AppendTwoDigits(static_cast<int>(seconds / 3600 % 24), out);
  out.push_back(':');
  AppendTwoDigits(static_cast<int>(seconds / 60 % 60), out);
  out.push_back(':');
  AppendTwoDigits(static_cast<int>(seconds % 60), out);
}

void AppendDateTimeText(std::int64_t stamp, std::string& out) {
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
  bool plain = magnitude == 0 || (magnitude >= 1e-5 && magnitude < 1e15);
  auto r = plain ? std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed)
                 : std::to_chars(buf, buf + sizeof buf, value);
  out.append(buf, r.ptr);
}

bool ParseScaledDecimal(std::string_view text, int scale, std::int64_t& scaled) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  if (text.empty()) return false;
  bool negative = text.front() == '-';
  std::string_view rest = (negative || text.front() == '+') ? text.substr(1) : text;
  // The common form: digits, an optional point and digits. Anything else goes through double.
  std::uint64_t value = 0;
  int fractionDigits = 0;
  bool seenPoint = false, roundUp = false, anyDigit = false, simple = true;
  auto accumulate = [&value](char c) {
    if (value > (std::numeric_limits<std::uint64_t>::max() - 9) / 10) return false;
    value = value * 10 + static_cast<unsigned>(c - '0');
    return true;
  };
  for (char c : rest) {
    if (c == '.' && !seenPoint) { seenPoint = true; continue; }
    if (c < '0' || c > '9') { simple = false; break; }
    anyDigit = true;
    if (!seenPoint) {
      if (!accumulate(c)) return false;
    } else if (fractionDigits < scale) {
      if (!accumulate(c)) return false;
      ++fractionDigits;
    } else if (fractionDigits == scale) {
      roundUp = c >= '5';  // the first dropped digit decides; the rest are dropped
      ++fractionDigits;
    }
  }
  if (simple && anyDigit) {
    for (int f = std::min(fractionDigits, scale); f < scale; ++f) {
      if (value > std::numeric_limits<std::uint64_t>::max() / 10) return false;
      value *= 10;
    }
    if (roundUp) ++value;
    if (value > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return false;
    scaled = negative ? -static_cast<std::int64_t>(value) : static_cast<std::int64_t>(value);
    return true;
  }
  std::string copy(text);
  char* end = nullptr;
  double d = std::strtod(copy.c_str(), &end);
  if (end != copy.c_str() + copy.size() || !std::isfinite(d)) return false;
  double s = std::round(d * std::pow(10.0, scale));
  if (std::fabs(s) >= 9.2e18) return false;
  scaled = static_cast<std::int64_t>(s);
  return true;
}

}  // namespace vindra
