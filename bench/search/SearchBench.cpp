// Speed of the search form over the million-row SQLite table of the data benchmarks, on the
// headless backend, against bare baselines measured in the same run:
//   first-screen-1m  RunSearch until the grid is painted with the first screen of rows, while
//              the search goes on, vs a bare ODBC loop of the same driver reading the first 100
//              rows (connect and statement included);
//   search-1m  an ADO topic's RunSearch until the result is shown (statement prepared, data set
//              filled on the worker, adopted, the result view applied and the columns fitted
//              with the first screen of rows painted) vs the data module's FillDataSet alone of
//              the same statement, on the same connection string, into a data set of its own;
//   sort-1m    SortByField on a text column of that result (index, title mark, column widths)
//              vs std::stable_sort of the same texts, compared byte-wise as the data set does;
//   tree-1m    ApplyResultView of a result whose two tree levels make 1,000 groups of 100
//              sub-groups (the tree built, sorted and shown, the columns fitted) vs inserting the
//              same upper-cased path keys ("GROUP|SUB") into a std::map. Choosing a node of that
//              tree (the grid filtered and painted) and a tree of a million groups of one row
//              are timed and reported beside it.
// Each goal's two sides take turns, so a change in the machine's load meets both alike.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/AnsiText.h"
#include "base/Paths.h"
#include "base/WorkerThread.h"
#include "bench/data/BenchDatabases.h"
#include "bench/support/Goals.h"
#include "db/vdrDBTopic.h"
#include "db/vdrDBView.h"
#include "db/vdrDB_ADO.h"
#include "engine/vdrEngine.h"
#include "plugin/vdrUnits.h"
#include "search/vdrDBView_SubTopic.h"
#include "ui/headless/Headless.h"
#include "windows/vdrMainWnd.h"

namespace vindra::bench {
namespace {

constexpr int kSearchRuns = 5;  // a second or more each
constexpr int kSortRuns = 11;   // under a second each, so more runs steady the median
constexpr int kTreeRuns = 7;
constexpr int kFirstScreenRuns = 21;  // milliseconds each
constexpr auto kSearchTimeout = std::chrono::minutes(2);
const char* kTopic = "Rows.dsc";
// The same rows with two grouping columns: 1,000 groups, each of 100 sub-groups of 10 rows.
const char* kTreeTopic = "Tree.dsc";
const char* kTreeLevels = "GRP,SUB";
const char* kSortedField = "NAME";

void Require(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "benchmark setup failed: %s\n", what);
    std::exit(2);
  }
}

