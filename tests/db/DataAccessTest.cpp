#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <future>
#include <mutex>

#include "base/WorkerThread.h"
#include "db/vdrDataAccess.h"
#include "db/vdrDataModule.h"
#include "db/vdrSearchOutcome.h"
#include "dbaccess/AdoConnectionString.h"
#include "dbaccess/DataSetError.h"
#include "support/uTranslatorStrings.h"
#include "tests/dbaccess/DataSetBuilder.h"

namespace vindra {
namespace {

struct CodeText {
  int code;
  MessageId message;  // 0: the empty text
};

class ErrorTextOf : public ::testing::TestWithParam<CodeText> {};

TEST_P(ErrorTextOf, ComesFromTheMessageTable) {
  MessageTable().ResetToDefaults();
  std::string expected = GetParam().message ? MessageTable()[GetParam().message] : "";
  EXPECT_EQ(DataAccessErrorText(GetParam().code), expected);
  if (GetParam().message) {
    EXPECT_FALSE(expected.empty());
  }
}

INSTANTIATE_TEST_SUITE_P(Codes, ErrorTextOf,
                         ::testing::Values(CodeText{0, MessageId(0)}, CodeText{-1, msgUnknownError},
                                           CodeText{-2, msgUnknownError}, CodeText{-3, msgQueryFailed},
                                           CodeText{-4, msgNoDataTarget}, CodeText{-5, msgFetchFailed},
                                           CodeText{-100, msgParamsFailed}, CodeText{-120, msgParamsFailed},
                                           CodeText{-121, msgUnknownError}, CodeText{-99, msgUnknownError},
                                           CodeText{7, msgUnknownError}));

TEST(ErrorText, FollowsATranslatedTable) {
  MessageTable().Set(msgQueryFailed, "Query failed.");
  EXPECT_EQ(DataAccessErrorText(-3), "Query failed.");
  MessageTable().ResetToDefaults();
}

struct HideCase {
  const char* input;
  const char* expected;
};

std::ostream& operator<<(std::ostream& os, const HideCase& c) { return os << c.input; }

// Only the values of parameters known to be harmless are shown; every other one is masked,
// the password under any name above all.
class FirebirdParamsLogged : public ::testing::TestWithParam<HideCase> {};

TEST_P(FirebirdParamsLogged, ShowOnlyHarmlessValues) {
  EXPECT_EQ(LoggedConnectionParams(GetParam().input), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Params, FirebirdParamsLogged,
    ::testing::Values(
        HideCase{"user_name=SYSDBA,password=s3cret,lc_ctype=WIN1251", "user_name=SYSDBA,password=,lc_ctype=WIN1251"},
        HideCase{"PassWord=a,\"password=x y,z\"", "PassWord=,password="},
        HideCase{"password_hint=s3cret", "password_hint="},
        HideCase{"ISC_DPB_Password=x,isc_dpb_password_hint=s3cret", "ISC_DPB_Password=,isc_dpb_password_hint="},
        HideCase{"passwd=s3cret,isc_dpb_password_enc=s3cret,colour=s3cret", "passwd=,isc_dpb_password_enc=,colour="},
        HideCase{"isc_dpb_user_name=U,sql_role_name=R,sql_dialect=3,num_buffers=90,connect_timeout=5,"
                 "dummy_packet_interval=60,process_name=p,auth_plugin_list=Srp,\" lc_ctype =UTF8\"",
                 "isc_dpb_user_name=U,sql_role_name=R,sql_dialect=3,num_buffers=90,connect_timeout=5,"
                 "dummy_packet_interval=60,process_name=p,auth_plugin_list=Srp,\" lc_ctype =UTF8\""},
        HideCase{"s3cret,user_name=U", ",user_name=U"}, HideCase{"", ""}));

class AdoStringLogged : public ::testing::TestWithParam<HideCase> {};

TEST_P(AdoStringLogged, ShowsOnlyHarmlessValues) {
  EXPECT_EQ(LoggedConnectionString(GetParam().input), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Strings, AdoStringLogged,
    ::testing::Values(HideCase{"Provider=MSDASQL.1;Data Source=Codes;User ID=reader;Password=s3cret",
                               "Provider=MSDASQL.1;Data Source=Codes;User ID=reader;Password="},
                      HideCase{"DSN=x;PWD=a;pwd=b;Uid=u;", "DSN=x;PWD=;pwd=;Uid=u;"},
                      HideCase{"Password=\"a;b\";DSN=x", "Password=;DSN=x"},
                      HideCase{"Extended Properties=\"DSN=x;PWD=inner\";UID=u",
                               "Extended Properties=\"DSN=x;PWD=\";UID=u"},
                      HideCase{"Extended Properties='Driver=SQLite3;Database=/a b.db'",
                               "Extended Properties='Driver=SQLite3;Database=/a b.db'"},
                      HideCase{"Server=srv;Passwd=s3cret;ClientSecret={s;3};AccessToken=s3cret;APP=v",
                               "Server=srv;Passwd=;ClientSecret=;AccessToken=;APP=v"},
                      HideCase{"Extended Properties=\"Excel 12.0 Xml;HDR=YES;Token=s3cret\";Data Source=/a.xlsx",
                               "Extended Properties=\"Excel 12.0 Xml;HDR=YES;Token=\";Data Source=/a.xlsx"},
                      HideCase{"s3cret;Driver=SQLite3", ";Driver=SQLite3"},
                      HideCase{"Driver={SQLite3};Database=/x.db;Timeout=900;NoCreat=1;Port=5432;Connect Timeout=5",
                               "Driver={SQLite3};Database=/x.db;Timeout=900;NoCreat=1;Port=5432;Connect Timeout=5"}));

// The status line of a failed search: the first telling line of the driver's text.
struct StatusCase {
  const char* state;
  const char* text;
  const char* shown;  // after "Ошибка: "
};

std::ostream& operator<<(std::ostream& os, const StatusCase& c) { return os << c.text; }

class FailedSearchStatus : public ::testing::TestWithParam<StatusCase> {};

TEST_P(FailedSearchStatus, ShowsTheFirstTellingLine) {
  MessageTable().ResetToDefaults();
  tSearchOutcome outcome{.End = tSearchEnd::Failed, .Code = -3};
  outcome.Failure.SqlState = GetParam().state;
  outcome.Failure.Text = GetParam().text;
  EXPECT_EQ(SearchStatusText(outcome), MessageTable()[msgError] + GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, FailedSearchStatus,
    ::testing::Values(
        // Firebird's generic heads are passed over; the name on the line after is joined
        StatusCase{"42S02",
                   "Dynamic SQL Error\r\nSQL error code = -204\r\nTable unknown\r\nNOWHERE\r\nAt line 1, column 21",
                   "Table unknown: NOWHERE"},
        StatusCase{"42000", "Dynamic SQL Error\r\nSQL error code = -104\r\nToken unknown - line 1, column 8\r\nFROMM",
                   "Token unknown - line 1, column 8: FROMM"},
        StatusCase{"42000", "Dynamic SQL Error\r\nSQL error code = -104", "SQL error code = -104"},
        // a telling first line stands, and a name is joined only after heads
        StatusCase{"HY000", "Unable to read the file \"a.db\".\r\nNo such file.", "Unable to read the file \"a.db\"."},
        StatusCase{"", "operation was cancelled\r\nX", "operation was cancelled"},
        // ODBC: the state before the record is the log's
        StatusCase{"42S02", "[42S02] [SQLite]no such table: T (1)\r\n[01000] more", "[SQLite]no such table: T (1)"}));

// A server that cannot be reached, refuses the login or is lost is told in the user's words,
// by the class of the SQLSTATE or the client library's code; other failures keep the driver's.
struct ReasonCase {
  tSearchStep step;
  const char* state;
  std::int64_t native;
  const char* text;
  MessageId reason;  // 0: the driver's first line
};

std::ostream& operator<<(std::ostream& os, const ReasonCase& c) { return os << c.state << " " << c.text; }

class ConnectionFailureStatus : public ::testing::TestWithParam<ReasonCase> {};

TEST_P(ConnectionFailureStatus, IsToldByTheClassOfTheFailure) {
  MessageTable().ResetToDefaults();
  tSearchOutcome outcome{.End = tSearchEnd::Failed, .Code = -3};
  outcome.Failure = {GetParam().step, GetParam().state, GetParam().native, GetParam().text};
  const std::string expected = GetParam().reason ? ShownMessage(GetParam().reason) : GetParam().text;
  EXPECT_EQ(SearchStatusText(outcome), MessageTable()[msgError] + expected);
}

using enum tSearchStep;
INSTANTIATE_TEST_SUITE_P(
    Failures, ConnectionFailureStatus,
    ::testing::Values(ReasonCase{Connect, "28000", 1045, "Access denied", msgLoginRefused},
                      ReasonCase{Connect, "08001", 101, "FATAL:  password authentication failed", msgLoginRefused},
                      ReasonCase{Connect, "08001", 101, "Connection refused", msgNoServerConnection},
                      ReasonCase{Connect, "08006", 335544721, "Unable to complete network request", msgNoServerConnection},
                      ReasonCase{Connect, "HY000", 2002, "Can't connect to server", msgNoServerConnection},
                      ReasonCase{Connect, "HYT00", 0, "Login timeout expired", msgNoServerConnection},
                      ReasonCase{Fetch, "08S01", 0, "Communication link failure", msgConnectionLost},
                      ReasonCase{Execute, "HY000", 2013, "Lost connection to server during query", msgConnectionLost},
                      ReasonCase{Fetch, "57P01", 35, "FATAL: terminating connection", msgConnectionLost},
                      ReasonCase{Connect, "57P03", 0, "the database system is starting up", msgNoServerConnection},
                      ReasonCase{Execute, "57014", 0, "canceling statement due to user request", MessageId{}},
                      ReasonCase{Execute, "HYT00", 0, "Query timeout expired", MessageId{}},
                      ReasonCase{Connect, "HY000", 14, "unable to open database file", MessageId{}}));

TEST(LookupFromRows, OneColumnNamesItemsByRowNumber) {
  tDataSet rows;
  test::FillDataSet(rows, {{"T", tFieldType::Text}}, {{"A"}, {""}, {test::Null}, {"C"}});
  TextList list;
  FillLookupFromRows(rows, list);
  EXPECT_EQ(list.Lines(), (std::vector<std::string>{"0=A", "3=C"}));
}

TEST(LookupFromRows, TwoColumnsKeepTheFirstPositionAndTheLaterText) {
  tDataSet rows;
  test::FillDataSet(rows, {{"CODE", tFieldType::Integer}, {"NAME", tFieldType::Text}, {"X", tFieldType::Text}},
                    {{"1", "X", "-"}, {"2", "Y", "-"}, {"1", "Z", "-"}});
  TextList list;
  FillLookupFromRows(rows, list);
  EXPECT_EQ(list.Lines(), (std::vector<std::string>{"1=Z", "2=Y"}));
}

// ---------------------------------------------------------------- a connect that never ends

// A client connecting to a server that never answers: Connect waits until the test lets it
// go. No client here can be held there (the SQLite driver connects at once; the Firebird
// module is held by a real silent server in its own suite), so the session stands in for one.
struct HangingConnect {
  std::promise<void> entered, release;
  std::atomic<bool> connecting{false}, disconnectedWhileConnecting{false}, released{false};
};
HangingConnect* g_hanging = nullptr;

class HangingSession : public tStatementSession {
 public:
  explicit HangingSession(HangingConnect& state) : state_(state) {}
  ~HangingSession() override { state_.released = true; }
  void Connect() override {
    state_.connecting = true;
    state_.entered.set_value();
    state_.release.get_future().wait();
    state_.connecting = false;
    throw tDbError("the server went away");
  }
  void OpenStatement() override { throw tDbError("no statement without a connection"); }
  tCancellable& CancelTarget() override { throw tDbError("no statement without a connection"); }
  void Prepare(const std::string&) override { throw tDbError("no statement without a connection"); }
  void Bind(const std::vector<std::string>&) override {}
  void Execute() override {}
  tFetchEnd FetchInto(tDataSet&, const tRowGate&, std::size_t) override { return tFetchEnd::Complete; }
  std::string ConnectionText() const override { return "a server that never answers"; }
  void Disconnect() noexcept override {
    if (state_.connecting) state_.disconnectedWhileConnecting = true;
  }

 private:
  HangingConnect& state_;
};

std::unique_ptr<tStatementSession> MakeHangingSession(const std::string&, const std::string&) {
  return std::make_unique<HangingSession>(*g_hanging);
}

// A data module on the rules a test gives.
class ModuleOn : public tDataModule {
 public:
  explicit ModuleOn(const tModuleRules& rules) : tDataModule(rules) {}
};

tModuleRules RulesWith(tConnecting connecting, std::unique_ptr<tStatementSession> (*makeSession)(const std::string&,
                                                                                                 const std::string&)) {
  return {.ClosingStage = 1,
          .SetUpStage = 2,
          .RunningStage = 5,
          .FetchedStage = 6,
          .Connecting = connecting,
          .FillOutsideFailure = tOutsideFailure::GivesUnknownError,
          .FillFailureHead = "Error executing FillDataSet\r\n",
          .LookupFailureHead = "Error executing FillLookupList\r\n",
          .LoggedParams = LoggedConnectionParams,
          .MakeSession = makeSession};
}

struct ConnectRule {
  tConnecting connecting;
  int result;  // of a search let go while it connects
};

class CancelledConnect : public ::testing::TestWithParam<ConnectRule> {};

// A stop lets the search go while the connect still runs; the connect ends on its own
// thread, which alone touches the session until then and releases it afterwards.
TEST_P(CancelledConnect, LetsTheSearchGoAndLeavesTheSessionToTheConnector) {
  HangingConnect state;
  g_hanging = &state;
  const tModuleRules rules = RulesWith(GetParam().connecting, MakeHangingSession);
  ModuleOn module(rules);
  tSearchControl control;
  tDataSet target;
  auto search = std::async(std::launch::async, [&] { return module.Search({"db", "", "SELECT 1", ""}, control, target); });
  state.entered.get_future().wait();
  control.Stop();
  const tSearchOutcome outcome = search.get();
  EXPECT_EQ(outcome.Code, GetParam().result);
  EXPECT_EQ(outcome.End, tSearchEnd::Cancelled);
  EXPECT_TRUE(state.connecting);  // still waiting for its server
  state.release.set_value();
  EXPECT_TRUE(tWorkerThread::WaitForAll(std::chrono::seconds(60)));
  EXPECT_FALSE(state.disconnectedWhileConnecting);
  EXPECT_TRUE(state.released);
  g_hanging = nullptr;
}

// Firebird: stopped before its statement (0); ODBC, which connects with its statement: -3.
INSTANTIATE_TEST_SUITE_P(Modules, CancelledConnect,
                         ::testing::Values(ConnectRule{tConnecting::BeforeTheStatement, 0},
                                           ConnectRule{tConnecting::WithTheStatement, -3}),
                         [](const auto& info) {
                           return info.param.connecting == tConnecting::WithTheStatement ? "ConnectingWithTheStatement"
                                                                                         : "ConnectingFirst";
                         });

// ---------------------------------------------------------------- searches side by side

// A driver that cannot be stopped: its statement runs until the test lets it end, whatever
// cancel asks, and then gives one row naming the search.
struct GatedDriver {
  std::mutex mutex;
  std::condition_variable changed;
  int executing = 0;
  bool open = false;

  void WaitUntilExecuting(int count) {
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return executing >= count; });
  }
  void Open() {
    std::lock_guard lock(mutex);
    open = true;
    changed.notify_all();
  }
};
GatedDriver* g_gated = nullptr;

class IgnoredCancel : public tCancellable {
 public:
  void Cancel() noexcept override {}
};

class GatedSession : public tStatementSession {
 public:
  void Connect() override {}
  void OpenStatement() override {}
  tCancellable& CancelTarget() override { return cancel_; }
  void Prepare(const std::string& sql) override { sql_ = sql; }
  void Bind(const std::vector<std::string>&) override {}
  void Execute() override {
    std::unique_lock lock(g_gated->mutex);
    ++g_gated->executing;
    g_gated->changed.notify_all();
    g_gated->changed.wait(lock, [] { return g_gated->open; });
  }
  tFetchEnd FetchInto(tDataSet& target, const tRowGate& gate, std::size_t) override {
    test::FillDataSet(target, {{"SQL"}}, {{sql_}});
    return gate && !gate() ? tFetchEnd::Stopped : tFetchEnd::Complete;
  }
  std::string ConnectionText() const override { return "a driver that cannot be stopped"; }
  void Disconnect() noexcept override {}

 private:
  IgnoredCancel cancel_;
  std::string sql_;
};

std::unique_ptr<tStatementSession> MakeGatedSession(const std::string&, const std::string&) {
  return std::make_unique<GatedSession>();
}

// Two searches on one module, the first stopped while its driver cannot stop: the stop, and
// the module's ForceClose before a search begins, reach only the searches they were meant for.
TEST(SearchesSideBySide, AStopReachesOnlyItsOwnSearch) {
  GatedDriver driver;
  g_gated = &driver;
  const tModuleRules rules = RulesWith(tConnecting::BeforeTheStatement, MakeGatedSession);
  ModuleOn module(rules);
  tSearchControl first, second;
  tDataSet firstRows, secondRows;
  auto one = std::async(std::launch::async, [&] { return module.Search({"", "", "SELECT 1", ""}, first, firstRows); });
  driver.WaitUntilExecuting(1);
  first.Stop();  // the driver goes on regardless
  auto two = std::async(std::launch::async, [&] { return module.Search({"", "", "SELECT 2", ""}, second, secondRows); });
  driver.WaitUntilExecuting(2);
  driver.Open();
  const tSearchOutcome stopped = one.get(), finished = two.get();
  EXPECT_EQ(stopped.End, tSearchEnd::Cancelled);
  EXPECT_EQ(stopped.Code, drQueryFailed);
  EXPECT_FALSE(firstRows.Active());
  EXPECT_EQ(finished.End, tSearchEnd::Rows);
  EXPECT_EQ(finished.Code, 1);
  EXPECT_EQ(test::ViewTexts(secondRows, "SQL"), (std::vector<std::string>{"SELECT 2"}));
  EXPECT_GT(finished.DurationMs, 0);

  // ForceClose with nothing running marks nothing: the next search runs whole.
  module.ForceClose();
  tSearchControl third;
  tDataSet thirdRows;
  EXPECT_EQ(module.Search({"", "", "SELECT 3", ""}, third, thirdRows).End, tSearchEnd::Rows);
  g_gated = nullptr;
}

// A stop before the search begins is held by its run state: the statement never runs.
TEST(SearchesSideBySide, AStopBeforeTheSearchBeginsEndsItBeforeItsStatement) {
  GatedDriver driver;
  g_gated = &driver;
  const tModuleRules rules = RulesWith(tConnecting::BeforeTheStatement, MakeGatedSession);
  ModuleOn module(rules);
  tSearchControl control;
  control.Stop();
  tDataSet target;
  test::FillDataSet(target, {{"OLD"}}, {{"kept"}});
  const tSearchOutcome outcome = module.Search({"", "", "SELECT 1", ""}, control, target);
  EXPECT_EQ(outcome.End, tSearchEnd::Cancelled);
  EXPECT_EQ(outcome.Code, 0);
  EXPECT_EQ(outcome.DurationMs, 0);
  EXPECT_EQ(driver.executing, 0);
  EXPECT_EQ(test::ViewTexts(target, "OLD"), (std::vector<std::string>{"kept"}));
  g_gated = nullptr;
}

// The rows as if each were set into the list in turn: keys repeated in other letter case, an
// empty text removing its item (a later one comes back at the end), names holding "=".
TEST(LookupFromRows, FollowTheNameValueRulesRowByRow) {
  const std::vector<std::vector<test::Cell>> table = {
      {"a", "Alpha"}, {"b", "Beta"}, {"A", "Other"}, {"x=y", "Eq"}, {"B", ""}, {"x", "Ex"},
      {"b", "Back"},  {"x", ""},     {"x", "Again"}, {"c", "C"},    {"C", "c2"}};
  tDataSet rows;
  test::FillDataSet(rows, {{"CODE", tFieldType::Text}, {"NAME", tFieldType::Text}}, table);
  TextList expected;
  for (const auto& row : table) expected.SetValue(*row[0], *row[1]);
  TextList list;
  list.Add("stale=line");
  FillLookupFromRows(rows, list);
  EXPECT_EQ(list.Lines(), expected.Lines());
}

TEST(LookupFromRows, AHundredThousandRowsMakeAHundredThousandItems) {
  std::vector<std::vector<test::Cell>> table;
  for (int i = 0; i < 100000; ++i) table.push_back({std::to_string(i), "Item " + std::to_string(i)});
  tDataSet rows;
  test::FillDataSet(rows, {{"CODE", tFieldType::Integer}, {"NAME", tFieldType::Text}}, table);
  TextList list;
  FillLookupFromRows(rows, list);
  ASSERT_EQ(list.Count(), 100000u);
  EXPECT_EQ(list[99999], "99999=Item 99999");
}

}  // namespace
}  // namespace vindra
