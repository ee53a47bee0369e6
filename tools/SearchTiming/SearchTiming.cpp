// Counts, under wine or on Windows, the steps of the search form's gauge while a search of a
// million rows runs (ordered by the database, so that it lasts well over two seconds), against
// the steps in an idle window of the same length. Prints the
// figures and the goal line "search-gauge": the idle step rate over the search's.
//
//   SearchTiming.exe PLUGIN_FOLDER ROWS_DATABASE LOCK_DATABASE
//
// PLUGIN_FOLDER holds Vindra.dll; the description file is written there. ROWS_DATABASE is the
// SQLite file of the data benchmarks (table T, a million rows); LOCK_DATABASE is made here.
// Both are paths as the SQLite ODBC driver sees them (under wine: paths on the host).
//
// A search window runs from Enter in the form's field until the gauge hides with the result
// shown, so the result step counts too. The idle window is a search as well: the same form,
// the same busy pointer, the gauge started the same way, on a statement that waits for a lock
// this program holds on LOCK_DATABASE. The driver waits for a lock by sleeping, so the window
// has everything a search has except its work: the gauge's timer rate with the user-interface
// thread as free as it gets. Search and idle windows alternate, each idle one as long as the
// search before it.
//
// The gauge's position is read through the component dump: its Percent (0..99, one step a
// tick) and GaugeDirection (which turns over when Percent wraps) make a cycle of 200 steps,
// read every kPollMs. Its timer ticks at most every 10 ms, so readings less than two seconds
// apart cannot miss a round.

// The ODBC headers need the Windows types first.
#include <windows.h>
#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/support/HostedPlugin.h"

namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;
using Clock = std::chrono::steady_clock;
using vindra::tools::DispatchQueued;
using vindra::tools::FindComponent;
using vindra::tools::tHostedPlugin;

constexpr int kTurns = 3;
constexpr int kPollMs = 50;
constexpr int kGaugeCycle = 200;
constexpr double kLongestGap = 1.5;  // seconds between two readings: see kGaugeCycle
constexpr double kShortestSearch = 2.0;  // seconds: shorter windows say little of the rate
constexpr double kLimit = 2.0;

double Since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Dispatches the thread's messages until `until`, waiting idle in between as a host does.
void PumpUntil(Clock::time_point until) {
  for (;;) {
    DispatchQueued();
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
    if (left <= 0) return;
    MsgWaitForMultipleObjectsEx(0, nullptr, static_cast<DWORD>(left), QS_ALLINPUT, MWMO_INPUTAVAILABLE);
  }
}
void PumpFor(int ms) { PumpUntil(Clock::now() + std::chrono::milliseconds(ms)); }

[[noreturn]] void Fail(const std::string& what) {
  std::printf("search-gauge: %s\n", what.c_str());
  std::fflush(stdout);
  std::exit(4);
}

// One ODBC connection of this program's own, through the same driver as the plug-in's.
class OdbcConnection {
 public:
  explicit OdbcConnection(const std::string& database) {
    SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env_);
    SQLSetEnvAttr(env_, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLAllocHandle(SQL_HANDLE_DBC, env_, &dbc_);
    std::wstring text = L"Driver=SQLite3;Database=" + fs::path(database).wstring();
    if (!SQL_SUCCEEDED(SQLDriverConnectW(dbc_, nullptr, reinterpret_cast<SQLWCHAR*>(text.data()), SQL_NTS, nullptr, 0,
                                         nullptr, SQL_DRIVER_NOPROMPT)))
      Fail("cannot connect to " + database);
    connected_ = true;
  }
  ~OdbcConnection() {
    if (connected_) SQLDisconnect(dbc_);
    SQLFreeHandle(SQL_HANDLE_DBC, dbc_);
    SQLFreeHandle(SQL_HANDLE_ENV, env_);
  }
  OdbcConnection(const OdbcConnection&) = delete;
  OdbcConnection& operator=(const OdbcConnection&) = delete;

  void Run(const std::wstring& statement) {
    SQLHSTMT stmt = nullptr;
    SQLAllocHandle(SQL_HANDLE_STMT, dbc_, &stmt);
    std::wstring text = statement;
    bool ok = SQL_SUCCEEDED(SQLExecDirectW(stmt, reinterpret_cast<SQLWCHAR*>(text.data()), SQL_NTS));
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    if (!ok) Fail("a statement failed: " + fs::path(statement).string());
  }

