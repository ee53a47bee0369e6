#include <gtest/gtest.h>

#include "dbaccess/CellText.h"
#include "dbaccess/Column.h"

namespace vindra {
namespace {

TEST(CivilDays, RoundTripsEveryDayOverFourCenturies) {
  // 1 January 1700 .. 31 December 2100 covers the century rules (1700, 1800, 1900 not leap; 2000 leap).
  std::int64_t first = DaysFromCivil({1700, 1, 1}), last = DaysFromCivil({2100, 12, 31});
  CivilDate previous = CivilFromDays(first - 1);
  for (std::int64_t d = first; d <= last; ++d) {
    CivilDate c = CivilFromDays(d);
    ASSERT_EQ(DaysFromCivil(c), d);
    bool nextDay = c.day == previous.day + 1 && c.month == previous.month && c.year == previous.year;
    bool nextMonth = c.day == 1 && (c.month == previous.month + 1 || (c.month == 1 && c.year == previous.year + 1));
    ASSERT_TRUE(nextDay || nextMonth) << c.year << "-" << c.month << "-" << c.day;
    previous = c;
  }
  EXPECT_EQ(DaysFromCivil({1899, 12, 30}), 0);
  EXPECT_EQ(DaysFromCivil({1900, 3, 1}), 61);  // 1900 has no 29 February
  EXPECT_EQ(DaysFromCivil({2000, 2, 29}) + 1, DaysFromCivil({2000, 3, 1}));
}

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
                      CellCase{tFieldType::DateTime, 0, k2024_03_05 * kDay + 7 * 3600 * kTicksPerSecond, 0,
                               "05.03.2024 07:00:00"},
                      CellCase{tFieldType::DateTime, 0, k2024_03_05 * kDay, 0, "05.03.2024"},
                      CellCase{tFieldType::DateTime, 0, -1 * kDay + 3600 * kTicksPerSecond, 0, "29.12.1899 01:00:00"},
                      CellCase{tFieldType::Boolean, 0, 1, 0, "True"},
                      CellCase{tFieldType::Boolean, 0, 0, 0, "False"}));

struct DecimalCase {
  const char* text;
  int scale;
  bool ok;
  std::int64_t scaled;
};

std::ostream& operator<<(std::ostream& os, const DecimalCase& c) { return os << c.text; }

class ScaledDecimal : public ::testing::TestWithParam<DecimalCase> {};

TEST_P(ScaledDecimal, ParsesAndRounds) {
  const DecimalCase& c = GetParam();
  std::int64_t scaled = 0;
  ASSERT_EQ(ParseScaledDecimal(c.text, c.scale, scaled), c.ok) << c.text;
  if (c.ok) {
    EXPECT_EQ(scaled, c.scaled) << c.text;
  }
}

INSTANTIATE_TEST_SUITE_P(Texts, ScaledDecimal,
                         ::testing::Values(DecimalCase{"12.5", 2, true, 1250}, DecimalCase{"-0.005", 2, true, -1},
                                           DecimalCase{"7", 3, true, 7000}, DecimalCase{"1.2345", 2, true, 123},
                                           DecimalCase{"1e3", 1, true, 10000}, DecimalCase{"", 2, false, 0},
                                           DecimalCase{"abc", 2, false, 0},
                                           DecimalCase{"99999999999999999999", 0, false, 0}));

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
