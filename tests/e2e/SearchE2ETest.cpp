// Database topics of the 64-bit DLL in a host program under wine: an ADO topic over a SQLite
// file made through the driver, searched, sorted, copied from, drilled into and cancelled with
// real window messages, and read back through the component dump.
#include "tests/e2e/PluginHarness.h"

#include <dlgs.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/common/OdbcScript.h"

namespace {
using vindra::test::HostMessages;
using vindra::test::json;
using vindra::test::Pump;

// A path on the host: wine's driver manager hands it to the host's SQLite driver as it is.
std::string HostDatabasePath() { return std::string(VINDRA_BUILD_DIR) + "/e2e-search.db"; }
std::string LockDatabasePath() { return std::string(VINDRA_BUILD_DIR) + "/e2e-lock.db"; }

// Forty fixed choices, "0=Item0" to "39=Item39": more than the drop-down list shows at once.
std::string LongList() {
  std::string list;
  for (int i = 0; i < 40; ++i) {
    if (i) list += ',';
    list.append(std::to_string(i)).append("=Item").append(std::to_string(i));
  }
  return list;
}

// A connection that holds the whole database locked while it lives.
class DatabaseLock {
 public:
  explicit DatabaseLock(const std::string& path) {
    SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env_);
    SQLSetEnvAttr(env_, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLAllocHandle(SQL_HANDLE_DBC, env_, &dbc_);
    std::wstring odbc = L"Driver=SQLite3;Database=" + std::wstring(path.begin(), path.end());
    locked_ = SQL_SUCCEEDED(SQLDriverConnectW(dbc_, nullptr, reinterpret_cast<SQLWCHAR*>(odbc.data()), SQL_NTS,
                                              nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT)) &&
              Run(L"BEGIN EXCLUSIVE");
  }
  ~DatabaseLock() {
    if (locked_) Run(L"ROLLBACK");
    SQLDisconnect(dbc_);
    SQLFreeHandle(SQL_HANDLE_DBC, dbc_);
    SQLFreeHandle(SQL_HANDLE_ENV, env_);
  }
  DatabaseLock(const DatabaseLock&) = delete;
  DatabaseLock& operator=(const DatabaseLock&) = delete;
  bool Locked() const { return locked_; }

 private:
  bool Run(std::wstring text) {
    SQLHSTMT stmt = nullptr;
    SQLAllocHandle(SQL_HANDLE_STMT, dbc_, &stmt);
    const bool ok = SQL_SUCCEEDED(SQLExecDirectW(stmt, reinterpret_cast<SQLWCHAR*>(text.data()), SQL_NTS));
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    return ok;
  }
  SQLHENV env_ = nullptr;
  SQLHDBC dbc_ = nullptr;
  bool locked_ = false;
};

// Made once for the suite: the regions and their cities, and a large table.
void MakeDatabase() {
  static bool made = false;
  if (made) return;
  std::remove(HostDatabasePath().c_str());
  ASSERT_TRUE(vindra::test::RunOdbcStatements(
      "Driver=SQLite3;Database=" + HostDatabasePath(),
      {L"CREATE TABLE REGIONS (CODE INTEGER, NAME VARCHAR(40))",
       L"INSERT INTO REGIONS VALUES (1, '\x0421\x0435\x0432\x0435\x0440'), (2, '\x042e\x0433'), (3, 'West')",
       L"CREATE TABLE CITIES (CODE INTEGER, REGION INTEGER, NAME VARCHAR(40))",
       L"INSERT INTO CITIES VALUES (10, 1, 'Murmansk'), (11, 1, 'Arkhangelsk'), (20, 2, 'Krasnodar')",
       L"CREATE TABLE LANDS (CODE INTEGER, NAME VARCHAR(40))",
       L"INSERT INTO LANDS VALUES (1, 'Westland'), (2, 'Eastland'), (3, 'Northland')",
       L"CREATE TABLE TOWNS (CODE INTEGER, LAND INTEGER, NAME VARCHAR(40))",
       L"INSERT INTO TOWNS VALUES (10, 1, 'Westport'), (11, 1, 'Westbury'), (20, 2, 'Eastham')",
       L"CREATE TABLE PAID (NAME VARCHAR(20), AMOUNT DOUBLE, AT TIME, ON_DAY DATE)",
       L"INSERT INTO PAID VALUES ('Boris', 930.9, '09:05:00', '2024-03-05'), ('Anna', 12.5, '17:30:00', "
       L"'2024-11-30'), ('Vera', 100, '00:00:00', '2025-01-01')",
       L"CREATE TABLE BIG AS WITH RECURSIVE C(X) AS (SELECT 1 UNION ALL SELECT X + 1 FROM C WHERE X < 1000000) "
       L"SELECT X AS ID, 'Row ' || X AS NAME, X * 3 % 1000 AS AMOUNT, 'Town ' || (X % 97) AS TOWN FROM C"}));
  std::remove(LockDatabasePath().c_str());
  ASSERT_TRUE(vindra::test::RunOdbcStatements("Driver=SQLite3;Database=" + LockDatabasePath(),
                                              {L"CREATE TABLE L (X INTEGER)", L"INSERT INTO L VALUES (1)"}));
  made = true;
}

// A variable of the environment scripts/services/ set up (wine hands it on); empty without it.
std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// A row of 300 columns: a megabyte of Cyrillic ("Юг" again and again; the driver takes a
// statement's Cyrillic only as char(code points)), a null text, a null, and the numbers 4 to 300.
std::string WideSql() {
  std::string sql = "select replace(hex(zeroblob(500000)), '00', char(1070, 1075)) as BIG, NOTE, NULL as ABSENT";
  for (int c = 4; c <= 300; ++c) sql += ", " + std::to_string(c) + " as C" + std::to_string(c);
  return sql + " from (select NULL as NOTE)";
}

class SearchWindows : public vindra::test::PluginHarness {
 protected:
  void SetUp() override {
    MakeDatabase();
    if (HasFatalFailure()) return;
    folder.Write("Vindra.ini",
                 "[Regions.dsc]\r\nBaseType=ADO\r\nConnect=Geo\r\nTitle=Regions\r\nAutorun=true\r\n"
                 "SQL1=select CODE, NAME from REGIONS order by CODE\r\nView1.FieldName=NAME\r\nView1.Title=Name\r\n"
                 "Dependency=Cities.dsc\r\nDependencyParams=1\r\n"
                 "[Cities.dsc]\r\nBaseType=ADO\r\nConnect=Geo\r\nTitle=Cities\r\nAutorun=true\r\n"
                 "SQL1=select NAME from CITIES where REGION = :Param1 order by CODE\r\nParam1.Title=Region\r\n"
                 "[Tree.dsc]\r\nBaseType=ADO\r\nConnect=Geo\r\nTitle=Tree\r\nAutorun=true\r\n"
                 "SQL1=select c.NAME, r.NAME as REGION from CITIES c join REGIONS r on r.CODE = c.REGION "
                 "order by c.CODE\r\nView.FilterOn=REGION\r\n"
                 "[Paid.dsc]\r\nBaseType=ADO\r\nConnect=Geo\r\nTitle=Paid\r\nAutorun=true\r\n"
                 "SQL1=select NAME, AMOUNT, AT, ON_DAY from PAID\r\n"
                 "[Big.dsc]\r\nBaseType=ADO\r\nConnect=Geo\r\nTitle=Big\r\nSQL1=select * from BIG\r\n"
                 "Param1.Title=Name\r\n"
                 "[Locked.dsc]\r\nBaseType=ADO\r\nConnect=Lock\r\nTitle=Locked\r\nSQL1=select X from L\r\n"
                 "Param1.Title=Name\r\n"
                 "[Long.dsc]\r\nBaseType=ADO\r\nConnect=Geo\r\nTitle=Long\r\nSQL1=select NAME from REGIONS\r\n"
                 "Param1.Title=Item\r\nParam1.CharCase=0\r\nParam1.List=" + LongList() + "\r\n"
                 "[Towns.dsc]\r\nBaseType=ADO\r\nConnect=Geo\r\nTitle=Towns\r\n"
                 "SQL1=select NAME from TOWNS where CODE = :Param2\r\n"
                 "Param1.Title=Land\r\nParam1.SQL=select CODE, NAME from LANDS order by CODE\r\n"
                 "Param1.AutoSelectFirstResult=false\r\nParam1.CharCase=0\r\n"
                 "Param2.Title=Town\r\nParam2.Type=stringvalues\r\nParam2.CharCase=0\r\n"
                 "Param2.SQL=select CODE, NAME from TOWNS where LAND = (:Param1) order by CODE\r\n"
                 "[Geo]\r\nDriver=SQLite3\r\nDatabase=" + HostDatabasePath() + "\r\n"
                 // The driver waits this many milliseconds for a lock before it gives up.
                 "[Lock]\r\nDriver=SQLite3\r\nDatabase=" + LockDatabasePath() + "\r\nTimeout=600000\r\n"
                 "[Wide.dsc]\r\nBaseType=ADO\r\nConnect=Geo\r\nTitle=Wide\r\nAutorun=true\r\nSQL1=" + WideSql() + "\r\n"
                 // A result that trickles in for minutes: the server makes a row a millisecond
                 // and the driver fetches them through a cursor, 20 at a time.
                 "[Trickle.dsc]\r\nBaseType=ADO\r\nConnect=Pg\r\nTitle=Trickle\r\nParam1.Title=Name\r\n"
                 "SQL1=select X as N, 'Row ' || X as T from generate_series(1, 200000) as X "
                 "where pg_sleep(0.001) is not null\r\n"
                 "[Pg]\r\nDriver=PostgreSQL Unicode\r\nServer=" + Env("VINDRA_PG_HOST") + "\r\nPort=" +
                 Env("VINDRA_PG_PORT") + "\r\nDatabase=" + Env("VINDRA_PG_DATABASE") + "\r\nUID=" +
                 Env("VINDRA_PG_USER") + "\r\nPWD=" + Env("VINDRA_PG_PASSWORD") + "\r\nFetch=20\r\n"
                 "[Main]\r\nRegions=Regions.dsc\r\nPaid=Paid.dsc\r\n"
                 "[Form]\r\nTop=50\r\nLeft=50\r\nHeight=500\r\nWidth=700\r\n");
    Load();
  }

