// Every value a real PostgreSQL or MariaDB server sends shows, through the ADO data module, the
// drivers of the two servers and the connection strings of their OLE DB providers.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <map>
#include <string>
#include <vector>

#include "db/vdrDB_ADO.h"
#include "tests/db/LogCapture.h"
#include "tests/db/ServerFixture.h"
#include "tests/db/SilentServer.h"
#include "tests/dbaccess/DataSetBuilder.h"
#include "tests/dbaccess/OdbcDriverFolder.h"
#include "tests/common/TempDir.h"

namespace vindra {
namespace {

using test::Cp;
using test::DatabaseServer;
using Texts = std::vector<std::string>;

// Before the program's first ODBC call: the drivers this program sees are its own.
const bool kOwnDriverFolder = (test::OdbcDriverFolder::Instance(), true);

// One column of T_TYPES: its type, the value stored in the first row, what it shows.
struct ValueCase {
  const char* column;
  const char* type;
  const char* stored;
  tFieldType field;
  const char* shown;  // UTF-8
};

const std::vector<ValueCase> kPostgreSqlCases = {
    {"NUM", "NUMERIC", "0.000000000001", tFieldType::Decimal, "0.000000000001"},
    {"D20", "DECIMAL(20,10)", "1000000000.5", tFieldType::Decimal, "1000000000.5000000000"},
    {"N38", "NUMERIC(38,10)", "1234567890123456789012345678.0123456789", tFieldType::Decimal,
     "1234567890123456789012345678.0123456789"},
    {"N10", "NUMERIC(10,2)", "-12.5", tFieldType::Decimal, "-12.50"},
    {"NAN", "NUMERIC", "'NaN'", tFieldType::Decimal, "NaN"},
    {"BO", "BOOLEAN", "TRUE", tFieldType::Boolean, "True"},
    {"BF", "BOOLEAN", "FALSE", tFieldType::Boolean, "False"},
    {"BY", "BYTEA", "'\\x00ff41'", tFieldType::Blob, "(BLOB)"},
    {"RE", "REAL", "3.4e38", tFieldType::Float, "3.4e+38"},
    {"R1", "REAL", "0.1", tFieldType::Float, "0.1"},
    {"DP", "DOUBLE PRECISION", "0.1", tFieldType::Float, "0.1"},
    {"BI", "BIGINT", "-9223372036854775808", tFieldType::Integer, "-9223372036854775808"},
    {"SI", "SMALLINT", "-32768", tFieldType::Integer, "-32768"},
    {"TM", "TIME", "'23:59:58.5'", tFieldType::Time, "23:59:58"},
    {"DT", "DATE", "'2024-02-29'", tFieldType::Date, "29.02.2024"},
    {"TS", "TIMESTAMP", "'2001-02-03 04:05:06'", tFieldType::DateTime, "03.02.2001 04:05:06"},
    {"VC", "VARCHAR(20)", "'Привет'", tFieldType::Text, "Привет"},
    {"TX", "TEXT", "'Длинный текст'", tFieldType::Memo, "Длинный текст"},
};

// MariaDB's BOOLEAN is TINYINT(1), which its driver describes as any TINYINT: it shows as the
// number it is. BIT(1) is its Boolean.
const std::vector<ValueCase> kMariaDbCases = {
    {"D20", "DECIMAL(20,10)", "1000000000.5", tFieldType::Decimal, "1000000000.5000000000"},
    {"D38", "DECIMAL(38,10)", "1234567890123456789012345678.0123456789", tFieldType::Decimal,
     "1234567890123456789012345678.0123456789"},
    {"D10", "DECIMAL(10,2)", "-12.5", tFieldType::Decimal, "-12.50"},
    {"UB", "BIGINT UNSIGNED", "18446744073709551615", tFieldType::Decimal, "18446744073709551615"},
    {"UI", "INT UNSIGNED", "4294967295", tFieldType::Integer, "4294967295"},
    {"TL", "TIME", "'123:45:00'", tFieldType::Time, "123:45:00"},
    {"TN", "TIME", "'-838:59:59'", tFieldType::Time, "-838:59:59"},
    {"TD", "TIME", "'23:59:58'", tFieldType::Time, "23:59:58"},
    {"FL", "FLOAT", "3.4e38", tFieldType::Float, "3.4e+38"},
    {"F1", "FLOAT", "0.1", tFieldType::Float, "0.1"},
    {"DB", "DOUBLE", "0.1", tFieldType::Float, "0.1"},
    {"BT", "BIT(1)", "b'1'", tFieldType::Boolean, "True"},
    {"BO", "BOOLEAN", "TRUE", tFieldType::Integer, "1"},
    {"BL", "BLOB", "x'00ff41'", tFieldType::Blob, "(BLOB)"},
    {"VB", "VARBINARY(10)", "x'41'", tFieldType::Blob, "(BLOB)"},
    {"BI", "BIGINT", "-9223372036854775808", tFieldType::Integer, "-9223372036854775808"},
    {"DT", "DATE", "'2024-02-29'", tFieldType::Date, "29.02.2024"},
    {"TS", "DATETIME", "'2001-02-03 04:05:06'", tFieldType::DateTime, "03.02.2001 04:05:06"},
    {"VC", "VARCHAR(20)", "'Привет'", tFieldType::Text, "Привет"},
    {"TX", "TEXT", "'Длинный текст'", tFieldType::Memo, "Длинный текст"},
};

// T_TYPES with one column a case: a row of the stored values and a row of nulls.
std::string TypesDdl(const std::vector<ValueCase>& cases) {
  std::string columns = "ID INTEGER", values = "1";
  for (const ValueCase& c : cases) {
    columns += std::string(", ") + c.column + " " + c.type;
    values += std::string(", ") + c.stored;
  }
  return "CREATE TABLE T_TYPES (" + columns + ");\nINSERT INTO T_TYPES VALUES (" + values +
         ");\nINSERT INTO T_TYPES (ID) VALUES (2);\n";
}

struct Engine {
  const DatabaseServer& server;
  const std::vector<ValueCase>& cases;
  // 300 decimals of precision 38, the n-th being n times kWideDecimal.
  const char* wideColumn;
};

constexpr const char* kWideDecimal = "1234567890123456789012345.6789012345";

// `decimal` (digits with a point) times `factor`, exactly.
std::string TimesDecimal(const std::string& decimal, int factor) {
  std::string digits = decimal;
  const size_t point = digits.find('.');
  digits.erase(point, 1);
  const size_t fraction = digits.size() - point;
  std::string product;
  int carry = 0;
  for (size_t i = digits.size(); i-- > 0;) {
    int d = (digits[i] - '0') * factor + carry;
    product.insert(product.begin(), static_cast<char>('0' + d % 10));
    carry = d / 10;
  }
  for (; carry > 0; carry /= 10) product.insert(product.begin(), static_cast<char>('0' + carry % 10));
  product.insert(product.size() - fraction, ".");
  return product;
}

class ServerValues : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    test::OdbcDriverFolder::Instance().Register(test::ServerOdbcDrivers());
    ASSERT_EQ(Server().Problem(), "");
  }
  const DatabaseServer& Server() const {
    return GetParam() == "PostgreSQL" ? DatabaseServer::PostgreSql() : DatabaseServer::MariaDb();
  }
  const std::vector<ValueCase>& Cases() const { return GetParam() == "PostgreSQL" ? kPostgreSqlCases : kMariaDbCases; }
  std::string Connection(const std::string& database) const { return Server().ProviderConnectionString(database); }
  int Fill(const std::string& database, const std::string& sql) {
    return dm.FillDataSet("", Connection(database), sql, "", &ds);
  }

