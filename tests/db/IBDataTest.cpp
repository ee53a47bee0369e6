// The InterBase data module against the local Firebird 3 server.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "db/vdrDB_IB.h"
#include "tests/db/FirebirdFixture.h"
#include "tests/db/HeldModule.h"
#include "tests/db/LogCapture.h"
#include "tests/db/TestDatabases.h"
#include "tests/dbaccess/DataSetBuilder.h"

namespace vindra {
namespace {

using test::Cp;
using test::FirebirdServer;
using Texts = std::vector<std::string>;

// A database on the server in a character set, reached with a connection character set.
struct Connection {
  const char* name;
  const char* charset;
  const char* lcCtype;
};

std::ostream& operator<<(std::ostream& os, const Connection& c) { return os << c.name << "_as_" << c.lcCtype; }

class IBDataTest : public ::testing::Test {
 protected:
  void SetUp() override { Open({"w1251", "WIN1251", "WIN1251"}); }
  void Open(const Connection& c) {
    ASSERT_TRUE(FirebirdServer::Listening()) << "the Firebird server is not running";
    ASSERT_FALSE(FirebirdServer::Password().empty()) << "VINDRA_FB_PASSWORD is not set; run scripts/test";
    database = FirebirdServer::Database(c.name, c.charset, test::kFirebirdDdl);
    params = FirebirdServer::Params(c.lcCtype);
  }
  int Fill(const std::string& sql, const std::string& values = "") {
    return dm.FillDataSet(database, params, sql, values, &ds);
  }
  TIBData dm;
  tDataSet ds;
  std::string database, params;
  test::LogCapture log;
};

// ---------------------------------------------------------------- types and character sets

class IBTypes : public IBDataTest, public ::testing::WithParamInterface<Connection> {
 protected:
  void SetUp() override { Open(GetParam()); }
};

struct Expected {
  const char* field;
  tFieldType type;
  std::string text;
};

TEST_P(IBTypes, EveryTypeReadsAsAUserExpects) {
  ASSERT_EQ(Fill("SELECT * FROM T_TYPES ORDER BY ID"), 2) << log.All();
  const std::vector<Expected> expected = {
      {"ID", tFieldType::Integer, "1"},
      {"SM", tFieldType::Integer, "-32768"},
      {"BI", tFieldType::Integer, "9223372036854775807"},
      {"NUM", tFieldType::Decimal, "-12345678.90"},
      {"DEC18", tFieldType::Decimal, "12345678901234.5678"},
      {"NUM_SHORT", tFieldType::Decimal, "-123.4"},
      {"FL", tFieldType::Float, "3.14"},
      {"DB", tFieldType::Float, "0.0025"},
      {"DT", tFieldType::Date, "29.02.2024"},
      {"TM", tFieldType::Time, "23:59:58"},
      {"TS", tFieldType::DateTime, "03.02.2001 04:05:06"},
      {"CH", tFieldType::Text, Cp("Яд    ")},  // CHAR keeps its padding to 6 characters
      {"VC", tFieldType::Text, Cp("Привет, мир")},
      {"BL", tFieldType::Memo, Cp("Длинный текст")},
      {"BO", tFieldType::Boolean, "True"},
      {"OC", tFieldType::Text, "abcd"},  // bytes: neither converted nor cut
  };
  ASSERT_EQ(ds.FieldCount(), expected.size());
  ds.First();
  for (size_t i = 0; i < expected.size(); ++i) {
    const tField& f = ds.Field(i);
    EXPECT_EQ(f.FieldName(), expected[i].field);
    EXPECT_EQ(f.DataType(), expected[i].type) << f.FieldName();
    EXPECT_FALSE(f.IsNull()) << f.FieldName();
    EXPECT_EQ(f.AsText(), expected[i].text) << f.FieldName();
  }
  ds.Next();
  for (size_t i = 1; i < expected.size(); ++i) EXPECT_TRUE(ds.Field(i).IsNull()) << ds.Field(i).FieldName();
}

TEST_P(IBTypes, ParametersCarryCyrillicText) {
  ASSERT_EQ(Fill("SELECT ID FROM T_TYPES WHERE VC = :Greeting", "\"Greeting=" + Cp("Привет, мир") + "\""), 1) << log.All();
  ASSERT_EQ(Fill("SELECT ID FROM T_TYPES WHERE VC = :Greeting", "Greeting=" + Cp("Пока")), 0) << log.All();
}

INSTANTIATE_TEST_SUITE_P(Charsets, IBTypes,
                         ::testing::Values(Connection{"w1251", "WIN1251", "WIN1251"},
                                           Connection{"utf8", "UTF8", "UTF8"},
                                           Connection{"utf8", "UTF8", "WIN1251"}));

TEST_F(IBDataTest, NullLiteralAndRepeatedNamesFillTheirOwnFields) {
  ASSERT_EQ(Fill("SELECT NULL AS N, SEQ, SEQ FROM T_CODES WHERE SEQ = 1"), 1) << log.All();
  ds.First();
  EXPECT_TRUE(ds.Field(0).IsNull());
  EXPECT_EQ(ds.Field(1).FieldName(), "SEQ");
  EXPECT_EQ(ds.Field(2).FieldName(), "SEQ_1");
  EXPECT_EQ(ds.Field(2).AsText(), "1");
}

// ---------------------------------------------------------------- parameters

TEST_F(IBDataTest, ParametersBindByNameAndMissingOnesAreEmptyText) {
  // :Code stands twice; names in literals and comments are not parameters. NAME <> :Missing
  // holds for every row only when :Missing is the empty text (a null would match nothing).
  const char* sql =
      "SELECT SEQ FROM T_CODES WHERE (CODE = :Code OR CODE = :code) AND NAME <> ':Code' /* :Nope */\n"
      "-- :Nope2\n AND NAME <> :Missing ORDER BY SEQ";
  ASSERT_EQ(Fill(sql, "Code=1"), 2) << log.All();
  EXPECT_EQ(test::ViewTexts(ds, "SEQ"), (Texts{"1", "3"}));
}

TEST_F(IBDataTest, ValueThatCannotBeSetGivesMinus100MinusItsPosition) {
  std::string huge(40000, 'x');
  EXPECT_EQ(Fill("SELECT SEQ FROM T_CODES WHERE CODE = :A AND NAME = :B", "A=1,B=" + huge), -101);
  EXPECT_FALSE(ds.Active());
  EXPECT_EQ(dm.GetErrorText(-101), dm.GetErrorText(-100));
}

// ---------------------------------------------------------------- failures

TEST_F(IBDataTest, RejectedStatementGivesMinus3AndOneLogRecord) {
  EXPECT_EQ(Fill("SELECT NOPE FROM T_CODES"), -3);
  EXPECT_FALSE(dm.LastFillCancelled());
  auto records = log.Records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].rfind("Error executing SQL:\r\nSELECT NOPE FROM T_CODES\r\n\r\n", 0), 0u) << records[0];
  EXPECT_NE(records[0].find("NOPE"), std::string::npos);
  EXPECT_FALSE(ds.Active());
  // The connection was let go: the next call works.
  EXPECT_EQ(Fill("SELECT SEQ FROM T_CODES"), 3);
}

