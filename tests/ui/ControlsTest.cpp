#include <functional>

#include <nlohmann/json.hpp>

#include "tests/common/TempDir.h"
#include "tests/ui/UiFixture.h"
#include "ui/Application.h"
#include "ui/ComCtrls.h"
#include "ui/Dump.h"
#include "ui/Grids.h"
#include "ui/Menus.h"

namespace vindra::ui::test {
namespace {

using ControlsTest = UiTest;

TEST_F(ControlsTest, OwnerFindsComponentsByNameWithoutCaseAndRefusesTwins) {
  auto& edit = Add<Edit>("edtCode");
  EXPECT_EQ(form->FindComponent("EDTCODE"), &edit);
  EXPECT_EQ(form->FindComponent("other"), nullptr);
  EXPECT_THROW(form->Make<Panel>("EdtCode"), UiError);
  EXPECT_EQ(form->Components().size(), 1u);
}

TEST_F(ControlsTest, ANameFollowsItsComponentThroughRenamingAndGoesWithIt) {
  auto& edit = Add<Edit>("edtCode");
  auto& panel = Add<Panel>("pnlTop");
  edit.SetName("edtName");
  EXPECT_EQ(form->FindComponent("EDTNAME"), &edit);
  EXPECT_EQ(form->FindComponent("edtCode"), nullptr);
  EXPECT_THROW(panel.SetName("EdtName"), UiError);
  EXPECT_EQ(form->FindComponent("pnlTop"), &panel) << "a refused name leaves the old one";
  form->DestroyComponent(edit);
  EXPECT_EQ(form->FindComponent("edtName"), nullptr);
  panel.SetName("edtName");  // free again
  EXPECT_EQ(form->FindComponent("edtname"), &panel);
  panel.SetName("");
  EXPECT_EQ(form->FindComponent("edtName"), nullptr);
}

// The peer hears when the hold begins and when the last one ends, not of the nested ones.
TEST_F(ControlsTest, HeldDrawingNestsAndThePeerHearsOnlyItsBeginningAndEnd) {
  auto& panel = Add<Panel>("panel");
  {
    UpdateSuspension outer(panel);
    {
      UpdateSuspension inner(panel);
      EXPECT_TRUE(panel.Updating());
    }
    EXPECT_TRUE(panel.Updating());
    EXPECT_EQ(backend.Changes(panel, Change::Updating), 1);
  }
  EXPECT_FALSE(panel.Updating());
  EXPECT_EQ(backend.Changes(panel, Change::Updating), 2);
}

TEST_F(ControlsTest, DestroyingAComponentClearsTheReferencesToIt) {
  auto& edit = Add<Edit>("edit");
  auto& label = Add<Label>("label");
  label.SetFocusControl(&edit);
  edit.SetFocus();
  form->DestroyComponent(edit);
  EXPECT_EQ(label.FocusControl(), nullptr);
  EXPECT_EQ(form->ActiveControl(), nullptr);
  EXPECT_TRUE(form->Children().size() == 1);
}

TEST_F(ControlsTest, PropertiesAreFoundByNameAndSetThroughTheirSetters) {
  auto& panel = Add<Panel>("panel");
  EXPECT_TRUE(panel.SetStringProperty("caption", "Hello"));
  EXPECT_EQ(panel.Caption(), "Hello");
  EXPECT_EQ(backend.Changes(panel, Change::Text), 1);
  EXPECT_FALSE(panel.SetStringProperty("NoSuchThing", "x"));
  auto& list = Add<ListBox>("list");
  std::vector<Property> props = list.Properties();
  const Property* items = list.FindProperty(props, "ITEMS");
  ASSERT_NE(items, nullptr);
  EXPECT_EQ(items->type, PropertyType::StringList);
}

TEST_F(ControlsTest, VirtualListAsksOnlyForTheRowsOnScreen) {
  auto& list = Add<ListBox>("lb");
  list.SetBorder(false);
  list.SetBounds(0, 0, 200, 100);
  list.SetStyle(ListBoxStyle::VirtualOwnerDraw);
  list.SetItemHeight(20);
  list.SetCount(1000000);
  int asked = 0;
  list.OnData = [&](ListBox&, int index, std::string& text) {
    ++asked;
    text = "item " + std::to_string(index);
  };
  std::vector<std::pair<int, unsigned>> drawn;
  list.OnDrawItem = [&](ListBox& lb, Canvas& canvas, int index, const Rect& r, unsigned state) {
    drawn.push_back({index, state});
    canvas.FillRect(r);
    canvas.TextAt(r.left + 2, r.top + 2, lb.ItemText(index));
  };
  list.SetItemIndex(500001);
  auto canvas = backend.Paint(list);
  // Five rows fit; a sixth partly visible one is drawn too.
  ASSERT_EQ(drawn.size(), 6u);
  EXPECT_EQ(drawn.front().first, 499997);
  EXPECT_EQ(drawn[4], (std::pair<int, unsigned>{500001, isSelected}));
  EXPECT_EQ(asked, 6);
  const auto texts = canvas->Texts();
  EXPECT_EQ(texts[4], "item 500001");
  // The selected row is drawn on the highlight colour.
  auto fills = canvas->OpsOf(DrawOp::Fill);
  EXPECT_EQ(fills[5]->color, ColorToRgb(clHighlight));
  EXPECT_EQ(fills[5]->rect, (Rect{0, 80, 200, 100}));
}

// A small data set for the grid.
class TestDataSet : public DataSetView {
 public:
  std::vector<std::string> names{"ID", "NAME", "SECRET"};
  Alignment idAlignment = Alignment::Left;
  std::vector<std::vector<std::string>> rows;
  int current = -1;
  std::vector<DataSetObserver*> observers;
  ~TestDataSet() override {
    for (auto* o : std::vector<DataSetObserver*>(observers)) o->DataSetDestroyed();
  }

