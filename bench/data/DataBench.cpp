// Speed and memory of the data layer against bare baselines measured in the same run:
//   fill-odbc, fill-firebird, filling the data set vs a bare fetch loop through the same driver
//   fill-postgresql,          (and, for the servers, the same connection string) that reads every
//   fill-mariadb              cell into a reused buffer;
//   memory-postgresql-1m      peak resident memory a million-row PostgreSQL search adds vs the
//                             bytes its data set holds;
//   dataset-memory            bytes the filled data set holds vs its cell texts + 8 bytes a cell;
//   index-text                the index on a text field vs std::stable_sort of the same strings;
//   filter-eq                 one equality filter vs one pass comparing each cell's text;
//   adopt-1m                  a data set adopting the million rows vs adopting one row;
//   grid-paint-dataset-1m     a grid painting the million rows (in index order) through a data
//                             source vs painting a hundred;
//   lookup-1m                 a lookup list of the million rows (code and text) vs filling the data
//                             set from the same statement;
//   export-csv-1m             saving the million rows as the grid shows them as a CSV file vs
//                             writing the same cell texts with a plain buffered loop.
#include <sql.h>
#include <sqlext.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/data/BenchDatabases.h"
#include "bench/support/Goals.h"
#include "db/vdrDB_ADO.h"
#include "db/vdrDB_IB.h"
#include "dbaccess/AdoConnectionString.h"
#include "base/Files.h"
#include "search/CsvSave.h"
#include "search/ResultExport.h"
#include "search/vdrDataSource.h"
#include "dbaccess/FbClient.h"
#include "ui/Forms.h"
#include "ui/Grids.h"
#include "ui/headless/Headless.h"