TEST_F(IBDataTest, WritingIsRefusedByTheReadOnlyTransaction) {
  EXPECT_EQ(Fill("UPDATE T_CODES SET NAME = 'W'"), -3);
  EXPECT_NE(log.All().find("read-only"), std::string::npos) << log.All();
  ASSERT_EQ(Fill("SELECT NAME FROM T_CODES ORDER BY SEQ"), 3);
  EXPECT_EQ(test::ViewTexts(ds, "NAME"), (Texts{"X", "Y", "Z"}));
}

struct ConnectFailure {
  const char* label;
  bool unreachable;
  const char* password;
};

std::ostream& operator<<(std::ostream& os, const ConnectFailure& c) { return os << c.label; }

class IBConnectFailure : public IBDataTest, public ::testing::WithParamInterface<ConnectFailure> {
 protected:
  std::string Database() {
    return GetParam().unreachable ? "127.0.0.1/3059:" + database.substr(database.find(':') + 1) : database;
  }
  std::string Params() {
    std::string password = *GetParam().password ? GetParam().password : FirebirdServer::Password();
    return "user_name=SYSDBA,password=" + password + ",lc_ctype=WIN1251";
  }
  std::string Secret() { return *GetParam().password ? GetParam().password : FirebirdServer::Password(); }
};

