// The ADO data module against SQLite through the SQLite ODBC driver.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>
#include <thread>

#include "db/vdrDB_ADO.h"
#include "support/uLog.h"
#include "support/uTranslatorStrings.h"
#include "tests/db/AdoProviderTopics.h"
#include "tests/db/HeldModule.h"
#include "tests/db/LogCapture.h"
#include "tests/db/SqliteFixture.h"
#include "tests/dbaccess/DataSetBuilder.h"
#include "tests/dbaccess/OdbcDriverFolder.h"

namespace vindra {
namespace {

using test::Cp;
using Texts = std::vector<std::string>;

// Before the program's first ODBC call: the drivers this program sees are its own.
const bool kOwnDriverFolder = (test::OdbcDriverFolder::Instance(), true);

const char* kScript = R"sql(
CREATE TABLE T_TYPES (ID INTEGER, AMOUNT DOUBLE, DT DATE, TM TIME, TS TIMESTAMP, VC VARCHAR(20), TX TEXT, OK BOOLEAN);
INSERT INTO T_TYPES VALUES (1, 0.25, '2024-02-29', '23:59:58', '2001-02-03 04:05:06', 'Привет, мир', 'Длинный текст', 1);
INSERT INTO T_TYPES (ID) VALUES (2);
CREATE TABLE T_CODES (SEQ INTEGER, CODE VARCHAR(10), NAME VARCHAR(40));
INSERT INTO T_CODES VALUES (1, '1', 'X'), (2, '2', 'Y'), (3, '1', 'Z');
CREATE TABLE T_NUMBERS (SEQ INTEGER, N INTEGER, TXT VARCHAR(10), R DOUBLE, B BOOLEAN);
INSERT INTO T_NUMBERS VALUES (1, 9223372036854775807, 'a', 0.5, 1), (2, -9223372036854775808, NULL, -1e308, 0),
  (3, NULL, 'c', NULL, NULL), (4, 0, '', 5e-324, 1);
CREATE TABLE T_ONE (SEQ INTEGER, TXT VARCHAR(10));
INSERT INTO T_ONE VALUES (1, 'A'), (2, ''), (3, 'C');
)sql";

class ADODataTest : public ::testing::Test {
 protected:
  ADODataTest() : db(kScript), connection("Provider=MSDASQL.1;Extended Properties=\"" + db.OdbcString() + "\"") {}
  int Fill(const std::string& sql, const std::string& values = "") {
    return dm.FillDataSet("", connection, sql, values, &ds);
  }
  test::SqliteDatabase db;
  std::string connection;
  TADOData dm;
  tDataSet ds;
  test::LogCapture log;
};

TEST_F(ADODataTest, EveryTypeAndNullReadsAsAUserExpects) {
  ASSERT_EQ(Fill("SELECT * FROM T_TYPES ORDER BY ID"), 2) << log.All();
  const std::vector<std::pair<tFieldType, std::string>> expected = {
      {tFieldType::Integer, "1"},          {tFieldType::Float, "0.25"},
      {tFieldType::Date, "29.02.2024"},    {tFieldType::Time, "23:59:58"},
      {tFieldType::DateTime, "03.02.2001 04:05:06"}, {tFieldType::Text, Cp("Привет, мир")},
      {tFieldType::Memo, Cp("Длинный текст")},         {tFieldType::Boolean, "True"}};
  ASSERT_EQ(ds.FieldCount(), expected.size());
  ds.First();
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(ds.Field(i).DataType(), expected[i].first) << ds.Field(i).FieldName();
    EXPECT_EQ(ds.Field(i).AsText(), expected[i].second) << ds.Field(i).FieldName();
  }
  ds.Next();
  for (size_t i = 1; i < expected.size(); ++i) EXPECT_TRUE(ds.Field(i).IsNull()) << ds.Field(i).FieldName();
}

