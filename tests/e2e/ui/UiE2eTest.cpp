// Real windows of the Win32 backend: a form with every control kind, driven with window
// messages and checked through the component dump and the pixels on screen; and small forms
// for posted work, style settings of existing windows, user input and input-locked forms.
#include <windows.h>
#include <richedit.h>

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <thread>

#include "base/AnsiText.h"
#include "support/imGauge.h"
#include "tests/common/TempDir.h"
#include "ui/Application.h"
#include "ui/ComCtrls.h"
#include "ui/Forms.h"
#include "ui/Grids.h"
#include "ui/Menus.h"
#include "ui/win32/GdiCanvas.h"
#include "ui/win32/Win32Backend.h"

namespace vindra::ui::test {
namespace {

using nlohmann::json;
using win32::GdiBitmap;
using win32::Win32Backend;

void Pump() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

HWND H(const Control& c) { return static_cast<HWND>(static_cast<const WinControl&>(c).Handle()); }

// Dispatches messages as a message loop does until `done` holds; false when it still does not
// after many idle waits.
bool PumpUntil(const std::function<bool()>& done) {
  for (int spins = 0; spins < 500; ++spins) {
    Pump();
    if (done()) return true;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
  }
  return done();
}

// Saves the screen as a 24-bit BMP file in the build directory.
bool SaveScreen(const std::string& name) {
  int w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
  GdiBitmap shot(w, h);
  win32::WindowDc screen(nullptr);
  BitBlt(shot.Dc(), 0, 0, w, h, screen.Get(), 0, 0, SRCCOPY);
  // Rows bottom-up, each padded to four bytes.
  int stride = (w * 3 + 3) & ~3;
  BITMAPFILEHEADER file{};
  BITMAPINFOHEADER info{};
  file.bfType = 0x4D42;
  file.bfOffBits = sizeof file + sizeof info;
  file.bfSize = file.bfOffBits + stride * h;
  info.biSize = sizeof info;
  info.biWidth = w;
  info.biHeight = h;
  info.biPlanes = 1;
  info.biBitCount = 24;
  std::ofstream out(std::string(VINDRA_BUILD_DIR) + "/" + name, std::ios::binary);
  out.write(reinterpret_cast<const char*>(&file), sizeof file);
  out.write(reinterpret_cast<const char*>(&info), sizeof info);
  std::vector<char> line(stride, 0);
  for (int y = h - 1; y >= 0; --y) {
    for (int x = 0; x < w; ++x) {
      Color c = shot.PixelAt(x, y);
      line[x * 3] = static_cast<char>((c >> 16) & 0xFF);
      line[x * 3 + 1] = static_cast<char>((c >> 8) & 0xFF);
      line[x * 3 + 2] = static_cast<char>(c & 0xFF);
    }
    out.write(line.data(), stride);
  }
  return out.good();
}

// Works an open popup menu with keys, one per tick: down, down, enter.
int menuStep = 0;
void CALLBACK WorkTheMenu(HWND, UINT, UINT_PTR, DWORD) {
  HWND menuWindow = FindWindowW(L"#32768", nullptr);
  if (!menuWindow) return;
  const int keys[] = {VK_DOWN, VK_DOWN, VK_RETURN};
  if (menuStep == 2) SaveScreen("ui-e2e-menu.bmp");  // the menu as drawn, second item highlighted
  if (menuStep < 3) PostMessageW(menuWindow, WM_KEYDOWN, keys[menuStep++], 0);
}

BOOL CALLBACK CountVisible(HWND window, LPARAM count) {
  if (IsWindowVisible(window)) ++*reinterpret_cast<int*>(count);
  return TRUE;
}

class Rows : public DataSetView {
 public:
  int current = 0;
  std::vector<DataSetObserver*> observers;
  ~Rows() override {
    for (auto* o : std::vector<DataSetObserver*>(observers)) o->DataSetDestroyed();
  }
  int FieldCount() const override { return 2; }
  std::string FieldName(int f) const override { return f ? "NAME" : "CODE"; }
  std::string FieldLabel(int f) const override { return f ? "Name" : "Code"; }
  bool FieldVisible(int) const override { return true; }
  int RecordCount() const override { return 50; }
  std::string CellText(int r, int f) const override { return f ? "name " + std::to_string(r) : std::to_string(1000 + r); }
  int CurrentRecord() const override { return current; }
  void SetCurrentRecord(int r) override {
    current = r;
    for (auto* o : observers) o->CurrentChanged();
  }
  void AddObserver(DataSetObserver& o) override { observers.push_back(&o); }
  void RemoveObserver(DataSetObserver& o) override { std::erase(observers, &o); }
};

class UiE2eTest : public ::testing::Test {
 protected:
  Win32Backend backend;
  ScopedBackend installed{backend};
  vindra::test::TempDir dir;
  Rows rows;
  std::unique_ptr<Form> form = std::make_unique<Form>();
  std::vector<std::string> keys;  // "<who> <key>" in the order the handlers saw them

  Panel* top = nullptr;
  Edit* edit = nullptr;
  ListBox* list = nullptr;
  TreeView* tree = nullptr;
  DataGrid* grid = nullptr;
  RichEdit* rich = nullptr;
  StatusBar* status = nullptr;
  TimGauge* gauge = nullptr;
  ComboBox* combo = nullptr;
  WebBrowser* browser = nullptr;
  PopupMenu* menu = nullptr;

  template <class T>
  T& Add(const std::string& name, WinControl& parent) {
    T& c = form->Make<T>(name);
    c.SetParent(&parent);
    return c;
  }