 private:
  SQLHENV env_ = nullptr;
  SQLHDBC dbc_ = nullptr;
  bool connected_ = false;
};

// Shows the topic and lets the form settle.
void ShowTopic(tHostedPlugin& plugin, const std::string& name) {
  plugin.ShowTopic(name);
  PumpFor(200);
  plugin.Dump();  // the form is on screen
}

// Enter in the focused parameter field starts the search, as the user starts it: the key
// goes through the queue, where translating it gives the character the field acts on.
void PressEnter() {
  HWND focus = GetFocus();
  if (!focus) Fail("no field has the focus");
  PostMessageW(focus, WM_KEYDOWN, VK_RETURN, 1);
  PostMessageW(focus, WM_KEYUP, VK_RETURN, 0xC0000001);
  DispatchQueued();
}

int IntegerOf(const json& value) { return value.is_string() ? std::stoi(value.get<std::string>()) : value.get<int>(); }

// What one reading of the screen tells of the search form.
struct Reading {
  bool gaugeShown = false;
  int position = 0;  // on the gauge's cycle
  std::string result;
};

Reading Read(tHostedPlugin& plugin) {
  json dump = plugin.Dump();
  const json* gauge = FindComponent(dump, "FGauge");
  const json* result = FindComponent(dump, "lResult");
  if (!gauge || !result) Fail("the search form shows no gauge");
  const json& p = (*gauge)["properties"];
  return {(*gauge)["visible"].get<bool>(), IntegerOf(p["GaugeDirection"]) * 100 + IntegerOf(p["Percent"]),
          (*result)["text"].get<std::string>()};
}

// The gauge's steps from the start of a search until `stop` says the window is over.
struct Window {
  int steps = 0;
  double seconds = 0;
  double lastStepAt = 0;  // seconds into the window
  double slowestRead = 0;
  double readSeconds = 0;  // all readings together
  int reads = 0;
  Reading last;
};

template <class Stop>
Window CountSteps(tHostedPlugin& plugin, Stop stop) {
  Window w;
  auto start = Clock::now();
  PressEnter();
  Reading before = Read(plugin);
  if (!before.gaugeShown) Fail("the gauge did not show when the search started");
  for (int poll = 1;; ++poll) {
    PumpUntil(start + std::chrono::milliseconds(poll * kPollMs));
    auto readStart = Clock::now();
    Reading now = Read(plugin);
    const double read = Since(readStart);
    if (Since(start) - w.seconds > kLongestGap) Fail("two readings of the gauge were too far apart to count its steps");
    w.slowestRead = std::max(w.slowestRead, read);
    w.readSeconds += read;
    ++w.reads;
    w.seconds = Since(start);
    // A gauge that has hidden keeps the position it stopped at: its last steps count too.
    const int steps = (now.position - before.position + kGaugeCycle) % kGaugeCycle;
    if (steps > 0) w.lastStepAt = w.seconds;
    w.steps += steps;
    before = now;
    w.last = now;
    if (stop(now, w.seconds)) return w;
  }
}

bool StartsWith(const std::string& text, const std::string& head) { return text.rfind(head, 0) == 0; }

const std::string kFound = "\xD0\x9D\xD0\xB0\xD0\xB9\xD0\xB4\xD0\xB5\xD0\xBD\xD0\xBE";  // "Найдено" in UTF-8

Window SearchWindow(tHostedPlugin& plugin) {
  ShowTopic(plugin, "Rows.dsc");
  Window w = CountSteps(plugin, [](const Reading& r, double seconds) {
    if (seconds > 300) Fail("the search did not end in five minutes");
    return !r.gaugeShown;
  });
  if (!StartsWith(w.last.result, kFound) || w.last.result.find("1000000") == std::string::npos)
    Fail("the search did not find the million rows: " + w.last.result);
  if (w.seconds < kShortestSearch) Fail("the search took less than two seconds");
  return w;
}

