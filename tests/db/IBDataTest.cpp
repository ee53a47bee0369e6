// The InterBase data module against the local Firebird 3 server.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "base/CommaText.h"
#include "base/WorkerThread.h"
#include "db/vdrDB_IB.h"
#include "dbaccess/FbClient.h"
#include "support/uTranslatorStrings.h"
#include "tests/db/FirebirdFixture.h"
#include "tests/db/HeldModule.h"
#include "tests/db/LogCapture.h"
#include "tests/db/SilentServer.h"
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
  // The search a topic runs, under `control`.
  tSearchOutcome Search(const std::string& sql, tSearchControl& control) {
    return dm.Search({database, params, sql, ""}, control, ds);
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
      {"BB", tFieldType::Blob, "(BLOB)"},  // a binary value shows as one, never as its bytes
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
  auto records = log.Records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].rfind("Error executing SQL:\r\nSELECT NOPE FROM T_CODES\r\n\r\n", 0), 0u) << records[0];
  EXPECT_NE(records[0].find("NOPE"), std::string::npos);
  EXPECT_FALSE(ds.Active());
  // The connection was let go: the next call works.
  EXPECT_EQ(Fill("SELECT SEQ FROM T_CODES"), 3);
}

// A failed search tells where it stopped and what the server said, in its own words and codes.
TEST_F(IBDataTest, AFailedSearchsOutcomeCarriesItsStepStateAndText) {
  tSearchControl control;
  const tSearchOutcome outcome = Search("SELECT NOPE FROM T_CODES", control);
  EXPECT_EQ(outcome.End, tSearchEnd::Failed);
  EXPECT_EQ(outcome.Code, -3);
  EXPECT_EQ(outcome.Failure.Step, tSearchStep::Prepare);
  EXPECT_EQ(outcome.Failure.SqlState, "42S22");  // column unknown
  EXPECT_EQ(outcome.Failure.NativeCode, 335544569);  // isc_dsql_error
  EXPECT_NE(outcome.Failure.Text.find("NOPE"), std::string::npos);
  EXPECT_EQ(SearchStatusText(outcome), MessageTable()[msgError] + "Column unknown: NOPE");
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

// Every spelling the binding takes as the password: whichever the connection section uses,
// neither a search's nor a lookup's failure record shows its value. The server accepts the
// password and then finds no database file, so each record also shows that the binding
// passed the password on under that spelling.
class IBPasswordSpelling : public IBDataTest, public ::testing::WithParamInterface<const char*> {
 protected:
  // The password item as comma text: quoted, so blanks around the name stay in it.
  std::string Params() const {
    return "user_name=SYSDBA,\"" + std::string(GetParam()) + "=" + FirebirdServer::Password() + "\",lc_ctype=WIN1251";
  }
  std::string Missing() const { return database + ".missing"; }
};

TEST_P(IBPasswordSpelling, NeitherSearchNorLookupLogsItsValue) {
  ASSERT_EQ(dm.FillDataSet(Missing(), Params(), "SELECT SEQ FROM T_CODES", "", &ds), -1);
  TextList list;
  ASSERT_EQ(dm.FillLookupList(Missing(), Params(), "SELECT CODE FROM T_CODES", &list), -1);
  auto records = log.Records();
  ASSERT_EQ(records.size(), 2u) << log.All();
  EXPECT_EQ(log.All().find(FirebirdServer::Password()), std::string::npos) << log.All();
  EXPECT_EQ(log.All().find("password are not defined"), std::string::npos) << log.All();  // it was taken
  const std::string hidden = JoinCommaText({"user_name=SYSDBA", std::string(GetParam()) + "=", "lc_ctype=WIN1251"});
  for (const std::string& record : records)
    EXPECT_NE(record.find("\r\nDBParams=" + hidden + "\r\n"), std::string::npos) << record;
}

INSTANTIATE_TEST_SUITE_P(Spellings, IBPasswordSpelling,
                         ::testing::Values("password", "PASSWORD", "Password", "isc_dpb_password", "ISC_DPB_PASSWORD",
                                           "Isc_Dpb_PassWord", " isc_dpb_password "),
                         [](const auto& info) { return "spelling" + std::to_string(info.index); });

// A secret under a name the binding does not take (a misspelt or an encrypted password): the
// binding refuses the name without its value, and the failure records of a search and a lookup
// show the harmless parameters with their values and that one masked.
class IBSecretUnderAnUnknownName : public IBDataTest, public ::testing::WithParamInterface<const char*> {
 protected:
  static constexpr const char* kSecret = "S3cr#t-Value-58";
  std::string Params() const {
    return "user_name=SYSDBA," + std::string(GetParam()) + "=" + kSecret +
           ",lc_ctype=WIN1251,sql_role_name=READER,isc_dpb_sql_dialect=3,connect_timeout=9";
  }
};

TEST_P(IBSecretUnderAnUnknownName, IsMaskedInTheRecordsOfAFailedSearchAndLookup) {
  ASSERT_EQ(dm.FillDataSet(database, Params(), "SELECT SEQ FROM T_CODES", "", &ds), -1);
  TextList list;
  ASSERT_EQ(dm.FillLookupList(database, Params(), "SELECT CODE FROM T_CODES", &list), -1);
  auto records = log.Records();
  ASSERT_EQ(records.size(), 2u) << log.All();
  const std::string shown = "\r\nDBParams=user_name=SYSDBA," + std::string(GetParam()) +
                            "=,lc_ctype=WIN1251,sql_role_name=READER,isc_dpb_sql_dialect=3,connect_timeout=9\r\n";
  for (const std::string& record : records) {
    EXPECT_NE(record.find(shown), std::string::npos) << record;
    EXPECT_NE(record.find("Unknown connection parameter '" + std::string(GetParam()) + "'"), std::string::npos)
        << record;
    EXPECT_EQ(record.find(kSecret), std::string::npos) << record;
  }
}

INSTANTIATE_TEST_SUITE_P(Names, IBSecretUnderAnUnknownName, ::testing::Values("passwd", "isc_dpb_password_enc"));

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
  std::future<tSearchOutcome> StartSearch(const char* sql) {
    auto running = std::async(std::launch::async, [this, sql] { return Search(sql, control); });
    while (control.Stage() != TIBData::stConnected &&
           running.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready) {
    }
    // Let the statement get under way.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    return running;
  }
  tSearchControl control;
};

