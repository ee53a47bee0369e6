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
  // How the field's cells are aligned: numbers to the right, as a grid shows them.
  virtual Alignment FieldAlignment(int field) const { return Alignment::Left; }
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
  Alignment alignment = Alignment::Left;  // of the cells; titles stand at the left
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
using TitleClickEvent = std::function<void(DataGrid& sender, int column)>;

// What a painting of the grid shows with given column widths: the scroll bars that show, the
// client area they leave, the first record and column drawn (the scroll positions within their
// ranges) and how many of each a painting draws.
struct GridLayout {
  bool vertBar = false;
  bool horzBar = false;
  Rect client;            // inside the border, less the scroll bars
  int wholeRows = 1;      // rows that fit whole below the titles, at least 1
  int topRecord = 0;      // the first record drawn
  int maxTopRecord = 0;   // the last page's first record
  int leftColumn = 0;     // the first column drawn
  int maxLeftColumn = 0;  // the first column from which the last one shows whole (the last one when none does)
  int columnsEnd = 0;     // one past the last column drawn: those from leftColumn that start left of the edge
  int recordsDrawn = 0;   // from topRecord: the rows that fit whole and one cut off at the bottom
};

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
  // Inside the border, less the scroll bars that show.
  Rect ClientRect() const override { return Layout().client; }
  Point ClientOrigin() const override { return {FrameWidth(), FrameWidth()}; }

  int RowHeight() const;
  int TitleHeight() const;

  // --- Scrolling. Rows scroll by records, columns by whole columns (the indicator column
  // stays). A vertical scroll bar shows when the records do not all fit whole, a horizontal one
  // when two or more columns do not. The current cell is always on show: moving it scrolls it into
  // view, and scrolling moves it to the nearest cell on show when it would leave the view.
  GridLayout Layout() const;
  // The layout were the columns as wide as `widths` says (a fitting works out what a painting
  // with new widths would draw).
  GridLayout LayoutFor(const std::vector<int>& widths) const;
  bool VertScrollBarShown() const { return Layout().vertBar; }
  bool HorzScrollBarShown() const { return Layout().horzBar; }
  // Rows that fit whole, at least 1.
  int VisibleRowCount() const { return Layout().wholeRows; }
  int TopRecord() const { return Layout().topRecord; }
  void SetTopRecord(int record);
  int LeftColumn() const { return Layout().leftColumn; }
  void SetLeftColumn(int column);
  // The columns from LeftColumn that show whole, at least 1 when there are columns.
  int WholeColumnsShown() const;
  // The current column, -1 without columns; setting it scrolls it into view.
  int SelectedColumn() const { return selectedColumn_; }
  void SetSelectedColumn(int column);
  // The current record of the data set, scrolled into view.
  int CurrentRecord() const;
  void MoveTo(int record);
  // The text of a cell of the current record.
  std::string CellText(int record, int column) const;
  // The same without a copy (DataSetView::CellTextView).
  std::string_view CellTextView(int record, int column, std::string& scratch) const;
  // A cell's rectangle on the visible row (counted from TopRecord) of a column on show.
  Rect CellRect(int visibleRow, int column) const;
  // Cell under a point: {record, column}; -1 parts outside. The title row has no record.
  Point CellAtPos(Point p) const;
  // The records a painting draws from TopRecord on: as many as fit and one cut off at the bottom.
  int RecordsDrawn() const { return Layout().recordsDrawn; }

  DrawColumnCellEvent OnDrawColumnCell;
  // The grid's own drawing of a data cell: the cell's text on one line as the column aligns
  // it, 2 px in from the cell's left and right edges, clipped there.
  void DefaultDrawColumnCell(Canvas& canvas, const Rect& rect, int column, unsigned state);
  // A press and release on the same column's title (not on its border, which resizes it).
  TitleClickEvent OnTitleClick;
  // Which record is being drawn (valid inside OnDrawColumnCell).
  int DrawingRecord() const { return drawingRecord_; }

  void Paint(Canvas& canvas) override;
  // The title font scales with the grid's own.
  void ChangeScale(int multiplier, int divisor) override;
  void DefaultKeyDown(int& key, ShiftState shift) override;
  void MouseDown(MouseButton button, ShiftState shift, int x, int y) override;
  void MouseMove(ShiftState shift, int x, int y) override;
  void MouseUp(MouseButton button, ShiftState shift, int x, int y) override;
  // Moves the current record three rows a notch, up when turned away from the user, scrolling
  // it into view; without records the wheel does nothing.
  void MouseWheel(int delta, ShiftState shift, Point p) override;

 protected:
  void FontChanged() override;
  // A grid made smaller keeps its current cell on show.
  void BoundsChanged(const Rect& old) override;

 private:
  // A row of text in `font`: the font, its padding and the line below it.
  int LineHeight(const Font& font) const;
  void DataSetChanged() override;
  void CurrentChanged() override;
  void DataSetDestroyed() override;
  void RebuildColumns();
  // Scroll state, bars and drawing are out of date: the window follows and the grid repaints.
  void Changed();
  std::vector<int> ColumnWidths() const;
  int RecordCountOrZero() const { return data_ ? data_->RecordCount() : 0; }
  int IndicatorWidth() const;
  int ColumnLineWidth() const;
  // The left edge of a column on show in a layout; columns left of the first drawn lie left
  // of the data area.
  int ColumnLeft(const GridLayout& layout, int column) const;
  void ScrollCurrentRecordIntoView();
  void ScrollSelectedColumnIntoView();
  void PaintTitles(Canvas& canvas, const GridLayout& layout);
  void PaintLines(Canvas& canvas, const GridLayout& layout);
  int ResizeBorderAt(Point p) const;
  int TitleAt(Point p) const;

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
  int leftColumn_ = 0;
  int resizing_ = -1;
  int pressedTitle_ = -1;  // the column whose title the left button went down on
  int resizeStartX_ = 0;
  int resizeStartWidth_ = 0;
  int wheelRest_ = 0;  // a part of a notch not yet moved
  std::string cellScratch_;  // a drawn cell's text when the data set makes it
};

}  // namespace vindra::ui
