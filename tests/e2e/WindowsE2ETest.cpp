// The 64-bit DLL in a host program under wine: real windows, driven with window messages and
// read back through the component dump.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "tests/e2e/PluginHarness.h"

namespace {
using vindra::test::HostMessages;
using vindra::test::json;
using vindra::test::Pump;

// Works each popup menu that opens with the next key of a script, from a thread timer
// that ticks inside the menu's own loop; remembers where each menu appeared.
struct MenuScript {
  std::vector<std::pair<UINT, WPARAM>> keys;  // WM_CHAR or WM_KEYDOWN, and the key
  std::vector<RECT> opened;
  bool acting = false;
  int ticksOpen = 0;
};
MenuScript g_menus;

void CALLBACK WorkTheMenu(HWND, UINT, UINT_PTR, DWORD) {
  HWND menu = FindWindowW(L"#32768", nullptr);
  if (!menu || !IsWindowVisible(menu)) {
    g_menus.acting = false;
    return;
  }
  // A menu the script's key did not close is closed, so the test fails instead of hanging.
  if (g_menus.acting) {
    if (++g_menus.ticksOpen % 40 == 0) PostMessageW(menu, WM_KEYDOWN, VK_ESCAPE, 0);
    return;
  }
  if (g_menus.opened.size() >= g_menus.keys.size()) return;
  g_menus.acting = true;
  g_menus.ticksOpen = 0;
  RECT r;
  GetWindowRect(menu, &r);
  auto [message, key] = g_menus.keys[g_menus.opened.size()];
  g_menus.opened.push_back(r);
  PostMessageW(menu, message, key, 0);
}

// The plug-in with an RTF topic and a menu.
class PluginWindows : public vindra::test::PluginHarness {
 protected:
  void SetUp() override {
    folder.Write("codes.rtf", "{\\rtf1\\ansi\\ansicpg1251 {\\b \\'cf\\'f0\\'e8\\'e2\\'e5\\'f2} world\\par}");
    std::string line;  // far wider than the window
    for (int i = 0; i < 60; ++i) line += "wide" + std::to_string(i) + " ";
    folder.Write("wide.rtf", "{\\rtf1\\ansi " + line + "\\par}");
    folder.Write("Vindra.ini", "[Main]\r\nCodes=Codes.dsc\r\nOther=Other.dsc\r\n"
                               "[Codes.dsc]\r\nBaseType=RTF\r\nFileName=" + folder.File("codes.rtf") + "\r\nWordWrap=1\r\n"
                               "[Wide.dsc]\r\nBaseType=RTF\r\nFileName=" + folder.File("wide.rtf") + "\r\nWordWrap=0\r\n"
                               "[Form]\r\nTop=100\r\nLeft=100\r\nHeight=400\r\nWidth=500\r\n");
    Load();
  }
};

// The displays here have no window manager, and wine's X11 driver waited 2 s for one each time
// it hid a window it had left to the manager: scripts/wine-run has it place them itself.
TEST(WinePrefix, TheX11DriverPlacesTheWindowsItself) {
  wchar_t managed[8] = {};
  DWORD size = sizeof managed;
  ASSERT_EQ(RegGetValueW(HKEY_CURRENT_USER, L"Software\\Wine\\X11 Driver", L"Managed", RRF_RT_REG_SZ, nullptr, managed,
                         &size),
            ERROR_SUCCESS);
  EXPECT_STREQ(managed, L"N");
}

TEST_F(PluginWindows, AnRtfTopicShowsItsTextModalOverTheHost) {
  Call(0, "Codes.dsc");
  HWND main = MainWindow();
  ASSERT_NE(main, nullptr);
  EXPECT_TRUE(IsWindowVisible(main));
  EXPECT_FALSE(IsWindowEnabled(host.Get()));
  EXPECT_EQ(HostMessages(), std::vector<std::int32_t>{3});
  json dump = Dump(main);
  EXPECT_EQ(dump["name"], "MainVdrWindow");
  const json* rich = Find(dump, "RichEdit");
  ASSERT_NE(rich, nullptr) << dump.dump(1);
  ASSERT_FALSE((*rich)["lines"].empty());
  EXPECT_EQ((*rich)["lines"][0], "Привет world");
  const json* status = Find(dump, "StatusBar");
  ASSERT_NE(status, nullptr);
  EXPECT_EQ((*status)["panels"][1]["text"], folder.File("codes.rtf"));
}

BOOL CALLBACK FindRichEdit(HWND window, LPARAM found) {
  wchar_t name[64] = {};
  GetClassNameW(window, name, 64);
  if (_wcsnicmp(name, L"RICHEDIT", 8) != 0) return TRUE;
  *reinterpret_cast<HWND*>(found) = window;
  return FALSE;
}

// The first document of the view, unwrapped, gets the horizontal scroll bar that its long line
// needs: the view's control used to be made without scroll bars, and only a later document's
// new window had them.
TEST_F(PluginWindows, AnUnwrappedDocumentShownFirstScrollsSideways) {
  Call(0, "Wide.dsc");
  HWND main = MainWindow();
  ASSERT_NE(main, nullptr);
  HWND rich = nullptr;
  EnumChildWindows(main, FindRichEdit, reinterpret_cast<LPARAM>(&rich));
  ASSERT_NE(rich, nullptr);
  EXPECT_LE(SendMessageW(rich, EM_GETLINECOUNT, 0, 0), 2);  // unwrapped (an empty last paragraph may count)
  EXPECT_NE(GetWindowLongPtrW(rich, GWL_STYLE) & WS_HSCROLL, 0);
  SCROLLINFO bar{};
  bar.cbSize = sizeof bar;
  bar.fMask = SIF_RANGE | SIF_PAGE;
  ASSERT_TRUE(GetScrollInfo(rich, SB_HORZ, &bar));
  EXPECT_GT(bar.nMax - bar.nMin + 1, static_cast<int>(bar.nPage));  // the line is wider than the window
}

TEST_F(PluginWindows, TheMenuOpensAtTheClientCornerADigitChoosesAndF10ShowsTheTopicAgain) {
  // First menu: the digit 1 chooses "Codes"; second menu (Pause): Escape closes it unchosen.
  g_menus = {{{WM_CHAR, L'1'}, {WM_KEYDOWN, VK_ESCAPE}}, {}, false, 0};
  UINT_PTR timer = SetTimer(nullptr, 0, 30, WorkTheMenu);
  Call(0, "");
  HWND main = MainWindow();
  ASSERT_NE(main, nullptr);
  ASSERT_EQ(g_menus.opened.size(), 1u);
  json dump = Dump(main);
  const json& site = Find(dump, "pnlClientSite")->at("bounds");
  EXPECT_EQ(g_menus.opened[0].left, dump["bounds"][0].get<int>() + site[0].get<int>());
  EXPECT_EQ(g_menus.opened[0].top, dump["bounds"][1].get<int>() + site[1].get<int>());
  EXPECT_EQ(Find(dump, "pnlCaption")->at("text"), "Виндра - &1  Codes");
  const json* rich = Find(dump, "RichEdit");
  ASSERT_NE(rich, nullptr);
  EXPECT_EQ((*rich)["lines"][0], "Привет world");

  // The menu again, closed without a choice: the topic stays on show, and F10 shows it again,
  // reading its file again.
  SendMessageW(GetFocus(), WM_KEYDOWN, VK_PAUSE, 0);
  Pump();
  ASSERT_EQ(g_menus.opened.size(), 2u);
  dump = Dump(main);
  EXPECT_EQ(Find(dump, "pnlCaption")->at("text"), "Виндра - &1  Codes");
  folder.Write("codes.rtf", "{\\rtf1\\ansi second\\par}");
  SendMessageW(GetFocus() ? GetFocus() : main, WM_KEYDOWN, VK_F10, 0);
  Pump();
  KillTimer(nullptr, timer);
  dump = Dump(main);
  rich = Find(dump, "RichEdit");
  ASSERT_NE(rich, nullptr) << dump.dump(1);
  EXPECT_EQ((*rich)["lines"][0], "second");
  EXPECT_TRUE(IsWindowVisible(main));
}

// Sub-menus nested 7,500 deep overflowed the host's stack while the menu was built: the menu
// now opens with its upper levels, and the host goes on.
TEST_F(PluginWindows, ThousandsOfNestedMenusOpenAndTheHostGoesOn) {
  std::string ini = "[Main]\r\nDeep=L1.menu\r\nCodes=Codes.dsc\r\n";
  for (int k = 1; k <= 7500; ++k)
    ini += "[L" + std::to_string(k) + ".menu]\r\nNext=L" + std::to_string(k + 1) + ".menu\r\nCodes=Codes.dsc\r\n";
  ini += "[Codes.dsc]\r\nBaseType=RTF\r\nFileName=" + folder.File("codes.rtf") + "\r\n";
  folder.Write("Vindra.ini", ini);
  g_menus = {{{WM_CHAR, L'2'}}, {}, false, 0};
  UINT_PTR timer = SetTimer(nullptr, 0, 30, WorkTheMenu);
  Call(0, "");
  KillTimer(nullptr, timer);
  HWND main = MainWindow();
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(g_menus.opened.size(), 1u);
  json dump = Dump(main);
  const json* rich = Find(dump, "RichEdit");
  ASSERT_NE(rich, nullptr) << dump.dump(1);
  ASSERT_TRUE((*rich)["lines"].is_array()) << dump.dump(1);
  EXPECT_EQ((*rich)["lines"][0], "Привет world");
}

TEST_F(PluginWindows, EscapeHidesTheWindowAndGivesTheHostBack) {
  Call(0, "Codes.dsc");
  HWND main = MainWindow();
  ASSERT_NE(main, nullptr);
  HWND focused = GetFocus();
  ASSERT_TRUE(focused == main || IsChild(main, focused));
  SendMessageW(focused, WM_KEYDOWN, VK_ESCAPE, 0);
  Pump();
  EXPECT_FALSE(IsWindowVisible(main));
  EXPECT_TRUE(IsWindowEnabled(host.Get()));
  EXPECT_EQ(HostMessages(), (std::vector<std::int32_t>{3, 4}));
}

TEST_F(PluginWindows, DraggingTheRightBorderWidensTheWindowAndDoneSavesIt) {
  Call(0, "Codes.dsc");
  HWND main = MainWindow();
  ASSERT_NE(main, nullptr);
  RECT before;
  GetWindowRect(main, &before);
  POINT edge{before.right - 2, (before.top + before.bottom) / 2};
  HWND border = WindowFromPoint(edge);
  ASSERT_NE(border, nullptr);
  POINT local = edge;
  ScreenToClient(border, &local);
  SendMessageW(border, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(local.x, local.y));
  SendMessageW(border, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(local.x + 40, local.y));
  SendMessageW(border, WM_LBUTTONUP, 0, MAKELPARAM(local.x + 40, local.y));
  Pump();
  RECT after;
  GetWindowRect(main, &after);
  EXPECT_EQ(after.right - after.left, before.right - before.left + 40);
  EXPECT_EQ(after.bottom - after.top, before.bottom - before.top);

  Unload();
  std::string ini = vindra::test::Slurp(folder.File("Vindra.ini"));
  EXPECT_NE(ini.find("[Form]\r\nTop=100\r\nLeft=100\r\nHeight=400\r\nWidth=540\r\n"), std::string::npos) << ini;
}

// --- A desktop of 144 pixels per inch (150 %) ----------------------------------------------------

constexpr const wchar_t* kDesktopKey = L"Control Panel\\Desktop";
constexpr const wchar_t* kChildMark = L"VINDRA_E2E_LOGPIXELS_144";

// The desktop's LogPixels set for this object's lifetime, and put back after.
class DesktopLogPixels {
 public:
  explicit DesktopLogPixels(DWORD ppi) {
    DWORD size = sizeof previous_;
    had_ = RegGetValueW(HKEY_CURRENT_USER, kDesktopKey, L"LogPixels", RRF_RT_REG_DWORD, nullptr, &previous_, &size) ==
           ERROR_SUCCESS;
    set_ = Write(ppi);
  }
  ~DesktopLogPixels() {
    if (had_) Write(previous_);
    else RegDeleteKeyValueW(HKEY_CURRENT_USER, kDesktopKey, L"LogPixels");
  }
  DesktopLogPixels(const DesktopLogPixels&) = delete;
  DesktopLogPixels& operator=(const DesktopLogPixels&) = delete;
  bool IsSet() const { return set_; }