TEST_P(IBConnectFailure, SearchGivesMinus1AndALogRecordWithoutThePassword) {
  EXPECT_EQ(dm.FillDataSet(Database(), Params(), "SELECT SEQ FROM T_CODES", "Code=1", &ds), -1);
  auto records = log.Records();
  ASSERT_EQ(records.size(), 1u);
  std::string expectedHead = "Error executing FillDataSet\r\nDBName=" + Database() +
                             "\r\nDBParams=user_name=SYSDBA,password=,lc_ctype=WIN1251\r\nParams=Code=1\r\n"
                             "SQL=\r\nSELECT SEQ FROM T_CODES\r\n\r\n";
  EXPECT_EQ(records[0].substr(0, expectedHead.size()), expectedHead);
  EXPECT_GT(records[0].size(), expectedHead.size());  // the client's message follows
  EXPECT_EQ(records[0].find(Secret()), std::string::npos);
}

TEST_P(IBConnectFailure, LookupGivesMinus1AndALogRecordWithoutThePassword) {
  TextList list;
  list.Add("stale=1");
  EXPECT_EQ(dm.FillLookupList(Database(), Params(), "SELECT CODE FROM T_CODES", &list), -1);
  EXPECT_TRUE(list.Empty());
  auto records = log.Records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].rfind("Error executing FillLookupList\r\nDBName=" + Database() +
                                 "\r\nDBParams=user_name=SYSDBA,password=,lc_ctype=WIN1251\r\nSQL=\r\n",
                             0),
            0u)
      << records[0];
  EXPECT_EQ(records[0].find(Secret()), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Connections, IBConnectFailure,
                         ::testing::Values(ConnectFailure{"unreachable", true, ""},
                                           ConnectFailure{"wrong_password", false, "Wr0ngSecret-71"}));

TEST_F(IBDataTest, UnknownConnectionParameterIsAFailureOfTheConnection) {
  EXPECT_EQ(dm.FillDataSet(database, params + ",colour=blue", "SELECT SEQ FROM T_CODES", "", &ds), -1);
  EXPECT_NE(log.All().find("colour"), std::string::npos);
}

TEST_F(IBDataTest, NullTargetGivesMinus4WithoutConnecting) {
  // An unreachable database: any connection attempt would fail and write a record.
  std::string nowhere = "127.0.0.1/3059:/nowhere.fdb";
  EXPECT_EQ(dm.FillDataSet(nowhere, params, "SELECT 1 FROM RDB$DATABASE", "", nullptr), -4);
  EXPECT_EQ(dm.FillLookupList(nowhere, params, "SELECT 1 FROM RDB$DATABASE", nullptr), -4);
  EXPECT_TRUE(log.Records().empty()) << log.All();
  EXPECT_EQ(dm.GetLastDuration(), 0);
}

