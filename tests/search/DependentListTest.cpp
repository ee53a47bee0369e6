// Lists that depend on other fields, read again when such a field is left, on both kinds over
// their real databases: only the direct dependents, the values bound as data whatever they
// hold, and lookups that fail or give up leaving the field and the form as they were.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>

#include "dbaccess/OdbcClient.h"
#include "support/uLog.h"
#include "tests/db/DBTopicFixture.h"

namespace vindra {
namespace {

using test::Cp;
using Texts = std::vector<std::string>;

// Texts the dependent lookups look for, one row each: what a user might type to change a
// statement, and what must simply reach the database as it is.
constexpr const char* kQuoteAttempt = "9' or '1'='1";
constexpr const char* kWildcards = "50%_off\\";
constexpr const char* kCyrillic = "Ёлки \"палки\"";
constexpr const char* kPattern = "Ж'%";
// Firebird binds a text of at most 32767 bytes; SQLite takes 32 KB and more.
size_t LongTextSize(const std::string& kind) { return kind == "IB" ? 32000 : 32768; }

std::string LongText(const std::string& kind) {
  const std::string unit = Cp(kPattern);
  std::string text;
  while (text.size() < LongTextSize(kind)) text += unit;
  text.resize(LongTextSize(kind));
  return text;
}

std::string EchoDdl(const std::string& kind) {
  const std::string longRow =
      kind == "IB" ? "RPAD(CAST('' AS VARCHAR(32000) CHARACTER SET WIN1251), 32000, "
                     "CAST('Ж''%' AS VARCHAR(3) CHARACTER SET WIN1251))"
                   : "substr(replace(hex(zeroblob(11000)), '00', 'Ж''%'), 1, 32768)";
  return std::string("CREATE TABLE T_ECHO (ID INTEGER, TXT VARCHAR(32000));\n") +
         "INSERT INTO T_ECHO VALUES (1, '9'' or ''1''=''1');\n"
         "INSERT INTO T_ECHO VALUES (2, '50%_off\\');\n"
         "INSERT INTO T_ECHO VALUES (3, 'Ёлки \"палки\"');\n"
         "INSERT INTO T_ECHO VALUES (4, " + longRow + ");\n"
         "INSERT INTO T_ECHO VALUES (5, 'plain');\n";
}

// A TCP port on the loopback that accepts connections and never answers: a server that hangs.
class SilentServer {
 public:
  SilentServer() {
    socket_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    ::inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
    if (::bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(socket_, 8) != 0)
      throw std::runtime_error("cannot listen on the loopback");
    socklen_t size = sizeof address;
    ::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &size);
    port_ = ntohs(address.sin_port);
  }
  ~SilentServer() { ::close(socket_); }
  int Port() const { return port_; }

 private:
  int socket_ = -1;
  int port_ = 0;
};

// A SQLite database held locked by another connection: its readers wait for it, and give up.
class ExclusiveLock {
 public:
  explicit ExclusiveLock(const std::string& odbc) : connection_(environment_, odbc), statement_(connection_) {
    statement_.Prepare("BEGIN EXCLUSIVE");
    statement_.Execute();
  }

 private:
  tOdbcEnvironment environment_;
  tOdbcConnection connection_;
  tOdbcStatement statement_;
};

// A port on the loopback where nothing listens: a stopped server.
int ClosedPort() {
  int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  ::inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
  ::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t size = sizeof address;
  ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &size);
  ::close(s);
  return ntohs(address.sin_port);
}

class DependentLists : public test::DBTopicKinds {
 protected:
  void SetUp() override {
    test::DBTopicKinds::SetUp();
    StartLog();
  }
  void TearDown() override {
    StopLog();
    test::DBTopicKinds::TearDown();
  }

