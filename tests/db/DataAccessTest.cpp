#include <gtest/gtest.h>

#include "db/vdrDataAccess.h"
#include "support/uTranslatorStrings.h"
#include "tests/dbaccess/DataSetBuilder.h"

namespace vindra {
namespace {

struct CodeText {
  int code;
  MessageId message;  // 0: the empty text
};

class ErrorTextOf : public ::testing::TestWithParam<CodeText> {};

TEST_P(ErrorTextOf, ComesFromTheMessageTable) {
  MessageTable().ResetToDefaults();
  std::string expected = GetParam().message ? MessageTable()[GetParam().message] : "";
  EXPECT_EQ(DataAccessErrorText(GetParam().code), expected);
  if (GetParam().message) {
    EXPECT_FALSE(expected.empty());
  }
}

INSTANTIATE_TEST_SUITE_P(Codes, ErrorTextOf,
                         ::testing::Values(CodeText{0, MessageId(0)}, CodeText{-1, msgUnknownError},
                                           CodeText{-2, msgUnknownError}, CodeText{-3, msgQueryFailed},
                                           CodeText{-4, msgNoDataTarget}, CodeText{-5, msgFetchFailed},
                                           CodeText{-100, msgParamsFailed}, CodeText{-120, msgParamsFailed},
                                           CodeText{-121, msgUnknownError}, CodeText{-99, msgUnknownError},
                                           CodeText{7, msgUnknownError}));

TEST(ErrorText, FollowsATranslatedTable) {
  MessageTable().Set(msgQueryFailed, "Query failed.");
  EXPECT_EQ(DataAccessErrorText(-3), "Query failed.");
  MessageTable().ResetToDefaults();
}

struct HideCase {
  const char* input;
  const char* expected;
};

std::ostream& operator<<(std::ostream& os, const HideCase& c) { return os << c.input; }

class FirebirdParamsLogged : public ::testing::TestWithParam<HideCase> {};

TEST_P(FirebirdParamsLogged, WithoutThePassword) {
  EXPECT_EQ(HidePasswordParams(GetParam().input), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Params, FirebirdParamsLogged,
    ::testing::Values(HideCase{"user_name=SYSDBA,password=s3cret,lc_ctype=WIN1251",
                               "user_name=SYSDBA,password=,lc_ctype=WIN1251"},
                      HideCase{"PassWord=a,\"password=x y,z\"", "PassWord=,password="},
                      HideCase{"password_hint=keep", "password_hint=keep"}, HideCase{"", ""}));

class AdoStringLogged : public ::testing::TestWithParam<HideCase> {};

TEST_P(AdoStringLogged, WithoutThePasswords) {
  EXPECT_EQ(HideConnectionStringPasswords(GetParam().input), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Strings, AdoStringLogged,
    ::testing::Values(HideCase{"Provider=MSDASQL.1;Data Source=Codes;User ID=reader;Password=s3cret",
                               "Provider=MSDASQL.1;Data Source=Codes;User ID=reader;Password="},
                      HideCase{"DSN=x;PWD=a;pwd=b;Uid=u;", "DSN=x;PWD=;pwd=;Uid=u;"},
                      HideCase{"Password=\"a;b\";DSN=x", "Password=;DSN=x"},
                      HideCase{"Extended Properties=\"DSN=x;PWD=inner\";UID=u", "Extended Properties=\"DSN=x;PWD=\";UID=u"},
                      HideCase{"Extended Properties='Driver=SQLite3;Database=/a b.db'",
                               "Extended Properties='Driver=SQLite3;Database=/a b.db'"}));

TEST(LookupFromRows, OneColumnNamesItemsByRowNumber) {
  tDataSet rows;
  test::FillDataSet(rows, {{"T", tFieldType::Text}}, {{"A"}, {""}, {test::Null}, {"C"}});
  TextList list;
  FillLookupFromRows(rows, list);
  EXPECT_EQ(list.Lines(), (std::vector<std::string>{"0=A", "3=C"}));
}

TEST(LookupFromRows, TwoColumnsKeepTheFirstPositionAndTheLaterText) {
  tDataSet rows;
  test::FillDataSet(rows, {{"CODE", tFieldType::Integer}, {"NAME", tFieldType::Text}, {"X", tFieldType::Text}},
                    {{"1", "X", "-"}, {"2", "Y", "-"}, {"1", "Z", "-"}});
  TextList list;
  FillLookupFromRows(rows, list);
  EXPECT_EQ(list.Lines(), (std::vector<std::string>{"1=Z", "2=Y"}));
}

// The rows as if each were set into the list in turn: keys repeated in other letter case, an
// empty text removing its item (a later one comes back at the end), names holding "=".
TEST(LookupFromRows, FollowTheNameValueRulesRowByRow) {
  const std::vector<std::vector<test::Cell>> table = {
      {"a", "Alpha"}, {"b", "Beta"}, {"A", "Other"}, {"x=y", "Eq"}, {"B", ""}, {"x", "Ex"},
      {"b", "Back"},  {"x", ""},     {"x", "Again"}, {"c", "C"},    {"C", "c2"}};
  tDataSet rows;
  test::FillDataSet(rows, {{"CODE", tFieldType::Text}, {"NAME", tFieldType::Text}}, table);
  TextList expected;
  for (const auto& row : table) expected.SetValue(*row[0], *row[1]);
  TextList list;
  list.Add("stale=line");
  FillLookupFromRows(rows, list);
  EXPECT_EQ(list.Lines(), expected.Lines());
}

TEST(LookupFromRows, AHundredThousandRowsMakeAHundredThousandItems) {
  std::vector<std::vector<test::Cell>> table;
  for (int i = 0; i < 100000; ++i) table.push_back({std::to_string(i), "Item " + std::to_string(i)});
  tDataSet rows;
  test::FillDataSet(rows, {{"CODE", tFieldType::Integer}, {"NAME", tFieldType::Text}}, table);
  TextList list;
  FillLookupFromRows(rows, list);
  ASSERT_EQ(list.Count(), 100000u);
  EXPECT_EQ(list[99999], "99999=Item 99999");
}

}  // namespace
}  // namespace vindra
