/*
 * Checks how stored cell values turn into the text a user sees and how texts are read back into
 * stored values. Dates are kept as day numbers, times as ticks and decimals as integers scaled by
 * a power of ten. Several tests go full circle: a text is read, its value is shown again and the
 * result is compared with a literal. The last tests fill columns cell by cell, mixing in nulls and
 * cells held as text.
 */
#include <gtest/gtest.h>

#include <charconv>
#include <cstdint>
#include <cstdlib>

#include "dbaccess/CellText.h"
#include "dbaccess/Column.h"

namespace vindra {
namespace {

// Checks for each day that its date converts back to the same number and that it follows the date
// before it. The round trip alone would also pass for two functions that share one mistake.
TEST(CivilDays, RoundTripsEveryDayOverFourCenturies) {
  // 1 January 1700 .. 31 December 2100 covers the century rules (1700, 1800, 1900 not leap; 2000 leap).
  std::int64_t first = DaysFromCivil({1700, 1, 1}), last = DaysFromCivil({2100, 12, 31});
  // The walk needs a predecessor for its first day: 31 December 1699, from which 1 January 1700
  // follows by the year branch of nextMonth.
  CivilDate previous = CivilFromDays(first - 1);
  for (std::int64_t d = first; d <= last; ++d) {
    CivilDate c = CivilFromDays(d);
    ASSERT_EQ(DaysFromCivil(c), d);
    bool nextDay = c.day == previous.day + 1 && c.month == previous.month && c.year == previous.year;
    bool nextMonth = c.day == 1 && (c.month == previous.month + 1 || (c.month == 1 && c.year == previous.year + 1));
    ASSERT_TRUE(nextDay || nextMonth) << c.year << "-" << c.month << "-" << c.day;
    previous = c;
  }
  // Day 0 is 30 December 1899, so 1 January 1900 is 2, 28 February is 60 and 1 March is 61.
  EXPECT_EQ(DaysFromCivil({1899, 12, 30}), 0);
  EXPECT_EQ(DaysFromCivil({1900, 3, 1}), 61);  // 1900 has no 29 February
  EXPECT_EQ(DaysFromCivil({2000, 2, 29}) + 1, DaysFromCivil({2000, 3, 1}));
}

// One cell and the text it must show. Float cells take their value from real, the other types from
// number.
struct CellCase {
  tFieldType type;
  int scale;
  std::int64_t number;
  double real;
  const char* expected;
};

std::ostream& operator<<(std::ostream& os, const CellCase& c) { return os << c.expected; }

class CellTextOf : public ::testing::TestWithParam<CellCase> {};

TEST_P(CellTextOf, ReadsAsAUserExpects) {
  const CellCase& c = GetParam();
  tColumn column(c.type, c.scale);
  if (c.type == tFieldType::Float) column.AppendFloat(c.real);
  else column.AppendNumber(c.number);
  EXPECT_EQ(column.CellText(0), c.expected);
}

const std::int64_t kDay = kTicksPerDay;
const std::int64_t k2024_03_05 = DaysFromCivil({2024, 3, 5});

// The smallest integer is written as a subtraction because its digits do not fit a signed 64-bit
// literal. A decimal of -5 with scale 2 keeps its sign although the whole part is zero: -0.05.
// Ticks short of a full second are dropped, so 13:04:05 plus 9999 ticks shows no more. A date-time
// before day 0 splits downwards: -1 day plus one hour is 01:00:00 on 29.12.1899, not a negative
// time on day 0. At midnight only the date shows.
INSTANTIATE_TEST_SUITE_P(
    Types, CellTextOf,
    ::testing::Values(CellCase{tFieldType::Integer, 0, -9223372036854775807 - 1, 0, "-9223372036854775808"},
                      CellCase{tFieldType::Decimal, 2, 12345, 0, "123.45"},
                      CellCase{tFieldType::Decimal, 2, -5, 0, "-0.05"},
                      CellCase{tFieldType::Decimal, 4, 0, 0, "0.0000"},
                      CellCase{tFieldType::Decimal, 3, -9223372036854775807 - 1, 0, "-9223372036854775.808"},
                      CellCase{tFieldType::Float, 0, 0, 0.1, "0.1"},
                      CellCase{tFieldType::Float, 0, 0, 123456789.25, "123456789.25"},
                      CellCase{tFieldType::Float, 0, 0, -0.00012, "-0.00012"},
                      CellCase{tFieldType::Float, 0, 0, 1e20, "1e+20"},
                      CellCase{tFieldType::Date, 0, k2024_03_05, 0, "05.03.2024"},
                      CellCase{tFieldType::Date, 0, DaysFromCivil({812, 1, 2}), 0, "02.01.0812"},
                      CellCase{tFieldType::Time, 0, (13 * 3600 + 4 * 60 + 5) * kTicksPerSecond + 9999, 0, "13:04:05"},
                      CellCase{tFieldType::Time, 0, -(838 * 3600 + 59 * 60 + 59) * kTicksPerSecond, 0, "-838:59:59"},
                      CellCase{tFieldType::DateTime, 0, k2024_03_05 * kDay + 7 * 3600 * kTicksPerSecond, 0,
                               "05.03.2024 07:00:00"},
                      CellCase{tFieldType::DateTime, 0, k2024_03_05 * kDay, 0, "05.03.2024"},
                      CellCase{tFieldType::DateTime, 0, -1 * kDay + 3600 * kTicksPerSecond, 0, "29.12.1899 01:00:00"},
                      CellCase{tFieldType::Boolean, 0, 1, 0, "True"},
                      CellCase{tFieldType::Boolean, 0, 0, 0, "False"}));

// One text with its normalised form and, where fits is true, the integer it scales to. When plain
// is null, neither fits nor scaled is looked at.
struct DecimalCase {
  const char* text;
  int scale;
  const char* plain;  // nullptr: no decimal number
  bool fits;          // in a 64-bit integer scaled by 10^scale
  std::int64_t scaled;
};

std::ostream& operator<<(std::ostream& os, const DecimalCase& c) { return os << c.text; }

class DecimalText : public ::testing::TestWithParam<DecimalCase> {};

// Decimals are kept exactly: a value with more digits than the column's scale or beyond 64 bits
// keeps its digits as text, and only zeros beyond the scale are dropped.
TEST_P(DecimalText, IsKeptExactly) {
  const DecimalCase& c = GetParam();
  std::string plain;
  ASSERT_EQ(PlainDecimalText(c.text, c.scale, plain), c.plain != nullptr) << c.text;
  if (!c.plain) return;
  EXPECT_EQ(plain, c.plain) << c.text;
  std::int64_t scaled = 0;
  // The second step starts from the normalised text, not from the input: +0012.3400000 becomes
  // 12.34, then 1234, and is shown as 12.34 again.
  ASSERT_EQ(ScaledFromPlainDecimal(plain, c.scale, scaled), c.fits) << c.text;
  if (c.fits) {
    EXPECT_EQ(scaled, c.scaled) << c.text;
    std::string shown;
    AppendDecimalText(scaled, c.scale, shown);
    EXPECT_EQ(shown, c.plain) << "a fitting value shows as its plain text";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Texts, DecimalText,
    ::testing::Values(DecimalCase{"12.5", 2, "12.50", true, 1250}, DecimalCase{"-0.005", 2, "-0.005", false, 0},
                      DecimalCase{"7", 3, "7.000", true, 7000}, DecimalCase{"1.2345", 2, "1.2345", false, 0},
                      DecimalCase{"+0012.3400000", 2, "12.34", true, 1234}, DecimalCase{"-0.000", 1, "0.0", true, 0},
                      DecimalCase{"1e3", 1, "1000.0", true, 10000}, DecimalCase{"1.5E-12", 6, "0.0000000000015", false, 0},
                      DecimalCase{"0.000000000001", 6, "0.000000000001", false, 0},
                      DecimalCase{"1179.1844671557372459", 6, "1179.1844671557372459", false, 0},
                      DecimalCase{"1000000000.5000000000", 10, "1000000000.5000000000", false, 0},
                      DecimalCase{"9223372036854775807", 0, "9223372036854775807", true, INT64_MAX},
                      DecimalCase{"-9223372036854775808", 0, "-9223372036854775808", true, INT64_MIN},
                      DecimalCase{"18446744073709551615", 0, "18446744073709551615", false, 0},
                      DecimalCase{"99999999999999999999999999999999999999", 0, "99999999999999999999999999999999999999",
                                  false, 0},
                      DecimalCase{"", 2, nullptr, false, 0}, DecimalCase{"NaN", 2, nullptr, false, 0},
                      DecimalCase{"Infinity", 0, nullptr, false, 0}, DecimalCase{"1e99999", 0, nullptr, false, 0},
                      DecimalCase{"1.2.3", 0, nullptr, false, 0}, DecimalCase{"12abc", 0, nullptr, false, 0}));

// Sharing the name DecimalText with the parameterised suite is no clash, because that one is
// registered as Texts/DecimalText.
TEST(DecimalText, PlainTextsCompareByValue) {
  // Ascending, each pair of neighbours strictly ordered.
  const std::vector<std::string> ascending = {"-100000000000000000000.5", "-2.5", "-2.25", "-0.000000000001", "0",
                                              "0.000000000001", "0.5", "2", "2.25", "10", "1000000000.5000000000",
                                              "18446744073709551615"};
  // Each pair is compared both ways round, so a comparison that answered "less" every time would
  // fail. Character order would fail too, since it puts 10 before 2.25.
  for (size_t i = 0; i + 1 < ascending.size(); ++i) {
    EXPECT_LT(ComparePlainDecimals(ascending[i], ascending[i + 1]), 0) << ascending[i] << " < " << ascending[i + 1];
    EXPECT_GT(ComparePlainDecimals(ascending[i + 1], ascending[i]), 0) << ascending[i + 1] << " > " << ascending[i];
  }
  EXPECT_EQ(ComparePlainDecimals("2.50", "2.5"), 0);
  EXPECT_EQ(ComparePlainDecimals("-2.50", "-2.5000"), 0);
}

TEST(TimeText, DurationsBeyondADayReadAndShowAllTheirHours) {
  struct Case {
    const char* text;
    const char* shown;  // nullptr: no time
  };
  // The first element names Case so that the type of the list can be deduced. Hours may exceed 23,
  // but a minute of 60 is refused. Fractions are cut towards zero: -838:59:59.500 shows as
  // -838:59:59, not as -839:00:00.
  for (const Case& c : {Case{"12:34:56", "12:34:56"}, {"23:59:58.1234", "23:59:58"}, {"123:45:00", "123:45:00"},
                        {"-838:59:59", "-838:59:59"}, {"-838:59:59.500", "-838:59:59"}, {"00:00:00", "00:00:00"},
                        {"1:02:03", "01:02:03"}, {"12:60:00", nullptr}, {"12:3x:00", nullptr}, {"12:-3:00", nullptr},
                        {"", nullptr}, {"12:34", nullptr}, {"12:34:56 ", nullptr}}) {
    std::int64_t ticks = 0;
    ASSERT_EQ(ParseTimeText(c.text, ticks), c.shown != nullptr) << c.text;
    if (!c.shown) continue;
    std::string shown;
    AppendTimeText(ticks, shown);
    EXPECT_EQ(shown, c.shown) << c.text;
  }
}

TEST(DateText, OnlyDaysOfTheCalendarRead) {
  struct Case {
    const char* text;
    bool withTime;
    const char* shown;  // nullptr: no date
  };
  // The calendar decides, not only the shape: 2024-02-29 reads and 2023-02-29 does not. A date
  // alone is accepted where a time is allowed and then shows without one, while hour 24 or missing
  // seconds are refused.
  for (const Case& c : {Case{"2024-02-29", false, "29.02.2024"}, {"0812-01-02", false, "02.01.0812"},
                        {"2001-02-03 04:05:06", true, "03.02.2001 04:05:06"},
                        {"2001-02-03T04:05:06.789", true, "03.02.2001 04:05:06"}, {"2001-02-03", true, "03.02.2001"},
                        {"0000-00-00", false, nullptr}, {"2024-02-00", false, nullptr}, {"2023-02-29", false, nullptr},
                        {"2024-13-01", false, nullptr}, {"infinity", false, nullptr}, {"4713-01-01 BC", false, nullptr},
                        {"2024-02-29 24:00:00", true, nullptr}, {"2024-02-29 12:00", true, nullptr},
                        {"2024-2-29", false, nullptr}}) {
    std::int64_t value = 0;
    const bool read = c.withTime ? ParseDateTimeText(c.text, value) : ParseDateText(c.text, value);
    ASSERT_EQ(read, c.shown != nullptr) << c.text;
    if (!c.shown) continue;
    std::string shown;
    if (c.withTime) AppendDateTimeText(value, shown);
    else AppendDateText(value, shown);
    EXPECT_EQ(shown, c.shown) << c.text;
  }
}

TEST(FloatText, ASingleShowsItsOwnShortestText) {
  // Converting 0.1f straight to double would show as 0.10000000149011612, digits that the single
  // does not need. WidenFloat has to give a double that shows as 0.1.
  for (float value : {3.4e38f, 3.14f, 0.1f, -1.17549435e-38f, 16777216.f}) {
    std::string shown, own;
    AppendFloatText(WidenFloat(value), shown);
    char buffer[32];
    // to_chars writes the shortest text that reads back as the same float and adds no terminating
    // zero, so the end is taken from ptr.
    own.assign(buffer, std::to_chars(buffer, buffer + sizeof buffer, value).ptr);
    EXPECT_EQ(std::strtod(shown.c_str(), nullptr), std::strtod(own.c_str(), nullptr)) << own;
    EXPECT_LE(shown.size(), own.size() + 2) << own << " shows as " << shown;  // "+" in an exponent, "." kept
  }
  std::string shown;
  AppendFloatText(WidenFloat(3.4e38f), shown);
  EXPECT_EQ(shown, "3.4e+38");
}

// 125 with scale 2 shows as 1.25, while a held text shows unchanged, even when it is no number.
// Being held as text belongs to the cell, not to the column.
TEST(Column, CellsHeldAsTextShowTheirText) {
  tColumn decimals(tFieldType::Decimal, 2);
  decimals.AppendNumber(125);
  decimals.AppendHeldText("123456789012345678901.25");
  decimals.AppendNull();
  decimals.AppendHeldText("NaN");
  EXPECT_EQ(decimals.CellText(0), "1.25");
  EXPECT_EQ(decimals.CellText(1), "123456789012345678901.25");
  EXPECT_EQ(decimals.CellText(2), "");
  EXPECT_EQ(decimals.CellText(3), "NaN");
  EXPECT_FALSE(decimals.HeldAsText(0));
  EXPECT_TRUE(decimals.HeldAsText(3));
  tColumn binary(tFieldType::Blob, 0);
  binary.AppendNumber(0);
  binary.AppendNull();
  EXPECT_EQ(binary.CellText(0), "(BLOB)");
  EXPECT_EQ(binary.CellText(1), "");
}

// A null takes up a row of its own, so bc is still found at row 3 and not one row earlier.
TEST(Column, NullCellsKeepTheirRowsAligned) {
  tColumn text(tFieldType::Text, 0);
  text.AppendText("a");
  text.AppendNull();
  text.AppendText("");
  text.AppendText("bc");
  EXPECT_EQ(text.Text(0), "a");
  EXPECT_TRUE(text.IsNull(1));
  EXPECT_FALSE(text.IsNull(2));
  EXPECT_EQ(text.Text(2), "");
  EXPECT_EQ(text.Text(3), "bc");
  EXPECT_EQ(text.CellText(1), "");
}

}  // namespace
}  // namespace vindra