  // The section named Echo: the T_ECHO table in a database of its own.
  std::string EchoSection() {
    if (GetParam() == "IB") {
      std::string text =
          "[Echo]\r\nDatabase=" + test::FirebirdServer::Database("listecho", "WIN1251", EchoDdl("IB")) + "\r\n";
      TextList params;
      params.SetCommaText(test::FirebirdServer::Params("WIN1251"));
      for (const std::string& line : params.Lines()) text += line + "\r\n";
      return text;
    }
    if (!echo) echo = std::make_unique<test::SqliteDatabase>(EchoDdl("ADO"));
    return "[Echo]\r\nDriver=SQLite3\r\nDatabase=" + echo->Path() + "\r\n";
  }

  // Shows a topic of the kind under test on the connection `connect` with the parameter keys.
  TfrmDBSubTopic& Show(const std::string& connect, const std::string& params, const std::string& more = "") {
    StartOn("[L.dsc]\r\nBaseType=" + GetParam() + "\r\nConnect=" + connect + "\r\nTitle=L\r\nSQL1=select 1 from REGIONS\r\n" +
            params + "\r\n" + EchoSection() + more);
    engine->ShowTopic("L.dsc");
    EXPECT_TRUE(WaitForSearches());  // the lists are read beside the window
    return Form();
  }

  Texts ItemTexts(int n) {
    Texts texts;
    for (const tListItem& item : Field<TEditList>(n).Items()) texts.push_back(item.text);
    return texts;
  }
  // Leaves field n for the next one as the user does: Escape closes its open list, Tab leaves.
  void Leave(int n) {
    Field(n).SetFocus();
    if (auto* list = dynamic_cast<TEditList*>(&Field(n)); list && list->IsDroppedDown()) Press(ui::vk::Escape);
    Press(ui::vk::Tab);
    EXPECT_TRUE(WaitForSearches());  // the dependent lists are read beside the window
  }
  size_t Occurrences(const std::string& text) {
    const std::string log = LogText();
    size_t count = 0;
    for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++count;
    return count;
  }

  std::unique_ptr<test::SqliteDatabase> echo;
};

TEST_P(DependentLists, LeavingAFieldRefillsTheFieldsThatNameItAndNoOthers) {
  Show("Geo",
       "Param1.Title=Регион\r\nParam1.SQL=select CODE, NAME from REGIONS order by CODE\r\n"
       "Param1.AutoSelectFirstResult=false\r\nParam1.CharCase=0\r\n"
       "Param2.Title=Город\r\nParam2.SQL=select CODE, NAME from CITIES where REGION = (:Param1) order by CODE\r\n"
       "Param2.Type=stringvalues\r\nParam2.CharCase=0\r\n"
       "Param3.Title=Улица\r\nParam3.SQL=select CODE, NAME from STREETS where CITY = (:Param2) order by CODE\r\n"
       "Param3.ValueList=0=нет\r\nParam3.CharCase=0\r\n"
       "Param4.Title=Другой\r\nParam4.SQL=select CODE, NAME from CITIES where REGION = (:param1)\r\n"
       "Param4.Type=stringvalues\r\n"
       "Param5.Title=Первый город\r\nParam5.SQL=select NAME from CITIES where REGION = '(:Param1)' order by CODE\r\n"
       "Param5.CharCase=0\r\n");
  ASSERT_TRUE(Field(1).Focused());
  Type("Юг");
  Press(ui::vk::Return);  // the open list gives its highlighted item
  ASSERT_EQ(Field(1).Text(), Cp("Юг"));
  Press(ui::vk::Tab);
  ASSERT_TRUE(WaitForSearches());  // the lists are read beside the window
  EXPECT_EQ(ItemTexts(2), (Texts{Cp("Краснодар")}));
  EXPECT_EQ(FieldChoices(2), Cp("20=Краснодар"));
  EXPECT_EQ(Field(2).Text(), Cp("Краснодар"));  // the first item, chosen
  EXPECT_EQ(Form().GetParamValue(&Field(2), false), "20");
  EXPECT_EQ(ItemTexts(3), (Texts{Cp("нет")}));  // names the city, not the region
  EXPECT_TRUE(ItemTexts(4).empty());           // (:param1) names no field
  EXPECT_EQ(Field(5).Text(), Cp("Краснодар"));  // a plain field takes the first row's text

  // Now the city's own dependents; the region's are left alone.
  Field(2).SetText(Cp("Краснодар"));
  Field(2).SetModified(true);
  Leave(2);
  EXPECT_EQ(ItemTexts(3), (Texts{Cp("Красная")}));

  // An emptied region still refreshes its dependents: SQLite finds no city for it, Firebird
  // cannot read the empty text as a number, and the failed lookup leaves the list.
  Field(1).SetFocus();
  Field(1).SetText("");
  Field(1).SetModified(true);
  Leave(1);
  EXPECT_EQ(ItemTexts(2), GetParam() == "IB" ? Texts{Cp("Краснодар")} : Texts{});
  EXPECT_EQ(Field(2).Text(), Cp("Краснодар"));  // kept, though perhaps no longer an item
  EXPECT_EQ(Field(5).Text(), GetParam() == "IB" ? Cp("Краснодар") : "");
}