  // Pumps until the form on the current page shows a search result (or the time is up).
  json WaitForResult(HWND main, const std::string& prefix, int seconds = 30) {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    json dump;
    while (std::chrono::steady_clock::now() < until) {
      Pump(4);
      dump = Dump(main);
      const json* result = LastPageResult(dump);
      if (result && (*result)["text"].get<std::string>().rfind(prefix, 0) == 0) break;
    }
    return dump;
  }
  // Pumps until the save that Ctrl+S started beside the window has ended (its gauge gone,
  // its failure's message answered); false when the time ran out.
  bool WaitForSaveEnd(HWND main, int seconds = 30) {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < until) {
      Pump(4);
      const json dump = Dump(main);  // kept: the gauge points into it
      const json* gauge = OnLastPage(dump, "FGauge");
      if (gauge && !(*gauge)["visible"].get<bool>()) return true;
    }
    return false;
  }
  // The status label of the last page's form.
  static const json* LastPageResult(const json& dump) { return OnLastPage(dump, "lResult"); }
  // A component of the last page's form; null while there is none (or no dump).
  static const json* OnLastPage(const json& dump, const std::string& name) {
    const json* pages = Find(dump, "pcTopics");
    if (!pages || !pages->contains("children") || (*pages)["children"].empty()) return nullptr;
    return Find((*pages)["children"].back(), name);
  }
  static const json& LastPage(const json& dump) { return (*Find(dump, "pcTopics"))["children"].back(); }
  static void HoldControl(bool down) { HoldKey(VK_CONTROL, down); }
  static void HoldShift(bool down) { HoldKey(VK_SHIFT, down); }
  static void HoldKey(int key, bool down) {
    BYTE keys[256];
    GetKeyboardState(keys);
    keys[key] = down ? 0x80 : 0;
    SetKeyboardState(keys);
  }
  // A key press as the keyboard gives it: posted, so that the pump translates it into its
  // character as a real message loop does.
  void Key(WPARAM key) {
    ASSERT_NE(GetFocus(), nullptr) << "the plug-in's window has lost the keyboard focus";
    const LPARAM scan = static_cast<LPARAM>(MapVirtualKeyW(static_cast<UINT>(key), MAPVK_VK_TO_VSC)) << 16;
    PostMessageW(GetFocus(), WM_KEYDOWN, key, scan | 1);
    Pump(2);
    PostMessageW(GetFocus(), WM_KEYUP, key, scan | 1 | (3LL << 30));
    Pump(4);
  }
};

TEST_F(SearchWindows, AutorunShowsRowsAndEnterDrillsDownWithABreadcrumb) {
  Call(0, "Regions.dsc");
  HWND main = MainWindow();
  ASSERT_NE(main, nullptr);
  json dump = WaitForResult(main, "Найдено записей: 3");
  const json* grid = Find(LastPage(dump), "grGrid");
  ASSERT_NE(grid, nullptr) << dump.dump(1);
  EXPECT_EQ((*grid)["columns"].size(), 2u);
  EXPECT_EQ((*grid)["rows"][0][1], "Север");
  EXPECT_FALSE(Find(dump, "StatusBar")->at("visible").get<bool>());
  EXPECT_FALSE(Find(dump, "pBreadcrumb")->at("visible").get<bool>());

  Key(VK_F3);
  Key(VK_RETURN);
  dump = WaitForResult(main, "Найдено записей: 2");
  EXPECT_EQ(Find(LastPage(dump), "grGrid")->at("rows")[1][0], "Arkhangelsk");
  const json* crumbs = Find(dump, "pBreadcrumb");
  ASSERT_TRUE(crumbs->at("visible").get<bool>());
  ASSERT_EQ(crumbs->at("children").size(), 3u);
  EXPECT_EQ(crumbs->at("children")[0]["text"], "  Regions  ");
  EXPECT_EQ(crumbs->at("children")[1]["text"], ">>");
  EXPECT_EQ(crumbs->at("children")[2]["text"], "  Cities  ");

  Key(VK_ESCAPE);
  dump = Dump(main);
  EXPECT_EQ(Find(dump, "pcTopics")->at("children").size(), 1u);
  EXPECT_FALSE(Find(dump, "pBreadcrumb")->at("visible").get<bool>());
  Key(VK_ESCAPE);
  EXPECT_FALSE(IsWindowVisible(main));
  EXPECT_EQ(HostMessages(), (std::vector<std::int32_t>{3, 4}));
}

