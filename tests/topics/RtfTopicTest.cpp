/*
 * Drives topics that show a document file in the main window's rich edit view. Each test builds
 * the topic sections as text, passes them to Start, shows a topic by name and then looks at the
 * docked view, the status bar or the log. A file that can be read docks a view, as rich text or
 * plain according to its contents; a name that reaches no regular file docks nothing and leaves a
 * message in the status bar and the log. The last test counts what the control's backend is sent.
 */
#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#endif

#include "support/uLog.h"
#include "support/uTranslatorStrings.h"
#include "tests/windows/WindowsFixture.h"
#include "topics/vdrRTFTopic.h"

namespace vindra {
namespace {
using test::Cp;
using test::WindowsTest;

class RtfTopicTest : public WindowsTest {
 protected:
  void SetUp() override {
    WindowsTest::SetUp();
    dir.Write("a.rtf", "{\\rtf1\\ansi {\\b First} document\\par}");
    dir.Write("b.txt", "Plain second document");
  }
  // wrap is a whole line such as WordWrap=1, or empty for a section without that key.
  std::string Section(const std::string& name, const std::string& file, const std::string& wrap) {
    return "[" + name + "]\r\nBaseType=RTF\r\nFileName=" + file + "\r\n" + wrap + "\r\n";
  }
  TViewRTFWindow* View() { return dynamic_cast<TViewRTFWindow*>(Window().ClientForm()); }
};

TEST_F(RtfTopicTest, ShowsTheDocumentWithWrappingFromTheSection) {
  struct Case {
    const char* wrapLine;
    bool wraps;
  };
  // Of these values 1 alone turns wrapping on, with the blanks around it ignored; 0, other text,
  // an empty value and a missing key leave it off.
  for (Case c : {Case{"WordWrap=1", true}, {"WordWrap=0", false}, {"WordWrap=yes", false}, {"WordWrap=", false},
                 {"", false}, {"WordWrap= 1 ", true}}) {
    Start(Section("A.dsc", dir.File("a.rtf"), c.wrapLine));
    engine->ShowTopic("A.dsc");
    ASSERT_NE(View(), nullptr) << c.wrapLine;
    EXPECT_EQ(View()->RichEdit.WordWrap(), c.wraps) << c.wrapLine;
    EXPECT_EQ(View()->miWordWrap.Checked(), c.wraps);
    EXPECT_TRUE(View()->RichEdit.IsRichText());
    EXPECT_EQ(Window().StatusBar.GetPanel(1).text, dir.File("a.rtf"));
    EXPECT_TRUE(Window().Visible());
  }
}

TEST_F(RtfTopicTest, ASecondTopicReusesTheViewAndTheMenuItemTogglesWrapping) {
  Start(Section("A.dsc", dir.File("a.rtf"), "WordWrap=1") + Section("B.dsc", dir.File("b.txt"), ""));
  engine->ShowTopic("A.dsc");
  TViewRTFWindow* first = View();
  // B.dsc has no WordWrap line, so the wrapping that A.dsc switched on must not carry over in the
  // shared view.
  engine->ShowTopic("B.dsc");
  EXPECT_EQ(View(), first);
  EXPECT_FALSE(first->RichEdit.IsRichText());
  EXPECT_EQ(first->RichEdit.Lines(), std::vector<std::string>{"Plain second document"});
  EXPECT_FALSE(first->RichEdit.WordWrap());
  first->miWordWrap.Click();
  EXPECT_TRUE(first->RichEdit.WordWrap());
  EXPECT_TRUE(first->miWordWrap.Checked());
  EXPECT_EQ(first->RichEdit.GetPopupMenu(), &first->PopupMenu);
}

TEST_F(RtfTopicTest, AMissingFileIsReportedInTheStatusBarAndTheLog) {
  StartLog();
  struct Case {
    std::string file;
    std::string message;
  };
  // An empty name is reported like a missing file. The message keeps the blanks on both sides of
  // the name, hence two in a row.
  for (const Case& c : {Case{"Readme.rtf", "Файл: Readme.rtf не найден!"}, Case{"", "Файл:  не найден!"}}) {
    Start(Section("Missing.dsc", c.file, ""));
    engine->ShowTopic("Missing.dsc");
    EXPECT_EQ(Window().StatusBar.GetPanel(1).text, Cp(c.message));
    EXPECT_EQ(Window().ClientForm(), nullptr);  // nothing docked
    EXPECT_NE(LogText().find("Topic: Missing.dsc\r\n               " + Cp(c.message) + "\r\n"), std::string::npos)
        << LogText();
  }
  StopLog();
}

// A name that reaches no regular file ends at once as "not found", never read: /dev/zero or
// NUL would be read without end or shown as an empty document, a pipe would block the host.
TEST_F(RtfTopicTest, ADeviceOrAPipeIsNotFoundLikeAMissingFile) {
#ifdef _WIN32
  // The pipe must exist, or its name would be not found for the ordinary reason and the case would
  // prove nothing.
  HANDLE server = CreateNamedPipeW(L"\\\\.\\pipe\\vindra-rtf-test", PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE, 1, 0, 0, 0, nullptr);
  ASSERT_NE(server, INVALID_HANDLE_VALUE);
  const std::vector<std::string> files = {"NUL", "CON", "COM1", "nul.rtf", dir.File("con.txt"), "\\\\.\\NUL",
                                          "\\\\.\\pipe\\vindra-rtf-test", "//./COM1", dir.Path()};
#else
  const std::string pipe = dir.File("pipe.rtf");
  // Nothing writes to this pipe, so a plain open for reading would wait without end.
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  const std::vector<std::string> files = {"/dev/zero", pipe, dir.Path()};
#endif
  StartLog();
  for (const std::string& file : files) {
    Start(Section("Device.dsc", file, ""));
    engine->ShowTopic("Device.dsc");
    // The path goes in unconverted; the words around it are turned into the code page.
    const std::string message = Cp("Файл: ") + file + Cp(" не найден!");
    EXPECT_EQ(Window().StatusBar.GetPanel(1).text, message);
    EXPECT_EQ(Window().ClientForm(), nullptr);
    EXPECT_NE(LogText().find("Topic: Device.dsc\r\n               " + message + "\r\n"), std::string::npos)
        << LogText();
  }
  StopLog();
#ifdef _WIN32
  CloseHandle(server);
#endif
}

TEST_F(RtfTopicTest, ABinaryFileIsShownAsPlainText) {
  std::string binary;
  // 7 and 256 share no factor, so 256 steps yield every byte value once, and 4096 bytes hold each
  // 16 times. The data starts with 0, 7, 14 and not with an RTF header, so the .rtf in the name
  // does not decide the format.
  for (int i = 0; i < 4096; ++i) binary += static_cast<char>(i * 7);
  dir.Write("binary.rtf", binary);
  Start(Section("Bin.dsc", dir.File("binary.rtf"), ""));
  engine->ShowTopic("Bin.dsc");
  ASSERT_NE(View(), nullptr);
  EXPECT_FALSE(View()->RichEdit.IsRichText());
}

}  // namespace
}  // namespace vindra

namespace vindra {
namespace {

// A large document must reach the control once per show: every further transfer costs as much
// as the load itself.
TEST_F(RtfTopicTest, TheDocumentReachesTheControlOncePerShow) {
  Start(Section("A.dsc", dir.File("a.rtf"), "WordWrap=1"));
  engine->ShowTopic("A.dsc");
  ui::RichEdit& edit = View()->RichEdit;
  // The counters run on from the first show, so the checks below compare differences: one more
  // text transfer, and no new change of style or bounds.
  const int first = backend.Changes(edit, ui::Change::Text);
  const int styles = backend.Changes(edit, ui::Change::Style);
  const int bounds = backend.Changes(edit, ui::Change::Bounds);
  engine->ShowTopic("A.dsc");
  EXPECT_EQ(backend.Changes(edit, ui::Change::Text) - first, 1);
  EXPECT_EQ(backend.Changes(edit, ui::Change::Style) - styles, 0);
  EXPECT_EQ(backend.Changes(edit, ui::Change::Bounds) - bounds, 0);
}

}  // namespace
}  // namespace vindra