TEST_P(DependentLists, EveryValueReachesTheDatabaseAsData) {
  Show("Echo",
       "Param1.Title=Текст\r\nParam1.CharCase=0\r\n"
       "Param2.Title=Равно\r\nParam2.SQL=select ID, TXT from T_ECHO where TXT = '(:Param1)' order by ID\r\n"
       "Param2.StrictSelection=false\r\nParam2.Type=stringvalues\r\n"
       "Param3.Title=Похоже\r\nParam3.SQL=select ID, TXT from T_ECHO where TXT like '%(:Param1)%' order by ID\r\n"
       "Param3.StrictSelection=false\r\nParam3.Type=stringvalues\r\n"
       "Param4.Title=Число\r\nParam4.SQL=select ID, TXT from T_ECHO where cast(ID as varchar(20)) = (:Param1)\r\n"
       "Param4.StrictSelection=false\r\nParam4.Type=stringvalues\r\n");
  struct Case {
    std::string typed;
    Texts equal, like, number;
  };
  const std::vector<Case> cases = {
      {kQuoteAttempt, {"1"}, {"1"}, {}},
      {"' or ''='", {}, {}, {}},
      {"1) or (1=1", {}, {}, {}},
      {"5); drop table T_ECHO; --", {}, {}, {}},
      {kWildcards, {"2"}, {"2"}, {}},
      {Cp(kCyrillic), {"3"}, {"3"}, {}},
      {"5", {}, {"2"}, {"5"}},
  };
  for (const Case& c : cases) {
    Field(1).SetFocus();
    Field(1).SetText("");
    backend.TypeText(Window(), c.typed);
    ASSERT_EQ(Field(1).Text(), c.typed);
    Press(ui::vk::Tab);
    ASSERT_TRUE(WaitForSearches());  // the lists are read beside the window
    // The keys of the rows found.
    auto keys = [&](int n) {
      Texts keys;
      for (const tListItem& item : Field<TEditList>(n).Items()) keys.push_back(item.choice.Key);
      return keys;
    };
    EXPECT_EQ(keys(2), c.equal) << c.typed;
    EXPECT_EQ(keys(3), c.like) << c.typed;
    EXPECT_EQ(keys(4), c.number) << c.typed;
  }
  // 32 KB of quotes, percent signs and Cyrillic letters (too long to type: set as pasted).
  Field(1).SetFocus();
  Field(1).SetText(LongText(GetParam()));
  Field(1).SetModified(true);
  Press(ui::vk::Tab);
  ASSERT_TRUE(WaitForSearches());  // the lists are read beside the window
  ASSERT_EQ(Field<TEditList>(2).Items().size(), 1u) << LogText();
  EXPECT_EQ(Field<TEditList>(2).Items()[0].text, LongText(GetParam()));
  // Firebird takes no text parameter over 32767 bytes: that lookup fails, as a failed one does.
  if (GetParam() == "IB") {
    Field(1).SetFocus();
    Field(1).SetText(std::string(32768, 'x'));
    Field(1).SetModified(true);
    Press(ui::vk::Tab);
    ASSERT_TRUE(WaitForSearches());  // the lists are read beside the window
    ASSERT_EQ(Field<TEditList>(2).Items().size(), 1u);
    EXPECT_EQ(Field<TEditList>(2).Items()[0].text, LongText("IB"));
    EXPECT_NE(LogText().find(Cp("Ошибка при заполнении параметров.")), std::string::npos);
  }
  // The table is still there.
  Field(1).SetFocus();
  Field(1).SetText("plain");
  Field(1).SetModified(true);
  Press(ui::vk::Tab);
  ASSERT_TRUE(WaitForSearches());  // the lists are read beside the window
  EXPECT_EQ(ItemTexts(2), (Texts{"plain"}));
}

