/*
 * Fixes the comma-text rules in both directions: a table of texts with the items they split into,
 * exact texts for joining, and a round trip through both functions. The split table covers the
 * irregular input, such as stray blanks, empty items and unclosed quotes.
 */
#include <gtest/gtest.h>

#include "base/CommaText.h"

namespace vindra {
namespace {

struct SplitCase {
  const char* text;
  std::vector<std::string> items;
};

class CommaTextSplit : public testing::TestWithParam<SplitCase> {};

TEST_P(CommaTextSplit, GivesTheItems) { EXPECT_EQ(SplitCommaText(GetParam().text), GetParam().items); }

INSTANTIATE_TEST_SUITE_P(
    Cases, CommaTextSplit,
    testing::Values(SplitCase{"", {}}, SplitCase{"   ", {}}, SplitCase{"a,b", {"a", "b"}},
                    SplitCase{" a , b ", {"a", "b"}},
                    SplitCase{"Ready now,x", {"Ready", "now", "x"}},  // a blank ends an unquoted item
                    SplitCase{"a,,b", {"a", "", "b"}}, SplitCase{",a", {"", "a"}}, SplitCase{"a,", {"a", ""}},
                    SplitCase{"a, ", {"a"}},  // blanks after a trailing comma give no empty item
                    SplitCase{"\"Long name\",Code", {"Long name", "Code"}},
                    SplitCase{"\"say \"\"hi\"\"\",x", {"say \"hi\"", "x"}},
                    SplitCase{"\"a,b\"", {"a,b"}},
                    SplitCase{"Name\",\"Code", {"Name\"", "Code"}},  // an unclosed quote runs to the end
                    SplitCase{"\"\"", {""}}),
    [](const testing::TestParamInfo<SplitCase>& info) { return "Case" + std::to_string(info.index); });

TEST(CommaText, JoinQuotesOnlyWhatNeedsIt) {
  EXPECT_EQ(JoinCommaText({}), "");
  EXPECT_EQ(JoinCommaText({""}), "\"\"");
  EXPECT_EQ(JoinCommaText({"Name=Reference", "DisplayName=My title"}), "Name=Reference,\"DisplayName=My title\"");
  // The last item is empty and is written as nothing after the comma. A single empty item needs
  // its quotes, since an empty text splits into no items.
  EXPECT_EQ(JoinCommaText({"a\"b", "c,d", ""}), "\"a\"\"b\",\"c,d\",");
  EXPECT_EQ(JoinCommaText({"\xC2\xE8"}), "\xC2\xE8");  // bytes above the blank are plain text
}

TEST(CommaText, JoinThenSplitGivesTheSameItems) {
  std::vector<std::string> items = {"plain", "with blank", "quote\"inside", "comma,inside", "tab\tinside", "x"};
  EXPECT_EQ(SplitCommaText(JoinCommaText(items)), items);
}

}  // namespace
}  // namespace vindra