  TADOData dm;
  tDataSet ds;
  test::LogCapture log;
};

TEST_P(ServerValues, EveryTypeShowsItsValueAndNullInEveryTypeIsEmpty) {
  const std::string database = Server().Database("types", TypesDdl(Cases()));
  ASSERT_EQ(Fill(database, "SELECT * FROM T_TYPES ORDER BY ID"), 2) << log.All();
  ASSERT_EQ(ds.FieldCount(), Cases().size() + 1);
  ds.First();
  for (size_t i = 0; i < Cases().size(); ++i) {
    const ValueCase& c = Cases()[i];
    const tField& field = ds.Field(i + 1);
    EXPECT_EQ(field.DataType(), c.field) << c.column << " " << c.type;
    EXPECT_EQ(field.AsText(), Cp(c.shown)) << c.column << " " << c.type;
  }
  ds.Next();
  for (size_t i = 1; i < ds.FieldCount(); ++i) {
    EXPECT_TRUE(ds.Field(i).IsNull()) << ds.Field(i).FieldName();
    EXPECT_EQ(ds.Field(i).AsText(), "") << ds.Field(i).FieldName();
  }
}

// A value that no field of its column's type can hold shows the driver's text, and the log
// says so once for its column; the search goes on.
TEST_P(ServerValues, AValueThatCannotBeConvertedShowsItsTextWithOneLogRecord) {
  // Days that the calendar of the data set has not: a date-time before Christ and one of year
  // 20000, which psqlODBC writes "0000-00-00 00:00:00" (into a structure it wrote the first
  // without its era), and MariaDB's zero date and day 0 (its driver made null of the first).
  const std::map<std::string, std::string> sql = {
      {"PostgreSQL", "SELECT CAST(V AS TIMESTAMP) AS ODD FROM (VALUES ('4713-01-01 BC'), ('2024-02-29'), "
                     "('20000-01-01')) AS T(V)"},
      {"MariaDB", "SELECT CAST(V AS DATE) AS ODD FROM (SELECT '0000-00-00' AS V UNION ALL SELECT '2024-02-29' "
                  "UNION ALL SELECT '2024-02-00') AS T"}};
  ASSERT_EQ(Fill(Server().DemoDatabase(), sql.at(GetParam())), 3) << log.All();
  const Texts shown = GetParam() == "PostgreSQL" ? Texts{"4713-01-01 00:00:00 BC", "29.02.2024", "0000-00-00 00:00:00"}
                                                 : Texts{"0000-00-00", "29.02.2024", "2024-02-00"};
  EXPECT_EQ(test::ViewTexts(ds, "ODD"), shown);
  const Texts records = log.Records();
  const auto notes = std::count_if(records.begin(), records.end(), [](const std::string& record) {
    return record.find("cannot be read as") != std::string::npos;
  });
  EXPECT_EQ(notes, 1) << log.All();
  EXPECT_NE(log.All().find("2 values that cannot be read as"), std::string::npos) << log.All();
}

