/*
 * Exercises a data set as its callers see it: filling it, sorting and filtering the view, moving
 * the cursor, telling observers and taking over rows from another data set. Cells lie in one
 * column per field, while an index and a filter shape the view over them, so many tests compare
 * the IDs of the rows in view order. What observers hear is written down by a recorder and
 * compared as a list of words. A recorder has to outlive the data set it listens to, since the end
 * of the data set is reported too.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <type_traits>

#include "dbaccess/DataSet.h"
#include "dbaccess/DataSetError.h"
#include "dbaccess/FilterExpression.h"
#include "tests/dbaccess/DataSetBuilder.h"

namespace vindra {
namespace {

using test::Null;
using Texts = std::vector<std::string>;

class SortedDataSet : public ::testing::Test {
 protected:
  void SetUp() override {
    // NAME has letter-case variants and a null; N orders 9 before 10 by value, not text.
    test::FillDataSet(ds, {{"ID", tFieldType::Integer}, {"NAME", tFieldType::Text}, {"N", tFieldType::Integer}},
                      {{"1", "b", "10"}, {"2", "B", "9"}, {"3", Null, "10"}, {"4", "a", Null}, {"5", "b", "-1"}});
  }
  Texts SortBy(const std::string& field, bool descending) {
    if (ds.HasIndex("Index")) ds.DeleteIndex("Index");
    ds.AddIndex({"Index", field, descending});
    ds.SetIndexName("Index");
    return test::ViewTexts(ds, "ID");
  }
  tDataSet ds;
};

// Capital B (ID 2) sorts before a (ID 4), so letter case counts. The null of ID 3 leads in both
// directions, which is why the descending order is not the ascending one read backwards.
TEST_F(SortedDataSet, TextSortsWithLetterCaseStablyNullsFirst) {
  EXPECT_EQ(SortBy("NAME", false), (Texts{"3", "2", "4", "1", "5"}));
  // Equal keys keep the fetched order in both directions.
  EXPECT_EQ(SortBy("NAME", true), (Texts{"3", "1", "5", "4", "2"}));
}

// The null N of ID 4 stays first both ways. The lower-case n in the second call shows that an
// index finds its field without regard to case.
TEST_F(SortedDataSet, NumbersSortByValue) {
  EXPECT_EQ(SortBy("N", false), (Texts{"4", "5", "2", "1", "3"}));
  EXPECT_EQ(SortBy("n", true), (Texts{"4", "1", "3", "2", "5"}));
}

// A decimal column whose cells are partly held as text (too wide for 64 bits, or no number at
// all) still sorts by value; what is no number comes after the numbers.
TEST(SortedDataSetOfWideDecimals, SortsByValueWithTheTextsThatAreNoNumberLast) {
  tDataSet ds;
  ds.BeginFill({{"ID", tFieldType::Integer}, {"D", tFieldType::Decimal, 2}});
  // Adds one ID and one D cell, which keeps both columns the same length. A string literal arrives
  // as const char* and is held as text; an integer is stored scaled by 100, so -250 stands for
  // -2.50.
  auto add = [&ds](std::int64_t id, auto value) {
    ds.Field(0).Column().AppendNumber(id);
    if constexpr (std::is_same_v<decltype(value), const char*>) ds.Field(1).Column().AppendHeldText(value);
    else ds.Field(1).Column().AppendNumber(value);
  };
  add(1, "100000000000000000000.50");
  add(2, std::int64_t{-250});
  add(3, "NaN");
  add(4, "-100000000000000000000.00");
  add(5, std::int64_t{5});
  add(6, "0.001");
  ds.Field(0).Column().AppendNumber(7);
  ds.Field(1).Column().AppendNull();
  ds.EndFill();
  ds.AddIndex({"Up", "D", false});
  ds.AddIndex({"Down", "D", true});
  ds.SetIndexName("Up");
  // 0.001 has too many decimals for an integer of scale 2 and is held as text, yet it takes its
  // place between the stored -2.50 and 0.05.
  EXPECT_EQ(test::ViewTexts(ds, "ID"), (Texts{"7", "4", "2", "6", "5", "1", "3"}));
  EXPECT_EQ(test::ViewTexts(ds, "D"), (Texts{"<null>", "-100000000000000000000.00", "-2.50", "0.001", "0.05",
                                             "100000000000000000000.50", "NaN"}));
  ds.SetIndexName("Down");
  // Turned round, NaN comes before the numbers, as it ranks above them, but the null still leads.
  EXPECT_EQ(test::ViewTexts(ds, "ID"), (Texts{"7", "3", "1", "5", "6", "2", "4"}));
  // A filter compares what the cell shows.
  ds.SetFilter("D = '100000000000000000000.50'");
  ds.SetFiltered(true);
  EXPECT_EQ(test::ViewTexts(ds, "ID"), (Texts{"1"}));
}

TEST_F(SortedDataSet, NoIndexGivesTheFetchedOrderAgain) {
  SortBy("N", false);
  ds.SetIndexName("");
  EXPECT_EQ(test::ViewTexts(ds, "ID"), (Texts{"1", "2", "3", "4", "5"}));
}

// Positions count from 0. Sorted by N the IDs run 4, 5, 2, 1, 3, so ID 2 goes from position 1 to
// position 2 and the cursor goes with it.
TEST_F(SortedDataSet, CursorStaysOnItsRowWhenTheOrderChanges) {
  ds.SetRecNo(1);  // ID 2
  ds.AddIndex({"Index", "N", false});
  ds.SetIndexName("Index");
  EXPECT_EQ(ds.FieldByName("ID").AsText(), "2");
  EXPECT_EQ(ds.RecNo(), 2);
}

TEST_F(SortedDataSet, UnknownIndexOrFieldIsAnError) {
  EXPECT_THROW(ds.SetIndexName("Nope"), tDataSetError);
  EXPECT_THROW(ds.AddIndex({"Index", "NOPE", false}), tDataSetError);
  // Also shows that the refused AddIndex above left no index of that name behind.
  EXPECT_THROW(ds.DeleteIndex("Index"), tDataSetError);
  EXPECT_THROW(ds.FieldByName("NOPE"), tDataSetError);
}

TEST(DataSet, CursorWalksTheViewAndCloseEmptiesIt) {
  tDataSet ds;
  test::FillDataSet(ds, {{"T", tFieldType::Text}}, {{"x"}, {Null}, {"z"}});
  EXPECT_EQ(ds.RecordCount(), 3u);
  EXPECT_EQ(test::ViewTexts(ds, "T"), (Texts{"x", "<null>", "z"}));
  ds.First();
  ds.Next();
  EXPECT_TRUE(ds.FieldByName("T").IsNull());
  ds.Prior();
  // This second step back starts on the first record: the cursor stays there and Bof becomes true.
  ds.Prior();
  EXPECT_TRUE(ds.Bof());
  EXPECT_EQ(ds.FieldByName("T").AsText(), "x");

  ds.Close();
  EXPECT_FALSE(ds.Active());
  EXPECT_EQ(ds.RecordCount(), 0u);
  EXPECT_EQ(ds.FieldCount(), 0u);
  EXPECT_TRUE(ds.Eof());
}

// An open result without rows differs from a closed data set by Active and by its fields. Reading
// a field while there is no current record must not throw.
TEST(DataSet, EmptyResultHasFieldsAndNoRecords) {
  tDataSet ds;
  test::FillDataSet(ds, {{"A", tFieldType::Integer}, {"B", tFieldType::Text}}, {});
  EXPECT_TRUE(ds.Active());
  EXPECT_EQ(ds.FieldCount(), 2u);
  EXPECT_EQ(ds.RecordCount(), 0u);
  EXPECT_TRUE(ds.Eof());
  EXPECT_EQ(ds.FieldByName("A").AsText(), "");
}

TEST(DataSet, FieldsKeepLabelsAndVisibility) {
  tDataSet ds;
  test::FillDataSet(ds, {{"CODE", tFieldType::Text}}, {{"1"}});
  tField& f = ds.FieldByName("code");
  EXPECT_EQ(f.DisplayLabel(), "CODE");
  f.SetDisplayLabel("Code title");
  f.SetVisible(false);
  EXPECT_EQ(ds.Field(0).DisplayLabel(), "Code title");
  EXPECT_FALSE(ds.Field(0).Visible());
  EXPECT_EQ(f.Index(), 0);
}

struct NamesCase {
  const char* label;
  Texts given;
  Texts made;
};

std::ostream& operator<<(std::ostream& os, const NamesCase& c) { return os << c.label; }

class FieldNames : public ::testing::TestWithParam<NamesCase> {};

TEST_P(FieldNames, RepeatedOnesAreMadeUniqueWithoutRegardToCase) {
  std::vector<tFieldDef> defs;
  for (const std::string& name : GetParam().given) defs.push_back({name, tFieldType::Integer});
  tDataSet ds;
  // Names are already made unique by BeginFill, so neither rows nor EndFill are needed here.
  ds.BeginFill(defs);
  Texts made;
  for (size_t i = 0; i < ds.FieldCount(); ++i) {
    made.push_back(ds.Field(i).FieldName());
    // If two names still matched without regard to case, one of the two lookups would return the
    // other field.
    EXPECT_EQ(ds.FindField(made.back()), &ds.Field(i)) << made.back();
  }
  EXPECT_EQ(made, GetParam().made);
}

// The number in the suffix grows until the name is free: with A_1, A, A the last one finds A_1
// taken and becomes A_2. Later names are not considered in advance: for A, A, a_1 the second
// becomes A_1, and the given a_1 then has to give way as a_1_1.
INSTANTIATE_TEST_SUITE_P(
    Results, FieldNames,
    ::testing::Values(NamesCase{"distinct", {"A", "B"}, {"A", "B"}},
                      NamesCase{"thrice", {"A", "A", "A"}, {"A", "A_1", "A_2"}},
                      NamesCase{"letter_case", {"Name", "NAME", "\xC8\xEC\xFF", "\xC8\xCC\xDF"},
                                {"Name", "NAME_1", "\xC8\xEC\xFF", "\xC8\xCC\xDF_1"}},
                      NamesCase{"made_name_meets_a_later_real_one", {"A", "A", "a_1"}, {"A", "A_1", "a_1_1"}},
                      NamesCase{"real_name_first", {"A_1", "A", "A"}, {"A_1", "A", "A_2"}},
                      NamesCase{"empty", {"", ""}, {"", "_1"}}));

// Writes down what a data set reports, as "changed", "moved" and "destroyed".
struct Recorder : tDataSetObserver {
  void DataSetChanged() override { heard.push_back("changed"); }
  void CurrentMoved() override { heard.push_back("moved"); }
  void DataSetDestroyed() override { heard.push_back("destroyed"); }
  Texts heard;
};

struct ReportCase {
  const char* label;
  void (*act)(tDataSet&);
  Texts expected;
};

std::ostream& operator<<(std::ostream& os, const ReportCase& c) { return os << c.label; }

class DataSetReports : public ::testing::TestWithParam<ReportCase> {};

// Three rows on the first record, an index on T and a filter text stored while filtering is off.
TEST_P(DataSetReports, EachChangeAndMoveOnce) {
  Recorder recorder;  // outlives the data set, which reports its end
  tDataSet ds;
  test::FillDataSet(ds, {{"T", tFieldType::Text}}, {{"a"}, {"b"}, {"c"}});
  ds.AddIndex({"Desc", "T", true});
  // Registered after the set-up, so the fill and the new index are not in the record. The
  // comparison runs while the data set is still alive, before "destroyed" is heard.
  ds.AddObserver(recorder);
  ds.AddObserver(recorder);  // a second add changes nothing
  GetParam().act(ds);
  EXPECT_EQ(recorder.heard, GetParam().expected);
}

// Steps that leave the cursor on its record are silent, so next_past_last hears only its SetRecNo.
// FillDataSet calls BeginFill and EndFill, and a refill is heard as two changes. Under suspension
// the reports collapse into one: moves alone give a single "moved", even if the cursor ends where
// it began, and a change among them gives "changed" alone.
INSTANTIATE_TEST_SUITE_P(
    Actions, DataSetReports,
    ::testing::Values(
        ReportCase{"next", [](tDataSet& ds) { ds.Next(); }, {"moved"}},
        ReportCase{"prior_at_first", [](tDataSet& ds) { ds.Prior(); }, {}},
        ReportCase{"first_at_first", [](tDataSet& ds) { ds.First(); }, {}},
        ReportCase{"next_past_last", [](tDataSet& ds) { ds.SetRecNo(2); ds.Next(); }, {"moved"}},
        ReportCase{"recno_back_to_first", [](tDataSet& ds) { ds.SetRecNo(2); ds.First(); }, {"moved", "moved"}},
        ReportCase{"label", [](tDataSet& ds) { ds.Field(0).SetDisplayLabel("Title"); }, {"changed"}},
        ReportCase{"same_label", [](tDataSet& ds) { ds.Field(0).SetDisplayLabel(""); }, {}},
        ReportCase{"hidden", [](tDataSet& ds) { ds.Field(0).SetVisible(false); }, {"changed"}},
        ReportCase{"index", [](tDataSet& ds) { ds.SetIndexName("Desc"); }, {"changed"}},
        ReportCase{"filter_text_while_off", [](tDataSet& ds) { ds.SetFilter("[T] = 'b'"); }, {}},
        ReportCase{"filter_on", [](tDataSet& ds) { ds.SetFilter("[T] = 'b'"); ds.SetFiltered(true); }, {"changed"}},
        ReportCase{"close", [](tDataSet& ds) { ds.Close(); }, {"changed"}},
        ReportCase{"refill", [](tDataSet& ds) { test::FillDataSet(ds, {{"U", tFieldType::Integer}}, {{"1"}}); },
                   {"changed", "changed"}},
        ReportCase{"moves_while_suspended",
                   [](tDataSet& ds) {
                     // Suspensions nest. They end in the reverse order of their declaration, and
                     // only the end of outer reports.
                     tControlsSuspension outer(ds);
                     tControlsSuspension inner(ds);
                     for (ds.First(); !ds.Eof(); ds.Next()) {
                     }
                   },
                   {"moved"}},
        ReportCase{"moves_and_a_label_while_suspended",
                   [](tDataSet& ds) {
                     tControlsSuspension suspended(ds);
                     ds.Next();
                     ds.Field(0).SetVisible(false);
                     ds.Next();
                   },
                   {"changed"}},
        ReportCase{"moved_away_and_back_while_suspended",
                   [](tDataSet& ds) {
                     tControlsSuspension suspended(ds);
                     ds.Next();
                     ds.Prior();
                   },
                   {"moved"}},
        ReportCase{"nothing_while_suspended", [](tDataSet& ds) { tControlsSuspension suspended(ds); }, {}}));

TEST(DataSet, SuspendedChangesAreReportedOnceByTheLastResume) {
  Recorder recorder;
  tDataSet ds;
  ds.AddObserver(recorder);
  {
    tControlsSuspension outer(ds);
    {
      tControlsSuspension inner(ds);
      // The changes made by the fill and by switching the filter on are held back here and become
      // a single report.
      test::FillDataSet(ds, {{"T", tFieldType::Text}}, {{"a"}, {"b"}});
      ds.SetFilter("[T] = 'a'");
      ds.SetFiltered(true);
    }
    EXPECT_TRUE(recorder.heard.empty());
  }
  EXPECT_EQ(recorder.heard, (Texts{"changed"}));
  ds.SetFiltered(false);
  EXPECT_EQ(recorder.heard, (Texts{"changed", "changed"}));
}

TEST(DataSet, ObserversHearOfItsEndAndRemovedOnesHearNothing) {
  Recorder stays, leaves;
  {
    tDataSet ds;
    ds.AddObserver(stays);
    ds.AddObserver(leaves);
    ds.RemoveObserver(leaves);
    ds.Close();
  }
  EXPECT_EQ(stays.heard, (Texts{"changed", "destroyed"}));
  EXPECT_TRUE(leaves.heard.empty());
}

// An observer that removes another while it is told: the removed one is not told any more,
// even though it was registered when the report began.
TEST(DataSet, AnObserverRemovedWhileOthersAreToldIsNotTold) {
  Recorder second;
  struct Remover : tDataSetObserver {
    tDataSet* ds;
    tDataSetObserver* other;
    // Removes itself as well while its own callback runs, so the second Close finds neither
    // observer registered.
    void DataSetChanged() override { ds->RemoveObserver(*other); ds->RemoveObserver(*this); }
    void CurrentMoved() override {}
    void DataSetDestroyed() override {}
  } first;
  tDataSet ds;
  first.ds = &ds;
  first.other = &second;
  // The order matters: first has to be told before second, or second would hear of the change
  // before it is removed.
  ds.AddObserver(first);
  ds.AddObserver(second);
  ds.Close();
  ds.Close();
  EXPECT_TRUE(second.heard.empty());
}

// A shown result with an index, a filter and a moved cursor adopts a new one filled elsewhere.
class AdoptingDataSet : public ::testing::Test {
 protected:
  // The index and the filter leave c and b in the view, and Next moves to b, so order, filter and
  // position all have something to reset. The recorder is added last and hears nothing of this.
  void SetUp() override {
    test::FillDataSet(shown, {{"OLD", tFieldType::Text}}, {{"a"}, {"b"}, {"c"}});
    shown.AddIndex({"Desc", "OLD", true});
    shown.SetIndexName("Desc");
    shown.SetFilter("[OLD] = 'b' or [OLD] = 'c'");
    shown.SetFilterOptions(foCaseInsensitive);
    shown.SetFiltered(true);
    shown.Next();
    test::FillDataSet(filled, {{"ID", tFieldType::Integer}, {"NAME", tFieldType::Text}},
                      {{"1", "x"}, {"2", Null}, {"3", "z"}});
    shown.AddObserver(recorder);
  }
  // Members are destroyed in reverse order, so the recorder has to be declared before the data
  // sets that report to it.
  Recorder recorder;
  tDataSet shown, filled;
};

TEST_F(AdoptingDataSet, TakesTheRowsResetsIndexAndFilterAndReportsOnce) {
  shown.Adopt(std::move(filled));
  EXPECT_EQ(recorder.heard, (Texts{"changed"}));
  EXPECT_TRUE(shown.Active());
  EXPECT_TRUE(shown.IndexDefs().empty());
  EXPECT_EQ(shown.IndexName(), "");
  EXPECT_EQ(shown.Filter(), "");
  EXPECT_FALSE(shown.Filtered());
  EXPECT_EQ(shown.FilterOptions(), 0u);
  EXPECT_EQ(shown.RecNo(), 0);
  // Fields read through the data set that holds them now: its cursor, its lookup by name.
  EXPECT_EQ(shown.FieldByName("name").AsText(), "x");
  EXPECT_EQ(shown.Field(1).Index(), 1);
  EXPECT_EQ(test::ViewTexts(shown, "NAME"), (Texts{"x", "<null>", "z"}));
  // Walking the view has just recorded moves, so a last entry of "changed" can only come from the
  // adopted field reporting to its new owner.
  shown.Field(0).SetDisplayLabel("No.");
  EXPECT_EQ(recorder.heard.back(), "changed");

  EXPECT_FALSE(filled.Active());
  EXPECT_EQ(filled.FieldCount(), 0u);
  EXPECT_EQ(filled.RecordCount(), 0u);
  // The one that was filled serves again without touching the adopted rows.
  test::FillDataSet(filled, {{"ID", tFieldType::Integer}}, {{"9"}});
  EXPECT_EQ(shown.RecordCount(), 3u);
}

TEST_F(AdoptingDataSet, MovesTheBuffersInsteadOfCopyingCells) {
  // The address is taken before Adopt; finding it again afterwards shows that the text buffer
  // itself changed hands.
  const char* texts = filled.Field(1).Column().Text(0).data();
  shown.Adopt(std::move(filled));
  EXPECT_EQ(shown.Field(1).Column().Text(0).data(), texts);
}

TEST_F(AdoptingDataSet, AClosedOneLeavesItClosed) {
  filled.Close();
  shown.Adopt(std::move(filled));
  EXPECT_FALSE(shown.Active());
  EXPECT_EQ(shown.FieldCount(), 0u);
  EXPECT_EQ(shown.RecordCount(), 0u);
  EXPECT_FALSE(shown.Filtered());
  EXPECT_EQ(recorder.heard, (Texts{"changed"}));
}

TEST_F(AdoptingDataSet, WhileSuspendedTheLastResumeReports) {
  {
    // It is the receiver that is suspended, and the suspension outlasts the adoption: both the new
    // result and the move after it wait for the end of the block.
    tControlsSuspension suspended(shown);
    shown.Adopt(std::move(filled));
    shown.Next();
    EXPECT_TRUE(recorder.heard.empty());
  }
  EXPECT_EQ(recorder.heard, (Texts{"changed"}));
}

// Row r of a fill that mixes the kinds of storage: numbers and texts with nulls at odd
// distances, and a number held as text now and then.
void AppendMixedRow(tDataSet& ds, int r) {
  tColumn& number = ds.Field(0).Column();
  if (r % 3 == 0) number.AppendNull();
  else if (r % 7 == 0) number.AppendHeldText("n/a " + std::to_string(r));
  else number.AppendNumber(r);
  tColumn& text = ds.Field(1).Column();
  if (r % 5 == 0) text.AppendNull();
  else text.AppendText("text " + std::string(r % 4, '*') + std::to_string(r));
}

const std::vector<tFieldDef> kMixedFields = {{"N", tFieldType::Integer}, {"T", tFieldType::Text}};

// Reads the cells by row number instead of through the cursor, so the current record stays as it
// is.
std::vector<std::string> AllCells(const tDataSet& ds) {
  std::vector<std::string> cells;
  for (std::uint32_t row = 0; row < ds.RecordCount(); ++row)
    for (size_t f = 0; f < ds.FieldCount(); ++f)
      cells.push_back(ds.Field(f).Column().IsNull(row) ? "<null>" : ds.CellText(row, f));
  return cells;
}

// A fill handed over in blocks (the rows of a search shown as they come) ends as the same
// result as one filled whole, wherever the blocks end: in a word of the null mask or on its
// edge, after one row or many.
TEST(DataSetInBlocks, JoinsToTheWholeResultWhereverTheBlocksEnd) {
  constexpr int kRows = 200;
  tDataSet whole;
  whole.BeginFill(kMixedFields);
  for (int r = 0; r < kRows; ++r) AppendMixedRow(whole, r);
  whole.EndFill();
  // Each list names the rows before which a block is handed over: 63, 64, 65 gives blocks of 63,
  // 1, 1 and 135 rows. The loop ends with row 199, so 200 is not met and acts like the empty list.
  for (const std::vector<int>& ends : std::vector<std::vector<int>>{
           {1, 2, 3}, {63, 64, 65}, {64, 128}, {65, 130, 199}, {100}, {}, {200}}) {
    tDataSet filling, shown;
    filling.BeginFill(kMixedFields);
    for (int r = 0; r < kRows; ++r) {
      if (std::find(ends.begin(), ends.end(), r) != ends.end()) {
        tDataSet block;
        // The fill goes on after this without another BeginFill: its rows count from 0 again and
        // the next ones go into the emptied columns.
        filling.HandOverRows(block);
        EXPECT_EQ(filling.FilledRows(), 0u);
        // The first block meets a data set that has not been filled yet, so it has to bring the
        // fields along with the rows.
        shown.AppendRows(std::move(block));
        EXPECT_FALSE(block.Active());
      }
      AppendMixedRow(filling, r);
    }
    filling.EndFill();
    shown.AppendRows(std::move(filling));
    EXPECT_EQ(AllCells(shown), AllCells(whole)) << "blocks ending before rows " << ::testing::PrintToString(ends);
    EXPECT_EQ(shown.Field(0).Column().HeldAsText(7), true);
    shown.ShrinkToFit();
    EXPECT_EQ(shown.BytesHeld(), whole.BytesHeld()) << "no spare room after the last block";
  }
}

// Rows appended to a result being read keep its order, filter, cursor and titles, and are
// heard of once; rows of other fields are refused and change nothing.
TEST(DataSetInBlocks, AppendedRowsJoinTheViewAsItIs) {
  Recorder recorder;  // outlives the data set it hears
  tDataSet shown, block, other;
  test::FillDataSet(shown, {{"ID", tFieldType::Integer}, {"NAME", tFieldType::Text}}, {{"2", "b"}, {"4", "d"}});
  shown.Field(1).SetDisplayLabel("Name");
  shown.AddIndex({"Desc", "ID", true});
  shown.SetIndexName("Desc");
  shown.SetFilter("[NAME] = 'a' or [NAME] = 'b' or [NAME] = 'c' or [NAME] = 'd'");
  shown.SetFiltered(true);
  shown.Next();  // on ID 2
  shown.AddObserver(recorder);
  // The name x does not pass the filter, so ID 5 stays out of the view, while IDs 3 and 1 are
  // sorted in on either side of the current record.
  test::FillDataSet(block, {{"ID", tFieldType::Integer}, {"NAME", tFieldType::Text}},
                    {{"3", "c"}, {"5", "x"}, {"1", "a"}});
  shown.AppendRows(std::move(block));
  EXPECT_EQ(recorder.heard, (Texts{"changed"}));
  // The record is kept, not the position: ID 2 goes from position 1 to position 2.
  EXPECT_EQ(shown.FieldByName("ID").AsText(), "2");
  EXPECT_EQ(test::ViewTexts(shown, "ID"), (Texts{"4", "3", "2", "1"}));
  EXPECT_EQ(shown.Field(1).DisplayLabel(), "Name");

  // The field names match, but ID is a text here, so the differing type alone makes the rows
  // unfit.
  test::FillDataSet(other, {{"ID", tFieldType::Text}, {"NAME", tFieldType::Text}}, {{"9", "z"}});
  EXPECT_THROW(shown.AppendRows(std::move(other)), tDataSetError);
  EXPECT_EQ(test::ViewTexts(shown, "ID"), (Texts{"4", "3", "2", "1"}));
  EXPECT_TRUE(other.Active());
}

// Field A has one cell and B has none. The lengths are compared by EndFill, not while cells are
// being appended.
TEST(DataSet, MismatchedColumnsAreRefused) {
  tDataSet ds;
  ds.BeginFill({{"A", tFieldType::Integer}, {"B", tFieldType::Integer}});
  ds.Field(0).Column().AppendNumber(1);
  EXPECT_THROW(ds.EndFill(), tDataSetError);
}

}  // namespace
}  // namespace vindra
