// The Windows build of the ADO data module, run under wine: the database is a SQLite file on
// the host, made through the same driver, then read back through the module.
#include <windows.h>
#include <sql.h>
#include <sqlext.h>

#include <gtest/gtest.h>

#include <cstdio>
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

}  // namespace
}  // namespace vindra