TEST_P(IBRunningFill, ForceCloseFromAnotherThreadStopsItAsCancelled) {
  auto running = StartSearch(GetParam());
  dm.ForceClose();
  dm.ForceClose();  // a second one (Escape, then closing the topic) keeps it cancelled
  EXPECT_EQ(control.Stage(), TIBData::stCancelledWhileFetching);
  const tSearchOutcome outcome = running.get();
  EXPECT_EQ(outcome.Code, -3);
  EXPECT_EQ(outcome.End, tSearchEnd::Cancelled);
  EXPECT_FALSE(ds.Active());
  EXPECT_NE(log.All().find("Error executing SQL:"), std::string::npos);
  // The next search starts afresh.
  tSearchControl next;
  EXPECT_EQ(Search("SELECT SEQ FROM T_CODES", next).End, tSearchEnd::Rows);
}

INSTANTIATE_TEST_SUITE_P(Statements, IBRunningFill, ::testing::Values(kEndlessRows, kSlowFirstRow));

TEST_F(IBDataTest, ForceCloseBeforeASearchLeavesTheNextOneWhole) {
  dm.ForceClose();
  tSearchControl control;
  const tSearchOutcome outcome = Search("SELECT SEQ FROM T_CODES", control);
  EXPECT_EQ(outcome.End, tSearchEnd::Rows);
  EXPECT_EQ(outcome.Code, 3);
}

// ForceClose from another thread once the fill has begun, before it connects: the fill leaves
// at its next check with 0, never connecting, and says it was cancelled.
TEST_F(IBDataTest, ForceCloseBeforeTheFillConnectsLeavesTheTargetAsItWas) {
  ASSERT_EQ(Fill("SELECT SEQ FROM T_CODES"), 3);
  test::HeldModule<TIBData> held;
  tSearchControl control;
  auto running = std::async(std::launch::async,
                            [&] { return held.Search({database, params, "SELECT NAME FROM T_CODES", ""}, control, ds); });
  held.WaitUntilHeld();
  held.ForceClose();
  held.Release();
  const tSearchOutcome outcome = running.get();
  EXPECT_EQ(outcome.Code, 0);
  EXPECT_EQ(outcome.End, tSearchEnd::Cancelled);
  EXPECT_EQ(outcome.DurationMs, 0);
  EXPECT_EQ(test::ViewTexts(ds, "SEQ"), (Texts{"1", "2", "3"}));
  EXPECT_TRUE(log.Records().empty()) << log.All();
}

// ---------------------------------------------------------------- a server that never answers

class IBSilentServer : public IBDataTest {
 protected:
  void TearDown() override {
    server.Close();  // a connect still waiting for it ends now
    EXPECT_TRUE(tWorkerThread::WaitForAll(std::chrono::seconds(60)));
  }
  std::string ParamsWithTimeout(int seconds) const { return params + ",connect_timeout=" + std::to_string(seconds); }
  test::SilentServer server;
};