  int FieldCount() const override { return 3; }
  std::string FieldName(int f) const override { return names[f]; }
  std::string FieldLabel(int f) const override { return f == 1 ? "Name" : names[f]; }
  bool FieldVisible(int f) const override { return f != 2; }
  Alignment FieldAlignment(int f) const override { return f == 0 ? idAlignment : Alignment::Left; }
  int RecordCount() const override { return static_cast<int>(rows.size()); }
  std::string CellText(int r, int f) const override { return rows[r][f]; }
  int CurrentRecord() const override { return current; }
  void SetCurrentRecord(int r) override {
    current = r;
    for (auto* o : observers) o->CurrentChanged();
  }
  void AddObserver(DataSetObserver& o) override { observers.push_back(&o); }
  void RemoveObserver(DataSetObserver& o) override { std::erase(observers, &o); }
  void Fill(int n) {
    std::vector<std::vector<std::string>> made;
    for (int i = 0; i < n; ++i) made.push_back({std::to_string(i), "name" + std::to_string(i), "x"});
    SetRows(std::move(made));
  }
  void SetRows(std::vector<std::vector<std::string>> newRows) {
    rows = std::move(newRows);
    current = rows.empty() ? -1 : 0;
    for (auto* o : observers) o->DataSetChanged();
  }
};

class GridTest : public UiTest {
 protected:
  TestDataSet data;
  DataGrid& grid = Add<DataGrid>("grGrid");
  void SetUp() override {
    grid.SetBounds(0, 0, 300, 100);
    grid.SetOptions(dgTitles | dgColumnResize | dgColLines | dgRowLines);
    Font f;
    f.SetHeight(-16);
    grid.SetFont(f);
    f.SetHeight(-13);
    f.SetBold(true);
    grid.SetTitleFont(f);
    grid.SetDataSet(&data);
    data.Fill(1000);
  }
};

TEST_F(GridTest, ADestroyedDataSetLeavesTheGridEmpty) {
  auto other = std::make_unique<TestDataSet>();
  grid.SetDataSet(other.get());
  other.reset();
  EXPECT_EQ(grid.DataSet(), nullptr);
  EXPECT_EQ(grid.ColumnCount(), 0);
  EXPECT_EQ(grid.SelectedColumn(), -1);
}

TEST_F(GridTest, ColumnsComeFromTheVisibleFieldsWithTheirLabels) {
  ASSERT_EQ(grid.ColumnCount(), 2);
  EXPECT_EQ(grid.Columns()[0].title, "ID");
  EXPECT_EQ(grid.Columns()[1].title, "Name");
  EXPECT_EQ(grid.Columns()[1].field, 1);
  grid.SetColumnWidth(1, 120);
  data.Fill(10);
  EXPECT_EQ(grid.Columns()[1].width, 120);
}

TEST_F(GridTest, ASortMarkStandsBeforeOneTitleAndStaysWithItsField) {
  grid.SetSortMark(1, SortMark::Descending);
  EXPECT_EQ(grid.Columns()[1].ShownTitle(), "- Name");
  EXPECT_EQ(grid.Columns()[1].title, "Name");
  data.Fill(10);  // the columns are made again
  EXPECT_EQ(grid.Columns()[1].sort, SortMark::Descending);
  auto canvas = backend.Paint(grid);
  EXPECT_EQ(canvas->Texts()[1], "- Name");
  grid.SetSortMark(0, SortMark::Ascending);  // one column shows a sort at a time
  EXPECT_EQ(grid.Columns()[0].ShownTitle(), "+ ID");
  EXPECT_EQ(grid.Columns()[1].ShownTitle(), "Name");
  grid.SetSortMark(-1, SortMark::Ascending);
  EXPECT_EQ(grid.Columns()[0].ShownTitle(), "ID");
}

// The grid is 296 × 96 inside its border: titles of 18 px and rows of 21 px, three whole rows.
TEST_F(GridTest, ScrollBarsShowWhereRowsOrColumnsDoNotFitAndTakeTheirRoom) {
  struct Case {
    int records;
    std::vector<int> widths;
    bool vert, horz;
    int wholeRows;
  };
  for (const Case& c : {Case{3, {64, 64}, false, false, 3}, {1000, {64, 64}, true, false, 3},
                        {3, {150, 145}, false, false, 3},  // the columns end at the edge
                        {4, {150, 145}, true, true, 2},    // the vertical bar leaves the columns too little room
                        {3, {200, 100}, true, true, 2}}) {  // the horizontal bar leaves the rows too little
    data.Fill(c.records);
    grid.SetColumnWidths(c.widths);
    const GridLayout layout = grid.Layout();
    const std::string label = std::to_string(c.records) + " records, " + std::to_string(c.widths[0]) + " px";
    EXPECT_EQ(layout.vertBar, c.vert) << label;
    EXPECT_EQ(layout.horzBar, c.horz) << label;
    EXPECT_EQ(grid.ClientRect(), (Rect{0, 0, c.vert ? 279 : 296, c.horz ? 79 : 96})) << label;
    EXPECT_EQ(grid.VisibleRowCount(), c.wholeRows) << label;
    EXPECT_EQ(layout.maxTopRecord, std::max(0, c.records - c.wholeRows)) << label;
  }
}

TEST_F(GridTest, TellsWhatAPaintingDraws) {
  // A column is drawn while it starts left of the right edge; a line of 1 px follows each one.
  const int w = grid.ClientWidth();
  EXPECT_EQ(grid.LayoutFor({w - 4, 1, 5}).columnsEnd, 3);
  EXPECT_EQ(grid.LayoutFor({w - 3, 1, 5}).columnsEnd, 2);
  EXPECT_EQ(grid.LayoutFor({w, 10}).columnsEnd, 1);
  EXPECT_EQ(grid.RecordsDrawn(), 4);  // three whole rows and one cut off
  grid.SetTopRecord(999);
  EXPECT_EQ(grid.TopRecord(), 997);
  EXPECT_EQ(grid.RecordsDrawn(), 3);
  grid.SetTopRecord(0);
  data.Fill(2);
  EXPECT_EQ(grid.RecordsDrawn(), 2);
  // Scrolled by a column, a painting starts at the second column: the last page of columns
  // starts at the first from which the rest show whole.
  grid.SetColumnWidths({200, 200});
  EXPECT_EQ(grid.Layout().maxLeftColumn, 1);
  grid.SetLeftColumn(7);
  EXPECT_EQ(grid.LeftColumn(), 1);
  EXPECT_EQ(grid.Layout().columnsEnd, 2);
  EXPECT_EQ(backend.Paint(grid)->Texts(), (std::vector<std::string>{"Name", "name0", "name1"}));
  EXPECT_EQ(grid.CellAtPos({5, 18 + 5}), (Point{0, 1}));
}

// Moving the current cell scrolls it into view; scrolling brings it along to the nearest cell
// on show, so it never leaves the view.
TEST_F(GridTest, TheCurrentCellStaysOnShowAsItMovesAndAsTheGridScrolls) {
  grid.SetFocus();
  grid.SetColumnWidths({200, 200});  // one column at a time; a horizontal bar: two whole rows
  ASSERT_EQ(grid.VisibleRowCount(), 2);
  struct Step {
    const char* what;
    std::function<void()> act;
    int current, column, top, left;
  };
  const Step steps[] = {
      {"Right past the last column on show", [&] { backend.PressKey(*form, vk::Right); }, 0, 1, 0, 1},
      {"Left", [&] { backend.PressKey(*form, vk::Left); }, 0, 0, 0, 0},
      {"End", [&] { backend.PressKey(*form, vk::End); }, 0, 1, 0, 1},
      {"Home", [&] { backend.PressKey(*form, vk::Home); }, 0, 0, 0, 0},
      {"a click on the column cut at the right edge", [&] { backend.Click(*form, {250, 18 + 21 + 5}); }, 1, 1, 0, 1},
      {"the columns scrolled back", [&] { grid.SetLeftColumn(0); }, 1, 0, 0, 0},
      {"the rows scrolled down past it", [&] { grid.SetTopRecord(10); }, 10, 0, 10, 0},
      {"Down past the last row on show", [&] { backend.PressKey(*form, vk::Down); backend.PressKey(*form, vk::Down); },
       12, 0, 11, 0},
      {"the rows scrolled up past it", [&] { grid.SetTopRecord(5); }, 6, 0, 5, 0},
      {"the grid made lower: one whole row", [&] { grid.SetHeight(75); }, 6, 0, 6, 0},
      {"the rows scrolled beyond the end", [&] { grid.SetTopRecord(5000); }, 999, 0, 999, 0},
  };
  for (const Step& step : steps) {
    step.act();
    EXPECT_EQ(data.current, step.current) << step.what;
    EXPECT_EQ(grid.SelectedColumn(), step.column) << step.what;
    EXPECT_EQ(grid.TopRecord(), step.top) << step.what;
    EXPECT_EQ(grid.LeftColumn(), step.left) << step.what;
  }
}

// Text stands 2 px in from both edges of its cell and is cut there (it used to run on to the
// column's line, next to the next column's text); a number stands at the right unless it is
// wider than its cell, when its start shows. Lines follow every column and row drawn.
TEST_F(GridTest, CellsInsetAndClipTheirTextAndNumbersStandAtTheRight) {
  data.idAlignment = Alignment::Right;
  data.SetRows({{"7", "abcdefgh", "x"}, {"1234567", "ab", "x"}});
  grid.SetColumnWidths({40, 30});
  auto canvas = backend.Paint(grid);
  std::vector<const DrawOp*> cells = canvas->OpsOf(DrawOp::Text);
  ASSERT_EQ(cells.size(), 6u);  // two titles, two rows of two cells
  const Rect id = grid.CellRect(0, 0), name = grid.CellRect(0, 1);
  EXPECT_EQ(cells[2]->rect, (Rect{id.left + 2, id.top, id.right - 2, id.bottom}));
  EXPECT_EQ(cells[2]->at, (Point{id.right - 2 - 8, id.top + 2})) << "8 px a character, at the right";
  EXPECT_EQ(cells[3]->rect, (Rect{name.left + 2, name.top, name.right - 2, name.bottom}));
  EXPECT_EQ(cells[3]->at.x, name.left + 2);
  EXPECT_EQ(cells[3]->text, "abcd") << "the characters that start inside";
  EXPECT_EQ(cells[4]->at.x, id.left + 2) << "a number wider than its cell shows its start";
  EXPECT_EQ(cells[4]->text, "12345");
  EXPECT_EQ(cells[1]->at.x, name.left + 2) << "titles stand at the left";

  std::vector<std::pair<Point, Point>> lines;
  for (const DrawOp* line : canvas->OpsOf(DrawOp::Line)) lines.push_back({line->from, line->to});
  const int bottom = 18 + 2 * 21;
  EXPECT_EQ(lines, (std::vector<std::pair<Point, Point>>{
                       {{0, 38}, {71, 38}}, {{0, 59}, {71, 59}}, {{40, 0}, {40, bottom}}, {{71, 0}, {71, bottom}}}));

  grid.SetColumnWidths({3, 30});  // no room inside the inset: nothing is drawn, not even unclipped
  EXPECT_EQ(backend.Paint(grid)->Texts(), (std::vector<std::string>{"Name", "abcd", "ab"}));
}

// A press and release on one title is a click on it; a press on a column's border resizes.
TEST_F(GridTest, AClickOnATitleReportsItsColumn) {
  form->SetBounds(0, 0, 400, 300);
  std::vector<int> clicked;
  grid.OnTitleClick = [&](DataGrid&, int column) { clicked.push_back(column); };
  backend.Click(*form, {100, 8});  // the second title (the border's 2 px in)
  backend.MouseDown(*form, {20, 8});
  backend.MouseUp(*form, {100, 8});  // released over another title
  backend.MouseDown(*form, {66, 8});  // the first column's border
  backend.MouseMove(*form, {80, 8});
  backend.MouseUp(*form, {80, 8});
  backend.Click(*form, {20, 18 + 21 + 5});  // a cell
  backend.MouseDown(*form, {20, 8}, MouseButton::Right);
  backend.MouseUp(*form, {20, 8}, MouseButton::Right);
  EXPECT_EQ(clicked, (std::vector<int>{1}));
  EXPECT_EQ(grid.Columns()[0].width, 78);
  EXPECT_EQ(data.current, 1);
}

TEST_F(GridTest, PaintsTitlesAndTheVisibleRowsThroughTheCellHandler) {
  // Titles 13 + 4 + 1 = 18 px; rows 16 + 4 + 1 = 21 px: 3 whole rows and a part.
  ASSERT_EQ(grid.TitleHeight(), 18);
  ASSERT_EQ(grid.RowHeight(), 21);
  std::vector<std::tuple<int, int, unsigned>> cells;
  grid.OnDrawColumnCell = [&](DataGrid& g, Canvas& canvas, const Rect& r, int column, unsigned state) {
    cells.push_back({g.DrawingRecord(), column, state});
    g.DefaultDrawColumnCell(canvas, r, column, state);
  };
  grid.SetSelectedColumn(1);
  data.SetCurrentRecord(2);
  auto canvas = backend.Paint(grid);
  ASSERT_EQ(cells.size(), 8u);
  EXPECT_EQ(cells[5], (std::tuple<int, int, unsigned>{2, 1, gdSelected}));
  EXPECT_EQ(cells[4], (std::tuple<int, int, unsigned>{2, 0, 0u}));
  auto texts = canvas->Texts();
  ASSERT_GE(texts.size(), 4u);
  EXPECT_EQ(texts[0], "ID");
  EXPECT_EQ(texts[1], "Name");
  EXPECT_EQ(texts[3], "name0");
  const DrawOp* title = canvas->OpsOf(DrawOp::Text)[0];
  EXPECT_TRUE(title->bold);
  EXPECT_EQ(title->fontHeight, 13);
}

// A cell of a megabyte costs what its visible part costs: a painting draws the characters that
// start inside the cell and the grid, on one line as they are (a line break draws as a
// character), and measures none.
TEST_F(GridTest, CellsOfAMegabyteDrawOnlyTheCharactersThatShow) {
  const std::string megabyte(1 << 20, 'x');
  data.SetRows({{"0", "one\r\ntwo" + megabyte, "x"}, {"1", megabyte, "x"}});
  // 16 px cells, 8 px a byte: the name's text starts 2 px into its 64 px column, 62 px to
  // its right edge.
  backend.ResetTextWork();
  EXPECT_EQ(backend.Paint(grid)->Texts(), (std::vector<std::string>{"ID", "Name", "0", "one\r\ntwo", "1", "xxxxxxxx"}));
  EXPECT_EQ(backend.TextWorkDone().drawn, 2 + 4 + 1 + 8 + 1 + 8);
  EXPECT_EQ(backend.TextWorkDone().measured, 0u);
  // A column wider than the grid shows up to the edge of the painting, 233 px on.
  grid.SetColumnWidth(1, 1000);
  EXPECT_EQ(backend.Paint(grid)->Texts()[5], megabyte.substr(0, 30));
}

TEST_F(GridTest, KeysMoveTheCurrentRecordAndScrollItIntoView) {
  grid.SetFocus();
  backend.PressKey(*form, vk::Next);
  EXPECT_EQ(data.current, 3);
  backend.PressKey(*form, vk::Down);
  EXPECT_EQ(data.current, 4);
  EXPECT_EQ(grid.TopRecord(), 2);
  backend.PressKey(*form, vk::End, ssCtrl);
  EXPECT_EQ(data.current, 999);
  EXPECT_EQ(grid.TopRecord(), 997);
  backend.PressKey(*form, vk::Right);
  EXPECT_EQ(grid.SelectedColumn(), 1);
}

TEST_F(GridTest, ClickSelectsACellAndDraggingATitleBorderResizesItsColumn) {
  form->SetBounds(0, 0, 400, 300);
  backend.Click(*form, {70, 18 + 21 + 5});
  EXPECT_EQ(data.current, 1);
  EXPECT_EQ(grid.SelectedColumn(), 1);
  backend.MouseDown(*form, {64, 5});
  backend.MouseMove(*form, {94, 5});
  backend.MouseUp(*form, {94, 5});
  EXPECT_EQ(grid.Columns()[0].width, 94);
}

TEST_F(GridTest, TheWheelMovesTheCurrentRecordThreeRowsANotchAndScrollsToIt) {
  grid.SetFocus();
  backend.Wheel(*form, {10, 10}, -2 * kWheelDelta);  // towards the user: down
  EXPECT_EQ(data.current, 6);
  EXPECT_EQ(grid.TopRecord(), 4);  // three rows fit
  backend.Wheel(*form, {10, 10}, kWheelDelta / 3);  // a fine wheel: a third of a notch is one row
  EXPECT_EQ(data.current, 5);
  backend.Wheel(*form, {10, 10}, kWheelDelta / 6);  // half a row waits for the next turn
  EXPECT_EQ(data.current, 5);
  backend.Wheel(*form, {10, 10}, kWheelDelta / 6);
  EXPECT_EQ(data.current, 4);
  backend.Wheel(*form, {10, 10}, 10 * kWheelDelta);
  EXPECT_EQ(data.current, 0);
  EXPECT_EQ(grid.TopRecord(), 0);
  data.Fill(0);
  backend.Wheel(*form, {10, 10}, -kWheelDelta);  // nothing to move
  EXPECT_EQ(data.current, -1);
}

TEST_F(GridTest, MovingTheCurrentRecordPaintsAShowingGridAtOnceThroughTheCellHandler) {
  std::vector<int> drawn;  // records, as their first cell is drawn
  grid.OnDrawColumnCell = [&](DataGrid& g, Canvas& canvas, const Rect& r, int column, unsigned state) {
    if (column == 0) drawn.push_back(g.DrawingRecord());
    g.DefaultDrawColumnCell(canvas, r, column, state);
  };
  data.SetCurrentRecord(1);
  EXPECT_TRUE(drawn.empty());  // a hidden form's windows are not painted
  EXPECT_EQ(backend.LastPainting(grid), nullptr);

  form->Show();
  data.SetCurrentRecord(5);  // three rows fit: records 3 to 5 and part of 6
  EXPECT_EQ(drawn, (std::vector<int>{3, 4, 5, 6}));
  const RecordingCanvas* painting = backend.LastPainting(grid);
  ASSERT_NE(painting, nullptr);
  auto texts = painting->Texts();
  EXPECT_NE(std::find(texts.begin(), texts.end(), "name5"), texts.end());
}

TEST_F(ControlsTest, RepaintDrawsWindowlessChildrenWhileTheirOwnChangesOnlyInvalidate) {
  auto& panel = Add<Panel>("panel");
  panel.SetBounds(0, 0, 200, 40);
  auto& label = Add<Label>("label", &panel);
  form->Show();
  const int invalidated = backend.Repaints(panel);
  label.SetCaption("Found: 12");
  EXPECT_GT(backend.Repaints(panel), invalidated);
  EXPECT_EQ(backend.LastPainting(panel), nullptr);  // marked out of date, not painted
  EXPECT_EQ(backend.LastPainting(label), nullptr);

  panel.Repaint();
  const RecordingCanvas* painting = backend.LastPainting(panel);
  ASSERT_NE(painting, nullptr);
  EXPECT_EQ(painting->Texts(), (std::vector<std::string>{"Found: 12"}));
  EXPECT_EQ(backend.LastPainting(*form), nullptr);
}

TEST_F(ControlsTest, AListScrollsWithTheWheelAndKeepsItsSelection) {
  auto& list = Add<ListBox>("list");
  list.SetBounds(0, 0, 100, 84);  // 16-pixel rows inside the border: 5 fit
  for (int i = 0; i < 20; ++i) list.Items().Add("item " + std::to_string(i));
  list.SetItemIndex(2);
  list.SetFocus();
  backend.Wheel(*form, {10, 10}, -2 * kWheelDelta);
  EXPECT_EQ(list.TopIndex(), 6);
  EXPECT_EQ(list.ItemIndex(), 2);
  backend.Wheel(*form, {10, 10}, 5 * kWheelDelta);
  EXPECT_EQ(list.TopIndex(), 0);
  // Far down, the last page stays full, and a click chooses the item drawn under it.
  backend.Wheel(*form, {10, 10}, -10 * kWheelDelta);
  EXPECT_EQ(list.TopIndex(), 15);
  backend.Click(*form, {10, 2 + 2 * 16 + 8});  // the third row on screen, inside the border
  EXPECT_EQ(list.ItemIndex(), 17);
}

TEST_F(ControlsTest, AComboBoxReportsTheUsersChoiceWithoutEchoingIt) {
  auto& combo = Add<ComboBox>("combo");
  combo.Items().Assign({"one", "two", "three"});
  std::vector<std::string> changes;
  combo.OnChange = [&](Control& c) { changes.push_back(c.Text()); };
  const int echoes = backend.Changes(combo, Change::Selection) + backend.Changes(combo, Change::Text);
  combo.ItemIndexFromUser(2);
  combo.ItemIndexFromUser(7);  // no such item: nothing chosen
  EXPECT_EQ(changes, (std::vector<std::string>{"three", ""}));
  EXPECT_EQ(combo.ItemIndex(), -1);
  EXPECT_EQ(backend.Changes(combo, Change::Selection) + backend.Changes(combo, Change::Text), echoes);
}

TEST_F(ControlsTest, TreeSortsEveryLevelAndReportsSelectionAfterTheDelay) {
  auto& tree = Add<TreeView>("tv");
  tree.BeginUpdate();
  TreeNode& b = tree.AddChild(nullptr, "beta");
  TreeNode& a = tree.AddChild(nullptr, "Alpha");
  tree.AddChild(&b, "z");
  tree.AddChild(&b, "Y");
  tree.AddChild(&b, "y");
  int repaintsBefore = backend.Repaints(tree);
  tree.Sort();
  tree.EndUpdate();
  EXPECT_EQ(backend.Repaints(tree), repaintsBefore);
  EXPECT_EQ(tree.NodeCount(), 5);
  EXPECT_EQ(tree.TopNodes()[0].get(), &a);
  EXPECT_EQ(b.Child(0).Text(), "Y");  // equal texts keep their order
  EXPECT_EQ(b.Child(1).Text(), "y");
  EXPECT_EQ(b.Child(2).Text(), "z");
  EXPECT_EQ(b.Child(2).Level(), 1);

  std::vector<std::string> changes;
  tree.SetChangeDelay(300);
  tree.OnChange = [&](TreeView&, TreeNode* n) { changes.push_back(n ? n->Text() : "-"); };
  tree.SetSelected(&a);
  backend.Advance(200);
  tree.SetSelected(&b.Child(0));
  backend.Advance(299);
  EXPECT_TRUE(changes.empty());
  backend.Advance(1);
  EXPECT_EQ(changes, (std::vector<std::string>{"Y"}));
  EXPECT_TRUE(b.Expanded());
  tree.Delete(b);
  backend.Advance(300);
  EXPECT_EQ(changes.back(), "-");
  EXPECT_EQ(tree.NodeCount(), 1);
}

// The tree draws only the rows on screen, images and buttons included, whatever its size, and
// keys, clicks and the wheel move through it as in the system's trees.
TEST_F(ControlsTest, TreeDrawsOnlyTheRowsOnScreenAndKeepsTheSelectionInView) {
  auto& images = form->Make<ImageList>("images");
  for (int i = 0; i < 3; ++i) images.AddSolid(0x101010 * i);
  auto& tree = Add<TreeView>("tv");
  tree.SetBorder(false);
  tree.SetBounds(0, 0, 200, 100);
  tree.SetImages(&images);
  tree.SetIndent(20);
  tree.SetChangeDelay(0);
  tree.BeginUpdate();
  TreeNode& group = tree.AddChild(nullptr, "group");
  group.SetImageIndex(0);
  for (const char* leaf : {"x", "y"}) tree.AddChild(&group, leaf).SetImageIndex(2);
  for (int i = 0; i < 100000; ++i) tree.AddChild(nullptr, std::string("n").append(std::to_string(i))).SetImageIndex(2);
  tree.EndUpdate();
  const int rowHeight = tree.RowHeight();  // the 16-pixel images set it: 17
  ASSERT_EQ(rowHeight, 17);
  ASSERT_EQ(tree.PageRows(), 5);
  EXPECT_TRUE(tree.VertScrollBarShown());
  EXPECT_EQ(tree.ClientWidth(), 200 - kScrollBarWidth);

  // Six rows drawn (the last one cut off): the group with its closed button, then leaves.
  auto painting = backend.Paint(tree);
  EXPECT_EQ(painting->Texts(), (std::vector<std::string>{"group", "n0", "n1", "n2", "n3", "n4"}));
  std::vector<std::pair<int, Rect>> drawn;
  for (const DrawOp* op : painting->OpsOf(DrawOp::Image)) drawn.emplace_back(op->image, op->rect);
  ASSERT_EQ(drawn.size(), 6u);
  EXPECT_EQ(drawn[0], (std::pair{0, MakeRect(20, 0, 16, 16)}));
  EXPECT_EQ(drawn[1], (std::pair{2, MakeRect(20, rowHeight, 16, 16)}));
  EXPECT_EQ(painting->OpsOf(DrawOp::Rectangle).size(), 1u);  // one button, with a plus
  EXPECT_EQ(painting->OpsOf(DrawOp::Line).size(), 2u);

  tree.SetFocus();
  backend.PressKey(*form, vk::Down);   // nothing selected yet: the first row
  backend.PressKey(*form, vk::Right);  // opens the group
  EXPECT_TRUE(group.Expanded());
  backend.PressKey(*form, vk::Right);  // into it
  backend.PressKey(*form, vk::Down);
  EXPECT_EQ(tree.Selected()->Text(), "y");
  EXPECT_EQ(tree.Selected()->Level(), 1);
  EXPECT_EQ(backend.Paint(tree)->OpsOf(DrawOp::Image)[2]->rect, MakeRect(40, 2 * rowHeight, 16, 16));
  backend.PressKey(*form, vk::End);
  EXPECT_EQ(tree.Selected()->Text(), "n99999");
  EXPECT_EQ(tree.TopRow(), 100003 - 5);
  EXPECT_EQ(backend.Paint(tree)->Texts().back(), "n99999");
  backend.Wheel(*form, {10, 10}, kWheelDelta);  // three rows up; the selection stays
  EXPECT_EQ(tree.TopRow(), 100003 - 8);
  EXPECT_EQ(tree.Selected()->Text(), "n99999");
  backend.PressKey(*form, vk::Home);
  EXPECT_EQ(tree.TopRow(), 0);

  // A click on a row selects it; a click on a button closes its node, and a closed node that
  // hid the selection takes it.
  backend.Click(*form, {60, rowHeight + 5});
  EXPECT_EQ(tree.Selected()->Text(), "x");
  backend.Click(*form, {10, 5});
  EXPECT_FALSE(group.Expanded());
  EXPECT_EQ(tree.Selected(), &group);
  EXPECT_EQ(tree.NodeAt({60, rowHeight + 5})->Text(), "n0");
  backend.PressKey(*form, vk::Next);  // a page down: four rows on, the last of the page
  EXPECT_EQ(tree.Selected()->Text(), "n3");
}

TEST_F(ControlsTest, StatusPanelsStretchTheLastOneAndIgnoreMissingIndexes) {
  auto& bar = Add<StatusBar>("StatusBar");
  bar.AddPanel(250);
  bar.AddPanel(50);
  EXPECT_EQ(bar.PanelRect(0), (Rect{0, 0, 250, 19}));
  EXPECT_EQ(bar.PanelRect(1), (Rect{250, 0, 400, 19}));
  EXPECT_TRUE(bar.SetPanelText(1, "file.rtf"));
  EXPECT_FALSE(bar.SetPanelText(2, "x"));
  auto canvas = backend.Paint(bar);
  EXPECT_EQ(canvas->Texts(), (std::vector<std::string>{"", "file.rtf"}));
}

TEST_F(ControlsTest, LabelsPlaceTheirTextByLayoutAndAlignment) {
  struct Case {
    TextLayout layout;
    Alignment alignment;
    Point at;
  } cases[] = {
      {TextLayout::Top, Alignment::Left, {0, 0}},
      {TextLayout::Center, Alignment::Center, {40, 6}},
      {TextLayout::Bottom, Alignment::Right, {80, 12}},
  };
  auto& label = Add<Label>("lResult");
  label.SetAutoSize(false);
  label.SetBounds(0, 0, 100, 23);
  label.SetCaption("A&B&&C");  // shown as "AB&C": 4 bytes of 5 px, 11 px high
  for (const Case& c : cases) {
    label.SetLayout(c.layout);
    label.SetAlignment(c.alignment);
    auto canvas = backend.Paint(label);
    auto texts = canvas->OpsOf(DrawOp::Text);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0]->text, "AB&C");
    EXPECT_EQ(texts[0]->at, c.at);
    EXPECT_EQ(texts[0]->background, clNone);
  }
}