TEST_P(ServerValues, ThreeHundredDecimalsOfPrecision38ShowExactlyAndSortByValue) {
  const std::map<std::string, std::string> sql = {
      {"PostgreSQL", "SELECT CAST(G * " + std::string(kWideDecimal) +
                         " AS NUMERIC(38,10)) AS V FROM generate_series(1, 300) AS S(G) ORDER BY G"},
      {"MariaDB", "SELECT CAST(SEQ * " + std::string(kWideDecimal) +
                      " AS DECIMAL(38,10)) AS V FROM seq_1_to_300 ORDER BY SEQ"}};
  ASSERT_EQ(Fill(Server().DemoDatabase(), sql.at(GetParam())), 300) << log.All();
  Texts expected;
  for (int n = 1; n <= 300; ++n) expected.push_back(TimesDecimal(kWideDecimal, n));
  const std::string field = ds.Field(0).FieldName();
  EXPECT_EQ(test::ViewTexts(ds, field), expected);
  ds.AddIndex({"Down", field, true});
  ds.SetIndexName("Down");
  std::reverse(expected.begin(), expected.end());
  EXPECT_EQ(test::ViewTexts(ds, field), expected);
  EXPECT_EQ(log.All().find("cannot be read as"), std::string::npos) << "an exact wide decimal is no failure";
}

// The demo's rows, loaded once by the service script; PostgreSQL's avg of a NUMERIC(12,2)
// column has more digits than it describes.
TEST_P(ServerValues, TheDemoRowsAreThereAndTheirAverageShowsAllItsDigits) {
  ASSERT_EQ(Fill(Server().DemoDatabase(), "SELECT COUNT(*) AS N, AVG(AMOUNT) AS A FROM PAYMENTS"), 1) << log.All();
  ds.First();
  EXPECT_EQ(ds.Field(0).AsText(), "1000000");
  const std::string average = ds.Field(1).AsText();
  EXPECT_EQ(ds.Field(1).DataType(), tFieldType::Decimal);
  ASSERT_NE(average.find('.'), std::string::npos) << average;
  EXPECT_GE(average.size() - average.find('.') - 1, 4u) << average;  // not cut to the two of AMOUNT
  EXPECT_EQ(log.All().find("cannot be read as"), std::string::npos) << log.All();
}