  void SetUp() override {
    form->SetName("E2EForm");
    form->SetBorderStyle(BorderStyle::None);
    form->SetBounds(40, 40, 760, 560);
    form->SetColor(Rgb(255, 255, 224));
    form->SetKeyPreview(true);
    Font font;
    font.SetName("Tahoma");
    font.SetHeight(-13);
    form->SetFont(font);
    form->OnKeyDown = [this](Control&, int& key, ShiftState) {
      keys.push_back("form " + std::to_string(key));
      if (key == vk::F10) key = 0;
    };

    status = &Add<StatusBar>("StatusBar", *form);
    status->SetHeight(24);
    status->AddPanel(250, "Ready");
    status->AddPanel(50, "file.rtf");

    top = &Add<Panel>("pnlCaption", *form);
    top->SetAlign(Align::Top);
    top->SetHeight(40);
    top->SetCaption("Vindra toolkit");
    top->SetBevels(Bevel::Lowered, Bevel::None);
    auto& label = Add<Label>("lblCount", *top);
    label.SetBounds(10, 12, 0, 0);
    label.SetCaption("Count: 3");
    auto& shape = Add<Shape>("shape", *top);
    shape.SetBounds(600, 8, 40, 24);
    shape.SetBrush({clSkyBlue, BrushStyle::Solid});
    gauge = &Add<TimGauge>("gauge", *top);
    gauge->SetBounds(650, 8, 100, 25);
    gauge->SetPercent(50);
    auto& button = Add<SpeedButton>("sbToggle", *top);
    button.SetBounds(560, 8, 30, 24);
    button.SetCaption("T");
    button.SetGroupIndex(1);
    button.SetAllowAllUp(true);

    edit = &Add<Edit>("edtCode", *form);
    edit->SetBounds(10, 50, 200, 24);
    combo = &Add<ComboBox>("cbKind", *form);
    combo->SetBounds(220, 50, 150, 24);
    combo->Items().Assign({"one", "two", "three"});
    combo->SetItemIndex(1);

    list = &Add<ListBox>("lb", *form);
    list->SetBounds(10, 84, 200, 200);
    list->SetStyle(ListBoxStyle::VirtualOwnerDraw);
    list->SetItemHeight(20);
    list->OnData = [](ListBox&, int i, std::string& text) { text = "item " + std::to_string(i); };
    list->OnDrawItem = [](ListBox& lb, Canvas& canvas, int i, const Rect& r, unsigned state) {
      canvas.FillRect(r);
      canvas.TextAt(r.left + 4, r.top + 2, lb.ItemText(i));
    };
    list->SetCount(100000);

    tree = &Add<TreeView>("tvPreview", *form);
    tree->SetBounds(220, 84, 200, 200);
    tree->BeginUpdate();
    TreeNode& a = tree->AddChild(nullptr, "Group B");
    tree->AddChild(&a, "leaf 2");
    tree->AddChild(&a, "leaf 1");
    tree->AddChild(nullptr, "Group A");
    tree->Sort();
    tree->EndUpdate();
    tree->SetChangeDelay(0);

    grid = &Add<DataGrid>("grGrid", *form);
    grid->SetBounds(430, 84, 320, 200);
    grid->SetOptions(dgTitles | dgColumnResize | dgColLines | dgRowLines);
    grid->SetDataSet(&rows);

    rich = &Add<RichEdit>("reText", *form);
    rich->SetBounds(10, 294, 410, 150);
    rich->SetReadOnly(true);
    rich->SetScrollBars(ScrollBars::Vertical);
    rich->LoadFromFile(dir.Write("doc.rtf", "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\b Bold\\b0  text\\par Second line\\par}"));

    auto& pages = Add<PageControl>("pcTopics", *form);
    pages.SetBounds(430, 294, 320, 150);
    auto& page = form->Make<TabSheet>("tsPage1");
    page.SetPageControl(&pages);
    page.SetTabVisible(false);
    auto& box = Add<ScrollBox>("ScrollBox", page);
    box.SetAlign(Align::Client);
    auto& inner = Add<Edit>("edtInner", box);
    inner.SetBounds(5, 5, 100, 22);
    auto& farEdit = Add<Edit>("edtFar", box);
    farEdit.SetBounds(5, 300, 100, 22);

    auto& view = Add<ListView>("lvColumns", *form);
    view.SetBounds(10, 450, 300, 70);
    view.AddColumn("Name", 100);
    view.AddColumn("Code", 80);
    view.AddRow({"Alpha", "1"});

    browser = &Add<WebBrowser>("wbPage", *form);
    browser->SetBounds(320, 450, 200, 70);
    browser->Navigate("about:blank");

    menu = &form->Make<PopupMenu>("FPopupMenu");
    menu->SetOwnerDraw(true);

    for (WinControl* c : std::initializer_list<WinControl*>{edit, list, tree, grid, rich}) {
      c->OnKeyDown = [this](Control& s, int& key, ShiftState) { keys.push_back(s.Name() + " " + std::to_string(key)); };
    }
    form->Show();
    edit->SetFocus();
    Pump();
  }

  json Dump() {
    std::string path = dir.File("dump.json");
    std::wstring wide = win32::Wide(path);
    ATOM atom = GlobalAddAtomW(wide.c_str());
    LRESULT ok = SendMessageW(H(*form), Win32Backend::DumpMessage(), 0, atom);
    GlobalDeleteAtom(atom);
    EXPECT_EQ(ok, 1);
    std::ifstream in(path);
    return json::parse(in);
  }

  static const json* Find(const json& node, const std::string& name) {
    if (node.value("name", "") == name) return &node;
    if (node.contains("children"))
      for (const json& c : node["children"])
        if (const json* f = Find(c, name)) return f;
    return nullptr;
  }

  void SendKey(int key, wchar_t ch = 0) {
    HWND target = GetFocus();
    SendMessageW(target, WM_KEYDOWN, key, 1);
    if (ch) SendMessageW(target, WM_CHAR, ch, 1);
    SendMessageW(target, WM_KEYUP, key, 0xC0000001);
    Pump();
  }

