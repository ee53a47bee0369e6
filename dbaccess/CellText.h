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
// A time beyond a day or below zero (a duration, as MariaDB's TIME holds) shows all its hours:
// "123:45:00", "-838:59:59".
void AppendDateText(std::int64_t days, std::string& out);
void AppendTimeText(std::int64_t ticks, std::string& out);
void AppendDateTimeText(std::int64_t stamp, std::string& out);
// A scaled integer with `scale` digits after the point: 12345 with scale 2 is "123.45".
void AppendDecimalText(std::int64_t scaled, int scale, std::string& out);
// The shortest text that reads back as the same number, without an exponent unless the
// magnitude is outside 1e-5 .. 1e15.
void AppendFloatText(double value, std::string& out);
void AppendIntegerText(std::int64_t value, std::string& out);

// A single-precision value as the double that its shortest text reads as: 3.4e38 and not
// 3.3999999521443642e+38, 3.14 and not 3.1400001.
double WidenFloat(float value);

// A decimal number written as text ("-12.5", "007", "+1.50", "1.5E-12") in its plain form,
// exactly, whatever its precision: an optional "-", the whole digits, and when `scale` > 0 or
// the number has a fraction, "." and at least `scale` digits after it (more only where the
// number has them: "0.000000000001" for scale 6). False when the text is no finite decimal
// number ("NaN", "Infinity", "", or an exponent beyond 10000).
bool PlainDecimalText(std::string_view text, int scale, std::string& plain);
// A plain decimal text (PlainDecimalText) as an integer scaled by 10^scale: false when it has
// more digits after the point than `scale` or does not fit in 64 bits.
bool ScaledFromPlainDecimal(std::string_view plain, int scale, std::int64_t& scaled);
// Orders two plain decimal texts by value: negative, 0 or positive.
int ComparePlainDecimals(std::string_view a, std::string_view b);

// A date as ISO text, "yyyy-mm-dd", to days; a date-time, "yyyy-mm-dd hh:mm:ss[.fraction]" (or
// with "T" between), to days * kTicksPerDay + ticks. False for any other text and for a day no
// calendar has ("0000-00-00", "2024-02-30", "infinity", "4713-01-01 BC").
bool ParseDateText(std::string_view text, std::int64_t& days);
bool ParseDateTimeText(std::string_view text, std::int64_t& stamp);
// A time of day or a duration as text, "[-]h:mm:ss[.fraction]" with any number of hours, to
// ticks (the fraction cut to 1/10000 s). False for any other text.
bool ParseTimeText(std::string_view text, std::int64_t& ticks);

}  // namespace vindra
