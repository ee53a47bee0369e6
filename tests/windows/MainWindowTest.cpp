/*
 * Checks the main window through the engine: where it opens, how its borders resize it, how it is
 * shown and hidden, and what is left behind when it goes. Most tests write a settings file through
 * Start, act on the window by mouse, key or engine call, and then look at the window, the host
 * messages or the file on disk. Destroying the engine is what saves the position, so the tests of
 * saving reset it before they read the file. The last test covers the order in which topics and
 * their window are destroyed.
 */
#include "tests/windows/WindowsFixture.h"

#include <filesystem>

#include "support/uLog.h"
#include "support/uTranslatorStrings.h"

namespace vindra {
namespace {
using test::Cp;
using test::HostMessages;
using test::WindowsTest;

// One saved position: the lines that go under [Form], the screen they meet, and the bounds the
// window must end up with.
struct PositionCase {
  const char* form;
  ui::Size screen;
  ui::Rect expected;  // left, top, right, bottom
};

class WindowPosition : public WindowsTest, public testing::WithParamInterface<PositionCase> {};

TEST_P(WindowPosition, FollowsTheSavedPositionWithinTheScreen) {
  // Set before Start, so that the window is placed on this screen.
  backend.SetScreenSize(GetParam().screen);
  Start(std::string("[Form]\r\n") + GetParam().form);
  EXPECT_EQ(Window().BoundsRect(), GetParam().expected) << GetParam().form;
}

// Missing or malformed numbers give the default: a quarter of the screen in from the left and top,
// and half its size. Otherwise a size is limited to the screen less twice the offset: Top=100 and
// Height=700 on 768 give 768 - 200 = 568. The size never drops below 200 by 150, and the origin is
// held so that this minimum still fits: at most 1024 - 200 = 824 and 768 - 150 = 618.
INSTANTIATE_TEST_SUITE_P(
    Cases, WindowPosition,
    testing::Values(
        PositionCase{"", {1024, 768}, ui::MakeRect(256, 192, 512, 384)},                              // defaults
        PositionCase{"Top=abc\r\nLeft=1.5\r\nWidth=\r\n", {1024, 768}, ui::MakeRect(256, 192, 512, 384)},
        PositionCase{"Top=100\r\nLeft=10\r\nHeight=700\r\nWidth=300", {1024, 768}, ui::MakeRect(10, 100, 300, 568)},
        PositionCase{"Top=10\r\nLeft=300\r\nHeight=300\r\nWidth=800", {1024, 768}, ui::MakeRect(300, 10, 424, 300)},
        // Beyond half the screen: the rules give a negative size; the window stays usable.
        PositionCase{"Top=600\r\nLeft=900\r\nHeight=300\r\nWidth=300", {1024, 768}, ui::MakeRect(824, 600, 200, 150)},
        PositionCase{"Top=-50\r\nLeft=-20\r\nHeight=100\r\nWidth=100", {1024, 768}, ui::MakeRect(0, 0, 200, 150)},
        // A size saved on a larger screen is cut to this one.
        PositionCase{"Top=0\r\nLeft=0\r\nHeight=3000\r\nWidth=3000", {800, 600}, ui::MakeRect(0, 0, 800, 600)},
        // Values near the limits of int (a damaged file) overflow no sum.
        PositionCase{"Top=2000000000\r\nLeft=2147483647\r\nHeight=2000000000\r\nWidth=2000000000", {1024, 768},
                     ui::MakeRect(824, 618, 200, 150)},
        PositionCase{"Top=-2000000000\r\nLeft=-2147483648\r\nHeight=-2000000000\r\nWidth=-2000000000",
                     {1024, 768}, ui::MakeRect(0, 0, 200, 150)}),
    [](const testing::TestParamInfo<PositionCase>& info) { return "Case" + std::to_string(info.index); });

TEST_F(WindowsTest, BorderZonesStartResizingAndSmallStepsAccumulate) {
  Start("[Form]\r\nTop=0\r\nLeft=0\r\nHeight=400\r\nWidth=600\r\n");
  TMainVdrWindow& w = Window();
  // Mode 1 resizes the width, 2 the height and 3 both; 0 means no resizing.
  struct Zone {
    ui::Point at;
    int mode;
    ui::Cursor cursor;
  };
  // The window is 600 by 400. On the right edge, 20 pixels above the bottom is still plain edge,
  // while 10 above it already counts as the corner. The left edge does not resize.
  for (Zone z : {Zone{{598, 380}, 1, ui::Cursor::SizeWE}, Zone{{599, 390}, 3, ui::Cursor::SizeNWSE},
                 Zone{{300, 398}, 2, ui::Cursor::SizeNS}, Zone{{1, 200}, 0, ui::Cursor::Default}}) {
    backend.MouseMove(w, z.at);
    EXPECT_EQ(w.pnlBorder.GetCursor(), z.cursor) << z.at.x << "," << z.at.y;
    backend.MouseDown(w, z.at);
    EXPECT_EQ(w.ResizeMode(), z.mode) << z.at.x << "," << z.at.y;
    backend.MouseUp(w, z.at);
    EXPECT_EQ(w.ResizeMode(), 0);
  }
  backend.MouseDown(w, {598, 200});  // right edge: the width follows the mouse
  backend.MouseMove(w, {599, 260});
  EXPECT_EQ(w.Width(), 600);  // one pixel: nothing yet
  // The skipped pixel must still count: 600 - 598 = 2, so the width becomes 602. If the start
  // point moved on with each ignored step, a slow drag would never resize the window. The vertical
  // movement has no effect in this mode.
  backend.MouseMove(w, {600, 260});
  EXPECT_EQ(w.Width(), 602);
  EXPECT_EQ(w.Height(), 400);
  backend.MouseUp(w, {600, 260});
  backend.MouseDown(w, {600, 390});  // corner (on the frame, 2 pixels from the right): both
  backend.MouseMove(w, {610, 380});
  // Ten pixels right and ten up turn 602 by 400 into 612 by 390.
  EXPECT_EQ(w.BoundsRect(), ui::MakeRect(0, 0, 612, 390));
  EXPECT_GT(backend.ProcessMessagesCalls(), 0);  // the window repaints during the drag
}

TEST_F(WindowsTest, CaptionDragHandsTheWindowToTheSystem) {
  Start("");
  TMainVdrWindow& w = Window();
  backend.MouseDown(w, {100, 10});
  EXPECT_EQ(backend.SystemMoves(w), 1);
}

TEST_F(WindowsTest, ShowingDisablesTheHostAndEscapeGivesItBack) {
  int hostWindow = backend.AddHostWindow("host");
  Start("[Codes.dsc]\r\nBaseType=RTF\r\nFileName=none.rtf\r\n");
  engine->ShowTopic("Codes.dsc");
  TMainVdrWindow& w = Window();
  EXPECT_TRUE(w.Visible());
  EXPECT_FALSE(backend.GetHostWindow(hostWindow).enabled);
  // Changed on purpose, so that the return to the standard title can be seen.
  w.pnlCaption.SetCaption("something else");
  backend.PressKey(w, ui::vk::Escape);
  EXPECT_FALSE(w.Visible());
  EXPECT_EQ(engine->CurrentTopic(), nullptr);
  EXPECT_TRUE(backend.GetHostWindow(hostWindow).enabled);
  // The host gets the same two messages in the same order when the engine is destroyed instead.
  EXPECT_EQ(HostMessages(), (std::vector<std::int32_t>{3, 4}));
  EXPECT_EQ(w.pnlCaption.Caption(), MessageTable()[msgTitle]);
}

TEST_F(WindowsTest, F10ShowsTheLastChosenTopicAgain) {
  Start("[Main]\r\nCodes=Codes.dsc\r\n[Codes.dsc]\r\nBaseType=RTF\r\nFileName=a.rtf\r\n");
  TMainVdrWindow& w = Window();
  backend.PressKey(w, ui::vk::F10);  // nothing chosen yet
  EXPECT_EQ(engine->CurrentTopic(), nullptr);
  w.ShowMenu();  // one item: chosen at once
  ASSERT_NE(engine->CurrentTopic(), nullptr);
  // Kept as a pointer, because a topic created anew would have the same name.
  tCustomTopic* first = engine->CurrentTopic();
  backend.PressKey(w, ui::vk::F10);
  EXPECT_EQ(engine->CurrentTopic(), first);  // re-shown, not replaced
  EXPECT_EQ(w.LastTopic(), "Codes.dsc");
}

TEST_F(WindowsTest, StatusTextsOnlyForTheTwoPanels) {
  Start("");
  TMainVdrWindow& w = Window();
  w.SetStatusText(0, "zero");
  w.SetStatusText(1, "one");
  w.SetStatusText(2, "two");
  w.SetStatusText(-1, "minus");
  // Indexes outside the two panels are ignored and add no panel.
  EXPECT_EQ(w.StatusBar.PanelCount(), 2);
  EXPECT_EQ(w.StatusBar.GetPanel(0).text, "zero");
  EXPECT_EQ(w.StatusBar.GetPanel(1).text, "one");
}

TEST_F(WindowsTest, DestroyingTheEngineSavesThePositionAndTellsTheHost) {
  const std::string written = "; comment\r\n[Codes.dsc]\r\nBaseType=RTF\r\nFileName=none.rtf\r\n";
  Start(written);
  engine->ShowTopic("Codes.dsc");
  Window().SetBounds(11, 22, 333, 244);
  engine.reset();
  EXPECT_EQ(test::Slurp(dir.File("Vindra.ini")),
            written + "\r\n[Form]\r\nTop=22\r\nLeft=11\r\nHeight=244\r\nWidth=333\r\n");
  EXPECT_EQ(HostMessages(), (std::vector<std::int32_t>{3, 4}));
  EXPECT_EQ(MainWindows()->Count(), 0);
}

// A file the plug-in may not or cannot write back faithfully stays as it is; the log says why.
TEST_F(WindowsTest, AFileThatIsNotWrittenBackStaysAsItIsWithOneLogRecord) {
  namespace fs = std::filesystem;
  // The length is given because the text contains zero bytes; without it the string would end at
  // the first one.
  const std::string utf16("\xFF\xFE[\0F\0o\0r\0m\0]\0", 14);
  const struct {
    std::string bytes;
    bool readOnly;
    const char* reason;
  } cases[] = {{"[Form]\r\nTop=1\r\n", true, "is read-only"}, {utf16, false, "is UTF-16 text"}};
  StartLog();
  for (const auto& c : cases) {
    dir.Write("Vindra.ini", c.bytes);
    if (c.readOnly)
      fs::permissions(dir.File("Vindra.ini"), fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                      fs::perm_options::remove);
    engine = std::make_unique<tVindraEngine>(dir.File("Vindra.ini"));
    Window().Show();
    // The attempt to save happens here, so the file and the log are read only afterwards.
    engine.reset();
    EXPECT_EQ(test::Slurp(dir.File("Vindra.ini")), c.bytes);
    const std::string log = LogText();
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;  // one record
    // Position 13 means the message directly follows the record's prefix; a missing message would
    // fail here as well.
    EXPECT_EQ(log.find("The window position cannot be saved: "), 13u) << log;
    EXPECT_NE(log.find(c.reason), std::string::npos) << log;
    // The first case took the write permission away, and the next one has to write the same file.
    fs::permissions(dir.File("Vindra.ini"), fs::perms::owner_write, fs::perm_options::add);
    // Removed so that the count of one record holds for each case by itself.
    fs::remove(dir.Path() + "Logs/2024_03_05/14_Vindra.dll.log");
  }
}

// A topic that reaches its window when it goes, as the database topics do.
class WindowUsingTopic : public tCustomTopic {
 public:
  using tCustomTopic::tCustomTopic;
  std::int32_t Show(tVindraEngine& engine, const std::string&) override {
    // Keeps a plain pointer that the destructor uses later, so the window must outlive the topic.
    window_ = MainWindowOf(&engine);
    window_->Show();
    return 0;
  }
  ~WindowUsingTopic() override {
    // This would touch a destroyed window if the shutdown order were reversed, which is what the
    // test below provokes.
    if (window_) window_->SetStatusText(0, "topic gone");
  }

 private:
  TMainVdrWindow* window_ = nullptr;
};

TEST_F(WindowsTest, TopicsGoBeforeTheirWindowOnBothShutdownPaths) {
  RegisterTopicKind("Holder", CreateTopicOf<WindowUsingTopic>);
  for (bool unload : {false, true}) {
    Start("[Codes.dsc]\r\nBaseType=Holder\r\n");
    engine->ShowTopic("Codes.dsc");
    if (unload) {
      // This takes away the windows and the current topic while the engine object itself still
      // exists.
      UnloadUnits();  // the host unloads the library without PluginDone
      EXPECT_EQ(MainWindows(), nullptr);
      EXPECT_EQ(engine->CurrentTopic(), nullptr);
      engine.reset();  // nothing left to notify
      // Brings the units back, as whatever runs next in this process needs them.
      LoadUnits();
    } else {
      engine.reset();
    }
    // The position has to be saved on either path.
    EXPECT_TRUE(test::Slurp(dir.File("Vindra.ini")).find("[Form]") != std::string::npos);
  }
}

}  // namespace
}  // namespace vindra
