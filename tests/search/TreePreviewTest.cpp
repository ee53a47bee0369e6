// The tree preview of the search form: built from a real result (SQLite through ODBC, and the
// Firebird server), sorted, sized and placed between the fields and the grid; a node chosen
// with the keys filters the grid, after the tree's delay, to exactly the rows grouped under it.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>

#include "base/AnsiText.h"
#include "tests/db/DBTopicFixture.h"

namespace vindra {
namespace {

using test::Cp;
using Texts = std::vector<std::string>;
using Cell = std::optional<std::string>;  // UTF-8; nullopt for null
using Table = std::vector<std::vector<Cell>>;

constexpr int kTreeDelay = 300;

// A text value in a statement. The SQLite driver takes statements in the ANSI calls only, and
// the driver manager passes it the low byte of each character of a wide one: Cyrillic is
// written by its code points there.
std::string Literal(const std::string& kind, const std::string& utf8) {
  const std::u16string wide = AnsiToUtf16(Cp(utf8));
  if (kind == "ADO" && std::any_of(wide.begin(), wide.end(), [](char16_t c) { return c > 127; })) {
    std::string codes;
    for (char16_t c : wide) codes += (codes.empty() ? "" : ",") + std::to_string(static_cast<int>(c));
    return "char(" + codes + ")";
  }
  std::string quoted = "'";
  for (char ch : utf8) quoted += ch == '\'' ? std::string("''") : std::string(1, ch);
  return quoted + "'";
}

// A statement that gives the rows as they stand: an ID (1, 2, ...) and the text columns.
std::string RowsStatement(const std::string& kind, const Texts& names, const Table& rows) {
  std::string sql;
  for (size_t r = 0; r < rows.size(); ++r) {
    sql += r == 0 ? "select " : " union all select ";
    sql += std::to_string(r + 1) + " as ID";
    for (size_t c = 0; c < names.size(); ++c) {
      const std::string value = rows[r][c] ? Literal(kind, *rows[r][c]) : "null";
      sql += ", cast(" + value + " as varchar(40)) as " + names[c];
    }
    if (kind == "IB") sql += " from RDB$DATABASE";
  }
  return "select * from (" + sql + ") T where 1 = 1";
}

// Regions and cities whose grouping needs care: letter case (Latin and Cyrillic), null and
// empty values, a separator inside a value and a quote.
const Table kPlaces = {
    {"North", "Oslo"}, {"north", "Bergen"}, {"NORTH", "bergen"}, {"South", "Rome"},         {"South", ""},
    {"South", {}},     {"A|B", "C"},        {"A", "B|C"},        {"West", "O'Hara"},        {"Север", "Мурманск"},
    {"СЕВЕР", "мурманск"}, {{}, "Nowhere"}, {"", "Nowhere"}};

class TreePreviewTest : public test::DBTopicKinds {
 protected:
  // A topic over the rows, searched at once; its parameter, when given, picks one ID.
  TfrmDBSubTopic& ShowTree(const std::string& filterOn, const Texts& names = {"REGION", "CITY"},
                           const Table& rows = kPlaces) {
    StartOn("[T.dsc]\r\nBaseType=" + GetParam() + "\r\nConnect=Geo\r\nTitle=T\r\nAutorun=true\r\n"
            "SQL1=" + RowsStatement(GetParam(), names, rows) + "\r\n"
            "SQL2=and ID = cast(:*Param1 as integer)\r\nSQL3=order by ID\r\n"
            "Param1.Title=ID\r\nView.FilterOn=" + filterOn + "\r\n");
    engine->ShowTopic("T.dsc");
    EXPECT_TRUE(WaitForSearches());
    return Form();
  }
  ui::TreeView& Tree() { return Form().tvPreview; }

