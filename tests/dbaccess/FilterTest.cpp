/*
 * Applies filter texts to a seven-row table and compares the IDs of the rows left in view. The
 * shared fixture fills the table afresh for each test, and Ids sets a text, switches filtering on
 * and reads the view back. Tables of cases cover texts that match and texts that are refused;
 * separate tests cover index order, letter case, quoting of names and values, very long or deeply
 * nested conditions and random texts. Setting a text while filtering is off does not judge it: a
 * bad one is refused when filtering is switched on, so the tests clear the flag before setting a
 * text whose error they expect from the switch.
 */
#include <gtest/gtest.h>

#include "dbaccess/DataSet.h"
#include "dbaccess/DataSetError.h"
#include "dbaccess/FilterExpression.h"
#include "tests/dbaccess/DataSetBuilder.h"

namespace vindra {
namespace {

using test::Null;
using Texts = std::vector<std::string>;

class FilteredDataSet : public ::testing::Test {
 protected:
  // Each row is there for a distinction: North and north differ in letter case only, row 4 has an
  // empty CITY where row 5 has Null, O'Hara needs its quote doubled in a filter, and row 2 has no
  // date. Dates are given as day numbers, 45000 being 15.03.2023.
  void SetUp() override {
    test::FillDataSet(ds,
                      {{"ID", tFieldType::Integer}, {"REGION", tFieldType::Text}, {"CITY", tFieldType::Text},
                       {"D", tFieldType::Date}},
                      {{"1", "North", "Oslo", "45000"},
                       {"2", "north", "Bergen", Null},
                       {"3", "South", "Rome", "45000"},
                       {"4", "South", "", "45001"},
                       {"5", "South", Null, "45000"},
                       {"6", "West", "O'Hara", "0"},
                       {"7", "North", "Bergen", "45000"}});
  }
  // Filtering goes off first so that SetFilter only stores the text. With filtering on, the setter
  // itself would parse it, and a bad text would fail there.
  Texts Ids(const std::string& filter) {
    ds.SetFiltered(false);
    ds.SetFilter(filter);
    ds.SetFiltered(true);
    return test::ViewTexts(ds, "ID");
  }
  tDataSet ds;
};

struct FilterCase {
  const char* filter;
  // In view order, so a right set of rows in a wrong order fails too.
  Texts ids;
};

// GoogleTest prints a parameter through this operator; without it a failure would show the bytes
// of the struct.
std::ostream& operator<<(std::ostream& os, const FilterCase& c) { return os << c.filter; }

class FilterPasses : public FilteredDataSet, public ::testing::WithParamInterface<FilterCase> {};

TEST_P(FilterPasses, ExactlyTheMatchingRows) { EXPECT_EQ(Ids(GetParam().filter), GetParam().ids); }

// The pair '7' and '07' shows that a number column is compared as text, while the date case shows
// that the text compared is the displayed date, not the stored day number.
INSTANTIATE_TEST_SUITE_P(
    Expressions, FilterPasses,
    ::testing::Values(
        // Letter case counts: (north, Bergen) does not pass.
        FilterCase{"([CITY] = 'Bergen') and ([REGION] = 'North')", {"7"}},
        FilterCase{"(([CITY] = '') or ([CITY] is NULL)) and ([REGION] = 'South')", {"4", "5"}},
        FilterCase{"([CITY] = 'O''Hara')", {"6"}},
        FilterCase{"[CITY] = 'Berg'", {}},  // whole values only
        FilterCase{"[city] = 'Rome' OR [ID] = '1'", {"1", "3"}},
        FilterCase{"[ID] = '7'", {"7"}},
        FilterCase{"[ID] = '07'", {}},  // the cell's text is "7"
        FilterCase{"[D] = '15.03.2023'", {"1", "3", "5", "7"}},
        FilterCase{"[D] is null", {"2"}},
        FilterCase{"REGION = 'West' or (REGION = 'North' and CITY = 'Oslo')", {"1", "6"}}));

struct BadFilter {
  const char* filter;
};

std::ostream& operator<<(std::ostream& os, const BadFilter& c) { return os << c.filter; }

class FilterRefuses : public FilteredDataSet, public ::testing::WithParamInterface<BadFilter> {};

TEST_P(FilterRefuses, WithAnErrorAndTheViewUnchanged) {
  // A good filter is on first, leaving rows 3, 4 and 5, so that a refused SetFilter has a text and
  // a view to preserve.
  Ids("[REGION] = 'South'");
  EXPECT_THROW(ds.SetFilter(GetParam().filter), tDataSetError);
  EXPECT_EQ(ds.Filter(), "[REGION] = 'South'");
  EXPECT_EQ(test::ViewTexts(ds, "ID"), (Texts{"3", "4", "5"}));
  // Switching a bad text on is refused too, leaving filtering off.
  ds.SetFiltered(false);
  ds.SetFilter(GetParam().filter);
  EXPECT_THROW(ds.SetFiltered(true), tDataSetError);
  EXPECT_FALSE(ds.Filtered());
  EXPECT_EQ(ds.RecordCount(), 7u);
}

// In turn: a quote, a name bracket and a parenthesis left open, an unknown column, a missing
// operator, a join with nothing after it, "is" without NULL, a parenthesis too many, and
// characters after a complete condition.
INSTANTIATE_TEST_SUITE_P(Texts, FilterRefuses,
                         ::testing::Values(BadFilter{"[CITY] = 'Oslo"}, BadFilter{"[CITY = 'Oslo'"},
                                           BadFilter{"([CITY] = 'Oslo'"}, BadFilter{"[NOPE] = 'x'"},
                                           BadFilter{"[CITY] 'Oslo'"}, BadFilter{"[CITY] = 'a' and"},
                                           BadFilter{"[CITY] is 'x'"}, BadFilter{"[CITY] = 'a')"},
                                           BadFilter{"[CITY] = 'a' # 1"}));

TEST_F(FilteredDataSet, FilterKeepsTheIndexOrder) {
  ds.AddIndex({"Index", "CITY", true});
  ds.SetIndexName("Index");
  EXPECT_EQ(Ids("[REGION] = 'North' or [REGION] = 'north'"), (Texts{"1", "2", "7"}));
  ds.SetFiltered(false);
  // CITY descending with Null first: Null (5), Rome (3), Oslo (1), O'Hara (6), the two Bergen rows
  // in table order (2, 7), and the empty text last (4).
  EXPECT_EQ(test::ViewTexts(ds, "ID"), (Texts{"5", "3", "1", "6", "2", "7", "4"}));
}

TEST_F(FilteredDataSet, EmptyFilterTextShowsEveryRow) { EXPECT_EQ(Ids("").size(), 7u); }

// Without regard to letter case "=" folds both sides as the code page does, and still matches
// whole values only; other types compare their text the same way.
TEST_F(FilteredDataSet, CaseInsensitiveOptionFoldsLetterCase) {
  struct Case {
    const char* filter;
    Texts ids;
  };
  ds.SetFilterOptions(foCaseInsensitive);
  for (const Case& c : {Case{"([CITY] = 'BERGEN') and ([REGION] = 'North')", {"2", "7"}},
                        {"[REGION] = 'nort'", {}},
                        {"([CITY] = '') or ([CITY] is NULL)", {"4", "5"}},
                        {"[CITY] = ''", {"4"}},
                        {"[CITY] = 'o''hara'", {"6"}},
                        {"[D] = '15.03.2023'", {"1", "3", "5", "7"}},
                        {"[ID] = '7'", {"7"}}}) {
    EXPECT_EQ(Ids(c.filter), c.ids) << c.filter;
  }
  // Changing the options while filtering is on filters anew.
  Ids("[REGION] = 'north'");
  // The view must follow without SetFiltered being called again: exact comparison leaves row 2
  // alone, and folding brings back 1 and 7.
  ds.SetFilterOptions(0);
  EXPECT_EQ(test::ViewTexts(ds, "ID"), (Texts{"2"}));
  ds.SetFilterOptions(foCaseInsensitive);
  EXPECT_EQ(test::ViewTexts(ds, "ID"), (Texts{"1", "2", "7"}));
}

TEST(FilterText, WrittenNamesAndValuesReadBackAndCyrillicFolds) {
  tDataSet ds;
  const std::string odd = "A]B [x]";  // a result column may be called anything
  test::FillDataSet(ds, {{odd, tFieldType::Text}, {"N", tFieldType::Text}},
                    {{"\xC5\xEB\xFC", "1"}, {"\xE5\xCB\xDC", "2"}, {"\xA8\xEB", "3"}, {"\xB8\xCB", "4"},
                     {"\xC5\xEB", "5"}, {"'", "6"}});
  auto ids = [&ds](const std::string& filter) {
    ds.SetFiltered(false);
    ds.SetFilter(filter);
    ds.SetFiltered(true);
    return test::ViewTexts(ds, "N");
  };
  // Each "]" of the name is doubled and one more closes it, so the name's final "]" ends up as
  // three.
  EXPECT_EQ(FilterFieldName(odd), "[A]]B [x]]]");
  EXPECT_EQ(FilterQuotedText("O'Hara''"), "'O''Hara'''''");
  ds.SetFilterOptions(foCaseInsensitive);
  // Ель and еЛЬ are one word; Ёл and ёЛ fold together and apart from Ел.
  EXPECT_EQ(ids(FilterFieldName(odd) + " = " + FilterQuotedText("\xE5\xEB\xFC")), (Texts{"1", "2"}));
  // In Windows-1251 Ё and ё (A8, B8) lie 16 apart, while the other letters here lie 32 apart, so
  // folding by one fixed distance would miss this pair.
  EXPECT_EQ(ids(FilterFieldName(odd) + " = " + FilterQuotedText("\xB8\xEB")), (Texts{"3", "4"}));
  EXPECT_EQ(ids(FilterFieldName(odd) + " = " + FilterQuotedText("'")), (Texts{"6"}));
}

// A long list of conditions used to become a chain of pairs as deep as the list, which
// overflowed the stack when evaluated and destroyed.
TEST_F(FilteredDataSet, AnyNumberOfJoinedConditionsFilters) {
  std::string anyOf = "[ID] = '3'", allOf = "[REGION] = 'North'";
  for (int i = 0; i < 100000; ++i) {
    anyOf += " or [CITY] = 'Oslo'";
    allOf += " and [CITY] = 'Bergen'";
  }
  // Oslo adds row 1 to row 3 however often it is repeated; below, North and Bergen together leave
  // row 7.
  EXPECT_EQ(Ids(anyOf), (Texts{"1", "3"}));
  EXPECT_EQ(Ids(allOf), (Texts{"7"}));
}

TEST_F(FilteredDataSet, BracketsNestUpToTheLimitAndDeeperIsRefused) {
  auto nested = [](int depth) {
    return std::string(depth, '(') + "[CITY] = 'Rome' or ID = '6'" + std::string(depth, ')');
  };
  EXPECT_EQ(Ids(nested(kMaxFilterNesting)), (Texts{"3", "6"}));
  // One level too many tests the limit itself; 100000 levels must end in the same error rather
  // than exhaust the stack.
  for (int depth : {kMaxFilterNesting + 1, 100000}) {
    ds.SetFiltered(false);
    ds.SetFilter(nested(depth));
    EXPECT_THROW(ds.SetFiltered(true), tDataSetError) << depth;
  }
}

}  // namespace
}  // namespace vindra

