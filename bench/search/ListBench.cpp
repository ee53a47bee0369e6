// Speed of a list field of a hundred thousand choices on the headless backend, against bare
// baselines measured in the same run:
//   selector-100k   the drop-down list's Refill with a two-character filter, the first screen
//                   of rows drawn on the recording canvas, vs one plain pass of
//                   std::string::find over the same texts collecting the matching positions;
//   keystroke-100k  one character typed into the list field until its list is drawn again
//                   (the field's change handler, the refill, the drawing) vs Refill alone;
//   open-1000-fields-headless  a topic of 1,000 list fields shown vs ten showings of one of
//                   100 (opening is linear in the number of fields; FieldsTiming times the
//                   same under wine).
// Each goal's two sides take turns, so a change in the machine's load meets both alike.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/AnsiText.h"
#include "base/Paths.h"
#include "bench/support/Goals.h"
#include "db/vdrDBView.h"
#include "engine/vdrEngine.h"
#include "plugin/vdrUnits.h"
#include "search/vdrDBView_SubTopic.h"
#include "ui/headless/Headless.h"
#include "windows/vdrMainWnd.h"

namespace vindra::bench {
namespace {

constexpr int kItems = 100000;
constexpr int kRuns = 31;  // a few milliseconds each: many runs steady the median
const char* kTopic = "List.dsc";
const char* kFilter = "12";

void Require(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "benchmark setup failed: %s\n", what);
    std::exit(2);
  }
}

// The texts of the choices: names like the rows of a directory, in no order.
std::string ItemText(int i) { return "Name " + std::to_string((static_cast<long long>(i) * 7919) % 100003); }

tListItems MakeItems() {
  tListItems items;
  items.reserve(kItems);
  for (int i = 0; i < kItems; ++i) {
    std::string text = ItemText(i);
    std::string upper = AnsiUpperCase(text);
    items.push_back({std::move(text), i, {}, std::move(upper)});
  }
  return items;
}

// The selector's last painting shows the first screen of the rows it lists: each row's runs
// of text (the parts before, at and after the match) make the item's text.
void CheckFirstScreenDrawn(ui::HeadlessBackend& backend, TfrmDDSelector& selector, const tListItems& items) {
  const ui::RecordingCanvas* painting = backend.LastPainting(selector.lb);
  Require(painting != nullptr, "the list was drawn");
  const int rows = std::min<int>(selector.lb.VisibleRows(), static_cast<int>(selector.Shown().size()));
  Require(rows > 1, "the filter matches a screen of items");
  std::vector<std::string> drawn(rows);
  for (const ui::DrawOp* op : painting->OpsOf(ui::DrawOp::Text))
    if (op->at.y % selector.lb.ItemHeight() == 0 && op->at.y / selector.lb.ItemHeight() < rows)
      drawn[op->at.y / selector.lb.ItemHeight()] += op->text;
  for (int row = 0; row < rows; ++row)
    Require(drawn[row] == items[selector.Shown()[row]].text, "the painting shows the first screen of rows");
}

bool SelectorGoal() {
  ui::HeadlessBackend backend;
  ui::ScopedBackend installed(backend);
  const tListItems items = MakeItems();
  // The list matches without regard to letter case, on texts it holds in capitals: so does the pass.
  std::vector<std::string> texts;
  for (const tListItem& item : items) texts.push_back(item.upperText);
  const std::string filter = AnsiUpperCase(kFilter);
  TfrmDDSelector selector;
  selector.SetSource(&items);
  selector.ShowFor(nullptr);
  selector.SetFilter(kFilter);
  size_t expected = 0;
  for (const std::string& text : texts) expected += text.find(filter) != std::string::npos;

  std::vector<int> positions;
  tSide refill{nullptr, [&] { selector.Refill(); },
               [&] {
                 Require(selector.Shown().size() == expected, "the list shows the matching items");
                 CheckFirstScreenDrawn(backend, selector, items);
               }};
  tSide find{[&] { positions.clear(); },
             [&] {
               for (size_t i = 0; i < texts.size(); ++i)
                 if (texts[i].find(filter) != std::string::npos) positions.push_back(static_cast<int>(i));
             },
             [&] { Require(positions.size() == expected, "the pass finds the matching texts"); }};
  const tTurns t = TakeTurns(refill, find, kRuns);
  std::printf("selector-100k: Refill with \"%s\" and the first screen drawn %.3f ms (%zu of %d items), "
              "std::string::find pass %.3f ms\n",
              kFilter, t.measured * 1e3, expected, kItems, t.baseline * 1e3);
  return ReportGoal("selector-100k", t.measured, t.baseline, 1.5);
}

