/*
 * Holds the table of known keys against the code that uses them: the number rules and spelling
 * suggestions, the parameters the Firebird client accepts, the topic kinds the units register, and
 * the table as text. Some tests walk KnownKeys() itself, so a Firebird key added there is tried on
 * the client without a change here.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "base/TextList.h"
#include "description/Keys.h"
#include "dbaccess/FbClient.h"
#include "engine/vdrEngine.h"
#include "plugin/vdrUnits.h"

namespace vindra::check {
namespace {

TEST(KnownKeys, NumberedKeysTakeNumbersAsThePluginSpellsThem) {
  EXPECT_TRUE(IsKnownKey(tKeyPlace::DBTopic, "param12.TITLE"));
  EXPECT_TRUE(IsKnownKey(tKeyPlace::DBTopic, "SQL10"));
  EXPECT_TRUE(IsKnownKey(tKeyPlace::DBTopic, "BaseType"));  // every topic reads it
  EXPECT_TRUE(IsKnownKey(tKeyPlace::Menu, "any caption at all"));
  // Zero, a leading zero, a missing number, a letter after the number and a further part after a
  // complete key are each refused.
  for (const char* never : {"Param0.Title", "Param01.Title", "SQL", "SQL1a", "View.FieldName", "Param1.Title.x"})
    EXPECT_FALSE(IsKnownKey(tKeyPlace::DBTopic, never)) << never;
  EXPECT_FALSE(IsKnownKey(tKeyPlace::RTFTopic, "URL"));
}

TEST(KnownKeys, MisspeltKeysFindWhatTheyMeant) {
  EXPECT_EQ(NearestKey(tKeyPlace::DBTopic, "Param1.Tilte"), "Param1.Title");
  EXPECT_EQ(NearestKey(tKeyPlace::DBTopic, "Param01.Title"), "Param1.Title");
  EXPECT_EQ(NearestKey(tKeyPlace::DBTopic, "param7.valu"), "Param7.Value");
  EXPECT_EQ(NearestKey(tKeyPlace::DBTopic, "Dependancy"), "Dependency");
  EXPECT_EQ(NearestKey(tKeyPlace::RTFTopic, "FileNmae"), "FileName");
  EXPECT_EQ(NearestKey(tKeyPlace::DBTopic, "Colour"), "");  // nothing near: no guess
  // Swapping two neighbouring letters costs one edit and case costs nothing: 'lt' against 'tl' is
  // the single difference.
  EXPECT_EQ(EditDistance("Tilte", "title"), 1);
  EXPECT_EQ(EditDistance("", "abc"), 3);
}

TEST(KnownKeys, FirebirdParametersAreThoseTheClientTakes) {
  int checked = 0;
  for (const tKeyInfo& key : KnownKeys()) {
    if (key.Place != tKeyPlace::IBConnection || std::string(key.Key) == "Database") continue;
    EXPECT_NO_THROW(BuildDatabaseParameterBuffer(TextList({std::string(key.Key) + "=1"}))) << key.Key;
    ++checked;
  }
  // Without this count the test would pass on a table with no Firebird key but Database.
  EXPECT_GT(checked, 0);
}

TEST(KnownKeys, EveryRegisteredKindHasItsKeys) {
  LoadUnits();
  const std::vector<std::string> kinds = RegisteredTopicKinds();
  UnloadUnits();
  // The list is compared whole and in order, so a newly registered kind fails here until it is
  // added.
  EXPECT_EQ(kinds, (std::vector<std::string>{"ADO", "HTML", "IB", "RTF"}));
  for (const std::string& kind : kinds) {
    std::optional<tKeyPlace> place = PlaceOfKind(kind);
    ASSERT_TRUE(place) << kind;
    EXPECT_TRUE(std::any_of(KnownKeys().begin(), KnownKeys().end(), [&](const tKeyInfo& k) {
      return k.Place == *place;
    })) << kind;
  }
}

TEST(KnownKeys, TableTextHasKeyPlaceAndMeaningOnEachLine) {
  std::istringstream table(KeyTableText());
  size_t lines = 0;
  for (std::string line; std::getline(table, line); ++lines) {
    const size_t first = line.find('\t');
    // In a line without a tab, first is npos and first + 1 wraps to 0, so second is npos too and
    // the check below catches both cases.
    const size_t second = line.find('\t', first + 1);
    ASSERT_NE(second, std::string::npos) << line;
    EXPECT_EQ(line.find('\t', second + 1), std::string::npos) << line;
    EXPECT_GT(first, 0u) << line;
    EXPECT_GT(line.size(), second + 1) << line;
  }
  EXPECT_EQ(lines, KnownKeys().size());
  EXPECT_NE(KeyTableText().find("Param<N>.Title\tIB and ADO topic\t"), std::string::npos);
}

}  // namespace
}  // namespace vindra::check