TEST_F(IBDataTest, FillReplacesIndexAndFilterAndMeasuresItsTime) {
  ASSERT_EQ(Fill("SELECT SEQ, NAME FROM T_CODES"), 3);
  ds.AddIndex({"Index", "NAME", true});
  ds.SetIndexName("Index");
  ds.SetFilter("[NAME] = 'Y'");
  ds.SetFiltered(true);
  ASSERT_EQ(ds.RecordCount(), 1u);
  ASSERT_EQ(Fill("SELECT SEQ, NAME FROM T_CODES ORDER BY SEQ"), 3);
  EXPECT_EQ(ds.IndexName(), "");
  EXPECT_FALSE(ds.Filtered());
  EXPECT_EQ(ds.Filter(), "");
  EXPECT_EQ(test::ViewTexts(ds, "NAME"), (Texts{"X", "Y", "Z"}));
  EXPECT_GE(dm.GetLastDuration(), 1);
}

// Every way out lets go of the connection: the server sees no attachment left behind.
TEST_F(IBDataTest, NoPathLeavesAnAttachmentBehind) {
  auto others = [this] {
    tDataSet count;
    EXPECT_EQ(dm.FillDataSet(database, params,
                             "SELECT COUNT(*) FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID <> CURRENT_CONNECTION "
                             "AND MON$REMOTE_PROTOCOL IS NOT NULL",
                             "", &count),
              1);
    count.First();
    return count.Field(0).AsText();
  };
  std::string before = others();
  TextList list;
  EXPECT_EQ(Fill("SELECT NOPE FROM T_CODES"), -3);
  EXPECT_EQ(Fill("SELECT SEQ FROM T_CODES WHERE CODE = :A", "A=" + std::string(40000, 'x')), -100);
  EXPECT_EQ(Fill("SELECT 1 / (3 - SEQ) FROM T_CODES ORDER BY SEQ"), -3);
  EXPECT_EQ(dm.FillLookupList(database, params, "SELECT NOPE FROM T_CODES", &list), -3);
  EXPECT_EQ(dm.FillLookupList(database, params, "SELECT CODE, 1 / (3 - SEQ) FROM T_CODES ORDER BY SEQ", &list), -5);
  EXPECT_EQ(Fill("SELECT SEQ FROM T_CODES"), 3);
  EXPECT_EQ(others(), before);
}

// ---------------------------------------------------------------- lookup lists

TEST_F(IBDataTest, LookupWithOneColumnNamesItemsByRowNumber) {
  TextList list;
  ASSERT_EQ(dm.FillLookupList(database, params, "SELECT TXT FROM T_ONE ORDER BY SEQ", &list), 0) << log.All();
  EXPECT_EQ(list.Lines(), (Texts{"0=A", "2=C"}));
}

TEST_F(IBDataTest, LookupWithTwoColumnsKeepsTheLaterTextOfARepeatedCode) {
  TextList list;
  ASSERT_EQ(dm.FillLookupList(database, params, "SELECT CODE, NAME, SEQ FROM T_CODES ORDER BY SEQ", &list), 0);
  EXPECT_EQ(list.Lines(), (Texts{"1=Z", "2=Y"}));
}

TEST_F(IBDataTest, LookupParametersAreEmptyText) {
  TextList list;
  ASSERT_EQ(dm.FillLookupList(database, params, "SELECT CODE, NAME FROM T_CODES WHERE NAME <> :Any", &list), 0)
      << log.All();
  EXPECT_EQ(list.Count(), 2u);
}

TEST_F(IBDataTest, LookupWithARejectedStatementGivesMinus3) {
  TextList list;
  EXPECT_EQ(dm.FillLookupList(database, params, "SELECT NOPE FROM T_CODES", &list), -3);
  auto records = log.Records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].rfind("Error executing SQL:\r\nSELECT NOPE FROM T_CODES\r\n\r\n", 0), 0u);
}

TEST_F(IBDataTest, LookupThatFailsWhileReadingGivesMinus5) {
  // The division fails on the third row, after the statement has run.
  TextList list;
  EXPECT_EQ(dm.FillLookupList(database, params, "SELECT CODE, 1 / (3 - SEQ) FROM T_CODES ORDER BY SEQ", &list), -5);
  auto records = log.Records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].rfind("Error parsing query result: \r\n", 0), 0u) << records[0];
}

// ---------------------------------------------------------------- cancellation and lost server