  void Click(const WinControl& c, int x, int y) {
    SendMessageW(H(c), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    SendMessageW(H(c), WM_LBUTTONUP, 0, MAKELPARAM(x, y));
    Pump();
  }

  void SaveScreenshot(const std::string& name) {
    Pump();
    RedrawWindow(H(*form), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    EXPECT_TRUE(SaveScreen(name));
  }
};

TEST_F(UiE2eTest, DumpDescribesEveryControlKind) {
  json dump = Dump();
  EXPECT_EQ(dump["class"], "Form");
  EXPECT_EQ(dump["bounds"], json({40, 40, 760, 560}));
  EXPECT_EQ(Find(dump, "pnlCaption")->at("text"), "Vindra toolkit");
  EXPECT_EQ(Find(dump, "pnlCaption")->at("bounds"), json({0, 0, 760, 40}));
  EXPECT_EQ(Find(dump, "lblCount")->at("text"), "Count: 3");
  EXPECT_EQ(Find(dump, "StatusBar")->at("panels")[1]["text"], "file.rtf");
  EXPECT_EQ(Find(dump, "StatusBar")->at("bounds"), json({0, 536, 760, 24}));
  const json& nodes = Find(dump, "tvPreview")->at("nodes");
  EXPECT_EQ(nodes[0]["text"], "Group A");
  EXPECT_EQ(nodes[1]["nodes"][0]["text"], "leaf 1");
  const json* g = Find(dump, "grGrid");
  EXPECT_EQ(g->at("columns")[1]["title"], "Name");
  EXPECT_EQ(g->at("rows")[0], json({"1000", "name 0"}));
  EXPECT_EQ(Find(dump, "lb")->at("count"), 100000);
  EXPECT_EQ(Find(dump, "lb")->at("items")[0], "item 0");
  EXPECT_EQ(Find(dump, "reText")->at("lines"), json({"Bold text", "Second line"}));
  EXPECT_EQ(Find(dump, "cbKind")->at("itemIndex"), 1);
  EXPECT_EQ(Find(dump, "lvColumns")->at("columns")[0]["title"], "Name");
  // Inside the scroll box's 2-pixel border.
  EXPECT_EQ(Find(dump, "edtInner")->at("bounds"), json({437, 301, 100, 22}));
  EXPECT_EQ(dump["activeControl"], "edtCode");
  SaveScreenshot("ui-e2e-form.bmp");
}

TEST_F(UiE2eTest, KeysReachTheFormFirstThenTheFocusedWindow) {
  ASSERT_EQ(GetFocus(), H(*edit));
  SendKey('A', L'a');
  SendKey('B', L'b');
  SendKey(vk::F10);  // the form consumes it
  EXPECT_EQ(keys, (std::vector<std::string>{"form 65", "edtCode 65", "form 66", "edtCode 66", "form 121"}));
  json dump = Dump();
  EXPECT_EQ(Find(dump, "edtCode")->at("text"), "ab");
  EXPECT_EQ(Find(dump, "edtCode")->at("modified"), true);

  for (WinControl* c : std::initializer_list<WinControl*>{list, tree, grid, rich}) {
    keys.clear();
    c->SetFocus();
    Pump();
    ASSERT_EQ(GetFocus(), H(*c)) << c->Name();
    SendKey(vk::Down);
    EXPECT_EQ(keys, (std::vector<std::string>{"form 40", c->Name() + " 40"})) << c->Name();
  }
  EXPECT_EQ(list->ItemIndex(), 0);  // the native list moved its selection and the model followed
  EXPECT_EQ(rows.current, 1);       // the grid moved the current record
}

TEST_F(UiE2eTest, TabMovesTheFocusInTabOrder) {
  std::vector<std::string> order;
  for (int i = 0; i < 8; ++i) {
    SendKey(vk::Tab);
    order.push_back(form->ActiveControl() ? form->ActiveControl()->Name() : "");
    EXPECT_EQ(GetFocus(), H(*form->ActiveControl()));
  }
  EXPECT_EQ(order, (std::vector<std::string>{"cbKind", "lb", "tvPreview", "grGrid", "reText", "pcTopics", "edtInner",
                                             "edtFar"}));
  // The far edit was scrolled into view when it took the focus.
  json dump = Dump();
  EXPECT_EQ(dump["activeControl"], "edtFar");
  const json* farEdit = Find(dump, "edtFar");
  const json* box = Find(dump, "ScrollBox");
  EXPECT_LE(farEdit->at("bounds")[1].get<int>() + 22, box->at("bounds")[1].get<int>() + box->at("bounds")[3].get<int>());
}

TEST_F(UiE2eTest, MouseMessagesSelectInListGridTreeAndToggleAButton) {
  Click(*list, 20, 20 * 3 + 5);
  EXPECT_EQ(list->ItemIndex(), 3);
  Click(*grid, 80, grid->TitleHeight() + grid->RowHeight() * 2 + 3);
  EXPECT_EQ(rows.current, 2);
  EXPECT_EQ(grid->SelectedColumn(), 1);
  SendMessageW(H(*top), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(570, 15));
  SendMessageW(H(*top), WM_LBUTTONUP, 0, MAKELPARAM(570, 15));
  auto* button = static_cast<SpeedButton*>(form->FindComponent("sbToggle"));
  EXPECT_TRUE(button->Down());
  json dump = Dump();
  EXPECT_EQ(Find(dump, "lb")->at("itemIndex"), 3);
  EXPECT_EQ(Find(dump, "grGrid")->at("currentRecord"), 2);
}

TEST_F(UiE2eTest, OwnerDrawnPopupMenuOpensDrawsAndReturnsTheChoice) {
  int measured = 0, drawn = 0;
  std::string clicked;
  auto topic = [&](MenuItem& parent, const std::string& caption) -> MenuItem& {
    MenuItem& item = parent.Add(caption);
    item.OnMeasureItem = [&](MenuItem& i, Canvas& c, int& w, int& h) {
      ++measured;
      Font f;
      f.SetName("Verdana");
      f.SetSize(10);
      f.SetBold(true);
      c.SetFont(f);
      w = c.TextWidth(i.Caption());
      h = c.TextHeight(i.Caption()) + 4;
    };
    item.OnDrawItem = [&](MenuItem& i, Canvas& c, const Rect& r, bool selected) {
      ++drawn;
      c.GetBrush().color = selected ? clSkyBlue : clWhite;
      c.FillRect(r);
      c.TextAt(r.left + 2, r.top + 2, i.Caption());
    };
    item.OnClick = [&](MenuItem& i) { clicked = i.Caption(); };
    return item;
  };
  topic(menu->Items(), "1. Goods");
  topic(menu->Items(), "2. Prices");
  MenuItem& more = topic(menu->Items(), "3. More");
  topic(more, "3.1 Deeper");

  // While the menu's own loop runs, a timer on this thread works the menu with keys.
  menuStep = 0;
  UINT_PTR timer = SetTimer(nullptr, 0, 50, WorkTheMenu);
  MenuItem* chosen = menu->Popup(100, 100);
  KillTimer(nullptr, timer);
  ASSERT_NE(chosen, nullptr);
  EXPECT_EQ(chosen->Caption(), "2. Prices");
  EXPECT_EQ(clicked, "2. Prices");
  EXPECT_GE(measured, 3);
  EXPECT_GE(drawn, 3);
}

TEST_F(UiE2eTest, GaugePaintsTheBandsPixels) {
  GdiBitmap bitmap(100, 25);
  gauge->Paint(bitmap.GetCanvas());
  const Color front = ColorToRgb(clInactiveCaption);
  const Color face = ColorToRgb(clBtnFace);
  EXPECT_EQ(bitmap.PixelAt(0, 0), clBlack);
  EXPECT_EQ(bitmap.PixelAt(99, 24), clBlack);
  for (int y = 1; y < 24; ++y) EXPECT_EQ(bitmap.PixelAt(49, y), front) << y;
  EXPECT_EQ(bitmap.PixelAt(1, 10), static_cast<Color>(gauge->ColorTable()[1]));
  EXPECT_EQ(bitmap.PixelAt(25, 10), static_cast<Color>(gauge->ColorTable()[25]));
  EXPECT_EQ(bitmap.PixelAt(50, 10), face);
  EXPECT_EQ(bitmap.PixelAt(98, 10), face);

  // The same pixels on the screen, inside the caption panel.
  RedrawWindow(H(*top), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  win32::WindowDc dc(H(*top));
  EXPECT_EQ(static_cast<Color>(GetPixel(dc.Get(), 650 + 49, 8 + 10)), front);
  EXPECT_EQ(static_cast<Color>(GetPixel(dc.Get(), 650 + 0, 8 + 10)), clBlack);
}

TEST_F(UiE2eTest, TimersTickThroughTheMessageLoop) {
  auto& timer = form->Make<Timer>("tmr");
  int ticks = 0;
  timer.SetInterval(10);
  timer.SetOnTimer([&](Timer&) { ++ticks; });
  for (int spins = 0; ticks < 3 && spins < 1000; ++spins) {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    Pump();
  }
  EXPECT_GE(ticks, 3);
  gauge->SetStepSize(10);
  gauge->StartAnimation();
  for (int spins = 0; gauge->Percent() != 0 && gauge->Percent() < 70 && spins < 1000; ++spins) {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    Pump();
  }
  gauge->StopAnimation();
  EXPECT_NE(gauge->Percent(), 50);
}

TEST_F(UiE2eTest, FormsBelongToTheHostAndDisableItsWindows) {
  HWND host = CreateWindowExW(0, L"STATIC", L"host", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 200, 100, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(host, nullptr);
  SetApplicationHandle(host);
  Form owned;
  EXPECT_EQ(GetWindow(static_cast<HWND>(owned.Handle()), GW_OWNER), host);
  {
    auto lock = DisableTaskWindows(form.get());
    EXPECT_FALSE(IsWindowEnabled(host));
    EXPECT_TRUE(IsWindowEnabled(H(*form)));
  }
  EXPECT_TRUE(IsWindowEnabled(host));
  SetApplicationHandle(nullptr);
  DestroyWindow(host);
}

TEST_F(UiE2eTest, AFailingHandlerIsReportedAndTheWindowGoesOn) {
  std::vector<std::string> reported;
  SetExceptionHandler([&](const std::string& m) { reported.push_back(m); });
  edit->OnKeyPress = [](Control&, char&) { throw UiError("handler failed"); };
  SendKey('A', L'a');
  SetExceptionHandler(nullptr);
  EXPECT_EQ(reported, (std::vector<std::string>{"handler failed"}));
  EXPECT_EQ(edit->Text(), "");  // the failed key went no further
  EXPECT_EQ(Dump()["activeControl"], "edtCode");
}

BOOL CALLBACK CountRichEdits(HWND window, LPARAM count) {
  wchar_t name[64] = {};
  GetClassNameW(window, name, 64);
  if (lstrcmpiW(name, MSFTEDIT_CLASS) == 0) ++*reinterpret_cast<int*>(count);
  return TRUE;
}

// Each document comes into a new window of the control: what the model set and where the
// window was (place, stacking, focus) must carry over, and the old window must be gone.
TEST_F(UiE2eTest, ANewRichEditDocumentKeepsTheControlsStateAndFocus) {
  std::string words;
  for (int i = 0; i < 80; ++i) words += "word" + std::to_string(i) + " ";
  // Inside a panel, as in a view: the panel is where the system would pass the focus.
  auto& holder = Add<Panel>("pnlRich", *form);
  holder.SetBounds(10, 294, 410, 150);
  rich->SetParent(&holder);
  rich->SetBounds(0, 0, 410, 150);
  rich->SetColor(clSkyBlue);
  int exits = 0;
  rich->OnExit = [&](Control&) { ++exits; };
  rich->SetFocus();
  Pump();
  const HWND above = GetWindow(H(*rich), GW_HWNDPREV);
  RECT before;
  GetWindowRect(H(*rich), &before);
  for (bool wrap : {true, false, true}) {
    rich->SetWordWrap(wrap);
    rich->LoadFromFile(dir.Write("long.rtf", "{\\rtf1\\ansi " + words + "\\par}"));
    Pump();
    HWND h = H(*rich);
    std::wstring text(static_cast<size_t>(GetWindowTextLengthW(h)) + 1, L'\0');
    text.resize(GetWindowTextW(h, text.data(), static_cast<int>(text.size())));
    EXPECT_EQ(text, std::wstring(words.begin(), words.end())) << wrap;
    // One line of 80 words only when wrapping is off (plus the empty last paragraph).
    EXPECT_EQ(SendMessageW(h, EM_GETLINECOUNT, 0, 0) > 2, wrap);
    EXPECT_NE(GetWindowLongW(h, GWL_STYLE) & ES_READONLY, 0);
    EXPECT_TRUE(IsWindowVisible(h));
    RECT now;
    GetWindowRect(h, &now);
    EXPECT_TRUE(EqualRect(&now, &before));
    EXPECT_EQ(GetWindow(h, GW_HWNDPREV), above);
    EXPECT_EQ(GetFocus(), h);
    int windows = 0;
    EnumChildWindows(H(holder), CountRichEdits, reinterpret_cast<LPARAM>(&windows));
    EXPECT_EQ(windows, 1);
  }
  EXPECT_EQ(exits, 0);
  EXPECT_EQ(form->ActiveControl(), rich);
  // The model's background is the window's (the message answers the colour it replaces).
  HWND h = H(*rich);
  COLORREF shown = static_cast<COLORREF>(SendMessageW(h, EM_SETBKGNDCOLOR, 0, RGB(1, 2, 3)));
  SendMessageW(h, EM_SETBKGNDCOLOR, 0, shown);
  EXPECT_EQ(shown, static_cast<COLORREF>(ColorToRgb(clSkyBlue)));
}

// Scroll bars given to a rich edit whose window exists reach it: the control's window is made
// anew, with its document and the focus, and an unwrapped long line then scrolls sideways.
TEST_F(UiE2eTest, ScrollBarsGivenToAnExistingRichEditReachItsWindow) {
  std::string words;
  for (int i = 0; i < 80; ++i) words += "word" + std::to_string(i) + " ";
  rich->SetWordWrap(false);
  rich->LoadFromFile(dir.Write("wide.rtf", "{\\rtf1\\ansi " + words + "\\par}"));
  rich->SetFocus();
  Pump();
  EXPECT_EQ(GetWindowLongPtrW(H(*rich), GWL_STYLE) & WS_HSCROLL, 0);  // only the vertical bar was asked for
  rich->SetScrollBars(ScrollBars::Both);
  Pump();
  HWND h = H(*rich);
  EXPECT_NE(GetWindowLongPtrW(h, GWL_STYLE) & WS_HSCROLL, 0);
  SCROLLINFO bar{};
  bar.cbSize = sizeof bar;
  bar.fMask = SIF_RANGE | SIF_PAGE;
  ASSERT_TRUE(GetScrollInfo(h, SB_HORZ, &bar));
  EXPECT_GT(bar.nMax - bar.nMin + 1, static_cast<int>(bar.nPage));
  EXPECT_EQ(GetWindowTextLengthW(h), static_cast<int>(words.size()));
  EXPECT_EQ(GetFocus(), h);
  EXPECT_EQ(form->ActiveControl(), rich);
}

TEST_F(UiE2eTest, BrowserWithoutEngineFailsQuietly) {
  Pump();
  // Whatever the engine does, the form answers and no other window appeared.
  EXPECT_EQ(Dump()["name"], "E2EForm");
  int visible = 0;
  EnumThreadWindows(GetCurrentThreadId(), CountVisible, reinterpret_cast<LPARAM>(&visible));
  EXPECT_EQ(visible, 1);
  EXPECT_EQ(Find(Dump(), "wbPage")->at("url"), "about:blank");
  // Whether the engine started here, for the test report.
  RecordProperty("browserAvailable", browser->Available() ? "yes" : "no");
}

// A backend of its own, without the big form.
// The font of the text-drawing checks: Cyrillic, large enough that a pixel off shows.
Font CyrillicVerdana16() {
  Font font;
  font.SetName("Verdana");
  font.SetHeight(-16);
  font.SetCharSet(kRussianCharSet);
  return font;
}

class Win32BackendTest : public ::testing::Test {
 protected:
  Win32Backend backend;
  ScopedBackend installed{backend};
};

// A table put on the clipboard reads back as Unicode text, as ANSI text in the code page and
// as the HTML that a spreadsheet pastes.
TEST_F(Win32BackendTest, TheClipboardHoldsTextAnsiTextAndHtmlTogether) {
  const std::string text = Utf8ToCp1251("Код\tИмя\r\n1\tЮг\r\n");
  const std::string html = "Version:0.9\r\n<html><body><table><tr><td>1</td></tr></table></body></html>";
  backend.SetClipboard({text, html});
  EXPECT_EQ(backend.ClipboardText(), text);
  EXPECT_EQ(backend.ClipboardHtml(), html);
  ASSERT_TRUE(OpenClipboard(nullptr));
  HANDLE ansi = GetClipboardData(CF_TEXT);
  ASSERT_NE(ansi, nullptr);
  EXPECT_EQ(std::string(static_cast<const char*>(GlobalLock(ansi))), text);
  GlobalUnlock(ansi);
  CloseClipboard();
}

// A text drawn in parts, each starting where the measured width of the ones before ends (as a
// list marks its match in another colour), looks as the text drawn whole; and a label sized by
// the backend's measure holds its whole text.
TEST_F(Win32BackendTest, TextDrawnInPartsAtTheirMeasuredWidthsJoinsWithoutGaps) {
  const Font font = CyrillicVerdana16();
  const std::string text = Utf8ToCp1251("Калининградская область, Нижегородская");
  GdiBitmap whole(600, 24), parts(600, 24);
  for (GdiBitmap* b : {&whole, &parts}) {
    b->GetCanvas().GetBrush() = {clWhite, BrushStyle::Solid};
    b->GetCanvas().FillRect({0, 0, 600, 24});
    b->GetCanvas().SetFont(font);
    b->GetCanvas().SetTransparentText(true);
  }
  whole.GetCanvas().TextAt(2, 2, text);
  int x = 2;
  for (size_t from = 0; from < text.size(); from += 5) {
    const std::string part = text.substr(from, 5);
    parts.GetCanvas().TextAt(x, 2, part);
    x += parts.GetCanvas().TextWidth(part);
  }
  EXPECT_EQ(x - 2, whole.GetCanvas().TextWidth(text));
  int differing = 0;
  for (int py = 0; py < 24; ++py)
    for (int px = 0; px < 600; ++px) differing += whole.PixelAt(px, py) != parts.PixelAt(px, py);
  EXPECT_EQ(differing, 0);
  EXPECT_EQ(backend.MeasureText(font, text).cx, whole.GetCanvas().TextWidth(text));
}

// A text of a megabyte (a grid's cell) shows exactly what its start shows, whether clipped to
// a cell or to the bitmap's edge; measured up to a limit it gives the limit, and a shorter
// text its own width.
TEST_F(Win32BackendTest, ALongTextShowsAndMeasuresAsItsVisibleStart) {
  const Font font = CyrillicVerdana16();
  const std::string start = Utf8ToCp1251("Калининградская область, Nizhny Novgorod; ");
  std::string megabyte;
  while (megabyte.size() < (1u << 20)) megabyte += start;
  GdiBitmap whole(300, 48), visible(300, 48);
  for (GdiBitmap* b : {&whole, &visible}) {
    Canvas& canvas = b->GetCanvas();
    canvas.GetBrush() = {clWhite, BrushStyle::Solid};
    canvas.FillRect({0, 0, 300, 48});
    canvas.SetFont(font);
    canvas.GetBrush() = {clYellow, BrushStyle::Solid};
  }
  ASSERT_GT(visible.GetCanvas().TextWidth(start), 300);
  whole.GetCanvas().TextRect({10, 2, 210, 22}, 12, 4, megabyte);
  visible.GetCanvas().TextRect({10, 2, 210, 22}, 12, 4, start);
  whole.GetCanvas().TextAt(40, 26, megabyte);
  visible.GetCanvas().TextAt(40, 26, start);
  int differing = 0;
  for (int py = 0; py < 48; ++py)
    for (int px = 0; px < 300; ++px) differing += whole.PixelAt(px, py) != visible.PixelAt(px, py);
  EXPECT_EQ(differing, 0);
  EXPECT_EQ(visible.PixelAt(11, 3), clYellow);  // the cell's background is filled

  Canvas& canvas = whole.GetCanvas();
  const int width = canvas.TextWidth(start);
  EXPECT_EQ(canvas.TextWidthUpTo(start, 100000), width);
  EXPECT_EQ(canvas.TextWidthUpTo(start, width), width);
  EXPECT_EQ(canvas.TextWidthUpTo(start, width - 1), width - 1);
  EXPECT_EQ(canvas.TextWidthUpTo(megabyte, 1024), 1024);
  EXPECT_EQ(canvas.TextWidthUpTo("", 1024), 0);
}

TEST_F(Win32BackendTest, PostedWorkRunsOnTheUiThreadInOrderAlsoInsideANestedLoop) {
  const DWORD uiThread = GetCurrentThreadId();
  std::vector<int> order;
  std::vector<DWORD> threads;
  std::vector<std::string> reported;
  SetExceptionHandler([&](const std::string& m) { reported.push_back(m); });
  auto record = [&](int step) {
    order.push_back(step);
    threads.push_back(GetCurrentThreadId());
  };
  bool restRanInsideTheNestedLoop = false;
  std::thread worker([&] {
    Post([&] {
      record(1);
      // A modal loop of the work's own, as a message box would run: the rest runs inside it.
      restRanInsideTheNestedLoop = PumpUntil([&] { return order.size() == 4; });
    });
    Post([&] { record(2); });
    Post([] { throw UiError("posted work failed"); });
    Post([&] { record(3); });
    Post([&] { record(4); });
  });
  worker.join();
  EXPECT_TRUE(order.empty());  // nothing runs before the thread's loop dispatches
  EXPECT_TRUE(PumpUntil([&] { return order.size() == 4; }));
  SetExceptionHandler(nullptr);
  EXPECT_TRUE(restRanInsideTheNestedLoop);
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 4}));
  EXPECT_EQ(threads, (std::vector<DWORD>(4, uiThread)));
  EXPECT_EQ(reported, (std::vector<std::string>{"posted work failed"}));
}

// Border, flatness, bevel and letter case set after the windows exist reach them.
class WindowStyleTest : public Win32BackendTest {
 protected:
  std::unique_ptr<Form> form = std::make_unique<Form>();
  Edit& edit = Add<Edit>("edit");
  ListBox& list = Add<ListBox>("list");
  TreeView& tree = Add<TreeView>("tree");
  DataGrid& grid = Add<DataGrid>("grid");
  ScrollBox& box = Add<ScrollBox>("box");