// Numbers at the ends of their ranges, texts and nulls mixed: every cell lands in its own row
// and column.
TEST_F(ADODataTest, NumbersAtTheirLimitsTextsAndNullsKeepTheirRowsAndColumns) {
  ASSERT_EQ(Fill("SELECT SEQ, N, TXT, R, B FROM T_NUMBERS ORDER BY SEQ"), 4) << log.All();
  EXPECT_EQ(test::ViewTexts(ds, "SEQ"), (Texts{"1", "2", "3", "4"}));
  EXPECT_EQ(test::ViewTexts(ds, "N"), (Texts{"9223372036854775807", "-9223372036854775808", "<null>", "0"}));
  EXPECT_EQ(test::ViewTexts(ds, "TXT"), (Texts{"a", "<null>", "c", ""}));
  EXPECT_EQ(test::ViewTexts(ds, "R"), (Texts{"0.5", "-1e+308", "<null>", "5e-324"}));
  EXPECT_EQ(test::ViewTexts(ds, "B"), (Texts{"True", "False", "<null>", "True"}));
}

TEST_F(ADODataTest, RepeatedColumnNamesFillFieldsOfTheirOwn) {
  ASSERT_EQ(Fill("SELECT SEQ, NAME AS seq, CODE AS SEQ_1 FROM T_CODES WHERE SEQ = 3"), 1) << log.All();
  ASSERT_EQ(ds.FieldCount(), 3u);
  EXPECT_EQ(ds.Field(1).FieldName(), "seq_1");
  EXPECT_EQ(ds.Field(2).FieldName(), "SEQ_1_1");
  EXPECT_EQ(ds.FieldByName("SEQ_1").AsText(), "Z");
  EXPECT_EQ(ds.FieldByName("seq_1_1").AsText(), "1");
}

TEST_F(ADODataTest, SearchWritesItsTraceInOrder) {
  ASSERT_EQ(Fill("SELECT SEQ FROM T_CODES"), 3);
  EXPECT_EQ(log.Records(), (Texts{"tADOData.FillDataSet IN", "SQL: SELECT SEQ FROM T_CODES", "tADOData.FillDataSet OUT"}));
  EXPECT_GE(dm.GetLastDuration(), 1);
}

TEST_F(ADODataTest, NullTargetWritesOnlyTheFirstRecord) {
  EXPECT_EQ(dm.FillDataSet("", connection, "SELECT 1", "", nullptr), -4);
  EXPECT_EQ(log.Records(), (Texts{"tADOData.FillDataSet IN"}));
  TextList* noList = nullptr;
  EXPECT_EQ(dm.FillLookupList("", connection, "SELECT 1", noList), -4);
  EXPECT_EQ(log.Records().back(), "tADOData.FillLookupList IN");
}

TEST_F(ADODataTest, ParametersBindAsStringsAndMissingOnesAreEmptyText) {
  // NAME <> :Missing holds for every row only when :Missing is the empty text.
  ASSERT_EQ(Fill("SELECT SEQ FROM T_CODES WHERE (CODE = :Code OR CODE = :code) AND NAME <> ':Code' AND NAME <> :Missing "
                 "ORDER BY SEQ",
                 "Code=1"),
            2)
      << log.All();
  EXPECT_EQ(test::ViewTexts(ds, "SEQ"), (Texts{"1", "3"}));
  ASSERT_EQ(Fill("SELECT ID FROM T_TYPES WHERE VC = :V", "\"V=" + Cp("Привет, мир") + "\""), 1) << log.All();
}

TEST_F(ADODataTest, QuotedIdentifiersAndCommentsHoldNoParameters) {
  // SQLite takes every kind of quoted identifier: a colon inside one is part of the name.
  ASSERT_EQ(Fill("SELECT SEQ AS [a:b], SEQ AS \"c:d\", SEQ AS `e:f` FROM T_CODES /* :Gone */\n"
                 "WHERE CODE = :Code -- :Gone\nORDER BY SEQ",
                 "Code=1"),
            2)
      << log.All();
  for (const char* column : {"a:b", "c:d", "e:f"}) EXPECT_EQ(test::ViewTexts(ds, column), (Texts{"1", "3"})) << column;
}

