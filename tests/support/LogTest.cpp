/*
 * Checks where log records end up and what they look like there. The fixture overrides the host
 * and plug-in paths so that the log works inside a temporary directory, and a fake clock fixes the
 * stamps and the file names. A test starts the log, writes records and reads the files back. If
 * the host's settings name a log server for this plug-in, records go to its client library
 * instead, and a file gets just what the client refuses. Settings and client must be in place
 * before StartLog.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <sstream>
#include <thread>

#include "base/Paths.h"
#include "support/uLog.h"
#include "tests/common/FakeClock.h"
#include "tests/common/TempDir.h"

namespace vindra {
namespace {
namespace fs = std::filesystem;
using test::Slurp;

// Gives the stamp 14:07:09.042 in the files. The server gets the same moment as days since 30
// December 1899: day 45356 and 50829.042 of 86400 seconds, which is .588299.
constexpr LocalDateTime kMoment{2024, 3, 5, 14, 7, 9, 42};

std::string LogClientDouble(const char* folder) {
  return std::string(VINDRA_BUILD_DIR) + "/tools/" + folder + "/LogClient.dll";
}

// A host in a fresh directory: host.exe with its host.ini, and the plug-in Vindra.dll.
class LogTest : public testing::Test {
 protected:
  void SetUp() override {
    OverrideHostExecutablePath(host.File("host.exe"));
    OverrideOwnModulePath(host.File("plugins/Vindra.dll"));
  }
  void TearDown() override {
    // The log stops while the path overrides still hold; the directory goes later, as a member of
    // the fixture.
    StopLog();
    ClearPathOverrides();
  }

  std::string LogFile(const char* day = "2024_03_05", const char* hour = "14") const {
    return host.Path() + "Logs/" + day + "/" + hour + "_Vindra.dll.log";
  }
  // Puts a log-server client beside the host and names it in the host's settings.
  void ConfigureServer(const char* folder, const std::string& key = "Vindra.dll", const std::string& suffix = "") {
    // copy_file fails if the target exists, so a test that configures twice must delete the DLL in
    // between.
    fs::copy_file(LogClientDouble(folder), host.File("LogClient.dll"));
    host.Write("host.ini", "[Debug]\r\n" + key + "=" + ServerOutput() + suffix + "\r\n");
  }
  std::string ServerOutput() const { return host.File("server.txt"); }

  test::TempDir host;
  test::FakeClock clock{kMoment};
};

TEST_F(LogTest, NothingIsWrittenWhileTheLogIsOff) {
  EXPECT_FALSE(LogMessage("before start"));
  StartLog();
  StopLog();
  EXPECT_FALSE(LogMessage("after stop"));
  EXPECT_FALSE(fs::exists(host.File("Logs")));
}

TEST_F(LogTest, NoPluginFileNameMeansNoLog) {
  OverrideOwnModulePath("");
  StartLog();
  EXPECT_EQ(GlobalLog(), nullptr);
  EXPECT_FALSE(LogMessage("x"));
}

TEST_F(LogTest, RecordsAreStampedLinesInTheHourlyFile) {
  StartLog();
  ASSERT_TRUE(LogMessage("first"));
  ASSERT_TRUE(LogMessage(""));
  // A line break inside the text is kept as it is: the second line gets no stamp of its own.
  ASSERT_TRUE(LogMessage("Topic: Codes.dsc\r\n               text"));
  EXPECT_EQ(Slurp(LogFile()),
            "14:07:09.042 first\r\n"
            "14:07:09.042 \r\n"
            "14:07:09.042 Topic: Codes.dsc\r\n               text\r\n");
}

TEST_F(LogTest, ANewHourStartsAFileAndANewDayAFolder) {
  StartLog();
  LogMessage("a");
  // The file is chosen for each record from the clock, so the log runs on without a restart.
  clock.Set({2024, 3, 5, 15, 0, 0, 0});
  LogMessage("b");
  clock.Set({2024, 3, 6, 0, 0, 1, 5});
  LogMessage("c");
  EXPECT_EQ(Slurp(LogFile()), "14:07:09.042 a\r\n");
  EXPECT_EQ(Slurp(LogFile("2024_03_05", "15")), "15:00:00.000 b\r\n");
  EXPECT_EQ(Slurp(LogFile("2024_03_06", "00")), "00:00:01.005 c\r\n");
}

TEST_F(LogTest, RecordsAreCutAt8191BytesAndKeepTheirLineEnd) {
  // The stamp takes 13 bytes and the line end 2, so 8191 - 15 = 8176 bytes of text fill a record
  // exactly.
  const size_t stampAndLineEnd = 13 + 2;
  StartLog();
  LogMessage(std::string(8191 - stampAndLineEnd, 'a'));
  std::string whole = Slurp(LogFile());
  EXPECT_EQ(whole.size(), 8191u);
  EXPECT_EQ(whole.substr(whole.size() - 2), "\r\n");

  fs::remove(LogFile());
  // One byte too many (8177) and far too many are both cut to 8176 bytes of text; the loss falls
  // on the text, not on the line end.
  for (size_t length : {8192 - stampAndLineEnd, size_t{20000}}) LogMessage(std::string(length, 'b'));
  LogMessage("next");
  const std::string cut = Slurp(LogFile());
  const std::string longRecord = "14:07:09.042 " + std::string(8191 - stampAndLineEnd, 'b') + "\r\n";
  EXPECT_EQ(cut, longRecord + longRecord + "14:07:09.042 next\r\n");  // each record still a line of its own
}

TEST_F(LogTest, ChannelsAndPlainRecordsGoBesideTheMainFile) {
  StartLog();
  tUniLog* log = GlobalLog();
  ASSERT_NE(log, nullptr);
  EXPECT_TRUE(log->WriteStampedTo("to channel", "SQL"));
  EXPECT_TRUE(log->WritePlainTo("plain to channel", "SQL"));
  EXPECT_TRUE(log->WritePlain("plain"));
  // An empty channel name means the main file, without a prefix or a leading underscore.
  EXPECT_TRUE(log->WriteStampedTo("empty channel", ""));
  EXPECT_EQ(Slurp(host.Path() + "Logs/2024_03_05/SQL_14_Vindra.dll.log"),
            "14:07:09.042 to channel\r\nplain to channel\r\n");
  EXPECT_EQ(Slurp(LogFile()), "plain\r\n14:07:09.042 empty channel\r\n");
}

TEST_F(LogTest, AFolderThatCannotBeCreatedDropsTheRecord) {
  host.Write("Logs", "a file where the folder should be");
  StartLog();
  EXPECT_FALSE(GlobalLog()->WriteStamped("dropped"));
  EXPECT_TRUE(LogMessage("dropped too"));  // the call returned; its result is not the caller's business
  EXPECT_EQ(Slurp(host.File("Logs")), "a file where the folder should be");
}

TEST_F(LogTest, ConcurrentWritersNeverInterleaveWithinALine) {
  StartLog();
  constexpr int kThreads = 4, kRecords = 150;
  std::vector<std::thread> writers;
  for (int t = 0; t < kThreads; ++t)
    writers.emplace_back([t] {
      for (int i = 0; i < kRecords; ++i) LogMessage("writer " + std::to_string(t) + " record " + std::to_string(i) + std::string(200, 'x'));
    });
  for (auto& w : writers) w.join();
  std::istringstream lines(Slurp(LogFile()));
  // getline takes the \n away and leaves the \r, so the pattern expects it. The 200 x's make the
  // records long enough for a torn one to show.
  std::regex record(R"(14:07:09\.042 writer [0-3] record [0-9]+x{200}\r)");
  int count = 0;
  for (std::string line; std::getline(lines, line); ++count) ASSERT_TRUE(std::regex_match(line, record)) << line;
  EXPECT_EQ(count, kThreads * kRecords);
}

TEST_F(LogTest, TheServerTakesRecordsAndNoFileIsWritten) {
  ConfigureServer("logclient");
  StartLog();
  ASSERT_TRUE(GlobalLog()->ServerBound());  // loaded from beside the host
  LogMessage("to the server");
  GlobalLog()->WritePlainTo("plain", "chan");
  // The client writes its finalize line when the log stops, so the output is read after this.
  StopLog();
  std::string server = Slurp(ServerOutput());
  EXPECT_NE(server.find("init|" + ServerOutput() + "|500\n"), std::string::npos);
  EXPECT_NE(server.find("message|45356.588299|host.exe|Vindra.dll||to the server\n"), std::string::npos) << server;
  // A plain record has no stamp and is sent with 0 as its time.
  EXPECT_NE(server.find("message|0.000000|host.exe|Vindra.dll|chan|plain\n"), std::string::npos);
  EXPECT_EQ(server.substr(server.size() - 9), "finalize\n");
  EXPECT_FALSE(fs::exists(host.File("Logs")));
}

TEST_F(LogTest, ARefusedRecordGoesToTheFileAlone) {
  ConfigureServer("logclient", "Vindra.dll", "|init=0");  // its DLL_Initialize answers false
  StartLog();
  ASSERT_TRUE(GlobalLog()->ServerBound());
  LogMessage("taken");
  // While this file exists the client refuses records; the log stays bound and offers it the next
  // one again.
  host.Write("server.txt.refuse", "");
  LogMessage("refused");
  fs::remove(host.File("server.txt.refuse"));
  LogMessage("taken again");
  EXPECT_EQ(Slurp(LogFile()), "14:07:09.042 refused\r\n");
  std::string server = Slurp(ServerOutput());
  EXPECT_NE(server.find("||taken again\n"), std::string::npos);
  EXPECT_NE(server.find("refused|45356.588299|host.exe|Vindra.dll||refused\n"), std::string::npos);
}

TEST_F(LogTest, NoServerUnlessAllThreeEntryPointsAreThereAndTheKeyNamesThisPlugin) {
  struct Case {
    const char* folder;
    const char* key;
  };
  for (Case c : {Case{"logclient-partial", "Vindra.dll"}, Case{"logclient", "Other.dll"}}) {
    ConfigureServer(c.folder, c.key);
    StartLog();
    EXPECT_FALSE(GlobalLog()->ServerBound()) << c.folder << " " << c.key;
    LogMessage("to file");
    StopLog();
    EXPECT_EQ(Slurp(LogFile()), "14:07:09.042 to file\r\n");
    // Slurp gives an empty string for a missing file too, so this holds when the client never
    // created its output.
    EXPECT_EQ(Slurp(ServerOutput()), "");  // never initialised
    fs::remove(host.File("LogClient.dll"));
    fs::remove_all(host.File("Logs"));
  }
}

TEST(LogNameTemplate, QuotedTextIsLiteral) {
  LocalDateTime t{2024, 3, 5, 9, 0, 0, 0};
  // HH and MM inside the quotes stay as written, so a folder name is not mistaken for a date part;
  // outside them the parts are filled in with leading zeros, hour 9 as 09.
  EXPECT_EQ(FormatNameTemplate("\"C:\\HH\\MM\\Logs\\\"YYYY\"_\"MM\"_\"DD\"\\\"HH\"_Vindra.dll.log\"", t),
            "C:\\HH\\MM\\Logs\\2024_03_05\\09_Vindra.dll.log");
  EXPECT_EQ(FormatTimeStamp({2024, 1, 1, 7, 5, 3, 9}), "07:05:03.009 ");
}

}  // namespace
}  // namespace vindra