TEST_F(ControlsTest, PanelsDrawBevelsAndTheirCaptionCentred) {
  auto& panel = Add<Panel>("pHintParams");
  panel.SetBounds(0, 0, 20, 20);
  panel.SetBevels(Bevel::Lowered, Bevel::Raised);
  panel.SetCaption("F1");
  auto canvas = backend.Paint(panel);
  auto edges = canvas->OpsOf(DrawOp::Edge);
  ASSERT_EQ(edges.size(), 2u);
  EXPECT_EQ(edges[0]->edge, Edge::SunkenOuter);
  EXPECT_EQ(edges[0]->rect, (Rect{0, 0, 20, 20}));
  EXPECT_EQ(edges[1]->edge, Edge::RaisedInner);
  EXPECT_EQ(edges[1]->rect, (Rect{1, 1, 19, 19}));
  auto texts = canvas->OpsOf(DrawOp::Text);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0]->at, (Point{5, 4}));  // 10 x 11 px of text in the 18 x 18 inside
}

TEST_F(ControlsTest, SpeedButtonsOfOneGroupToggle) {
  auto& a = Add<SpeedButton>("a");
  auto& b = Add<SpeedButton>("b");
  a.SetGroupIndex(1);
  b.SetGroupIndex(1);
  a.Click();
  EXPECT_TRUE(a.Down());
  b.Click();
  EXPECT_TRUE(b.Down());
  EXPECT_FALSE(a.Down());
  b.Click();
  EXPECT_TRUE(b.Down());  // one stays down without AllowAllUp
  b.SetAllowAllUp(true);
  b.Click();
  EXPECT_FALSE(b.Down());
}