TEST_F(ADODataTest, RejectedStatementGivesMinus3AndItsRecord) {
  EXPECT_EQ(Fill("SELECT NOPE FROM T_CODES"), -3);
  auto records = log.Records();
  ASSERT_EQ(records.size(), 4u);
  EXPECT_EQ(records[2].rfind("Error executing SQL:\r\nSELECT NOPE FROM T_CODES\r\n\r\n", 0), 0u) << records[2];
  EXPECT_NE(records[2].find("NOPE"), std::string::npos);
  EXPECT_EQ(records[3], "tADOData.FillDataSet OUT");
  EXPECT_FALSE(ds.Active());
}

// The search form may fill the data set it shows: the new result meets neither the old
// index nor the old filter, which names a field the new result lacks.
TEST_F(ADODataTest, FillReplacesTheIndexAndFilterOfTheResultItHolds) {
  ASSERT_EQ(Fill("SELECT SEQ, NAME FROM T_CODES"), 3);
  ds.AddIndex({"Index", "NAME", true});
  ds.SetIndexName("Index");
  ds.SetFilter("[NAME] = 'Y'");
  ds.SetFiltered(true);
  ASSERT_EQ(ds.RecordCount(), 1u);
  ASSERT_EQ(Fill("SELECT SEQ AS N FROM T_CODES ORDER BY SEQ"), 3) << log.All();
  EXPECT_TRUE(ds.IndexDefs().empty());
  EXPECT_EQ(ds.IndexName(), "");
  EXPECT_FALSE(ds.Filtered());
  EXPECT_EQ(ds.Filter(), "");
  EXPECT_EQ(test::ViewTexts(ds, "N"), (Texts{"1", "2", "3"}));
}

struct BadConnection {
  const char* label;
  const char* connection;
};

std::ostream& operator<<(std::ostream& os, const BadConnection& c) { return os << c.label; }

class ADOBadConnection : public ADODataTest, public ::testing::WithParamInterface<BadConnection> {};

// A failing connection shows when the statement runs: -3 for a search.
TEST_P(ADOBadConnection, SearchGivesMinus3WithTheReasonAndNoPassword) {
  EXPECT_EQ(dm.FillDataSet("", GetParam().connection, "SELECT 1", "", &ds), -3);
  std::string all = log.All();
  EXPECT_NE(all.find("Error executing SQL:\r\nSELECT 1\r\n\r\n"), std::string::npos) << all;
  EXPECT_EQ(all.find("Secr3t"), std::string::npos) << all;
}

// ... and -1 for a lookup, whose connecting is a step of its own.
TEST_P(ADOBadConnection, LookupGivesMinus1AndTheConnectionStringWithoutPassword) {
  TextList list;
  EXPECT_EQ(dm.FillLookupList("", GetParam().connection, "SELECT 1", &list), -1);
  auto records = log.Records();
  ASSERT_EQ(records.size(), 3u) << log.All();
  EXPECT_EQ(records[0], "tADOData.FillLookupList IN");
  EXPECT_EQ(records[1].rfind("Error in FillLookupList:\r\nDBName=\r\nDBParams=", 0), 0u) << records[1];
  EXPECT_EQ(records[1].find("Secr3t"), std::string::npos) << records[1];
  EXPECT_EQ(records[2], "tADOData.FillLookupList OUT");
}

INSTANTIATE_TEST_SUITE_P(
    Strings, ADOBadConnection,
    ::testing::Values(BadConnection{"other_provider", "Provider=VFPOLEDB.1;Data Source=srv;User ID=u;Password=Secr3t"},
                      BadConnection{"unknown_source", "Provider=MSDASQL.1;Data Source=NoSuchSource;PWD=Secr3t"},
                      BadConnection{"empty", ""},
                      BadConnection{"empty_provider", "Provider=;Data Source=Codes;Password=Secr3t"},
                      BadConnection{"repeated_key", "Provider=SQLOLEDB;Password=Secr3t;PWD=Secr3t2"},
                      BadConnection{"provider_in_extended_properties",
                                    "Extended Properties=\"Provider=SQLOLEDB;PWD={Secr3t;x}\""}));