// The focused window's selection, as its edit control keeps it.
std::pair<DWORD, DWORD> FocusedSelection() {
  DWORD start = 0, end = 0;
  SendMessageW(GetFocus(), EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  return {start, end};
}

// In the edit controls themselves: a field focused as its page opens, or entered with F1, has
// its whole text selected, so typing replaces the code handed down; a click places the caret.
TEST_F(SearchWindows, AFieldEnteredByKeysHasItsTextSelectedAndAClickPlacesTheCaret) {
  Call(0, "Regions.dsc");
  HWND main = MainWindow();
  ASSERT_NE(main, nullptr);
  WaitForResult(main, "Найдено записей: 3");
  Key(VK_F3);
  Key(VK_RETURN);  // the cities of region 1, its code in the first field
  json dump = WaitForResult(main, "Найдено записей: 2");
  ASSERT_EQ(dump.value("activeControl", ""), "Param1");
  HWND field = GetFocus();
  EXPECT_EQ(FocusedSelection(), (std::pair<DWORD, DWORD>{0, 1}));
  Key(VK_F3);
  Key(VK_F1);
  ASSERT_EQ(GetFocus(), field);
  EXPECT_EQ(FocusedSelection(), (std::pair<DWORD, DWORD>{0, 1}));
  Key(VK_F3);
  PostMessageW(field, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(1, 5));
  PostMessageW(field, WM_LBUTTONUP, 0, MAKELPARAM(1, 5));
  Pump(4);
  ASSERT_EQ(GetFocus(), field);
  EXPECT_EQ(FocusedSelection(), (std::pair<DWORD, DWORD>{0, 0}));
  Key('2');
  EXPECT_EQ(Find(Dump(main), "Param1")->at("text"), "21");
}

// The visible descendants of `main` of a window class, in the order the system lists them.
std::vector<HWND> VisibleWindowsOf(HWND main, const wchar_t* className) {
  struct Search {
    const wchar_t* name;
    std::vector<HWND> found;
  } search{className, {}};
  EnumChildWindows(
      main,
      [](HWND w, LPARAM p) -> BOOL {
        auto& s = *reinterpret_cast<Search*>(p);
        wchar_t cls[64];
        GetClassNameW(w, cls, 64);
        if (std::wstring(cls) == s.name && IsWindowVisible(w)) s.found.push_back(w);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// Their screen rectangles.
std::vector<RECT> VisibleWindows(HWND main, const wchar_t* className) {
  std::vector<RECT> rects;
  for (HWND w : VisibleWindowsOf(main, className)) {
    RECT r;
    if (GetWindowRect(w, &r)) rects.push_back(r);
  }
  return rects;
}

// The window of a control of the form: the first visible descendant of that class.
HWND VisibleWindowOf(HWND main, const wchar_t* className) {
  const std::vector<HWND> found = VisibleWindowsOf(main, className);
  return found.empty() ? nullptr : found.front();
}

TEST_F(SearchWindows, TheHiddenTreeLeavesTheGridRightUnderTheFields) {
  Call(0, "Regions.dsc");
  HWND main = MainWindow();
  ASSERT_NE(main, nullptr);
  WaitForResult(main, "Найдено записей: 3");
  Key(VK_F3);
  Key(VK_RETURN);
  json dump = WaitForResult(main, "Найдено записей: 2");
  const json& page = LastPage(dump);
  const int fieldsBottom = Find(page, "pSearch")->at("bounds")[1].get<int>() + Find(page, "pSearch")->at("bounds")[3].get<int>();
  EXPECT_EQ(Find(page, "splTree")->at("bounds")[3], 4);
  EXPECT_EQ(Find(page, "grGrid")->at("bounds")[1], fieldsBottom + 4);
  // The windows follow: no tree shows, and the one grid on screen stands where the model has it.
  EXPECT_TRUE(VisibleWindows(main, L"VindraTree").empty());
  std::vector<RECT> grids = VisibleWindows(main, L"VindraGrid");
  ASSERT_EQ(grids.size(), 1u);
  POINT origin{0, 0};
  ClientToScreen(main, &origin);
  EXPECT_EQ(grids[0].top - origin.y, fieldsBottom + 4);
  // The F3 badge stands beside the grid's right edge, clear of its cells and scroll bar, and
  // shows on screen.
  const json& badge = Find(page, "pHintTable")->at("bounds");
  ASSERT_TRUE(Find(page, "pHintTable")->at("visible").get<bool>());
  EXPECT_GE(origin.x + badge[0].get<int>(), grids[0].right);
  POINT centre{origin.x + badge[0].get<int>() + 10, origin.y + badge[1].get<int>() + 10};
  HWND grid = WindowFromPoint({grids[0].left + 1, grids[0].top + 1});
  HWND form = GetParent(grid);
  ScreenToClient(form, &centre);
  HWND shown = ChildWindowFromPointEx(form, centre, CWP_SKIPINVISIBLE);
  wchar_t cls[64] = L"";
  GetClassNameW(shown, cls, 64);
  EXPECT_EQ(std::wstring(cls), L"VindraPanel");
}

TEST_F(SearchWindows, TheTreeStandsAboveTheGridAndANodeChosenFiltersIt) {
  Call(0, "Tree.dsc");
  HWND main = MainWindow();
  ASSERT_NE(main, nullptr);
  json dump = WaitForResult(main, "Найдено записей: 3");
  const json& page = LastPage(dump);
  const json& tree = *Find(page, "tvPreview");
  ASSERT_TRUE(tree.at("visible").get<bool>()) << tree.dump(1);
  ASSERT_EQ(tree.at("nodes").size(), 2u);
  EXPECT_EQ(tree.at("nodes")[0]["text"], "Север");
  EXPECT_EQ(tree.at("nodes")[0]["image"], 2);
  const int fieldsBottom = Find(page, "pSearch")->at("bounds")[1].get<int>() + Find(page, "pSearch")->at("bounds")[3].get<int>();
  const int treeHeight = tree.at("bounds")[3].get<int>();
  EXPECT_GT(treeHeight, 100);
  // On screen: the tree right under the fields with its height, the grid under its splitter.
  HWND treeWindow = VisibleWindowOf(main, L"VindraTree");
  ASSERT_NE(treeWindow, nullptr);
  RECT treeRect, gridRect;
  GetWindowRect(treeWindow, &treeRect);
  GetWindowRect(VisibleWindowOf(main, L"VindraGrid"), &gridRect);
  POINT origin{0, 0};
  ClientToScreen(main, &origin);
  EXPECT_EQ(treeRect.top - origin.y, fieldsBottom);
  EXPECT_EQ(treeRect.bottom - treeRect.top, treeHeight);
  EXPECT_EQ(gridRect.top, treeRect.bottom + 4);
  EXPECT_TRUE(Find(page, "pHintTree")->at("visible").get<bool>());

  Key(VK_F3);
  Key(VK_F2);
  EXPECT_EQ(GetFocus(), treeWindow);
  auto gridRows = [&] {
    Sleep(400);  // the tree reports a choice 300 ms after it
    Pump(10);
    return Find(LastPage(Dump(main)), "grGrid")->at("rows");
  };
  Key(VK_DOWN);
  json rows = gridRows();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[1][0], "Arkhangelsk");
  Key(VK_DOWN);
  rows = gridRows();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0][0], "Krasnodar");
  // A click on the first node's text chooses it.
  const LPARAM firstRow = MAKELPARAM(45, 8);
  PostMessageW(treeWindow, WM_LBUTTONDOWN, MK_LBUTTON, firstRow);
  PostMessageW(treeWindow, WM_LBUTTONUP, 0, firstRow);
  Pump(4);
  EXPECT_EQ(gridRows().size(), 2u);
}

TEST_F(SearchWindows, NumericPadSortsAndCtrlCCopiesTheCell) {
  Call(0, "Regions.dsc");
  HWND main = MainWindow();
  ASSERT_NE(main, nullptr);
  WaitForResult(main, "Найдено записей: 3");
  Key(VK_F3);
  Key(VK_RIGHT);
  Key(VK_ADD);
  json dump = Dump(main);
  const json* grid = Find(LastPage(dump), "grGrid");
  EXPECT_EQ((*grid)["columns"][1]["title"], "+ Name");
  EXPECT_EQ((*grid)["rows"][0][1], "West");
  HoldControl(true);  // the key state the plug-in reads, as a real Ctrl press sets it
  Key('C');
  HoldControl(false);
  ASSERT_TRUE(OpenClipboard(nullptr));
  HANDLE text = GetClipboardData(CF_UNICODETEXT);
  ASSERT_NE(text, nullptr);
  // The sort keeps the current row: the second region's name.
  EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(GlobalLock(text))), L"\x0421\x0435\x0432\x0435\x0440");
  GlobalUnlock(text);
  CloseClipboard();
}

// ---------------------------------------------------------------- what leaves the grid

