#include <gtest/gtest.h>

#include <atomic>
#include <future>

#include "base/WorkerThread.h"
#include "db/vdrDataAccess.h"
#include "db/vdrStatementRun.h"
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

class FirebirdParamsLogged : public ::testing::TestWithParam<HideCase> {};

TEST_P(FirebirdParamsLogged, WithoutThePassword) {
  EXPECT_EQ(HidePasswordParams(GetParam().input), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Params, FirebirdParamsLogged,
    ::testing::Values(HideCase{"user_name=SYSDBA,password=s3cret,lc_ctype=WIN1251",
                               "user_name=SYSDBA,password=,lc_ctype=WIN1251"},
                      HideCase{"PassWord=a,\"password=x y,z\"", "PassWord=,password="},
                      HideCase{"password_hint=keep", "password_hint=keep"},
                      HideCase{"ISC_DPB_Password=x,isc_dpb_password_hint=keep", "ISC_DPB_Password=,isc_dpb_password_hint=keep"},
                      HideCase{"", ""}));

class AdoStringLogged : public ::testing::TestWithParam<HideCase> {};

TEST_P(AdoStringLogged, WithoutThePasswords) {
  EXPECT_EQ(HideConnectionStringPasswords(GetParam().input), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Strings, AdoStringLogged,
    ::testing::Values(HideCase{"Provider=MSDASQL.1;Data Source=Codes;User ID=reader;Password=s3cret",
                               "Provider=MSDASQL.1;Data Source=Codes;User ID=reader;Password="},
                      HideCase{"DSN=x;PWD=a;pwd=b;Uid=u;", "DSN=x;PWD=;pwd=;Uid=u;"},
                      HideCase{"Password=\"a;b\";DSN=x", "Password=;DSN=x"},
                      HideCase{"Extended Properties=\"DSN=x;PWD=inner\";UID=u", "Extended Properties=\"DSN=x;PWD=\";UID=u"},
                      HideCase{"Extended Properties='Driver=SQLite3;Database=/a b.db'",
                               "Extended Properties='Driver=SQLite3;Database=/a b.db'"}));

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
  void Run(const std::string&, const std::vector<std::string>&) override {}
  tFetchEnd FetchInto(tDataSet&, const tRowGate&) override { return tFetchEnd::Complete; }
  void Prepare(const std::string&) override { throw tDbError("no statement without a connection"); }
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

class QuietModule : public IDataAccess {
 public:
  void BeginWork() override {}
  void EndWork() override {}
  int GetLastDuration() override { return 0; }
  int FillDataSet(const std::string&, const std::string&, const std::string&, const std::string&, tDataSet*) override {
    return 0;
  }
  int FillLookupList(const std::string&, const std::string&, const std::string&, const std::string&, TextList*) override {
    return 0;
  }
  std::string GetErrorText(int) override { return {}; }
  void ForceClose() override {}
  bool LastFillCancelled() const override { return false; }
  bool FillMarkedCancelled() const override { return false; }
};

struct ConnectRule {
  bool connectsWithTheStatement;
  int result;  // of a search let go while it connects
};

class CancelledConnect : public ::testing::TestWithParam<ConnectRule> {};

// ForceClose lets the search go while the connect still runs; the connect ends on its own
// thread, which alone touches the session until then and releases it afterwards.
TEST_P(CancelledConnect, LetsTheSearchGoAndLeavesTheSessionToTheConnector) {
  HangingConnect state;
  g_hanging = &state;
  const tModuleRules rules{.TraceName = nullptr,
                           .ClosingStage = 1,
                           .SetUpStage = 2,
                           .RunningStage = 5,
                           .FetchedStage = 6,
                           .ConnectsWithTheStatement = GetParam().connectsWithTheStatement,
                           .FillFailureHead = "Error executing FillDataSet\r\n",
                           .LookupFailureHead = "Error executing FillLookupList\r\n",
                           .HidePasswords = HidePasswordParams,
                           .MakeSession = MakeHangingSession};
  QuietModule module;
  tStatementRun run(module, rules);
  tDataSet target;
  auto search = std::async(std::launch::async, [&] { return run.FillDataSet("db", "", "SELECT 1", "", &target); });
  state.entered.get_future().wait();
  run.ForceClose();
  EXPECT_EQ(search.get(), GetParam().result);
  EXPECT_TRUE(run.LastFillCancelled());
  EXPECT_TRUE(state.connecting);  // still waiting for its server
  state.release.set_value();
  EXPECT_TRUE(tWorkerThread::WaitForAll(std::chrono::seconds(60)));
  EXPECT_FALSE(state.disconnectedWhileConnecting);
  EXPECT_TRUE(state.released);
  g_hanging = nullptr;
}

// Firebird: stopped before its statement (0); ODBC, which connects with its statement: -3.
INSTANTIATE_TEST_SUITE_P(Modules, CancelledConnect, ::testing::Values(ConnectRule{false, 0}, ConnectRule{true, -3}),
                         [](const auto& info) {
                           return info.param.connectsWithTheStatement ? "ConnectingWithTheStatement" : "ConnectingFirst";
                         });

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