  template <class T>
  T& Add(const std::string& name) {
    T& c = form->Make<T>(name);
    c.SetParent(form.get());
    c.SetBounds(10 + 110 * static_cast<int>(form->Children().size() - 1), 10, 100, 60);
    return c;
  }
  void SetUp() override {
    form->SetBorderStyle(BorderStyle::None);
    form->SetBounds(20, 20, 600, 100);
    form->Show();
    Pump();
  }
  static LONG_PTR StyleOf(const WinControl& c) { return GetWindowLongPtrW(H(c), GWL_STYLE); }
  static LONG_PTR ExStyleOf(const WinControl& c) { return GetWindowLongPtrW(H(c), GWL_EXSTYLE); }
  static Size ClientOf(const WinControl& c) {
    RECT r;
    GetClientRect(H(c), &r);
    return {r.right, r.bottom};
  }
};

TEST_F(WindowStyleTest, BorderSettingsReachExistingWindowsAndTheirClientAreas) {
  using SetFrame = std::function<void(bool border, bool flat)>;
  auto setter = [](auto& c) -> SetFrame {
    return [&c](bool border, bool flat) {
      c.SetBorder(border);
      c.SetFlat(flat);
    };
  };
  std::pair<WinControl*, SetFrame> controls[] = {
      {&edit, setter(edit)}, {&list, setter(list)}, {&tree, setter(tree)}, {&grid, setter(grid)}, {&box, setter(box)}};
  struct Case {
    const char* what;
    bool border, flat;
    bool clientEdge, borderLine;  // the window's styles
  } cases[] = {
      {"flat", true, true, false, true},
      {"none", false, true, false, false},
      {"sunken again", true, false, true, false},
  };
  for (const Case& step : cases) {
    for (auto& [c, set] : controls) {
      set(step.border, step.flat);
      Pump();
      EXPECT_EQ((ExStyleOf(*c) & WS_EX_CLIENTEDGE) != 0, step.clientEdge) << step.what << " " << c->Name();
      EXPECT_EQ((StyleOf(*c) & WS_BORDER) != 0, step.borderLine) << step.what << " " << c->Name();
      if (c == &box) continue;  // its client area also gives way to the scroll bar
      EXPECT_EQ(ClientOf(*c), (Size{c->ClientWidth(), c->ClientHeight()})) << step.what << " " << c->Name();
    }
  }
}

TEST_F(WindowStyleTest, AnEditsBevelAndLetterCaseReachItsWindow) {
  edit.SetBorder(false);
  edit.SetBevel(kSideRight, Bevel::Space, Bevel::None, 20);
  Pump();
  EXPECT_EQ(ClientOf(edit), (Size{80, 60}));  // room for the drop-down button
  edit.SetBevelEdges(kSidesAll, Edge::Sunken);
  Pump();
  EXPECT_EQ(ClientOf(edit), (Size{96, 56}));
  RedrawWindow(H(edit), nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW);
  {
    win32::WindowDc dc(H(edit), true);  // the bevel's outer line is the system's shadow colour
    EXPECT_EQ(static_cast<Color>(GetPixel(dc.Get(), 0, 30)), ColorToRgb(clBtnShadow));
  }

  edit.SetCharCase(CharCase::Upper);
  Pump();
  EXPECT_NE(StyleOf(edit) & ES_UPPERCASE, 0);
  edit.SetFocus();
  SendMessageW(H(edit), WM_CHAR, L'q', 1);
  Pump();
  EXPECT_EQ(edit.Text(), "Q");
  edit.SetCharCase(CharCase::Lower);
  Pump();
  EXPECT_EQ(StyleOf(edit) & (ES_UPPERCASE | ES_LOWERCASE), ES_LOWERCASE);
  EXPECT_EQ(edit.Text(), "q");
}

// Windows of one font and one colour draw with one GDI font and one brush, which live as long as
// one of them does; and a control that holds its drawing lets its window be and draws it at the end.
class SharedDrawingTest : public Win32BackendTest {
 protected:
  std::unique_ptr<Form> form = std::make_unique<Form>();
  ScrollBox& box = Add<ScrollBox>("box", *form);
  Edit& first = Add<Edit>("first", box);
  Edit& second = Add<Edit>("second", box);
  Edit& other = Add<Edit>("other", box);