// The plug-in's modal windows (popup menus, the save dialog, message boxes) run message loops
// of their own. A timer of this thread ticks inside those loops: it records what each window
// shows and answers it as a user would, so a test goes on instead of waiting for a person.
class ModalWindows {
 public:
  struct Shown {
    bool menu = false;                // a popup menu, else a dialog or message box
    std::vector<std::wstring> texts;  // a menu's items; a message box's texts
  };
  // Which item of a menu to choose (counted from 0), or -1 to close it unchosen.
  std::function<int(const std::vector<std::wstring>&)> chooseInMenu = [](const auto&) { return -1; };
  // The name typed into a save dialog; empty: the dialog is cancelled.
  std::wstring saveAs;
  std::vector<Shown> shown;
  std::vector<std::wstring> suggestedNames;  // the file names the save dialogs opened with

  ModalWindows() {
    current_ = this;
    timer_ = SetTimer(nullptr, 0, 40, &ModalWindows::Tick);
  }
  ~ModalWindows() {
    KillTimer(nullptr, timer_);
    current_ = nullptr;
  }
  ModalWindows(const ModalWindows&) = delete;
  ModalWindows& operator=(const ModalWindows&) = delete;

  bool SawMenuWith(const std::wstring& item) const {
    for (const Shown& s : shown)
      if (s.menu && std::find(s.texts.begin(), s.texts.end(), item) != s.texts.end()) return true;
    return false;
  }
  // The message boxes' texts, one string each.
  std::vector<std::wstring> Messages() const {
    std::vector<std::wstring> messages;
    for (const Shown& s : shown)
      if (!s.menu && !s.texts.empty()) messages.push_back(s.texts.front());
    return messages;
  }

 private:
  static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
    if (current_ && !current_->answering_) current_->AnswerNewWindows();
  }
  void AnswerNewWindows() {
    answering_ = true;
    ++ticks_;
    std::vector<HWND> windows;
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND w, LPARAM p) -> BOOL {
          wchar_t cls[16] = L"";
          GetClassNameW(w, cls, 16);
          const std::wstring name = cls;
          if (IsWindowVisible(w) && (name == L"#32768" || name == L"#32770"))
            reinterpret_cast<std::vector<HWND>*>(p)->push_back(w);
          return TRUE;
        },
        reinterpret_cast<LPARAM>(&windows));
    for (HWND w : windows) {
      const auto seen = std::find_if(answered_.begin(), answered_.end(), [&](const auto& a) { return a.first == w; });
      if (seen != answered_.end()) {
        // Still open long after its answer: it did not take it. Closed, so the test fails
        // instead of waiting for a person.
        if (ticks_ - seen->second == 50) GiveUp(w);
        continue;
      }
      answered_.emplace_back(w, ticks_);
      wchar_t cls[16] = L"";
      GetClassNameW(w, cls, 16);
      if (std::wstring(cls) == L"#32768") AnswerMenu(w);
      else AnswerDialog(w);
    }
    answering_ = false;
  }
  // Keys posted to the menu reach its loop as the keyboard's would.
  void AnswerMenu(HWND window) {
    const HMENU menu = reinterpret_cast<HMENU>(SendMessageW(window, MN_GETHMENU, 0, 0));
    Shown s{true, {}};
    for (int i = 0, n = GetMenuItemCount(menu); i < n; ++i) {
      wchar_t text[256] = L"";
      GetMenuStringW(menu, static_cast<UINT>(i), text, 256, MF_BYPOSITION);
      s.texts.push_back(text);
    }
    shown.push_back(s);
    const int choice = chooseInMenu(s.texts);
    if (choice < 0) {
      PostMessageW(window, WM_KEYDOWN, VK_ESCAPE, 0);
      return;
    }
    for (int i = 0; i <= choice; ++i) PostMessageW(window, WM_KEYDOWN, VK_DOWN, 0);
    PostMessageW(window, WM_KEYDOWN, VK_RETURN, 0);
  }
  static void GiveUp(HWND window) {
    wchar_t cls[16] = L"";
    GetClassNameW(window, cls, 16);
    if (std::wstring(cls) == L"#32768") EndMenu();
    else Press(window, IDCANCEL);
  }
  // Posted, not sent: the dialog's answer may open the next modal window, which this tick
  // must not be inside of.
  static void Press(HWND dialog, int button) {
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, button)));
  }
  void AnswerDialog(HWND dialog) {
    HWND name = GetDlgItem(dialog, cmb13);  // the file name of the system's save dialog
    if (!name) name = GetDlgItem(dialog, edt1);
    if (name) {
      wchar_t suggested[MAX_PATH] = L"";
      GetWindowTextW(name, suggested, MAX_PATH);
      shown.push_back({false, {}});
      suggestedNames.push_back(suggested);
      if (saveAs.empty()) return Press(dialog, IDCANCEL);
      SetWindowTextW(name, saveAs.c_str());
      return Press(dialog, IDOK);
    }
    Shown s{false, {}};
    std::wstring text;
    EnumChildWindows(
        dialog,
        [](HWND w, LPARAM p) -> BOOL {
          wchar_t cls[16] = L"", line[1024] = L"";
          GetClassNameW(w, cls, 16);
          if (_wcsicmp(cls, L"Static") == 0 && GetWindowTextW(w, line, 1024) > 0)
            *reinterpret_cast<std::wstring*>(p) += line;
          return TRUE;
        },
        reinterpret_cast<LPARAM>(&text));
    s.texts.push_back(text);
    shown.push_back(s);
    Press(dialog, GetDlgItem(dialog, IDYES) ? IDYES : IDOK);  // "replace it?": yes
  }

  inline static ModalWindows* current_ = nullptr;
  UINT_PTR timer_ = 0;
  bool answering_ = false;
  int ticks_ = 0;
  std::vector<std::pair<HWND, int>> answered_;  // and the tick it was answered at
};

// A wide text in UTF-8, for a failure's message.
std::string Utf8(const std::wstring& text) {
  std::string out(text.size() * 3, '\0');
  out.resize(static_cast<size_t>(WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(),
                                                     static_cast<int>(out.size()), nullptr, nullptr)));
  return out;
}

// The grid's own items of its popup menu, as the menu shows them.
const std::vector<std::wstring> kGridMenu = {
    L"\u041a\u043e\u043f\u0438\u0440\u043e\u0432\u0430\u0442\u044c \u044f\u0447\u0435\u0439\u043a\u0443\tCtrl+C",
    L"\u041a\u043e\u043f\u0438\u0440\u043e\u0432\u0430\u0442\u044c \u0441\u0442\u0440\u043e\u043a\u0443",
    L"\u041a\u043e\u043f\u0438\u0440\u043e\u0432\u0430\u0442\u044c \u0432\u0441\u0451 \u0441 "
    L"\u0437\u0430\u0433\u043e\u043b\u043e\u0432\u043a\u0430\u043c\u0438\tCtrl+Shift+C",
    L"\u0421\u043e\u0445\u0440\u0430\u043d\u0438\u0442\u044c \u043a\u0430\u043a CSV...\tCtrl+S",
    L"\u041f\u043e\u0434\u043e\u0433\u043d\u0430\u0442\u044c \u0448\u0438\u0440\u0438\u043d\u0443 "
    L"\u0441\u0442\u043e\u043b\u0431\u0446\u043e\u0432\tCtrl+Num *"};

// The clipboard's Unicode text, read as another program reads it.
std::wstring ClipboardUnicodeText() {
  std::wstring text;
  if (!OpenClipboard(nullptr)) return L"<the clipboard is held>";
  if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
    if (auto* p = static_cast<const wchar_t*>(GlobalLock(data))) {
      text = p;
      GlobalUnlock(data);
    }
  }
  CloseClipboard();
  return text;
}

// A press and release of a mouse button at a point of the screen, as the mouse gives them.
void ClickAt(POINT screen, bool right) {
  SetCursorPos(screen.x, screen.y);
  Pump(2);
  INPUT input[2] = {};
  input[0].type = input[1].type = INPUT_MOUSE;
  input[0].mi.dwFlags = right ? MOUSEEVENTF_RIGHTDOWN : MOUSEEVENTF_LEFTDOWN;
  input[1].mi.dwFlags = right ? MOUSEEVENTF_RIGHTUP : MOUSEEVENTF_LEFTUP;
  SendInput(2, input, sizeof(INPUT));
  Pump(6);
}