namespace vindra::bench {
namespace {

constexpr int kRuns = 5;        // fills: a second or more each
constexpr int kQuickRuns = 9;   // index and filter: milliseconds each, so more runs steady the median

// Median of `runs` timings of `work`, each after an untimed `setup`.
double MedianTimed(const std::function<void()>& setup, const std::function<void()>& work, int runs) {
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    setup();
    auto start = std::chrono::steady_clock::now();
    work();
    times.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

void Require(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "benchmark setup failed: %s\n", what);
    std::exit(2);
  }
}

// ---------------------------------------------------------------- bare Firebird fetch

size_t BareFirebirdFetch(const std::string& database) {
  const tFbClientLibrary& lib = tFbClientLibrary::Instance();
  TextList params;
  params.SetCommaText(FirebirdParams());
  tFbConnection connection(lib, database, params);
  tFbTransaction transaction(connection);
  fb::FB_API_HANDLE stmt{};
  tFbStatus status;
  lib.dsql_allocate_statement(status.get(), connection.Handle(), &stmt);
  tFbSqlda out(6);
  lib.dsql_prepare(status.get(), transaction.Handle(), &stmt, 0, kSelect, 3, out.get());
  status.Check(lib);
  out.AllocateBuffers();
  lib.dsql_execute(status.get(), transaction.Handle(), &stmt, 1, nullptr);
  status.Check(lib);
  char buffer[64];
  size_t rows = 0;
  while (lib.dsql_fetch(status.get(), &stmt, 1, out.get()) == 0) {
    for (int i = 0; i < out.Count(); ++i) {
      fb::XSQLVAR& var = out.Var(i);
      if ((var.sqltype & 1) && *var.sqlind < 0) continue;
      size_t length = (var.sqltype & ~1) == fb::kSqlVarying ? 2 + *reinterpret_cast<std::uint16_t*>(var.sqldata)
                                                              : static_cast<size_t>(var.sqllen);
      std::memcpy(buffer, var.sqldata, std::min(length, sizeof buffer));
    }
    benchmark::DoNotOptimize(buffer);
    ++rows;
  }
  lib.dsql_free_statement(status.get(), &stmt, fb::DSQL_drop);
  return rows;
}

// ---------------------------------------------------------------- goals

double Seconds(const std::function<void()>& work) {
  auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The fill and the bare loop take turns, so a change in the machine's load meets both alike.
bool FillGoals(const std::string& name, IDataAccess& dm, const std::string& database, const std::string& params,
               const std::function<size_t()>& bare, tDataSet& ds, const char* select = kSelect) {
  int result = 0;
  size_t rows = 0;
  auto fill = [&] { result = dm.FillDataSet(database, params, select, "", &ds); };
  auto fetch = [&] { rows = bare(); };
  fill();  // warm-up: caches, and the heap the fills reuse
  fetch();
  std::vector<double> fills, fetches;
  for (int i = 0; i < kRuns; ++i) {
    fills.push_back(Seconds(fill));
    if (result != kRows) {
      // The server may have gone away meanwhile (a suite that restarts it, say): say what came back.
      std::fprintf(stderr, "%s: the fill gave %d, not %d rows: %s\n", name.c_str(), result, kRows,
                   dm.GetErrorText(result).c_str());
      Require(false, "fill row count");
    }
    fetches.push_back(Seconds(fetch));
    if (rows != static_cast<size_t>(kRows)) {
      std::fprintf(stderr, "%s: the bare fetch ended after %zu of %d rows\n", name.c_str(), rows, kRows);
      Require(false, "bare fetch row count");
    }
  }
  std::sort(fills.begin(), fills.end());
  std::sort(fetches.begin(), fetches.end());
  double measured = fills[fills.size() / 2], baseline = fetches[fetches.size() / 2];
  std::printf("%s: fill %.3f s, bare fetch %.3f s\n", name.c_str(), measured, baseline);
  return ReportGoal(name, measured, baseline, 1.25);
}

bool MemoryGoal(tDataSet& ds) {
  size_t textBytes = 0, cells = 0;
  std::string text;
  for (size_t row = 0; row < ds.RecordCount(); ++row)
    for (size_t f = 0; f < ds.FieldCount(); ++f) {
      text.clear();
      ds.Field(f).Column().AppendCellText(row, text);
      textBytes += text.size();
      ++cells;
    }
  double held = static_cast<double>(ds.BytesHeld());
  double baseline = static_cast<double>(textBytes + 8 * cells);
  std::printf("dataset-memory: %.1f MB held, %.1f MB of cell texts + 8 bytes a cell\n", held / 1e6, baseline / 1e6);
  return ReportGoal("dataset-memory", held, baseline, 1.6);
}

bool IndexGoal(tDataSet& ds) {
  ds.AddIndex({"Index", "NAME", false});
  double measured = MedianTimed([&] { ds.SetIndexName(""); }, [&] { ds.SetIndexName("Index"); }, kQuickRuns);
  const tColumn& column = ds.FieldByName("NAME").Column();
  std::vector<std::string> source;
  for (size_t row = 0; row < ds.RecordCount(); ++row) source.emplace_back(column.Text(row));
  std::vector<std::string> strings;
  double baseline = MedianTimed([&] { strings = source; }, [&] { std::stable_sort(strings.begin(), strings.end()); },
                                kQuickRuns);
  ds.SetIndexName("");
  std::printf("index-text: %.3f s, std::stable_sort %.3f s\n", measured, baseline);
  return ReportGoal("index-text", measured, baseline, 1.5);
}

bool FilterGoal(tDataSet& ds) {
  const std::string value = "City7";
  size_t passed = 0;
  double measured = MedianTimed([&] { ds.SetFiltered(false); },
                                [&] {
                                  ds.SetFilter("[CITY] = '" + value + "'");
                                  ds.SetFiltered(true);
                                  passed = ds.RecordCount();
                                },
                                kQuickRuns);
  ds.SetFiltered(false);
  const tColumn& column = ds.FieldByName("CITY").Column();
  std::vector<std::string> cells;
  for (size_t row = 0; row < ds.RecordCount(); ++row) cells.emplace_back(column.Text(row));
  size_t matches = 0;
  double baseline = MedianTimed([&] { matches = 0; },
                                [&] {
                                  for (const std::string& cell : cells) matches += cell == value;
                                  benchmark::DoNotOptimize(matches);
                                },
                                kQuickRuns);
  Require(passed == matches && matches > 0, "filter matches");
  std::printf("filter-eq: %.4f s, one pass %.4f s (%zu rows pass)\n", measured, baseline, passed);
  return ReportGoal("filter-eq", measured, baseline, 2.0);
}

// The first `rows` rows of `from` in a data set of their own, with the same fields.
void CopyRows(tDataSet& from, size_t rows, tDataSet& to) {
  std::vector<tFieldDef> defs;
  for (size_t f = 0; f < from.FieldCount(); ++f)
    defs.push_back({from.Field(f).FieldName(), from.Field(f).DataType(), from.Field(f).Scale()});
  to.BeginFill(defs);
  for (size_t f = 0; f < defs.size(); ++f) {
    const tColumn& source = from.Field(f).Column();
    tColumn& target = to.Field(f).Column();
    for (size_t row = 0; row < rows; ++row) {
      if (source.IsNull(row)) target.AppendNull();
      else if (IsTextType(source.Type())) target.AppendText(source.Text(row));
      else target.AppendNumber(source.Number(row));
    }
  }
  to.EndFill();
}

// One adoption: `b` takes the rows of `a` and `a` takes them back, the time halved.
double AdoptSeconds(tDataSet& a, tDataSet& b) {
  constexpr int kTrips = 101;
  return MedianTimed([] {}, [&] { b.Adopt(std::move(a)); a.Adopt(std::move(b)); }, kTrips) / 2;
}

bool AdoptGoal(tDataSet& rows) {
  tDataSet other, one, oneOther;
  CopyRows(rows, 1, one);
  double measured = AdoptSeconds(rows, other), baseline = AdoptSeconds(one, oneOther);
  Require(rows.RecordCount() == static_cast<size_t>(kRows), "adopted rows");
  std::printf("adopt-1m: %.0f ns, one row %.0f ns\n", measured * 1e9, baseline * 1e9);
  return ReportGoal("adopt-1m", measured, baseline, 3.0);
}

double SourcePaintSeconds(tDataSet& ds) {
  ui::HeadlessBackend backend;
  ui::ScopedBackend installed{backend};
  TDataSource source;
  source.SetDataSet(&ds);
  ui::Form form;
  form.SetBounds(0, 0, 1024, 768);
  ui::DataGrid& grid = form.Make<ui::DataGrid>("grid");
  grid.SetParent(&form);
  grid.SetBounds(0, 0, 1000, 700);
  grid.SetDataSet(&source);
  grid.MoveTo(static_cast<int>(ds.RecordCount() / 2));
  return MedianSeconds([&] { benchmark::DoNotOptimize(backend.Paint(grid)); }, 31);
}

bool SourcePaintGoal(tDataSet& rows) {
  tDataSet hundred;
  CopyRows(rows, 100, hundred);
  for (tDataSet* ds : {&rows, &hundred}) {
    ds->AddIndex({"ByName", "NAME", false});
    ds->SetIndexName("ByName");
  }
  double measured = SourcePaintSeconds(rows), baseline = SourcePaintSeconds(hundred);
  rows.DeleteIndex("ByName");
  std::printf("grid-paint-dataset-1m: %.3f ms, a hundred rows %.3f ms\n", measured * 1e3, baseline * 1e3);
  return ReportGoal("grid-paint-dataset-1m", measured, baseline, 1.5);
}

// The save writes what the grid shows, quoted and in UTF-8, and puts the file in place only
// when it is whole; the loop writes the same cells as they are.
bool ExportGoal(tDataSet& ds, const std::string& directory) {
  // The save's worker and the plain loop on the same one of the machine's two processors,
  // which differ in speed.
  std::printf("export-csv-1m: every thread on processor %d\n", PinToThisProcessor());
  ui::HeadlessBackend backend;
  ui::ScopedBackend installed{backend};
  TDataSource source;
  source.SetDataSet(&ds);
  ui::Form form;
  ui::DataGrid& grid = form.Make<ui::DataGrid>("grid");
  grid.SetParent(&form);
  grid.SetDataSet(&source);
  const tGridResult result(grid);
  const std::string saved = directory + "/export.csv", plain = directory + "/plain.csv";
  // The save the form runs: the text built and the file written beside the user-interface
  // thread, which waits for its posted end.
  const tSide save{[] {},
                   [&] {
                     tCsvSave::tEnd ended = tCsvSave::tEnd::Stopped;
                     bool done = false;
                     tCsvSave csv(std::make_unique<tGridResult>(grid), ';', saved, nullptr,
                                  [&](tCsvSave::tEnd end, const std::string&) { ended = end, done = true; });
                     Require(backend.PumpUntil([&] { return done; }, std::chrono::minutes(5)), "the save ended");
                     Require(ended == tCsvSave::tEnd::Saved, "the CSV file was saved");
                   },
                   [] {}};
  const tSide loop{[] {},
                   [&] {
                     std::FILE* out = std::fopen(plain.c_str(), "wb");
                     Require(out != nullptr, "the plain file");
                     std::string scratch;
                     for (int row = 0; row < result.RowCount(); ++row) {
                       for (int column = 0; column < result.ColumnCount(); ++column) {
                         const std::string_view cell = result.Cell(row, column, scratch);
                         std::fwrite(cell.data(), 1, cell.size(), out);
                         std::fputc(';', out);
                       }
                       std::fputs("\r\n", out);
                     }
                     std::fflush(out);
                     Require(std::fclose(out) == 0, "writing the plain file");
                   },
                   [] {}};
  const tTurns turns = TakeTurns(save, loop, 3);
  std::printf("export-csv-1m: save %.3f s, plain loop %.3f s\n", turns.measured, turns.baseline);
  std::remove(saved.c_str());
  std::remove(plain.c_str());
  return ReportGoal("export-csv-1m", turns.measured, turns.baseline, 1.5);
}

// The list a search form's field gets from a lookup, unbounded here, against the fill of the
// same statement: the lookup adds only the list it builds from the rows.
bool LookupGoal(IDataAccess& dm, const std::string& params) {
  const std::string sql = "SELECT ID, NAME FROM T";
  TextList list;
  tDataSet rows;
  tSearchOutcome outcome;
  int filled = 0;
  const tSide lookup{[&] { list.Clear(); },
                     [&] {
                       tSearchControl control;
                       outcome = dm.LookUp({"", params, sql, ""}, kAllRows, control, list);
                     },
                     [&] { Require(outcome.HasRows() && list.Count() == static_cast<size_t>(kRows), "lookup rows"); }};
  const tSide fill{[&] { rows.Close(); }, [&] { filled = dm.FillDataSet("", params, sql, "", &rows); },
                   [&] { Require(filled == kRows, "fill rows"); }};
  const tTurns turns = TakeTurns(lookup, fill, 3);
  std::printf("lookup-1m: lookup %.3f s, fill %.3f s\n", turns.measured, turns.baseline);
  return ReportGoal("lookup-1m", turns.measured, turns.baseline, 1.5);
}

// ---------------------------------------------------------------- the servers

// Six columns of the demo's million payments, as the servers' instances hold them (the service
// scripts load them): integer, exact decimal, date, two texts, an integer that is often null.
const char* kServerSelect = "SELECT ID, AMOUNT, PAID_ON, ACCOUNT, PAYER, FLAT FROM PAYMENTS";

// The ODBC string of a server's demo database as the service script exports it (PREFIX is
// VINDRA_PG_ or VINDRA_MARIADB_), translated as a search translates it, so that the bare loop
// uses the same keys; empty, with the reason printed, when the instance is not there.
std::string ServerOdbc(const std::string& prefix, const std::string& driver) {
  auto variable = [&](const char* suffix) {
    const char* value = std::getenv((prefix + suffix).c_str());
    return std::string(value ? value : "");
  };
  if (const std::string problem = variable("PROBLEM"); !problem.empty() || variable("PORT").empty()) {
    std::fprintf(stderr, "%s: the server is not there: %s\n", prefix.c_str(),
                 problem.empty() ? "run through scripts/bench, which starts it" : problem.c_str());
    return {};
  }
  const std::string odbc = "Driver={" + driver + "};Server=" + variable("HOST") + ";Port=" + variable("PORT") +
                           ";Database=" + variable("DATABASE") + ";UID=" + variable("USER") +
                           ";PWD=" + variable("PASSWORD");
  return TranslateAdoConnectionString(odbc, {}).ConnectionString;
}

bool ServerFillGoal(const std::string& name, const std::string& odbc) {
  if (odbc.empty()) return false;
  TADOData ado;
  tDataSet rows;
  return FillGoals(name, ado, "", "Extended Properties=\"" + odbc + "\"",
                   [&] { return BareOdbcFetch(odbc, kServerSelect); }, rows, kServerSelect);
}

#ifdef __linux__
// The process's resident memory at its peak since the last ResetPeakResident, in bytes.
std::size_t PeakResident() {
  std::FILE* status = std::fopen("/proc/self/status", "r");
  Require(status != nullptr, "reading /proc/self/status");
  char line[256];
  std::size_t kilobytes = 0;
  while (std::fgets(line, sizeof line, status))
    if (std::sscanf(line, "VmHWM: %zu kB", &kilobytes) == 1) break;
  std::fclose(status);
  return kilobytes * 1024;
}
void ResetPeakResident() {
  std::FILE* refs = std::fopen("/proc/self/clear_refs", "w");
  Require(refs != nullptr && std::fputs("5", refs) >= 0, "resetting the peak resident memory");
  std::fclose(refs);
}

// The driver kept a whole result in its own cache unless it fetched through a cursor: what a
// search adds at its peak should be about what its rows hold.
bool ServerMemoryGoal(const std::string& odbc) {
  if (odbc.empty()) return false;
  TADOData ado;
  tDataSet rows;
  ResetPeakResident();
  const std::size_t before = PeakResident();
  const int found = ado.FillDataSet("", "Extended Properties=\"" + odbc + "\"", kServerSelect, "", &rows);
  Require(found == kRows, "memory-postgresql-1m fill rows");
  const double added = static_cast<double>(PeakResident() - before);
  const double held = static_cast<double>(rows.BytesHeld());
  std::printf("memory-postgresql-1m: the search added %.1f MB at its peak, its rows hold %.1f MB\n", added / 1e6,
              held / 1e6);
  return ReportGoal("memory-postgresql-1m", added, held, 1.5);
}
#endif

}  // namespace
}  // namespace vindra::bench