// A secret under a key the module does not know, written as its users write it: the failure
// records of a search and a lookup show the harmless parts with their values and that one
// masked, in the ADO string and in its translation for a driver that fails.
struct SecretKey {
  const char* key;
  bool throughProvider;  // the SQL Server provider, whose chosen driver cannot load; else a missing SQLite file
};

std::ostream& operator<<(std::ostream& os, const SecretKey& c) {
  return os << c.key << (c.throughProvider ? "_provider" : "_sqlite");
}

class ADOSecretUnderAnUnknownKey : public ADODataTest, public ::testing::WithParamInterface<SecretKey> {
 protected:
  static constexpr const char* kSecret = "S3cr#t-Value-58";
  // The connection string with the secret's value as given.
  std::string Connection(const std::string& value) {
    const std::string secret = std::string(GetParam().key) + "=" + value;
    if (GetParam().throughProvider)
      return "Provider=SQLOLEDB;Data Source=srv;Initial Catalog=codes;User ID=reader;Application Name=vindra;" + secret;
    return "Driver=SQLite3;Database=" + dir.File("none.db") + ";UID=reader;Timeout=900;" + secret;
  }
  test::ScratchDir dir;
};

TEST_P(ADOSecretUnderAnUnknownKey, IsMaskedInTheRecordsOfAFailedSearchAndLookup) {
  if (GetParam().throughProvider)
    test::OdbcDriverFolder::Instance().Register({{"SQL Server Native Client 11.0", test::MissingOdbcLibrary()}});
  EXPECT_EQ(dm.FillDataSet("", Connection(kSecret), "SELECT 1", "", &ds), -3);
  TextList list;
  EXPECT_EQ(dm.FillLookupList("", Connection(kSecret), "SELECT 1", &list), -1);
  auto records = log.Records();
  ASSERT_EQ(records.size(), 7u) << log.All();  // IN, SQL:, the failure, OUT; IN, the failure, OUT
  EXPECT_EQ(records[5].rfind("Error in FillLookupList:\r\nDBName=\r\nDBParams=" + Connection("") + "\r\n", 0), 0u)
      << records[5];
  const std::string why =
      GetParam().throughProvider
          ? "Driver={SQL Server Native Client 11.0};Server=srv;Database=codes;UID=reader;APP=vindra;" +
                std::string(GetParam().key) + "="
          : "The database file '" + dir.File("none.db") + "' was not found";
  EXPECT_NE(records[2].find(why), std::string::npos) << records[2];
  EXPECT_NE(records[5].find(why), std::string::npos) << records[5];
  EXPECT_EQ(log.All().find(kSecret), std::string::npos) << log.All();
}

INSTANTIATE_TEST_SUITE_P(Keys, ADOSecretUnderAnUnknownKey,
                         ::testing::Values(SecretKey{"Passwd", true}, SecretKey{"ClientSecret", true},
                                           SecretKey{"AccessToken", true}, SecretKey{"Passwd", false},
                                           SecretKey{"ClientSecret", false}, SecretKey{"AccessToken", false}),
                         [](const auto& info) { return testing::PrintToString(info.param); });

TEST_F(ADODataTest, UnsupportedProviderIsNamedInTheLog) {
  TextList list;
  dm.FillLookupList("", "Provider=VFPOLEDB.1;Data Source=srv", "SELECT 1", &list);
  EXPECT_NE(log.All().find("The provider 'VFPOLEDB.1' is not supported"), std::string::npos) << log.All();
}