// A right click on a row of the grid opens its menu with its five items; "copy the row" puts
// the current row's cells, tab-separated, on the clipboard.
TEST_F(SearchWindows, ARightClickOpensTheGridsMenuAndItsCopyTheRowCopiesTheCurrentRow) {
  Call(0, "Regions.dsc");
  HWND main = MainWindow();
  ASSERT_NE(main, nullptr);
  WaitForResult(main, "Найдено записей: 3");
  Key(VK_F3);
  Key(VK_DOWN);
  HWND grid = GetFocus();
  ASSERT_EQ(Find(LastPage(Dump(main)), "grGrid")->at("currentRecord"), 1);
  ModalWindows modal;
  modal.chooseInMenu = [](const std::vector<std::wstring>& items) { return items == kGridMenu ? 1 : -1; };
  RECT cells;
  GetWindowRect(grid, &cells);
  ClickAt({cells.left + 40, cells.top + 50}, true);  // over the cells, below the titles
  ASSERT_EQ(modal.shown.size(), 1u) << "no menu opened";
  EXPECT_EQ(modal.shown[0].texts, kGridMenu);
  EXPECT_EQ(ClipboardUnicodeText(), L"2\t\x042e\x0433");
  EXPECT_EQ(GetFocus(), grid);
}

// The Applications key and Shift+F10 stay the main window's keys with the focus in the grid:
// the topics' menu opens, or the last topic shows again, and the grid's menu does not open
// after them. (F10 comes as a system key; the system makes Shift+F10 a request for a context
// menu unless the key is taken.)
TEST_F(SearchWindows, TheApplicationsKeyAndShiftF10InTheGridDoNotOpenTheGridsMenu) {
  Call(0, "Regions.dsc");
  HWND main = MainWindow();
  ASSERT_NE(main, nullptr);
  WaitForResult(main, "Найдено записей: 3");
  Key(VK_F3);
  HWND grid = GetFocus();
  ModalWindows modal;
  Key(VK_APPS);
  Pump(20);
  ASSERT_EQ(modal.shown.size(), 1u) << "the topics' menu did not open";
  EXPECT_FALSE(modal.SawMenuWith(kGridMenu[1]));

  HoldShift(true);
  const LPARAM scan = static_cast<LPARAM>(MapVirtualKeyW(VK_F10, MAPVK_VK_TO_VSC)) << 16;
  PostMessageW(grid, WM_SYSKEYDOWN, VK_F10, scan | 1);
  Pump(4);
  PostMessageW(grid, WM_SYSKEYUP, VK_F10, scan | 1 | (3LL << 30));
  Pump(20);
  HoldShift(false);
  EXPECT_EQ(modal.shown.size(), 1u) << "a menu opened";
  EXPECT_TRUE(IsWindowVisible(main));
  EXPECT_NE(Find(LastPage(Dump(main)), "grGrid"), nullptr) << "the last topic shows again";
}

// The names in a folder, sorted.
std::vector<std::string> NamesIn(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// A command of the machine's shell, run to its end; false when it could not be started or
// failed. The suites run only under wine, whose ntdll starts host programs.
bool RunOnHost(const std::string& command) {
  using Spawn = LONG(__cdecl*)(char* const*, int);
  const auto spawn = reinterpret_cast<Spawn>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "__wine_unix_spawnvp")));
  if (!spawn) return false;
  std::string shell = "/bin/sh", dashC = "-c", text = command;
  char* argv[] = {shell.data(), dashC.data(), text.data(), nullptr};
  return spawn(argv, 1) == 0;
}

// A folder on the host that this process cannot write to: immutable, which holds for the
// superuser too, or without write permission where the file system or the user cannot make
// it so. Given back writable when the object goes.
class UnwritableFolder {
 public:
  UnwritableFolder() : path_(std::string(VINDRA_BUILD_DIR) + "/e2e-unwritable") {
    made_ = RunOnHost("chattr -i '" + path_ + "' 2>/dev/null; rm -rf '" + path_ + "' && mkdir '" + path_ + "' && " +
                      "{ chattr +i '" + path_ + "' 2>/dev/null || chmod a-w '" + path_ + "'; } && " +
                      "! touch '" + path_ + "/probe' 2>/dev/null");
  }
  ~UnwritableFolder() { RunOnHost("chattr -i '" + path_ + "' 2>/dev/null; chmod u+w '" + path_ + "'"); }
  UnwritableFolder(const UnwritableFolder&) = delete;
  UnwritableFolder& operator=(const UnwritableFolder&) = delete;
  bool Made() const { return made_; }
  // As the plug-in's user sees it: on wine's drive Z:, the host's root.
  std::wstring File(const std::string& name) const {
    std::wstring path = L"Z:" + std::wstring(path_.begin(), path_.end()) + L"/";
    path.append(name.begin(), name.end());
    std::replace(path.begin(), path.end(), L'/', L'\\');
    return path;
  }
  std::vector<std::string> Names() const { return NamesIn(File("")); }

 private:
  std::string path_;
  bool made_ = false;
};

// A file held open by another program, as a spreadsheet holds the file it shows: others may
// read it, nobody may write, rename or delete it.
class HeldFile {
 public:
  explicit HeldFile(const std::wstring& path)
      : handle_(CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr)) {}
  ~HeldFile() {
    if (Held()) CloseHandle(handle_);
  }
  HeldFile(const HeldFile&) = delete;
  HeldFile& operator=(const HeldFile&) = delete;
  bool Held() const { return handle_ != INVALID_HANDLE_VALUE; }

 private:
  HANDLE handle_;
};

// A save that cannot be made says why in message 29 and leaves nothing behind: not in a
// folder the process cannot write to, not over a file another program holds open (a
// spreadsheet showing the last export), which keeps its bytes, and not to a device's name.
// The save dialog is the system's, answered as a user answers it; it offers the topic's title
// and the date.
TEST_F(SearchWindows, AFailedSaveShowsWhyAndLeavesNoFileAndTheOldOneUnchanged) {
  Call(0, "Regions.dsc");
  HWND main = MainWindow();
  ASSERT_NE(main, nullptr);
  WaitForResult(main, "Найдено записей: 3");
  Key(VK_F3);
  const std::wstring failed = L"\x041d\x0435 \x0443\x0434\x0430\x043b\x043e\x0441\x044c "
                              L"\x0441\x043e\x0445\x0440\x0430\x043d\x0438\x0442\x044c \x0444\x0430\x0439\x043b: ";
  std::vector<std::wstring> suggested;
  auto save = [&](const std::wstring& path) {
    ModalWindows modal;
    modal.saveAs = path;
    HoldControl(true);
    Key('S');
    HoldControl(false);
    EXPECT_TRUE(WaitForSaveEnd(main));
    suggested.insert(suggested.end(), modal.suggestedNames.begin(), modal.suggestedNames.end());
    return modal.Messages();
  };

  const UnwritableFolder unwritable;
  ASSERT_TRUE(unwritable.Made()) << "no folder could be made unwritable";
  std::vector<std::wstring> messages = save(unwritable.File("regions.csv"));
  ASSERT_EQ(messages.size(), 1u) << "no message box";
  EXPECT_EQ(messages[0].rfind(failed, 0), 0u) << Utf8(messages[0]);
  EXPECT_NE(messages[0].find(unwritable.File("regions.csv")), std::wstring::npos) << "the reason names the file";
  EXPECT_EQ(unwritable.Names(), std::vector<std::string>{});
  ASSERT_EQ(suggested.size(), 1u);
  EXPECT_EQ(suggested[0].rfind(L"Regions 20", 0), 0u) << "the topic's title and the date: " << Utf8(suggested[0]);

  const std::string kept = "\xEF\xBB\xBF" "last export\r\n";
  const std::string old = folder.Write("regions.csv", kept);
  const std::wstring oldWide = std::filesystem::path(old).wstring();
  {
    const HeldFile held(oldWide);
    ASSERT_TRUE(held.Held());
    messages = save(oldWide);
  }
  ASSERT_EQ(messages.size(), 2u) << "the question to replace the file, then the failure";
  EXPECT_EQ(messages[1].rfind(failed, 0), 0u) << Utf8(messages[1]);
  EXPECT_EQ(vindra::test::Slurp(old), kept);

  // A device's name is refused by name, whatever the dialog made of it: nothing goes to it.
  messages = save(std::filesystem::path(folder.File("nul.csv")).wstring());
  ASSERT_FALSE(messages.empty());
  EXPECT_EQ(messages.back().rfind(failed, 0), 0u) << Utf8(messages.back());
  EXPECT_NE(messages.back().find(L"device"), std::wstring::npos) << Utf8(messages.back());

  // The same file, no longer held, is replaced by the result.
  messages = save(oldWide);
  EXPECT_EQ(messages.size(), 1u) << "only the question to replace it";
  EXPECT_EQ(vindra::test::Slurp(old).rfind("\xEF\xBB\xBF" "CODE;Name\r\n1;", 0), 0u) << vindra::test::Slurp(old);
  // No file was left by the failed saves (nor the device's name made a file).
  EXPECT_EQ(NamesIn(folder.Path()), (std::vector<std::string>{"Vindra.dll", "Vindra.ini", "dump.json", "regions.csv"}));
}

