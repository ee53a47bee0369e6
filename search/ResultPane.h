#pragma once
// The result pane of the search form: the grid over the form's result, with its columns'
// titles, visibility, widths and sort, the keys of the grid (sort, copy, fit, open the
// dependent topic), and the tree preview that groups the rows and filters the grid.
//
// The pane belongs to its form and works on the form's components (grGrid, tvPreview, dsGrid
// and DataSource, named as the language file addresses them).
#include <memory>
#include <string>
#include <vector>

#include "dbaccess/DataSet.h"
#include "search/CsvSave.h"
#include "ui/ComCtrls.h"
#include "ui/Grids.h"
#include "ui/Menus.h"

namespace vindra {

class TfrmDBSubTopic;

class tResultPane {
 public:
  // Takes the grid's keys and measuring; the form's components exist already.
  explicit tResultPane(TfrmDBSubTopic& form);
  tResultPane(const tResultPane&) = delete;
  tResultPane& operator=(const tResultPane&) = delete;

  // Empties the result before a search: closed, in the fetched order, unfiltered.
  void ClearResult();
  // Removes the tree's nodes without telling the grid.
  void ClearTree();
  // Shows a new result: unsorted, the view fields' titles and visibility (comma text of
  // FieldName=Title items; an empty title hides its column), the tree grouped by the levels
  // that `filterOn` names, the badges placed and the columns fitted.
  void ApplyResultView(const std::string& filterOn, const std::string& viewFields);
  // Shows the first rows of a result that is still coming, taken from `rows`: the view
  // fields' titles and visibility, the columns fitted to them, and the grid in the tree's room
  // until the end.
  void ShowFirstRows(tDataSet& rows, const std::string& viewFields);
  // While a search runs the grid can be scrolled and read though its form is locked; sorting,
  // the popup menu and the dependent topic wait for the end.
  void SetSearching(bool on);
  // The keys that only move through the grid, which it takes while a search runs.
  static bool IsReadingKey(int key);
  // Makes each column as wide as its title or the widest of its cells on screen, plus 10
  // pixels, and no wider than the screen (see the definition for which cells count). A cell
  // costs what a screen's width of its text costs, however long it is.
  void FitColumnWidths();
  // Sorts by field |field| (counted from 1, hidden fields included), ascending when positive;
  // the column shows the sort before its title.
  void SortByField(int field);
  // 0 unsorted, +n ascending or -n descending by field n.
  int SortField() const { return FSortField; }
  // Opens the topic's dependent topic with the values of the current row that its
  // DependencyParams name; false when nothing was opened.
  bool OpenDependency();

  // A save of the shown result (Ctrl+S) is under way: the form takes only Escape, which stops
  // it (StopSave).
  bool Saving() const { return FSave && FSave->Running(); }
  void StopSave();

 private:
  void grGridKeyDown(int& key, ui::ShiftState shift);
  // A click on a column's title sorts by it, ascending, or descending when it is sorted
  // ascending already, as numeric-pad + and − do.
  void grGridTitleClick(int column);
  // Titles and visibility of the columns from the view fields (comma text of FieldName=Title
  // items; an empty title hides its column).
  void ApplyViewFields(const std::string& viewFields);
  // Finishes the tree after a result: height, sorted levels, change handler, visibility.
  void FinishTree(int topCount);
  // A chosen node filters the grid to its rows.
  void tvPreviewChange();
  void CopySelectedCell();
  // The current row's cells, tab-separated, without titles.
  void CopyCurrentRow();
  // What the grid shows (the tree's node and the sort applied, hidden columns left out), with
  // a line of titles: tab-separated text and an HTML table on the clipboard (Ctrl+Shift+C).
  void CopyShownResult();
  // The same as a CSV file where the user chooses (Ctrl+S): UTF-8 with a byte-order mark, the
  // desktop's list separator, an existing file replaced only by a complete one. The file is
  // made beside the window (tCsvSave) while the form is locked and the gauge shows how far.
  void SaveShownResult();
  void SaveEnded(tCsvSave::tEnd end, const std::string& failure);
  // Ends a save at once, for a result about to change, and unlocks the form; nothing more is
  // heard of it.
  void AbandonSave();
  // The grid's popup menu, on the right button (the menu keys are the main window's).
  void MakeGridMenu();
  // One step aside and back, so that the grid shows the current cell anew.
  void NudgeSelectedColumn();
  void ShowSort(int field);
  // The widest text of column `column` among the cells a painting laid out as `layout` draws,
  // plus the spare pixels; no more than a fitted column's width.
  int WidestCell(ui::Canvas& canvas, int column, const ui::GridLayout& layout) const;

  TfrmDBSubTopic& FForm;
  ui::PopupMenu& FGridMenu;
  std::vector<std::string> FTreeLevels;
  int FSortField = 0;
  std::unique_ptr<tCsvSave> FSave;
};

}  // namespace vindra