 private:
  static bool Write(DWORD ppi) {
    return RegSetKeyValueW(HKEY_CURRENT_USER, kDesktopKey, L"LogPixels", REG_DWORD, &ppi, sizeof ppi) == ERROR_SUCCESS;
  }
  DWORD previous_ = 0;
  bool had_ = false;
  bool set_ = false;
};

// Runs this program again with a test filter and the child's mark; its exit code, or -1.
int RunThisProgram(const std::wstring& filter) {
  wchar_t self[MAX_PATH] = {};
  if (GetModuleFileNameW(nullptr, self, MAX_PATH) == 0) return -1;
  std::wstring command = L"\"" + std::wstring(self) + L"\" --gtest_filter=" + filter;
  SetEnvironmentVariableW(kChildMark, L"1");
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION child{};
  const BOOL started =
      CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &child);
  SetEnvironmentVariableW(kChildMark, nullptr);
  if (!started) return -1;
  DWORD code = static_cast<DWORD>(-1);
  if (WaitForSingleObject(child.hProcess, 120000) == WAIT_OBJECT_0) GetExitCodeProcess(child.hProcess, &code);
  else TerminateProcess(child.hProcess, 1);
  CloseHandle(child.hThread);
  CloseHandle(child.hProcess);
  return static_cast<int>(code);
}

