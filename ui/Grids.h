#pragma once
// The data grid: rows of a data set shown in titled columns. The grid reads the data set
// through DataSetView, which the in-memory data set implements.
#include <string>
#include <string_view>
#include <vector>

#include "ui/Controls.h"

namespace vindra::ui {

class DataSetObserver {
 public:
  virtual ~DataSetObserver() = default;
  // Rows, fields or their order changed.
  virtual void DataSetChanged() = 0;
  // The current record moved.
  virtual void CurrentChanged() = 0;
  // The data set is going away: forget it.
  virtual void DataSetDestroyed() = 0;
};

// What a grid needs of a data set. Records are the rows of the current view (after the
// data set's index and filter), numbered from 0.
class DataSetView {
 public:
  virtual ~DataSetView() = default;
  virtual int FieldCount() const = 0;
  virtual std::string FieldName(int field) const = 0;
  virtual std::string FieldLabel(int field) const = 0;
  virtual bool FieldVisible(int field) const = 0;
  virtual int RecordCount() const = 0;
  virtual std::string CellText(int record, int field) const = 0;
  // The same text without copying what the data set holds as text, valid until the data set
  // changes; a text made for the cell (a number's, a date's) is made in `scratch`. Painting
  // reads cells so, as a cell may hold megabytes.
  virtual std::string_view CellTextView(int record, int field, std::string& scratch) const {
    scratch = CellText(record, field);
    return scratch;
  }
  // -1 when the view is empty.
  virtual int CurrentRecord() const = 0;
  virtual void SetCurrentRecord(int record) = 0;
  // Observers are told of changes and, from the data set's destructor, of its end.
  virtual void AddObserver(DataSetObserver& observer) = 0;
  virtual void RemoveObserver(DataSetObserver& observer) = 0;
};

// The sort a column shows, drawn as "+ " or "- " before its title.
enum class SortMark { None, Ascending, Descending };

struct GridColumn {
  int field = 0;
  std::string title;
  int width = 64;
  SortMark sort = SortMark::None;
  // The title as the grid draws it, with the sort's mark in front.
  std::string ShownTitle() const;
};

enum GridOption : unsigned {
  dgTitles = 1, dgIndicator = 2, dgColumnResize = 4, dgColLines = 8, dgRowLines = 16,
  dgEditing = 32, dgRowSelect = 64, dgAlwaysShowSelection = 128
};

enum GridDrawState : unsigned { gdSelected = 1, gdFocused = 2, gdFixed = 4 };

class DataGrid;
using DrawColumnCellEvent =
    std::function<void(DataGrid& sender, Canvas& canvas, const Rect& rect, int column, unsigned state)>;

class DataGrid : public WinControl, private DataSetObserver {
 public:
  DataGrid();
  ~DataGrid() override;
  WindowKind Kind() const override { return WindowKind::DataGrid; }
  std::string ClassName() const override { return "DataGrid"; }

  DataSetView* DataSet() const { return data_; }
  void SetDataSet(DataSetView* data);

  // One column per visible field, in field order; rebuilt when the data set changes (a
  // field's column keeps its width and its sort mark).
  const std::vector<GridColumn>& Columns() const { return columns_; }
  int ColumnCount() const { return static_cast<int>(columns_.size()); }
  void SetColumnWidth(int column, int width);
  // Every column's width at once, with one painting.
  void SetColumnWidths(const std::vector<int>& widths);
  void SetColumnTitle(int column, std::string title);
  // The column shows the sort; every other column shows none (-1: no column does).
  void SetSortMark(int column, SortMark mark);

  unsigned Options() const { return options_; }
  void SetOptions(unsigned options);
  const Font& TitleFont() const { return titleFont_; }
  void SetTitleFont(const Font& f);
  Color FixedColor() const { return fixedColor_; }
  void SetFixedColor(Color c);
  bool ReadOnly() const { return readOnly_; }
  void SetReadOnly(bool on) { readOnly_ = on; }
  // The border: a sunken edge, or a flat line when Flat.
  bool HasBorder() const { return border_; }
  void SetBorder(bool on);
  bool Flat() const { return flat_; }
  void SetFlat(bool on);
  int FrameWidth() const { return WindowFrameWidth(border_, flat_); }
  Rect ClientRect() const override { return InsideFrame(Width(), Height(), FrameWidth()); }
  Point ClientOrigin() const override { return {FrameWidth(), FrameWidth()}; }

  int RowHeight() const;
  int TitleHeight() const;
  int VisibleRowCount() const;
  int TopRecord() const { return topRecord_; }
  void SetTopRecord(int record);
  // The current column, -1 without columns.
  int SelectedColumn() const { return selectedColumn_; }
  void SetSelectedColumn(int column);
  // The current record of the data set, scrolled into view.
  int CurrentRecord() const;
  void MoveTo(int record);
  // The text of a cell of the current record.
  std::string CellText(int record, int column) const;
  // The same without a copy (DataSetView::CellTextView).
  std::string_view CellTextView(int record, int column, std::string& scratch) const;
  Rect CellRect(int visibleRow, int column) const;
  // Cell under a point: {record, column}; -1 parts outside.
  Point CellAtPos(Point p) const;
  // What a painting draws: the columns from the first up to the one that starts beyond the
  // right edge, were the columns as wide as `widths` says; and the records from TopRecord on,
  // as many as fit and one cut off at the bottom.
  int ColumnsDrawn(const std::vector<int>& widths) const;
  int RecordsDrawn() const;

  DrawColumnCellEvent OnDrawColumnCell;
  // The grid's own drawing of a data cell.
  void DefaultDrawColumnCell(Canvas& canvas, const Rect& rect, int column, unsigned state);
  // Which record is being drawn (valid inside OnDrawColumnCell).
  int DrawingRecord() const { return drawingRecord_; }

  void Paint(Canvas& canvas) override;
  void DefaultKeyDown(int& key, ShiftState shift) override;
  void MouseDown(MouseButton button, ShiftState shift, int x, int y) override;
  void MouseMove(ShiftState shift, int x, int y) override;
  void MouseUp(MouseButton button, ShiftState shift, int x, int y) override;
  // Moves the current record three rows a notch, up when turned away from the user, scrolling
  // it into view; without records the wheel does nothing.
  void MouseWheel(int delta, ShiftState shift, Point p) override;

 private:
  void DataSetChanged() override;
  void CurrentChanged() override;
  void DataSetDestroyed() override;
  void RebuildColumns();
  void PaintTitles(Canvas& canvas);
  int ColumnLeft(int column) const;
  int ColumnsOnScreen() const;  // ColumnsDrawn with the columns' own widths
  int ResizeBorderAt(Point p) const;

  DataSetView* data_ = nullptr;
  std::vector<GridColumn> columns_;
  unsigned options_ = dgTitles | dgIndicator | dgColumnResize | dgColLines | dgRowLines | dgEditing;
  Font titleFont_;
  Color fixedColor_ = clBtnFace;
  bool readOnly_ = false;
  bool border_ = true;
  bool flat_ = false;
  int topRecord_ = 0;
  int selectedColumn_ = -1;
  int drawingRecord_ = -1;
  int resizing_ = -1;
  int resizeStartX_ = 0;
  int resizeStartWidth_ = 0;
  int wheelRest_ = 0;  // a part of a notch not yet moved
  std::string cellScratch_;  // a drawn cell's text when the data set makes it
};

}  // namespace vindra::ui
