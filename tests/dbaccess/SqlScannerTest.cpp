// The one reading of a statement: where its named parameters stand in each dialect, what the
// rewrite to positional markers makes of it, the optional lines, and the dialect an ADO
// connection string tells.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "dbaccess/AdoConnectionString.h"
#include "dbaccess/SqlParameters.h"
#include "dbaccess/SqlScanner.h"

namespace vindra {
namespace {

using D = tSqlDialect;

// A marker as the tests expect it, with its own copy of the name. The name leaves out the colon,
// but offset and length include it: in "where a = :P1" it is P1 at 10, length 3.
struct Marker {
  std::string name;
  size_t offset;
  size_t length;
  bool operator==(const Marker&) const = default;
};

// Failures print a marker in short form, such as ":P1@10+3".
std::ostream& operator<<(std::ostream& os, const Marker& m) {
  return os << ":" << m.name << "@" << m.offset << "+" << m.length;
}

struct ScanCase {
  // A label for the rule under test, which also becomes part of the test's name.
  const char* rule;
  D dialect;
  std::string sql;
  std::vector<Marker> markers;
  // The statement expected after the rewrite, equal to sql where no marker is found.
  std::string positional;
};

std::ostream& operator<<(std::ostream& os, const ScanCase& c) { return os << c.rule << ": " << c.sql; }

class SqlScanner : public ::testing::TestWithParam<ScanCase> {};

// Checks the search and the rewrite on the same text, so the two cannot come to disagree about
// what a marker is. The rewrite must also return the names in text order, one for each "?", since
// a positional value is matched by its place alone.
TEST_P(SqlScanner, FindsTheMarkersAndRewritesThem) {
  const ScanCase& c = GetParam();
  std::vector<Marker> found;
  for (const tNamedParameter& p : FindNamedParameters(c.sql, c.dialect))
    found.push_back({std::string(p.NameIn(c.sql)), p.Begin, p.End - p.Begin});
  EXPECT_EQ(found, c.markers);
  const tPositionalSql rewritten = RewriteNamedParameters(c.sql, c.dialect);
  EXPECT_EQ(rewritten.Sql, c.positional);
  std::vector<std::string> names;
  for (const Marker& m : c.markers) names.push_back(m.name);
  EXPECT_EQ(rewritten.Names, names);
}

// Offsets count the characters of the SQL, not of the C++ source, where a backslash is written
// twice. Two cases are worth tracing. In "x:::Y" the first two colons form a cast and the third,
// at 46, starts the marker Y. In 'O\'Reilly' MySQL reads one literal and finds :Param1 after it;
// the standard reading ends the literal at the backslash's quote, so the quote after Reilly opens
// a new one that never closes and swallows :Param1.
INSTANTIATE_TEST_SUITE_P(
    Rules, SqlScanner,
    ::testing::Values(
        // Markers: a letter, "_" or a byte above 127 after the colon, then digits and "$" too;
        // the colon after a character of a name, or before a digit, is none.
        ScanCase{"markers", D::Standard, "where a = :P1 and b = :p_2$ or c = :\xC8\xEC\xFF",
                 {{"P1", 10, 3}, {"p_2$", 22, 5}, {"\xC8\xEC\xFF", 35, 4}}, "where a = ? and b = ? or c = ?"},
        ScanCase{"no markers", D::Standard, "select 10:20, a:b, :1, : x from t", {},
                 "select 10:20, a:b, :1, : x from t"},
        // Literals: a doubled quote stays inside.
        ScanCase{"literal", D::Standard, "where a = 'it''s :X' and b = :Y", {{"Y", 29, 2}},
                 "where a = 'it''s :X' and b = ?"},
        ScanCase{"literal unclosed", D::Standard, "where a = 'open :X", {}, "where a = 'open :X"},
        // Quoted identifiers of every kind hold no marker.
        ScanCase{"identifier \"\"", D::Standard, "select \"a:B\"\"c:D\" from t where x = :E", {{"E", 35, 2}},
                 "select \"a:B\"\"c:D\" from t where x = ?"},
        ScanCase{"identifier []", D::Standard, "select [a:B]]:C] from [t:u] where x = :E", {{"E", 38, 2}},
                 "select [a:B]]:C] from [t:u] where x = ?"},
        ScanCase{"identifier ``", D::MySql, "select `a:B``:C` from t where x = :E", {{"E", 34, 2}},
                 "select `a:B``:C` from t where x = ?"},
        ScanCase{"identifier `` standard", D::Standard, "select `a:B` where x = :E", {{"E", 23, 2}},
                 "select `a:B` where x = ?"},
        // Comments: "--" to the end of its line, "/*" to "*/".
        ScanCase{"comments", D::Standard, "select 1 -- :A\nwhere /* :B\n */ c=:C /* :D", {{"C", 33, 2}},
                 "select 1 -- :A\nwhere /* :B\n */ c=? /* :D"},
        // Casts: neither colon of "::" starts a marker, in any dialect.
        ScanCase{"cast", D::PostgreSql, "select r.CODE::text from r where r.CODE::text = :Code", {{"Code", 48, 5}},
                 "select r.CODE::text from r where r.CODE::text = ?"},
        ScanCase{"cast standard", D::Standard, "select geography::Point(:Lat, :Lon, 4326), x:::Y",
                 {{"Lat", 24, 4}, {"Lon", 30, 4}, {"Y", 46, 2}}, "select geography::Point(?, ?, 4326), x::?"},
        ScanCase{"cast of a marker", D::PostgreSql, "where a = :A::int", {{"A", 10, 2}}, "where a = ?::int"},
        // Dollar quotes: closed ones are literals, in any dialect.
        ScanCase{"dollar", D::PostgreSql, "select $$it's :A$$, $body$ :B $$ :C $body$ where x = :D", {{"D", 53, 2}},
                 "select $$it's :A$$, $body$ :B $$ :C $body$ where x = ?"},
        ScanCase{"dollar standard", D::Standard, "select $q$:A$q$ where x = :D", {{"D", 26, 2}},
                 "select $q$:A$q$ where x = ?"},
        ScanCase{"dollar in names", D::Standard,
                 "select RDB$RELATION_NAME from RDB$RELATIONS where RDB$SYSTEM_FLAG = :F$", {{"F$", 68, 3}},
                 "select RDB$RELATION_NAME from RDB$RELATIONS where RDB$SYSTEM_FLAG = ?"},
        ScanCase{"dollar unclosed", D::PostgreSql, "select $1, $x$ where a = :A", {{"A", 25, 2}},
                 "select $1, $x$ where a = ?"},
        // Backslash: an escape inside quotes for MySQL and MariaDB only.
        ScanCase{"backslash mysql", D::MySql, "where n <> 'O\\'Reilly' and x = :Param1", {{"Param1", 31, 7}},
                 "where n <> 'O\\'Reilly' and x = ?"},
        ScanCase{"backslash standard", D::Standard, "where n <> 'O\\'Reilly' and x = :Param1", {},
                 "where n <> 'O\\'Reilly' and x = :Param1"},
        ScanCase{"backslash ends a standard literal", D::Standard, "where p = 'C:\\' and x = :Param1",
                 {{"Param1", 24, 7}}, "where p = 'C:\\' and x = ?"},
        ScanCase{"backslash mysql \"\"", D::MySql, "where n <> \"a\\\" :B\" and x = :C", {{"C", 28, 2}},
                 "where n <> \"a\\\" :B\" and x = ?"},
        ScanCase{"backslash mysql \\\\", D::MySql, "where n <> 'a\\\\' and x = :C", {{"C", 25, 2}},
                 "where n <> 'a\\\\' and x = ?"},
        ScanCase{"backslash in a mysql identifier", D::MySql, "select `a\\` from t where x = :C", {{"C", 29, 2}},
                 "select `a\\` from t where x = ?"},
        // PostgreSQL: "[" is a subscript, so markers in it stand.
        ScanCase{"subscript", D::PostgreSql, "where x = any(ARRAY[:A, :B]) and y = arr[:I]",
                 {{"A", 20, 2}, {"B", 24, 2}, {"I", 41, 2}}, "where x = any(ARRAY[?, ?]) and y = arr[?]"}),
    [](const auto& info) {
      std::string name;
      // GoogleTest takes only letters, digits and underscores in a test name. The cast is needed
      // because isalnum is undefined for a negative char.
      for (char c : std::string(info.param.rule)) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
      // The index keeps names apart that become equal: the rules for [] and `` identifiers both
      // turn into "identifier___".
      return name + "_" + std::to_string(info.index);
    });

// Checks how the scanner divides a statement: the expected spans follow each other without gap or
// overlap, so that joined together they give the text back, quotes and comment marks included.
TEST(SqlScanner, CutsTheTextIntoSpansOfEachKind) {
  using K = tSqlSpanKind;
  struct Span {
    K kind;
    std::string text;
    // False when the text ends before the closing mark. A "--" comment needs none and counts as
    // closed.
    bool closed;
    bool operator==(const Span&) const = default;
  };
  auto spans = [](std::string_view sql, D dialect) {
    std::vector<Span> out;
    for (const tSqlSpan& s : ScanSql(sql, dialect))
      out.push_back({s.Kind, std::string(sql.substr(s.Begin, s.End - s.Begin)), s.Closed});
    return out;
  };
  // Holds one of each kind of span and ends in an open comment. The line break after "-- g"
  // belongs to the code that follows, not to the comment.
  const std::string sql = "a 'b' \"c\" [d] `e` $$f$$ -- g\nh /* i */ /* j";
  EXPECT_EQ(spans(sql, D::Standard),
            (std::vector<Span>{{K::Code, "a ", true}, {K::Literal, "'b'", true}, {K::Code, " ", true},
                               {K::Identifier, "\"c\"", true}, {K::Code, " ", true}, {K::Identifier, "[d]", true},
                               {K::Code, " ", true}, {K::Identifier, "`e`", true}, {K::Code, " ", true},
                               {K::Literal, "$$f$$", true}, {K::Code, " ", true}, {K::Comment, "-- g", true},
                               {K::Code, "\nh ", true}, {K::Comment, "/* i */", true}, {K::Code, " ", true},
                               {K::Comment, "/* j", false}}));
  // MySQL: "..." is a literal; PostgreSQL: [...] is code.
  EXPECT_EQ(spans("\"c\" [d]", D::MySql),
            (std::vector<Span>{{K::Literal, "\"c\"", true}, {K::Code, " ", true}, {K::Identifier, "[d]", true}}));
  // With brackets read as code, the space and "[d]" merge into a single span.
  EXPECT_EQ(spans("\"c\" [d]", D::PostgreSql),
            (std::vector<Span>{{K::Identifier, "\"c\"", true}, {K::Code, " [d]", true}}));
  // An open literal runs to the end of the text and is reported as not closed.
  EXPECT_EQ(spans("'open", D::Standard), (std::vector<Span>{{K::Literal, "'open", false}}));
  // The backslash escapes the last quote for MySQL, which leaves the literal open although it ends
  // in a quote.
  EXPECT_EQ(spans("'a\\'", D::MySql), (std::vector<Span>{{K::Literal, "'a\\'", false}}));
  // Empty text gives no spans at all, rather than one empty span.
  EXPECT_TRUE(ScanSql("", D::Standard).empty());
}

// SqlLiteralText takes a literal with its delimiters and returns the value it stands for, so the
// dialect decides whether a backslash is an escape or an ordinary character.
TEST(SqlScanner, ReadsTheTextOfALiteral) {
  EXPECT_EQ(SqlLiteralText("'it''s'", D::Standard), "it's");
  // In the standard reading the backslash is kept and the quote after it closes the literal.
  EXPECT_EQ(SqlLiteralText("'C:\\'", D::Standard), "C:\\");
  EXPECT_EQ(SqlLiteralText("'O\\'Reilly'", D::MySql), "O'Reilly");
  // Five rules in one literal: a doubled backslash gives one, \n gives a line break, \% and \_
  // keep their backslash, since it has a meaning in LIKE patterns, \x gives a plain x, and a
  // doubled quote gives one quote.
  EXPECT_EQ(SqlLiteralText("'a\\\\b\\n\\%\\_\\x'''", D::MySql), "a\\b\n\\%\\_x'");
  // Both ways of writing a quote inside a MySQL "..." literal, doubled and escaped, give one
  // quote.
  EXPECT_EQ(SqlLiteralText("\"say \"\"hi\\\"\"", D::MySql), "say \"hi\"");
  EXPECT_EQ(SqlLiteralText("$$it's$$", D::PostgreSql), "it's");
  // A dollar quote ends only at its own tag, so the "$$" inside $t$ is part of the text.
  EXPECT_EQ(SqlLiteralText("$t$a$$b$t$", D::Standard), "a$$b");
}

// ---------------------------------------------------------------- optional lines

struct OptionalCase {
  const char* statement;
  // The values as "Name=value" text; a marker whose name is absent here has no value.
  const char* values;
  // Each line ends in "\r\n" here, whichever line end the statement had and even if its last line
  // had none.
  const char* expected;
};

std::ostream& operator<<(std::ostream& os, const OptionalCase& c) { return os << c.statement; }

class OptionalLines : public ::testing::TestWithParam<OptionalCase> {};

// A line whose markers have values is kept and each marker loses its asterisk, so ":*Param1"
// becomes ":Param1". A line with a marker lacking a value is emptied but keeps its line end, so
// the lines after it keep their numbers. In the first case Param1=x keeps the second line, and the
// third, which needs Param2, becomes a bare "\r\n".
TEST_P(OptionalLines, StayOnlyWhileTheirMarkersHaveValues) {
  EXPECT_EQ(PrepareOptionalLines(GetParam().statement, GetParam().values), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Statements, OptionalLines,
    ::testing::Values(
        OptionalCase{"select *\nwhere A = :*Param1\r\nand B = :*Param2", "Param1=x",
                     "select *\r\nwhere A = :Param1\r\n\r\n"},
        // A marker inside a quote or comment of its line is none: the line stays as it is.
        OptionalCase{"and A = ':*Param1'\nand B = \":*Param1\" -- :*Param1\n/* :*Param1 */ and C = :*Param2", "",
                     "and A = ':*Param1'\r\nand B = \":*Param1\" -- :*Param1\r\n\r\n"},
        OptionalCase{"and A = $$:*Param1$$ and B = `:*Param1`", "", "and A = $$:*Param1$$ and B = `:*Param1`\r\n"},
        // Each line is read alone: a quote left open on one line hides nothing on the next.
        OptionalCase{"and A = 'open\nand B = :*Param1", "", "and A = 'open\r\n\r\n"},
        // Read in every dialect, a marker counts where any of them reads it as code: after a
        // backslash that ends a literal in one dialect and escapes its quote in another, and
        // in brackets, which PostgreSQL reads as a subscript.
        OptionalCase{"and N <> 'O\\'Reilly' and A = :*Param1", "", "\r\n"},
        OptionalCase{"and P = 'C:\\' and A = :*Param1", "Param1=x", "and P = 'C:\\' and A = :Param1\r\n"},
        OptionalCase{"and A = ARRAY[:*Param1]", "", "\r\n"}));

// A marker in the wrong letter case is still reported, with ExactCase false, so that a checker can
// point at it. The third one here stands inside a quote and is not reported.
TEST(OptionalLines, MarkersInAnyLetterCaseAreFoundForTheChecker) {
  const std::string line = "a = :*param1 or b = :*Param2 or c = ':*PARAM3'";
  const std::vector<tOptionalLineMarker> markers = FindOptionalLineMarkers(line);
  // Fatal, because the lines below read both elements.
  ASSERT_EQ(markers.size(), 2u);
  EXPECT_EQ(line.substr(markers[0].Begin, markers[0].End - markers[0].Begin), ":*param1");
  EXPECT_FALSE(markers[0].ExactCase);
  EXPECT_EQ(markers[1].Digits(line), "2");
  EXPECT_TRUE(markers[1].ExactCase);
}

// ---------------------------------------------------------------- the dialect of a connection

struct DialectCase {
  // An ADO or ODBC connection string, well formed or not.
  const char* connection;
  D dialect;
};

std::ostream& operator<<(std::ostream& os, const DialectCase& c) { return os << c.connection; }

class ConnectionDialect : public ::testing::TestWithParam<DialectCase> {};

// The provider or driver decides, and the other values must not: a data source, catalog or file
// that merely has MySQL in its name stays Standard.
TEST_P(ConnectionDialect, IsToldByTheProviderOrTheDriver) {
  EXPECT_EQ(SqlDialectOfConnectionString(GetParam().connection), GetParam().dialect);
}

// The cases also cover spacing and letter case around the provider, a version after its name, a
// driver given as a library path, and one inside the Extended Properties of MSDASQL. MariaDB
// counts as MySql. A DSN does not tell its driver, so it gives Standard, as do an unknown provider
// and an empty string.
INSTANTIATE_TEST_SUITE_P(
    Strings, ConnectionDialect,
    ::testing::Values(DialectCase{"Provider=MySQLProv;Data Source=shop;Location=srv", D::MySql},
                      DialectCase{"provider = mysqlprov.3.0 ; Data Source=shop", D::MySql},
                      DialectCase{"Driver={MySQL ODBC 8.0 Unicode Driver};Server=srv;Database=shop", D::MySql},
                      DialectCase{"Driver={MariaDB ODBC 3.1 Driver};Server=srv", D::MySql},
                      DialectCase{"Driver=/usr/lib/x86_64-linux-gnu/odbc/libmaodbc.so;Server=srv", D::MySql},
                      DialectCase{"Provider=MSDASQL;Extended Properties=\"Driver={MySQL ODBC 5.3 Driver}\"", D::MySql},
                      DialectCase{"Provider=PostgreSQL OLE DB Provider;Data Source=srv", D::PostgreSql},
                      DialectCase{"Driver={PostgreSQL Unicode(x64)};Server=srv", D::PostgreSql},
                      DialectCase{"DSN=shop;UID=u;PWD=p", D::Standard},
                      DialectCase{"Provider=MSDASQL;Data Source=MySQL", D::Standard},
                      DialectCase{"Provider=SQLOLEDB.1;Data Source=srv;Initial Catalog=MySQLShop", D::Standard},
                      DialectCase{"Driver=SQLite3;Database=/tmp/mysql.db", D::Standard},
                      DialectCase{"Provider=Nonesuch;Driver", D::Standard}, DialectCase{"", D::Standard}));

}  // namespace
}  // namespace vindra
