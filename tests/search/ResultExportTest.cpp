// What leaves the plug-in of a result: tab-separated text and an HTML table for the clipboard,
// and CSV, built from the rows as the grid shows them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "search/ResultExport.h"
#include "search/vdrDataSource.h"
#include "tests/common/TempDir.h"
#include "tests/dbaccess/DataSetBuilder.h"
#include "tests/ui/UiFixture.h"
#include "ui/Grids.h"

namespace vindra {
namespace {

using Rows = std::vector<std::vector<std::string>>;
using test::Cp;
using test::Null;

// A result given as texts: the first row holds the titles.
class tTextResult : public tShownResult {
 public:
  // The first row must exist, because ColumnCount and Title read rows_[0] unchecked, and each
  // later row needs as many cells as the titles have.
  explicit tTextResult(Rows rows) : rows_(std::move(rows)) {}
  int ColumnCount() const override { return static_cast<int>(rows_[0].size()); }
  std::string Title(int column) const override { return rows_[0][static_cast<size_t>(column)]; }
  int RowCount() const override { return static_cast<int>(rows_.size()) - 1; }
  // The view points into rows_, so it holds only while this object lives; the caller's string,
  // there for results that must build a cell's text, stays untouched.
  std::string_view Cell(int row, int column, std::string&) const override {
    return rows_[static_cast<size_t>(row) + 1][static_cast<size_t>(column)];
  }