  template <class T>
  T& Add(const std::string& name, WinControl& parent) {
    T& c = form->Make<T>(name);
    c.SetParent(&parent);
    c.SetBounds(10, 10 + 30 * static_cast<int>(parent.Children().size() - 1), 100, 24);
    return c;
  }
  void SetUp() override {
    form->SetBorderStyle(BorderStyle::None);
    form->SetBounds(20, 20, 300, 200);
    box.SetBounds(0, 0, 300, 200);
    // A font of the edits' own: the box and the form share theirs.
    Font font;
    font.SetName("Verdana");
    font.SetHeight(-13);
    first.SetFont(font);
    second.SetFont(font);
    font.SetBold(true);
    other.SetFont(font);
    other.SetColor(clYellow);
    form->Show();
    Pump();
  }
  static HGDIOBJ FontOf(const WinControl& c) { return reinterpret_cast<HGDIOBJ>(SendMessageW(H(c), WM_GETFONT, 0, 0)); }
  // The brush the parent gives the edit to paint its background with.
  static HGDIOBJ BrushOf(const WinControl& c) {
    win32::WindowDc dc(H(c));
    return reinterpret_cast<HGDIOBJ>(
        SendMessageW(GetParent(H(c)), WM_CTLCOLOREDIT, reinterpret_cast<WPARAM>(dc.Get()), reinterpret_cast<LPARAM>(H(c))));
  }
  static Color PixelOf(const WinControl& c, int x, int y) {
    win32::WindowDc dc(H(c));
    return static_cast<Color>(GetPixel(dc.Get(), x, y));
  }
};

TEST_F(SharedDrawingTest, WindowsOfOneFontAndColourShareOneFontAndBrushWhichGoWithTheLastOfThem) {
  const HGDIOBJ font = FontOf(first), brush = BrushOf(first);
  ASSERT_EQ(GetObjectType(font), static_cast<DWORD>(OBJ_FONT));
  ASSERT_EQ(GetObjectType(brush), static_cast<DWORD>(OBJ_BRUSH));
  EXPECT_EQ(FontOf(second), font);
  EXPECT_EQ(BrushOf(second), brush);
  EXPECT_NE(FontOf(other), font);
  EXPECT_NE(BrushOf(other), brush);

  form->DestroyComponent(first);
  EXPECT_EQ(GetObjectType(font), static_cast<DWORD>(OBJ_FONT)) << "the second edit still draws with it";
  EXPECT_EQ(GetObjectType(brush), static_cast<DWORD>(OBJ_BRUSH));
  EXPECT_EQ(FontOf(second), font);
  second.SetColor(clYellow);
  EXPECT_EQ(BrushOf(second), BrushOf(other));
  EXPECT_EQ(GetObjectType(brush), 0u) << "the brush of the first colour has no user left";
  form->DestroyComponent(second);
  EXPECT_EQ(GetObjectType(font), 0u) << "the font has no user left";
}

TEST_F(SharedDrawingTest, HeldDrawingKeepsTheModelAndDrawsTheWholeControlWhenItResumes) {
  box.SetColor(clRed);
  box.BeginUpdate();
  box.BeginUpdate();
  Edit& added = Add<Edit>("added", box);
  second.Hide();
  Pump();
  EXPECT_FALSE(IsWindowVisible(H(box)));
  EXPECT_TRUE(box.Visible() && added.Visible());
  box.EndUpdate();
  EXPECT_FALSE(IsWindowVisible(H(box))) << "the hold nests";
  box.EndUpdate();
  Pump();
  EXPECT_TRUE(IsWindowVisible(H(box)) && IsWindowVisible(H(added)) && IsWindowVisible(H(first)));
  EXPECT_FALSE(IsWindowVisible(H(second)));
  EXPECT_EQ(PixelOf(box, 250, 150), clRed);

  // A control hidden while it holds its drawing stays hidden when the hold ends.
  box.BeginUpdate();
  box.Hide();
  box.EndUpdate();
  EXPECT_FALSE(IsWindowVisible(H(box)));
}

// The scroll bar, the wheel and the combo box's choice reach the model, which does the work.
class UserInputTest : public Win32BackendTest {
 protected:
  Rows rows;
  std::unique_ptr<Form> form = std::make_unique<Form>();
  ScrollBox& box = Add<ScrollBox>("box", *form);
  Edit& field = Add<Edit>("field", box);
  Edit& last = Add<Edit>("last", box);
  DataGrid& grid = Add<DataGrid>("grid", *form);
  ListBox& list = Add<ListBox>("list", *form);
  ComboBox& combo = Add<ComboBox>("combo", *form);