TEST_P(DependentLists, TheDemosOptionalRegionListsEveryCityWhenEmpty) {
  // A literal compared with the empty text and with a column, as the demo's street search has it.
  Show("Geo",
       "Param1.Title=Регион\r\nParam1.SQL=select CODE, NAME from REGIONS order by CODE\r\n"
       "Param1.AutoSelectFirstResult=false\r\nParam1.CharCase=0\r\n"
       "Param2.Title=Город\r\nParam2.Type=stringvalues\r\nParam2.AutoSelectFirstResult=false\r\n"
       "Param2.SQL=select CODE, NAME from CITIES where '(:Param1)' = '' or cast(REGION as varchar(5)) = '(:Param1)' "
       "order by CODE\r\n");
  Press(ui::vk::Tab);  // left empty
  ASSERT_TRUE(WaitForSearches());  // the lists are read beside the window
  EXPECT_EQ(ItemTexts(2).size(), 4u) << LogText();
  Field(1).SetFocus();
  Type("Север");
  Press(ui::vk::Return);
  Press(ui::vk::Tab);
  ASSERT_TRUE(WaitForSearches());  // the lists are read beside the window
  EXPECT_EQ(ItemTexts(2), (Texts{Cp("Мурманск"), Cp("Архангельск")})) << LogText();
}

TEST_P(DependentLists, OddResultsMakeOddListsButNoFailure) {
  std::string fifty = "CODE, NAME";
  for (int i = 0; i < 48; ++i) fifty += ", REGION";
  Show("Geo",
       "Param1.Title=Регион\r\nParam1.CharCase=0\r\n"
       "Param2.Title=Ни одной\r\nParam2.SQL=select CODE, NAME from CITIES where REGION = (:Param1) and 1 = 0\r\n"
       "Param2.ValueList=old=Старый\r\nParam2.Type=stringvalues\r\n"
       "Param3.Title=Одна колонка\r\nParam3.SQL=select NAME from CITIES where REGION = (:Param1) order by CODE\r\n"
       "Param3.Type=strings\r\n"
       "Param4.Title=Пятьдесят\r\nParam4.SQL=select " + fifty + " from CITIES where REGION = (:Param1) order by CODE\r\n"
       "Param4.Type=stringvalues\r\n");
  Field(2).SetFocus();
  Field(1).SetFocus();  // field 2 was left once: its text stays
  const std::string before = Field(2).Text();
  Type("1");
  Press(ui::vk::Tab);
  ASSERT_TRUE(WaitForSearches());  // the lists are read beside the window
  EXPECT_TRUE(ItemTexts(2).empty());
  EXPECT_EQ(Field(2).Text(), before);
  EXPECT_EQ(ItemTexts(3), (Texts{Cp("Мурманск"), Cp("Архангельск")}));
  EXPECT_EQ(FieldChoices(3), Cp("0=Мурманск,1=Архангельск"));
  EXPECT_EQ(Form().GetParamValue(&Field(3), false), Cp("Мурманск"));
  EXPECT_EQ(FieldChoices(4), Cp("10=Мурманск,11=Архангельск"));
  EXPECT_EQ(Form().GetParamValue(&Field(4), false), "10");
}

