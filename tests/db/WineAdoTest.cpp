// The Windows build of the ADO data module, run under wine: the database is a SQLite file on
// the host, made through the same driver, then read back through the module.
#include <windows.h>
#include <sql.h>
#include <sqlext.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <vector>
#include <string>

#include "base/AnsiText.h"
#include "db/vdrDB_ADO.h"
#include "dbaccess/AdoConnectionString.h"
#include "dbaccess/OdbcClient.h"
#include "tests/common/OdbcScript.h"
#include "tests/db/AdoProviderTopics.h"
#include "tests/dbaccess/OdbcDriverFolder.h"

namespace vindra {
namespace {

// The drivers the host's driver manager lists to this program: the test runner names their
// folder (ODBCSYSINI) before wine starts, and the program writes the list before connecting.
const bool kOwnDriverFolder = (test::OdbcDriverFolder::Instance(), true);

// A path on the host (wine's driver manager passes it to the host's SQLite driver as is).
std::string HostDatabasePath() { return std::string(VINDRA_BUILD_DIR) + "/wine-ado-test.db"; }

TEST(WineAdo, FillsADataSetFromSqliteThroughOdbc32) {
  SetAnsiCodePage(1251);  // the system's texts are Russian, whatever the prefix's code page is
  std::string odbc = "Driver=SQLite3;Database=" + HostDatabasePath();
  std::string error;
  ASSERT_TRUE(test::RunOdbcStatements(odbc,
                                      {L"DROP TABLE IF EXISTS T", L"CREATE TABLE T (ID INTEGER, NAME VARCHAR(20), D DATE)",
                                       L"INSERT INTO T VALUES (1, 'one', '2024-02-29'), (2, '\x0414\x0432\x0430', NULL)"},
                                      &error))
      << error;
  TADOData dm;
  tDataSet ds;
  ASSERT_EQ(dm.FillDataSet("", "Provider=MSDASQL.1;Extended Properties=\"" + odbc + "\"",
                           "SELECT ID, NAME, D FROM T WHERE ID >= :From ORDER BY ID", "From=1", &ds),
            2);
  ds.First();
  EXPECT_EQ(ds.FieldByName("NAME").AsText(), "one");
  EXPECT_EQ(ds.FieldByName("D").AsText(), "29.02.2024");
  ds.Next();
  EXPECT_EQ(ds.FieldByName("ID").AsText(), "2");
  EXPECT_EQ(ds.FieldByName("NAME").AsText(), "\xC4\xE2\xE0");  // code page 1251
  EXPECT_TRUE(ds.FieldByName("D").IsNull());

  TextList list;
  ASSERT_EQ(dm.FillLookupList("", "Extended Properties='" + odbc + "'", "SELECT ID, NAME FROM T", &list), 0);
  EXPECT_EQ(list.Lines(), (std::vector<std::string>{"1=one", "2=\xC4\xE2\xE0"}));
  std::remove(HostDatabasePath().c_str());
}

// The driver reports a column name's length in bytes: a Cyrillic name must still arrive as
// itself, so that View<N>.FieldName and View.FilterOn find its column.
TEST(WineAdo, CyrillicColumnNamesArriveWhole) {
  SetAnsiCodePage(1251);
  std::string odbc = "Driver=SQLite3;Database=" + HostDatabasePath();
  std::string error;
  ASSERT_TRUE(test::RunOdbcStatements(
      odbc,
      {L"DROP TABLE IF EXISTS T", L"CREATE TABLE T (\x041A\x043E\x0434 INTEGER, \x0418\x043C\x044F VARCHAR(20))",
       L"INSERT INTO T VALUES (7, 'x')"},
      &error))
      << error;
  TADOData dm;
  tDataSet ds;
  ASSERT_EQ(dm.FillDataSet("", "Extended Properties=\"" + odbc + "\"", "SELECT * FROM T", "", &ds), 1);
  ASSERT_EQ(ds.FieldCount(), 2u);
  EXPECT_EQ(ds.Field(0).FieldName(), "\xCA\xEE\xE4");  // Код in code page 1251
  EXPECT_EQ(ds.Field(1).FieldName(), "\xC8\xEC\xFF");  // Имя
  EXPECT_EQ(ds.FieldByName("\xCA\xEE\xE4").AsText(), "7");
  std::remove(HostDatabasePath().c_str());
}

// An ADO topic of each family of OLE DB provider, its connection section written as its users
// write it, reaches its database through wine's odbc32: the driver is chosen from the list the
// host's driver manager gives, and the SQLite driver answers under the chosen driver's name.
class WineAdoProviderTopic : public ::testing::TestWithParam<test::ProviderTopic> {};

TEST_P(WineAdoProviderTopic, ReturnsRowsThroughTheDriverItsProviderMapsTo) {
  ASSERT_TRUE(kOwnDriverFolder);
  ASSERT_EQ(test::OdbcDriverFolder::Instance().Problem(), "");
  test::OdbcDriverFolder::Instance().Register(test::DriversOf(test::ProviderTopics()));
  SetAnsiCodePage(1251);
  const std::string database =
      std::string(VINDRA_BUILD_DIR) + "/wine-ado-" + GetParam().Label + "-" + GetParam().FileName;
  std::string error;
  ASSERT_TRUE(test::RunOdbcStatements("Driver=SQLite3;Database=" + database,
                                      {L"DROP TABLE IF EXISTS T", L"CREATE TABLE T (ID INTEGER, NAME VARCHAR(20))",
                                       L"INSERT INTO T VALUES (1, 'one'), (2, '\x0434\x0432\x0430')"},
                                      &error))
      << error;
  const std::string connection = test::ConnectionStringOf(GetParam(), database);

  tOdbcEnvironment environment;
  tOdbcTranslation odbc = TranslateAdoConnectionString(connection, [&] {
    return tOdbcDriverList{InstalledOdbcDrivers(environment), OdbcDriversOfOtherBitnessOnly()};
  });
  EXPECT_EQ(odbc.Driver, GetParam().Driver);
  TADOData dm;
  tDataSet ds;
  int rows = dm.FillDataSet("", connection, "SELECT ID, NAME FROM T WHERE ID >= :From ORDER BY ID", "From=2", &ds);
  std::remove(database.c_str());
  ASSERT_EQ(rows, 1) << LoggedConnectionString(odbc.ConnectionString);
  ds.First();
  EXPECT_EQ(ds.FieldByName("NAME").AsText(), "\xE4\xE2\xE0");  // code page 1251
}

INSTANTIATE_TEST_SUITE_P(Families, WineAdoProviderTopic, ::testing::ValuesIn(test::ProviderTopics()),
                         [](const auto& info) { return info.param.Label; });

// The PostgreSQL and MariaDB instances of the tests (scripts/services/, whose variables reach
// the program through wine's environment), reached through wine's odbc32 and the host's drivers
// with the connection strings of the databases' OLE DB providers: the values that failed the
// search or showed wrongly there show as they are.
struct WineServerCase {
  const char* name;
  const char* prefix;  // of the variables scripts/services/ exports
  const char* sql;
  std::vector<std::string> shown;
};

void PrintTo(const WineServerCase& c, std::ostream* os) { *os << c.name; }

class WineAdoServer : public ::testing::TestWithParam<WineServerCase> {
 protected:
  std::string Variable(const char* suffix) const {
    const char* value = std::getenv((std::string(GetParam().prefix) + suffix).c_str());
    return value ? value : "";
  }
};

TEST_P(WineAdoServer, ShowsEveryValueItSends) {
  const std::string problem = Variable("PROBLEM");
  ASSERT_EQ(problem, "") << GetParam().name << " is not there";
  ASSERT_NE(Variable("PORT"), "") << GetParam().prefix << "PORT is not set: run the suites through scripts/test";
  ASSERT_EQ(test::OdbcDriverFolder::Instance().Problem(), "");
  test::OdbcDriverFolder::Instance().Register(test::ServerOdbcDrivers());
  SetAnsiCodePage(1251);
  const bool postgreSql = std::string(GetParam().name) == "PostgreSQL";
  const std::string connection =
      postgreSql ? "Provider=PostgreSQL OLE DB Provider;Data Source=" + Variable("HOST") + ";Port=" + Variable("PORT") +
                       ";location=" + Variable("DATABASE") + ";User ID=" + Variable("USER") +
                       ";password=" + Variable("PASSWORD")
                 : "Provider=MySQLProv;Location=" + Variable("HOST") + ";Port=" + Variable("PORT") +
                       ";Data Source=" + Variable("DATABASE") + ";User Id=" + Variable("USER") +
                       ";Password=" + Variable("PASSWORD");
  TADOData dm;
  tDataSet ds;
  tSearchControl control;
  const tSearchOutcome outcome = dm.Search({"", connection, GetParam().sql, ""}, control, ds);
  ASSERT_EQ(outcome.Code, 1) << outcome.Failure.Text;
  ASSERT_EQ(ds.FieldCount(), GetParam().shown.size());
  ds.First();
  for (size_t i = 0; i < ds.FieldCount(); ++i)
    EXPECT_EQ(ds.Field(i).AsText(), GetParam().shown[i]) << ds.Field(i).FieldName();
}

INSTANTIATE_TEST_SUITE_P(
    Servers, WineAdoServer,
    ::testing::Values(
        WineServerCase{"PostgreSQL", "VINDRA_PG_",
                       "SELECT AVG(X) AS A, CAST(0.000000000001 AS NUMERIC) AS N, CAST(1000000000.5 AS DECIMAL(20,10)) "
                       "AS D, TRUE AS B, CAST('\\x00ff' AS BYTEA) AS Y, CAST(3.4e38 AS REAL) AS R "
                       "FROM (VALUES (1.0), (2.0), (2.0)) AS T(X)",
                       {"1.6666666666666667", "0.000000000001", "1000000000.5000000000", "True", "(BLOB)", "3.4e+38"}},
        WineServerCase{"MariaDB", "VINDRA_MARIADB_",
                       "SELECT CAST(1000000000.5 AS DECIMAL(20,10)) AS D, CAST(18446744073709551615 AS UNSIGNED) AS U, "
                       "CAST('123:45:00' AS TIME) AS T, CAST('-838:59:59' AS TIME) AS N, CAST(x'00ff' AS BINARY(2)) "
                       "AS Y",
                       {"1000000000.5000000000", "18446744073709551615", "123:45:00", "-838:59:59", "(BLOB)"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vindra