TEST_F(ControlsTest, SpeedButtonDrawsItsGlyphResourceCentred) {
  backend.AddBitmapResource("GLYPH", {16, 16});
  auto& button = Add<SpeedButton>("button");
  button.SetBounds(0, 0, 24, 24);
  button.SetFlat(true);
  button.SetGlyph("GLYPH");
  auto canvas = backend.Paint(button);
  auto fills = canvas->OpsOf(DrawOp::Fill);
  ASSERT_EQ(fills.size(), 2u);
  EXPECT_EQ(fills[1]->rect, (Rect{4, 4, 20, 20}));
  EXPECT_TRUE(canvas->OpsOf(DrawOp::Edge).empty());  // flat and up: no edge
}

TEST_F(ControlsTest, ShapeDrawsItsRectangleWithPenAndBrush) {
  auto& shape = Add<Shape>("UParam1");
  shape.SetBounds(10, 10, 100, 2);
  shape.SetPen({clNavy, 1, PenStyle::Dot});
  shape.SetBrush({clWhite, BrushStyle::Clear});
  auto canvas = backend.Paint(*form);
  auto rects = canvas->OpsOf(DrawOp::Rectangle);
  ASSERT_EQ(rects.size(), 1u);
  EXPECT_EQ(rects[0]->rect, (Rect{10, 10, 110, 12}));
  EXPECT_EQ(rects[0]->penColor, clNavy);
  EXPECT_EQ(rects[0]->color, clNone);
}

