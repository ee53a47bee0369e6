// Speed of the toolkit's model on the headless backend: painting a screen of a huge virtual
// list or grid costs what painting a small one does; filling and sorting a big tree stays
// near the cost of sorting its texts.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "base/AnsiText.h"
#include "bench/support/Goals.h"
#include "ui/ComCtrls.h"
#include "ui/Forms.h"
#include "ui/Grids.h"
#include "ui/headless/Headless.h"

namespace vindra::ui {
namespace {

// Records made up on demand: a million rows cost no memory.
class GeneratedRows : public DataSetView {
 public:
  explicit GeneratedRows(int count) : count_(count) {}
  int FieldCount() const override { return 4; }
  std::string FieldName(int f) const override {
    std::string name = "F";  // built by appending: GCC 12 warns wrongly about "F" + text
    return name += std::to_string(f);
  }
  std::string FieldLabel(int f) const override { return "Field " + std::to_string(f); }
  bool FieldVisible(int) const override { return true; }
  int RecordCount() const override { return count_; }
  std::string CellText(int r, int f) const override { return "cell " + std::to_string(r) + "/" + std::to_string(f); }
  int CurrentRecord() const override { return current_; }
  void SetCurrentRecord(int r) override { current_ = r; }
  // Observers are dropped, so a change of the current record is announced to nobody;
  // GridPaintSeconds therefore sets the grid's top record itself.
  void AddObserver(DataSetObserver&) override {}
  void RemoveObserver(DataSetObserver&) override {}

 private:
  int count_;
  int current_ = 0;
};

// Members are built from top to bottom and destroyed in reverse, so the form is made after the
// backend is installed and is gone before either of the two above it. Keep this order.
struct Screen {
  HeadlessBackend backend;
  ScopedBackend installed{backend};
  Form form;
  Screen() { form.SetBounds(0, 0, 1024, 768); }
};

// At most 35 rows of 20 pixels fit into the height of 700, whatever `count` is, so the times for
// 100 and 1,000,000 items should be close. Filling in the set-up stays outside the timed call.
double ListPaintSeconds(int count) {
  Screen screen;
  ListBox& list = screen.form.Make<ListBox>("lb");
  list.SetParent(&screen.form);
  list.SetBounds(0, 0, 800, 700);
  list.SetStyle(ListBoxStyle::VirtualOwnerDraw);
  list.SetItemHeight(20);
  list.OnData = [](ListBox&, int i, std::string& text) { text = "item " + std::to_string(i); };
  list.OnDrawItem = [](ListBox& lb, Canvas& canvas, int i, const Rect& r, unsigned) {
    canvas.FillRect(r);
    canvas.TextAt(r.left + 2, r.top + 2, lb.ItemText(i));
  };
  list.SetCount(count);
  list.SetItemIndex(count / 2);
  return bench::MedianSeconds([&] { benchmark::DoNotOptimize(screen.backend.Paint(list)); }, 31);
}

double GridPaintSeconds(int count) {
  GeneratedRows rows(count);  // outlives the grid, which lets go of it as it goes
  Screen screen;
  DataGrid& grid = screen.form.Make<DataGrid>("grid");
  grid.SetParent(&screen.form);
  grid.SetBounds(0, 0, 1000, 700);
  grid.SetDataSet(&rows);
  rows.SetCurrentRecord(count / 2);
  // Both sizes are painted from their middle, record 50 of 100 or 500,000 of 1,000,000, so that
  // reaching a far record is part of what is compared.
  grid.SetTopRecord(count / 2);
  return bench::MedianSeconds([&] { benchmark::DoNotOptimize(screen.backend.Paint(grid)); }, 31);
}

// The fixed seed gives the same texts on each run, and unsigned overflow simply wraps. The shift
// drops the low bits, which repeat soonest in such a generator. With a 32-bit unsigned, the first
// x is 3554416254, which gives 13884438 after the shift and "Node 884438". Numbers can repeat.
std::vector<std::string> TreeTexts() {
  std::vector<std::string> texts;
  unsigned x = 12345;
  for (int i = 0; i < 100000; ++i) {
    x = x * 1103515245u + 12345u;
    texts.push_back("Node " + std::to_string((x >> 8) % 1000000));
  }
  return texts;
}

// 100 groups of 999 leaves and the groups themselves: 100,000 nodes.
double TreeFillSeconds(const std::vector<std::string>& texts) {
  Screen screen;
  TreeView& tree = screen.form.Make<TreeView>("tv");
  tree.SetParent(&screen.form);
  return bench::MedianSeconds(
      [&] {
        tree.BeginUpdate();
        // Clearing belongs to the timed work: each call must start from an empty tree, not from
        // the nodes of the call before.
        tree.Clear();
        size_t next = 0;
        for (int g = 0; g < 100; ++g) {
          // Group g takes text g * 1000 and its leaves the 999 after it, so the loops use up
          // exactly the 100,000 texts; the index is not checked against a shorter list.
          TreeNode& group = tree.AddChild(nullptr, texts[next++]);
          for (int leaf = 0; leaf < 999; ++leaf) tree.AddChild(&group, texts[next++]);
        }
        tree.Sort();
        tree.EndUpdate();
      },
      7);
}

double SortSeconds(const std::vector<std::string>& texts) {
  return bench::MedianSeconds(
      [&] {
        // A fresh copy for each call keeps the input unsorted; sorting in place would hand later
        // calls sorted texts. The copying counts towards the baseline.
        std::vector<std::string> copy = texts;
        std::sort(copy.begin(), copy.end(), [](const std::string& a, const std::string& b) { return CompareText(a, b) < 0; });
        benchmark::DoNotOptimize(copy.data());
      },
      7);
}

void BM_ListPaint1M(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(ListPaintSeconds(1000000));
}
// One iteration already builds a screen and paints 32 times, warm-up included, so the time the
// library shows covers all that and not a single paint.
BENCHMARK(BM_ListPaint1M)->Iterations(1);

}  // namespace
}  // namespace vindra::ui

int main(int argc, char** argv) {
  using namespace vindra;
  ::benchmark::Initialize(&argc, argv);
  ::benchmark::RunSpecifiedBenchmarks();
  bool ok = true;
  // `&=` does not short-circuit, so the later goals are still measured and printed after one is
  // missed. The two timings may run in either order, which is harmless to the ratio's meaning as
  // each builds its own screen.
  ok &= bench::ReportGoal("listbox-paint-1m", ui::ListPaintSeconds(1000000), ui::ListPaintSeconds(100), 1.5);
  ok &= bench::ReportGoal("grid-paint-1m", ui::GridPaintSeconds(1000000), ui::GridPaintSeconds(100), 1.5);
  std::vector<std::string> texts = ui::TreeTexts();
  ok &= bench::ReportGoal("tree-fill", ui::TreeFillSeconds(texts), ui::SortSeconds(texts), 3.0);
  return ok ? 0 : 1;
}
