#include "search/ResultPane.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>
#include <string_view>
#include <utility>

#include "base/AnsiText.h"
#include "base/Clock.h"
#include "base/Failure.h"
#include "base/Files.h"
#include "base/TextList.h"
#include "dbaccess/FilterExpression.h"
#include "search/ResultExport.h"
#include "search/vdrDBView_SubTopic.h"
#include "search/vdrTreePreview.h"
#include "support/uTranslatorStrings.h"
#include "ui/Scaling.h"

namespace vindra {
namespace {

// A column is this much wider than its widest text (at 96 pixels per inch: see SparePixels).
constexpr int kSparePixels = 10;
// Fitting settles in a few rounds; the bound only guards against widths that keep changing.
constexpr int kMaxFitRounds = 16;

std::string_view TrimRight(std::string_view text) {
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

// A fitted column is at most as wide as the screen: no window shows more of it, and a text of
// megabytes would make it millions of pixels wide, beyond the window system's coordinates.
int SparePixels() { return ui::Scaled(kSparePixels); }
int MaxFittedWidth() { return std::max(SparePixels(), ui::ScreenSize().cx); }

// The width a text asks of its column, measured no further than the widest column.
int NeededWidth(ui::Canvas& canvas, std::string_view text) {
  const int spare = SparePixels();
  return canvas.TextWidthUpTo(TrimRight(text), MaxFittedWidth() - spare) + spare;
}

}  // namespace

tResultPane::tResultPane(TfrmDBSubTopic& form)
    : FForm(form), FGridMenu(form.Make<ui::PopupMenu>("pmGrid")) {
  FForm.grGrid.OnKeyDown = [this](ui::Control&, int& key, ui::ShiftState shift) { grGridKeyDown(key, shift); };
  FForm.grGrid.OnTitleClick = [this](ui::DataGrid&, int column) { grGridTitleClick(column); };
  MakeGridMenu();
}

void tResultPane::MakeGridMenu() {
  const std::pair<MessageId, std::function<void()>> items[] = {
      {msgMenuCopyCell, [this] { CopySelectedCell(); }},
      {msgMenuCopyRow, [this] { CopyCurrentRow(); }},
      {msgMenuCopyAll, [this] { CopyShownResult(); }},
      {msgMenuSaveCsv, [this] { SaveShownResult(); }},
      {msgMenuFitColumns, [this] { FitColumnWidths(); }},
  };
  for (const auto& [caption, action] : items)
    FGridMenu.Items().Add(ShownMessage(caption)).OnClick = [action](ui::MenuItem&) { action(); };
  FForm.grGrid.SetPopupMenu(&FGridMenu);
}

// --- A result --------------------------------------------------------------------------------------

void tResultPane::ClearResult() {
  AbandonSave();
  tDataSet& result = FForm.dsGrid;
  result.Close();
  result.SetIndexName("");
  result.SetFiltered(false);
  result.SetFilter("");
}

void tResultPane::ClearTree() {
  ui::TreeView& tree = FForm.tvPreview;
  auto handler = std::move(tree.OnChange);
  tree.OnChange = nullptr;
  tree.Clear();
  tree.OnChange = std::move(handler);
}

void tResultPane::ApplyResultView(const std::string& filterOn, const std::string& viewFields) {
  tDataSet& result = FForm.dsGrid;
  ui::TreeView& tree = FForm.tvPreview;
  result.ShrinkToFit();  // the rows came in blocks: no more come
  ShowSort(0);
  {
    tControlsSuspension suspended(result);
    // The tree's change handler stays detached while its nodes are rebuilt; a tree that is
    // built gets it back when it is finished.
    tree.OnChange = nullptr;
    tree.BeginUpdate();
    int topCount = 0;
    try {
      tree.Clear();
      FTreeLevels.clear();
      FTreeLevels = ReadTreeLevels(filterOn, result);
      ApplyViewFields(viewFields);
      topCount = BuildTreeGroups(tree, result, FTreeLevels);
      result.First();
    } catch (...) {
      // The tree and the grid are finished below whatever failed here; a tree half built
      // shows nothing.
      ReportDroppedFailure("Building the tree preview");
      topCount = 0;
      tree.Clear();
    }
    FinishTree(topCount);
  }
  FForm.PlaceHintBadges();
  FitColumnWidths();
}

void tResultPane::ApplyViewFields(const std::string& viewFields) {
  tDataSet& result = FForm.dsGrid;
  tControlsSuspension suspended(result);
  TextList titles;
  titles.SetCommaText(viewFields);
  for (size_t i = result.FieldCount(); i-- > 0;) {
    tField& field = result.Field(i);
    field.SetVisible(true);
    if (titles.IndexOfName(field.FieldName()) < 0) continue;
    const std::string title = Trim(titles.Value(field.FieldName()));
    field.SetDisplayLabel(title);
    field.SetVisible(!title.empty());
  }
}

void tResultPane::ShowFirstRows(tDataSet& rows, const std::string& viewFields) {
  // The tree groups the whole result and comes with it; meanwhile the grid takes its room,
  // and its focus, which must stay on the form for Escape to reach the search. The grid
  // grows before it has rows to draw, and draws them once, titled.
  if (FForm.tvPreview.Focused()) FForm.FocusGrid();
  FForm.tvPreview.SetVisible(false);
  FForm.PlaceHintBadges();
  {
    tControlsSuspension suspended(FForm.dsGrid);
    FForm.dsGrid.AppendRows(std::move(rows));
    ApplyViewFields(viewFields);
  }
  FitColumnWidths();
}

void tResultPane::SetSearching(bool on) {
  ui::DataGrid& grid = FForm.grGrid;
  // The rows that come can be scrolled and read; what changes the result waits for the end.
  grid.SetReadableWhileLocked(on);
  grid.SetPopupMenu(on ? nullptr : &FGridMenu);
}

bool tResultPane::IsReadingKey(int key) {
  switch (key) {
    case ui::vk::Up: case ui::vk::Down: case ui::vk::Left: case ui::vk::Right:
    case ui::vk::Prior: case ui::vk::Next: case ui::vk::Home: case ui::vk::End:
      return true;
    default:
      return false;
  }
}

void tResultPane::FinishTree(int topCount) {
  ui::TreeView& tree = FForm.tvPreview;
  if (topCount > 0) {
    // Half the room below the parameters; a hidden tree may have kept a top below the
    // splitter's, and it must come back above it.
    tree.SetTop(FForm.pSearch.Top() + FForm.pSearch.Height());
    tree.SetHeight(std::max(0, (FForm.ClientHeight() - FForm.ScrollBox.Height() - FForm.pStatus.Height()) / 2));
    tree.Sort();
    tree.OnChange = [this](ui::TreeView&, ui::TreeNode*) { tvPreviewChange(); };
  }
  tree.SetVisible(topCount > 0);
  tree.EndUpdate();
}

void tResultPane::tvPreviewChange() {
  tDataSet& result = FForm.dsGrid;
  if (!FForm.tvPreview.Visible() || !result.Active()) return;
  // The node's rows exactly: its values compared as the grouping compared them.
  const std::string filter = TreeNodeFilter(FForm.tvPreview.Selected(), FTreeLevels);
  {
    tControlsSuspension suspended(result);
    result.SetFiltered(false);
    result.SetFilterOptions(foCaseInsensitive);
    result.SetFilter(filter);
    result.SetFiltered(!filter.empty());
  }
  FitColumnWidths();
}

// --- Column widths ---------------------------------------------------------------------------------

int tResultPane::WidestCell(ui::Canvas& canvas, int column, const ui::GridLayout& layout) const {
  const ui::DataGrid& grid = FForm.grGrid;
  std::string scratch;
  int widest = 0;
  for (int row = 0; row < layout.recordsDrawn; ++row)
    widest = std::max(widest, NeededWidth(canvas, grid.CellTextView(layout.topRecord + row, column, scratch)));
  return widest;
}

// Each column takes the width of its title or of its widest cell on screen, plus the spare
// pixels, and at most the screen's width. The cells count as the grid paints them while it
// settles: a painting draws the columns from the first one on show up to the first that starts
// beyond the right edge, the grid paints once a round and again each time a column gets its
// width, and the rounds go on until no width changes. A column's cells therefore count once any
// of those paintings reaches it, and a column it never reaches keeps its title's width until
// the next fitting. The widths are worked out from the measured texts, without painting, each
// painting laid out as the grid would lay it out with those widths (the scroll bars they call
// for, and with them the rows that fit); a grid that is not showing paints nothing, so there
// only the titles count.
void tResultPane::FitColumnWidths() {
  ui::DataGrid& grid = FForm.grGrid;
  const std::vector<ui::GridColumn>& columns = grid.Columns();
  const int count = static_cast<int>(columns.size());
  auto measuring = ui::CreateBitmap(1, 1);
  ui::Canvas& canvas = measuring->GetCanvas();

  std::vector<int> widths(count), needed(count);
  canvas.SetFont(grid.TitleFont());
  for (int c = 0; c < count; ++c) {
    widths[c] = columns[c].width;
    needed[c] = NeededWidth(canvas, columns[c].ShownTitle());
  }
  canvas.SetFont(grid.GetFont());
  const bool showing = grid.Showing();
  // The rows each column's cells were counted on: a painting of other rows counts them again.
  std::vector<std::pair<int, int>> counted(count, {-1, 0});
  auto paint = [&] {
    if (!showing) return;
    const ui::GridLayout layout = grid.LayoutFor(widths);
    const std::pair<int, int> rows{layout.topRecord, layout.recordsDrawn};
    if (rows.second == 0) return;
    for (int c = layout.leftColumn; c < layout.columnsEnd; ++c) {
      if (counted[c] == rows) continue;
      counted[c] = rows;
      needed[c] = std::max(needed[c], WidestCell(canvas, c, layout));
    }
  };
  for (int round = 0; round < kMaxFitRounds; ++round) {
    paint();
    bool same = true;
    for (int c = 0; c < count; ++c) {
      same = same && needed[c] == widths[c];
      widths[c] = needed[c];
      paint();
    }
    if (same) break;
  }
  grid.SetColumnWidths(widths);
}

// --- Sorting and the grid's keys -----------------------------------------------------------------

void tResultPane::ShowSort(int field) {
  FSortField = field;
  ui::DataGrid& grid = FForm.grGrid;
  int column = -1;
  for (int c = 0; c < grid.ColumnCount() && field != 0; ++c)
    if (grid.Columns()[c].field + 1 == std::abs(field)) column = c;
  grid.SetSortMark(column, field > 0 ? ui::SortMark::Ascending : ui::SortMark::Descending);
}

void tResultPane::SortByField(int field) {
  tDataSet& result = FForm.dsGrid;
  const size_t index = static_cast<size_t>(std::abs(field)) - 1;
  if (field == 0 || index >= result.FieldCount()) return;
  {
    tControlsSuspension suspended(result);
    result.SetIndexName("");
    if (result.HasIndex("Index")) result.DeleteIndex("Index");
    result.AddIndex({"Index", result.Field(index).FieldName(), field < 0});
    result.SetIndexName("Index");
  }
  ShowSort(field);
  FitColumnWidths();
  NudgeSelectedColumn();
}

void tResultPane::grGridTitleClick(int column) {
  ui::DataGrid& grid = FForm.grGrid;
  if (FForm.Searching() || !FForm.dsGrid.Active() || column < 0 || column >= grid.ColumnCount()) return;
  const int field = grid.Columns()[column].field + 1;
  SortByField(FSortField == field ? -field : field);
}

void tResultPane::NudgeSelectedColumn() {
  ui::DataGrid& grid = FForm.grGrid;
  const int current = grid.SelectedColumn();
  if (grid.ColumnCount() < 2) return;
  const int aside = current <= 0 ? current + 1 : current - 1;
  grid.SetSelectedColumn(aside);
  grid.SetSelectedColumn(std::max(0, current));
}

void tResultPane::CopySelectedCell() {
  ui::DataGrid& grid = FForm.grGrid;
  const int column = grid.SelectedColumn();
  const int record = grid.CurrentRecord();
  if (column < 0 || record < 0) return;
  ui::SetClipboardText(grid.CellText(record, column));
}

void tResultPane::CopyCurrentRow() {
  const int record = FForm.grGrid.CurrentRecord();
  if (record < 0 || !FForm.dsGrid.Active()) return;
  ui::SetClipboardText(TabSeparatedRow(tGridResult(FForm.grGrid), record));
}

void tResultPane::CopyShownResult() {
  if (!FForm.dsGrid.Active()) return;
  const tGridResult shown(FForm.grGrid);
  const std::string text = TabSeparatedText(shown);
  const std::string html = ClipboardHtml(shown);
  ui::SetClipboard({text, html});
}

namespace {

std::string TodayIso() {
  const LocalDateTime now = NowLocal();
  char date[16];
  std::snprintf(date, sizeof date, "%04d-%02d-%02d", now.year, now.month, now.day);
  return date;
}

}  // namespace

void tResultPane::SaveShownResult() {
  if (!FForm.dsGrid.Active() || Saving()) return;
  auto* page = dynamic_cast<ui::TabSheet*>(FForm.Parent());
  const std::optional<std::string> path = ui::CurrentBackend().AskSaveFileName(
      {CsvFileName(page ? page->Caption() : FForm.Caption(), TodayIso()), ShownMessage(msgCsvFiles), "*.csv", "csv"});
  if (!path) return;
  const std::string separator = ui::CurrentBackend().ListSeparator();
  FSave.reset();
  try {
    FSave = std::make_unique<tCsvSave>(
        std::make_unique<tGridResult>(FForm.grGrid), separator.size() == 1 ? separator[0] : ';', *path,
        [this](int percent) { FForm.FGauge->SetPercent(percent); },
        [this](tCsvSave::tEnd end, const std::string& failure) { SaveEnded(end, failure); });
  } catch (const std::exception& e) {  // no thread for the save
    ui::CurrentBackend().ShowErrorMessage(ShownMessageWith(msgSaveFailed, e.what()));
    return;
  }
  FForm.ShowSaving(true);
}

void tResultPane::SaveEnded(tCsvSave::tEnd end, const std::string& failure) {
  FForm.ShowSaving(false);
  if (end == tCsvSave::tEnd::Failed) ui::CurrentBackend().ShowErrorMessage(ShownMessageWith(msgSaveFailed, failure));
}

void tResultPane::StopSave() {
  if (FSave) FSave->Stop();
}

void tResultPane::AbandonSave() {
  if (!Saving()) return;
  FSave.reset();  // waits until the worker reads the rows no more
  FForm.SetInputLocked(FForm.Searching());
}

void tResultPane::grGridKeyDown(int& key, ui::ShiftState shift) {
  ui::DataGrid& grid = FForm.grGrid;
  const ui::ShiftState mods = shift & (ui::ssShift | ui::ssCtrl | ui::ssAlt);
  const bool fieldSelected =
      FForm.dsGrid.Active() && grid.SelectedColumn() >= 0 && grid.SelectedColumn() < grid.ColumnCount();
  const int fieldNumber = fieldSelected ? grid.Columns()[grid.SelectedColumn()].field + 1 : 0;
  switch (key) {
    case ui::vk::Add:
      if (!fieldSelected) return;
      SortByField(fieldNumber);
      key = 0;
      break;
    case ui::vk::Subtract:
      if (!fieldSelected) return;
      SortByField(-fieldNumber);
      key = 0;
      break;
    case 'C':
      if (mods == (ui::ssCtrl | ui::ssShift)) CopyShownResult();
      else if (mods == ui::ssCtrl && fieldSelected) CopySelectedCell();
      else return;
      key = 0;
      break;
    case ui::vk::Insert:  // the other copy key
      if (mods != ui::ssCtrl || !fieldSelected) return;
      CopySelectedCell();
      key = 0;
      break;
    case 'S':
      if (mods != ui::ssCtrl) return;
      SaveShownResult();
      key = 0;
      break;
    case ui::vk::Multiply:
      if (mods != ui::ssCtrl) return;
      FitColumnWidths();
      key = 0;
      break;
    case ui::vk::Return:
      if (OpenDependency()) key = 0;
      break;
    default: break;
  }
}

// --- The dependent topic ---------------------------------------------------------------------------

bool tResultPane::OpenDependency() {
  ISearchFormOwner* owner = FForm.FTopic;
  const tDataSet& result = FForm.dsGrid;
  if (!owner || !result.Active() || result.RecordCount() == 0) return false;
  return owner->RowChosen(result);
}

}  // namespace vindra