TEST_F(ControlsTest, RichEditLoadsRichTextOrFallsBackToPlainText) {
  vindra::test::TempDir dir;
  auto& rich = Add<RichEdit>("re");
  rich.LoadFromFile(dir.Write("a.rtf", "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 Hello \\'e0\\par World\\par}"));
  EXPECT_TRUE(rich.IsRichText());
  EXPECT_EQ(rich.Lines(), (std::vector<std::string>{"Hello \xE0", "World"}));
  rich.LoadFromFile(dir.Write("b.txt", "plain {text}\r\nline 2"));
  EXPECT_FALSE(rich.IsRichText());
  EXPECT_EQ(rich.Lines(), (std::vector<std::string>{"plain {text}", "line 2"}));
  EXPECT_THROW(rich.LoadFromFile(dir.File("missing.rtf")), std::exception);
  EXPECT_EQ(rich.Lines().size(), 2u);
}

TEST_F(ControlsTest, BrowserNavigatesThroughItsPeerAndReportsCompletedDocuments) {
  auto& browser = Add<WebBrowser>("wb");
  std::vector<std::string> completed;
  browser.OnDocumentComplete = [&](WebBrowser&, const std::string& url) { completed.push_back(url); };
  int before = backend.Changes(browser, Change::Text);
  browser.Navigate("http://example.test/a");
  EXPECT_EQ(backend.Changes(browser, Change::Text), before + 1);
  EXPECT_EQ(browser.PendingUrl(), "http://example.test/a");
  EXPECT_EQ(browser.LocationUrl(), "");
  browser.DocumentCompleted("http://example.test/a");
  EXPECT_EQ(browser.LocationUrl(), "http://example.test/a");
  EXPECT_EQ(completed, (std::vector<std::string>{"http://example.test/a"}));
}