double Median(std::vector<double> times) {
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

// The headless backend that notes when work was last posted to it: a search's worker posts its
// result the moment its fill returns.
class tPostClock : public ui::HeadlessBackend {
 public:
  void Post(std::function<void()> work) override {
    lastPost_ = std::chrono::steady_clock::now().time_since_epoch().count();
    HeadlessBackend::Post(std::move(work));
  }
  std::chrono::steady_clock::time_point LastPost() const {
    return std::chrono::steady_clock::time_point(std::chrono::steady_clock::duration(lastPost_.load()));
  }

 private:
  std::atomic<std::chrono::steady_clock::rep> lastPost_{0};
};

// Where the time of one search goes, in seconds.
struct tSearchPhases {
  double start = 0;   // RunSearch itself: the previous result freed, the worker started
  double fill = 0;    // until the worker posted its result (the last work posted)
  double result = 0;  // the posted result step: adopted, shown, columns fitted
};

// The plug-in's units on the headless backend, with a description file of one ADO topic over
// the rows database, shown: its search form is on screen as the host would see it.
class tShownTopic {
 public:
  tShownTopic(const std::string& folder, const std::string& database, const char* topic = kTopic) : folder_(folder) {
    std::filesystem::create_directories(folder_);
    std::ofstream(folder_ + "/Vindra.ini", std::ios::binary)
        << "[" << kTopic << "]\r\nBaseType=ADO\r\nConnect=Rows\r\nTitle=Rows\r\n"
        << "SQL1=SELECT ID, AMOUNT, D, NAME, CITY, NOTE\r\nSQL2=FROM T\r\n"
        << "[" << kTreeTopic << "]\r\nBaseType=ADO\r\nConnect=Rows\r\nTitle=Tree\r\n"
        << "SQL1=SELECT ID, NAME, 'Group ' || (ID % 1000) AS GRP, 'Sub ' || (ID / 1000 % 100) AS SUB\r\n"
        << "SQL2=FROM T\r\nView.FilterOn=" << kTreeLevels << "\r\n"
        << "[Rows]\r\nDriver=SQLite3\r\nDatabase=" << database << "\r\n"
        << "[Form]\r\nTop=0\r\nLeft=0\r\nHeight=600\r\nWidth=800\r\n";
    LoadUnits();
    OverrideHostExecutablePath(folder_ + "/host");
    OverrideOwnModulePath(folder_ + "/Vindra.dll");
    engine_ = std::make_unique<tVindraEngine>(folder_ + "/Vindra.ini");
    engine_->ShowTopic(topic);
    auto* view = dynamic_cast<TViewDBWindow*>(MainWindowOf(engine_.get())->ClientForm());
    Require(view && view->pcTopics.ActivePage(), "the topic shows no search form");
    form_ = TViewDBWindow::FormOf(*view->pcTopics.ActivePage());
    Require(form_ && form_->FTopic, "the topic shows no search form");
  }
  ~tShownTopic() {
    engine_.reset();
    UnloadUnits();
    ClearPathOverrides();
  }

  TfrmDBSubTopic& Form() { return *form_; }
  tDBSearchTopic& Topic() { return dynamic_cast<tDBSearchTopic&>(*form_->FTopic); }
  ui::HeadlessBackend& Backend() { return backend_; }
  const tSearchPhases& LastSearch() const { return phases_; }

  // The search as the user starts it, until its result is on screen.
  void Search() {
    const auto start = std::chrono::steady_clock::now();
    form_->RunSearch();
    const auto started = std::chrono::steady_clock::now();
    Require(backend_.PumpUntil([this] { return !form_->Searching(); }, kSearchTimeout), "the search did not end");
    const auto shown = std::chrono::steady_clock::now();
    const auto posted = backend_.LastPost();
    using Seconds = std::chrono::duration<double>;
    phases_ = {Seconds(started - start).count(), Seconds(posted - started).count(), Seconds(shown - posted).count()};
  }

 private:
  std::string folder_;
  tPostClock backend_;
  tSearchPhases phases_;
  ui::ScopedBackend scoped_{backend_};
  std::unique_ptr<tVindraEngine> engine_;
  TfrmDBSubTopic* form_ = nullptr;
};

// The grid shows the whole result in fetched order, and its last painting has the first
// screen of rows.
void CheckResultShown(tShownTopic& shown) {
  TfrmDBSubTopic& form = shown.Form();
  Require(form.dsGrid.RecordCount() == static_cast<size_t>(kRows), "the search found every row");
  Require(form.grGrid.ColumnCount() == 6, "the grid shows six columns");
  const ui::RecordingCanvas* painting = shown.Backend().LastPainting(form.grGrid);
  Require(painting != nullptr, "the grid was painted");
  const std::vector<std::string> texts = painting->Texts();
  const int rowsOnScreen = form.grGrid.VisibleRowCount();
  Require(rowsOnScreen > 1, "the grid shows a screen of rows");
  const int name = form.dsGrid.FieldByName(kSortedField).Index();
  for (int record : {0, rowsOnScreen - 1}) {
    const std::string cell = form.grGrid.CellText(record, name);
    Require(std::find(texts.begin(), texts.end(), cell) != texts.end(), "the painting shows the first screen of rows");
  }
  Require(form.grGrid.CellText(0, name) == "Name 7919", "the first row comes first");
}

bool SearchGoal(tShownTopic& shown) {
  tDBSearchTopic& topic = shown.Topic();
  const std::string values = shown.Form().CollectParamValues();
  const std::string sql = tDBSearchTopic::PrepareSQL(topic.GetSQLText(), values);
  const std::string connection = topic.GetConnectionParams();
  // The baseline keeps its last result until the next fill replaces it, as the form does.
  TADOData module;
  tDataSet rows;
  int filled = 0;
  std::vector<double> starts, fills, results;
  tSide search{nullptr, [&] { shown.Search(); },
               [&] {
                 CheckResultShown(shown);
                 starts.push_back(shown.LastSearch().start);
                 fills.push_back(shown.LastSearch().fill);
                 results.push_back(shown.LastSearch().result);
               }};
  tSide fill{nullptr, [&] { filled = module.FillDataSet("", connection, sql, values, &rows); },
             [&] { Require(filled == kRows, "the bare fill found every row"); }};
  tTurns t = TakeTurns(search, fill, kSearchRuns);
  for (auto* parts : {&starts, &fills, &results}) parts->erase(parts->begin());  // the warm-up
  std::printf("search-1m: RunSearch until shown %.3f s (%.3f s of processor), FillDataSet alone %.3f s (%.3f s)\n",
              t.measured, t.measuredCpu, t.baseline, t.baselineCpu);
  std::printf("search-1m: medians of the search's parts: RunSearch %.3f s, the fill on the worker %.3f s, "
              "the result step %.3f s\n", Median(starts), Median(fills), Median(results));
  return ReportGoal("search-1m", t.measured, t.baseline, 1.10);
}

// The grid's last painting shows the first screen of rows.
bool FirstScreenPainted(tShownTopic& shown) {
  TfrmDBSubTopic& form = shown.Form();
  const ui::RecordingCanvas* painting = shown.Backend().LastPainting(form.grGrid);
  const tField* name = form.dsGrid.FindField(kSortedField);
  const int rowsOnScreen = form.grGrid.VisibleRowCount();
  if (!painting || !name || rowsOnScreen < 2 || form.dsGrid.RecordCount() < static_cast<size_t>(rowsOnScreen))
    return false;
  const std::vector<std::string> texts = painting->Texts();
  for (int record : {0, rowsOnScreen - 1}) {
    const std::string cell = form.grGrid.CellText(record, name->Index());
    if (std::find(texts.begin(), texts.end(), cell) == texts.end()) return false;
  }
  return true;
}

bool FirstScreenGoal(tShownTopic& shown, const std::string& database) {
  // The driver as the plug-in's translation sets it up.
  const std::string odbc = "Driver=SQLite3;Database=" + database + ";NoCreat=1";
  std::size_t bareRows = 0;
  tSide search{nullptr,
               [&] {
                 shown.Form().RunSearch();
                 Require(shown.Backend().PumpUntil([&] { return FirstScreenPainted(shown); }, kSearchTimeout),
                         "the first screen of rows was painted");
               },
               [&] {
                 Require(shown.Form().Searching(), "the first screen came while the search went on");
                 // Untimed: the rest of the search is stopped and its worker waited for.
                 shown.Form().FTopic->StopSearch();
                 Require(tWorkerThread::WaitForAll(kSearchTimeout), "the stopped search ended");
               }};
  tSide bare{nullptr, [&] { bareRows = BareOdbcFetch(odbc, kSelect, 100); },
             [&] { Require(bareRows == 100, "the bare loop read its first 100 rows"); }};
  tTurns t = TakeTurns(search, bare, kFirstScreenRuns);
  std::printf("first-screen-1m: RunSearch until the first screen is painted %.4f s, the bare loop's first 100 rows "
              "(connect and statement included) %.4f s\n", t.measured, t.baseline);
  return ReportGoal("first-screen-1m", t.measured, t.baseline, 2.0);
}

bool SortGoal(tShownTopic& shown) {
  TfrmDBSubTopic& form = shown.Form();
  tField* field = form.dsGrid.FindField(kSortedField);
  Require(field != nullptr, "the sorted field exists");
  const int fieldNumber = field->Index() + 1;
  const tColumn& column = field->Column();
  std::vector<std::string> texts;
  texts.reserve(form.dsGrid.RecordCount());
  for (size_t row = 0; row < form.dsGrid.RecordCount(); ++row) texts.emplace_back(column.Text(row));
  std::vector<std::string> expected = texts;
  std::stable_sort(expected.begin(), expected.end());

  std::vector<std::string> sorted;
  tSide sortByField{nullptr, [&] { form.SortByField(fieldNumber); },
                    [&] {
                      Require(form.SortField() == fieldNumber, "the form sorted by the field");
                      Require(form.grGrid.Columns()[fieldNumber - 1].ShownTitle().rfind("+ ", 0) == 0, "the title is marked");
                      Require(form.grGrid.CellText(0, fieldNumber - 1) == expected.front(), "the grid shows the first text");
                      for (size_t i = 0; i < expected.size(); ++i)
                        Require(column.Text(form.dsGrid.RowAt(i)) == expected[i], "the view is in the texts' order");
                    }};
  tSide stableSort{[&] { sorted = texts; }, [&] { std::stable_sort(sorted.begin(), sorted.end()); },
                   [&] { Require(sorted == expected, "the strings are sorted"); }};
  tTurns t = TakeTurns(sortByField, stableSort, kSortRuns);
  std::printf("sort-1m: SortByField %.3f s (%.3f s of processor), std::stable_sort %.3f s (%.3f s)\n", t.measured,
              t.measuredCpu, t.baseline, t.baselineCpu);
  return ReportGoal("sort-1m", t.measured, t.baseline, 1.3);
}

// The tree of a result of 1,000 groups of 100 sub-groups, as ApplyResultView leaves it.
void CheckTreeShown(TfrmDBSubTopic& form) {
  Require(form.tvPreview.Visible(), "the tree shows");
  Require(form.tvPreview.TopNodes().size() == 1000, "the tree has 1,000 groups");
  Require(form.tvPreview.NodeCount() == 1000 + 100000, "each group has 100 sub-groups");
  Require(form.tvPreview.TopNodes().front()->Text() == "Group 0", "the groups are sorted");
  Require(form.dsGrid.RecordCount() == static_cast<size_t>(kRows), "the grid shows every row");
}

// Seconds from choosing a node until the grid shows its rows: the tree's delay passes on the
// test clock, so only the work counts (the filter over every row, the grid painted).
double ChooseNode(tShownTopic& shown, ui::TreeNode& node, size_t expectedRows) {
  TfrmDBSubTopic& form = shown.Form();
  const double seconds = Seconds([&] {
    form.tvPreview.SetSelected(&node);
    shown.Backend().Advance(form.tvPreview.ChangeDelay());
  });
  Require(form.dsGrid.RecordCount() == expectedRows, "choosing a node filters the grid to its rows");
  return seconds;
}

bool TreeGoal(tShownTopic& shown) {
  TfrmDBSubTopic& form = shown.Form();
  tDBSearchTopic& topic = shown.Topic();
  shown.Search();
  CheckTreeShown(form);
  const std::string filterOn = topic.GetFilterOn();
  const std::string viewFields = topic.GetViewFields();
  const tColumn& groups = form.dsGrid.FieldByName("GRP").Column();
  const tColumn& subGroups = form.dsGrid.FieldByName("SUB").Column();

  std::map<std::string, int> paths;
  tSide applyResultView{nullptr, [&] { form.ApplyResultView(filterOn, viewFields); }, [&] { CheckTreeShown(form); }};
  tSide mapInsert{[&] { paths.clear(); },
                  [&] {
                    for (size_t row = 0; row < static_cast<size_t>(kRows); ++row) {
                      // try_emplace makes a map entry only for a key not there yet.
                      std::string key = AnsiUpperCase(groups.Text(row));
                      paths.try_emplace(key, 0);
                      key += '|';
                      key += AnsiUpperCase(subGroups.Text(row));
                      paths.try_emplace(std::move(key), 0);
                    }
                  },
                  [&] { Require(paths.size() == 1000 + 100000, "the map holds every path"); }};
  tTurns t = TakeTurns(applyResultView, mapInsert, kTreeRuns);
  std::printf("tree-1m: ApplyResultView with the tree %.3f s (%.3f s of processor), std::map of the path keys %.3f s "
              "(%.3f s)\n", t.measured, t.measuredCpu, t.baseline, t.baselineCpu);
  std::fflush(stdout);

  // Choosing nodes, as the user does once the delay has passed: a group of 1,000 rows, then
  // one of its sub-groups of 10.
  ui::TreeNode& group = *form.tvPreview.TopNodes()[500];
  const double chooseGroup = ChooseNode(shown, group, 1000);
  const double chooseSubGroup = ChooseNode(shown, group.Child(50), 10);
  std::printf("tree-1m: choosing a node filters the million rows and paints the grid in %.3f s (a group of 1,000 "
              "rows), %.3f s (a sub-group of 10)\n", chooseGroup, chooseSubGroup);

  // A million groups of one row each: the tree of the ID column, over the whole result again.
  form.dsGrid.SetFiltered(false);
  const std::clock_t cpuStart = std::clock();
  const double millionGroups = Seconds([&] { form.ApplyResultView("ID", viewFields); });
  const double millionGroupsCpu = static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC;
  Require(form.tvPreview.TopNodes().size() == static_cast<size_t>(kRows), "a group per row");
  const double chooseOne = ChooseNode(shown, *form.tvPreview.TopNodes().back(), 1);
  std::printf("tree-1m: a tree of a million groups of one row in %.3f s (%.3f s of processor); choosing one of them "
              "%.3f s\n", millionGroups, millionGroupsCpu, chooseOne);
  return ReportGoal("tree-1m", t.measured, t.baseline, 2.0);
}

}  // namespace
}  // namespace vindra::bench

