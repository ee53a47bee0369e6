// samples/English.lng beside the plug-in as Vindra.lng: no message keeps its Russian text, and
// the windows show no Cyrillic letter of the plug-in's own. The database, the documents and
// the description file hold ASCII only, so every Cyrillic letter would be the plug-in's.
#include <gtest/gtest.h>

#include "support/uTranslatorStrings.h"
#include "support/uTranslatorWorks.h"
#include "tests/db/DBTopicFixture.h"
#include "search/uDropdownSelector.h"
#include "topics/vdrRTFTopic.h"
#include "ui/StdCtrls.h"
#include "ui/Dump.h"

namespace vindra::test {
namespace {

using nlohmann::json;

bool HoldsCyrillic(const std::string& utf8) {
  // U+0400 to U+04FF: lead bytes D0 to D3.
  for (unsigned char c : utf8)
    if (c >= 0xD0 && c <= 0xD3) return true;
  return false;
}

// The texts of a dump that hold Cyrillic, as "component: text".
void CollectCyrillic(const json& node, const std::string& component, std::vector<std::string>& found) {
  if (node.is_string()) {
    const std::string text = node.get<std::string>();
    if (HoldsCyrillic(text)) found.push_back(component + ": " + text);
  } else if (node.is_object()) {
    const std::string name =
        node.contains("name") && node["name"].is_string() ? node["name"].get<std::string>() : component;
    for (const auto& [field, value] : node.items()) CollectCyrillic(value, name, found);
  } else if (node.is_array()) {
    for (const json& value : node) CollectCyrillic(value, component, found);
  }
}

std::vector<std::string> CyrillicIn(ui::Form& form) {
  std::vector<std::string> found;
  CollectCyrillic(ui::DumpComponents(form), form.Name(), found);
  return found;
}

constexpr const char* kAsciiDdl = R"sql(
CREATE TABLE STREETS (CODE INTEGER, CITY VARCHAR(20), NAME VARCHAR(40));
INSERT INTO STREETS VALUES (10, 'North', 'Main street');
INSERT INTO STREETS VALUES (11, 'North', 'Park lane');
INSERT INTO STREETS VALUES (20, 'South', 'Harbour road');
)sql";

class EnglishFile : public DBTopicTest {
 protected:
  void SetUp() override {
    DBTopicTest::SetUp();
    for (int n = 1; n <= kMessageCount; ++n) russian.push_back(MessageTable()[n]);
    dir.Write("Vindra.lng", Slurp(VINDRA_SOURCE_DIR "/samples/English.lng"));
    LoadLanguage();  // as PluginInit does: the plug-in's path with the extension .lng
  }

  std::vector<std::string> russian;
};

TEST_F(EnglishFile, EveryMessageDiffersFromItsRussianText) {
  int translated = 0;
  for (int n = 1; n <= kMessageCount; ++n) {
    // Entries past the time units start empty and nothing reads them.
    if (n > msgUnitHours) continue;
    const std::string& english = MessageTable()[n];
    EXPECT_NE(english, russian[n - 1]) << n;
    EXPECT_FALSE(english.empty()) << n;
    EXPECT_FALSE(HoldsCyrillic(Cp1251ToUtf8(english))) << n << ": " << english;
    ++translated;
  }
  EXPECT_EQ(translated, msgUnitHours);
}

// The drop-down list's note rows in English, each label right after the one before at its
// new width (placed at the Russian widths, "Press" left a gap before "Enter").
TEST_F(EnglishFile, TheListsNoteRowsAreTranslatedAndCloseUp) {
  TfrmDDSelector selector;
  for (const std::string row : {"p2", "pNote"}) {
    auto label = [&](int n) { return dynamic_cast<ui::Label*>(selector.FindComponent(row + "Label" + std::to_string(n))); };
    ASSERT_TRUE(label(1) && label(2) && label(3)) << row;
    EXPECT_EQ(label(1)->Caption(), "Press");
    for (int n = 2; n <= 3; ++n) EXPECT_EQ(label(n)->Left(), label(n - 1)->Left() + label(n - 1)->Width() + 4) << row << n;
  }
  EXPECT_EQ(dynamic_cast<ui::Label*>(selector.FindComponent("pNoteLabel2"))->Caption(), "Esc");
}

// Hours, minutes, seconds and milliseconds each in the file's words.
TEST_F(EnglishFile, TheSearchTimeSpeaksTheFilesUnits) {
  EXPECT_EQ(TfrmDBSubTopic::FormatDuration(3661005), " 1h  1min  1s   5ms ");
}

TEST_F(EnglishFile, WindowsShowNoRussianText) {
  SqliteDatabase db(kAsciiDdl);
  dir.Write("codes.rtf", "{\\rtf1\\ansi Codes of goods\\par}");
  Start(
      "[Main]\nCodes=Codes.dsc\nStreets=Streets.dsc\n"
      "[Codes.dsc]\nBaseType=RTF\nFileName=" +
      dir.File("codes.rtf") +
      "\n"
      "[Streets.dsc]\nBaseType=ADO\nTitle=Streets\nConnect=Db\nAutorun=true\nParam1.Title=City\n"
      "SQL1=select CODE, CITY, NAME from STREETS\nSQL2=where CITY = :*Param1\n"
      "View1.FieldName=CODE\nView1.Title=Code\nView2.FieldName=CITY\nView2.Title=City\nView.FilterOn=CITY\n"
      "[Db]\nDriver=SQLite3\nDatabase=" +
      db.Path() + "\n");

  engine->ShowTopic("Codes.dsc");
  TViewRTFWindow* rtf = ClientWindowOf<TViewRTFWindow>(&Window());
  ASSERT_TRUE(rtf);
  EXPECT_EQ(Window().ClientForm(), rtf);
  EXPECT_EQ(CyrillicIn(Window()), std::vector<std::string>{});
  EXPECT_EQ(CyrillicIn(*rtf), std::vector<std::string>{});

  engine->ShowTopic("Streets.dsc");
  ASSERT_TRUE(WaitForSearches());
  ASSERT_TRUE(View());
  EXPECT_EQ(Cp1251ToUtf8(Form().lResult.Caption()), "Records found: 3");
  EXPECT_EQ(CyrillicIn(Window()), std::vector<std::string>{});
  EXPECT_EQ(CyrillicIn(*View()), std::vector<std::string>{});
  EXPECT_EQ(CyrillicIn(Form()), std::vector<std::string>{});
  EXPECT_EQ(CyrillicIn(Form().Selector()), std::vector<std::string>{});
  EXPECT_FALSE(Form().lSearchTime.Caption().empty());
}

}  // namespace
}  // namespace vindra::test