// The plug-in's units on the headless backend with one topic whose only parameter is a list
// field of a hundred thousand fixed choices, shown and focused as the user would find it.
class tShownList {
 public:
  explicit tShownList(const std::string& folder) : folder_(folder) {
    std::filesystem::create_directories(folder_);
    std::string list;
    for (int i = 0; i < kItems; ++i) {
      if (i > 0) list += ',';
      // Each item quoted whole, as its text holds a blank.
      list += '"';
      list += std::to_string(i);
      list += '=';
      list += ItemText(i);
      list += '"';
    }
    std::ofstream(folder_ + "/Vindra.ini", std::ios::binary)
        << "[" << kTopic << "]\r\nBaseType=ADO\r\nConnect=None\r\nTitle=List\r\nSQL1=select 1\r\n"
        << "Param1.Title=Name\r\nParam1.CharCase=0\r\nParam1.List=" << list << "\r\n"
        << "[None]\r\nDriver=SQLite3\r\nDatabase=" << folder_ << "/none.db\r\n"
        << "[Form]\r\nTop=0\r\nLeft=0\r\nHeight=600\r\nWidth=800\r\n";
    LoadUnits();
    OverrideHostExecutablePath(folder_ + "/host");
    OverrideOwnModulePath(folder_ + "/Vindra.dll");
    engine_ = std::make_unique<tVindraEngine>(folder_ + "/Vindra.ini");
    engine_->ShowTopic(kTopic);
    auto* view = dynamic_cast<TViewDBWindow*>(MainWindowOf(engine_.get())->ClientForm());
    Require(view && view->pcTopics.ActivePage(), "the topic shows no search form");
    form_ = TViewDBWindow::FormOf(*view->pcTopics.ActivePage());
    field_ = form_ ? dynamic_cast<TEditList*>(form_->FindComponent("Param1")) : nullptr;
    Require(field_ && field_->Items().size() == static_cast<size_t>(kItems), "the list field holds every choice");
    Require(field_->Focused(), "the list field has the focus");
  }
  ~tShownList() {
    engine_.reset();
    UnloadUnits();
    ClearPathOverrides();
  }

  ui::HeadlessBackend& Backend() { return backend_; }
  TfrmDBSubTopic& Form() { return *form_; }
  TEditList& Field() { return *field_; }
  ui::Form& Window() { return *MainWindowOf(engine_.get()); }

 private:
  std::string folder_;
  ui::HeadlessBackend backend_;
  ui::ScopedBackend scoped_{backend_};
  std::unique_ptr<tVindraEngine> engine_;
  TfrmDBSubTopic* form_ = nullptr;
  TEditList* field_ = nullptr;
};

bool KeystrokeGoal(const std::string& folder) {
  tShownList shown(folder);
  TEditList& field = shown.Field();
  TfrmDDSelector& selector = shown.Form().Selector();
  const tListItems& items = field.Items();
  size_t expected = 0;
  for (const tListItem& item : items) expected += item.upperText.find(AnsiUpperCase(kFilter)) != std::string::npos;

  // The field holds the first character; the second one is typed.
  tSide keystroke{[&] {
                    field.SetText(std::string(1, kFilter[0]));
                    field.SetSelection(1);
                  },
                  [&] { shown.Backend().TypeText(shown.Window(), std::string(1, kFilter[1])); },
                  [&] {
                    Require(field.Text() == kFilter && field.IsDroppedDown(), "the typed text filters the open list");
                    Require(selector.Shown().size() == expected, "the list shows the matching items");
                    CheckFirstScreenDrawn(shown.Backend(), selector, items);
                  }};
  tSide refill{[&] { Require(selector.Filter() == kFilter && selector.Visible(), "the list is open, filtered"); },
               [&] { selector.Refill(); },
               [&] { Require(selector.Shown().size() == expected, "the refill shows the matching items"); }};
  const tTurns t = TakeTurns(keystroke, refill, kRuns);
  std::printf("keystroke-100k: a character typed until the list is drawn %.3f ms, Refill alone %.3f ms\n",
              t.measured * 1e3, t.baseline * 1e3);
  return ReportGoal("keystroke-100k", t.measured, t.baseline, 1.2);
}