// Goals named on the command line run alone (search_bench tree-1m); none named, all run.
int main(int argc, char** argv) {
  using namespace vindra::bench;
  benchmark::Initialize(&argc, argv);  // accepts the runner's flags; the goals are timed here
  const std::vector<std::string> named(argv + 1, argv + argc);
  auto wanted = [&named](const char* goal) {
    return named.empty() || std::find(named.begin(), named.end(), goal) != named.end();
  };
  // The user-interface thread waits while a search's worker fills, so the two do not compete
  // for the one processor.
  std::printf("search_bench: every thread on processor %d\n", PinToThisProcessor());
  // One heap for every thread, as the plug-in has in a Windows process. The C library here
  // gives a new thread an arena of its own, so a search's worker faulted in fresh pages for
  // its million rows that the bare fill on this thread found ready: 10 to 20 % of processor
  // time that says nothing about the search.
  Require(mallopt(M_ARENA_MAX, 1) == 1, "one heap arena");
  const std::string directory = std::string(VINDRA_BUILD_DIR) + "/bench-data";
  const std::string database = SqliteRowsDatabase(directory);
  bool ok = true;
  if (wanted("first-screen-1m")) {
    tShownTopic shown(directory + "/first-screen-plugin", database);
    ok &= FirstScreenGoal(shown, database);
  }
  if (wanted("search-1m") || wanted("sort-1m")) {
    tShownTopic shown(directory + "/search-plugin", database);
    if (wanted("search-1m")) ok &= SearchGoal(shown);
    if (wanted("sort-1m")) {
      if (!wanted("search-1m")) shown.Search();
      ok &= SortGoal(shown);
    }
  }
  if (wanted("tree-1m")) {
    tShownTopic shown(directory + "/tree-plugin", database, kTreeTopic);
    ok &= TreeGoal(shown);
  }
  return ok ? 0 : 1;
}
