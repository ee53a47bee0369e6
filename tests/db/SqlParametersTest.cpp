/*
 * Checks RewriteNamedParameters, which turns each :Name in a statement into ? and lists the names
 * in order of appearance. A name used twice is listed twice, because each ? takes a value of its
 * own. A colon inside quotes or a comment, before a digit, or after an unclosed quote stays as it
 * is.
 */
#include <gtest/gtest.h>

#include "dbaccess/SqlParameters.h"

namespace vindra {
namespace {

struct RewriteCase {
  const char* sql;
  const char* positional;
  std::vector<std::string> names;
};

// gtest prints a failing case through this operator, so the report shows the statement and not raw
// bytes.
std::ostream& operator<<(std::ostream& os, const RewriteCase& c) { return os << c.sql; }

class NamedParameters : public ::testing::TestWithParam<RewriteCase> {};

TEST_P(NamedParameters, BecomePositional) {
  tPositionalSql result = RewriteNamedParameters(GetParam().sql);
  EXPECT_EQ(result.Sql, GetParam().positional);
  EXPECT_EQ(result.Names, GetParam().names);
}

INSTANTIATE_TEST_SUITE_P(
    Statements, NamedParameters,
    ::testing::Values(
        RewriteCase{"select * from t where a = :Param1 and b = :Param2", "select * from t where a = ? and b = ?",
                    {"Param1", "Param2"}},
        RewriteCase{"where a = :P or b = :P", "where a = ? or b = ?", {"P", "P"}},
        RewriteCase{"where a = ':P' and b = 'it''s :Q' and c = :R", "where a = ':P' and b = 'it''s :Q' and c = ?",
                    {"R"}},
        RewriteCase{"select \"x:Y\" from t -- :A\nwhere /* :B */ c=:C", "select \"x:Y\" from t -- :A\nwhere /* :B */ c=?",
                    {"C"}},
        RewriteCase{"select cast(x as time) from t where y = :Y_1$", "select cast(x as time) from t where y = ?",
                    {"Y_1$"}},
        RewriteCase{"select ':' || a from t where b = ? and c = :1", "select ':' || a from t where b = ? and c = :1",
                    {}},
        RewriteCase{"where a = 'open :X", "where a = 'open :X", {}}));

}  // namespace
}  // namespace vindra