int main(int argc, char** argv) {
  using namespace vindra;
  using namespace vindra::bench;
  benchmark::Initialize(&argc, argv);  // accepts the runner's flags; the goals are timed here
  std::string directory = std::string(VINDRA_BUILD_DIR) + "/bench-data";
  std::string sqlite = SqliteRowsDatabase(directory);
  std::string odbc = "Driver=SQLite3;Database=" + sqlite;
  std::string firebird = FirebirdRowsDatabase();
  bool ok = true;
  const std::string postgresql = ServerOdbc("VINDRA_PG_", "PostgreSQL Unicode");
  const std::string mariadb = ServerOdbc("VINDRA_MARIADB_", "MariaDB Unicode");
#ifdef __linux__
  // First, while the heap has no freed pages that the search could take without growing.
  ok &= ServerMemoryGoal(postgresql);
#endif

  TADOData ado;
  tDataSet odbcRows;
  ok &= FillGoals("fill-odbc", ado, "", "Extended Properties=\"" + odbc + "\"", [&] { return BareOdbcFetch(odbc); },
                  odbcRows);
  ok &= LookupGoal(ado, "Extended Properties=\"" + odbc + "\"");
  TIBData ib;
  tDataSet firebirdRows;
  ok &= FillGoals("fill-firebird", ib, firebird, FirebirdParams(), [&] { return BareFirebirdFetch(firebird); },
                  firebirdRows);
  firebirdRows.Close();
  ok &= ServerFillGoal("fill-postgresql", postgresql);
  ok &= ServerFillGoal("fill-mariadb", mariadb);
  ok &= MemoryGoal(odbcRows);
  ok &= IndexGoal(odbcRows);
  ok &= FilterGoal(odbcRows);
  ok &= AdoptGoal(odbcRows);
  ok &= SourcePaintGoal(odbcRows);
  ok &= ExportGoal(odbcRows, directory);
  return ok ? 0 : 1;
}