// The 300 columns with their megabyte cell and null cells leave whole through the system's
// clipboard (Unicode text, ANSI text in code page 1251, HTML) and the CSV file saved where the
// system's dialog is answered.
TEST_F(SearchWindows, AWideResultWithAMegabyteCellLeavesWholeThroughTheClipboardAndTheFile) {
  Call(0, "Wide.dsc");
  HWND main = MainWindow();
  ASSERT_NE(main, nullptr);
  json dump = WaitForResult(main, "Найдено записей: 1");
  ASSERT_EQ(Find(LastPage(dump), "grGrid")->at("columns").size(), 300u);
  std::wstring titles = L"BIG\tNOTE\tABSENT", cells = L"\t\t", big;
  for (int c = 4; c <= 300; ++c) {
    titles += L"\tC" + std::to_wstring(c);
    cells += L"\t" + std::to_wstring(c);
  }
  for (int i = 0; i < 500000; ++i) big += L"\x042e\x0433";
  Key(VK_F3);

  HoldControl(true);
  HoldShift(true);
  Key('C');
  HoldShift(false);
  HoldControl(false);
  const std::wstring copied = ClipboardUnicodeText();
  EXPECT_EQ(copied.size(), titles.size() + big.size() + cells.size() + 4);
  EXPECT_TRUE(copied == titles + L"\r\n" + big + cells + L"\r\n") << "the Unicode text differs";
  ASSERT_TRUE(OpenClipboard(nullptr));
  std::string ansi, html;
  if (HANDLE data = GetClipboardData(CF_TEXT)) {
    ansi = static_cast<const char*>(GlobalLock(data));
    GlobalUnlock(data);
  }
  if (HANDLE data = GetClipboardData(RegisterClipboardFormatW(L"HTML Format"))) {
    html = static_cast<const char*>(GlobalLock(data));
    GlobalUnlock(data);
  }
  CloseClipboard();
  EXPECT_EQ(ansi.size(), copied.size()) << "one byte a character in code page 1251";
  EXPECT_EQ(ansi.substr(titles.size() + 2, 4), "\xDE\xE3\xDE\xE3");
  EXPECT_NE(html.find("<th>C300</th></tr><tr><td>ЮгЮг"), std::string::npos);
  EXPECT_NE(html.find("ЮгЮг</td><td></td><td></td><td>4</td>"), std::string::npos);

  const std::string path = folder.File("wide.csv");
  {
    ModalWindows modal;
    modal.saveAs = std::filesystem::path(path).wstring();
    HoldControl(true);
    Key('S');
    HoldControl(false);
    ASSERT_TRUE(WaitForSaveEnd(main));
    EXPECT_EQ(modal.Messages(), std::vector<std::wstring>{});
  }
  std::string csvTitles = "BIG;NOTE;ABSENT", csvCells = ";;", bigUtf8;
  for (int c = 4; c <= 300; ++c) {
    csvTitles += ";C" + std::to_string(c);
    csvCells += ";" + std::to_string(c);
  }
  for (int i = 0; i < 500000; ++i) bigUtf8 += "Юг";
  const std::string saved = vindra::test::Slurp(path);
  EXPECT_EQ(saved.size(), 3 + csvTitles.size() + bigUtf8.size() + csvCells.size() + 4);
  EXPECT_TRUE(saved == "\xEF\xBB\xBF" + csvTitles + "\r\n" + bigUtf8 + csvCells + "\r\n") << "the file differs";
}

// What the desktop's regional settings write (the suites run on a Russian desktop), as UTF-8
// of the ASCII characters dates and times are written in here.
std::string SystemDateText(int year, int month, int day) {
  SYSTEMTIME date{};
  date.wYear = static_cast<WORD>(year);
  date.wMonth = static_cast<WORD>(month);
  date.wDay = static_cast<WORD>(day);
  wchar_t text[64] = L"";
  GetDateFormatEx(LOCALE_NAME_USER_DEFAULT, DATE_SHORTDATE, &date, nullptr, text, 64, nullptr);
  return std::string(text, text + wcslen(text));
}
std::string SystemTimeText(int hour, int minute) {
  SYSTEMTIME time{};
  time.wYear = 2000;
  time.wMonth = time.wDay = 1;
  time.wHour = static_cast<WORD>(hour);
  time.wMinute = static_cast<WORD>(minute);
  wchar_t text[64] = L"";
  GetTimeFormatEx(LOCALE_NAME_USER_DEFAULT, 0, &time, nullptr, text, 64);
  return std::string(text, text + wcslen(text));
}

// Cells show numbers, dates and times as the desktop writes them, numbers at the right; a click
// on a column's title sorts by its values, a second click the other way.
TEST_F(SearchWindows, CellsShowTheDesktopsNumbersAndDatesAndATitleClickSorts) {
  Call(0, "Paid.dsc");
  HWND main = MainWindow();
  ASSERT_NE(main, nullptr);
  json dump = WaitForResult(main, "Найдено записей: 3");
  const json* grid = Find(LastPage(dump), "grGrid");
  ASSERT_NE(grid, nullptr);
  EXPECT_EQ((*grid)["rows"][0], json({"Boris", "930,9", SystemTimeText(9, 5), SystemDateText(2024, 3, 5)}));
  EXPECT_EQ((*grid)["rows"][2][1], "100");

  HWND gridWindow = VisibleWindowOf(main, L"VindraGrid");
  ASSERT_NE(gridWindow, nullptr);
  const int amountTitle = (*grid)["columns"][0]["width"].get<int>() + 10;  // past the first column and its line
  auto clickTitle = [&] {
    SendMessageW(gridWindow, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(amountTitle, 5));
    SendMessageW(gridWindow, WM_LBUTTONUP, 0, MAKELPARAM(amountTitle, 5));
    Pump(4);
    return *Find(LastPage(Dump(main)), "grGrid");
  };
  json sorted = clickTitle();
  EXPECT_EQ(sorted["columns"][1]["title"], "+ AMOUNT");
  EXPECT_EQ(sorted["rows"][0][1], "12,5");
  EXPECT_EQ(sorted["rows"][1][1], "100") << "by value, not by the text";
  sorted = clickTitle();
  EXPECT_EQ(sorted["columns"][1]["title"], "- AMOUNT");
  EXPECT_EQ(sorted["rows"][0][1], "930,9");
}

