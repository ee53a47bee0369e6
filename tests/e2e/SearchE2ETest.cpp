// Database topics of the 64-bit DLL in a host program under wine: an ADO topic over a SQLite
// file made through the driver, searched, sorted, copied from, drilled into and cancelled with
// real window messages, and read back through the component dump.
#include "tests/e2e/PluginHarness.h"  // windows.h first: the ODBC headers need its types

#include <sql.h>
#include <sqlext.h>

#include <chrono>
#include <string>
#include <vector>

namespace {
using vindra::test::HostMessages;
using vindra::test::json;
using vindra::test::Pump;

// Runs statements through plain ODBC; false when one fails.
bool RunStatements(const std::string& odbc, const std::vector<std::wstring>& statements) {
  SQLHENV env = nullptr;
  SQLHDBC dbc = nullptr;
  SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
  SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
  SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
  std::wstring wide(odbc.begin(), odbc.end());
  bool ok = SQL_SUCCEEDED(SQLDriverConnectW(dbc, nullptr, reinterpret_cast<SQLWCHAR*>(wide.data()), SQL_NTS, nullptr,
                                            0, nullptr, SQL_DRIVER_NOPROMPT));
  for (size_t i = 0; ok && i < statements.size(); ++i) {
    SQLHSTMT stmt = nullptr;
    SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt);
    std::wstring text = statements[i];
    ok = SQL_SUCCEEDED(SQLExecDirectW(stmt, reinterpret_cast<SQLWCHAR*>(text.data()), SQL_NTS));
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
  }
  SQLDisconnect(dbc);
  SQLFreeHandle(SQL_HANDLE_DBC, dbc);
  SQLFreeHandle(SQL_HANDLE_ENV, env);
  return ok;
}

// A path on the host: wine's driver manager hands it to the host's SQLite driver as it is.
std::string HostDatabasePath() { return std::string(VINDRA_BUILD_DIR) + "/e2e-search.db"; }

// Made once for the suite: the regions and their cities, and a large table.
void MakeDatabase() {
  static bool made = false;
  if (made) return;
  std::remove(HostDatabasePath().c_str());
  ASSERT_TRUE(RunStatements(
      "Driver=SQLite3;Database=" + HostDatabasePath(),
      {L"CREATE TABLE REGIONS (CODE INTEGER, NAME VARCHAR(40))",
       L"INSERT INTO REGIONS VALUES (1, '\x0421\x0435\x0432\x0435\x0440'), (2, '\x042e\x0433'), (3, 'West')",
       L"CREATE TABLE CITIES (CODE INTEGER, REGION INTEGER, NAME VARCHAR(40))",
       L"INSERT INTO CITIES VALUES (10, 1, 'Murmansk'), (11, 1, 'Arkhangelsk'), (20, 2, 'Krasnodar')",
       L"CREATE TABLE BIG AS WITH RECURSIVE C(X) AS (SELECT 1 UNION ALL SELECT X + 1 FROM C WHERE X < 1000000) "
       L"SELECT X AS ID, 'Row ' || X AS NAME, X * 3 % 1000 AS AMOUNT, 'Town ' || (X % 97) AS TOWN FROM C"}));
  made = true;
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
                 "[Big.dsc]\r\nBaseType=ADO\r\nConnect=Geo\r\nTitle=Big\r\nSQL1=select * from BIG\r\n"
                 "Param1.Title=Name\r\n"
                 "[Geo]\r\nDriver=SQLite3\r\nDatabase=" + HostDatabasePath() + "\r\n"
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
  // The status label of the last page's form.
  static const json* LastPageResult(const json& dump) {
    const json* pages = Find(dump, "pcTopics");
    if (!pages || !pages->contains("children") || (*pages)["children"].empty()) return nullptr;
    return Find((*pages)["children"].back(), "lResult");
  }
  static const json& LastPage(const json& dump) { return (*Find(dump, "pcTopics"))["children"].back(); }
  static void HoldControl(bool down) {
    BYTE keys[256];
    GetKeyboardState(keys);
    keys[VK_CONTROL] = down ? 0x80 : 0;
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

// Visible windows of a class among the main window's descendants, with their screen rectangles.
std::vector<RECT> VisibleWindows(HWND main, const wchar_t* className) {
  struct Search {
    const wchar_t* name;
    std::vector<RECT> found;
  } search{className, {}};
  EnumChildWindows(
      main,
      [](HWND w, LPARAM p) -> BOOL {
        auto& s = *reinterpret_cast<Search*>(p);
        wchar_t cls[64];
        GetClassNameW(w, cls, 64);
        RECT r;
        if (std::wstring(cls) == s.name && IsWindowVisible(w) && GetWindowRect(w, &r)) s.found.push_back(r);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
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
  // The F3 badge lies over the grid's right edge and shows above it.
  const json& badge = Find(page, "pHintTable")->at("bounds");
  ASSERT_TRUE(Find(page, "pHintTable")->at("visible").get<bool>());
  POINT centre{origin.x + badge[0].get<int>() + 10, origin.y + badge[1].get<int>() + 10};
  HWND grid = WindowFromPoint({grids[0].left + 1, grids[0].top + 1});
  HWND form = GetParent(grid);
  ScreenToClient(form, &centre);
  HWND shown = ChildWindowFromPointEx(form, centre, CWP_SKIPINVISIBLE);
  wchar_t cls[64] = L"";
  GetClassNameW(shown, cls, 64);
  EXPECT_EQ(std::wstring(cls), L"VindraPanel");
}

// The window of a control of the form: the visible descendant of the main window of that class.
HWND VisibleWindowOf(HWND main, const wchar_t* className) {
  struct Search {
    const wchar_t* name;
    HWND found;
  } search{className, nullptr};
  EnumChildWindows(
      main,
      [](HWND w, LPARAM p) -> BOOL {
        auto& s = *reinterpret_cast<Search*>(p);
        wchar_t cls[64];
        GetClassNameW(w, cls, 64);
        if (std::wstring(cls) != s.name || !IsWindowVisible(w)) return TRUE;
        s.found = w;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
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
  EXPECT_EQ(LastPageResult(dump)->at("text"), "Ошибка: Ошибка при выполнении запроса.");
  EXPECT_TRUE(IsWindowVisible(main));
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