// A marker inside a quoted identifier would let the typed text name a column to read: the list
// is not read at all, and one record says why.
TEST_P(DependentLists, AMarkerInsideAnIdentifierRefusesTheLookup) {
  Show("Echo",
       "Param1.Title=Столбец\r\nParam1.CharCase=0\r\n"
       "Param2.Title=Значение\r\nParam2.SQL=select ID, \"(:Param1)\" from T_ECHO\r\nParam2.ValueList=7=Прежний\r\n");
  Type("TXT");
  Press(ui::vk::Tab);
  ASSERT_TRUE(WaitForSearches());  // the lists are read beside the window
  EXPECT_EQ(ItemTexts(2), (Texts{Cp("Прежний")}));
  EXPECT_EQ(Occurrences("Topic: L.dsc\r\n               The list of Param2 is not read: the marker (:Param1) stands "
                        "inside the quoted identifier \"(:Param1)\""),
            1u)
      << LogText();
  EXPECT_EQ(Occurrences("Statement: select ID, \"(:Param1)\" from T_ECHO"), 1u);
  EXPECT_EQ(Occurrences("TXT"), 0u);  // nothing typed reached a statement or its record
}

// A lookup that fails, or hangs until it gives up, leaves the field as it was, writes its
// failure once and gives the form back usable.
TEST_P(DependentLists, AFailedOrHangingLookupLeavesTheFieldAndTheFormAsTheyWere) {
  SilentServer silent;
  std::unique_ptr<ExclusiveLock> lock;
  struct Way {
    std::string name, section;
  };
  std::vector<Way> ways;
  if (GetParam() == "IB") {
    const std::string params = test::FirebirdServer::Params("WIN1251");
    auto section = [&](const std::string& name, const std::string& database, const std::string& extra) {
      std::string text = "[" + name + "]\r\nDatabase=" + database + "\r\n" + extra;
      TextList list;
      list.SetCommaText(params);
      for (const std::string& line : list.Lines()) text += line + "\r\n";
      return text;
    };
    ways = {{"Stopped", section("Stopped", "127.0.0.1/" + std::to_string(ClosedPort()) + ":nothing", "")},
            {"Silent", section("Silent", "127.0.0.1/" + std::to_string(silent.Port()) + ":nothing", "connect_timeout=1\r\n")}};
  } else {
    EchoSection();
    ways = {{"Stopped", "[Stopped]\r\nDriver=SQLite3\r\nDatabase=" + dir.File("missing.db") + "\r\nNoCreat=1\r\n"},
            {"Silent", "[Silent]\r\nDriver=SQLite3\r\nDatabase=" + echo->Path() + "\r\nTimeout=500\r\n"}};
    lock = std::make_unique<ExclusiveLock>(echo->OdbcString());
  }
  for (const Way& way : ways) {
    Show(way.name,
         "Param1.Title=Регион\r\nParam1.CharCase=0\r\n"
         "Param2.Title=Город\r\nParam2.SQL=select ID, TXT from T_ECHO where ID = (:Param1)\r\nParam2.ValueList=7=Прежний\r\n"
         "Param2.Value=Прежний\r\n",
         "\r\n" + way.section);
    const std::string failure = "Topic: L.dsc\r\n               ";
    const size_t failuresBefore = Occurrences(failure);
    Type("1");
    Press(ui::vk::Tab);
    ASSERT_TRUE(WaitForSearches());  // the lists are read beside the window
    EXPECT_EQ(ItemTexts(2), (Texts{Cp("Прежний")})) << way.name;
    EXPECT_EQ(Field(2).Text(), Cp("ПРЕЖНИЙ")) << way.name;
    EXPECT_EQ(Occurrences(failure), failuresBefore + 1) << way.name << "\n" << LogText();
    // The form is the user's again: no busy pointer, the field takes keys and opens its list.
    EXPECT_EQ(backend.ScreenCursor(), ui::Cursor::Default);
    EXPECT_TRUE(Field(2).Focused());
    Press(ui::vk::Down);
    EXPECT_TRUE(Field<TEditList>(2).IsDroppedDown()) << way.name;
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, DependentLists, ::testing::Values("ADO", "IB"));

}  // namespace
}  // namespace vindra
