#include <gtest/gtest.h>

#include "dbaccess/DataSet.h"
#include "dbaccess/DataSetError.h"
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

TEST_F(SortedDataSet, TextSortsWithLetterCaseStablyNullsFirst) {
  EXPECT_EQ(SortBy("NAME", false), (Texts{"3", "2", "4", "1", "5"}));
  // Equal keys keep the fetched order in both directions.
  EXPECT_EQ(SortBy("NAME", true), (Texts{"3", "1", "5", "4", "2"}));
}

TEST_F(SortedDataSet, NumbersSortByValue) {
  EXPECT_EQ(SortBy("N", false), (Texts{"4", "5", "2", "1", "3"}));
  EXPECT_EQ(SortBy("n", true), (Texts{"4", "1", "3", "2", "5"}));
}

TEST_F(SortedDataSet, NoIndexGivesTheFetchedOrderAgain) {
  SortBy("N", false);
  ds.SetIndexName("");
  EXPECT_EQ(test::ViewTexts(ds, "ID"), (Texts{"1", "2", "3", "4", "5"}));
}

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
  ds.Prior();
  EXPECT_TRUE(ds.Bof());
  EXPECT_EQ(ds.FieldByName("T").AsText(), "x");

  ds.Close();
  EXPECT_FALSE(ds.Active());
  EXPECT_EQ(ds.RecordCount(), 0u);
  EXPECT_EQ(ds.FieldCount(), 0u);
  EXPECT_TRUE(ds.Eof());
}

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

TEST(DataSet, SuspendedControlsHearOnceWhenResumed) {
  tDataSet ds;
  int heard = 0;
  ds.AddChangeListener([&heard] { ++heard; });
  {
    tControlsSuspension outer(ds);
    tControlsSuspension inner(ds);
    test::FillDataSet(ds, {{"T", tFieldType::Text}}, {{"a"}, {"b"}});
    ds.SetFilter("[T] = 'a'");
    ds.SetFiltered(true);
    EXPECT_EQ(heard, 0);
  }
  EXPECT_EQ(heard, 1);
  ds.SetFiltered(false);
  EXPECT_EQ(heard, 2);
}

TEST(DataSet, MismatchedColumnsAreRefused) {
  tDataSet ds;
  ds.BeginFill({{"A", tFieldType::Integer}, {"B", tFieldType::Integer}});
  ds.Field(0).Column().AppendNumber(1);
  EXPECT_THROW(ds.EndFill(), tDataSetError);
}

}  // namespace
}  // namespace vindra
