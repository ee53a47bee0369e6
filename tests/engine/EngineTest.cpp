/*
 * Drives a tVindraEngine over a small description file in a temporary directory and checks which
 * topics it lists, creates, shows, closes and destroys. The topics are RecordingTopic objects that
 * write into one shared journal, so a test empties the journal with Take() and compares the lines
 * in order. The fixture builds the engine on first use and ends it before the registry is
 * finalized. The later tests turn to the file itself: how a section is read, which bytes a write
 * may change, and what a topic puts in the log.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "base/Files.h"
#include "base/Paths.h"
#include "support/uLog.h"
#include "tests/common/FakeClock.h"
#include "tests/common/TempDir.h"
#include "tests/engine/RecordingTopic.h"

namespace vindra {
namespace {
using test::Journal;
using test::RecordingTopic;
using Lines = std::vector<std::string>;

const char* const kDescription =
    "[Main]\r\n"
    "Codes.dsc=Codes\r\n"
    "[Codes.dsc]\r\n"
    "BaseType=rec\r\n"
    "[Other.dsc]\r\n"
    "BaseType=REC\r\n"
    "[Failing.dsc]\r\n"
    "BaseType=Rec\r\n"
    "[NoKind.dsc]\r\n"
    "FileName=x.rtf\r\n"
    "[Unknown.dsc]\r\n"
    "BaseType=Nothing\r\n"
    "[UPPER.DSC]\r\n"
    "BaseType=Rec\r\n"
    "[Sub topic]\r\n"
    "BaseType=Rec\r\n";

class EngineTest : public testing::Test {
 protected:
  void SetUp() override {
    vdrEngine::Initialize();
    RegisterTopicKind("Rec", CreateTopicOf<RecordingTopic>);
    RegisterTopicKind("HTML", CreateTopicOf<RecordingTopic>);
    SetDefaultTopic(&menu);
    // The menu member is constructed before SetUp runs, so its "create " line is already in the
    // journal.
    Journal().clear();
  }
  void TearDown() override {
    // The fixture's members outlive TearDown, so without this reset the engine would be destroyed
    // after Finalize.
    engine.reset();
    vdrEngine::Finalize();
  }
  // The first call writes kDescription to Vindra.ini. A test that wants other contents under that
  // name must write them after this call, or they are overwritten.
  tVindraEngine& Engine() {
    if (!engine) engine = std::make_unique<tVindraEngine>(dir.Write("Vindra.ini", kDescription));
    return *engine;
  }
  // Returns the lines gathered since the last call and leaves the journal empty, so consecutive
  // expectations do not overlap.
  Lines Take() { return std::exchange(Journal(), {}); }

  test::TempDir dir;
  RecordingTopic menu{""};
  std::unique_ptr<tVindraEngine> engine;
};

TEST_F(EngineTest, TopicsAreTheSectionsNamedWithLowerCaseDsc) {
  // NoKind.dsc and Unknown.dsc are listed although neither can be shown: the list goes by the
  // section name and does not look at BaseType.
  EXPECT_EQ(Engine().Topics(), (Lines{"Codes.dsc", "Other.dsc", "Failing.dsc", "NoKind.dsc", "Unknown.dsc"}));
}

TEST_F(EngineTest, EmptyNameShowsTheMenuOnlyWhileNothingIsCurrent) {
  Take();  // the menu topic's own creation
  Engine().ShowTopic("");
  // The menu's name is empty, hence the two spaces. The line lacks "current" because showing the
  // menu does not make it the current topic.
  EXPECT_EQ(Take(), (Lines{"show  []"}));
  Engine().ShowTopic("Codes.dsc");
  EXPECT_EQ(Take(), (Lines{"create Codes.dsc", "show Codes.dsc [] current"}));
  // With Codes.dsc current, the empty name and its own name both show the existing object again
  // with -restore, and nothing is created.
  Engine().ShowTopic("");
  Engine().ShowTopic("Codes.dsc");
  EXPECT_EQ(Take(), (Lines{"show Codes.dsc [-restore] current", "show Codes.dsc [-restore] current"}));
}

TEST_F(EngineTest, ANameDifferingOnlyInCaseReplacesTheTopic) {
  Engine().ShowTopic("Codes.dsc");
  Take();
  Engine().ShowTopic("CODES.dsc");
  // Names are compared exactly here, while the section is still found without regard to case. The
  // old topic gets Close but no destroy line, since a closed topic is kept for a while.
  EXPECT_EQ(Take(), (Lines{"close Codes.dsc 2", "create CODES.dsc", "show CODES.dsc [] current"}));
  EXPECT_EQ(Engine().CurrentTopic()->Name(), "CODES.dsc");
}

TEST_F(EngineTest, NamesThatCannotBeShownLeaveNothingCurrent) {
  for (const char* name : {"NoKind.dsc", "Unknown.dsc", "UPPER.DSC", "Sub topic", "Main", "missing.dsc"}) {
    // Makes a topic current again in each round, so that the refused name has something to close.
    Engine().ShowTopic("Codes.dsc");
    Take();
    Engine().ShowTopic(name);
    EXPECT_EQ(Take().front(), "close Codes.dsc 2") << name;  // then nothing but the release of an older closed topic
    EXPECT_EQ(Engine().CurrentTopic(), nullptr) << name;
  }
}

TEST_F(EngineTest, ClosedTopicsLiveUntilReplacedAndAreDestroyedWithoutClose) {
  Engine().ShowTopic("Codes.dsc");
  Engine().CloseTopic(closeHide);
  EXPECT_EQ(Engine().CurrentTopic(), nullptr);
  Engine().ShowTopic("Other.dsc");
  // Codes.dsc was already closed when Other.dsc was asked for, so it gets no second close line,
  // and it is still alive after Other.dsc is shown.
  EXPECT_EQ(Take(), (Lines{"create Codes.dsc", "show Codes.dsc [] current", "close Codes.dsc 1", "create Other.dsc",
                           "show Other.dsc [] current"}));
  Engine().LoadTopics();  // building the menu clears the topics, the closed one too
  EXPECT_EQ(Take(), (Lines{"destroy Other.dsc", "destroy Codes.dsc"}));
  Engine().ShowTopic("Other.dsc");
  EXPECT_EQ(Take(), (Lines{"create Other.dsc", "show Other.dsc [] current"}));
}

TEST_F(EngineTest, FailuresOfATopicReachTheCallerButTheMenusAreDropped) {
  EXPECT_THROW(Engine().ShowTopic("Failing.dsc"), std::runtime_error);
  EXPECT_NE(Engine().CurrentTopic(), nullptr);  // current before its Show ran
  // Leaves nothing current; otherwise the empty name below would restore Failing.dsc instead of
  // reaching the menu.
  Engine().CloseTopic(closeRelease);
  tVindraEngine* e = &Engine();
  // The word Failing in the name makes Show throw, and ShowTopic has to swallow that for a menu.
  RecordingTopic failingMenu("Failing menu");
  SetDefaultTopic(&failingMenu);
  EXPECT_NO_THROW(e->ShowTopic(""));
}

TEST_F(EngineTest, OpenAddressUsesATemporaryTopicOnEveryPath) {
  Engine().ShowTopic("Codes.dsc");
  Take();
  Engine().OpenAddress("http://example.test/");
  EXPECT_THROW(Engine().OpenAddress("bad"), std::runtime_error);
  // The temporary topic has an empty name and is destroyed even when ShowAddress throws. Codes.dsc
  // gets no close line and stays current.
  EXPECT_EQ(Take(), (Lines{"create ", "address http://example.test/", "destroy ", "create ", "address bad", "destroy "}));
  EXPECT_EQ(Engine().CurrentTopic()->Name(), "Codes.dsc");
}

TEST_F(EngineTest, CreateTopicAcceptsAnySectionWithAKind) {
  // ShowTopic refuses this name, but CreateTopic asks for no .dsc ending. Without a BaseType the
  // result is null.
  auto sub = Engine().CreateTopic("Sub topic");
  ASSERT_NE(sub, nullptr);
  EXPECT_EQ(sub->Name(), "Sub topic");
  EXPECT_EQ(Engine().CreateTopic("NoKind.dsc"), nullptr);
}

TEST_F(EngineTest, DestructionDestroysTheTopicsBeforeNotifying) {
  Engine().ShowTopic("Codes.dsc");
  Take();
  Engine().OnDestroy = [](tVindraEngine& e) {
    Journal().push_back("notified" + std::string(e.CurrentTopic() ? " with topic" : ""));
  };
  engine.reset();
  // The handler runs when the topics are already gone, so it sees a null CurrentTopic() and adds
  // no " with topic".
  EXPECT_EQ(Take(), (Lines{"destroy Codes.dsc", "notified"}));
}

TEST_F(EngineTest, ReadSectionReadsTheFileAfreshEachTime) {
  // The old line must vanish, which shows that the list is replaced and not added to.
  TextList lines{{"stale"}};
  Engine().ReadSection("Codes.dsc", &lines);
  EXPECT_EQ(lines.Lines(), Lines{"BaseType=rec"});
  // The engine already exists at this point, so the new value can be seen only if the file is read
  // again.
  dir.Write("Vindra.ini", "[Codes.dsc]\r\nBaseType=changed\r\n");
  Engine().ReadSection("codes.DSC", &lines);
  EXPECT_EQ(lines.Value("basetype"), "changed");
  Engine().ReadSection("Missing", &lines);
  EXPECT_TRUE(lines.Empty());
  Engine().ReadSection("Codes.dsc", nullptr);  // reads nothing, and does not fail
}

TEST_F(EngineTest, AMissingFileIsAnEmptyOne) {
  tVindraEngine missing(dir.File("none.ini"));
  EXPECT_TRUE(missing.Topics().empty());
  Take();
  missing.ShowTopic("Codes.dsc");
  EXPECT_TRUE(Take().empty());
  // The menu does not depend on the file, so it can still be shown.
  missing.ShowTopic("");
  EXPECT_EQ(Take(), (Lines{"show  []"}));
}

TEST_F(EngineTest, WriteSectionChangesOnlyTheLinesOfItsKeys) {
  tVindraEngine& e = Engine();
  const std::string kept = "; comment\r\n\r\n[Codes.dsc]\r\nBaseType=rec\r\n";
  dir.Write("Vindra.ini", "\xEF\xBB\xBF[Form]\r\nTop=1\r\n" + kept);
  e.WriteSection("Form", {{"Top", "20"}, {"Left", "30"}});
  // Top is changed in place and Left goes in after the section's last line, ahead of the comment.
  // The mark, the blank line and the other section keep their bytes.
  EXPECT_EQ(test::Slurp(dir.File("Vindra.ini")), "\xEF\xBB\xBF[Form]\r\nTop=20\r\nLeft=30\r\n" + kept);
}

// Files saved by editors with a byte-order mark: the first section is seen, and a UTF-16 file,
// which could only be written back converted, is read but never written.
TEST_F(EngineTest, FilesWithAByteOrderMarkAreReadAndUtf16IsNeverWritten) {
  const std::u16string text = u"[Main]\r\nCodes=Codes.dsc\r\n[Codes.dsc]\r\nBaseType=rec\r\n";
  std::string utf16 = "\xFF\xFE";
  // Low byte first, to match the FF FE mark: '[' becomes 5B 00.
  for (char16_t c : text) utf16 += std::string{static_cast<char>(c & 0xFF), static_cast<char>(c >> 8)};
  for (const std::string& bytes : {"\xEF\xBB\xBF" + std::string(text.begin(), text.end()), utf16}) {
    tVindraEngine e(dir.Write("Marked.ini", bytes));
    EXPECT_EQ(e.Topics(), Lines{"Codes.dsc"});
    TextList main;
    e.ReadSection("Main", &main);
    EXPECT_EQ(main.Lines(), Lines{"Codes=Codes.dsc"});
    if (bytes == utf16) {
      EXPECT_THROW(e.WriteSection("Form", {{"Top", "1"}}), FileError);
      EXPECT_EQ(test::Slurp(dir.File("Marked.ini")), utf16);
    }
  }
}

TEST_F(EngineTest, AReadOnlyFileIsNotWrittenAndAnUnchangedOneIsLeftAlone) {
  tVindraEngine& e = Engine();
  const std::string path = dir.Write("Vindra.ini", "[Form]\r\nTop=1\r\n");
  std::filesystem::permissions(path, std::filesystem::perms::owner_write | std::filesystem::perms::group_write |
                                         std::filesystem::perms::others_write,
                               std::filesystem::perm_options::remove);
  e.WriteSection("Form", {{"Top", "1"}});  // nothing to change: not even tried
  EXPECT_THROW(e.WriteSection("Form", {{"Top", "2"}}), FileError);
  EXPECT_EQ(test::Slurp(path), "[Form]\r\nTop=1\r\n");
  std::filesystem::permissions(path, std::filesystem::perms::owner_write, std::filesystem::perm_options::add);
}

TEST_F(EngineTest, TopicLogRecordNamesTheTopicAndIndentsTheText) {
  // The fixed time supplies both the folder 2024_03_05 and the 14 that starts the log's file name;
  // the rest of that name comes from the module path set below.
  test::FakeClock clock({2024, 3, 5, 14, 0, 0, 0});
  OverrideHostExecutablePath(dir.File("host.exe"));
  OverrideOwnModulePath(dir.File("Vindra.dll"));
  StartLog();
  RecordingTopic topic("Codes.dsc");
  topic.Log(test::Cp("Нет данных"));
  StopLog();
  ClearPathOverrides();
  EXPECT_EQ(test::Slurp(dir.Path() + "Logs/2024_03_05/14_Vindra.dll.log"),
            "14:00:00.000 Topic: Codes.dsc\r\n               " + test::Cp("Нет данных") + "\r\n");
}

}  // namespace
}  // namespace vindra