// While the client waits for the server there is no attachment to cancel: ForceClose lets the
// call go at once, as a search stopped before its statement.
TEST_F(IBSilentServer, ForceCloseWhileConnectingEndsTheCallAsCancelled) {
  ASSERT_EQ(Fill("SELECT SEQ FROM T_CODES"), 3);
  // A timeout far beyond the test's own limit: only ForceClose can end this call.
  tSearchControl control;
  auto running = std::async(std::launch::async, [&] {
    return dm.Search({server.Database(), ParamsWithTimeout(3600), "SELECT NAME FROM T_CODES", ""}, control, ds);
  });
  ASSERT_TRUE(server.WaitForClient());
  dm.ForceClose();
  const tSearchOutcome outcome = running.get();
  EXPECT_EQ(outcome.Code, 0);
  EXPECT_EQ(outcome.End, tSearchEnd::Cancelled);
  EXPECT_EQ(test::ViewTexts(ds, "SEQ"), (Texts{"1", "2", "3"}));  // left as it was
  EXPECT_TRUE(log.Records().empty()) << log.All();
  // The connect itself goes on alone until the server goes (at the end of the test); the
  // module is free for the next call at once.
  EXPECT_TRUE(server.ClientStillWaiting());
  EXPECT_EQ(Fill("SELECT SEQ FROM T_CODES"), 3);
}

TEST_F(IBSilentServer, TheSectionsConnectTimeoutEndsSearchAndLookupAsFailed) {
  tSearchControl control;
  const tSearchOutcome outcome =
      dm.Search({server.Database(), ParamsWithTimeout(1), "SELECT SEQ FROM T_CODES", ""}, control, ds);
  EXPECT_EQ(outcome.Code, -1);
  EXPECT_EQ(outcome.End, tSearchEnd::Failed);
  EXPECT_EQ(outcome.Failure.Step, tSearchStep::Connect);
  TextList list;
  EXPECT_EQ(dm.FillLookupList(server.Database(), ParamsWithTimeout(1), "SELECT CODE FROM T_CODES", &list), -1);
  auto records = log.Records();
  ASSERT_EQ(records.size(), 2u) << log.All();
  EXPECT_EQ(records[0].rfind("Error executing FillDataSet\r\n", 0), 0u) << records[0];
  EXPECT_EQ(records[1].rfind("Error executing FillLookupList\r\n", 0), 0u) << records[1];
}

// The connect_timeout items of a parameter buffer, in order.
std::vector<std::int32_t> ConnectTimeouts(const std::string& dpb) {
  std::vector<std::int32_t> found;
  for (size_t at = 1; at + 1 < dpb.size(); at += 2 + static_cast<unsigned char>(dpb[at + 1])) {
    if (dpb[at] != fb::isc_dpb_connect_timeout) continue;
    std::int32_t value = 0;
    for (int b = 3; b >= 0; --b) value = (value << 8) | static_cast<unsigned char>(dpb[at + 2 + b]);
    found.push_back(value);
  }
  return found;
}

TEST(FbParameterBuffer, ConnectTimeoutDefaultsUnlessTheParametersNameOne) {
  EXPECT_EQ(ConnectTimeouts(BuildDatabaseParameterBuffer(TextList({"user_name=SYSDBA"}))),
            std::vector<std::int32_t>{kDefaultConnectTimeoutSeconds});
  for (const char* given : {"connect_timeout=2", "ISC_DPB_CONNECT_TIMEOUT=2"})
    EXPECT_EQ(ConnectTimeouts(BuildDatabaseParameterBuffer(TextList({"user_name=SYSDBA", given}))),
              std::vector<std::int32_t>{2})
        << given;
}

class IBLostServer : public IBRunningFill {
 protected:
  void TearDown() override {
    if (!FirebirdServer::Listening()) FirebirdServer::Start();
  }
};

TEST_F(IBLostServer, ServerStoppingMidFetchGivesAnErrorAndTheNextCallWorksOnceItIsBack) {
  auto running = StartSearch(kEndlessRows);
  FirebirdServer::Stop();
  const tSearchOutcome outcome = running.get();
  EXPECT_EQ(outcome.Code, -3);
  EXPECT_EQ(outcome.End, tSearchEnd::Failed);
  EXPECT_EQ(outcome.Failure.Step, tSearchStep::Fetch);
  EXPECT_FALSE(ds.Active());
  EXPECT_EQ(Fill("SELECT SEQ FROM T_CODES"), -1);  // nothing to connect to
  FirebirdServer::Start();
  EXPECT_EQ(Fill("SELECT SEQ FROM T_CODES"), 3) << log.All();
}

}  // namespace
}  // namespace vindra