// A statement whose rows keep coming for minutes, and one that works for minutes before
// its first row.
const char* kEndlessRows = "SELECT A.RDB$FIELD_NAME FROM RDB$FIELDS A, RDB$FIELDS B, RDB$FIELDS C, RDB$FIELDS D";
const char* kSlowFirstRow = "SELECT COUNT(*) FROM RDB$FIELDS A, RDB$FIELDS B, RDB$FIELDS C, RDB$FIELDS D";

class IBRunningFill : public IBDataTest, public ::testing::WithParamInterface<const char*> {
 protected:
  std::future<int> StartFill(const char* sql) {
    auto running = std::async(std::launch::async, [this, sql] { return Fill(sql); });
    while (dm.Stage() != TIBData::stConnected && running.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready) {
    }
    // Let the statement get under way.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    return running;
  }
};

TEST_P(IBRunningFill, ForceCloseFromAnotherThreadStopsItAsCancelled) {
  auto running = StartFill(GetParam());
  dm.ForceClose();
  dm.ForceClose();  // a second one (Escape, then closing the topic) keeps it cancelled
  EXPECT_EQ(dm.Stage(), TIBData::stCancelledWhileFetching);
  EXPECT_EQ(running.get(), -3);
  EXPECT_TRUE(dm.LastFillCancelled());
  EXPECT_FALSE(ds.Active());
  EXPECT_NE(log.All().find("Error executing SQL:"), std::string::npos);
  // The next fill starts afresh.
  EXPECT_EQ(Fill("SELECT SEQ FROM T_CODES"), 3);
  EXPECT_FALSE(dm.LastFillCancelled());
}

INSTANTIATE_TEST_SUITE_P(Statements, IBRunningFill, ::testing::Values(kEndlessRows, kSlowFirstRow));

TEST_F(IBDataTest, ForceCloseBeforeAFillOnlyMarksTheStage) {
  dm.ForceClose();
  EXPECT_EQ(dm.Stage(), TIBData::stCancelled);
  EXPECT_EQ(Fill("SELECT SEQ FROM T_CODES"), 3);
  EXPECT_FALSE(dm.LastFillCancelled());
}

// ForceClose from another thread once the fill has begun, before it connects: the fill leaves
// at its next check with 0, never connecting, and says it was cancelled.
TEST_F(IBDataTest, ForceCloseBeforeTheFillConnectsLeavesTheTargetAsItWas) {
  ASSERT_EQ(Fill("SELECT SEQ FROM T_CODES"), 3);
  test::HeldModule<TIBData> held;
  auto running = std::async(std::launch::async,
                            [&] { return held.FillDataSet(database, params, "SELECT NAME FROM T_CODES", "", &ds); });
  held.WaitUntilHeld();
  held.ForceClose();
  held.Release();
  EXPECT_EQ(running.get(), 0);
  EXPECT_TRUE(held.LastFillCancelled());
  EXPECT_EQ(held.GetLastDuration(), 0);
  EXPECT_EQ(test::ViewTexts(ds, "SEQ"), (Texts{"1", "2", "3"}));
  EXPECT_TRUE(log.Records().empty()) << log.All();
}

class IBLostServer : public IBRunningFill {
 protected:
  void TearDown() override {
    if (!FirebirdServer::Listening()) FirebirdServer::Start();
  }
};

TEST_F(IBLostServer, ServerStoppingMidFetchGivesAnErrorAndTheNextCallWorksOnceItIsBack) {
  auto running = StartFill(kEndlessRows);
  FirebirdServer::Stop();
  EXPECT_EQ(running.get(), -3);
  EXPECT_FALSE(ds.Active());
  EXPECT_EQ(Fill("SELECT SEQ FROM T_CODES"), -1);  // nothing to connect to
  FirebirdServer::Start();
  EXPECT_EQ(Fill("SELECT SEQ FROM T_CODES"), 3) << log.All();
}

}  // namespace
}  // namespace vindra