TEST_F(ControlsTest, ScreenServicesBusyCursorClipboardAndHostWindows) {
  {
    BusyCursor busy;
    {
      BusyCursor inner;
    }
    EXPECT_EQ(backend.ScreenCursor(), Cursor::HourGlass);  // still busy after a nested span
  }
  EXPECT_EQ(backend.ScreenCursor(), Cursor::Default);
  SetClipboardText("copied");
  EXPECT_EQ(ClipboardText(), "copied");
  int host = backend.AddHostWindow("host");
  int hidden = backend.AddHostWindow("hidden", false);
  int off = backend.AddHostWindow("off", true, false);
  {
    auto lock = DisableTaskWindows(form.get());
    EXPECT_FALSE(backend.GetHostWindow(host).enabled);
  }
  EXPECT_TRUE(backend.GetHostWindow(host).enabled);
  EXPECT_TRUE(backend.GetHostWindow(hidden).enabled);
  EXPECT_FALSE(backend.GetHostWindow(off).enabled);  // was disabled before: stays so
  EXPECT_EQ(ScreenSize(), (Size{1024, 768}));
}

TEST_F(ControlsTest, FormShowHideEventsAndShowingWithoutActivation) {
  std::vector<std::string> events;
  form->OnShow = [&](Control& f) { events.push_back(f.Visible() ? "show after" : "show before"); };
  form->OnHide = [&](Control& f) { events.push_back(f.Visible() ? "hide before" : "hide after"); };
  form->Show();
  form->Hide();
  form->ShowNoActivate();
  EXPECT_EQ(events, (std::vector<std::string>{"show before", "hide before", "show before"}));
  EXPECT_TRUE(form->ShownWithoutActivation());
}

