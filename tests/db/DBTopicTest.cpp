// Database topics: the description, the parameter lists, the search and the chain of
// dependent topics, on both kinds over their real databases.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <map>
#include <filesystem>
#include <thread>

#include "base/Clock.h"
#include "base/WorkerThread.h"
#include "db/vdrDB_ADOTopic.h"
#include "db/vdrDataModule.h"
#include "dbaccess/AdoConnectionString.h"
#include "dbaccess/DataSetError.h"
#include "dbaccess/OdbcClient.h"
#include "support/uLog.h"
#include "tests/db/DBTopicFixture.h"
#include "tests/db/SilentServer.h"
#include "tests/dbaccess/OdbcDriverFolder.h"

namespace vindra {
namespace {

using test::Cp;

// Before the program's first ODBC call: the drivers this program sees are its own.
const bool kOwnDriverFolder = (test::OdbcDriverFolder::Instance(), true);
using Rows = std::vector<std::vector<std::string>>;
using Texts = std::vector<std::string>;

std::string Section(const std::string& name, const std::string& kind, const std::string& body) {
  return "[" + name + "]\r\nBaseType=" + kind + "\r\nConnect=Geo\r\n" + body + "\r\n";
}

// ---------------------------------------------------------------- the description

class DBDescriptionTest : public test::DBTopicTest {};

TEST_F(DBDescriptionTest, ReadOnlyViewsStopAtTheFirstGap) {
  Start(Section("A.dsc", "ADO",
                "Title=Регионы\r\nSQL1=select *\r\nSQL2=from REGIONS\r\nSQL3=\r\nSQL4=where 1=0\r\n"
                "View1.FieldName=CODE\r\nView1.Title=Код\r\nView2.FieldName=NAME\r\nView2.Title=\r\n"
                "View3.FieldName=CODE\r\nView3.Title=Номер\r\nView5.FieldName=LOST\r\n"
                "View.FilterOn=NAME,NOTE\r\nAutorun=True\r\nAutorunDep=true\r\nDependency=B.dsc\r\n"
                "DependencyParams=1>2,3"));
  tADOSearchTopic topic("A.dsc");
  topic.LoadDescription(*engine, "");
  EXPECT_EQ(topic.GetTitle(), Cp("Регионы"));
  EXPECT_EQ(topic.GetSQLText(), "select *\r\nfrom REGIONS\r\n");
  // A repeated field keeps its first place and takes the later title; every title ends in a blank.
  EXPECT_EQ(topic.GetViewFields(), Cp("\"CODE=Номер \",\"NAME= \""));
  EXPECT_EQ(topic.GetFilterOn(), "NAME,NOTE");
  EXPECT_FALSE(topic.IsAutorun());  // letter case counts
  EXPECT_TRUE(topic.IsAutorunDep());
  EXPECT_EQ(topic.GetDependency(), "B.dsc");
  EXPECT_EQ(topic.GetDependencyParams(), "1>2,3");
}

TEST_F(DBDescriptionTest, OverridesReplaceKeysAndTheConnectionSectionIsRead) {
  Start(Section("A.dsc", "ADO", "Param1.Value=1\r\nTitle=Old") + "[Geo]\r\nDriver=SQLite3\r\nDatabase=x.db;\r\nUID=u\r\n");
  tADOSearchTopic topic("A.dsc");
  topic.LoadDescription(*engine, "Param1.Value=15,Title=,NoEquals,\"Param2.Value=a b\"");
  EXPECT_EQ(topic.Description().Section.Value("Param1.Value"), "15");
  EXPECT_EQ(topic.Description().Section.Find("Title"), nullptr);  // an empty value removes the key
  EXPECT_EQ(topic.Description().Section.Value("Param2.Value"), "a b");
  // Lines joined by ";", none doubled after a line that ends in one.
  EXPECT_EQ(topic.GetConnectionParams(), "Driver=SQLite3;Database=x.db;UID=u");
}

TEST(DateMacros, AreAppliedWithoutRegardToTheSystemSettings) {
  test::FakeClock clock{{2024, 3, 5, 14, 7, 9, 0}};
  struct Case {
    const char* value;
    const char* expected;
  };
  for (const Case& c : {Case{":DATE-1", "04.03.2024"}, {":TIMEH", "14"}, {":NOW ABC", "05.03.2024 14:07:09"},
                        {":TIMEX", "14:07:09"}, {":DATE+0.5", "06.03.2024"}, {":DATE -1.5E1", "19.02.2024"},
                        {":DATE+1E308", "05.03.2024"}, {":DATE+1,5", "05.03.2024"}, {":NOW+.5", "05.03.2024 14:07:09"},
                        {":TIME-0.25", "08:07:09"}, {":DATE+3660", "13.03.2034"}, {"ABC", "ABC"},
                        {"X:DATE", "X:DATE"}, {":DATE1", "06.03.2024"}}) {
    EXPECT_EQ(ApplyDateMacros(c.value), c.expected) << c.value;
  }
}

TEST(PrepareSQL, KeepsALineOnlyWhileItsMarkedParametersHaveValues) {
  struct Case {
    const char* statement;
    const char* values;
    const char* expected;
  };
  for (const Case& c : {
           Case{"select *\r\nwhere A = :*Param1\r\nand B = :*Param2 or C = :*Param3\r\n", "Param1=x,Param3=y",
                "select *\r\nwhere A = :Param1\r\n\r\n"},
           {"and X = :*Param12", "Param1=a", "\r\n"},
           {"and X = :*Param12", "Param12=a", "and X = :Param12\r\n"},
           {"and X = :*Param", "Param1=a", "\r\n"},
           {"and X = :*Param", "Param=a", "and X = :Param\r\n"},
           {"and X = :*param1", "Param1=a", "and X = :*param1\r\n"},  // other letter case: no marker
           {"a :*Param1 b :*Param1", "Param1=v", "a :Param1 b :Param1\r\n"},
           // In a quote or a comment of its line a marker is none.
           {"and X = ':*Param1' -- or :*Param2\r\nand Y = /* :*Param1 */ :*Param2", "Param2=v",
            "and X = ':*Param1' -- or :*Param2\r\nand Y = /* :*Param1 */ :Param2\r\n"},
           {"", "", ""},
       }) {
    EXPECT_EQ(tDBSearchTopic::PrepareSQL(c.statement, c.values), c.expected) << c.statement;
  }
}

// ---------------------------------------------------------------- parameter lists

class DBParameterListsTest : public test::DBTopicTest {
 protected:
  tDBSearchTopic& ShowWith(const std::string& params) {
    StartLog();
    StartOn("ADO", Section("P.dsc", "ADO", "Title=P\r\nSQL1=select * from REGIONS\r\n" + params));
    engine->ShowTopic("P.dsc");
    EXPECT_TRUE(WaitForSearches());  // the lists are read beside the window
    return Topic();
  }
  void TearDown() override {
    StopLog();
    DBTopicTest::TearDown();
  }
};

TEST_F(DBParameterListsTest, DescriptionListCoversTheParametersUpToTheFirstWithoutTitle) {
  tDBSearchTopic& topic = ShowWith(
      "Param1.Title=Имя\r\nParam1.Type=Strings\r\nParam1.Value=abc\r\n"
      "Param2.Title=Код\r\nParam2.StrictSelection=TRUE\r\nParam2.IntType=StringValues\r\nParam2.TopLeft=1,2,3\r\n"
      "Param2.CharCase=2\r\nParam2.List=A=Alpha,B=Beta\r\nParam2.Value=b\r\n"
      "Param4.Title=Lost\r\n");
  const std::vector<tParamDescription>& d = Form().ParamDescr();
  ASSERT_EQ(d.size(), 2u);
  EXPECT_EQ(d[0].TypeName(), "strings");
  EXPECT_EQ(d[0].IntTypeName(), "strings");
  EXPECT_EQ(LowerLatin(d[1].StrictSelection.Value), "true");
  EXPECT_TRUE(d[1].StrictSelectionOn());
  EXPECT_EQ(d[1].IntTypeName(), "stringvalues");
  EXPECT_EQ(d[1].TopLeft.Value, "1,2,3");
  EXPECT_EQ(d[1].CharCase.Value, "2");
  EXPECT_EQ(test::ChoicesText(d[1].Choices), "A=Alpha,B=Beta");
  EXPECT_EQ(Form().FindComponent("Param4"), nullptr);
  // A plain value is upper-cased; a fixed-choice value stays as written.
  EXPECT_EQ(topic.ParamValues().CommaText(), "Param1=ABC,Param2=b");
}

TEST_F(DBParameterListsTest, LookupsFillTheListAndTheInitialValue) {
  tDBSearchTopic& topic = ShowWith(
      "Param1.Title=A\r\nParam1.SQL=select CODE, NAME from REGIONS order by CODE\r\n"
      "Param2.Title=B\r\nParam2.Type=strings\r\nParam2.SQL=select CODE, NAME from REGIONS order by CODE\r\n"
      "Param3.Title=C\r\nParam3.AutoSelectFirstResult=True\r\nParam3.SQL=select NAME from REGIONS order by CODE\r\n"
      "Param4.Title=D\r\nParam4.List=\r\nParam4.SQL=select NAME from NOWHERE\r\n"
      "Param5.Title=E\r\nParam5.SQL=select NAME from CITIES where REGION = '(:PARAM1)'\r\nParam5.ValueList=x=y\r\n"
      "Param6.Title=F\r\nParam6.SQL=select NAME from NOWHERE\r\nParam6.Value=q\r\n");
  const std::vector<tParamDescription>& d = Form().ParamDescr();
  ASSERT_EQ(d.size(), 6u);
  EXPECT_EQ(test::ChoicesText(d[0].Choices), Cp("1=Север,2=Юг,3=Запад"));
  EXPECT_EQ(test::ChoicesText(d[2].Choices), Cp("0=Север,1=Юг,2=Запад"));
  // An empty List: fixed choices, no lookup.
  EXPECT_TRUE(d[3].Choices.empty());
  EXPECT_FALSE(d[3].ChoicesGiven);
  EXPECT_EQ(d[3].LookupStatement(), "");
  EXPECT_EQ(d[4].LookupStatement(), "select NAME from CITIES where REGION = '(:PARAM1)'");
  EXPECT_EQ(test::ChoicesText(d[4].Choices), "x=y");  // deferred: the section's own list
  EXPECT_TRUE(d[5].Choices.empty());
  EXPECT_FALSE(d[5].ChoicesGiven);
  // Code by default, text for "strings"; AutoSelectFirstResult written True selects nothing here.
  // (Param6 failed its lookup and stays a plain field in capitals.)
  EXPECT_EQ(Form().CollectParamValues(), Cp("Param1=1,Param2=Север,Param6=Q"));
  EXPECT_EQ(Field<TEditList>(1).Text(), Cp("СЕВЕР"));
  const std::string log = LogText();
  EXPECT_NE(log.find("Topic: P.dsc\r\n               " + Cp("Ошибка при выполнении запроса.")), std::string::npos);
}

// A list longer than LookupLimit keeps its first rows and says so in the log; a limit that is
// no number of at least 1 is the default's hundred thousand.
TEST_F(DBParameterListsTest, AListIsCutAtTheLookupLimit) {
  ShowWith("LookupLimit=2\r\nParam1.Title=A\r\nParam1.SQL=select CODE, NAME from REGIONS order by CODE\r\n"
           "Param2.Title=B\r\nParam2.SQL=select CODE, NAME from REGIONS where CODE < 3 order by CODE\r\n");
  EXPECT_EQ(test::ChoicesText(Form().ParamDescr()[0].Choices), Cp("1=Север,2=Юг"));
  EXPECT_EQ(test::ChoicesText(Form().ParamDescr()[1].Choices), Cp("1=Север,2=Юг"));
  const std::string log = LogText();
  const size_t cut = log.find("The lookup's list was cut at its first 2 rows");
  ASSERT_NE(cut, std::string::npos) << log;
  EXPECT_NE(log.find("select CODE, NAME from REGIONS order by CODE", cut), std::string::npos);
  EXPECT_EQ(log.find("The lookup's list was cut", cut + 10), std::string::npos) << "only the longer list is cut";
  for (const char* limit : {"0", "-5", "many", ""}) {
    TextList lines;
    lines.Add(std::string("LookupLimit=") + limit);
    EXPECT_EQ(ReadDBTopicDescription(SectionOfLines("T", lines)).LookupItemLimit(), kDefaultLookupLimit) << limit;
  }
}

// ---------------------------------------------------------------- searches on every engine

class DBSearchTest : public test::DBTopicKinds {
 protected:
  void SetUp() override {
    test::OdbcDriverFolder::Instance().Register(test::ServerOdbcDrivers());
    test::DBTopicKinds::SetUp();
  }
  std::string Regions(const std::string& extra) {
    return Section("R.dsc", Kind(),
                   "Title=Регионы\r\nSQL1=select CODE, NAME, NOTE from REGIONS\r\nSQL2=where CODE >= :Param1\r\n"
                   "SQL3=and NAME = :*Param2\r\nSQL4=order by CODE\r\nParam1.Title=От\r\nParam1.Value=1\r\n"
                   "Param2.Title=Имя\r\nParam2.CharCase=0\r\n"
                   "View1.FieldName=CODE\r\nView1.Title=Код\r\nView2.FieldName=NOTE\r\nView2.Title=\r\n" +
                       extra);
  }
};

TEST_P(DBSearchTest, EnterRunsTheSearchAndShowsRowsCountAndTime) {
  StartOn(Regions(""));
  engine->ShowTopic("R.dsc");
  EXPECT_EQ(Form().lResult.Caption(), "");
  Press(ui::vk::Return);
  EXPECT_TRUE(Form().Searching());
  EXPECT_EQ(Form().lResult.Caption(), Cp("Поиск..."));
  EXPECT_TRUE(Form().FGauge->Visible());
  ASSERT_TRUE(WaitForSearches());
  EXPECT_EQ(GridRows(), (Rows{{"1", Cp("Север")}, {"2", Cp("Юг")}, {"3", Cp("Запад")}}));
  // Titled from View<N>; an empty title hides the column; a field without View keeps its name.
  EXPECT_EQ(Titles(), (Texts{Cp("Код"), test::ColumnName(GetParam(), "NAME")}));
  EXPECT_EQ(Form().lResult.Caption(), Cp("Найдено записей: 3"));
  EXPECT_EQ(Form().lSearchTime.Caption().rfind(Cp("Время поиска: "), 0), 0u);
  EXPECT_FALSE(Form().FGauge->Visible());
  EXPECT_EQ(backend.ScreenCursor(), ui::Cursor::Default);
}

TEST_P(DBSearchTest, AnOptionalLineJoinsOnlyWithAValue) {
  StartOn(Regions(""));
  engine->ShowTopic("R.dsc");
  Field(2).SetFocus();
  Type("Юг");
  Press(ui::vk::Return);
  ASSERT_TRUE(WaitForSearches());
  EXPECT_EQ(GridRows(), (Rows{{"2", Cp("Юг")}}));
}

TEST_P(DBSearchTest, AutorunSearchesAtOnceAndAFailingStatementIsReported) {
  StartOn(Regions("Autorun=true\r\n") +
          Section("Bad.dsc", Kind(), "Title=Bad\r\nAutorun=true\r\nSQL1=select NOTHING from NOWHERE"));
  engine->ShowTopic("R.dsc");
  ASSERT_TRUE(WaitForSearches());
  EXPECT_EQ(GridRows().size(), 3u);
  engine->ShowTopic("Bad.dsc");
  ASSERT_TRUE(WaitForSearches());
  // The driver's own first line: the user sees why.
  if (GetParam() == "MariaDB") {
    // After the driver's and the server's versions, which change.
    const std::string why =
        "]Table '" + test::DatabaseServer::MariaDb().Database("geography", test::kGeographyDdl) + ".NOWHERE' doesn't exist";
    const std::string caption = Form().lResult.Caption();
    EXPECT_EQ(caption.rfind(Cp("Ошибка: [ma-"), 0), 0u) << caption;
    EXPECT_TRUE(caption.ends_with(why)) << caption;
  } else {
    const std::map<std::string, std::string> why = {{"IB", "Table unknown: NOWHERE"},
                                                    {"ADO", "[SQLite]near \"NOTHING\": syntax error (1)"},
                                                    {"PostgreSQL", "ERROR: relation \"nowhere\" does not exist;"}};
    EXPECT_EQ(Form().lResult.Caption(), Cp("Ошибка: ") + why.at(GetParam()));
  }
  EXPECT_EQ(Form().lSearchTime.Caption(), "");
  EXPECT_TRUE(GridRows().empty());
}

TEST_P(DBSearchTest, EscapeCancelsARunningSearchAndGivesTheFormBack) {
  StartOn(Section("Slow.dsc", Kind(), "Title=Slow\r\nSQL1=" + test::SlowStatement(GetParam())));
  engine->ShowTopic("Slow.dsc");
  Form().RunSearch();
  ASSERT_TRUE(Form().Searching());
  Press(ui::vk::F3);  // nothing but Escape and reading the grid while it runs
  Press(ui::vk::Return);
  EXPECT_TRUE(Form().Searching());
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the statement is under way
  Press(ui::vk::Escape);
  EXPECT_FALSE(Form().Searching());
  EXPECT_EQ(Form().lResult.Caption(), Cp("Запрос прерван!"));
  EXPECT_TRUE(Window().Visible());  // the Escape stopped the search, not the topic
  EXPECT_TRUE(tWorkerThread::WaitForAll(std::chrono::seconds(60))) << "the stopped fill did not end";
  backend.ProcessMessages();  // its late result is dropped
  EXPECT_EQ(Form().lResult.Caption(), Cp("Запрос прерван!"));
}

// A statement that counts for a while and then gives one row.
std::string CountingStatement(const std::string& kind, int size) {
  if (kind == "PostgreSQL") return "SELECT COUNT(*) FROM generate_series(1, " + std::to_string(size) + ")";
  if (kind == "MariaDB") return "SELECT COUNT(*) FROM seq_1_to_" + std::to_string(size);
  if (kind == "IB")
    return "SELECT COUNT(*) FROM RDB$TYPES A, RDB$TYPES B, (SELECT FIRST " + std::to_string(size / 50000 + 1) +
           " * FROM RDB$TYPES) C";
  return "WITH RECURSIVE C(X) AS (SELECT 1 UNION ALL SELECT X + 1 FROM C WHERE X < " + std::to_string(size) +
         ") SELECT MAX(X) FROM C";
}

// Escape and Enter at once, again and again: a stopped search ends alone beside the next one
// on the same data module and never touches it, so the last one shows its row. (The SQLite
// driver cannot stop while it counts; the Firebird server stops at once.)
TEST_P(DBSearchTest, EscapeThenEnterAgainAndAgainEndsWithTheLastSearchsRows) {
  StartOn(Section("Count.dsc", Kind(), "Title=Count\r\nSQL1=" + CountingStatement(GetParam(), 200000)));
  engine->ShowTopic("Count.dsc");
  for (int i = 0; i < 50; ++i) {
    Form().RunSearch();
    ASSERT_TRUE(Form().Searching());
    Press(ui::vk::Escape);
    ASSERT_EQ(Form().lResult.Caption(), Cp("Запрос прерван!"));
  }
  Form().RunSearch();
  ASSERT_TRUE(WaitForSearches());
  EXPECT_EQ(Form().lResult.Caption(), Cp("Найдено записей: 1"));
  EXPECT_EQ(GridRows().size(), 1u);
  EXPECT_TRUE(tWorkerThread::WaitForAll(std::chrono::seconds(120)));
  backend.ProcessMessages();  // the stopped ones' late outcomes are dropped
  EXPECT_EQ(Form().lResult.Caption(), Cp("Найдено записей: 1"));
}

TEST_P(DBSearchTest, ClosingDuringASearchStopsItAndWaitsForIt) {
  StartOn(Section("Slow.dsc", Kind(), "Title=Slow\r\nAutorun=true\r\nSQL1=" + test::SlowStatement(GetParam())));
  engine->ShowTopic("Slow.dsc");
  ASSERT_TRUE(Form().Searching());
  engine.reset();  // as PluginDone does: it returns, the fill ends by itself
  EXPECT_TRUE(tWorkerThread::WaitForAll(std::chrono::seconds(60)));
  backend.ProcessMessages();  // the late result finds nothing to show it in
}

// Regions → cities → streets, each handing its code down.
std::string Chain(const std::string& kind, const std::string& regionsExtra) {
  return Section("Regions.dsc", kind,
                 "Title=Регионы\r\nAutorun=true\r\nSQL1=select CODE, NAME from REGIONS order by CODE\r\n"
                 "Dependency=Cities.dsc\r\nDependencyParams=1\r\n" + regionsExtra) +
         Section("Cities.dsc", kind,
                 "Title=Города\r\nAutorun=true\r\nSQL1=select CODE, REGION, NAME from CITIES\r\n"
                 "SQL2=where REGION = :Param1 order by CODE\r\nParam1.Title=Регион\r\n"
                 "Dependency=Streets.dsc\r\nDependencyParams=1>2,9") +
         Section("Streets.dsc", kind,
                 "Title=Улицы\r\nAutorun=true\r\nSQL1=select NAME from STREETS where CITY = :Param2 order by CODE\r\n"
                 "Param1.Title=X\r\nParam2.Title=Город\r\n");
}

TEST_P(DBSearchTest, EnterOnARowOpensTheChainAndEscapeWalksItBack) {
  StartOn(Chain(Kind(), ""));
  engine->ShowTopic("Regions.dsc");
  ASSERT_TRUE(WaitForSearches());
  EXPECT_EQ(Form().Name(), "frmDBSubTopic");  // docked into its page, it keeps its name
  EXPECT_FALSE(Window().StatusBar.Visible());
  Press(ui::vk::F3);
  Press(ui::vk::Return);  // on Север
  ASSERT_TRUE(WaitForSearches());
  EXPECT_EQ(Field(1).Text(), "1");
  EXPECT_EQ(GridRows(), (Rows{{"10", "1", Cp("Мурманск")}, {"11", "1", Cp("Архангельск")}}));
  Press(ui::vk::F3);
  Press(ui::vk::Down);
  Press(ui::vk::Return);  // on Архангельск: code 11 into parameter 2
  ASSERT_TRUE(WaitForSearches());
  EXPECT_EQ(Field(2).Text(), "11");
  EXPECT_EQ(GridRows(), (Rows{{Cp("Ломоносова")}}));
  ASSERT_EQ(View()->TopicPageCount(), 3);
  tDBSearchTopic* streets = &Topic();
  EXPECT_EQ(streets->ParentTopic()->ParentTopic(), engine->CurrentTopic());

  Press(ui::vk::Escape);
  EXPECT_EQ(View()->TopicPageCount(), 2);
  EXPECT_EQ(Topic().GetTitle(), Cp("Города"));
  EXPECT_EQ(Topic().DependentTopic(), nullptr);
  EXPECT_EQ(GridRows().size(), 2u);  // the parent's result as it was
  EXPECT_TRUE(Form().grGrid.Focused());
  Press(ui::vk::Escape);
  EXPECT_EQ(View()->TopicPageCount(), 1);
  Press(ui::vk::Escape);
  EXPECT_FALSE(Window().Visible());
  engine->ShowTopic("Regions.dsc");  // shown again as it was: nothing runs
  EXPECT_TRUE(Window().Visible());
  EXPECT_FALSE(Form().Searching());
  EXPECT_EQ(GridRows().size(), 3u);
}

TEST_P(DBSearchTest, AutorunDepOpensTheDependentTopicOfAOneRecordResult) {
  StartOn(Section("One.dsc", Kind(),
                  "Title=One\r\nAutorun=true\r\nAutorunDep=true\r\nSQL1=select CODE from REGIONS where CODE = 2\r\n"
                  "Dependency=Cities.dsc\r\nDependencyParams=1") +
          Chain(Kind(), ""));
  engine->ShowTopic("One.dsc");
  ASSERT_TRUE(WaitForSearches());
  EXPECT_EQ(View()->TopicPageCount(), 2);
  EXPECT_EQ(GridRows(), (Rows{{"20", "2", Cp("Краснодар")}}));
}

TEST_P(DBSearchTest, AChainThatLeadsBackToItselfStopsAtItsDepthLimit) {
  StartLog();
  StartOn(Section("Loop.dsc", Kind(),
                  "Title=Loop\r\nAutorun=true\r\nAutorunDep=true\r\nSQL1=select CODE from REGIONS where CODE = 2\r\n"
                  "Dependency=Loop.dsc\r\nDependencyParams=1"));
  engine->ShowTopic("Loop.dsc");
  ASSERT_TRUE(WaitForSearches());
  EXPECT_EQ(View()->TopicPageCount(), kMaxTopicChainDepth);
  EXPECT_NE(LogText().find("Loop.dsc is not opened"), std::string::npos);
  StopLog();
}

TEST_P(DBSearchTest, OddResultsAreShownAsTheyAre) {
  std::string wide = "select 1 as C1";
  for (int i = 2; i <= 300; ++i) wide += ", " + std::to_string(i) + " as C" + std::to_string(i);
  const std::string from = GetParam() == "IB" ? " from RDB$DATABASE" : "";
  struct Case {
    std::string sql;
    const char* status;
    size_t columns;
  };
  for (const Case& c : {Case{"update REGIONS set NAME = NAME where 1 = 0", "Найдено записей: 0", 0},
                        {wide + from, "Найдено записей: 1", 300},
                        {"select NOTE from REGIONS where NOTE is null", "Найдено записей: 1", 1}}) {
    StartOn(Section("Odd.dsc", Kind(), "Title=Odd\r\nAutorun=true\r\nSQL1=" + c.sql));
    engine->ShowTopic("Odd.dsc");
    ASSERT_TRUE(WaitForSearches());
    EXPECT_EQ(Form().lResult.Caption(), Cp(c.status)) << c.sql;
    EXPECT_EQ(Form().grGrid.ColumnCount(), static_cast<int>(c.columns)) << c.sql;
  }
  EXPECT_EQ(GridRows(), (Rows{{""}}));  // a null shows as an empty cell
}

TEST_P(DBSearchTest, AOneMegabyteCellArrivesWhole) {
  const std::map<std::string, std::string> sql = {
      {"IB", "select lpad(cast('' as blob sub_type text), 1048576, 'x') as BIG from RDB$DATABASE"},
      {"ADO", "select replace(hex(zeroblob(524288)), '00', 'xx') as BIG"},
      {"PostgreSQL", "select repeat('x', 1048576) as BIG"},
      {"MariaDB", "select repeat('x', 1048576) as BIG"}};
  StartOn(Section("Big.dsc", Kind(), "Title=Big\r\nAutorun=true\r\nSQL1=" + sql.at(GetParam())));
  engine->ShowTopic("Big.dsc");
  ASSERT_TRUE(WaitForSearches());
  EXPECT_EQ(Form().lResult.Caption(), Cp("Найдено записей: 1"));
  ASSERT_EQ(GridRows().size(), 1u);
  EXPECT_EQ(GridRows()[0][0], std::string(1048576, 'x'));
}

INSTANTIATE_TEST_SUITE_P(Kinds, DBSearchTest, ::testing::Values("ADO", "IB", "PostgreSQL", "MariaDB"));

// The server ends the search's session while its statement runs (as an administrator, or a
// restart, would): the search fails saying the connection was lost, and the next one
// connects anew and finds its rows.
class DBServerSearchTest : public DBSearchTest {};

TEST_P(DBServerSearchTest, ASessionEndedByTheServerIsToldAsLostAndTheNextSearchConnectsAgain) {
  const test::DatabaseServer& server = *test::ServerOf(GetParam());
  const std::string marker = "vindra-lost-" + std::to_string(::getpid());
  const std::string slow = GetParam() == "PostgreSQL"
                               ? "SELECT COUNT(*), '" + marker + "' FROM generate_series(1, 2000000000)"
                               : "SELECT COUNT(*), '" + marker + "' FROM seq_1_to_1000000 A, seq_1_to_1000000 B";
  StartOn(Section("Slow.dsc", Kind(), "Title=Slow\r\nSQL1=" + slow) + Regions(""));
  engine->ShowTopic("Slow.dsc");
  Form().RunSearch();
  bool ended = false;
  for (int attempt = 0; attempt < 100 && !ended; ++attempt) {
    backend.PumpUntil([] { return false; }, std::chrono::milliseconds(100));
    ended = server.EndSessionsRunning(marker);
  }
  ASSERT_TRUE(ended) << "the statement never reached the server";
  ASSERT_TRUE(WaitForSearches());
  EXPECT_EQ(Form().lResult.Caption(), Cp("Ошибка: связь с сервером базы данных потеряна"));

  engine->ShowTopic("R.dsc");
  Form().RunSearch();
  ASSERT_TRUE(WaitForSearches());
  EXPECT_EQ(Form().lResult.Caption().rfind(Cp("Найдено записей: "), 0), 0u) << Form().lResult.Caption();
}

INSTANTIATE_TEST_SUITE_P(Servers, DBServerSearchTest, ::testing::Values("PostgreSQL", "MariaDB"));

// ---------------------------------------------------------------- what a failed connection says

class DBConnectFailureTest : public test::DBTopicTest {
 protected:
  void SetUp() override {
    DBTopicTest::SetUp();
    StartLog();
  }
  void TearDown() override {
    StopLog();
    DBTopicTest::TearDown();
  }
  // Shows a topic of `kind` with a lookup list over the connection section Geo written here,
  // searches, and gives the status line.
  std::string StatusAfterSearch(const std::string& kind, const std::string& geo) {
    Start(Section("R.dsc", kind,
                  "Title=R\r\nSQL1=select CODE from REGIONS\r\nParam1.Title=A\r\n"
                  "Param1.SQL=select CODE, NAME from REGIONS") +
          "[Geo]\r\n" + geo);
    engine->ShowTopic("R.dsc");
    Form().RunSearch();
    EXPECT_TRUE(WaitForSearches());
    return Form().lResult.Caption();
  }
  // The section of the geography database on the local Firebird server, at `database`.
  static std::string FirebirdSection(const std::string& database, const std::string& password) {
    return "Database=" + database + "\r\nuser_name=SYSDBA\r\npassword=" + password + "\r\nlc_ctype=WIN1251\r\n";
  }
  static std::string GeographyOnFirebird() {
    return test::FirebirdServer::Database("geography", "WIN1251", test::kGeographyDdl);
  }
};

// The SQLite driver would make an empty database where the file is missing and the search
// would fail with "no such table": the lookup and the search say the file was not found, and
// no file is left behind.
TEST_F(DBConnectFailureTest, AMissingSqliteFileIsNotFoundAndNeverCreated) {
  const std::string missing = dir.File("gone.db");
  const std::string said = "The database file '" + missing + "' was not found";
  EXPECT_EQ(StatusAfterSearch("ADO", "Driver=SQLite3\r\nDatabase=" + missing + "\r\n"), Cp("Ошибка: ") + said);
  const std::string log = LogText();
  EXPECT_NE(log.find("Error in FillLookupList:"), std::string::npos) << log;
  EXPECT_EQ(log.find("no such table"), std::string::npos) << log;
  EXPECT_NE(log.find(said, log.find("Error in FillLookupList:")), std::string::npos) << log;
  EXPECT_FALSE(std::filesystem::exists(missing));
}

// A server that refuses the login or cannot be reached is told in the user's words, the same
// on every engine (their drivers word it each their own way, psqlODBC with one SQLSTATE for
// both); the driver's text goes to the log, the password nowhere.
constexpr const char* kLoginRefused = "неверное имя пользователя или пароль";
constexpr const char* kNoServer = "нет связи с сервером базы данных";

struct ConnectFailureCase {
  const char* engine;
  bool wrongPassword;  // else: a port nothing listens on
  const char* said;    // UTF-8
  const char* logged;  // what the driver's text in the log says
};

std::ostream& operator<<(std::ostream& os, const ConnectFailureCase& c) {
  return os << c.engine << (c.wrongPassword ? " wrong password" : " no server");
}

class DBConnectFailureOnEngine : public DBConnectFailureTest,
                                 public ::testing::WithParamInterface<ConnectFailureCase> {
 protected:
  void SetUp() override {
    DBConnectFailureTest::SetUp();
    test::OdbcDriverFolder::Instance().Register(test::ServerOdbcDrivers());
  }
  static constexpr const char* kWrong = "Wr0ng-S3cret-44";
  // The Geo section of the engine with the wrong password or at a port nothing listens on.
  std::string BrokenSection() const {
    const ConnectFailureCase& c = GetParam();
    const std::string port = std::to_string(test::UnusedLoopbackPort());
    if (std::string(c.engine) == "IB") {
      const std::string database = GeographyOnFirebird();
      if (c.wrongPassword) return FirebirdSection(database, kWrong);
      return FirebirdSection("127.0.0.1/" + port + ":" + database.substr(database.find(':') + 1),
                             test::FirebirdServer::Password());
    }
    const test::DatabaseServer& server = *test::ServerOf(c.engine);
    const std::string at = c.wrongPassword ? server.Port() : port;
    const std::string password = c.wrongPassword ? kWrong : server.Password();
    if (std::string(c.engine) == "PostgreSQL")
      return "Provider=PostgreSQL OLE DB Provider\r\nData Source=127.0.0.1\r\nPort=" + at + "\r\nlocation=" +
             server.DemoDatabase() + "\r\nUser ID=" + server.User() + "\r\npassword=" + password + "\r\n";
    return "Provider=MySQLProv\r\nLocation=127.0.0.1\r\nPort=" + at + "\r\nData Source=" + server.DemoDatabase() +
           "\r\nUser Id=" + server.User() + "\r\nPassword=" + password + "\r\n";
  }
};

TEST_P(DBConnectFailureOnEngine, IsToldInTheUsersWordsAndTheDriversTextIsLogged) {
  const ConnectFailureCase& c = GetParam();
  if (std::string(c.engine) == "IB") ASSERT_TRUE(test::FirebirdServer::Listening()) << "the Firebird server is not running";
  else ASSERT_EQ(test::ServerOf(c.engine)->Problem(), "");
  EXPECT_EQ(StatusAfterSearch(test::KindOf(c.engine), BrokenSection()), Cp("Ошибка: ") + Cp(c.said));
  const std::string log = LogText();
  EXPECT_NE(log.find(c.logged), std::string::npos) << log;
  EXPECT_EQ(log.find(kWrong), std::string::npos) << log;
}

INSTANTIATE_TEST_SUITE_P(
    Engines, DBConnectFailureOnEngine,
    ::testing::Values(
        ConnectFailureCase{"IB", true, kLoginRefused, "Your user name and password are not defined"},
        ConnectFailureCase{"IB", false, kNoServer, "Unable to complete network request to host"},
        ConnectFailureCase{"PostgreSQL", true, kLoginRefused, "password authentication failed"},
        ConnectFailureCase{"PostgreSQL", false, kNoServer, "Connection refused"},
        ConnectFailureCase{"MariaDB", true, kLoginRefused, "Access denied for user"},
        ConnectFailureCase{"MariaDB", false, kNoServer, "Can't connect to server"}));

// ---------------------------------------------------------------- lifecycle

class DBLifecycleTest : public test::DBTopicTest {};

TEST_F(DBLifecycleTest, TheStatusBarComesBackWhenTheLastPageGoes) {
  StartOn("ADO", Chain("ADO", "") + Section("NoSql.dsc", "ADO", "Title=Nothing"));
  engine->ShowTopic("Regions.dsc");
  ASSERT_TRUE(WaitForSearches());
  EXPECT_EQ(Form().Name(), "frmDBSubTopic");  // docked into its page, it keeps its name
  EXPECT_FALSE(Window().StatusBar.Visible());
  engine->ClearTopics();
  EXPECT_EQ(View()->TopicPageCount(), 0);
  EXPECT_TRUE(Window().StatusBar.Visible());
  // A topic without a statement shows the window and no page.
  engine->ShowTopic("NoSql.dsc");
  EXPECT_TRUE(Window().Visible());
  EXPECT_EQ(View()->TopicPageCount(), 0);
}

// The menu over a chain of pages: closed without a choice it leaves every page as it was;
// a choice replaces the chain with the chosen topic.
TEST_F(DBLifecycleTest, TheMenuClosedWithoutAChoiceLeavesThePagesAsTheyWere) {
  StartOn("ADO", "[Main]\r\nRegions=Regions.dsc\r\nCities=Cities.dsc\r\n" + Chain("ADO", ""));
  backend.SetMenuChooser([](ui::PopupMenu& m) { return &m.Items().Item(0); });
  engine->ShowTopic("");  // the menu: Regions
  backend.SetMenuChooser(nullptr);
  ASSERT_TRUE(WaitForSearches());
  Press(ui::vk::F3);
  Press(ui::vk::Return);  // the cities of Север on a second page
  ASSERT_TRUE(WaitForSearches());
  ASSERT_EQ(View()->TopicPageCount(), 2);
  tCustomTopic* shown = engine->CurrentTopic();
  const std::string caption = Window().pnlCaption.Caption();
  Field(1).SetFocus();
  for (int key : {ui::vk::Pause, ui::vk::Apps}) {
    Press(key);  // the menu opens, and closes without a choice
    EXPECT_EQ(engine->CurrentTopic(), shown) << key;
    ASSERT_EQ(View()->TopicPageCount(), 2) << key;
    EXPECT_EQ(Window().ClientForm(), View()) << key;
    EXPECT_EQ(Topic().GetTitle(), Cp("Города")) << key;
    EXPECT_EQ(GridRows().size(), 2u) << key;
    EXPECT_EQ(Window().pnlCaption.Caption(), caption) << key;
    EXPECT_TRUE(Field(1).Focused()) << key;
  }
  backend.SetMenuChooser([](ui::PopupMenu& m) { return &m.Items().Item(1); });
  Press(ui::vk::Pause);
  ASSERT_TRUE(WaitForSearches());
  ASSERT_NE(engine->CurrentTopic(), nullptr);
  EXPECT_EQ(engine->CurrentTopic()->Name(), "Cities.dsc");
  EXPECT_EQ(View()->TopicPageCount(), 1);
  EXPECT_EQ(Window().pnlCaption.Caption(), Cp("Виндра - &2  Cities"));
}

// A driver that cannot stop at once: every statement takes 1.5 s whatever cancel asks, then
// the real SQLite session behind it gives its rows.
class IgnoredCancel : public tCancellable {
 public:
  void Cancel() noexcept override {}
};

class StubbornSession : public tStatementSession {
 public:
  explicit StubbornSession(std::unique_ptr<tStatementSession> driver) : driver_(std::move(driver)) {}
  void Connect() override { driver_->Connect(); }
  void OpenStatement() override { driver_->OpenStatement(); }
  tCancellable& CancelTarget() override { return ignored_; }
  void Prepare(const std::string& sql) override { driver_->Prepare(sql); }
  void Bind(const std::vector<std::string>& values) override { driver_->Bind(values); }
  void Execute() override {
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    driver_->Execute();
  }
  tFetchEnd FetchInto(tDataSet& target, const tRowGate& gate, std::size_t rowLimit) override {
    return driver_->FetchInto(target, gate, rowLimit);
  }
  void Disconnect() noexcept override { driver_->Disconnect(); }
  std::string ConnectionText() const override { return driver_->ConnectionText(); }

