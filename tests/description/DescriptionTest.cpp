// A database topic's section read into typed values, the rules each value is read by, and the
// key table's switches read as the description reads them.
#include <gtest/gtest.h>

#include "base/Clock.h"
#include "base/CommaText.h"
#include "description/DBTopicDescription.h"
#include "description/Keys.h"
#include "tests/common/FakeClock.h"

namespace vindra {
namespace {

// A section with file lines: line 1 is the header, the lines follow from line 2.
tSection Section(const std::string& body) {
  tSection section;
  section.Name = "T.dsc";
  section.Header = 1;
  int number = 2;
  size_t start = 0;
  while (start < body.size()) {
    size_t end = body.find('\n', start);
    if (end == std::string::npos) end = body.size();
    section.Lines.push_back(SplitLine(body.substr(start, end - start), number++));
    // When no newline is left, end is the body's size, so start passes it and the loop stops. A
    // newline at the very end adds no empty line.
    start = end + 1;
  }
  // Comes after the loop so that the keys of all the lines are there to be indexed.
  section.IndexKeys();
  return section;
}

// Flattens the choices into one string, so that a single comparison checks keys, texts and order
// together.
std::string Choices(const std::vector<tChoice>& choices) {
  std::vector<std::string> items;
  for (const tChoice& c : choices) items.push_back(c.Key + "=" + c.Text);
  return JoinCommaText(items);
}

TEST(ReadingRules, SwitchesAreReadByTheirRules) {
  struct Case {
    const char* text;
    bool exactlyTrue, anyCaseOrEmpty, exactlyOrEmpty, one;
  };
  // The empty text and "True" tell the three rules for "true" apart: "True" passes only where case
  // is ignored, the empty text only where empty counts as on. " true" fails under all four, so
  // spaces are not trimmed.
  for (const Case& c : {Case{"", false, true, true, false},
                        {"true", true, true, true, false},
                        {"True", false, true, false, false},
                        {"TRUE", false, true, false, false},
                        {"false", false, false, false, false},
                        {"yes", false, false, false, false},
                        {"1", false, false, false, true},
                        {" true", false, false, false, false}}) {
    EXPECT_EQ(ReadSwitch(tSwitchRule::ExactlyTrue, c.text), c.exactlyTrue) << c.text;
    EXPECT_EQ(ReadSwitch(tSwitchRule::TrueInAnyCaseOrEmpty, c.text), c.anyCaseOrEmpty) << c.text;
    EXPECT_EQ(ReadSwitch(tSwitchRule::ExactlyTrueOrEmpty, c.text), c.exactlyOrEmpty) << c.text;
    EXPECT_EQ(ReadSwitch(tSwitchRule::ExactlyOne, c.text), c.one) << c.text;
  }
}

TEST(ReadingRules, FieldSettings) {
  EXPECT_EQ(LowerLatin("StringS \xC0"), "strings \xC0");  // only A to Z
  // Upper case is the fallback for an empty or unknown setting; "0" and "2" select the other two.
  EXPECT_EQ(ReadLetterCase(""), tLetterCase::Upper);
  EXPECT_EQ(ReadLetterCase("x"), tLetterCase::Upper);
  EXPECT_EQ(ReadLetterCase("2"), tLetterCase::Lower);
  EXPECT_EQ(ReadLetterCase("0"), tLetterCase::AsTyped);
  // A place needs exactly three items: none, two or four give no place at all.
  EXPECT_FALSE(ReadFieldPlace(""));
  EXPECT_FALSE(ReadFieldPlace("1,2"));
  EXPECT_FALSE(ReadFieldPlace("1,2,3,4"));
  std::optional<tFieldPlace> place = ReadFieldPlace("10,5,abc");
  ASSERT_TRUE(place);
  EXPECT_EQ(place->Left, 10);
  EXPECT_EQ(place->Top, 5);
  // An item that is no number does not spoil the place: Width stays unset while Items keeps the
  // text as written.
  EXPECT_FALSE(place->Width);
  EXPECT_EQ(place->Items[2], "abc");
  // An item without "=" serves as its own key and text, so "A" comes back as "A=A".
  EXPECT_EQ(Choices(ReadChoices("A,1=Moscow,\"x y=a=b\"")), "A=A,1=Moscow,\"x y=a=b\"");
  // The parentheses around the parameter make the lookup deferred; the letter case of its name
  // does not matter.
  EXPECT_TRUE(IsDeferredLookup("where R = (:PARAM2)"));
  EXPECT_FALSE(IsDeferredLookup("where R = :Param2"));
}

TEST(ReadingRules, DependencyParamsCountWhatIsNoNumberAs666) {
  const std::vector<tDependencyParam> items = ReadDependencyParams("2>1,3,x>2,4>y");
  ASSERT_EQ(items.size(), 4u);
  // "2>1" is column 2 for parameter 1; a lone "3" stands for both numbers.
  EXPECT_EQ(items[0].ColumnNumber(), 2);
  EXPECT_EQ(items[0].ParamNumber(), 1);
  EXPECT_EQ(items[1].ColumnNumber(), 3);
  EXPECT_EQ(items[1].ParamNumber(), 3);
  // Each side is judged by itself: the bad one counts as kNotANumber and its text is kept.
  EXPECT_EQ(items[2].ColumnNumber(), kNotANumber);
  EXPECT_EQ(items[2].ColumnText, "x");
  EXPECT_EQ(items[3].ParamNumber(), kNotANumber);
  EXPECT_EQ(items[3].ParamText, "y");
  EXPECT_TRUE(ReadFilterLevels("  ").empty());
  EXPECT_EQ(ReadFilterLevels("A, B"), (std::vector<std::string>{"A", "B"}));
}

TEST(ReadingRules, PlainInitialValuesAreUpperCasedWithTheirMacros) {
  // The fixed date, 5 March 2024, makes ":date-1" come out as the 4th on whatever day the test
  // runs.
  test::FakeClock clock{{2024, 3, 5, 14, 7, 9, 0}};
  EXPECT_EQ(ReadPlainInitialValue("abc"), "ABC");
  EXPECT_EQ(ReadPlainInitialValue(":date-1"), "04.03.2024");
}

TEST(DBTopicDescription, ReadsEachKeyOnceWithItsLine) {
  const tDBTopicDescription d = ReadDBTopicDescription(
      Section("Title=T\nSQL1=select *\nsql2=from X\nSQL3=\nSQL4=lost\nView1.FieldName=A\nView1.Title=Aa\n"
              "View2.FieldName=B\nView3.FieldName=A\nView3.Title=Again\nAutorun=True\nAutorunDep=true\n"
              "Param1.Title=One\nParam1.Type=Strings\nParam1.List=\nParam1.SQL=select 1\n"
              "Param2.Title=Two\nParam2.SQL=select (:param1)\nParam2.ValueList=k=v\nParam2.IntType=StringValues\n"
              "Param3.Title=Three\nParam3.Value=x\nParam3.ValueList=a=b\n"
              "Param5.Title=Lost"));
  EXPECT_EQ(d.Title.Value, "T");
  EXPECT_EQ(d.Title.Number, 2);
  // The empty SQL3 ends the statement, so SQL4 is not read; "sql2" is found despite its case.
  ASSERT_EQ(d.Statement.size(), 2u);
  EXPECT_EQ(d.Statement[1].Number, 4);
  EXPECT_EQ(d.StatementText(), "select *\r\nfrom X\r\n");
  // View3 names field A again: its title replaces "Aa" in A's first place instead of adding a
  // third entry. B has no title and shows a blank.
  EXPECT_EQ(d.ViewFieldsText(), "\"A=Again \",\"B= \"");
  // "True" does not switch Autorun on, while "true" does for AutorunDep.
  EXPECT_FALSE(d.SearchesWhenShown());
  EXPECT_TRUE(d.OpensASingleRecord());
  // The numbering stops at the missing Param4, so Param5 is left out.
  ASSERT_EQ(d.Params.size(), 3u);
  const tParamDescription& one = d.Params[0];
  EXPECT_EQ(one.Kind(), tParamKind::FixedChoices);  // an empty List still counts
  EXPECT_FALSE(one.ChoicesGiven);
  // The List key wins over the SQL beside it: "select 1" is not offered as a lookup.
  EXPECT_EQ(one.LookupStatement(), "");
  EXPECT_EQ(one.TypeName(), "strings");
  // Without an IntType the Type is used, in lower case too.
  EXPECT_EQ(one.IntTypeName(), "strings");
  EXPECT_TRUE(one.IsListField());
  const tParamDescription& two = d.Params[1];
  EXPECT_EQ(two.Kind(), tParamKind::Lookup);
  EXPECT_TRUE(two.DeferredLookup());
  EXPECT_EQ(Choices(two.Choices), "k=v");
  EXPECT_EQ(two.TypeFor(true), "stringvalues");
  // There is no fallback the other way: Param2 has an IntType but no Type, so this one is empty.
  EXPECT_EQ(two.TypeFor(false), "");
  EXPECT_EQ(two.SQL.Number, 19);
  const tParamDescription& three = d.Params[2];
  EXPECT_EQ(three.Kind(), tParamKind::Plain);
  EXPECT_FALSE(three.IsListField());  // a ValueList is read only beside an SQL
  EXPECT_EQ(three.Value.Value, "x");
}

TEST(DBTopicDescription, ConnectionSectionsAsTheKindsReadThem) {
  const tSection ib = Section("user_name=u\nDatabase=h:/db\npassword=p\ndatabase=other");
  // The first Database line gives the name, and only that line is left out of the parameters; the
  // second, "database=other", stays among them.
  EXPECT_EQ(IBDatabaseName(ib), "h:/db");
  EXPECT_EQ(IBDatabaseLine(ib)->Number, 3);
  EXPECT_EQ(IBConnectionParams(ib), "user_name=u,password=p,database=other");
  // Lines are joined with ";", and one that already ends in ";" does not get a second.
  EXPECT_EQ(ADOConnectionString(Section("Driver=SQLite3\nDatabase=x.db;\nUID=u")),
            "Driver=SQLite3;Database=x.db;UID=u");
}

// Every switch of the key table is read by the description as the table's rule reads it.
TEST(DBTopicDescription, SwitchesFollowTheKeyTable) {
  // Pairs a key with the accessor that answers for it; the lambdas capture nothing, so they
  // convert to plain function pointers.
  struct Reading {
    const char* key;
    bool (*read)(const tDBTopicDescription&);
  };
  const Reading readings[] = {
      {"Autorun", [](const tDBTopicDescription& d) { return d.SearchesWhenShown(); }},
      {"AutorunDep", [](const tDBTopicDescription& d) { return d.OpensASingleRecord(); }},
      {"Param1.AutoDropDown", [](const tDBTopicDescription& d) { return d.Params[0].AutoDropDownOn(); }},
      {"Param1.AutoSelectFirstResult",
       [](const tDBTopicDescription& d) { return d.Params[0].AutoSelectFirstResultOn(); }},
      {"Param1.StrictSelection", [](const tDBTopicDescription& d) { return d.Params[0].StrictSelectionOn(); }},
  };
  int switches = 0;
  for (const tKeyInfo& info : KnownKeys())
    if (info.Switch && info.Place == tKeyPlace::DBTopic) ++switches;
  // Guards the list above: a switch added to the key table for database topics fails here until it
  // has a reading of its own.
  EXPECT_EQ(switches, static_cast<int>(std::size(readings)));
  for (const Reading& r : readings) {
    const std::optional<tSwitchRule> rule = SwitchRuleOf(tKeyPlace::DBTopic, r.key);
    // Must stop the test here, since the rule is dereferenced below.
    ASSERT_TRUE(rule) << r.key;
    for (const char* value : {"", "true", "True", "false", "yes"}) {
      // The title line gives the description a first parameter, which the Param1 readings index
      // without checking.
      const tDBTopicDescription d =
          ReadDBTopicDescription(Section(std::string("Param1.Title=A\n") + r.key + "=" + value));
      EXPECT_EQ(r.read(d), ReadSwitch(*rule, value)) << r.key << "=" << value;
    }
  }
  EXPECT_EQ(SwitchRuleOf(tKeyPlace::RTFTopic, "wordwrap"), tSwitchRule::ExactlyOne);
  // A known key that is no switch has no rule.
  EXPECT_FALSE(SwitchRuleOf(tKeyPlace::DBTopic, "Title"));
}

}  // namespace
}  // namespace vindra