// The plug-in's units on the headless backend with topics of 1, 100 and 1,000 list fields of
// three fixed choices each.
class tFieldTopics {
 public:
  explicit tFieldTopics(const std::string& folder) {
    std::filesystem::create_directories(folder);
    std::ofstream out(folder + "/Vindra.ini", std::ios::binary);
    for (int fields : {1, 100, 1000}) {
      out << "[" << Topic(fields) << "]\r\nBaseType=ADO\r\nTitle=Fields\r\nSQL1=select 1\r\n";
      for (int n = 1; n <= fields; ++n)
        out << "Param" << n << ".Title=Field " << n << "\r\nParam" << n << ".List=1=One,2=Two,3=Three\r\n";
    }
    out << "[Form]\r\nTop=0\r\nLeft=0\r\nHeight=600\r\nWidth=800\r\n";
    out.close();
    LoadUnits();
    OverrideHostExecutablePath(folder + "/host");
    OverrideOwnModulePath(folder + "/Vindra.dll");
    engine_ = std::make_unique<tVindraEngine>(folder + "/Vindra.ini");
  }
  ~tFieldTopics() {
    engine_.reset();
    UnloadUnits();
    ClearPathOverrides();
  }
  static std::string Topic(int fields) { return "Fields" + std::to_string(fields) + ".dsc"; }
  // Shows the topic of `fields` fields, which closes the one shown before.
  void Show(int fields) { engine_->ShowTopic(Topic(fields)); }
  // Whether the form shown holds exactly `fields` fields.
  bool Shows(int fields) {
    auto* view = dynamic_cast<TViewDBWindow*>(MainWindowOf(engine_.get())->ClientForm());
    TfrmDBSubTopic* form = view && view->pcTopics.ActivePage() ? TViewDBWindow::FormOf(*view->pcTopics.ActivePage())
                                                                : nullptr;
    return form && form->FindComponent("Param" + std::to_string(fields)) &&
           !form->FindComponent("Param" + std::to_string(fields + 1));
  }

 private:
  ui::HeadlessBackend backend_;
  ui::ScopedBackend scoped_{backend_};
  std::unique_ptr<tVindraEngine> engine_;
};

bool OpenFieldsGoal(const std::string& folder) {
  constexpr int kTurns = 5;
  tFieldTopics topics(folder);
  // Each opening is timed alone; the topic of one field closes the form before the next.
  auto open = [&](int fields) {
    const double seconds = Seconds([&] { topics.Show(fields); });
    Require(topics.Shows(fields), "the topic shows all its fields");
    topics.Show(1);
    return seconds;
  };
  open(1000);
  open(100);
  std::vector<double> many, fewer;
  for (int turn = 0; turn < kTurns; ++turn) {
    many.push_back(open(1000));
    double ten = 0;
    for (int i = 0; i < 10; ++i) ten += open(100);
    fewer.push_back(ten);
  }
  std::sort(many.begin(), many.end());
  std::sort(fewer.begin(), fewer.end());
  const double measured = many[kTurns / 2], baseline = fewer[kTurns / 2];
  std::printf("open-1000-fields-headless: 1,000 fields shown in %.1f ms, 100 fields 10 times in %.1f ms\n",
              measured * 1e3, baseline * 1e3);
  return ReportGoal("open-1000-fields-headless", measured, baseline, 1.5);
}

}  // namespace
}  // namespace vindra::bench

int main(int argc, char** argv) {
  using namespace vindra::bench;
  benchmark::Initialize(&argc, argv);  // accepts the runner's flags; the goals are timed here
  std::printf("list_bench: every thread on processor %d\n", PinToThisProcessor());
  bool ok = SelectorGoal();
  ok &= KeystrokeGoal(std::string(VINDRA_BUILD_DIR) + "/bench-data/list-plugin");
  ok &= OpenFieldsGoal(std::string(VINDRA_BUILD_DIR) + "/bench-data/fields-plugin");
  return ok ? 0 : 1;
}