 protected:
  tStatementSession& Driver() { return *driver_; }

 private:
  std::unique_ptr<tStatementSession> driver_;
  IgnoredCancel ignored_;
};

std::unique_ptr<tStatementSession> MakeStubbornSession(const std::string&, const std::string& connectionString) {
  return std::make_unique<StubbornSession>(TADOData::NewSession(connectionString));
}

const tModuleRules kStubbornRules = {.RunningStage = 3,
                                     .Connecting = tConnecting::WithTheStatement,
                                     .FillFailureHead = "Error in FillDataSet:\r\n",
                                     .LookupFailureHead = "Error in FillLookupList:\r\n",
                                     .LoggedParams = LoggedConnectionString,
                                     .MakeSession = MakeStubbornSession};

class StubbornModule : public tDataModule {
 public:
  StubbornModule() : tDataModule(kStubbornRules) {}
};

// A topic of kind `Base` that reaches its database through a `Module` the test chooses.
template <class Base, class Module>
class TopicWithModule : public Base {
 public:
  using Base::Base;
  IDataAccess* getDataModule() override { return module_.get(); }

 protected:
  std::shared_ptr<IDataAccess> SharedDataModule() override { return module_; }

 private:
  std::shared_ptr<IDataAccess> module_ = std::make_shared<Module>();
};
using StubbornTopic = TopicWithModule<tADOSearchTopic, StubbornModule>;

// Escape on a search whose driver cannot stop at once, then Enter at once: the stopped search
// still runs when the next one starts on the same data module, and nothing of it may reach
// the next one, which shows its rows.
TEST_F(DBLifecycleTest, AStopThatTheDriverCannotTakeAtOnceLeavesTheNextSearchAlone) {
  RegisterTopicKind("STUBBORN", CreateTopicOf<StubbornTopic>);
  StartOn("ADO", Section("Slow.dsc", "STUBBORN", "Title=Slow\r\nSQL1=select CODE from REGIONS order by CODE"));
  engine->ShowTopic("Slow.dsc");
  Form().RunSearch();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the statement is under way
  Press(ui::vk::Escape);
  EXPECT_EQ(Form().lResult.Caption(), Cp("Запрос прерван!"));
  Form().RunSearch();
  ASSERT_GT(tWorkerThread::Running(), 1) << "the stopped search ended too soon to meet the next one";
  ASSERT_TRUE(WaitForSearches(std::chrono::seconds(60)));
  EXPECT_EQ(Form().lResult.Caption(), Cp("Найдено записей: 3"));
  EXPECT_EQ(GridRows(), (Rows{{"1"}, {"2"}, {"3"}}));
}

// A driver whose fetch waits after its first block of rows until the test lets it go on, and
// may then fail: what the user sees of a search while its rows come.
class PausedFetch {
 public:
  static constexpr std::size_t kPauseAfter = 150;  // rows: past the first block of 100
  static PausedFetch& Instance() {
    static PausedFetch fetch;
    return fetch;
  }
  void Reset(bool failAfterPause) {
    std::lock_guard lock(mutex_);
    released_ = false;
    reached_ = false;
    failAfterPause_ = failAfterPause;
  }
  void Release() {
    { std::lock_guard lock(mutex_); released_ = true; }
    changed_.notify_all();
  }
  bool WaitUntilReached() {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(60), [this] { return reached_; });
  }
  // On the fetching thread, before row `rows` + 1.
  void AtRow(std::size_t rows) {
    if (rows != kPauseAfter) return;
    std::unique_lock lock(mutex_);
    reached_ = true;
    changed_.notify_all();
    changed_.wait(lock, [this] { return released_; });
    if (failAfterPause_) throw tDbError("the connection broke off");
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool released_ = false, reached_ = false, failAfterPause_ = false;
};

class PausingSession : public StubbornSession {
 public:
  using StubbornSession::StubbornSession;
  void Execute() override { Driver().Execute(); }
  tFetchEnd FetchInto(tDataSet& target, const tRowGate& gate, std::size_t rowLimit) override {
    // The gate is asked before each row: the n-th time, n rows have come.
    std::size_t rows = 0;
    return Driver().FetchInto(
        target,
        [&] {
          PausedFetch::Instance().AtRow(rows++);
          return gate();
        },
        rowLimit);
  }
};

const tModuleRules kPausingRules = {.RunningStage = 3,
                                    .Connecting = tConnecting::WithTheStatement,
                                    .FillFailureHead = "Error in FillDataSet:\r\n",
                                    .LookupFailureHead = "Error in FillLookupList:\r\n",
                                    .LoggedParams = LoggedConnectionString,
                                    .MakeSession = [](const std::string&, const std::string& connectionString)
                                        -> std::unique_ptr<tStatementSession> {
                                      return std::make_unique<PausingSession>(TADOData::NewSession(connectionString));
                                    }};

class PausingModule : public tDataModule {
 public:
  PausingModule() : tDataModule(kPausingRules) {}
};
using PausingTopic = TopicWithModule<tADOSearchTopic, PausingModule>;

class DBArrivingRowsTest : public DBLifecycleTest {
 protected:
  // A thousand rows, numbered, with a title for the first column and the second hidden.
  TfrmDBSubTopic& StartSearch(bool failAfterPause) {
    PausedFetch::Instance().Reset(failAfterPause);
    RegisterTopicKind("PAUSING", CreateTopicOf<PausingTopic>);
    StartOn("ADO", Section("Many.dsc", "PAUSING",
                           "Title=Many\r\nSQL1=WITH RECURSIVE C(X) AS (SELECT 1 UNION ALL SELECT X + 1 FROM C "
                           "WHERE X < 1000) SELECT X AS N, 'row ' || X AS T, X % 7 AS R FROM C\r\n"
                           "View1.FieldName=N\r\nView1.Title=Номер\r\nView2.FieldName=R\r\nView2.Title=\r\n"));
    engine->ShowTopic("Many.dsc");
    Form().RunSearch();
    EXPECT_TRUE(PausedFetch::Instance().WaitUntilReached());
    // The first block is on its way to the user-interface thread.
    EXPECT_TRUE(backend.PumpUntil([this] { return Form().dsGrid.RecordCount() > 0; }, std::chrono::seconds(10)));
    return Form();
  }
  void TearDown() override {
    PausedFetch::Instance().Release();
    WaitForSearches();
    DBLifecycleTest::TearDown();
  }
  void ClickCell(int row, int column) {
    const ui::Rect cell = Form().grGrid.CellRect(row, column);
    ClickGrid({cell.left + 5, cell.top + 3});
  }
  void ClickTitle(int column) { ClickGrid({Form().grGrid.CellRect(0, column).left + 5, 5}); }
  // A click at a point of the grid's client area, in the main window where the form is docked.
  void ClickGrid(ui::Point p) {
    const ui::Point screen = Form().grGrid.ClientToScreen(p), origin = Window().ClientToScreen({0, 0});
    backend.Click(Window(), {screen.x - origin.x, screen.y - origin.y});
  }
};

// The first block shows while the fetch goes on: titled and fitted, counted on the status line,
// and readable, though everything that would change the result waits for the end.
TEST_F(DBArrivingRowsTest, TheFirstRowsShowWhileTheFetchGoesOnAndCanBeRead) {
  TfrmDBSubTopic& form = StartSearch(false);
  ASSERT_TRUE(form.Searching());
  EXPECT_TRUE(form.InputLocked());
  EXPECT_EQ(GridRows().size(), 100u);
  EXPECT_EQ(GridRows()[0], (Texts{"1", "row 1"}));
  EXPECT_EQ(Titles(), (Texts{Cp("Номер"), "T"}));
  EXPECT_GT(form.grGrid.Columns()[1].width, 0);
  EXPECT_EQ(form.lResult.Caption(), Cp("Поиск... 100"));
  EXPECT_TRUE(form.FGauge->Visible());

  Press(ui::vk::F3);  // the keyboard's way into the grid
  EXPECT_TRUE(form.grGrid.Focused());
  ClickCell(1, 1);  // the second row
  EXPECT_TRUE(form.grGrid.Focused());
  Press(ui::vk::Down);
  Press(ui::vk::Next);
  EXPECT_GT(form.grGrid.CurrentRecord(), 1) << "the grid scrolls while the rows come";
  const int record = form.grGrid.CurrentRecord();
  // Sorting by key or by title, Enter and the popup menu wait; so do the topics' menu keys.
  Press(ui::vk::Add);
  ClickTitle(0);
  Press(ui::vk::Return);
  Press(ui::vk::Apps);
  EXPECT_EQ(form.SortField(), 0);
  EXPECT_EQ(Titles(), (Texts{Cp("Номер"), "T"}));
  EXPECT_EQ(form.grGrid.CurrentRecord(), record);
  EXPECT_EQ(form.grGrid.GetPopupMenu(), nullptr);
  EXPECT_EQ(View()->TopicPageCount(), 1);
  EXPECT_TRUE(form.Searching());

  PausedFetch::Instance().Release();
  ASSERT_TRUE(WaitForSearches());
  EXPECT_EQ(form.lResult.Caption(), Cp("Найдено записей: 1000"));
  const Rows rows = GridRows();
  ASSERT_EQ(rows.size(), 1000u);
  for (std::size_t i = 0; i < rows.size(); ++i)
    ASSERT_EQ(rows[i][0], std::to_string(i + 1)) << "the blocks joined out of order at " << i;
  EXPECT_NE(form.grGrid.GetPopupMenu(), nullptr);
  ClickTitle(0);
  EXPECT_EQ(form.SortField(), 1) << "a title sorts once the rows are all there";
}

// Escape keeps the rows that came: they are the result, with their count, sorted and read as
// any other; a failure after the first block leaves none, as a failed search shows nothing.
TEST_F(DBArrivingRowsTest, EscapeKeepsTheRowsThatCameAndAFailureLeavesNone) {
  TfrmDBSubTopic& form = StartSearch(false);
  Press(ui::vk::Escape);
  EXPECT_FALSE(form.Searching());
  EXPECT_FALSE(form.InputLocked());
  EXPECT_EQ(form.lResult.Caption(), Cp("Запрос прерван! Найдено записей: 100"));
  PausedFetch::Instance().Release();
  ASSERT_TRUE(tWorkerThread::WaitForAll(std::chrono::seconds(60)));
  backend.ProcessMessages();  // nothing the stopped search still sends arrives
  EXPECT_EQ(GridRows().size(), 100u);
  EXPECT_EQ(Titles(), (Texts{Cp("Номер"), "T"}));
  ClickTitle(0);
  ClickTitle(0);
  EXPECT_EQ(GridRows()[0][0], "100") << "the rows kept sort";

  TfrmDBSubTopic& failing = StartSearch(true);
  EXPECT_EQ(GridRows().size(), 100u);
  PausedFetch::Instance().Release();
  ASSERT_TRUE(WaitForSearches());
  EXPECT_EQ(failing.lResult.Caption(), Cp("Ошибка: the connection broke off"));
  EXPECT_TRUE(GridRows().empty());
}

// A server that accepts the connection and never answers: Escape gives the form back at once,
// whatever the client still waits for, and the late outcome is thrown away.
TEST_F(DBLifecycleTest, EscapeGivesTheFormBackAtOnceWhileTheServerNeverAnswers) {
  test::SilentServer server;
  // A connect timeout far beyond the test: only the Escape can end the wait for the user.
  Start(Section("Hang.dsc", "IB", "Title=Hang\r\nSQL1=select CODE from REGIONS") + "[Geo]\r\nDatabase=" +
        server.Database() + "\r\nuser_name=SYSDBA\r\nconnect_timeout=3600\r\n");
  engine->ShowTopic("Hang.dsc");
  Form().RunSearch();
  ASSERT_TRUE(Form().Searching());
  ASSERT_TRUE(server.WaitForClient());  // the search's client waits for an answer now
  Press(ui::vk::Escape);
  EXPECT_FALSE(Form().Searching());
  EXPECT_FALSE(Form().InputLocked());
  EXPECT_EQ(backend.ScreenCursor(), ui::Cursor::Default);
  EXPECT_EQ(Form().lResult.Caption(), Cp("Запрос прерван!"));
  EXPECT_TRUE(Window().Visible());
  EXPECT_TRUE(server.ClientStillWaiting());
  server.Close();
  EXPECT_TRUE(tWorkerThread::WaitForAll(std::chrono::seconds(60)));
  backend.ProcessMessages();  // the late outcome finds the search dropped
  EXPECT_EQ(Form().lResult.Caption(), Cp("Запрос прерван!"));
  EXPECT_FALSE(Form().Searching());
}

// A SQLite file that another connection holds locked: a statement on it waits for the lock
// (the driver's busy timeout is long) until Release.
class LockedSqliteFile {
 public:
  explicit LockedSqliteFile(const std::string& path)
      : connection_(std::in_place, environment_, "Driver=SQLite3;Database=" + path) {
    tOdbcStatement lock(*connection_);
    lock.Prepare("BEGIN EXCLUSIVE");
    lock.Execute();
  }
  void Release() { connection_.reset(); }

