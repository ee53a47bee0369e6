// The demo as a user meets it: the database that scripts/demo makes from samples/demo.sql,
// searched with the database topics of samples/Vindra.ini through the ADO data module and the
// SQLite ODBC driver, the way the plug-in runs them.
#include <gtest/gtest.h>

#include <cctype>
#include <clocale>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "base/CommaText.h"
#include "base/IniText.h"
#include "base/TextList.h"
#include "db/vdrDB_ADO.h"
#include "search/vdrLookupStatement.h"
#include "tests/common/TempDir.h"
#include "tests/db/LogCapture.h"

namespace vindra {
namespace {

using test::Cp;
using Texts = std::vector<std::string>;

// The description file as the plug-in reads it, its connection made to the demo database the
// way scripts/demo makes it when it copies the file.
class DemoDescription {
 public:
  DemoDescription() : ini_(IniText::Parse(test::Slurp(VINDRA_SOURCE_DIR "/samples/Vindra.ini"))) {}

  TextList Section(std::string_view name) const {
    const IniSection* section = ini_.Find(name);
    return section ? TextList(section->lines) : TextList();
  }
  Texts AdoTopics() const {
    Texts names;
    for (const IniSection& section : ini_.Sections())
      if (TextList(section.lines).Value("BaseType") == "ADO") names.push_back(section.name);
    return names;
  }
  // The connection section's lines joined by ";", the placeholder path replaced.
  std::string ConnectionString(const TextList& topic) const {
    std::string joined;
    TextList connection = Section(topic.Value("Connect"));
    for (std::string line : connection.Lines()) {
      if (line == "Database=@DEMO_DB@") line = "Database=" VINDRA_DEMO_DB;
      if (!joined.empty() && joined.back() != ';') joined += ';';
      joined += line;
    }
    return joined;
  }

 private:
  IniText ini_;
};

// A line that marks parameters with ":*Param<N>" takes part only while each of them has a
// value, its markers then read as ordinary parameters.
bool ResolveOptionalLine(std::string& line, const TextList& values) {
  for (size_t at; (at = line.find(":*Param")) != std::string::npos;) {
    size_t end = at + 7;
    while (end < line.size() && std::isdigit(static_cast<unsigned char>(line[end]))) ++end;
    if (values.Value(line.substr(at + 2, end - at - 2)).empty()) return false;
    line.erase(at + 1, 1);
  }
  return true;
}

std::string SearchStatement(const TextList& topic, const TextList& values) {
  std::string sql;
  for (int n = 1;; ++n) {
    std::string line = topic.Value("SQL" + std::to_string(n));
    if (line.empty()) break;
    if (ResolveOptionalLine(line, values)) sql += line + "\r\n";
  }
  return sql;
}

// Values written "ParamN=text" in UTF-8, as the fields hand them over.
TextList FieldValues(const Texts& utf8Items) {
  TextList values;
  for (const std::string& item : utf8Items) {
    size_t eq = item.find('=');
    values.SetValue(item.substr(0, eq), Cp(item.substr(eq + 1)));
  }
  return values;
}

class DemoDatabase : public ::testing::Test {
 protected:
  // The driver manager hands statement texts to the SQLite driver converted by the locale's
  // character set, and the topics' statements hold Cyrillic: the demo host runs in a Russian
  // UTF-8 locale (scripts/wine-run), the test in the same character set.
  static void SetUpTestSuite() { ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr); }

  // Runs the topic's search with the values; the result code as the data module gives it.
  int Search(const std::string& topicName, const TextList& values, tDataSet& rows) {
    TextList topic = description.Section(topicName);
    return dm.FillDataSet("", description.ConnectionString(topic), SearchStatement(topic, values), values.CommaText(),
                          &rows);
  }
  // The first cell of a statement's result, run on the demo database directly.
  std::string Scalar(const std::string& utf8Sql) {
    tDataSet rows;
    std::string connection = description.ConnectionString(description.Section("DbRegions.dsc"));
    EXPECT_EQ(dm.FillDataSet("", connection, Cp(utf8Sql), "", &rows), 1) << utf8Sql << "\n" << log.All();
    rows.First();
    return rows.FieldCount() ? rows.Field(0).AsText() : "";
  }
  long Count(const std::string& utf8Sql) { return std::atol(Scalar(utf8Sql).c_str()); }

