// Speed of the result grid over long texts on the headless backend, against a baseline
// measured in the same run:
//   cell-1mb-paint  a screen of rows of a number and a text of 1 MB: the columns fitted
//                   (FitColumnWidths, which paints the grid with its new widths) and the screen
//                   painted once more, vs the same screen whose texts hold 100 bytes (limit 2.0).
//                   Both screens show the same cells: the text's column is as wide as the
//                   screen or its 100 bytes, and the grid shows no column after it.
// The two sides take turns, so a change in the machine's load meets both alike.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/Goals.h"
#include "plugin/vdrUnits.h"
#include "search/vdrDBView_SubTopic.h"
#include "ui/headless/Headless.h"

namespace vindra::bench {
namespace {

constexpr int kRuns = 31;  // milliseconds each: many runs steady the median
constexpr int kNewColumnWidth = 64;

void Require(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "benchmark setup failed: %s\n", what);
    std::exit(2);
  }
}

// A search form on the screen whose result fills its grid: each row a number and a text of
// `textBytes` bytes.
class tShownResult {
 public:
  tShownResult(ui::HeadlessBackend& backend, size_t textBytes) : backend_(backend), textBytes_(textBytes) {
    form_.SetBounds(0, 0, 1024, 768);
    form_.Show();
    tDataSet filled;
    filled.BeginFill({{"ID", tFieldType::Integer}, {"NAME", tFieldType::Memo}});
    for (int row = 0; row <= form_.grGrid.VisibleRowCount(); ++row) {
      std::string text = "Row " + std::to_string(row) + ": ";
      text.resize(textBytes_, static_cast<char>('a' + row % 26));
      filled.Field(0).Column().AppendNumber(row);
      filled.Field(1).Column().AppendText(text);
      texts_.push_back(std::move(text));
    }
    filled.EndFill();
    form_.dsGrid.Adopt(std::move(filled));
    form_.ApplyResultView("", "");
  }

  int Rows() const { return static_cast<int>(texts_.size()); }
  // The columns as a new result's, before they are fitted.
  void NarrowColumns() { form_.grGrid.SetColumnWidths(std::vector<int>(form_.grGrid.ColumnCount(), kNewColumnWidth)); }
  void FitAndPaint() {
    form_.FitColumnWidths();
    painting_ = backend_.Paint(form_.grGrid);
  }
  // The name's column as wide as its text or the screen, and every row's name drawn from its
  // start.
  void Check() const {
    const ui::DataGrid& grid = form_.grGrid;
    const int charWidth = ui::CurrentBackend().MeasureText(grid.GetFont(), "x").cx;
    const int expected = std::min<int>(ui::ScreenSize().cx, static_cast<int>(textBytes_) * charWidth + 10);
    Require(grid.Columns()[1].width == expected, "the name's column fits its text or the screen");
    int textsDrawn = 0;
    for (const std::string& drawn : painting_->Texts())
      for (const std::string& text : texts_)
        if (drawn.size() > 8 && text.starts_with(drawn)) {
          ++textsDrawn;
          break;
        }
    Require(textsDrawn >= grid.RecordsDrawn(), "every row's name is drawn from its start");
  }

 private:
  ui::HeadlessBackend& backend_;
  size_t textBytes_;
  TfrmDBSubTopic form_;
  std::vector<std::string> texts_;  // of the rows, in order
  std::unique_ptr<ui::RecordingCanvas> painting_;
};

bool CellPaintGoal() {
  ui::HeadlessBackend backend;
  ui::ScopedBackend installed(backend);
  tShownResult megabyte(backend, 1 << 20), small(backend, 100);
  auto side = [](tShownResult& shown) {
    return tSide{[&shown] { shown.NarrowColumns(); }, [&shown] { shown.FitAndPaint(); }, [&shown] { shown.Check(); }};
  };
  const tTurns t = TakeTurns(side(megabyte), side(small), kRuns);
  std::printf("cell-1mb-paint: %d rows fitted and painted with 1 MB texts %.3f ms (processor %.3f ms), "
              "with 100-byte texts %.3f ms (processor %.3f ms)\n",
              megabyte.Rows(), t.measured * 1e3, t.measuredCpu * 1e3, t.baseline * 1e3, t.baselineCpu * 1e3);
  return ReportGoal("cell-1mb-paint", t.measured, t.baseline, 2.0);
}

}  // namespace
}  // namespace vindra::bench

int main(int argc, char** argv) {
  using namespace vindra;
  benchmark::Initialize(&argc, argv);  // accepts the runner's flags; the goal is timed here
  LoadUnits();
  const bool ok = bench::CellPaintGoal();
  UnloadUnits();
  return ok ? 0 : 1;
}