TEST_F(SearchWindows, EscapeCancelsALongSearchWhileTheGaugeMoves) {
  Call(0, "Big.dsc");
  HWND main = MainWindow();
  ASSERT_NE(main, nullptr);
  Key(VK_RETURN);
  std::vector<std::string> positions;
  for (int i = 0; i < 10; ++i) {
    Pump(4);
    json dump = Dump(main);
    const json* gauge = Find(LastPage(dump), "FGauge");
    ASSERT_NE(gauge, nullptr);
    if (!(*gauge)["visible"].get<bool>()) break;
    positions.push_back((*gauge)["properties"]["Percent"].dump());
  }
  ASSERT_GE(positions.size(), 3u) << "the search ended too soon";
  EXPECT_NE(positions.front(), positions.back());
  Key(VK_ESCAPE);
  json dump = Dump(main);
  EXPECT_EQ(LastPageResult(dump)->at("text"), "Запрос прерван!");
  EXPECT_TRUE(IsWindowVisible(main));
}

// Rows show while the search goes on, counted on the status line, and the grid can be read
// meanwhile: F3 leads into it and the arrow keys move through the rows that came while the
// gauge still runs. Escape then keeps the rows that came, with their count. (The server's
// result trickles in for minutes, so the search surely goes on while the keys are read.)
TEST_F(SearchWindows, RowsShowAsTheyComeTheGridIsReadMeanwhileAndEscapeKeepsThem) {
  ASSERT_EQ(Env("VINDRA_PG_PROBLEM"), "");
  ASSERT_NE(Env("VINDRA_PG_PORT"), "") << "no PostgreSQL instance: run the suites through scripts/test";
  Call(0, "Trickle.dsc");
  HWND main = MainWindow();
  ASSERT_NE(main, nullptr);
  Key(VK_RETURN);
  auto searching = [](const json& dump) { return (*OnLastPage(dump, "FGauge"))["visible"].get<bool>(); };
  auto shownRows = [](const json& dump) { return (*OnLastPage(dump, "grGrid"))["rows"].size(); };
  json dump;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  do {
    Pump(2);
    dump = Dump(main);
  } while (searching(dump) && shownRows(dump) == 0 && std::chrono::steady_clock::now() < until);
  ASSERT_TRUE(searching(dump)) << "the search ended before its rows showed: " << LastPageResult(dump)->dump();
  ASSERT_GT(shownRows(dump), 0u);
  EXPECT_EQ(LastPageResult(dump)->at("text").get<std::string>().rfind("Поиск... ", 0), 0u) << LastPageResult(dump)->dump();
  EXPECT_EQ((*OnLastPage(dump, "grGrid"))["rows"][0][1], "Row 1");

  Key(VK_F3);
  Key(VK_DOWN);
  Key(VK_DOWN);
  dump = Dump(main);
  ASSERT_TRUE(searching(dump)) << LastPageResult(dump)->dump();
  EXPECT_EQ((*OnLastPage(dump, "grGrid"))["currentRecord"], 2);

  Key(VK_ESCAPE);
  dump = WaitForResult(main, "Запрос прерван!");
  EXPECT_FALSE(searching(dump));
  const std::string status = LastPageResult(dump)->at("text");
  const std::string kept = "Запрос прерван! Найдено записей: ";
  ASSERT_EQ(status.rfind(kept, 0), 0u) << status;
  EXPECT_GE(std::stoi(status.substr(kept.size())), 100) << "at least the first block stays";
  ASSERT_GT(shownRows(dump), 0u);
  EXPECT_EQ((*OnLastPage(dump, "grGrid"))["rows"][0][1], "Row 1") << "the rows that came stay in the grid";
  EXPECT_TRUE(IsWindowVisible(main)) << "the Escape stopped the search, not the topic";
}

// A search kept waiting by its database (a lock held here) outlives PluginDone, and its worker
// holds the library after the host's FreeLibrary. When it ends, the library goes from the
// worker's thread while the worker's last message to the plug-in's helper window on this
// thread is still queued: dispatching it must not run code that is gone.
TEST_F(SearchWindows, ALibraryFreedDuringASearchGoesWithItsWorkerAndTheHostGoesOn) {
  const std::wstring dll = std::filesystem::path(folder.File("Vindra.dll")).wstring();
  {
    DatabaseLock lock(LockDatabasePath());
    ASSERT_TRUE(lock.Locked());
    Call(0, "Locked.dsc");
    ASSERT_NE(MainWindow(), nullptr);
    Key(VK_RETURN);
    Pump(10);
    Unload();
    ASSERT_NE(GetModuleHandleW(dll.c_str()), nullptr) << "the search ended while the database was locked";
  }
  // Not pumping meanwhile: the worker's message stays in this thread's queue.
  for (int i = 0; i < 600 && GetModuleHandleW(dll.c_str()); ++i) Sleep(100);
  ASSERT_EQ(GetModuleHandleW(dll.c_str()), nullptr) << "the search did not end after the lock was released";
  Pump();
  EXPECT_TRUE(IsWindowEnabled(host.Get()));
}

// ---------------------------------------------------------------- list fields

