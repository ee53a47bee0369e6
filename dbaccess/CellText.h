#pragma once
// How the data set writes a cell as text: the forms a user of a Russian desktop reads.
// Dates are held as days since 30 December 1899; times as ticks of 1/10000 s since midnight;
// a date-time as days * kTicksPerDay + ticks.
#include <cstdint>
#include <string>

namespace vindra {

inline constexpr std::int64_t kTicksPerSecond = 10000;
inline constexpr std::int64_t kTicksPerDay = 86400 * kTicksPerSecond;

struct CivilDate {
  int year = 1899, month = 12, day = 30;
};

std::int64_t DaysFromCivil(const CivilDate& date);
CivilDate CivilFromDays(std::int64_t days);

// Each appends to `out`: "dd.mm.yyyy", "hh:nn:ss", "dd.mm.yyyy hh:nn:ss" (the date alone at midnight).
void AppendDateText(std::int64_t days, std::string& out);
void AppendTimeText(std::int64_t ticks, std::string& out);
void AppendDateTimeText(std::int64_t stamp, std::string& out);
// A scaled integer with `scale` digits after the point: 12345 with scale 2 is "123.45".
void AppendDecimalText(std::int64_t scaled, int scale, std::string& out);
// The shortest text that reads back as the same number, without an exponent unless the
// magnitude is outside 1e-5 .. 1e15.
void AppendFloatText(double value, std::string& out);
void AppendIntegerText(std::int64_t value, std::string& out);

// A decimal number as text ("-12.5", "3", "1e3") to a scaled integer, rounded half away from
// zero. False when the text is not a number or does not fit.
bool ParseScaledDecimal(std::string_view text, int scale, std::int64_t& scaled);

}  // namespace vindra