// An ADO topic of each family of OLE DB provider, its connection section written as its users
// write it, reaches its database through the driver its provider maps to: here the SQLite
// driver under that driver's name, with the family's other drivers registered as decoys that
// cannot load.
class ADOProviderTopic : public ::testing::TestWithParam<test::ProviderTopic> {
 protected:
  void SetUp() override {
    ASSERT_EQ(test::OdbcDriverFolder::Instance().Problem(), "");
    test::OdbcDriverFolder::Instance().Register(test::DriversOf(test::ProviderTopics()));
    database = dir.File(GetParam().FileName);
    std::filesystem::copy_file(db.Path(), database);
    connection = test::ConnectionStringOf(GetParam(), database);
  }

  test::SqliteDatabase db{kScript};
  test::ScratchDir dir;
  std::string database, connection;
  TADOData dm;
  tDataSet ds;
  test::LogCapture log;
};

TEST_P(ADOProviderTopic, ReturnsRowsThroughTheDriverItsProviderMapsTo) {
  ASSERT_EQ(dm.FillDataSet("", connection, "SELECT SEQ, NAME FROM T_CODES WHERE CODE = :Code ORDER BY SEQ", "Code=1",
                           &ds),
            2)
      << log.All();
  EXPECT_EQ(test::ViewTexts(ds, "NAME"), (Texts{"X", "Z"}));
  TextList list;
  ASSERT_EQ(dm.FillLookupList("", connection, "SELECT CODE, NAME FROM T_CODES ORDER BY SEQ", &list), 0) << log.All();
  EXPECT_EQ(list.Lines(), (Texts{"1=Z", "2=Y"}));
  EXPECT_EQ(log.All().find(test::kTopicPassword), std::string::npos) << log.All();
}

// The module reads a statement as the database its connection reaches reads it. SQLite stands
// in for each database here and reads a backslash as an ordinary character, so the text it
// returns shows the module's reading: where a backslash escapes the quote after it (MySQL),
// :Code stands between two literals and becomes a parameter; elsewhere it is inside the
// middle literal and stays as it is.
TEST_P(ADOProviderTopic, ReadsItsStatementAsItsDatabaseDoes) {
  const bool mySql = GetParam().Driver.find("MySQL") != std::string::npos;
  ASSERT_EQ(dm.FillDataSet("", connection, "SELECT 'x\\' || ' :Code ' || '\\' AS T", "Code=1", &ds), 1) << log.All();
  EXPECT_EQ(test::ViewTexts(ds, "T"), (Texts{mySql ? "x\\ ? \\" : "x\\ :Code \\"}));
}

INSTANTIATE_TEST_SUITE_P(Families, ADOProviderTopic, ::testing::ValuesIn(test::ProviderTopics()),
                         [](const auto& info) { return info.param.Label; });

// With no driver for its provider, a topic fails the way a failing connection does, and the
// record names the provider and the drivers that would serve it.
TEST_F(ADODataTest, NoDriverForTheProviderFailsWithItsReasonInTheLog) {
  // Every other family's drivers, as their topics register them.
  std::vector<test::ProviderTopic> others = test::ProviderTopics();
  std::erase_if(others, [](const test::ProviderTopic& topic) { return topic.Label == "PgOleDb"; });
  test::OdbcDriverFolder::Instance().Register(test::DriversOf(others));
  const std::string topic = "Provider=PostgreSQL OLE DB Provider;Data Source=pg;location=codes;password=Secr3t";
  const std::string reason = "No ODBC driver for the provider 'PostgreSQL OLE DB Provider' (PostgreSQL) is installed";
  EXPECT_EQ(dm.FillDataSet("", topic, "SELECT 1", "", &ds), -3);
  TextList list;
  EXPECT_EQ(dm.FillLookupList("", topic, "SELECT 1", &list), -1);
  auto records = log.Records();
  ASSERT_EQ(records.size(), 7u) << log.All();  // IN, SQL:, the failure, OUT; IN, the failure, OUT
  EXPECT_EQ(records[2].rfind("Error executing SQL:\r\nSELECT 1\r\n\r\n" + reason, 0), 0u) << records[2];
  EXPECT_EQ(records[5].rfind("Error in FillLookupList:\r\nDBName=\r\nDBParams=Provider=PostgreSQL OLE DB Provider;"
                             "Data Source=pg;location=codes;password=\r\n",
                             0),
            0u)
      << records[5];
  EXPECT_NE(records[5].find(reason), std::string::npos) << records[5];
  EXPECT_EQ(log.All().find("Secr3t"), std::string::npos) << log.All();
}

