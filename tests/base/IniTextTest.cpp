#include <gtest/gtest.h>

#include "base/IniText.h"
#include "base/TextList.h"

namespace vindra {
namespace {

const char* const kFile =
    "orphan=ignored\r\n"
    "[Main]\r\n"
    "  Codes.dsc = First item \r\n"
    "; comment=skipped\r\n"
    "\r\n"
    "line without equals\n"
    "[ Form ]\r"
    "Top=10\r"
    "[main]\n"
    "Later.dsc=Second\n"
    "Later.dsc=Third\n";

TEST(IniText, ParsesLinesSectionsAndTrimming) {
  IniText ini = IniText::Parse(kFile);
  ASSERT_EQ(ini.Sections().size(), 3u);
  EXPECT_EQ(ini.Sections()[0].lines, (std::vector<std::string>{"Codes.dsc=First item", "line without equals"}));
  EXPECT_EQ(ini.Sections()[1].name, "Form");  // the name between the brackets is trimmed
  EXPECT_EQ(ini.Find("form")->lines, std::vector<std::string>{"Top=10"});
  // Of a name given twice the last section counts.
  EXPECT_EQ(ini.Find("MAIN")->lines, (std::vector<std::string>{"Later.dsc=Second", "Later.dsc=Third"}));
  EXPECT_EQ(ini.Find("missing"), nullptr);
}

TEST(IniText, ReadSectionAgreesWithTheFullParse) {
  const IniText ini = IniText::Parse(kFile);
  for (const char* name : {"Main", "form", "missing"}) {
    const IniSection* s = ini.Find(name);
    EXPECT_EQ(ReadIniSection(kFile, name), s ? s->lines : std::vector<std::string>{}) << name;
  }
  EXPECT_EQ(TextList(ReadIniSection(kFile, "main")).Value("later.dsc"), "Second");  // first line of a key
}

TEST(IniText, LocatesEveryKeptLineOnTheFilesOwnLineNumbers) {
  // CR LF, LF and a lone CR each end one line; skipped lines still count.
  const IniLinePlaces places = LocateIniLines(kFile);
  EXPECT_EQ(places.beforeFirstSection, std::vector<int>{1});
  ASSERT_EQ(places.sections.size(), IniText::Parse(kFile).Sections().size());
  EXPECT_EQ(places.sections[0].header, 2);
  EXPECT_EQ(places.sections[0].lines, (std::vector<int>{3, 6}));
  EXPECT_EQ(places.sections[1].header, 7);
  EXPECT_EQ(places.sections[1].lines, std::vector<int>{8});
  EXPECT_EQ(places.sections[2].header, 9);
  EXPECT_EQ(places.sections[2].lines, (std::vector<int>{10, 11}));
}

TEST(IniText, BinaryBytesAndHugeLinesAreOrdinaryText) {
  std::string bytes = "[S]\nk=" + std::string(1 << 20, 'x') + "\n" + std::string("z=\0\x01\xFF", 5) + "\n";
  auto lines = ReadIniSection(bytes, "S");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].size(), (1u << 20) + 2);
  EXPECT_EQ(lines[1], "z=\xFF");  // zero and control bytes count as blanks at the ends
}

TEST(IniText, WriteValueReplacesTheLastKeyOrAppendsAndSerialises) {
  IniText ini = IniText::Parse("; dropped\n[Form]\nTop=1\nTop=2\n[Other]\nx\n");
  ini.WriteValue("FORM", "top", "30");
  ini.WriteValue("Form", "Left", "5");
  ini.WriteValue("New", "Height", "7");
  EXPECT_EQ(ini.Serialize(),
            "[Form]\r\nTop=1\r\ntop=30\r\nLeft=5\r\n\r\n"
            "[Other]\r\nx\r\n\r\n"
            "[New]\r\nHeight=7\r\n\r\n");
}

}  // namespace
}  // namespace vindra