namespace vindra {
namespace {

// Conditions joined at random, half of them with a stray piece put in somewhere: each text
// either parses or is refused with tDataSetError, never anything else (the sanitizers watch
// the rest).
TEST_F(FilteredDataSet, AnyTextParsesOrIsRefusedCleanly) {
  const std::vector<std::string> conditions = {"[CITY] = 'Oslo'", "ID is NULL", "([REGION] = 'O''Hara')",
                                               "region='North'"};
  const std::vector<std::string> joins = {" and ", " or ", " AND "};
  const std::vector<std::string> strays = {"[REGION", "=", "'O''H", "''", "is", "NULL", "(", ")", "]", "'",
                                           "\x01", "\xC0", "[]", "==", "and"};
  std::uint32_t seed = 12345;
  // A linear congruential generator with a fixed seed, wrapping modulo 2^32. The shift drops the
  // low bits, which repeat after very few steps: the lowest one merely alternates, and "next() %
  // 2" would alternate with it.
  auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 8; };
  auto text = [&] {
    std::string t = conditions[next() % conditions.size()];
    for (int n = next() % 4; n > 0; --n) t += joins[next() % joins.size()] + conditions[next() % conditions.size()];
    // The extra 1 lets the stray piece land after the last character as well.
    if (next() % 2) t.insert(next() % (t.size() + 1), strays[next() % strays.size()]);
    return t;
  };
  int parsed = 0, refused = 0;
  for (int i = 0; i < 5000; ++i) {
    ds.SetFiltered(false);
    // Outside the try on purpose: with filtering off the text is only stored, so an exception here
    // fails the test.
    ds.SetFilter(text());
    try {
      ds.SetFiltered(true);
      ++parsed;
      EXPECT_LE(ds.RecordCount(), 7u);
    } catch (const tDataSetError&) {
      ++refused;
      EXPECT_FALSE(ds.Filtered());
    }
  }
  // Both outcomes must occur, or the loop would prove nothing about one of them.
  EXPECT_GT(parsed, 0);
  EXPECT_GT(refused, 0);
}

}  // namespace
}  // namespace vindra
