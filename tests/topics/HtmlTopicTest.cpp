/*
 * Drives topics shown as web pages through the main window and checks the docked view, the status
 * bar and the requests sent to the host. Each test passes the text of a topic section to Start,
 * shows the topic by name and reads the result from the window or the host's log. A finished
 * document is reported by the test itself, through DocumentCompleted. The key hook tests follow
 * the handle from its registration until it is given back.
 */
#include "support/uTranslatorStrings.h"
#include "tests/windows/WindowsFixture.h"
#include "topics/vdrHTMLTopic.h"
#include "topics/vdrRTFTopic.h"

namespace vindra {
namespace {
using test::Cp;
using test::HostLog;
using test::HostRecord;
using test::WindowsTest;

// A message record as the host's message loop holds it.
struct Msg {
  void* window;
  std::uint32_t message;
  std::uintptr_t wParam;
  std::intptr_t lParam;
};

class HtmlTopicTest : public WindowsTest {
 protected:
  // Null when nothing is docked or the docked view is of another kind.
  TViewHTMLWindow* View() { return dynamic_cast<TViewHTMLWindow*>(Window().ClientForm()); }
  std::vector<HostRecord> HookRecords() {
    std::vector<HostRecord> out;
    for (const HostRecord& r : HostLog())
      if (r.msg == 2) out.push_back(r);
    return out;
  }
};

TEST_F(HtmlTopicTest, LoadingTextUntilTheDocumentCompletes) {
  Start("[Help.dsc]\r\nBaseType=HTML\r\nURL=file:///help.html\r\n");
  engine->ShowTopic("Help.dsc");
  ASSERT_NE(View(), nullptr);
  EXPECT_EQ(View()->WebBrowser.PendingUrl(), "file:///help.html");
  EXPECT_EQ(Window().StatusBar.GetPanel(1).text, Cp("Загрузка..."));
  View()->WebBrowser.DocumentCompleted("file:///help.html#top");
  EXPECT_EQ(Window().StatusBar.GetPanel(1).text, "file:///help.html#top");
}

TEST_F(HtmlTopicTest, AnAddressReplacesTheViewButNotTheCurrentTopic) {
  dir.Write("a.txt", "text");
  Start("[A.dsc]\r\nBaseType=RTF\r\nFileName=" + dir.File("a.txt") + "\r\n");
  engine->ShowTopic("A.dsc");
  tCustomTopic* current = engine->CurrentTopic();
  engine->OpenAddress("http://example.test/");
  EXPECT_EQ(engine->CurrentTopic(), current);
  ASSERT_NE(View(), nullptr);
  EXPECT_EQ(View()->WebBrowser.PendingUrl(), "http://example.test/");
}

TEST_F(HtmlTopicTest, TheKeyHookFollowsTheViewsShowAndHide) {
  Start("[Help.dsc]\r\nBaseType=HTML\r\nURL=about:blank\r\n");
  engine->ShowTopic("Help.dsc");
  auto records = HookRecords();
  ASSERT_EQ(records.size(), 1u);  // registered once: the first docking shows the view once
  EXPECT_EQ(records[0].size, sizeof(tKeyHookRec));
  EXPECT_TRUE(records[0].hasTarget);
  EXPECT_EQ(records[0].handle, 0);
  // The host's answer to the registration; the same 77 must come back when the hook is given up.
  EXPECT_EQ(View()->HookHandle(), 77);

  engine->ShowTopic("Help.dsc");  // docked again: unregister with the old handle, register anew
  records = HookRecords();
  ASSERT_EQ(records.size(), 3u);
  EXPECT_FALSE(records[1].hasTarget);
  EXPECT_EQ(records[1].handle, 77);
  EXPECT_TRUE(records[2].hasTarget);

  Window().Hide();  // the main window tells its docked view
  records = HookRecords();
  ASSERT_EQ(records.size(), 4u);
  EXPECT_EQ(records[3].handle, 77);
  EXPECT_FALSE(records[3].hasTarget);
}

TEST_F(HtmlTopicTest, AHostThatDeclinesGetsNoUnregisterRequest) {
  // Set before the view is shown, as the hook is registered then. With 0 for a handle there is
  // nothing to give back, so hiding adds no second record.
  test::HostHookHandle() = 0;
  Start("[Help.dsc]\r\nBaseType=HTML\r\nURL=about:blank\r\n");
  engine->ShowTopic("Help.dsc");
  EXPECT_EQ(View()->HookHandle(), 0);
  Window().Hide();
  EXPECT_EQ(HookRecords().size(), 1u);
}

TEST_F(HtmlTopicTest, ForwardedKeysReachTheMainWindow) {
  Start("[A.dsc]\r\nBaseType=HTML\r\nURL=about:blank\r\n");
  engine->ShowTopic("A.dsc");
  TMainVdrWindow& w = Window();
  Msg other{nullptr, 256, 'A', 0};
  // The result is 0 when the main window did not take the key and 1 when it did, as Escape shows
  // below.
  EXPECT_EQ(KeyHookProc(&other, &w), 0);
  Msg sysKey{nullptr, 260, ui::vk::F10, 0};  // F10 comes as a system key: not forwarded
  EXPECT_EQ(KeyHookProc(&sysKey, &w), 0);
  EXPECT_TRUE(w.Visible());
  Msg escape{nullptr, 256, 0x10000 | ui::vk::Escape, 0};  // only the low 16 bits are the key
  EXPECT_EQ(KeyHookProc(&escape, &w), 1);
  EXPECT_FALSE(w.Visible());
  EXPECT_EQ(engine->CurrentTopic(), nullptr);
}

}  // namespace
}  // namespace vindra
