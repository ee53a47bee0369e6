#include "ui/Grids.h"

#include <algorithm>
#include <utility>

#include "ui/Scaling.h"
#include "ui/StdCtrls.h"

namespace vindra::ui {
namespace {
// Lengths at 96 pixels per inch, used through Scaled (ui/Scaling.h).
constexpr int kIndicatorWidth = 11;
constexpr int kDefaultColumnWidth = 64;
// A cell's text stands this far in from the cell's left and right edges and below its top.
constexpr int kCellInset = 2;
// A row is this much higher than its font.
constexpr int kRowPadding = 4;

// A cell's or title's text on one line, aligned inside the cell's inset and clipped there.
void DrawCellText(Canvas& canvas, const Rect& cell, std::string_view text, Alignment alignment) {
  const int inset = Scaled(kCellInset);
  const Rect room{cell.left + inset, cell.top, cell.right - inset, cell.bottom};
  // An empty clip would draw the text unclipped: a cell too narrow for its inset shows nothing.
  if (room.Empty()) return;
  int x = room.left;
  if (alignment != Alignment::Left) {
    // Measured only as far as the room: a text wider than its cell starts at the left, so that
    // its start shows and the cut is seen at the cell's end.
    const int width = canvas.TextWidthUpTo(text, room.Width() + 1);
    if (width <= room.Width())
      x = alignment == Alignment::Right ? room.right - width : room.left + (room.Width() - width) / 2;
  }
  canvas.TextRect(room, x, cell.top + inset, text);
}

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
  leftColumn_ = 0;
  RebuildColumns();
  Changed();
}

void DataGrid::RebuildColumns() {
  std::vector<GridColumn> old = std::move(columns_);
  columns_.clear();
  if (data_) {
    for (int f = 0; f < data_->FieldCount(); ++f) {
      if (!data_->FieldVisible(f)) continue;
      // A field that had a column keeps its width and its sort mark.
      GridColumn column{f, data_->FieldLabel(f), Scaled(kDefaultColumnWidth)};
      column.alignment = data_->FieldAlignment(f);
      for (const GridColumn& c : old)
        if (c.field == f) column.width = c.width, column.sort = c.sort;
      columns_.push_back(std::move(column));
    }
  }
  if (columns_.empty()) selectedColumn_ = -1;
  else selectedColumn_ = std::clamp(selectedColumn_, 0, ColumnCount() - 1);
}

void DataGrid::Changed() {
  Notify(Change::Scroll);
  Repaint();
}

void DataGrid::DataSetChanged() {
  RebuildColumns();
  // The positions as the new rows and columns allow; the current record comes into view when
  // the data set reports where it stands.
  const GridLayout layout = Layout();
  topRecord_ = layout.topRecord;
  leftColumn_ = layout.leftColumn;
  Changed();
}

void DataGrid::CurrentChanged() {
  ScrollCurrentRecordIntoView();
  Changed();
}

void DataGrid::DataSetDestroyed() {
  data_ = nullptr;
  RebuildColumns();
  Changed();
}

void DataGrid::FontChanged() {
  WinControl::FontChanged();
  Notify(Change::Scroll);  // the rows' height decides how many fit
}

void DataGrid::BoundsChanged(const Rect& old) {
  WinControl::BoundsChanged(old);
  if (old.Width() == Width() && old.Height() == Height()) return;
  ScrollCurrentRecordIntoView();
  ScrollSelectedColumnIntoView();
  Notify(Change::Scroll);
}

void DataGrid::SetColumnWidth(int column, int width) {
  columns_.at(column).width = std::max(0, width);
  Changed();
}

void DataGrid::SetColumnWidths(const std::vector<int>& widths) {
  for (size_t c = 0; c < widths.size() && c < columns_.size(); ++c) columns_[c].width = std::max(0, widths[c]);
  Changed();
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
  Changed();
}

void DataGrid::ChangeScale(int multiplier, int divisor) {
  WinControl::ChangeScale(multiplier, divisor);
  Font title = titleFont_;
  title.SetHeight(MulDivRounded(title.Height(), multiplier, divisor));
  SetTitleFont(title);
}

void DataGrid::SetTitleFont(const Font& f) {
  titleFont_ = f;
  Changed();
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

int DataGrid::LineHeight(const Font& font) const {
  return font.PixelHeight() + Scaled(kRowPadding) + ((options_ & dgRowLines) ? 1 : 0);
}

int DataGrid::RowHeight() const { return LineHeight(GetFont()); }

int DataGrid::TitleHeight() const { return (options_ & dgTitles) ? LineHeight(titleFont_) : 0; }

int DataGrid::IndicatorWidth() const { return (options_ & dgIndicator) ? Scaled(kIndicatorWidth) + 1 : 0; }

int DataGrid::ColumnLineWidth() const { return (options_ & dgColLines) ? 1 : 0; }

std::vector<int> DataGrid::ColumnWidths() const {
  std::vector<int> widths;
  widths.reserve(columns_.size());
  for (const GridColumn& c : columns_) widths.push_back(c.width);
  return widths;
}

// --- Layout and scrolling --------------------------------------------------------------------------

GridLayout DataGrid::Layout() const { return LayoutFor(ColumnWidths()); }

GridLayout DataGrid::LayoutFor(const std::vector<int>& widths) const {
  GridLayout layout;
  const Rect inside = InsideFrame(Width(), Height(), FrameWidth());
  const int records = RecordCountOrZero();
  const int count = static_cast<int>(widths.size());
  const int line = ColumnLineWidth();
  const int fixed = IndicatorWidth();
  const int bar = ScrollBarWidth();
  int columnsWidth = 0;  // up to the last column's right edge, without the line after it
  for (int w : widths) columnsWidth += w + line;
  if (count > 0) columnsWidth -= line;
  auto wholeRows = [&](int height) { return std::max(1, (height - TitleHeight()) / RowHeight()); };

  // Each bar takes room from the other direction, which may then need its bar too. Bars only
  // come, never go, from one round to the next, so this settles within three rounds.
  for (int round = 0; round < 3; ++round) {
    const int width = inside.Width() - (layout.vertBar ? bar : 0);
    const int height = inside.Height() - (layout.horzBar ? bar : 0);
    const bool vert = records > wholeRows(height);
    // One column wider than the room has nothing to scroll among: columns scroll whole.
    const bool horz = count > 1 && fixed + columnsWidth > width;
    if (vert == layout.vertBar && horz == layout.horzBar) break;
    layout.vertBar = vert;
    layout.horzBar = horz;
  }
  layout.client = {0, 0, std::max(0, inside.Width() - (layout.vertBar ? bar : 0)),
                   std::max(0, inside.Height() - (layout.horzBar ? bar : 0))};

  layout.wholeRows = wholeRows(layout.client.Height());
  layout.maxTopRecord = std::max(0, records - layout.wholeRows);
  layout.topRecord = std::clamp(topRecord_, 0, layout.maxTopRecord);
  layout.recordsDrawn = std::max(0, std::min(records - layout.topRecord, layout.wholeRows + 1));

  // The last page of columns starts at the first column from which all the rest fit.
  const int room = layout.client.Width() - fixed;
  layout.maxLeftColumn = std::max(0, count - 1);
  for (int c = count - 1, extent = -line; c >= 0; --c) {
    extent += widths[c] + line;
    if (extent > room) break;
    layout.maxLeftColumn = c;
  }
  layout.leftColumn = std::clamp(leftColumn_, 0, layout.maxLeftColumn);
  layout.columnsEnd = layout.leftColumn;
  for (int x = fixed; layout.columnsEnd < count && x < layout.client.Width();)
    x += widths[layout.columnsEnd++] + line;
  return layout;
}

void DataGrid::SetTopRecord(int record) {
  const GridLayout layout = Layout();
  topRecord_ = std::clamp(record, 0, layout.maxTopRecord);
  // The current record stays on show: it moves to the nearest row of the new view.
  const int current = CurrentRecord();
  const int kept = std::clamp(current, topRecord_, topRecord_ + layout.wholeRows - 1);
  if (current >= 0 && kept != current) MoveTo(kept);
  Changed();
}

void DataGrid::SetLeftColumn(int column) {
  leftColumn_ = std::clamp(column, 0, Layout().maxLeftColumn);
  // The selected column stays on show: it moves to the nearest column shown whole.
  if (selectedColumn_ >= 0)
    selectedColumn_ = std::clamp(selectedColumn_, leftColumn_, leftColumn_ + WholeColumnsShown() - 1);
  Changed();
}

int DataGrid::WholeColumnsShown() const {
  const GridLayout layout = Layout();
  const int room = layout.client.Width() - IndicatorWidth();
  int shown = 0;
  for (int c = layout.leftColumn, right = -ColumnLineWidth(); c < ColumnCount(); ++c, ++shown) {
    right += columns_[c].width + ColumnLineWidth();
    if (right > room) break;
  }
  return columns_.empty() ? 0 : std::max(1, shown);
}

void DataGrid::ScrollCurrentRecordIntoView() {
  const int current = CurrentRecord();
  if (current < 0) return;
  const GridLayout layout = Layout();
  int top = layout.topRecord;
  if (current < top) top = current;
  else if (current >= top + layout.wholeRows) top = current - layout.wholeRows + 1;
  topRecord_ = top;
}

void DataGrid::ScrollSelectedColumnIntoView() {
  if (selectedColumn_ < 0) return;
  const GridLayout layout = Layout();
  int left = layout.leftColumn;
  if (selectedColumn_ < left) {
    left = selectedColumn_;
  } else {
    // From the first column on show to the selected one's right edge, until that fits.
    const int room = layout.client.Width() - IndicatorWidth();
    int extent = -ColumnLineWidth();
    for (int c = left; c <= selectedColumn_; ++c) extent += columns_[c].width + ColumnLineWidth();
    for (; left < selectedColumn_ && extent > room; ++left) extent -= columns_[left].width + ColumnLineWidth();
  }
  leftColumn_ = left;
}

void DataGrid::SetSelectedColumn(int column) {
  if (columns_.empty()) return;
  selectedColumn_ = std::clamp(column, 0, ColumnCount() - 1);
  ScrollSelectedColumnIntoView();
  Changed();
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

// --- Geometry --------------------------------------------------------------------------------------

int DataGrid::ColumnLeft(const GridLayout& layout, int column) const {
  int x = IndicatorWidth();
  for (int c = layout.leftColumn; c < column; ++c) x += columns_[c].width + ColumnLineWidth();
  for (int c = column; c < layout.leftColumn; ++c) x -= columns_[c].width + ColumnLineWidth();
  return x;
}

Rect DataGrid::CellRect(int visibleRow, int column) const {
  const int left = ColumnLeft(Layout(), column);
  const int top = TitleHeight() + visibleRow * RowHeight();
  const int lineH = (options_ & dgRowLines) ? 1 : 0;
  return {left, top, left + columns_.at(column).width, top + RowHeight() - lineH};
}

Point DataGrid::CellAtPos(Point p) const {
  const GridLayout layout = Layout();
  if (!layout.client.Contains(p)) return {-1, -1};
  int column = -1;
  for (int c = layout.leftColumn; c < layout.columnsEnd; ++c) {
    const int left = ColumnLeft(layout, c);
    if (p.x >= left && p.x < left + columns_[c].width + ColumnLineWidth()) column = c;
  }
  int record = -1;
  if (p.y >= TitleHeight()) {
    const int r = layout.topRecord + (p.y - TitleHeight()) / RowHeight();
    if (r < RecordCountOrZero()) record = r;
  }
  return {record, column};
}

// --- Painting --------------------------------------------------------------------------------------

void DataGrid::DefaultDrawColumnCell(Canvas& canvas, const Rect& rect, int column, unsigned state) {
  canvas.FillRect(rect);
  // The text as it is, on one line; the canvas draws only the part inside the cell.
  DrawCellText(canvas, rect, CellTextView(drawingRecord_, column, cellScratch_), columns_.at(column).alignment);
}

void DataGrid::PaintTitles(Canvas& canvas, const GridLayout& layout) {
  if (!(options_ & dgTitles)) return;
  canvas.SetFont(titleFont_);
  canvas.GetBrush() = {ColorToRgb(fixedColor_), BrushStyle::Solid};
  canvas.FillRect({0, 0, layout.client.Width(), TitleHeight()});
  for (int c = layout.leftColumn; c < layout.columnsEnd; ++c) {
    const int left = ColumnLeft(layout, c);
    const Rect r{left, 0, left + columns_[c].width, TitleHeight() - ((options_ & dgRowLines) ? 1 : 0)};
    DrawCellText(canvas, r, columns_[c].ShownTitle(), Alignment::Left);
  }
}

// A line after each row drawn, as far as the columns reach, and one after each column drawn,
// down through the title to the last row drawn.
void DataGrid::PaintLines(Canvas& canvas, const GridLayout& layout) {
  if (layout.columnsEnd == layout.leftColumn) return;
  const GridColumn& last = columns_[layout.columnsEnd - 1];
  const int right = std::min(layout.client.Width(), ColumnLeft(layout, layout.columnsEnd - 1) + last.width);
  const int bottom = std::min(layout.client.Height(), TitleHeight() + layout.recordsDrawn * RowHeight());
  canvas.GetPen() = {ColorToRgb(clBtnFace), 1, PenStyle::Solid};
  if (options_ & dgRowLines) {
    for (int row = 0; row < layout.recordsDrawn; ++row) {
      const int y = TitleHeight() + (row + 1) * RowHeight() - 1;
      canvas.MoveTo(0, y);
      canvas.LineTo(right, y);
    }
  }
  if (options_ & dgColLines) {
    for (int c = layout.leftColumn; c < layout.columnsEnd; ++c) {
      const int x = ColumnLeft(layout, c) + columns_[c].width;
      canvas.MoveTo(x, 0);
      canvas.LineTo(x, bottom);
    }
  }
}

void DataGrid::Paint(Canvas& canvas) {
  const GridLayout layout = Layout();
  canvas.GetBrush() = {ColorToRgb(GetColor()), BrushStyle::Solid};
  canvas.FillRect(layout.client);
  PaintTitles(canvas, layout);
  if (!data_) return;
  const int current = data_->CurrentRecord();
  // Only the rows and columns on screen are drawn: the view may hold a million records.
  for (int row = 0; row < layout.recordsDrawn; ++row) {
    drawingRecord_ = layout.topRecord + row;
    for (int c = layout.leftColumn; c < layout.columnsEnd; ++c) {
      const int left = ColumnLeft(layout, c);
      const int top = TitleHeight() + row * RowHeight();
      const Rect r{left, top, left + columns_[c].width, top + RowHeight() - ((options_ & dgRowLines) ? 1 : 0)};
      const bool selected = drawingRecord_ == current && c == selectedColumn_;
      const unsigned state = selected ? (gdSelected | (Focused() ? gdFocused : 0u)) : 0u;
      canvas.SetFont(GetFont());
      canvas.GetBrush() = {ColorToRgb(selected ? clHighlight : GetColor()), BrushStyle::Solid};
      if (selected) canvas.GetFont().SetColor(clHighlightText);
      if (OnDrawColumnCell) OnDrawColumnCell(*this, canvas, r, c, state);
      else DefaultDrawColumnCell(canvas, r, c, state);
    }
  }
  drawingRecord_ = -1;
  PaintLines(canvas, layout);
}

// --- Keys and the mouse ----------------------------------------------------------------------------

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
  const GridLayout layout = Layout();
  for (int c = layout.leftColumn; c < layout.columnsEnd; ++c) {
    const int right = ColumnLeft(layout, c) + columns_[c].width;
    if (p.x >= right - 2 && p.x <= right + 2) return c;
  }
  return -1;
}

int DataGrid::TitleAt(Point p) const {
  if (!(options_ & dgTitles) || p.y < 0 || p.y >= TitleHeight()) return -1;
  return CellAtPos(p).y;
}

void DataGrid::MouseDown(MouseButton button, ShiftState shift, int x, int y) {
  if (button == MouseButton::Left) {
    resizing_ = ResizeBorderAt({x, y});
    pressedTitle_ = resizing_ >= 0 ? -1 : TitleAt({x, y});
    if (resizing_ >= 0) {
      resizeStartX_ = x;
      resizeStartWidth_ = columns_[resizing_].width;
    } else if (pressedTitle_ < 0) {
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
  const int pressed = std::exchange(pressedTitle_, -1);
  if (button == MouseButton::Left && pressed >= 0 && TitleAt({x, y}) == pressed && OnTitleClick)
    OnTitleClick(*this, pressed);
  WinControl::MouseUp(button, shift, x, y);
}

}  // namespace vindra::ui
