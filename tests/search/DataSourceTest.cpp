// The data source between the in-memory data set and the data grid, with the headless backend.
#include <gtest/gtest.h>

#include <memory>

#include "dbaccess/CellText.h"
#include "search/vdrDataSource.h"
#include "tests/dbaccess/DataSetBuilder.h"
#include "tests/ui/UiFixture.h"
#include "ui/Grids.h"

namespace vindra {
namespace {

using Texts = std::vector<std::string>;
using test::Null;

class DataSourceTest : public ui::test::UiTest {
 protected:
  void SetUp() override {
    // Titles and rows 13 + 4 + 1 = 18 px high: the title and three whole rows in 72 px.
    grid.SetBounds(0, 0, 300, 72);
    grid.SetBorder(false);  // the whole height is client area
    grid.SetOptions(ui::dgTitles | ui::dgRowLines);
    ui::Font font;
    font.SetHeight(-13);
    grid.SetFont(font);
    grid.SetTitleFont(font);
    test::FillDataSet(ds, {{"ID", tFieldType::Integer}, {"NAME", tFieldType::Text}, {"HIDDEN", tFieldType::Text}},
                      {{"1", "d", "x"}, {"2", "b", "x"}, {"3", "a", "x"}, {"4", Null, "x"}, {"5", "c", "x"}, {"6", "b", "x"}});
    ds.FieldByName("NAME").SetDisplayLabel("Name");
    ds.FieldByName("HIDDEN").SetVisible(false);
    source.SetDataSet(&ds);
    grid.SetDataSet(&source);
  }
  Texts Titles() const {
    Texts titles;
    for (const ui::GridColumn& c : grid.Columns()) titles.push_back(c.title);
    return titles;
  }
  // The texts a paint draws: titles first, then the cells row by row.
  Texts Painted() { return backend.Paint(grid)->Texts(); }

