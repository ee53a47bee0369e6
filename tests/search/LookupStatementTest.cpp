// The markers of a dependent lookup's statement become bound parameters: the statement's text
// never holds a field's value, and a marker where no parameter can stand refuses the statement.
#include <gtest/gtest.h>

#include "base/TextList.h"
#include "dbaccess/SqlParameters.h"
#include "search/vdrLookupStatement.h"

namespace vindra {
namespace {

using Values = std::vector<std::pair<std::string, std::string>>;

struct BindCase {
  const char* sql;
  const char* boundSql;
  std::vector<std::string> params;  // name=value of the parameters made, in order
  tSqlDialect dialect = tSqlDialect::Standard;
};

class LookupMarkers : public ::testing::TestWithParam<BindCase> {};

TEST_P(LookupMarkers, BecomeParametersWithTheValuesTheTextWouldHaveHad) {
  const Values values = {{"Param1", "77"}, {"Param2", "Moscow"}};
  const tBoundLookup bound =
      BindLookupMarkers(GetParam().sql, values, tLiteralParameters::Bare, GetParam().dialect);
  EXPECT_EQ(bound.Sql, GetParam().boundSql);
  TextList params;
  params.SetCommaText(bound.ParamValues);
  EXPECT_EQ(params.Lines(), GetParam().params);
}

INSTANTIATE_TEST_SUITE_P(
    Statements, LookupMarkers,
    ::testing::Values(
        // Alone: one parameter per field, however often it stands, in any letter case.
        BindCase{"select * from C where R = (:Param1) or P = (:PARAM1)",
                 "select * from C where R = (:LookupParam1) or P = (:LookupParam1)", {"LookupParam1=77"}},
        // In literals: one parameter per literal, holding the literal's text.
        BindCase{"where R = '(:Param1)' and N like '%(:Param2)%' and X like '(:Param1)%'",
                 "where R = :LookupParam1 and N like :LookupParam2 and X like :LookupParam3",
                 {"LookupParam1=77", "LookupParam2=%Moscow%", "LookupParam3=77%"}},
        BindCase{"where K = '(:Param1)-(:param2)' || 'it''s'", "where K = :LookupParam1 || 'it''s'",
                 {"LookupParam1=77-Moscow"}},
        BindCase{"where K = 'it''s (:Param1)'", "where K = :LookupParam1", {"LookupParam1=it's 77"}},
        // Introducers go with their literal; a keyword against it keeps its place.
        BindCase{"where N = _WIN1251'(:Param2)' or N = N'(:Param2)'", "where N = :LookupParam1 or N = :LookupParam2",
                 {"LookupParam1=Moscow", "LookupParam2=Moscow"}},
        BindCase{"where N like'%(:Param2)'escape'\\'", "where N like :LookupParam1 escape'\\'", {"LookupParam1=%Moscow"}},
        // A typed literal's keyword takes only a quoted text: the parameter is cast to its type.
        BindCase{"where D = DATE '(:Param1)' or T >= timestamp'(:Param1) 00:00' or E.DATE = '(:Param1)'",
                 "where D = CAST(:LookupParam1 AS DATE) or T >= CAST(:LookupParam2 AS TIMESTAMP) or E.DATE = "
                 ":LookupParam3",
                 {"LookupParam1=77", "LookupParam2=77 00:00", "LookupParam3=77"}},
        // Comments, other names (in identifiers too) and unclosed literals stay as they are.
        BindCase{"select \"C_(:Param9)\", [(:Param3)] from T", "select \"C_(:Param9)\", [(:Param3)] from T", {}},
        BindCase{"select 1 -- (:Param1)\n/* (:Param2) */ from T where X = (:Param3) and Y = (:Param1",
                 "select 1 -- (:Param1)\n/* (:Param2) */ from T where X = (:Param3) and Y = (:Param1", {}},
        BindCase{"where X = '(:Param1)", "where X = '(:Param1)", {}},
        // A cast is no marker's colon; a dollar-quoted text is a literal; in PostgreSQL "[" is a
        // subscript, where a marker stands as in code.
        BindCase{"select X::text from T where X::text = (:Param1)",
                 "select X::text from T where X::text = (:LookupParam1)", {"LookupParam1=77"}},
        BindCase{"select A[(:Param1)] from T", "select A[(:LookupParam1)] from T", {"LookupParam1=77"},
                 tSqlDialect::PostgreSql},
        BindCase{"where N like $$%(:Param2)%$$ or N = $t$it's$t$", "where N like :LookupParam1 or N = $t$it's$t$",
                 {"LookupParam1=%Moscow%"}},
        // MySQL: a backslash escapes the quote after it, and "..." is a literal.
        BindCase{"where N <> 'O\\'Reilly' and R = (:Param1)", "where N <> 'O\\'Reilly' and R = (:LookupParam1)",
                 {"LookupParam1=77"}, tSqlDialect::MySql},
        BindCase{"where N like 'O\\'(:Param2)\\_%' or N = \"(:Param1)\\\"\"",
                 "where N like :LookupParam1 or N = :LookupParam2",
                 {"LookupParam1=O'Moscow\\_%", "LookupParam2=77\""}, tSqlDialect::MySql}));

TEST(LookupMarkers, AValueNeverChangesTheStatement) {
  for (const char* attempt : {"9' or '1'='1", "1); drop table T; --", "'", "\" or 1=1 --", "%", "(:Param1)"}) {
    const tBoundLookup bound =
        BindLookupMarkers("select * from C where R = '(:Param1)' or Q = (:Param1)", {{"Param1", attempt}});
    EXPECT_EQ(RewriteNamedParameters(bound.Sql).Sql, "select * from C where R = ? or Q = (?)") << attempt;
    TextList params;
    params.SetCommaText(bound.ParamValues);
    EXPECT_EQ(params.Value("LookupParam1"), attempt);
    EXPECT_EQ(params.Value("LookupParam2"), attempt);
  }
}

// A name cannot be a parameter: a marker inside a quoted identifier (as the dialect reads
// quotes) refuses the whole statement, whatever else it holds.
struct RefusedCase {
  const char* sql;
  const char* field;
  const char* identifier;
  tSqlDialect dialect = tSqlDialect::Standard;
};

class MarkerInIdentifier : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(MarkerInIdentifier, RefusesTheStatement) {
  const RefusedCase& c = GetParam();
  try {
    BindLookupMarkers(c.sql, {{"Param1", "NAME"}, {"Param2", "x"}}, tLiteralParameters::Bare, c.dialect);
    ADD_FAILURE() << "bound: " << c.sql;
  } catch (const tLookupMarkerRefused& refused) {
    EXPECT_EQ(refused.Marker().Field, c.field);
    EXPECT_EQ(refused.Marker().Identifier, c.identifier);
    EXPECT_NE(std::string(refused.what()).find(c.identifier), std::string::npos) << refused.what();
  }
  const std::vector<tMarkerInIdentifier> found = FindMarkersInIdentifiers(c.sql, {"Param1", "Param2"}, c.dialect);
  ASSERT_FALSE(found.empty());
  EXPECT_EQ(found.front().Field, c.field);
}

INSTANTIATE_TEST_SUITE_P(
    Statements, MarkerInIdentifier,
    ::testing::Values(RefusedCase{"select ID, \"(:Param1)\" from V", "Param1", "\"(:Param1)\""},
                      RefusedCase{"select [C_(:param2)] from T where X = (:Param1)", "Param2", "[C_(:param2)]"},
                      RefusedCase{"select R, `(:Param1)` from T where N = '(:Param2)'", "Param1", "`(:Param1)`",
                                  tSqlDialect::MySql},
                      RefusedCase{"select \"A\"\"(:Param2)\" from T", "Param2", "\"A\"\"(:Param2)\"",
                                  tSqlDialect::PostgreSql}));

TEST(LookupMarkers, OnlyMarkersInsideClosedIdentifiersAreFound) {
  EXPECT_TRUE(FindMarkersInIdentifiers("where N = '(:Param1)' -- \"(:Param1)\"", {"Param1"}).empty());
  EXPECT_TRUE(FindMarkersInIdentifiers("where N = \"(:Param1)\"", {"Param1"}, tSqlDialect::MySql).empty());
  EXPECT_TRUE(FindMarkersInIdentifiers("select \"(:Param1)", {"Param1"}).empty());  // fails as written
  EXPECT_EQ(FindMarkersInIdentifiers("select \"(:Param1)\", [(:Param1)] from T", {"Param1"}).size(), 2u);
}

TEST(LookupMarkers, ForAServerThatTypesParametersByContextLiteralsKeepTheirType) {
  const tBoundLookup bound = BindLookupMarkers("where '(:Param1)' = '' or R = '(:Param1)' and N = (:Param1)",
                                               {{"Param1", "77"}}, tLiteralParameters::Typed);
  EXPECT_EQ(bound.Sql, "where CAST(:LookupParam1 AS VARCHAR(2)) = '' or R = CAST(:LookupParam2 AS VARCHAR(2)) and "
                       "N = (:LookupParam3)");
  EXPECT_EQ(BindLookupMarkers("where '(:Param1)' = ''", {{"Param1", ""}}, tLiteralParameters::Typed).Sql,
            "where CAST(:LookupParam1 AS VARCHAR(1)) = ''");
}

TEST(LookupMarkers, NamesOfTheStatementsOwnParametersAreNotTaken) {
  const tBoundLookup bound = BindLookupMarkers("where A = :LookupParam1 and B = (:Param1)", {{"Param1", "x"}});
  EXPECT_EQ(bound.Sql, "where A = :LookupParam1 and B = (:LookupParam_1)");
  EXPECT_EQ(bound.ParamValues, "LookupParam_1=x");
}

}  // namespace
}  // namespace vindra