// A drop-down list beside the focused control: shown, it never takes the focus, and a press
// on it leaves the focus where it was.
TEST_F(ControlsTest, AFormThatNeverActivatesLeavesTheFocusWhereItIs) {
  auto& edit = Add<Edit>("edt");
  edit.SetFocus();
  Form popup;
  popup.SetNeverActivates(true);
  popup.SetPopupParent(form.get());
  popup.SetBounds(0, 0, 200, 100);
  auto& list = popup.Make<ListBox>("lb");
  list.SetParent(&popup);
  list.SetBounds(0, 0, 200, 100);
  list.Items().Assign({"one", "two"});
  list.SetTabStop(false);
  popup.Show();
  EXPECT_TRUE(popup.Visible());
  EXPECT_TRUE(popup.ShownWithoutActivation());
  backend.Click(popup, {10, 20});  // the second row
  EXPECT_EQ(list.ItemIndex(), 1);
  EXPECT_EQ(popup.ActiveControl(), nullptr);
  EXPECT_TRUE(edit.Focused());
  // The owner it stays above is forgotten when it goes.
  {
    Form owner;
    popup.SetPopupParent(&owner);
  }
  EXPECT_EQ(popup.PopupParent(), nullptr);
}

TEST_F(ControlsTest, HandlerFailuresGoToTheSetHandlerOrTheStandardMessage) {
  HandleException(UiError("first"));
  std::vector<std::string> caught;
  SetExceptionHandler([&](const std::string& m) { caught.push_back(m); });
  HandleException(UiError("second"));
  SetExceptionHandler(nullptr);
  EXPECT_EQ(backend.Errors(), (std::vector<std::string>{"first"}));
  EXPECT_EQ(caught, (std::vector<std::string>{"second"}));
}