 private:
  Rows rows_;
};

// The cell goes in as the grid would hold it, so Cyrillic passes through Cp here and in the tabbed
// text, while the CSV expectation is plain UTF-8.
struct QuotingCase {
  const char* what;
  std::string cell;
  std::string tabbed;  // as the clipboard's text holds it
  std::string csv;     // with ';' between cells, UTF-8
};

class CellQuoting : public ::testing::TestWithParam<QuotingCase> {};

// The neighbour "x" shows where the tested cell ends: a tab or line break left unquoted would
// shift it to another column or row.
TEST_P(CellQuoting, KeepsEachCellOneCellForWhoeverReadsItBack) {
  const QuotingCase& c = GetParam();
  const tTextResult result({{"A", "B"}, {c.cell, "x"}});
  EXPECT_EQ(TabSeparatedText(result), "A\tB\r\n" + c.tabbed + "\tx\r\n");
  // The literal is split after the byte order mark because "A" is a hex digit and would otherwise
  // be read as part of the \xBF escape.
  EXPECT_EQ(CsvText(result, ';', [](int) { return true; }), "\xEF\xBB\xBF" "A;B\r\n" + c.csv + ";x\r\n");
}

INSTANTIATE_TEST_SUITE_P(
    Cells, CellQuoting,
    ::testing::Values(QuotingCase{"plain", "abc", "abc", "abc"},
                      QuotingCase{"empty or null", "", "", ""},
                      QuotingCase{"tab", "a\tb", "\"a\tb\"", "a\tb"},
                      QuotingCase{"line breaks", "a\r\nb", "\"a\r\nb\"", "\"a\r\nb\""},
                      QuotingCase{"quotes", "say \"hi\"", "\"say \"\"hi\"\"\"", "\"say \"\"hi\"\"\""},
                      QuotingCase{"separator", "1;2", "1;2", "\"1;2\""},
                      QuotingCase{"decimal comma", "930,9", "930,9", "930,9"},
                      QuotingCase{"blanks at the ends", " a ", " a ", "\" a \""},
                      QuotingCase{"Cyrillic", Cp("д. 113"), Cp("д. 113"), "д. 113"}),
    [](const auto& info) {
      // GoogleTest allows only letters, digits and underscores in these names, so "line breaks"
      // becomes "line_breaks"; the names must also stay unique within the suite.
      std::string name = info.param.what;
      for (char& c : name)
        if (c == ' ') c = '_';
      return name;
    });

TEST(CsvText, TakesTheSeparatorItIsGivenAndStopsWhenAsked) {
  Rows rows = {{"N"}};
  for (int i = 0; i < 10000; ++i) rows.push_back({std::to_string(i)});
  const tTextResult result(rows);
  // The same kind of cell that stands bare with ';' ("930,9" above) needs quotes once the comma
  // separates cells.
  const std::optional<std::string> comma = CsvText(tTextResult({{"A", "B"}, {"1,5", "2"}}), ',', [](int) { return true; });
  EXPECT_EQ(comma, "\xEF\xBB\xBF" "A,B\r\n\"1,5\",2\r\n");
  std::vector<int> asked;
  // The callback agrees at 0 rows and declines at 4096, so the other 5904 rows are abandoned and
  // the caller gets nullopt, not a partial text.
  EXPECT_EQ(CsvText(result, ';',
                    [&](int written) {
                      asked.push_back(written);
                      return asked.size() < 2;
                    }),
            std::nullopt);
  EXPECT_EQ(asked, (std::vector<int>{0, 4096}));
}

TEST(ClipboardHtml, IsATableOfEscapedUtf8CellsAtTheOffsetsItsHeaderGives) {
  const std::string html = ClipboardHtml(tTextResult({{"Name", Cp("Сумма")}, {"<b>&", "1\r\n2"}}));
  // Reads up to ten characters after the key's colon as a decimal byte offset from the start of
  // the whole text; a missing key gives npos, on which substr throws and the test fails.
  auto offset = [&](const std::string& key) {
    const size_t at = html.find(key + ":");
    return at == std::string::npos ? std::string::npos : std::stoul(html.substr(at + key.size() + 1, 10));
  };
  const std::string fragment = html.substr(offset("StartFragment"), offset("EndFragment") - offset("StartFragment"));
  // The line break \r\n inside a cell becomes a single <br>, and the title leaves Cp's encoding
  // for UTF-8.
  EXPECT_EQ(fragment,
            "<table><tr><th>Name</th><th>Сумма</th></tr><tr><td>&lt;b&gt;&amp;</td><td>1<br>2</td></tr></table>");
  EXPECT_EQ(html.substr(offset("StartHTML"), 6), "<html>");
  EXPECT_EQ(offset("EndHTML"), html.size());
}

TEST(CsvFileName, IsTheTitleAndTheDateWithoutWhatANameCannotHold) {
  // Colon, slash and question mark each turn into one underscore; a blank title falls back to
  // "result", and trailing dots are dropped.
  EXPECT_EQ(CsvFileName(Cp("Платежи: 2024/25?"), "2026-12-16"), Cp("Платежи_ 2024_25_ 2026-12-16.csv"));
  EXPECT_EQ(CsvFileName("  ", "2026-12-16"), "result 2026-12-16.csv");
  EXPECT_EQ(CsvFileName("Report...", "2026-12-16"), "Report 2026-12-16.csv");
}

// The grid's result: its columns in order (hidden fields left out, titles without the sort's
// mark) and the rows of the view, the tree's filter and the sort applied.
class GridResultTest : public ui::test::UiTest {
 protected:
  // Row 4 has a null name and rows 2 and 5 share one, which gives the filter and the sort their
  // edge cases.
  void SetUp() override {
    test::FillDataSet(ds, {{"ID", tFieldType::Integer}, {"NAME", tFieldType::Text}, {"HIDDEN", tFieldType::Text}},
                      {{"1", "d", "x"}, {"2", "b", "x"}, {"3", "a", "x"}, {"4", Null, "x"}, {"5", "b", "x"}});
    ds.FieldByName("NAME").SetDisplayLabel("Name");
    ds.FieldByName("HIDDEN").SetVisible(false);
    source.SetDataSet(&ds);
    grid.SetDataSet(&source);
  }
  tDataSet ds;
  TDataSource source;
  ui::DataGrid& grid = Add<ui::DataGrid>("grResult");
};

TEST_F(GridResultTest, IsWhatTheGridShows) {
  ds.AddIndex({"ByName", "NAME", true});
  ds.SetIndexName("ByName");
  grid.SetSortMark(1, ui::SortMark::Descending);
  // Drops row 3 ("a") and row 4 (null). Descending by name leaves 1, 2, 5, the equal names in
  // their original order, and the title comes out as "Name" despite the sort mark.
  ds.SetFilter("[NAME] = 'b' or [NAME] = 'd'");
  ds.SetFiltered(true);
  EXPECT_EQ(TabSeparatedText(tGridResult(grid)), "ID\tName\r\n1\td\r\n2\tb\r\n5\tb\r\n");
}

}  // namespace
}  // namespace vindra