class ListWindows : public SearchWindows {
 protected:
  // Shows the towns topic; its first field, the land list, has the focus.
  void SetUp() override {
    SearchWindows::SetUp();
    if (HasFatalFailure()) return;
    Call(0, "Towns.dsc");
    main = MainWindow();
    ASSERT_NE(main, nullptr);
    land = GetFocus();
    ASSERT_NE(land, nullptr);
    ASSERT_EQ(Dump(main).value("activeControl", ""), "Param1");
  }
  // The drop-down list's window.
  HWND Selector() { return FormNamed("frmDDSelector"); }
  // The texts the open list shows, read from its dump.
  std::vector<std::string> ListItems(HWND selector) {
    const json dump = Dump(selector);
    const json* lb = Find(dump, "lb");
    std::vector<std::string> items;
    if (lb) for (const json& item : (*lb)["items"]) items.push_back(item.get<std::string>());
    return items;
  }
  std::string FieldText(const std::string& name) {
    const json dump = Dump(main);
    const json* field = Find(dump, name);
    return field ? (*field)["text"].get<std::string>() : "<none>";
  }
  void Type(const char* keys) {
    for (const char* k = keys; *k; ++k) Key(static_cast<WPARAM>(std::toupper(static_cast<unsigned char>(*k))));
  }
  // A press and release of the left button at a point of the screen, as the mouse gives them.
  static void ClickAt(POINT screen) {
    SetCursorPos(screen.x, screen.y);
    Pump(2);
    INPUT input[2] = {};
    input[0].type = input[1].type = INPUT_MOUSE;
    input[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    input[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    SendInput(2, input, sizeof(INPUT));
    Pump(6);
  }

  HWND main = nullptr;
  HWND land = nullptr;
};

TEST_F(ListWindows, TypingOpensTheListRightUnderTheFieldWhileTheFocusStaysAndDownEnterChoose) {
  Type("la");
  HWND selector = Selector();
  ASSERT_NE(selector, nullptr);
  ASSERT_TRUE(IsWindowVisible(selector));
  EXPECT_EQ(GetFocus(), land);
  EXPECT_EQ(GetWindow(selector, GW_OWNER), main);  // stays above the window
  RECT field, list;
  GetWindowRect(land, &field);
  GetWindowRect(selector, &list);
  EXPECT_EQ(list.left, field.left);
  EXPECT_EQ(list.top, field.bottom);
  EXPECT_EQ(list.right - list.left, field.right - field.left);
  EXPECT_EQ(list.bottom - list.top, 200);
  EXPECT_EQ(ListItems(selector), (std::vector<std::string>{"Westland", "Eastland", "Northland"}));

  Key(VK_DOWN);
  EXPECT_EQ(GetFocus(), land);
  EXPECT_EQ(Find(Dump(selector), "lb")->at("itemIndex"), 1);
  Key(VK_RETURN);
  EXPECT_FALSE(IsWindowVisible(selector));
  EXPECT_EQ(FieldText("Param1"), "Eastland");
  EXPECT_EQ(GetFocus(), land);
}

TEST_F(ListWindows, EscapeClosesTheListAndKeepsTheTopic) {
  Type("la");
  HWND selector = Selector();
  ASSERT_TRUE(selector && IsWindowVisible(selector));
  Key(VK_ESCAPE);
  EXPECT_FALSE(IsWindowVisible(selector));
  EXPECT_TRUE(IsWindowVisible(main));
  EXPECT_EQ(Find(Dump(main), "pcTopics")->at("children").size(), 1u);
  EXPECT_EQ(GetFocus(), land);
}

TEST_F(ListWindows, AStrictFieldIsEmptiedOnLeaving) {
  Type("zz");
  EXPECT_EQ(FieldText("Param1"), "zz");
  Key(VK_TAB);  // closes the list the typing opened
  EXPECT_EQ(GetFocus(), land);
  Key(VK_TAB);
  EXPECT_NE(GetFocus(), land);
  EXPECT_EQ(FieldText("Param1"), "");
}

TEST_F(ListWindows, LeavingTheLandFieldRefillsTheTownField) {
  Type("astl");  // "astl" in "Eastland" only
  Key(VK_RETURN);
  ASSERT_EQ(FieldText("Param1"), "Eastland");
  Key(VK_TAB);
  // The town list is read for the land and its first town chosen; the town field, which has
  // the focus, shows its list.
  EXPECT_EQ(FieldText("Param2"), "Eastham");
  HWND selector = Selector();
  ASSERT_TRUE(selector && IsWindowVisible(selector));
  EXPECT_EQ(ListItems(selector), (std::vector<std::string>{"Eastham"}));
  // Another land, another list.
  Key(VK_ESCAPE);
  Key(VK_F1);
  ASSERT_EQ(GetFocus(), land);
  for (int i = 0; i < 8; ++i) Key(VK_BACK);
  EXPECT_EQ(ListItems(selector).size(), 3u);
  Key(VK_RETURN);
  ASSERT_EQ(FieldText("Param1"), "Westland");
  Key(VK_TAB);
  EXPECT_EQ(FieldText("Param2"), "Westport");
  EXPECT_EQ(ListItems(selector), (std::vector<std::string>{"Westport", "Westbury"}));
}

// A list field of forty fixed choices, which has the focus.
class LongListWindows : public ListWindows {
 protected:
  void SetUp() override {
    SearchWindows::SetUp();
    if (HasFatalFailure()) return;
    Call(0, "Long.dsc");
    main = MainWindow();
    ASSERT_NE(main, nullptr);
    ASSERT_EQ(Dump(main).value("activeControl", ""), "Param1");
  }
};

// The list's scroll bar belongs to the system's list: after it moved the rows, a click still
// chooses the item drawn under the mouse.
TEST_F(LongListWindows, AClickAfterTheScrollBarMovedTheRowsChoosesTheItemUnderIt) {
  Key(VK_DOWN);
  HWND selector = Selector();
  ASSERT_TRUE(selector && IsWindowVisible(selector));
  HWND list = VisibleWindowOf(selector, L"ListBox");
  ASSERT_NE(list, nullptr);
  for (int i = 0; i < 15; ++i) SendMessageW(list, WM_VSCROLL, SB_LINEDOWN, 0);
  Pump();
  const int top = static_cast<int>(SendMessageW(list, LB_GETTOPINDEX, 0, 0));
  ASSERT_GT(top, 0);
  RECT rows;
  GetWindowRect(list, &rows);
  ClickAt({rows.left + 30, rows.top + 2 * 20 + 10});  // the third row on screen
  EXPECT_EQ(FieldText("Param1"), "Item" + std::to_string(top + 2));
}

TEST_F(ListWindows, AClickOnAnItemChoosesItAndTheFocusStaysInTheField) {
  Key(VK_DOWN);
  HWND selector = Selector();
  ASSERT_TRUE(selector && IsWindowVisible(selector));
  ASSERT_EQ(ListItems(selector).size(), 3u);
  const json dump = Dump(selector);
  const json* lb = Find(dump, "lb");
  ASSERT_NE(lb, nullptr);
  RECT list;
  GetWindowRect(selector, &list);
  // The third row: the list's bounds in the selector, rows of 20 pixels.
  const auto& bounds = lb->at("bounds");
  ClickAt({list.left + bounds[0].get<int>() + 30, list.top + bounds[1].get<int>() + 2 * 20 + 10});
  EXPECT_FALSE(IsWindowVisible(selector));
  EXPECT_EQ(FieldText("Param1"), "Northland");
  EXPECT_EQ(GetFocus(), land);
  EXPECT_EQ(GetForegroundWindow(), main);
}

// ---------------------------------------------------------------- many fields

// The GDI objects the process holds. Windows counts them; wine answers that it cannot, and
// there each slot of the process's handle table is asked for its object (wine takes a handle
// without its upper bits for the slot of that number).
int ProcessGdiObjects() {
  SetLastError(0);
  const DWORD counted = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
  if (counted != 0 || GetLastError() != ERROR_CALL_NOT_IMPLEMENTED) return static_cast<int>(counted);
  int objects = 0;
  for (UINT_PTR slot = 1; slot <= 0xFFFF; ++slot)
    if (GetObjectType(reinterpret_cast<HGDIOBJ>(slot)) != 0) ++objects;
  return objects;
}

// Topics of list fields with fixed choices, which reach no database.
class ManyFieldWindows : public vindra::test::PluginHarness {
 protected:
  static constexpr int kManyFields = 1000;

  void SetUp() override {
    folder.Write("Vindra.ini", Topic("Few.dsc", 3) + Topic("Some.dsc", 100) + Topic("Many.dsc", kManyFields) +
                                   "[Form]\r\nTop=50\r\nLeft=50\r\nHeight=500\r\nWidth=700\r\n");
    Load();
  }
  static std::string Topic(const std::string& name, int fields) {
    std::string text = "[" + name + "]\r\nBaseType=ADO\r\nTitle=" + name + "\r\nSQL1=select 1\r\n";
    for (int n = 1; n <= fields; ++n) {
      const std::string param = "Param" + std::to_string(n);
      text += param + ".Title=Field " + std::to_string(n) + "\r\n" + param + ".List=1=One,2=Two,3=Three\r\n";
    }
    return text;
  }
  // Shows the topic and lets its form draw; the number of fields it shows.
  int ShowFields(const std::string& topic) {
    Call(0, topic);
    HWND main = MainWindow();
    if (!main) return 0;
    const json dump = Dump(main);
    int fields = 0;
    while (Find(dump, "Param" + std::to_string(fields + 1))) ++fields;
    return fields;
  }
};

// Every list field is a window with a font and a background brush, and a button with a picture:
// made per field, they would take the process's 10,000 GDI objects at about 1,400 fields.
TEST_F(ManyFieldWindows, AThousandListFieldsShareTheirGdiObjectsAndLetThemGoWhenClosed) {
  // The window system keeps device contexts for drawing, as many as the windows have needed at
  // once so far: a form that scrolls its fields makes it keep a few more, once.
  ASSERT_EQ(ShowFields("Few.dsc"), 3);
  ASSERT_EQ(ShowFields("Some.dsc"), 100);
  ASSERT_EQ(ShowFields("Few.dsc"), 3);
  const int withFew = ProcessGdiObjects();
  ASSERT_GT(withFew, 0);

  ASSERT_EQ(ShowFields("Many.dsc"), kManyFields);
  EXPECT_LE(ProcessGdiObjects() - withFew, 20) << "GDI objects grow with the number of fields";

  // Showing the few fields again closes the many, which leave nothing behind.
  ASSERT_EQ(ShowFields("Few.dsc"), 3);
  EXPECT_LE(ProcessGdiObjects(), withFew);
}

TEST_F(SearchWindows, PluginDoneDuringASearchReturnsPromptly) {
  Call(0, "Big.dsc");
  HWND main = MainWindow();
  ASSERT_NE(main, nullptr);
  Key(VK_RETURN);
  Pump(10);
  Unload();  // a hang here ends the suite at its time limit
  EXPECT_FALSE(IsWindow(main));
  EXPECT_TRUE(IsWindowEnabled(host.Get()));
}

}  // namespace