// A driver that cannot connect: the record adds which driver the provider was mapped to and
// the translated string, without its password.
TEST_F(ADODataTest, AFailingDriverIsNamedWithTheTranslatedString) {
  // A decoy of the SQL Server topic, alone: chosen, it fails to load.
  test::OdbcDriverFolder::Instance().Register({{"SQL Server Native Client 11.0", test::MissingOdbcLibrary()}});
  TextList list;
  EXPECT_EQ(dm.FillLookupList("", "Provider=SQLOLEDB;Data Source=srv;User ID=u;Password={Secr3t;x}", "SELECT 1", &list),
            -1);
  EXPECT_NE(log.All().find("The provider 'SQLOLEDB' was translated for the ODBC driver 'SQL Server Native Client "
                           "11.0': Driver={SQL Server Native Client 11.0};Server=srv;UID=u;PWD="),
            std::string::npos)
      << log.All();
  EXPECT_EQ(log.All().find("Secr3t"), std::string::npos) << log.All();
}

TEST_F(ADODataTest, LookupWithOneColumnNamesItemsByRowNumber) {
  TextList list;
  ASSERT_EQ(dm.FillLookupList("", connection, "SELECT TXT FROM T_ONE ORDER BY SEQ", &list), 0) << log.All();
  EXPECT_EQ(list.Lines(), (Texts{"0=A", "2=C"}));
}

TEST_F(ADODataTest, LookupWithTwoColumnsKeepsTheLaterTextOfARepeatedCode) {
  TextList list;
  ASSERT_EQ(dm.FillLookupList("", connection, "SELECT CODE, NAME FROM T_CODES WHERE NAME <> :Any ORDER BY SEQ", &list),
            0)
      << log.All();
  EXPECT_EQ(list.Lines(), (Texts{"1=Z", "2=Y"}));
}

TEST_F(ADODataTest, LookupWithAFailingStatementTracesAndGivesMinus3) {
  TextList list;
  EXPECT_EQ(dm.FillLookupList("", connection, "SELECT NOPE FROM T_CODES", &list), -3);
  auto records = log.Records();
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0], "tADOData.FillLookupList IN");
  EXPECT_EQ(records[1].rfind("Error executing SQL:\r\nSELECT NOPE FROM T_CODES\r\n\r\n", 0), 0u) << records[1];
  EXPECT_EQ(records[2], "tADOData.FillLookupList OUT");
}

TEST_F(ADODataTest, ForceCloseTracesAndLeavesTheNextSearchWhole) {
  dm.ForceClose();
  EXPECT_EQ(log.Records(), (Texts{"tADOData.ForceClose IN", "tADOData.ForceClose OUT"}));
  tSearchControl control;
  const tSearchOutcome outcome = dm.Search({"", connection, "SELECT SEQ FROM T_CODES", ""}, control, ds);
  EXPECT_EQ(outcome.End, tSearchEnd::Rows);
  EXPECT_EQ(outcome.Code, 3);
}

// A failed search tells where it stopped and what the driver said; the status line shows the
// driver's first line without the state the log carries.
TEST_F(ADODataTest, AFailedSearchsOutcomeCarriesItsStepStateAndText) {
  tSearchControl control;
  const tSearchOutcome outcome = dm.Search({"", connection, "SELECT NOPE FROM T_CODES", ""}, control, ds);
  EXPECT_EQ(outcome.End, tSearchEnd::Failed);
  EXPECT_EQ(outcome.Code, -3);
  EXPECT_EQ(outcome.Failure.Step, tSearchStep::Prepare);
  EXPECT_EQ(outcome.Failure.SqlState, "HY000");
  EXPECT_EQ(outcome.Failure.Text.rfind("[HY000] ", 0), 0u) << outcome.Failure.Text;
  EXPECT_EQ(SearchStatusText(outcome), MessageTable()[msgError] + "[SQLite]no such column: NOPE (1)");
}