  tDataSet ds;
  TDataSource source;
  ui::DataGrid& grid = Add<ui::DataGrid>("grResult");
};

TEST_F(DataSourceTest, TheGridShowsTheViewInIndexOrderWithTheFilterApplied) {
  EXPECT_EQ(Titles(), (Texts{"ID", "Name"}));
  // Three whole rows and the part of a fourth.
  EXPECT_EQ(Painted(), (Texts{"ID", "Name", "1", "d", "2", "b", "3", "a", "4", ""}));
  ds.AddIndex({"ByName", "NAME", false});
  ds.SetIndexName("ByName");
  // The cursor stays on ID 1, now the last record, and the grid shows it.
  EXPECT_EQ(grid.CurrentRecord(), 5);
  EXPECT_EQ(Painted(), (Texts{"ID", "Name", "6", "b", "5", "c", "1", "d"}));
  ds.First();
  EXPECT_EQ(Painted(), (Texts{"ID", "Name", "4", "", "3", "a", "2", "b", "6", "b"}));
  ds.SetFilter("[NAME] = 'b' or [NAME] = 'd'");
  ds.SetFiltered(true);
  EXPECT_EQ(source.RecordCount(), 3);
  EXPECT_EQ(Painted(), (Texts{"ID", "Name", "2", "b", "6", "b", "1", "d"}));
}

TEST_F(DataSourceTest, ReadingCellsLeavesTheCursorAndFieldsOutsideTheViewReadEmpty) {
  ds.SetRecNo(4);
  EXPECT_EQ(source.CellText(1, 1), "b");
  EXPECT_EQ(source.CellText(5, 0), "6");
  Painted();
  EXPECT_EQ(ds.RecNo(), 4);
  EXPECT_EQ(source.CellText(6, 0), "");
  EXPECT_EQ(source.CellText(0, 3), "");
  EXPECT_EQ(source.FieldName(-1), "");
  EXPECT_FALSE(source.FieldVisible(3));
  // Painting reads a text where the data set holds it; a number's text is made aside.
  std::string scratch;
  const std::string_view name = source.CellTextView(1, 1, scratch);
  EXPECT_EQ(name, "b");
  EXPECT_EQ(scratch, "");
  EXPECT_EQ(name.data(), source.CellTextView(1, 1, scratch).data());
  EXPECT_EQ(source.CellTextView(5, 0, scratch), "6");
  EXPECT_EQ(scratch, "6");
  EXPECT_EQ(source.CellTextView(3, 1, scratch), "");  // null
  EXPECT_EQ(source.CellTextView(6, 0, scratch), "");
}

// Numbers and dates read as the desktop's regional settings write them; the data set's values
// and their order stay as they are.
TEST_F(DataSourceTest, NumbersAndDatesShowAsTheDesktopWritesThemAndStillSortByValue) {
  const std::int64_t day = DaysFromCivil({2024, 3, 5});
  const std::int64_t nineOFive = (9 * 3600 + 5 * 60 + 7) * kTicksPerSecond;
  tDataSet values;
  test::FillDataSet(values,
                    {{"AMOUNT", tFieldType::Decimal, 1}, {"RATE", tFieldType::Float}, {"N", tFieldType::Integer},
                     {"PAID", tFieldType::Date}, {"AT", tFieldType::Time}, {"STAMP", tFieldType::DateTime},
                     {"NOTE", tFieldType::Text}},
                    {{"9309", "0.25", "12", std::to_string(day), std::to_string(nineOFive),
                      std::to_string(day * kTicksPerDay + nineOFive), "a.b"},
                     {"100", "1.5e20", "-3", std::to_string(day + 1), std::to_string(30 * 3600 * kTicksPerSecond),
                      std::to_string((day + 1) * kTicksPerDay), Null},
                     {"-5", Null, Null, Null, Null, Null, "c"}});
  source.SetDataSet(&values);
  auto row = [&](int record) {
    Texts texts;
    for (int f = 0; f < source.FieldCount(); ++f) texts.push_back(source.CellText(record, f));
    return texts;
  };
  struct Case {
    ui::HeadlessBackend::Locale locale;
    Texts first, second;
  };
  for (const Case& c :
       {Case{{",", "dd.MM.yyyy", "H:mm:ss"},
             {"930,9", "0,25", "12", "05.03.2024", "9:05:07", "05.03.2024 9:05:07", "a.b"},
             {"10,0", "1,5e+20", "-3", "06.03.2024", "30:00:00", "06.03.2024", ""}},
        {{".", "M/d/yy", "h:mm tt"},
         {"930.9", "0.25", "12", "3/5/24", "9:05 AM", "3/5/24 9:05 AM", "a.b"},
         {"10.0", "1.5e+20", "-3", "3/6/24", "30:00:00", "3/6/24", ""}}}) {
    backend.SetLocale(c.locale);
    EXPECT_EQ(row(0), c.first) << c.locale.datePattern;
    EXPECT_EQ(row(1), c.second) << c.locale.datePattern;
  }
  // Numbers stand at the right of their cells.
  std::vector<ui::Alignment> alignments;
  for (const ui::GridColumn& column : grid.Columns()) alignments.push_back(column.alignment);
  using enum ui::Alignment;
  EXPECT_EQ(alignments, (std::vector<ui::Alignment>{Right, Right, Right, Left, Left, Left, Left}));

  backend.SetLocale({",", "dd.MM.yyyy", "H:mm:ss"});
  values.AddIndex({"ByAmount", "AMOUNT", false});
  values.SetIndexName("ByAmount");
  EXPECT_EQ((Texts{source.CellText(0, 0), source.CellText(1, 0), source.CellText(2, 0)}),
            (Texts{"-0,5", "10,0", "930,9"}));
  EXPECT_EQ(values.CellText(values.RowAt(2), 0), "930.9") << "the data set keeps its own text";
}

TEST_F(DataSourceTest, TheGridMovesTheCursorAndFollowsItsMoves) {
  grid.MoveTo(4);
  EXPECT_EQ(ds.FieldByName("ID").AsText(), "5");
  EXPECT_EQ(grid.TopRecord(), 2);  // scrolled so the current record shows
  ds.First();
  EXPECT_EQ(grid.CurrentRecord(), 0);
  EXPECT_EQ(grid.TopRecord(), 0);
  source.SetCurrentRecord(6);  // outside the view: nothing moves
  EXPECT_EQ(ds.RecNo(), 0);
}

TEST_F(DataSourceTest, LabelsVisibilityAndANewResultReachTheGrid) {
  ds.FieldByName("HIDDEN").SetVisible(true);
  ds.FieldByName("ID").SetDisplayLabel("No.");
  EXPECT_EQ(Titles(), (Texts{"No.", "Name", "HIDDEN"}));
  grid.MoveTo(5);
  ASSERT_EQ(grid.TopRecord(), 3);
  // A new result stands on its first record, and the grid shows it from there.
  test::FillDataSet(ds, {{"CODE", tFieldType::Text}}, {{"p"}, {"q"}, {"r"}, {"s"}, {"t"}});
  EXPECT_EQ(Titles(), (Texts{"CODE"}));
  EXPECT_EQ(grid.TopRecord(), 0);
  EXPECT_EQ(Painted(), (Texts{"CODE", "p", "q", "r", "s"}));
}

TEST_F(DataSourceTest, ADataSetDestroyedFirstIsForgottenAndTheGridsLetGo) {
  auto other = std::make_unique<tDataSet>();
  test::FillDataSet(*other, {{"A", tFieldType::Integer}}, {{"1"}});
  source.SetDataSet(other.get());
  ui::DataGrid& second = Add<ui::DataGrid>("grSecond");
  second.SetDataSet(&source);
  EXPECT_EQ(Titles(), (Texts{"A"}));
  other.reset();
  EXPECT_EQ(source.DataSet(), nullptr);
  EXPECT_EQ(grid.DataSet(), nullptr);
  EXPECT_EQ(second.DataSet(), nullptr);
  EXPECT_EQ(source.RecordCount(), 0);
  // The grids let go without telling the source: it must not tell them again (one of them
  // is gone by now).
  form->DestroyComponent(second);
  source.SetDataSet(&ds);
  EXPECT_EQ(source.RecordCount(), 6);
  EXPECT_EQ(grid.ColumnCount(), 0);
}

TEST_F(DataSourceTest, ASourceDestroyedFirstStopsObservingAndTheGridsLetGo) {
  auto owned = std::make_unique<TDataSource>();
  owned->SetDataSet(&ds);
  ui::DataGrid& second = Add<ui::DataGrid>("grSecond");
  second.SetDataSet(owned.get());
  ASSERT_EQ(second.ColumnCount(), 2);
  owned.reset();
  EXPECT_EQ(second.DataSet(), nullptr);
  // The data set reports on to the remaining source only (a dangling one would fail here).
  ds.Next();
  ds.Close();
  EXPECT_EQ(grid.ColumnCount(), 0);
}

TEST_F(DataSourceTest, AGridThatLeavesIsNoLongerTold) {
  grid.SetDataSet(nullptr);
  ds.FieldByName("HIDDEN").SetVisible(true);
  EXPECT_EQ(grid.ColumnCount(), 0);
}

}  // namespace
}  // namespace vindra
