#include <gtest/gtest.h>

#include "base/AnsiText.h"
#include "base/Paths.h"
#include "base/TextList.h"
#include "tests/common/TempDir.h"

namespace vindra {
namespace {
using test::Cp;

TEST(AnsiText, CaseFoldingCoversCyrillicIncludingYo) {
  EXPECT_EQ(AnsiUpperCase(Cp("виндра ёж abc")), Cp("ВИНДРА ЁЖ ABC"));
  EXPECT_EQ(AnsiLowerCase(Cp("ВИНДРА ЁЖ ABC")), Cp("виндра ёж abc"));
  EXPECT_TRUE(SameText(Cp("Коды.dsc"), Cp("КОДЫ.DSC")));
  EXPECT_FALSE(SameText("abc", "abd"));
  EXPECT_LT(CompareText("ABC", "abd"), 0);
  EXPECT_LT(CompareText("ab", "ABC"), 0);
}

TEST(AnsiText, TrimRemovesControlBytesAndBlanksOnly) {
  EXPECT_EQ(Trim(std::string("\t \x01 a b\r\n\0", 10)), "a b");
  EXPECT_EQ(Trim(Cp(" Ы ")), Cp("Ы"));  // bytes above 127 are text, not blanks
}

TEST(AnsiText, Cp1251RoundTripsThroughUtf16) {
  SetAnsiCodePage(1251);  // on Windows the system's code page may be another one
  std::string all;
  for (int b = 1; b < 256; ++b)
    if (b != 0x98) all += static_cast<char>(b);  // 0x98 is unassigned in code page 1251
  EXPECT_EQ(Utf16ToAnsi(AnsiToUtf16(all)), all);
  EXPECT_EQ(AnsiToUtf16(Cp("Ёё№")), u"Ёё№");
  EXPECT_EQ(Cp1251ToUtf8(Cp("Виндра")), "Виндра");
  SetAnsiCodePage(0);
}

TEST(AnsiText, BrokenUtf8SequencesKeepTheBytesAfterThem) {
  SetAnsiCodePage(1251);
  EXPECT_EQ(Utf8ToAnsi("Код\r\n"), Cp("Код") + "\r\n");
  // A lead byte whose sequence a line end cuts short is one unknown character.
  const std::string u = Utf16ToAnsi(u"\uFFFD");
  EXPECT_EQ(Utf8ToAnsi("a\xD0\r\nb\xE2\x82\nc\xF0"), "a" + u + "\r\nb" + u + u + "\nc" + u);  // the lone 0x82 is one more
  SetAnsiCodePage(0);
}

TEST(TextList, NameValueRules) {
  TextList list({"Key=one", "key=two", "NoEquals", "Empty="});
  EXPECT_EQ(list.Value("KEY"), "one");  // first match, any letter case
  EXPECT_EQ(list.Value("NoEquals"), "");
  EXPECT_EQ(list.Value("missing"), "");
  EXPECT_EQ(list.IndexOfName("empty"), 3);

  list.SetValue("KEY", "three");  // replaces the first line of that name
  EXPECT_EQ(list[0], "KEY=three");
  list.SetValue("new", "x");  // appends
  EXPECT_EQ(list.Lines().back(), "new=x");
  list.SetValue("key", "");  // removes the first line of that name
  EXPECT_EQ(list.Value("key"), "two");
  EXPECT_EQ(list.Count(), 4u);
}

TEST(Paths, FileNamePartsAndExtensions) {
  const std::string d(1, kPathDelim);
  EXPECT_EQ(ExtractFileName("a" + d + "b" + d + "Vindra.dll"), "Vindra.dll");
  EXPECT_EQ(ExtractFilePath("a" + d + "b" + d + "Vindra.dll"), "a" + d + "b" + d);
  EXPECT_EQ(ChangeFileExt("x" + d + "Vindra.dll", ".ini"), "x" + d + "Vindra.ini");
  EXPECT_EQ(ChangeFileExt("x.d" + d + "Vindra", ".lng"), "x.d" + d + "Vindra.lng");  // a dot in a directory is no extension
}

}  // namespace
}  // namespace vindra
