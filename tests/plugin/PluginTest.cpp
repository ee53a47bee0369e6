/*
 * Calls the plug-in's exported functions in the test's own process, as a host would, and checks
 * the status codes, the global engine, the journal and the log file. The fixture loads the units,
 * points the module paths at a temporary directory and stops the clock; Init() then starts the
 * engine from the Vindra.ini found there. Requests travel as raw call records through PluginCall
 * to the engine and on to a topic. PluginDone must end the engine before the units are unloaded,
 * and one test has it called from a second thread.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>

#include "base/Paths.h"
#include "plugin/pgnVindra.h"
#include "host/vdrPGNCallback.h"
#include "plugin/vdrUnits.h"
#include "support/uTranslatorStrings.h"
#include "tests/common/FakeClock.h"
#include "tests/common/TempDir.h"
#include "tests/db/SqliteFixture.h"
#include "tests/dbaccess/OdbcDriverFolder.h"
#include "tests/engine/RecordingTopic.h"
#include "topics/vdrHTMLTopic.h"
#include "ui/Application.h"
#include "ui/Backend.h"
#include "windows/vdrMainWnd.h"

namespace vindra {
namespace {
using test::Cp;
using test::Journal;
using Lines = std::vector<std::string>;

// A call record as the host builds it: the length, five unread bytes, the text.
std::vector<char> CallRecord(const std::string& text, std::uint32_t length) {
  // Nine bytes precede the text and one zero byte ends it. The length is a separate argument so
  // that a test can state one that disagrees with the text.
  std::vector<char> rec(9 + text.size() + 1, '\0');
  std::memcpy(rec.data(), &length, 4);
  std::memcpy(rec.data() + 9, text.c_str(), text.size() + 1);
  return rec;
}
// The matching length counts the header and the closing zero: 19 for "Codes.dsc", 10 for an empty
// text.
std::vector<char> CallRecord(const std::string& text) { return CallRecord(text, static_cast<std::uint32_t>(10 + text.size())); }
// The result points into the vector, which must outlive the call it is passed to.
const tPluginCallRec* AsRec(const std::vector<char>& rec) { return reinterpret_cast<const tPluginCallRec*>(rec.data()); }

std::vector<std::int32_t> g_hostMessages;
// The fixed result lets a test see that CallHost hands back what the host returned.
std::int32_t VDR_STDCALL RecordingHost(std::int32_t msg, void*, std::int32_t) {
  g_hostMessages.push_back(msg);
  return 0x101;
}

class PluginTest : public testing::Test {
 protected:
  void SetUp() override {
    // The units come first, because the kind and the default topic set next are kept by one of
    // them, the engine unit.
    LoadUnits();
    RegisterTopicKind("Rec", CreateTopicOf<test::RecordingTopic>);
    SetDefaultTopic(&menu);
    OverrideHostExecutablePath(dir.File("host.exe"));
    OverrideOwnModulePath(dir.File("Vindra.dll"));
    dir.Write("Vindra.ini", "[Codes.dsc]\r\nBaseType=Rec\r\n[Failing.dsc]\r\nBaseType=Rec\r\n");
    Journal().clear();
    g_hostMessages.clear();
  }
  void TearDown() override {
    // Succeeds without an engine as well, so a test may already have ended it. It has to run while
    // the units are still loaded.
    PluginDone(nullptr);
    UnloadUnits();
    ClearPathOverrides();
  }
  // The host's window is only remembered unless a window is shown: then it must be real (or none).
  void Init(void* hostWindow = reinterpret_cast<void*>(0x1234)) {
    // Starts at a value that is not expected back, so the check below proves that PluginInit wrote
    // the status.
    std::int32_t status = -1;
    ASSERT_EQ(PluginInit(hostWindow, RecordingHost, &status), kTrue);
    ASSERT_EQ(status, pgnOK);
  }

  test::TempDir dir;
  test::FakeClock clock{{2024, 3, 5, 14, 0, 0, 0}};
  test::RecordingTopic menu{""};
};

TEST(Units, LoadInTheirFixedOrder) {
  Lines names;
  for (const UnitEntry& u : Units()) names.push_back(u.name);
  // Compared as a sequence: a unit that is added, dropped or moved needs this list changed too.
  EXPECT_EQ(names, (Lines{"uLog", "vdrPGNCallback", "vdrEngine", "uTranslatorStrings", "uTranslatorWorks", "pgnVindra",
                          "vdrMainWnd", "vdrClientSite", "vdrRTFTopic", "vdrHTMLTopic", "vdrDB_IB", "vdrDB_ADO"}));
}

TEST_F(PluginTest, InstallInfoCarriesTheDisplayName) {
  EXPECT_EQ(std::string(PluginInstallInfo()), "Name=Reference,DisplayName=" + Cp("Виндра"));
  MessageTable().Set(msgDisplayName, "My title");
  const char* first = PluginInstallInfo();
  // A title with a space puts the quotes round the whole item, DisplayName= included. The one-word
  // default above stays unquoted.
  EXPECT_EQ(std::string(first), "Name=Reference,\"DisplayName=My title\"");
  // A second call gives the same text again and does not append to the first.
  EXPECT_EQ(std::string(PluginInstallInfo()), "Name=Reference,\"DisplayName=My title\"");
}

TEST_F(PluginTest, InitReadsTheLanguageFileAndAdoptsTheHostWindow) {
  dir.Write("Vindra.lng", "[Messages]\r\n0015=\"Look up\"\r\n");
  Init();
  // The language file's entry replaces the built-in display name, and the quotes around its value
  // are not part of the title.
  EXPECT_EQ(std::string(PluginInstallInfo()), "Name=Reference,\"DisplayName=Look up\"");
  EXPECT_EQ(ui::ApplicationHandle(), reinterpret_cast<void*>(0x1234));
  ASSERT_NE(GlobalEngine(), nullptr);
  EXPECT_EQ(GlobalEngine()->FileName(), dir.File("Vindra.ini"));
  EXPECT_EQ(GlobalEngine()->Topics(), (Lines{"Codes.dsc", "Failing.dsc"}));
  EXPECT_EQ(CallHost(3, nullptr, 0), 0x101);
  PluginDone(nullptr);
  EXPECT_EQ(ui::ApplicationHandle(), nullptr);  // the previous application window is given back
}

TEST_F(PluginTest, ANullCallbackSendsNothing) {
  // The status pointer may be null as well; the return value still tells the outcome.
  ASSERT_EQ(PluginInit(nullptr, nullptr, nullptr), kTrue);
  EXPECT_EQ(CallHost(3, nullptr, 0), 0);
  EXPECT_TRUE(g_hostMessages.empty());
}

#ifndef _WIN32  // the Windows build meets a locked language file in the host suite
TEST_F(PluginTest, AnUnreadableLanguageFileFailsInit) {
  // The link can be opened, but reading from offset 0 fails because no memory is mapped at that
  // address. File permissions could not give this result for a privileged user.
  std::filesystem::create_symlink("/proc/self/mem", dir.File("Vindra.lng"));
  std::int32_t status = -1;
  EXPECT_EQ(PluginInit(nullptr, RecordingHost, &status), kFalse);
  EXPECT_EQ(status, pgnFailed);
  // A failed start leaves no engine behind, and the reason is found in the log under the name of
  // the export.
  EXPECT_EQ(GlobalEngine(), nullptr);
  EXPECT_NE(test::Slurp(dir.Path() + "Logs/2024_03_05/14_Vindra.dll.log").find("PluginInit"), std::string::npos);
}

#endif

TEST_F(PluginTest, CallRecordsShorterThanTenBytesMeanAnEmptyName) {
  Init();
  struct Case {
    std::vector<char> rec;
    bool null;
    Lines journal;
  };
  // Lengths 0 and 9 hide a name that is really there, 10 is the shortest record that is read and
  // here holds an empty text, and the last case states its true length of 19.
  Case cases[] = {
      {{}, true, {"show  []"}},
      {CallRecord("Codes.dsc", 0), false, {"show  []"}},
      {CallRecord("Codes.dsc", 9), false, {"show  []"}},
      {CallRecord("", 10), false, {"show  []"}},
      {CallRecord("Codes.dsc"), false, {"create Codes.dsc", "show Codes.dsc [] current"}},
  };
  for (const Case& c : cases) {
    // Clears the topics so that nothing is current. A topic left from an earlier case would be
    // restored by an empty name, and the menu would not appear.
    GlobalEngine()->LoadTopics();
    Journal().clear();
    std::int32_t status = -1;
    EXPECT_EQ(PluginCall(0, c.null ? nullptr : AsRec(c.rec), &status), kTrue);
    EXPECT_EQ(status, pgnOK);
    EXPECT_EQ(Journal(), c.journal);
  }
}

TEST_F(PluginTest, Code100OpensAnAddressAndEveryOtherCodeShowsATopic) {
  Init(nullptr);
  auto codes = CallRecord("Codes.dsc");
  auto address = CallRecord("http://example.test/");
  // An arbitrary negative code, standing for the codes other than 100.
  PluginCall(-7, AsRec(codes), nullptr);
  PluginCall(100, AsRec(address), nullptr);
  // The address leaves no line here because it went to the built-in HTML topic, not to a recording
  // one. Codes.dsc remains current meanwhile.
  EXPECT_EQ(Journal(), (Lines{"create Codes.dsc", "show Codes.dsc [] current"}));
  EXPECT_EQ(GlobalEngine()->CurrentTopic()->Name(), "Codes.dsc");
  auto* view = dynamic_cast<TViewHTMLWindow*>(MainWindowOf(GlobalEngine())->ClientForm());
  ASSERT_NE(view, nullptr);
  // The address is read back from the browser control as pending, so the test needs no page to
  // load.
  EXPECT_EQ(view->WebBrowser.PendingUrl(), "http://example.test/");
}

TEST_F(PluginTest, ATopicFailureIsLoggedAndReportedWithoutReachingTheHost) {
  Init();
  auto failing = CallRecord("Failing.dsc");
  std::int32_t status = -1;
  // The return value stays kTrue when a topic throws; the failure shows only in the status and the
  // log.
  EXPECT_EQ(PluginCall(0, AsRec(failing), &status), kTrue);
  EXPECT_EQ(status, pgnFailed);
  EXPECT_NE(test::Slurp(dir.Path() + "Logs/2024_03_05/14_Vindra.dll.log").find("PluginCall: cannot show"),
            std::string::npos);
}

TEST_F(PluginTest, WithoutAnEngineCallsDoNothingAndSucceed) {
  auto codes = CallRecord("Codes.dsc");
  for (int round = 0; round < 2; ++round) {  // before PluginInit, then after PluginDone
    std::int32_t status = -1;
    EXPECT_EQ(PluginCall(0, AsRec(codes), &status), kTrue);
    EXPECT_EQ(status, pgnOK);
    status = -1;
    EXPECT_EQ(PluginDone(&status), kTrue);
    EXPECT_EQ(status, pgnOK);
    EXPECT_TRUE(Journal().empty());
    // Starting and ending an engine here gives the second round the state that PluginDone leaves
    // behind.
    Init();
    PluginDone(nullptr);
    Journal().clear();
  }
}

TEST_F(PluginTest, DoneDestroysTheEngineAndItsTopic) {
  Init();
  auto codes = CallRecord("Codes.dsc");
  PluginCall(0, AsRec(codes), nullptr);
  std::int32_t status = -1;
  EXPECT_EQ(PluginDone(&status), kTrue);
  EXPECT_EQ(status, pgnOK);
  // The destroy line comes last, and no line from a later call follows it.
  EXPECT_EQ(Journal().back(), "destroy Codes.dsc");
  EXPECT_EQ(GlobalEngine(), nullptr);
}

#ifndef _WIN32  // natively, where the SQLite driver is registered by the test itself
// The driver list is named before the program's first ODBC call.
const bool kOdbcDriversNamed = (test::OdbcDriverFolder::Instance(), true);

// A host that ends the plug-in from another thread while a topic's list is being read. The
// topic shows at once (the list is read beside its window), and the engine with its windows
// goes on the windows' own thread when that thread next runs its messages; nothing is
// destroyed under a call in progress.
TEST_F(PluginTest, DoneFromAnotherThreadWhileAListIsReadEndsTheEngineOnTheWindowsThread) {
  ASSERT_EQ(test::OdbcDriverFolder::Instance().Problem(), "");
  test::SqliteDatabase database("CREATE TABLE T (X INTEGER);");
  // The query behind Param1 counts to a hundred million in a recursive select, which keeps the
  // list busy long enough for the other thread to step in. The topic's own SQL1 is trivial.
  dir.Write("Vindra.ini",
            "[Slow.dsc]\r\nBaseType=ADO\r\nConnect=Db\r\nTitle=Slow\r\nSQL1=select X from T\r\n"
            "Param1.Title=A\r\nParam1.SQL=WITH RECURSIVE C(X) AS (SELECT 1 UNION ALL SELECT X + 1 FROM C "
            "WHERE X < 100000000) SELECT MAX(X) FROM C\r\n"
            "[Db]\r\nDriver=SQLite3\r\nDatabase=" + database.Path() + "\r\n");
  Init(nullptr);
  // Atomic because the host thread sets it while this thread polls it. The plain doneStatus is
  // read only after the join.
  std::atomic<bool> returned{false};
  std::int32_t doneStatus = -1;
  std::thread host([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the list is being read by then
    PluginDone(&doneStatus);
    returned = true;
  });
  auto slow = CallRecord("Slow.dsc");
  std::int32_t status = -1;
  EXPECT_EQ(PluginCall(0, AsRec(slow), &status), kTrue);
  EXPECT_EQ(status, pgnOK);
  std::thread::id endedOn;
  // The handler already installed is copied into the capture before the assignment replaces it,
  // and is called afterwards, so the windows are still taken down with the engine.
  GlobalEngine()->OnDestroy = [&endedOn, windows = GlobalEngine()->OnDestroy](tVindraEngine& engine) {
    endedOn = std::this_thread::get_id();
    if (windows) windows(engine);
  };
  // The windows' thread runs its messages, as a host's does.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  // PluginDone needs this thread to run its messages before the engine can go. Joining at once
  // would leave the two threads waiting for each other.
  while (!returned && std::chrono::steady_clock::now() < deadline) {
    ui::CurrentBackend().ProcessMessages();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  host.join();
  EXPECT_TRUE(returned);
  EXPECT_EQ(doneStatus, pgnOK);
  EXPECT_EQ(GlobalEngine(), nullptr);
  // The engine ended on the thread that ran the messages, not on the one that called PluginDone.
  EXPECT_EQ(endedOn, std::this_thread::get_id());
}
#endif

TEST(PluginErrorDescr, SizeAndBufferProtocol) {
  std::int32_t size = 5, status = -1;
  // A null buffer asks for the size alone. The 5 passed in is replaced by 1, the room for the
  // closing zero of an empty description.
  EXPECT_EQ(PluginErrorDescr(0, nullptr, &size, &status), kTrue);
  EXPECT_EQ(status, pgnSizeReturned);
  EXPECT_EQ(size, 1);

  // The size passed in makes no difference: one zero byte is written and 1 comes back. The
  // untouched 'x' after it shows that nothing more was written.
  for (std::int32_t given : {0, 1, 100}) {
    char buffer[4] = {'x', 'x', 'x', 'x'};
    size = given;
    status = -1;
    EXPECT_EQ(PluginErrorDescr(7, buffer, &size, &status), kTrue);
    EXPECT_EQ(status, pgnOK);
    EXPECT_EQ(size, 1);
    EXPECT_EQ(buffer[0], '\0');
    EXPECT_EQ(buffer[1], 'x');
  }

  status = -1;
  char buffer[4];
  // Without a size pointer the call fails even though a buffer is given. The last check adds that
  // a null status is tolerated on this path too.
  EXPECT_EQ(PluginErrorDescr(0, buffer, nullptr, &status), kFalse);
  EXPECT_EQ(status, pgnFailed);
  EXPECT_EQ(PluginErrorDescr(0, nullptr, nullptr, nullptr), kFalse);
}

}  // namespace
}  // namespace vindra