  template <class T>
  T& Add(const std::string& name, WinControl& parent) {
    T& c = form->Make<T>(name);
    c.SetParent(&parent);
    return c;
  }
  void SetUp() override {
    form->SetBorderStyle(BorderStyle::None);
    form->SetBounds(20, 20, 700, 200);
    box.SetBorder(false);
    box.SetBounds(0, 0, 200, 100);
    field.SetBounds(5, 0, 100, 20);
    last.SetBounds(5, 580, 100, 20);
    grid.SetBounds(210, 0, 200, 150);
    grid.SetDataSet(&rows);
    list.SetBounds(420, 0, 120, 100);
    for (int i = 0; i < 30; ++i) list.Items().Add("item " + std::to_string(i));
    combo.SetBounds(550, 0, 120, 24);
    combo.Items().Assign({"one", "two", "three"});
    combo.SetItemIndex(0);
    form->Show();
    Pump();
  }
  static void Wheel(const WinControl& c, int delta) {
    RECT r;
    GetWindowRect(H(c), &r);
    SendMessageW(H(c), WM_MOUSEWHEEL, MAKEWPARAM(0, delta), MAKELPARAM(r.left + 5, r.top + 5));
    Pump();
  }
};

TEST_F(UserInputTest, TheScrollBarAndTheWheelScrollTheScrollBoxThroughItsModel) {
  SendMessageW(H(box), WM_VSCROLL, SB_LINEDOWN, 0);
  EXPECT_EQ(box.VertPosition(), 8);
  SendMessageW(H(box), WM_VSCROLL, SB_PAGEDOWN, 0);
  EXPECT_EQ(box.VertPosition(), 8 + 100);
  Wheel(field, -WHEEL_DELTA);  // the edit passes the wheel on to the box
  EXPECT_EQ(box.VertPosition(), 138);
  EXPECT_EQ(last.Top(), 580 - 138);
  SendMessageW(H(box), WM_VSCROLL, SB_TOP, 0);
  EXPECT_EQ(box.VertPosition(), 0);
  SCROLLINFO si{sizeof si, SIF_POS, 0, 0, 0, 0, 0};
  GetScrollInfo(H(box), SB_VERT, &si);
  EXPECT_EQ(si.nPos, 0);
}

TEST_F(UserInputTest, TheWheelMovesTheGridsRecordAndScrollsTheList) {
  Wheel(grid, -WHEEL_DELTA);
  EXPECT_EQ(rows.current, 3);
  Wheel(grid, 2 * WHEEL_DELTA);
  EXPECT_EQ(rows.current, 0);
  // Turned over the grid while a field has the focus, the wheel still turns the grid: the system
  // gives it to the focused window, which hands it to the plug-in's window under the mouse.
  field.SetFocus();
  Pump();
  ASSERT_EQ(GetFocus(), H(field));
  RECT r;
  GetWindowRect(H(grid), &r);
  SendMessageW(H(field), WM_MOUSEWHEEL, MAKEWPARAM(0, -WHEEL_DELTA), MAKELPARAM(r.left + 20, r.top + 40));
  Pump();
  EXPECT_EQ(rows.current, 3);
  EXPECT_EQ(box.VertPosition(), 0);
  list.SetItemIndex(1);
  Wheel(list, -2 * WHEEL_DELTA);
  EXPECT_EQ(list.TopIndex(), 6);
  EXPECT_EQ(SendMessageW(H(list), LB_GETTOPINDEX, 0, 0), 6);
  EXPECT_EQ(list.ItemIndex(), 1);
}

// The grid's scroll bars are the system's, shown and set as the model lays them out; their use
// scrolls the model, which keeps the current cell on show. A click on a title reports it.
TEST_F(UserInputTest, TheGridsScrollBarsScrollItThroughItsModelAndATitleClickIsReported) {
  auto barShown = [&](LONG which) {
    SCROLLBARINFO info{};
    info.cbSize = sizeof info;
    GetScrollBarInfo(H(grid), which, &info);
    return !(info.rgstate[0] & STATE_SYSTEM_INVISIBLE);
  };
  auto scrollInfo = [&](int which) {
    SCROLLINFO si{sizeof si, SIF_ALL, 0, 0, 0, 0, 0};
    GetScrollInfo(H(grid), which, &si);
    return si;
  };
  auto sameClientArea = [&] {
    RECT client;
    GetClientRect(H(grid), &client);
    return client.right == grid.ClientWidth() && client.bottom == grid.ClientHeight();
  };
  // Fifty records, the two columns fit.
  EXPECT_TRUE(barShown(OBJID_VSCROLL));
  EXPECT_FALSE(barShown(OBJID_HSCROLL));
  EXPECT_TRUE(sameClientArea());
  EXPECT_EQ(scrollInfo(SB_VERT).nMax, 49);
  EXPECT_EQ(static_cast<int>(scrollInfo(SB_VERT).nPage), grid.VisibleRowCount());
  SendMessageW(H(grid), WM_VSCROLL, SB_LINEDOWN, 0);
  SendMessageW(H(grid), WM_VSCROLL, SB_PAGEDOWN, 0);
  Pump();
  EXPECT_EQ(grid.TopRecord(), 1 + grid.VisibleRowCount());
  EXPECT_EQ(rows.current, grid.TopRecord()) << "the current record comes along";
  EXPECT_EQ(scrollInfo(SB_VERT).nPos, grid.TopRecord());
  SendMessageW(H(grid), WM_VSCROLL, SB_BOTTOM, 0);
  Pump();
  EXPECT_EQ(grid.TopRecord(), 50 - grid.VisibleRowCount());
  EXPECT_EQ(scrollInfo(SB_VERT).nPos, grid.TopRecord());

  // Columns wider than the grid: the horizontal bar, whose steps are whole columns.
  grid.SetColumnWidths({150, 150});
  Pump();
  EXPECT_TRUE(barShown(OBJID_HSCROLL));
  EXPECT_TRUE(sameClientArea());
  EXPECT_EQ(scrollInfo(SB_HORZ).nMax, 1);
  SendMessageW(H(grid), WM_HSCROLL, SB_LINERIGHT, 0);
  Pump();
  EXPECT_EQ(grid.LeftColumn(), 1);
  EXPECT_EQ(grid.SelectedColumn(), 1) << "the current column comes along";
  EXPECT_EQ(scrollInfo(SB_HORZ).nPos, 1);
  SendMessageW(H(grid), WM_HSCROLL, SB_LEFT, 0);
  Pump();
  EXPECT_EQ(grid.LeftColumn(), 0);

  std::vector<int> titles;
  grid.OnTitleClick = [&](DataGrid&, int column) { titles.push_back(column); };
  const LPARAM title = MAKELPARAM(grid.CellRect(0, 0).left + 20, grid.TitleHeight() / 2);
  SendMessageW(H(grid), WM_LBUTTONDOWN, MK_LBUTTON, title);
  SendMessageW(H(grid), WM_LBUTTONUP, 0, title);
  EXPECT_EQ(titles, std::vector<int>{0});
}

TEST_F(UserInputTest, TheTreesScrollBarAndTheWheelScrollItsRows) {
  auto& tree = Add<TreeView>("tree", *form);
  tree.SetBounds(0, 105, 200, 90);
  tree.BeginUpdate();
  for (int i = 0; i < 100; ++i) tree.AddChild(nullptr, "node " + std::to_string(i));
  tree.EndUpdate();
  Pump();
  auto scrollInfo = [&tree] {
    SCROLLINFO si{sizeof si, SIF_ALL, 0, 0, 0, 0, 0};
    GetScrollInfo(H(tree), SB_VERT, &si);
    return si;
  };
  ASSERT_TRUE(GetWindowLongPtrW(H(tree), GWL_STYLE) & WS_VSCROLL);
  EXPECT_EQ(scrollInfo().nMax, 99);
  EXPECT_EQ(static_cast<int>(scrollInfo().nPage), tree.PageRows());
  SendMessageW(H(tree), WM_VSCROLL, SB_LINEDOWN, 0);
  SendMessageW(H(tree), WM_VSCROLL, SB_PAGEDOWN, 0);
  Pump();
  EXPECT_EQ(tree.TopRow(), 1 + tree.PageRows());
  EXPECT_EQ(scrollInfo().nPos, tree.TopRow());
  Wheel(tree, WHEEL_DELTA);  // three rows up
  EXPECT_EQ(tree.TopRow(), tree.PageRows() - 2);
  SendMessageW(H(tree), WM_VSCROLL, SB_BOTTOM, 0);
  Pump();
  EXPECT_EQ(tree.TopRow(), 100 - tree.PageRows());
  // A click on a row selects its node; the tree's rows follow the scroll position.
  SendMessageW(H(tree), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(40, tree.RowHeight() + 2));
  SendMessageW(H(tree), WM_LBUTTONUP, 0, MAKELPARAM(40, tree.RowHeight() + 2));
  ASSERT_NE(tree.Selected(), nullptr);
  EXPECT_EQ(tree.Selected()->Text(), "node " + std::to_string(100 - tree.PageRows() + 1));
  EXPECT_EQ(GetFocus(), H(tree));
  // Few rows: no scroll bar.
  tree.Clear();
  tree.AddChild(nullptr, "alone");
  Pump();
  SCROLLBARINFO bar{};
  bar.cbSize = sizeof bar;
  GetScrollBarInfo(H(tree), OBJID_VSCROLL, &bar);
  EXPECT_TRUE(bar.rgstate[0] & STATE_SYSTEM_INVISIBLE);
}

TEST_F(UserInputTest, AComboBoxChoiceByTheUserReachesTheModelAndItsHandler) {
  std::vector<std::string> changes;
  combo.OnChange = [&](Control& c) { changes.push_back(c.Text()); };
  combo.SetFocus();
  Pump();
  SendMessageW(H(combo), WM_KEYDOWN, VK_DOWN, 1);
  Pump();
  EXPECT_EQ(combo.ItemIndex(), 1);
  EXPECT_EQ(changes, (std::vector<std::string>{"two"}));
}

TEST_F(UserInputTest, ALockedFormTakesOnlyItsOwnKeysAndNoMouse) {
  std::vector<std::string> formKeys;
  form->OnKeyDown = [&](Control&, int& key, ShiftState) {
    formKeys.push_back("down " + std::to_string(key));
    if (key == vk::Escape) key = 0;
  };
  form->OnKeyPress = [&](Control&, char& key) { formKeys.push_back(std::string("press ") + key); };
  auto send = [](HWND to, int key, wchar_t ch) {
    SendMessageW(to, WM_KEYDOWN, key, 1);
    if (ch) SendMessageW(to, WM_CHAR, ch, 1);
    SendMessageW(to, WM_KEYUP, key, 0xC0000001);
    Pump();
  };
  field.SetText("xy");
  field.SetFocus();
  field.SetSelection(0);
  Pump();
  ASSERT_EQ(GetFocus(), H(field));
  form->SetInputLocked(true);

  send(H(field), 'A', L'a');
  send(H(field), VK_TAB, L'\t');
  send(H(field), VK_DELETE, 0);
  send(H(field), VK_ESCAPE, 0);  // consumed by the form: no character follows
  EXPECT_EQ(formKeys, (std::vector<std::string>{"down 65", "press a", "down 9", "press \t", "down 46", "down 27"}));
  EXPECT_EQ(GetWindowTextLengthW(H(field)), 2);  // the native edit got nothing
  EXPECT_EQ(field.Text(), "xy");
  EXPECT_EQ(GetFocus(), H(field));
  // Alt+F4 would close the window through the system.
  SendMessageW(H(field), WM_SYSKEYDOWN, VK_F4, 1 | (1 << 29));
  Pump();
  EXPECT_TRUE(IsWindowVisible(H(*form)));

  SendMessageW(H(list), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 20));
  SendMessageW(H(list), WM_LBUTTONUP, 0, MAKELPARAM(10, 20));
  Pump();
  EXPECT_EQ(SendMessageW(H(list), LB_GETCURSEL, 0, 0), LB_ERR);
  EXPECT_EQ(list.ItemIndex(), -1);
  EXPECT_EQ(GetFocus(), H(field));
  SendMessageW(H(grid), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(80, grid.TitleHeight() + grid.RowHeight() * 2 + 3));
  SendMessageW(H(grid), WM_LBUTTONUP, 0, MAKELPARAM(80, grid.TitleHeight() + grid.RowHeight() * 2 + 3));
  Wheel(grid, -WHEEL_DELTA);
  EXPECT_EQ(rows.current, 0);
  EXPECT_EQ(GetFocus(), H(field));

  form->SetInputLocked(false);
  send(H(field), 'A', L'a');
  EXPECT_EQ(field.Text(), "axy");
}

TEST(Win32BackendLifetimeTest, WorkLeftWhenTheBackendGoesIsDroppedUnrun) {
  bool ran = false;
  {
    Win32Backend backend;
    backend.Post([&] { ran = true; });
  }
  Pump();
  EXPECT_FALSE(ran);
}

}  // namespace
}  // namespace vindra::ui::test