// A search keeps nothing: a topic's statement that inserts and returns the row shows the row,
// and the table is as it was afterwards, as a lookup's is.
TEST_P(ServerValues, AStatementThatInsertsShowsItsRowAndKeepsNothing) {
  const std::string database = Server().Database("keeps_nothing", "CREATE TABLE T_KEPT (ID INTEGER);\n");
  ASSERT_EQ(Fill(database, "SELECT COUNT(*) AS N FROM T_KEPT"), 1) << log.All();
  const std::string before = (ds.First(), ds.Field(0).AsText());

  ASSERT_EQ(Fill(database, "INSERT INTO T_KEPT (ID) VALUES (7) RETURNING ID"), 1) << log.All();
  EXPECT_EQ(test::ViewTexts(ds, ds.Field(0).FieldName()), Texts{"7"});
  TextList list;
  EXPECT_GE(dm.FillLookupList("", Connection(database), "INSERT INTO T_KEPT (ID) VALUES (8) RETURNING ID", "", &list),
            0)
      << log.All();
  EXPECT_EQ(list.Count(), 1u) << log.All();

  ASSERT_EQ(Fill(database, "SELECT COUNT(*) AS N FROM T_KEPT"), 1) << log.All();
  ds.First();
  EXPECT_EQ(ds.Field(0).AsText(), before);
}

// What users write that is not a plain query of named columns: every one gives its rows, none
// fails the search.
TEST_P(ServerValues, OddStatementsGiveTheirRows) {
  const std::string tenMegabytes = GetParam() == "PostgreSQL" ? "SELECT repeat('x', 10000000) AS BIG"
                                                              : "SELECT REPEAT('x', 10000000) AS BIG";
  ASSERT_EQ(Fill(Server().DemoDatabase(), tenMegabytes), 1) << log.All();
  EXPECT_EQ((ds.First(), ds.Field(0).AsText().size()), 10000000u);

  ASSERT_EQ(Fill(Server().DemoDatabase(), "SELECT 1, 2 AS A, 3 AS A"), 1) << log.All();
  ASSERT_EQ(ds.FieldCount(), 3u);
  EXPECT_EQ((ds.First(), ds.Field(1).AsText() + ds.Field(2).AsText()), "23");

  const std::string database = Server().Database("keeps_nothing", "CREATE TABLE T_KEPT (ID INTEGER);\n");
  EXPECT_EQ(Fill(database, "UPDATE T_KEPT SET ID = 1 WHERE ID = -1"), 0) << log.All();
  EXPECT_EQ(ds.FieldCount(), 0u);

  // The cursor keys given by the section stand.
  const std::string declined = Connection(database) + ";Extended Properties=\"UseDeclareFetch=0;Fetch=5\"";
  EXPECT_EQ(dm.FillDataSet("", declined, "SELECT 7 AS N", "", &ds), 1) << log.All();
}

// A server that accepts and never answers ends the search as a failed connect after the
// string's timeout. MariaDB's driver ignores the driver manager's login timeout while the
// server greets it, and waited until Escape.
TEST_P(ServerValues, AServerThatNeverAnswersFailsTheConnectAfterTheStringsTimeout) {
  test::SilentServer silent;
  const std::string port = std::to_string(silent.Port());
  const std::string connection =
      GetParam() == "PostgreSQL"
          ? "Provider=PostgreSQL OLE DB Provider;Data Source=127.0.0.1;Port=" + port +
                ";location=nothing;User ID=u;password=p;timeout=2"
          : "Provider=MySQLProv;Location=127.0.0.1;Port=" + port +
                ";Data Source=nothing;User Id=u;Password=p;Connect Timeout=2";
  tSearchControl control;
  auto search = std::async(std::launch::async, [&] { return dm.Search({"", connection, "SELECT 1", ""}, control, ds); });
  if (search.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
    dm.ForceClose();
    silent.Close();
    FAIL() << "the connect did not end in a minute";
  }
  const tSearchOutcome outcome = search.get();
  EXPECT_EQ(outcome.End, tSearchEnd::Failed);
  EXPECT_EQ(outcome.Failure.Step, tSearchStep::Connect) << log.All();
}


INSTANTIATE_TEST_SUITE_P(Servers, ServerValues, ::testing::Values("PostgreSQL", "MariaDB"));

}  // namespace
}  // namespace vindra