  // Every column that the topic's views, tree levels and hand-down name exists in the result.
  void ExpectViewsNameResultColumns(const std::string& topicName, tDataSet& rows) {
    TextList topic = description.Section(topicName);
    for (int n = 1; !topic.Value("View" + std::to_string(n) + ".FieldName").empty(); ++n) {
      std::string field = topic.Value("View" + std::to_string(n) + ".FieldName");
      EXPECT_NE(rows.FindField(field), nullptr) << topicName << ": View" << n << " " << field;
    }
    for (const std::string& level : SplitCommaText(topic.Value("View.FilterOn")))
      EXPECT_NE(rows.FindField(level), nullptr) << topicName << ": tree level " << level;
    for (const std::string& item : SplitCommaText(topic.Value("DependencyParams"))) {
      int column = std::atoi(item.substr(0, item.find('>')).c_str());
      EXPECT_TRUE(column >= 1 && static_cast<size_t>(column) <= rows.FieldCount()) << topicName << ": " << item;
    }
  }

  DemoDescription description;
  TADOData dm;
  test::LogCapture log;
};

std::vector<std::string> Column(tDataSet& rows, const std::string& field) {
  std::vector<std::string> texts;
  for (rows.First(); !rows.Eof(); rows.Next()) texts.push_back(rows.FieldByName(field).AsText());
  return texts;
}

TEST_F(DemoDatabase, HoldsTheDirectoryAndAMillionPayments) {
  EXPECT_EQ(Count("select count(*) from REGIONS"), 14);
  EXPECT_GE(Count("select min(N) from (select count(*) N from CITIES group by REGION_CODE)"), 5);
  EXPECT_EQ(Count("select count(*) from REGIONS where CODE not in (select REGION_CODE from CITIES)"), 0);
  EXPECT_GE(Count("select min(N) from (select count(*) N from STREETS group by CITY_CODE)"), 10);
  EXPECT_EQ(Count("select count(*) from CITIES where CODE not in (select CITY_CODE from STREETS)"), 0);
  EXPECT_GE(Count("select count(*) from (select NAME from STREETS group by NAME having count(*) > 1)"), 3);
  EXPECT_EQ(Count("select count(*) from PAYMENTS"), 1000000);
  // Every payment leads to a street and a service, which the register's search joins.
  EXPECT_EQ(Count("select count(*) from PAYMENTS p join STREETS s on s.CODE = p.STREET_CODE "
                  "join SERVICES v on v.CODE = p.SERVICE_CODE"),
            1000000);
  EXPECT_EQ(Scalar("select NAME from CITIES where CODE = 2504"), Cp("Артём"));
}

// A search as typed into a topic: its values, the rows it must find (counted by a statement of
// its own), and what every row shows in one column.
struct SearchCase {
  const char* label;
  const char* topic;
  Texts values;
  const char* countSql;
  const char* field;
  std::function<bool(const std::string&)> holds;
};

std::function<bool(const std::string&)> Is(const char* utf8) {
  return [cp = Cp(utf8)](const std::string& text) { return text == cp; };
}
std::function<bool(const std::string&)> StartsWith(const char* utf8) {
  return [cp = Cp(utf8)](const std::string& text) { return text.rfind(cp, 0) == 0; };
}
std::function<bool(const std::string&)> Contains(const char* utf8) {
  return [cp = Cp(utf8)](const std::string& text) { return text.find(cp) != std::string::npos; };
}

const std::vector<SearchCase>& SearchCases() {
  static const std::vector<SearchCase> cases = {
      {"every region", "DbRegions.dsc", {}, "select count(*) from REGIONS", "CODE", nullptr},
      {"regions by part of the name", "DbRegions.dsc", {"Param1=ОБЛАСТ"},
       "select count(*) from REGIONS where NAME like '%область%'", "NAME", Contains("область")},
      {"cities of a region", "DbCities.dsc", {"Param1=50"}, "select 6", "REGION", Is("Московская область")},
      {"a city typed with Ё", "DbCities.dsc", {"Param2=АРТЁМ"}, "select 1", "NAME", Is("Артём")},
      {"every city", "DbCities.dsc", {}, "select count(*) from CITIES", "CODE", nullptr},
      {"streets of a city", "DbStreets.dsc", {"Param1=5002"}, "select count(*) from STREETS where CITY_CODE = 5002",
       "CITY", Is("Подольск")},
      {"streets of a city of one kind", "DbStreets.dsc", {"Param1=5002", "Param3=улица"},
       "select count(*) from STREETS where CITY_CODE = 5002 and KIND = 'улица'", "KIND", Is("улица")},
      {"a street in a region", "DbStreetSearch.dsc", {"Param1=50", "Param3=ЛЕНИНА"}, "select 6", "NAME", Is("Ленина")},
      {"a street in every city, typed with Ё", "DbStreetSearch.dsc", {"Param3=МОЛОДЁЖ"},
       "select count(*) from STREETS where NAME = 'Молодёжная'", "NAME", Is("Молодёжная")},
      {"a street in one city", "DbStreetSearch.dsc", {"Param2=1601"}, "select count(*) from STREETS where CITY_CODE = 1601",
       "CITY", Is("Казань")},
      {"payments of a street", "DbStreetPayments", {"Param1=500201"},
       "select count(*) from PAYMENTS where STREET_CODE = 500201", "ACCOUNT", StartsWith("500201")},
      {"payments of a house", "DbStreetPayments", {"Param1=500201", "Param2=7"},
       "select count(*) from PAYMENTS where STREET_CODE = 500201 and HOUSE = 7", "HOUSE", Is("7")},
      {"payments without a street", "DbStreetPayments", {"Param2=7"}, "select 0", "ID", nullptr},
      {"payer by the start of the surname", "DbPayments.dsc", {"Param1=КИМ"},
       "select count(*) from PAYMENTS where PAYER like 'КИМ %'", "PAYER", StartsWith("КИМ ")},
      {"payer, city and service", "DbPayments.dsc", {"Param1=ИВАНОВА", "Param2=5002", "Param3=4"},
       "select count(*) from PAYMENTS p join STREETS s on s.CODE = p.STREET_CODE "
       "where PAYER like 'ИВАНОВА %' and s.CITY_CODE = 5002 and SERVICE_CODE = 4",
       "SERVICE", Is("Отопление")},
  };
  return cases;
}

TEST_F(DemoDatabase, EveryTopicFindsWhatItsFieldsAskFor) {
  std::map<std::string, int> searched;
  for (const SearchCase& c : SearchCases()) {
    SCOPED_TRACE(c.label);
    tDataSet rows;
    long expected = Count(c.countSql);
    if (c.holds) {
      ASSERT_GT(expected, 0) << "a case that checks its rows must find some";
    }
    ASSERT_EQ(Search(c.topic, FieldValues(c.values), rows), expected) << log.All();
    ASSERT_NE(rows.FindField(c.field), nullptr);
    if (c.holds) {
      for (const std::string& text : Column(rows, c.field)) EXPECT_TRUE(c.holds(text)) << text;
    }
    ExpectViewsNameResultColumns(c.topic, rows);
    ++searched[c.topic];
  }
  for (const std::string& topic : description.AdoTopics()) EXPECT_TRUE(searched.count(topic)) << topic << " is never searched";
}

// Dates are typed dd.mm.yyyy and compared with the register's ISO dates; a decimal comma counts
// as a full stop. The window is set from the newest payment, as the dates follow the build day.
TEST_F(DemoDatabase, RegisterTakesDatesAndAmountsAsTyped) {
  std::string from = Scalar("select strftime('%d.%m.%Y', max(PAID_ON), '-7 days') from PAYMENTS");
  std::string to = Scalar("select strftime('%d.%m.%Y', max(PAID_ON), '-1 days') from PAYMENTS");
  tDataSet rows;
  TextList values = FieldValues({"Param3=4", "Param6=3000,5"});
  values.SetValue("Param4", from);
  values.SetValue("Param5", to);
  long expected = Count(
      "select count(*) from PAYMENTS where SERVICE_CODE = 4 and AMOUNT >= 3000.5 and PAID_ON between "
      "(select date(max(PAID_ON), '-7 days') from PAYMENTS) and (select date(max(PAID_ON), '-1 days') from PAYMENTS)");
  ASSERT_GT(expected, 0);
  ASSERT_EQ(Search("DbPayments.dsc", values, rows), expected) << log.All();
  auto iso = [](const std::string& dmy) { return dmy.substr(6, 4) + dmy.substr(3, 2) + dmy.substr(0, 2); };
  for (rows.First(); !rows.Eof(); rows.Next()) {
    std::string paid = iso(rows.FieldByName("PAID_ON").AsText());
    EXPECT_TRUE(paid >= iso(from) && paid <= iso(to)) << rows.FieldByName("PAID_ON").AsText();
    EXPECT_GE(std::atof(rows.FieldByName("AMOUNT").AsText().c_str()), 3000.5);
  }
}

// Enter on a row hands the columns that DependencyParams names to the topic that Dependency
// names, which then finds only what belongs to that row: a region's cities, a city's streets,
// a street's payments.
struct ChainStep {
  const char* topic;
  const char* parentColumn;  // shows the parent row's name...
  bool prefix;               // ...as a whole or at its start
  const char* nameColumn;    // this step's first row's name, for the next step to show
};

TEST_F(DemoDatabase, ChainHandsEachRowDownToItsDependentTopic) {
  const ChainStep chain[] = {
      {"DbRegions.dsc", nullptr, false, "NAME"},
      {"DbCities.dsc", "REGION", false, "NAME"},
      {"DbStreets.dsc", "CITY", false, "CODE"},
      {"DbStreetPayments", "ACCOUNT", true, nullptr},  // the account begins with the street's code
  };
  TextList values = FieldValues({"Param1=МОСКОВСКАЯ"});
  std::string parentName;
  for (size_t i = 0; i < std::size(chain); ++i) {
    const ChainStep& step = chain[i];
    SCOPED_TRACE(step.topic);
    tDataSet rows;
    ASSERT_GT(Search(step.topic, values, rows), 0) << log.All();
    if (step.parentColumn) {
      for (const std::string& text : Column(rows, step.parentColumn))
        ASSERT_TRUE(step.prefix ? text.rfind(parentName, 0) == 0 : text == parentName) << text;
    }

    TextList topic = description.Section(step.topic);
    std::string dependency = topic.Value("Dependency");
    ASSERT_EQ(dependency, i + 1 < std::size(chain) ? chain[i + 1].topic : "");
    if (dependency.empty()) break;
    rows.First();
    parentName = rows.FieldByName(step.nameColumn).AsText();
    values = TextList();
    for (const std::string& item : SplitCommaText(topic.Value("DependencyParams"))) {
      size_t arrow = item.find('>');
      size_t column = static_cast<size_t>(std::atoi(item.substr(0, arrow).c_str()));
      std::string param = arrow == std::string::npos ? item : item.substr(arrow + 1);
      values.SetValue("Param" + param, rows.Field(column - 1).AsText());
    }
  }
}

// Lookup lists give code=name items. A list that waits for another field, "(:ParamN)" in its
// statement, is read with that field empty and with a region's code bound in its place, as
// the search form binds it.
TEST_F(DemoDatabase, LookupListsGiveCodesWithNames) {
  auto read = [&](const TextList& topic, const std::string& statement, const std::string& fieldValue) {
    std::vector<std::pair<std::string, std::string>> fields;
    for (int n = 1; n <= 9; ++n) fields.emplace_back("Param" + std::to_string(n), fieldValue);
    const tBoundLookup bound = BindLookupMarkers(statement, fields);
    TextList items;
    EXPECT_EQ(dm.FillLookupList("", description.ConnectionString(topic), bound.Sql, bound.ParamValues, &items), 0)
        << log.All();
    return items;
  };
  for (const std::string& topicName : description.AdoTopics()) {
    TextList topic = description.Section(topicName);
    for (int n = 1; !topic.Value("Param" + std::to_string(n) + ".Title").empty(); ++n) {
      std::string sql = topic.Value("Param" + std::to_string(n) + ".SQL");
      if (sql.empty()) continue;
      SCOPED_TRACE(topicName + " Param" + std::to_string(n));
      for (const char* fieldValue : {"", "50"}) {
        TextList items = read(topic, sql, fieldValue);
        ASSERT_FALSE(items.Empty());
        for (size_t i = 0; i < items.Count(); ++i) {
          EXPECT_EQ(items.NameAt(i).find_first_not_of("0123456789"), std::string::npos) << items[i];
          EXPECT_FALSE(items.ValueAt(i).empty()) << items[i];
        }
      }
    }
  }
  TextList streetSearch = description.Section("DbStreetSearch.dsc");
  std::string cities = streetSearch.Value("Param2.SQL");
  EXPECT_EQ(read(streetSearch, cities, "50").Count(), 6u);
  EXPECT_EQ(static_cast<long>(read(streetSearch, cities, "").Count()), Count("select count(*) from CITIES"));
}

}  // namespace
}  // namespace vindra
