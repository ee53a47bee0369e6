#include "ui/Grids.h"

#include <algorithm>

namespace vindra::ui {
namespace {
constexpr int kIndicatorWidth = 11;
constexpr int kDefaultColumnWidth = 64;
}  // namespace

std::string GridColumn::ShownTitle() const {
  switch (sort) {
    case SortMark::Ascending: return "+ " + title;
    case SortMark::Descending: return "- " + title;
    case SortMark::None: break;
  }
  return title;
}

DataGrid::DataGrid() {
  SetBounds(0, 0, 320, 120);
  SetColor(clWindow);
  SetTabStop(true);
}

DataGrid::~DataGrid() {
  if (data_) data_->RemoveObserver(*this);
}

void DataGrid::SetDataSet(DataSetView* data) {
  if (data == data_) return;
  if (data_) data_->RemoveObserver(*this);
  data_ = data;
  if (data_) data_->AddObserver(*this);
  topRecord_ = 0;
  RebuildColumns();
  Repaint();
}

void DataGrid::RebuildColumns() {
  std::vector<GridColumn> old = std::move(columns_);
  columns_.clear();
  if (data_) {
    for (int f = 0; f < data_->FieldCount(); ++f) {
      if (!data_->FieldVisible(f)) continue;
      // A field that had a column keeps its width and its sort mark.
      GridColumn column{f, data_->FieldLabel(f), kDefaultColumnWidth};
      for (const GridColumn& c : old)
        if (c.field == f) column.width = c.width, column.sort = c.sort;
      columns_.push_back(std::move(column));
    }
  }
  if (columns_.empty()) selectedColumn_ = -1;
  else selectedColumn_ = std::clamp(selectedColumn_, 0, ColumnCount() - 1);
}

void DataGrid::DataSetChanged() {
  RebuildColumns();
  int count = data_ ? data_->RecordCount() : 0;
  topRecord_ = std::clamp(topRecord_, 0, std::max(0, count - 1));
  Repaint();
}

void DataGrid::CurrentChanged() {
  int current = CurrentRecord();
  if (current >= 0) {
    if (current < topRecord_) topRecord_ = current;
    else if (current >= topRecord_ + VisibleRowCount()) topRecord_ = current - VisibleRowCount() + 1;
  }
  Repaint();
}

void DataGrid::DataSetDestroyed() {
  data_ = nullptr;
  RebuildColumns();
  Repaint();
}

void DataGrid::SetColumnWidth(int column, int width) {
  columns_.at(column).width = std::max(0, width);
  Repaint();
}

void DataGrid::SetColumnWidths(const std::vector<int>& widths) {
  for (size_t c = 0; c < widths.size() && c < columns_.size(); ++c) columns_[c].width = std::max(0, widths[c]);
  Repaint();
}

void DataGrid::SetSortMark(int column, SortMark mark) {
  for (int c = 0; c < ColumnCount(); ++c) columns_[c].sort = c == column ? mark : SortMark::None;
  Repaint();
}

void DataGrid::SetColumnTitle(int column, std::string title) {
  columns_.at(column).title = std::move(title);
  Repaint();
}

void DataGrid::SetOptions(unsigned options) {
  options_ = options;
  Repaint();
}

void DataGrid::SetTitleFont(const Font& f) {
  titleFont_ = f;
  Repaint();
}

void DataGrid::SetFixedColor(Color c) {
  fixedColor_ = c;
  Repaint();
}

void DataGrid::SetBorder(bool on) {
  if (on == border_) return;
  border_ = on;
  Notify(Change::Style);
}

void DataGrid::SetFlat(bool on) {
  if (on == flat_) return;
  flat_ = on;
  Notify(Change::Style);
}

int DataGrid::RowHeight() const { return GetFont().PixelHeight() + 4 + ((options_ & dgRowLines) ? 1 : 0); }

int DataGrid::TitleHeight() const {
  return (options_ & dgTitles) ? titleFont_.PixelHeight() + 4 + ((options_ & dgRowLines) ? 1 : 0) : 0;
}

int DataGrid::VisibleRowCount() const { return std::max(1, (ClientHeight() - TitleHeight()) / RowHeight()); }

void DataGrid::SetTopRecord(int record) {
  int count = data_ ? data_->RecordCount() : 0;
  topRecord_ = std::clamp(record, 0, std::max(0, count - VisibleRowCount()));
  Repaint();
}

void DataGrid::SetSelectedColumn(int column) {
  if (columns_.empty()) return;
  selectedColumn_ = std::clamp(column, 0, ColumnCount() - 1);
  Repaint();
}

int DataGrid::CurrentRecord() const { return data_ ? data_->CurrentRecord() : -1; }

void DataGrid::MoveTo(int record) {
  if (!data_ || data_->RecordCount() == 0) return;
  data_->SetCurrentRecord(std::clamp(record, 0, data_->RecordCount() - 1));
}

std::string DataGrid::CellText(int record, int column) const {
  if (!data_ || column < 0 || column >= ColumnCount() || record < 0 || record >= data_->RecordCount()) return {};
  return data_->CellText(record, columns_[column].field);
}

std::string_view DataGrid::CellTextView(int record, int column, std::string& scratch) const {
  if (!data_ || column < 0 || column >= ColumnCount() || record < 0 || record >= data_->RecordCount()) return {};
  return data_->CellTextView(record, columns_[column].field, scratch);
}

int DataGrid::ColumnsDrawn(const std::vector<int>& widths) const {
  int x = (options_ & dgIndicator) ? kIndicatorWidth + 1 : 0;
  const int count = static_cast<int>(widths.size());
  for (int c = 0; c < count; ++c) {
    if (x >= ClientWidth()) return c;
    x += widths[c] + ((options_ & dgColLines) ? 1 : 0);
  }
  return count;
}

int DataGrid::ColumnsOnScreen() const {
  std::vector<int> widths;
  widths.reserve(columns_.size());
  for (const GridColumn& c : columns_) widths.push_back(c.width);
  return ColumnsDrawn(widths);
}

int DataGrid::RecordsDrawn() const {
  const int count = data_ ? data_->RecordCount() : 0;
  return std::max(0, std::min(count - topRecord_, VisibleRowCount() + 1));
}

int DataGrid::ColumnLeft(int column) const {
  int x = (options_ & dgIndicator) ? kIndicatorWidth + 1 : 0;
  for (int c = 0; c < column; ++c) x += columns_[c].width + ((options_ & dgColLines) ? 1 : 0);
  return x;
}

Rect DataGrid::CellRect(int visibleRow, int column) const {
  int left = ColumnLeft(column);
  int top = TitleHeight() + visibleRow * RowHeight();
  int lineH = (options_ & dgRowLines) ? 1 : 0;
  return {left, top, left + columns_.at(column).width, top + RowHeight() - lineH};
}

Point DataGrid::CellAtPos(Point p) const {
  int column = -1;
  for (int c = 0; c < ColumnCount(); ++c) {
    int left = ColumnLeft(c);
    if (p.x >= left && p.x < left + columns_[c].width + ((options_ & dgColLines) ? 1 : 0)) column = c;
  }
  int record = -1;
  if (p.y >= TitleHeight() && data_) {
    int r = topRecord_ + (p.y - TitleHeight()) / RowHeight();
    if (r < data_->RecordCount()) record = r;
  }
  return {record, column};
}

void DataGrid::DefaultDrawColumnCell(Canvas& canvas, const Rect& rect, int column, unsigned state) {
  canvas.FillRect(rect);
  // The text as it is, on one line; the canvas draws only the part inside the cell.
  canvas.TextRect(rect, rect.left + 2, rect.top + 2, CellTextView(drawingRecord_, column, cellScratch_));
}

void DataGrid::PaintTitles(Canvas& canvas) {
  if (!(options_ & dgTitles)) return;
  canvas.SetFont(titleFont_);
  canvas.GetBrush() = {ColorToRgb(fixedColor_), BrushStyle::Solid};
  canvas.FillRect({0, 0, ClientWidth(), TitleHeight()});
  for (int c = 0, drawn = ColumnsOnScreen(); c < drawn; ++c) {
    int left = ColumnLeft(c);
    Rect r{left, 0, left + columns_[c].width, TitleHeight() - ((options_ & dgRowLines) ? 1 : 0)};
    canvas.TextRect(r, r.left + 2, r.top + 2, columns_[c].ShownTitle());
  }
}

void DataGrid::Paint(Canvas& canvas) {
  canvas.GetBrush() = {ColorToRgb(GetColor()), BrushStyle::Solid};
  canvas.FillRect(ClientRect());
  PaintTitles(canvas);
  if (!data_) return;
  const int current = data_->CurrentRecord();
  // Only the rows on screen are drawn: the view may hold a million records.
  const int rows = RecordsDrawn();
  const int columns = ColumnsOnScreen();
  canvas.GetPen() = {ColorToRgb(clBtnFace), 1, PenStyle::Solid};
  for (int row = 0; row < rows; ++row) {
    drawingRecord_ = topRecord_ + row;
    for (int c = 0; c < columns; ++c) {
      Rect r = CellRect(row, c);
      bool selected = drawingRecord_ == current && c == selectedColumn_;
      unsigned state = selected ? (gdSelected | (Focused() ? gdFocused : 0u)) : 0u;
      canvas.SetFont(GetFont());
      canvas.GetBrush() = {ColorToRgb(selected ? clHighlight : GetColor()), BrushStyle::Solid};
      if (selected) canvas.GetFont().SetColor(clHighlightText);
      if (OnDrawColumnCell) OnDrawColumnCell(*this, canvas, r, c, state);
      else DefaultDrawColumnCell(canvas, r, c, state);
    }
    if (options_ & dgRowLines) {
      int y = TitleHeight() + (row + 1) * RowHeight() - 1;
      canvas.MoveTo(0, y);
      canvas.LineTo(ClientWidth(), y);
    }
  }
  drawingRecord_ = -1;
}

void DataGrid::DefaultKeyDown(int& key, ShiftState shift) {
  if (!data_) return;
  int current = CurrentRecord();
  switch (key) {
    case vk::Up: MoveTo(current - 1); break;
    case vk::Down: MoveTo(current + 1); break;
    case vk::Prior: MoveTo(current - VisibleRowCount()); break;
    case vk::Next: MoveTo(current + VisibleRowCount()); break;
    case vk::Home:
      if (shift & ssCtrl) MoveTo(0);
      else SetSelectedColumn(0);
      break;
    case vk::End:
      if (shift & ssCtrl) MoveTo(data_->RecordCount() - 1);
      else SetSelectedColumn(ColumnCount() - 1);
      break;
    case vk::Left: SetSelectedColumn(selectedColumn_ - 1); break;
    case vk::Right: SetSelectedColumn(selectedColumn_ + 1); break;
    default: return;
  }
  key = 0;
}

int DataGrid::ResizeBorderAt(Point p) const {
  if (!(options_ & dgColumnResize) || p.y >= TitleHeight()) return -1;
  for (int c = 0; c < ColumnCount(); ++c) {
    int right = ColumnLeft(c) + columns_[c].width;
    if (p.x >= right - 2 && p.x <= right + 2) return c;
  }
  return -1;
}

void DataGrid::MouseDown(MouseButton button, ShiftState shift, int x, int y) {
  if (button == MouseButton::Left) {
    resizing_ = ResizeBorderAt({x, y});
    if (resizing_ >= 0) {
      resizeStartX_ = x;
      resizeStartWidth_ = columns_[resizing_].width;
    } else {
      Point cell = CellAtPos({x, y});
      if (cell.y >= 0) SetSelectedColumn(cell.y);
      if (cell.x >= 0) MoveTo(cell.x);
    }
  }
  WinControl::MouseDown(button, shift, x, y);
}

void DataGrid::MouseMove(ShiftState shift, int x, int y) {
  if (resizing_ >= 0) SetColumnWidth(resizing_, std::max(4, resizeStartWidth_ + x - resizeStartX_));
  else SetCursor(ResizeBorderAt({x, y}) >= 0 ? Cursor::SizeWE : Cursor::Default);
  WinControl::MouseMove(shift, x, y);
}

void DataGrid::MouseWheel(int delta, ShiftState shift, Point p) {
  int rows = WheelRows(delta, wheelRest_);
  if (rows != 0 && data_ && data_->RecordCount() > 0) MoveTo(std::max(0, CurrentRecord()) - rows);
}

void DataGrid::MouseUp(MouseButton button, ShiftState shift, int x, int y) {
  resizing_ = -1;
  WinControl::MouseUp(button, shift, x, y);
}

}  // namespace vindra::ui