  // The tree as an outline: one line per node, two blanks per level, the text (UTF-8) and
  // the image.
  Texts Outline() {
    Texts lines;
    std::function<void(const std::vector<std::unique_ptr<ui::TreeNode>>&)> walk = [&](const auto& level) {
      for (const auto& n : level) {
        lines.push_back(std::string(2 * n->Level(), ' ') + Cp1251ToUtf8(n->Text()) + " /" +
                        std::to_string(n->ImageIndex()));
        walk(n->Children());
      }
    };
    walk(Tree().TopNodes());
    return lines;
  }
  // The IDs the grid shows.
  Texts GridIds() {
    Texts ids;
    for (const auto& row : GridRows()) ids.push_back(row.at(0));
    return ids;
  }
  // The IDs of the rows a node stands for: those whose values of its level and the levels
  // above equal, letter case ignored, the texts of the node and its ancestors (null as empty).
  Texts RowsUnder(const ui::TreeNode& node, const Table& rows) {
    Texts path;
    for (const ui::TreeNode* n = &node; n; n = n->Parent()) path.insert(path.begin(), n->Text());
    Texts ids;
    for (size_t r = 0; r < rows.size(); ++r) {
      bool under = true;
      for (size_t level = 0; level < path.size(); ++level)
        under = under && AnsiUpperCase(Cp(rows[r][level].value_or(""))) == AnsiUpperCase(path[level]);
      if (under) ids.push_back(std::to_string(r + 1));
    }
    return ids;
  }
  void Rest() { backend.Advance(kTreeDelay); }
};

// Every node, reached with the keys, shows exactly its rows: letter case, null and empty
// values, and values holding the path separator do not lead the grid astray.
TEST_P(TreePreviewTest, EveryNodeChosenWithTheKeysShowsExactlyItsRows) {
  TfrmDBSubTopic& form = ShowTree("REGION,CITY");
  EXPECT_EQ(Outline(), (Texts{" /0",     "  Nowhere /2", "A /0",      "  B|C /2",   "A|B /0",    "  C /2",
                              "North /0", "  Bergen /2", "  Oslo /2", "South /0",   "   /2",     "  Rome /2",
                              "West /0",  "  O'Hara /2", "Север /0",  "  Мурманск /2"}));
  Press(ui::vk::F2);
  ASSERT_TRUE(Tree().Focused());
  Press(ui::vk::Down);
  int chosen = 0;
  for (ui::TreeNode* previous = nullptr; Tree().Selected() != previous; ++chosen) {
    previous = Tree().Selected();
    Rest();
    EXPECT_EQ(GridIds(), RowsUnder(*previous, kPlaces)) << Cp1251ToUtf8(previous->Text());
    if (!previous->Expanded()) Press(ui::vk::Right);  // opens a group
    Press(ui::vk::Down);
  }
  EXPECT_EQ(chosen, 16);
  EXPECT_EQ(Cp1251ToUtf8(Tree().Selected()->Text()), "Мурманск");
  EXPECT_EQ(GridIds(), (Texts{"10", "11"}));
  EXPECT_TRUE(form.dsGrid.Filtered());
}

// The node "Bergen" of the rows (North, Oslo), (north, Bergen) and (NORTH, bergen) shows the
// last two; the empty city under South shows the empty and the null one; the node under A|B
// does not show the row (A, B|C).
TEST_P(TreePreviewTest, NodesWhoseTextsDifferFromTheirRowsShowThem) {
  ShowTree("REGION,CITY");
  struct Case {
    const char* utf8Path;  // the keys' way there from the first node
    std::vector<int> keys;
    Texts ids;
  };
  const int R = ui::vk::Right, D = ui::vk::Down;
  // Top nodes: (empty), A, A|B, North, South, West, Север.
  for (const Case& c : {Case{"North/Bergen", {D, D, D, R, D}, {"2", "3"}},
                        Case{"South/(empty)", {D, D, D, D, R, D}, {"5", "6"}}, Case{"A|B/C", {D, D, R, D}, {"7"}},
                        Case{"A/B|C", {D, R, D}, {"8"}}, Case{"(empty)", {}, {"12", "13"}}}) {
    // Each way starts from a new search, which shows every group closed.
    Press(ui::vk::F1);
    Press(ui::vk::Return);
    ASSERT_TRUE(WaitForSearches());
    Press(ui::vk::F2);
    Press(ui::vk::Home);
    for (int key : c.keys) Press(key);
    Rest();
    EXPECT_EQ(GridIds(), c.ids) << c.utf8Path;
  }
}

TEST_P(TreePreviewTest, TheGridFollowsOnlyWhereTheSelectionRests) {
  TfrmDBSubTopic& form = ShowTree("REGION,CITY");
  Press(ui::vk::F2);
  Press(ui::vk::Down);
  Press(ui::vk::Down);
  backend.Advance(kTreeDelay - 1);
  EXPECT_EQ(form.dsGrid.RecordCount(), kPlaces.size());
  Press(ui::vk::Down);  // a move within the delay starts it again
  backend.Advance(kTreeDelay - 1);
  EXPECT_EQ(form.dsGrid.RecordCount(), kPlaces.size());
  backend.Advance(1);
  EXPECT_EQ(GridIds(), (Texts{"7"}));  // A|B
  // A new search starts unfiltered, with no node chosen.
  Press(ui::vk::F1);
  Press(ui::vk::Return);
  ASSERT_TRUE(WaitForSearches());
  EXPECT_EQ(form.dsGrid.RecordCount(), kPlaces.size());
  EXPECT_EQ(Tree().Selected(), nullptr);
  EXPECT_FALSE(form.dsGrid.Filtered());
}

INSTANTIATE_TEST_SUITE_P(Kinds, TreePreviewTest, ::testing::Values("ADO", "IB"));

// ---------------------------------------------------------------- the tree in the form

class TreeFormTest : public TreePreviewTest {};

// Between the fields and the grid, half the room below the fields high, with its splitter
// under it; F2 and Tab reach it; a search without rows hides it and one with rows shows it
// again above its splitter.
TEST_P(TreeFormTest, StandsBetweenTheFieldsAndTheGridWhileItHasNodes) {
  TfrmDBSubTopic& form = ShowTree("REGION");
  ASSERT_TRUE(Tree().Visible());
  auto expectPlaced = [&] {
    EXPECT_EQ(Tree().Top(), form.pSearch.Height());
    EXPECT_EQ(Tree().Height(), (form.ClientHeight() - form.ScrollBox.Height() - form.pStatus.Height()) / 2);
    EXPECT_EQ(form.splTree.Top(), Tree().Top() + Tree().Height());
    EXPECT_EQ(form.grGrid.Top(), form.splTree.Top() + form.splTree.Height());
    EXPECT_TRUE(form.pHintTree.Visible());
    EXPECT_EQ(form.pHintTree.Top(), Tree().Top() + (Tree().Height() - 20) / 2);
  };
  expectPlaced();
  EXPECT_EQ(Tree().TopNodes().size(), 7u);
  EXPECT_TRUE(Field(1).Focused());
  Press(ui::vk::Tab);
  EXPECT_TRUE(Tree().Focused());
  Press(ui::vk::Tab);
  EXPECT_TRUE(form.grGrid.Focused());
  Press(ui::vk::F2);
  EXPECT_TRUE(Tree().Focused());

  Press(ui::vk::F1);
  Type("99");
  Press(ui::vk::Return);
  ASSERT_TRUE(WaitForSearches());
  EXPECT_FALSE(Tree().Visible());
  EXPECT_FALSE(form.pHintTree.Visible());
  EXPECT_EQ(form.grGrid.Top(), form.pSearch.Height() + form.splTree.Height());
  Press(ui::vk::F2);  // hidden: nothing
  EXPECT_TRUE(Field(1).Focused());

  Press(ui::vk::Back);
  Press(ui::vk::Back);
  Type("4");
  Press(ui::vk::Return);
  ASSERT_TRUE(WaitForSearches());
  ASSERT_TRUE(Tree().Visible());
  expectPlaced();
  EXPECT_EQ(Outline(), (Texts{"South /2"}));
}

// View.FilterOn as the description file may hold it: levels that are no result field switch
// the tree off, blanks separate names as commas do, names ignore letter case.
TEST_P(TreeFormTest, LevelsThatAreNoResultFieldsShowNoTree) {
  struct Case {
    const char* filterOn;
    size_t topNodes;  // 0: no tree
  };
  for (const Case& c : {Case{"REGION,TOWN", 0}, {"TOWN", 0}, {"   ", 0}, {"\"\"", 0}, {"region city", 7},
                        {"CITY , REGION", 9}, {"ID", kPlaces.size()}}) {
    TfrmDBSubTopic& form = ShowTree(c.filterOn);
    EXPECT_EQ(Tree().Visible(), c.topNodes > 0) << c.filterOn;
    EXPECT_EQ(Tree().TopNodes().size(), c.topNodes) << c.filterOn;
    EXPECT_EQ(form.dsGrid.RecordCount(), kPlaces.size()) << c.filterOn;
  }
}

// Twenty levels: the deepest node, reached with Right alone, shows its row.
TEST_P(TreeFormTest, TwentyLevelsGroupAndFilterAllTheWayDown) {
  Texts names;
  std::string filterOn;
  for (int i = 1; i <= 20; ++i) {
    names.push_back("L" + std::to_string(i));
    filterOn += (i > 1 ? "," : "") + names.back();
  }
  Table rows(3, std::vector<Cell>(20, std::string("same")));
  rows[1][19] = "other";  // the rows part only at the last level
  rows[2][0] = {};
  TfrmDBSubTopic& form = ShowTree(filterOn, names, rows);
  EXPECT_EQ(Tree().NodeCount(), 20 + 19 + 1 + 1);
  Press(ui::vk::F2);
  Press(ui::vk::End);  // the last top node: "same"
  for (int i = 0; i < 2 * 19; ++i) Press(ui::vk::Right);
  Press(ui::vk::Down);  // "same" and "other" at the twentieth level, sorted
  ASSERT_EQ(Tree().Selected()->Level(), 19);
  EXPECT_EQ(Tree().Selected()->Text(), "same");
  Rest();
  EXPECT_EQ(GridIds(), (Texts{"1"}));
  EXPECT_EQ(form.dsGrid.RecordCount(), 1u);
}

INSTANTIATE_TEST_SUITE_P(SQLite, TreeFormTest, ::testing::Values("ADO"));

// ---------------------------------------------------------------- a million rows

// A million rows all in one group at the first level, each in its own at the second: the tree
// is built, and choosing its nodes filters the grid to the million rows or to one.
class MillionRowsTest : public TreePreviewTest {};

TEST_P(MillionRowsTest, OneGroupOfAMillionAndAMillionGroupsOfOne) {
  StartOn("[T.dsc]\r\nBaseType=ADO\r\nConnect=Geo\r\nTitle=T\r\nAutorun=true\r\n"
          "SQL1=with recursive C(I) as (select 1 union all select I + 1 from C where I < 1000000)\r\n"
          "SQL2=select I as ID, 'All' as G, 'Row ' || I as EACH from C\r\nView.FilterOn=G,EACH\r\n");
  engine->ShowTopic("T.dsc");
  ASSERT_TRUE(WaitForSearches(std::chrono::minutes(3)));
  TfrmDBSubTopic& form = Form();
  ASSERT_EQ(form.dsGrid.RecordCount(), 1000000u);
  ASSERT_EQ(Tree().TopNodes().size(), 1u);
  EXPECT_EQ(Tree().NodeCount(), 1000001);
  const ui::TreeNode& all = *Tree().TopNodes()[0];
  EXPECT_EQ(all.Child(0).Text(), "Row 1");  // sorted as texts: Row 1, Row 10, Row 100, ...
  EXPECT_EQ(all.Child(1).Text(), "Row 10");
  Press(ui::vk::F2);
  Press(ui::vk::Down);
  Rest();
  EXPECT_EQ(form.dsGrid.RecordCount(), 1000000u);
  Press(ui::vk::Right);
  Press(ui::vk::End);
  Rest();
  EXPECT_EQ(GridIds(), (Texts{"999999"}));
  EXPECT_EQ(Tree().TopRow(), 1000001 - Tree().PageRows());
  Press(ui::vk::Up);
  Rest();
  EXPECT_EQ(GridIds(), (Texts{"999998"}));
}

INSTANTIATE_TEST_SUITE_P(SQLite, MillionRowsTest, ::testing::Values("ADO"));

}  // namespace
}  // namespace vindra