// ForceClose from another thread once the search has begun, before it connects: it leaves
// with 0 without connecting (no "SQL:" record) and says it was cancelled.
TEST_F(ADODataTest, ForceCloseBeforeTheSearchConnectsLeavesTheTargetAsItWas) {
  ASSERT_EQ(Fill("SELECT SEQ FROM T_CODES"), 3);
  test::HeldModule<TADOData> held;
  tSearchControl control;
  auto running = std::async(std::launch::async,
                            [&] { return held.Search({"", connection, "SELECT NAME FROM T_CODES", ""}, control, ds); });
  held.WaitUntilHeld();
  held.ForceClose();
  held.Release();
  const tSearchOutcome outcome = running.get();
  EXPECT_EQ(outcome.Code, 0);
  EXPECT_EQ(outcome.End, tSearchEnd::Cancelled);
  EXPECT_EQ(test::ViewTexts(ds, "SEQ"), (Texts{"1", "2", "3"}));
  auto records = log.Records();
  ASSERT_EQ(records.size(), 7u) << log.All();  // the first search wrote three
  EXPECT_EQ((Texts(records.begin() + 3, records.end())), (Texts{"tADOData.FillDataSet IN", "tADOData.ForceClose IN",
                                                               "tADOData.ForceClose OUT", "tADOData.FillDataSet OUT"}));
}

// Rows that keep coming, and a statement that works without end before its first row.
const char* kEndlessRows = "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) SELECT x FROM c";
const char* kSlowFirstRow =
    "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) SELECT count(*) FROM c";

class ADORunningFill : public ADODataTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(ADORunningFill, ForceCloseFromAnotherThreadStopsItAsCancelled) {
  tSearchControl control;
  auto running = std::async(std::launch::async,
                            [&] { return dm.Search({"", connection, GetParam(), ""}, control, ds); });
  while (control.Stage() != TADOData::stRunning &&
         running.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready) {
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // let the statement get under way
  dm.ForceClose();
  dm.ForceClose();  // a second one (Escape, then closing the topic) keeps it cancelled
  EXPECT_EQ(control.Stage(), TADOData::stCancelledWhileRunning);
  const tSearchOutcome outcome = running.get();
  EXPECT_EQ(outcome.Code, -3);
  EXPECT_EQ(outcome.End, tSearchEnd::Cancelled);
  EXPECT_FALSE(ds.Active());
  EXPECT_NE(log.All().find("Error executing SQL:"), std::string::npos);
  EXPECT_EQ(Fill("SELECT SEQ FROM T_CODES"), 3);
}

INSTANTIATE_TEST_SUITE_P(Statements, ADORunningFill, ::testing::Values(kEndlessRows, kSlowFirstRow));

// A search on a worker writes its records while the user-interface thread stops and starts
// the log (the plug-in being finished and loaded again): no record may reach a log that is
// going away.
TEST_F(ADODataTest, ASearchOnAWorkerLogsSafelyWhileTheLogStopsAndStarts) {
  std::atomic<bool> done{false};
  auto worker = std::async(std::launch::async, [&] {
    TADOData module;
    tDataSet rows;
    int failures = 0;
    for (int i = 0; i < 100; ++i)
      failures += module.FillDataSet("", connection, "SELECT NOPE FROM T_CODES", "", &rows) == drQueryFailed;
    done = true;
    return failures;
  });
  while (!done) {
    StopLog();
    StartLog();
  }
  EXPECT_EQ(worker.get(), 100);
}

}  // namespace
}  // namespace vindra
