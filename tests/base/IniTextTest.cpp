#include <gtest/gtest.h>

#include "base/AnsiText.h"
#include "base/IniText.h"
#include "base/TextList.h"
#include "tests/common/TempDir.h"

namespace vindra {
namespace {
using test::Cp;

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

TEST(IniText, SectionNamesInFileOrder) {
  EXPECT_EQ(ReadIniSectionNames(kFile), (std::vector<std::string>{"Main", "Form", "main"}));
}

// UTF-16 text of the given characters, with its mark, in either byte order.
std::string Utf16File(std::u16string_view text, bool littleEndian) {
  std::string bytes = littleEndian ? "\xFF\xFE" : "\xFE\xFF";
  for (char16_t c : text) {
    const char low = static_cast<char>(c & 0xFF), high = static_cast<char>(c >> 8);
    bytes += littleEndian ? std::string{low, high} : std::string{high, low};
  }
  return bytes;
}

TEST(IniText, FilesWithAByteOrderMarkAreReadAsTheirText) {
  SetAnsiCodePage(1251);
  const std::string ansi = Cp("[Main]\r\nКоды=Codes.dsc\r\n");
  const struct {
    std::string bytes;
    IniEncoding encoding;
  } cases[] = {
      {ansi, IniEncoding::Ansi},
      {"\xEF\xBB\xBF[Main]\r\nКоды=Codes.dsc\r\n", IniEncoding::Utf8},
      {Utf16File(u"[Main]\r\nКоды=Codes.dsc\r\n", true), IniEncoding::Utf16LE},
      {Utf16File(u"[Main]\r\nКоды=Codes.dsc\r\n", false) + '\0', IniEncoding::Utf16BE},  // an odd byte is dropped
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DetectIniEncoding(c.bytes), c.encoding) << c.bytes;
    const std::string text = IniFileText(c.bytes);
    EXPECT_EQ(text, ansi) << c.bytes;
    EXPECT_EQ(ReadIniSection(text, "main"), std::vector<std::string>{Cp("Коды=Codes.dsc")});  // the first section is seen
  }
  SetAnsiCodePage(0);
}

TEST(IniText, WritingKeysChangesOnlyTheirLines) {
  const IniValues position{{"Top", "30"}, {"Left", "5"}};
  const struct {
    const char* file;
    IniValues values;
    const char* written;
  } cases[] = {
      // Comments, blank lines and lines before the first section stay; the first line of a key,
      // the one read, gets the value with the key's spelling and spacing (written into a later
      // one, the value was never read back); a new key follows the last key line.
      {"; by hand\r\norphan=1\r\n\r\n[Form]\r\n  Top = 1  \r\n  TOP =  2 \r\n; size\r\n\r\n; next\r\n[Codes.dsc]\r\nx\r\n",
       position,
       "; by hand\r\norphan=1\r\n\r\n[Form]\r\n  Top = 30\r\n  TOP =  2 \r\nLeft=5\r\n; size\r\n\r\n; next\r\n[Codes.dsc]\r\nx\r\n"},
      // The file's own line ends, and no line end where its last line has none.
      {"[Form]\nTop=1", position, "[Form]\nTop=30\nLeft=5"},
      {"[Form]\rWidth=1\r", position, "[Form]\rWidth=1\rTop=30\rLeft=5\r"},
      // Of a section given twice the last one is written; a line without "=" has no key.
      {"[Form]\r\nTop=1\r\n[x]\r\n[ form ]\r\nTop\r\n", {{"Top", "9"}}, "[Form]\r\nTop=1\r\n[x]\r\n[ form ]\r\nTop\r\nTop=9\r\n"},
      // A missing section goes at the end, after an empty line.
      {"[Main]\r\nA=B.dsc\r\n", {{"Top", "7"}}, "[Main]\r\nA=B.dsc\r\n\r\n[Form]\r\nTop=7\r\n"},
      {"[Main]\nA=1\n\n", {{"Top", "7"}}, "[Main]\nA=1\n\n[Form]\nTop=7\n"},
      {"[Main]\r\nA=1", {{"Top", "7"}}, "[Main]\r\nA=1\r\n\r\n[Form]\r\nTop=7\r\n"},
      {"", position, "[Form]\r\nTop=30\r\nLeft=5\r\n"},
      // A UTF-8 file keeps its mark; its lines are matched as text and new text goes in UTF-8.
      {"\xEF\xBB\xBF[Main]\nМеню=1\n[Form]\nTop=1\n", position, "\xEF\xBB\xBF[Main]\nМеню=1\n[Form]\nTop=30\nLeft=5\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(WriteIniValues(c.file, "Form", c.values), c.written) << c.file;

  SetAnsiCodePage(1251);
  EXPECT_EQ(WriteIniValues("\xEF\xBB\xBF[Форма]\r\nВерх=1\r\n", Cp("ФОРМА"), {{Cp("верх"), Cp("два")}, {Cp("Низ"), "3"}}),
            "\xEF\xBB\xBF[Форма]\r\nВерх=два\r\nНиз=3\r\n");
  SetAnsiCodePage(0);
  EXPECT_EQ(WriteIniValues(Utf16File(u"[Form]\r\nTop=1\r\n", true), "Form", position), std::nullopt);  // never written
}

}  // namespace
}  // namespace vindra
