/*
 * Checks how a language file replaces the texts of the message table, and how single values and
 * the character set are read. The fixture writes a file into its own directory, hands the path to
 * SetLanguageFile and compares entries of MessageTable(). The table and the parsed file outlive a
 * single call, so the fixture initialises before and finalises after each of its tests. The last
 * two suites call the decoder and the character set reader directly and need no set-up.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "base/AnsiText.h"
#include "base/Files.h"
#include "support/uTranslatorStrings.h"
#include "support/uTranslatorWorks.h"
#include "tests/common/TempDir.h"

namespace vindra {
namespace {
using test::Cp;

class LanguageTest : public testing::Test {
 protected:
  void SetUp() override {
    uTranslatorStrings::Initialize();
    uTranslatorWorks::Initialize();
  }
  void TearDown() override { uTranslatorWorks::Finalize(); }

  // Converts the text to code page 1251 before writing, so these files reach the reader as code
  // page bytes and not as UTF-8.
  void Load(const std::string& utf8) { SetLanguageFile(dir.Write("Vindra.lng", Cp(utf8))); }

  test::TempDir dir;
};

TEST_F(LanguageTest, DefaultsAreRussianInCodePage1251) {
  EXPECT_EQ(MessageTable()[msgDisplayName], Cp("Виндра"));
  EXPECT_EQ(MessageTable()[msgRecordsFound], Cp("Найдено записей: "));
  EXPECT_EQ(MessageTable()[msgSearchTime], Cp("Время поиска: %s"));
  EXPECT_EQ(MessageTable()[msgFileNotFound], Cp("Файл: %s не найден!"));
  for (int n = 16; n <= kMessageCount; ++n) EXPECT_EQ(MessageTable()[n], "") << n;
  EXPECT_EQ(MessageTable()[0], "");
  EXPECT_EQ(MessageTable()[51], "");
}

TEST_F(LanguageTest, MessagesAreReplacedTrimmedDecodedAndTheLastKeyCounts) {
  Load("[messages]\r\n"
       "0003=Найдено записей: \r\n"
       "0005=\"Ошибка: \"\r\n"
       "0004=Время поиска:\\t%s\r\n"
       "0002=\r\n"
       "0013=First\r\n"
       "0013=Second\r\n"
       "[Messages]\r\n"  // only the last section of a name counts
       "0003=Найдено записей: \r\n"
       "0005=\"Ошибка: \"\r\n"
       "0004=Время поиска:\\t%s\r\n"
       "0002=\r\n"
       "0013=First\r\n"
       "0013=Second\r\n"
       "0016=Line\\nbreak\r\n");
  // An unquoted value loses its trailing blank and ends in the colon, while the quotes in the next
  // case protect the blank and are dropped themselves.
  EXPECT_EQ(MessageTable()[msgRecordsFound], Cp("Найдено записей:"));
  EXPECT_EQ(MessageTable()[msgError], Cp("Ошибка: "));
  EXPECT_EQ(MessageTable()[msgSearchTime], Cp("Время поиска:\t%s"));
  EXPECT_EQ(MessageTable()[msgSearching], "");
  EXPECT_EQ(MessageTable()[msgTitle], "Second");
  EXPECT_EQ(MessageTable()[16], "Line\r\nbreak");
  EXPECT_EQ(MessageTable()[msgLoading], Cp("Загрузка..."));  // absent keys keep their text
}

// A file saved with a UTF-8 mark: its first section is seen and its texts come in the code page.
TEST_F(LanguageTest, AUtf8MarkIsReadAsTheDescriptionFilesIs) {
  SetAnsiCodePage(1251);
  // Written without the conversion in Load: the mark and the text must stay UTF-8 for this case.
  SetLanguageFile(dir.Write("Vindra.lng", "\xEF\xBB\xBF[Messages]\r\n0002=Ищу...\r\n"));
  EXPECT_EQ(MessageTable()[msgSearching], Cp("Ищу..."));
  SetAnsiCodePage(0);
}

TEST_F(LanguageTest, NoFileKeepsEverythingAndAFileThatCannotBeReadFails) {
  SetLanguageFile(dir.File("missing.lng"));
  EXPECT_EQ(LanguageFile(), nullptr);
  EXPECT_EQ(MessageTable()[msgTitle], Cp("Виндра"));
#ifndef _WIN32
  // Exists but reading it fails (the kernel refuses reads at offset 0 of this file); the
  // Windows build meets a file locked by another program in the host suite.
  EXPECT_THROW(SetLanguageFile("/proc/self/mem"), FileError);
#endif
}

TEST_F(LanguageTest, TheFileIsReadAgainWhenMessagesAreReloadedAfterItWasDiscarded) {
  Load("[Messages]\r\n0013=One\r\n");
  EXPECT_EQ(MessageTable()[msgTitle], "One");
  dir.Write("Vindra.lng", "[Messages]\r\n0013=Two\r\n");
  LoadMessages();  // the parsed file is still held
  EXPECT_EQ(MessageTable()[msgTitle], "One");
  // Closing drops the parsed file but not its path, so the next LoadMessages reads the new
  // contents from disk.
  CloseLanguageFile();
  LoadMessages();
  EXPECT_EQ(MessageTable()[msgTitle], "Two");
  std::filesystem::remove(dir.File("Vindra.lng"));
  CloseLanguageFile();
  LoadMessages();
  EXPECT_EQ(MessageTable()[msgTitle], "Two");  // the texts last loaded stay
}

TEST_F(LanguageTest, ATextKeptFromAnEarlierFileIsNotDecodedAgain) {
  Load("[Messages]\r\n0013=\"\"Quoted\"\"\r\n");
  ASSERT_EQ(MessageTable()[msgTitle], "\"Quoted\"");
  // This file has no 0013, so the entry keeps its text. Decoding it a second time would strip the
  // remaining pair of quotes and leave Quoted.
  Load("[Messages]\r\n0001=Other\r\n");
  EXPECT_EQ(MessageTable()[msgTitle], "\"Quoted\"");
}

struct DecodeCase {
  const char* in;
  const char* out;
};

TEST(DecodeLngValue, OnlyQuotesNewlinesAndTabs) {
  // One outer pair of quotes goes and a lone quote gives an empty text, but an opening quote
  // without its partner stays. The escapes are lower-case: \N, \T, \x and a final backslash pass
  // through.
  for (DecodeCase c : {DecodeCase{"", ""}, {"\"", ""}, {"\"\"", ""}, {"\" a \"", " a "}, {"\"a", "\"a"},
                       {"a\\nb", "a\r\nb"}, {"a\\tb", "a\tb"}, {"a\\Nb\\Tc\\x", "a\\Nb\\Tc\\x"}, {"end\\", "end\\"},
                       {"\"x\\n\"", "x\r\n"}})
    EXPECT_EQ(DecodeLngValue(c.in), c.out) << c.in;
}

TEST(LanguageCharSet, DecimalHexOrOne) {
  struct Case {
    const char* file;
    unsigned char charSet;
  };
  // The number is cut to its low byte: 0x1CC is 460, and 460 - 256 = 204. A missing, empty or
  // unreadable number gives 1, and the later of two equal keys wins.
  for (Case c : {Case{"", 1}, {"[Common]\nCharSet=204", 204}, {"[Common]\nCharSet=0xCC", 204},
                 {"[Common]\nCharSet=$cc", 204}, {"[Common]\nCharSet=Cyrillic", 1}, {"[Common]\nCharSet=0x1CC", 204},
                 {"[Common]\nCharSet=", 1}, {"[common]\ncharset=0\ncharset=186", 186}})
    EXPECT_EQ(LanguageCharSet(IniText::Parse(c.file)), c.charSet) << c.file;
}

}  // namespace
}  // namespace vindra