Window IdleWindow(tHostedPlugin& plugin, const std::string& lockDatabase, double seconds) {
  ShowTopic(plugin, "Idle.dsc");
  Window w;
  {
    OdbcConnection lock(lockDatabase);
    lock.Run(L"BEGIN EXCLUSIVE");
    w = CountSteps(plugin, [seconds](const Reading& r, double elapsed) {
      if (!r.gaugeShown) Fail("the idle search ended while the lock was held: " + r.result);
      return elapsed >= seconds;
    });
    lock.Run(L"ROLLBACK");
  }
  // The statement goes on once the lock is gone and finds its one row.
  auto until = Clock::now() + std::chrono::seconds(30);
  Reading r = Read(plugin);
  while (r.gaugeShown && Clock::now() < until) {
    PumpFor(kPollMs);
    r = Read(plugin);
  }
  if (!StartsWith(r.result, kFound)) Fail("the idle search failed: " + r.result);
  return w;
}

void WriteDescription(const std::string& folder, const std::string& rows, const std::string& lock) {
  std::ofstream(folder + "\\Vindra.ini", std::ios::binary)
      << "[Rows.dsc]\r\nBaseType=ADO\r\nConnect=Rows\r\nTitle=Rows\r\n"
      << "SQL1=SELECT ID, AMOUNT, D, NAME, CITY, NOTE FROM T ORDER BY NAME, ID\r\nParam1.Title=Name\r\n"
      << "[Idle.dsc]\r\nBaseType=ADO\r\nConnect=Lock\r\nTitle=Idle\r\n"
      << "SQL1=SELECT X FROM L\r\nParam1.Title=Name\r\n"
      << "[Rows]\r\nDriver=SQLite3\r\nDatabase=" << rows << "\r\n"
      // The driver waits this many milliseconds for a lock before it gives up.
      << "[Lock]\r\nDriver=SQLite3\r\nDatabase=" << lock << "\r\nTimeout=600000\r\n"
      << "[Form]\r\nTop=0\r\nLeft=0\r\nHeight=500\r\nWidth=700\r\n";
}

void MakeLockDatabase(const std::string& path) {
  std::error_code ignored;
  fs::remove(path, ignored);
  OdbcConnection db(path);
  db.Run(L"CREATE TABLE L (X INTEGER)");
  db.Run(L"INSERT INTO L VALUES (1)");
}

void Measure(const std::string& folder, const std::string& lock) {
  tHostedPlugin plugin(folder);
  SearchWindow(plugin);  // warm-up: the driver, the file's pages, the heap

  int searchSteps = 0, idleSteps = 0;
  double searchSeconds = 0, idleSeconds = 0, slowestRead = 0, readSeconds = 0;
  int reads = 0;
  for (int turn = 0; turn < kTurns; ++turn) {
    Window search = SearchWindow(plugin);
    Window idle = IdleWindow(plugin, lock, search.seconds);
    std::printf("search-gauge turn %d: search %.2f s, %d steps (the last at %.2f s); idle %.2f s, %d steps\n",
                turn + 1, search.seconds, search.steps, search.lastStepAt, idle.seconds, idle.steps);
    searchSteps += search.steps;
    idleSteps += idle.steps;
    searchSeconds += search.seconds;
    idleSeconds += idle.seconds;
    slowestRead = std::max({slowestRead, search.slowestRead, idle.slowestRead});
    readSeconds += search.readSeconds + idle.readSeconds;
    reads += search.reads + idle.reads;
  }
  if (searchSteps == 0) Fail("the gauge did not move during the searches");
  // The windows end at the first reading past their length: rates even out the difference.
  const double searchRate = searchSteps / searchSeconds, idleRate = idleSteps / idleSeconds;
  std::printf("search-gauge: %.1f steps/s during the searches (%.2f s each on average), %.1f steps/s idle; "
              "the dump read in %.1f ms on average, %.1f ms at the slowest\n",
              searchRate, searchSeconds / kTurns, idleRate, readSeconds / reads * 1e3, slowestRead * 1e3);
  const double ratio = idleRate / searchRate;
  std::printf("goal search-gauge: %.2f (limit %.2f) %s\n", ratio, kLimit, ratio <= kLimit ? "ok" : "over");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::printf("usage: SearchTiming PLUGIN_FOLDER ROWS_DATABASE LOCK_DATABASE\n");
    return 2;
  }
  const std::string folder = argv[1], rows = argv[2], lock = argv[3];
  MakeLockDatabase(lock);
  WriteDescription(folder, rows, lock);
  try {
    Measure(folder, lock);
  } catch (const std::runtime_error& e) {
    Fail(e.what());
  }
  return 0;
}