TEST_F(ControlsTest, DumpDescribesTheFormTree) {
  auto& panel = Add<Panel>("pnl");
  panel.SetBounds(10, 20, 200, 100);
  panel.SetCaption("Caption");
  auto& edit = Add<Edit>("edt", &panel);
  edit.SetBounds(5, 5, 50, 20);
  edit.SetText("value");
  auto& bar = Add<StatusBar>("sb");
  bar.AddPanel(100, "ready");
  auto& tree = Add<TreeView>("tv");
  tree.AddChild(&tree.AddChild(nullptr, "root"), "leaf");
  form->Make<PopupMenu>("menu");
  edit.SetFocus();

  nlohmann::json dump = DumpComponents(*form);
  EXPECT_EQ(dump["class"], "Form");
  EXPECT_EQ(dump["activeControl"], "edt");
  const auto& p = dump["children"][0];
  EXPECT_EQ(p["name"], "pnl");
  EXPECT_EQ(p["text"], "Caption");
  const auto& e = p["children"][0];
  EXPECT_EQ(e["bounds"], nlohmann::json({15, 25, 50, 20}));
  EXPECT_EQ(e["text"], "value");
  EXPECT_EQ(e["focused"], true);
  EXPECT_EQ(dump["children"][1]["panels"][0]["text"], "ready");
  EXPECT_EQ(dump["children"][2]["nodes"][0]["nodes"][0]["text"], "leaf");
  EXPECT_EQ(dump["components"].size(), 5u);
  EXPECT_EQ(dump["components"][4]["class"], "PopupMenu");
}

}  // namespace
}  // namespace vindra::ui::test