 private:
  tOdbcEnvironment environment_;
  std::optional<tOdbcConnection> connection_;
};

// A form whose list statement waits for a locked file: the window is the user's meanwhile,
// the field shows that its list is being read, Escape stops the lookup and leaves the field
// as it was, and the next Escape closes the topic as ever.
TEST_F(DBLifecycleTest, ALookupOnALockedFileLeavesTheFormFreeAndEscapeStopsIt) {
  StartLog();
  StartOn("ADO", Section("L.dsc", "ADO",
                         "Title=L\r\nSQL1=select 1\r\nParam1.Title=A\r\nParam1.ValueList=a=Old\r\n"
                         "Param1.SQL=select CODE, NAME from REGIONS\r\nParam2.Title=B\r\n"));
  LockedSqliteFile locked(sqlite->Path());
  engine->ShowTopic("L.dsc");  // returns while the list waits for the lock
  ASSERT_TRUE(Form().ListBeingRead(1));
  EXPECT_EQ(Field(1).GetColor(), ui::clBtnFace);
  EXPECT_EQ(Field(2).GetColor(), ui::clWindow);
  bool answered = false;
  ui::Post([&answered] { answered = true; });
  EXPECT_TRUE(backend.PumpUntil([&answered] { return answered; }, std::chrono::seconds(5)));
  Press(ui::vk::Tab);
  Type("x");  // typing goes on in the other field
  EXPECT_EQ(Field(2).Text(), "X");
  Press(ui::vk::Escape);
  EXPECT_FALSE(Form().LookupsRunning());
  EXPECT_EQ(Field(1).GetColor(), ui::clWindow);
  EXPECT_EQ(FieldChoices(1), "a=Old");
  EXPECT_NE(LogText().find("The lists being read were stopped"), std::string::npos);
  EXPECT_EQ(View()->TopicPageCount(), 1);
  locked.Release();
  EXPECT_TRUE(tWorkerThread::WaitForAll(std::chrono::seconds(60)));
  backend.ProcessMessages();  // the stopped lookup's late end finds it dropped
  EXPECT_EQ(FieldChoices(1), "a=Old");
  Press(ui::vk::Escape);
  EXPECT_FALSE(Window().Visible());
  StopLog();
}

// A field typed in while its list is read, which the list's rows make a list field: the new
// field keeps the text and the caret, so the typing goes on after what was typed.
TEST_F(DBLifecycleTest, AFieldMadeAnewByItsListKeepsWhatWasTypedAndTheCaret) {
  StartOn("ADO", Section("L.dsc", "ADO",
                         "Title=L\r\nSQL1=select 1\r\nParam1.Title=A\r\nParam1.CharCase=0\r\n"
                         "Param1.SQL=select CODE, NAME from REGIONS order by CODE\r\n"));
  LockedSqliteFile locked(sqlite->Path());
  engine->ShowTopic("L.dsc");
  ASSERT_TRUE(Form().ListBeingRead(1));
  ASSERT_EQ(dynamic_cast<TEditList*>(&Field(1)), nullptr);  // a plain field until its rows come
  ASSERT_TRUE(Field(1).Focused());
  Type("Се");
  locked.Release();
  ASSERT_TRUE(WaitForSearches());
  auto* list = dynamic_cast<TEditList*>(&Field(1));
  ASSERT_NE(list, nullptr);
  EXPECT_TRUE(list->Focused());
  EXPECT_EQ(list->SelLength(), 0);
  list->DropDown(false);
  Type("в");
  EXPECT_EQ(list->Text(), Cp("Сев"));
}

// Enter while a list is being read: the search waits for the list and runs with the value the
// list gives the field then.
TEST_F(DBLifecycleTest, ASearchAskedForWhileAListIsReadFollowsTheList) {
  StartOn("ADO", Section("L.dsc", "ADO",
                         "Title=L\r\nSQL1=select NAME from REGIONS where CODE = :Param1\r\nParam1.Title=A\r\n"
                         "Param1.SQL=select CODE, NAME from REGIONS order by CODE desc\r\n"));
  LockedSqliteFile locked(sqlite->Path());
  engine->ShowTopic("L.dsc");
  Form().RunSearch();
  EXPECT_FALSE(Form().Searching());
  locked.Release();
  ASSERT_TRUE(WaitForSearches());
  EXPECT_EQ(Field(1).Text(), Cp("ЗАПАД"));  // the list's first row
  EXPECT_EQ(Form().lResult.Caption(), Cp("Найдено записей: 1"));
  EXPECT_EQ(GridRows(), (Rows{{Cp("Запад")}}));
}

TEST_F(DBLifecycleTest, ATopicOutlivingItsWindowsLeavesThemAlone) {
  StartOn("ADO", Chain("ADO", ""));
  engine->ShowTopic("Regions.dsc");
  ASSERT_TRUE(WaitForSearches());
  Form().OpenDependency();
  ASSERT_TRUE(WaitForSearches());
  ASSERT_NE(dynamic_cast<tDBSearchTopic&>(*engine->CurrentTopic()).DependentTopic(), nullptr);
  MainWindows()->delMainWindow(engine.get());  // the windows go first
  EXPECT_EQ(ClientWindows(), nullptr);
  engine->ClearTopics();  // the chain must not touch them (the sanitizers watch)
  EXPECT_EQ(engine->CurrentTopic(), nullptr);
  EXPECT_TRUE(backend.Errors().empty());
}

TEST_F(DBLifecycleTest, DependencyParamsHandDownOnlyExistingColumns) {
  struct Case {
    const char* params;
    const char* values;  // the dependent topic's initial values
  };
  for (const Case& c : {Case{"2>1,3", "Param1=NORTH"}, {"x>y,0,999", ""}, {"1>x", ""}, {"", ""}, {"1", "Param1=1"}}) {
    StartOn("ADO", Section("Top.dsc", "ADO",
                           std::string("Title=T\r\nAutorun=true\r\nSQL1=select 1, 'North', NULL\r\n"
                                       "Dependency=Next.dsc\r\nDependencyParams=") + c.params) +
                       Section("Next.dsc", "ADO", "Title=N\r\nSQL1=select 1\r\nParam1.Title=A\r\nParam3.Title=C"));
    engine->ShowTopic("Top.dsc");
    ASSERT_TRUE(WaitForSearches());
    ASSERT_TRUE(Form().OpenDependency()) << c.params;
    EXPECT_EQ(Topic().GetTitle(), "N");
    EXPECT_EQ(Topic().ParamValues().CommaText(), c.values) << c.params;
  }
}

// Only what the description file writes is a macro: a row that holds one hands its text down.
TEST_F(DBLifecycleTest, HandedDownValuesAreNeverMacros) {
  StartOn("ADO", Section("Top.dsc", "ADO",
                         "Title=T\r\nAutorun=true\r\nSQL1=select ':DATE', ':NOW-1', ':date'\r\n"
                         "Dependency=Next.dsc\r\nDependencyParams=1,2,3") +
                     Section("Next.dsc", "ADO",
                             "Title=N\r\nSQL1=select 1\r\nParam1.Title=A\r\nParam2.Title=B\r\nParam3.Title=C\r\n"
                             "Param3.Value=:date-1\r\nParam4.Title=D\r\nParam4.Value=:date-1"));
  engine->ShowTopic("Top.dsc");
  ASSERT_TRUE(WaitForSearches());
  ASSERT_TRUE(Form().OpenDependency());
  const TextList& values = Topic().ParamValues();
  EXPECT_EQ(values.Value("Param1"), ":DATE");
  EXPECT_EQ(values.Value("Param2"), ":NOW-1");
  EXPECT_EQ(values.Value("Param3"), ":DATE");                     // upper-cased as a written value is
  EXPECT_EQ(values.Value("Param4"), ApplyDateMacros(":DATE-1"));  // the file's own value stays a macro
  EXPECT_EQ(Field(1).Text(), ":DATE");
}

// A module that raises instead of returning a code, as a broken client library might.
class RaisingModule : public IDataAccess {
 public:
  void BeginWork() override {}
  void EndWork() override {}
  int GetLastDuration() override { return 0; }
  int FillDataSet(const std::string&, const std::string&, const std::string&, const std::string&, tDataSet*) override {
    throw std::runtime_error("the client library broke down");
  }
  int FillLookupList(const std::string&, const std::string&, const std::string&, const std::string&, TextList*) override {
    return 0;
  }
  std::string GetErrorText(int code) override { return DataAccessErrorText(code); }
  void ForceClose() override {}
  tSearchOutcome Search(const tSearchRequest&, tSearchControl&, tDataSet&) override {
    throw std::runtime_error("the client library broke down");
  }
  tSearchOutcome LookUp(const tSearchRequest&, std::size_t, tSearchControl&, TextList&) override {
    throw std::runtime_error("the client library broke down");
  }
};

using RaisingTopic = TopicWithModule<tDBSearchTopic, RaisingModule>;

TEST_F(DBLifecycleTest, AFailureTheModuleRaisesEndsTheSearchAsFailed) {
  RegisterTopicKind("RAISING", CreateTopicOf<RaisingTopic>);
  Start(Section("R.dsc", "RAISING", "Title=R\r\nAutorun=true\r\nSQL1=select 1"));
  engine->ShowTopic("R.dsc");
  ASSERT_TRUE(WaitForSearches());
  EXPECT_EQ(Form().lResult.Caption(), Cp("Ошибка: ") + "the client library broke down");
  EXPECT_FALSE(Form().FGauge->Visible());
  EXPECT_FALSE(Form().FGauge->Animated());
  EXPECT_EQ(backend.ScreenCursor(), ui::Cursor::Default);
}

TEST_F(DBLifecycleTest, AGapInDependencyParamsOrAWrongKindOpensNothing) {
  StartOn("ADO", Chain("ADO", "") + "[Doc.dsc]\r\nBaseType=RTF\r\nFileName=x.rtf\r\n" +
                     Section("ToDoc.dsc", "ADO", "Title=T\r\nAutorun=true\r\nSQL1=select 1\r\nDependency=Doc.dsc"));
  engine->ShowTopic("ToDoc.dsc");
  ASSERT_TRUE(WaitForSearches());
  Press(ui::vk::F3);
  Press(ui::vk::Return);
  EXPECT_EQ(View()->TopicPageCount(), 1);
}

}  // namespace
}  // namespace vindra