// Wine reads the desktop's LogPixels as a process starts, so the plug-in at 144 runs in a child
// of this suite started with the setting at 144 (the suites that show windows run one at a
// time: no other starts meanwhile).
TEST(ScreenDensity, ThePlugInFollowsTheDesktopsLogPixels) {
  DesktopLogPixels setting(144);
  ASSERT_TRUE(setting.IsSet());
  EXPECT_EQ(RunThisProgram(L"PluginWindows.AtLogPixels144TheWindowIsItsDesignScaled"), 0);
}

TEST_F(PluginWindows, AtLogPixels144TheWindowIsItsDesignScaled) {
  if (GetEnvironmentVariableW(kChildMark, nullptr, 0) == 0)
    GTEST_SKIP() << "run by ScreenDensity.ThePlugInFollowsTheDesktopsLogPixels with the desktop at 144";
  HDC screen = GetDC(nullptr);
  const int ppi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  ASSERT_EQ(ppi, 144);
  Call(0, "Codes.dsc");
  HWND main = MainWindow();
  ASSERT_NE(main, nullptr);
  const json dump = Dump(main);
  // The bars and their fonts at 96 × 1.5: caption 25 px high in a 15 px font, status bar 29 px
  // in a 13 px font with its first panel 250 px wide; the topic's own font 16 px.
  const json* caption = Find(dump, "pnlCaption");
  const json* status = Find(dump, "StatusBar");
  const json* topic = Find(dump, "ViewRTFWindow");
  ASSERT_TRUE(caption && status && topic);
  EXPECT_EQ((*caption)["bounds"][3], 38);
  EXPECT_EQ((*caption)["fontHeight"], 23);
  EXPECT_EQ((*status)["bounds"][3], 44);
  EXPECT_EQ((*status)["fontHeight"], 20);
  EXPECT_EQ((*status)["panels"][0]["width"], 375);
  EXPECT_EQ((*topic)["fontHeight"], 24);
  // The real windows are where and as large as the model says: the one under the middle of the
  // status bar and of the caption bar.
  RECT window;
  ASSERT_TRUE(GetWindowRect(main, &window));
  for (const json* part : {status, caption}) {
    const json& b = (*part)["bounds"];
    const POINT middle{window.left + b[0].get<int>() + b[2].get<int>() / 2,
                       window.top + b[1].get<int>() + b[3].get<int>() / 2};
    RECT r{};
    ASSERT_TRUE(GetWindowRect(WindowFromPoint(middle), &r));
    EXPECT_EQ(r.bottom - r.top, b[3].get<int>()) << (*part)["name"];
  }
}

}  // namespace
