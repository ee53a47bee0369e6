#pragma once
// Database topics in a plug-in on the headless backend, over real databases: "ADO" topics on
// SQLite through its ODBC driver, and on the PostgreSQL and MariaDB servers through theirs with
// the connection strings of the databases' OLE DB providers; "IB" topics on the local Firebird
// server. The fixture writes the description file with the connection section of the engine
// under test.
#include <chrono>
#include <memory>
#include <string>

#include "base/CommaText.h"
#include "db/vdrDBTopic.h"
#include "db/vdrDBView.h"
#include "search/vdrDBView_SubTopic.h"
#include "tests/db/FirebirdFixture.h"
#include "tests/db/ServerFixture.h"
#include "tests/db/SqliteFixture.h"
#include "tests/windows/WindowsFixture.h"

namespace vindra::test {

// Choices as comma text of key=text items.
inline std::string ChoicesText(const std::vector<tChoice>& choices) {
  std::vector<std::string> items;
  for (const tChoice& c : choices) items.push_back(c.Key + "=" + c.Text);
  return JoinCommaText(items);
}

// The demo's geography in both databases: regions, their cities, the cities' streets.
inline constexpr const char* kGeographyDdl = R"sql(
CREATE TABLE REGIONS (CODE INTEGER, NAME VARCHAR(40), NOTE VARCHAR(40));
INSERT INTO REGIONS VALUES (1, 'Север', 'холодно');
INSERT INTO REGIONS VALUES (2, 'Юг', NULL);
INSERT INTO REGIONS VALUES (3, 'Запад', 'у моря');
CREATE TABLE CITIES (CODE INTEGER, REGION INTEGER, NAME VARCHAR(40));
INSERT INTO CITIES VALUES (10, 1, 'Мурманск');
INSERT INTO CITIES VALUES (11, 1, 'Архангельск');
INSERT INTO CITIES VALUES (20, 2, 'Краснодар');
INSERT INTO CITIES VALUES (30, 3, 'Калининград');
CREATE TABLE STREETS (CODE INTEGER, CITY INTEGER, NAME VARCHAR(40));
INSERT INTO STREETS VALUES (100, 10, 'Полярная');
INSERT INTO STREETS VALUES (101, 10, 'Морская');
INSERT INTO STREETS VALUES (110, 11, 'Ломоносова');
INSERT INTO STREETS VALUES (200, 20, 'Красная');
)sql";

// The engines the topics run on: "ADO" (SQLite), "IB" (Firebird), "PostgreSQL", "MariaDB".
// The two servers are reached by ADO topics.
inline std::string KindOf(const std::string& engine) { return engine == "IB" ? "IB" : "ADO"; }
inline const DatabaseServer* ServerOf(const std::string& engine) {
  if (engine == "PostgreSQL") return &DatabaseServer::PostgreSql();
  if (engine == "MariaDB") return &DatabaseServer::MariaDb();
  return nullptr;
}
// A column's name as the engine gives it back: PostgreSQL folds unquoted names to lower case.
inline std::string ColumnName(const std::string& engine, std::string name) {
  if (engine == "PostgreSQL")
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return name;
}

// A statement that runs for seconds; every engine stops it when asked.
inline std::string SlowStatement(const std::string& engine) {
  if (engine == "IB") return "SELECT COUNT(*) FROM RDB$TYPES A, RDB$TYPES B, RDB$TYPES C, RDB$TYPES D";
  if (engine == "PostgreSQL") return "SELECT COUNT(*) FROM generate_series(1, 2000000000)";
  if (engine == "MariaDB") return "SELECT COUNT(*) FROM seq_1_to_1000000 A, seq_1_to_1000000 B";
  return "WITH RECURSIVE C(X) AS (SELECT 1 UNION ALL SELECT X + 1 FROM C WHERE X < 10000000) SELECT MAX(X) FROM C";
}

class DBTopicTest : public WindowsTest {
 protected:
  // The section named Geo that connects a topic of the kind to the geography database.
  std::string ConnectionSection(const std::string& kind) {
    if (const DatabaseServer* server = ServerOf(kind)) {
      // One part of the provider's string a line, as users write the section.
      std::string text = "[Geo]\r\n" + server->ProviderConnectionString(server->Database("geography", kGeographyDdl));
      for (size_t at = text.find(';'); at != std::string::npos; at = text.find(';', at)) text.replace(at, 1, "\r\n");
      return text + "\r\n";
    }
    if (kind == "IB") {
      std::string text = "[Geo]\r\nDatabase=" +
                         FirebirdServer::Database("geography", "WIN1251", kGeographyDdl) + "\r\n";
      TextList params;
      params.SetCommaText(FirebirdServer::Params("WIN1251"));
      for (const std::string& line : params.Lines()) text += line + "\r\n";
      return text;
    }
    if (!sqlite) sqlite = std::make_unique<SqliteDatabase>(kGeographyDdl);
    return "[Geo]\r\nDriver=SQLite3\r\nDatabase=" + sqlite->Path() + "\r\n";
  }

  // Starts the engine on the sections (UTF-8) with the Geo connection of `kind`.
  tVindraEngine& StartOn(const std::string& kind, const std::string& sections) {
    return Start(sections + "\r\n" + ConnectionSection(kind));
  }

  TViewDBWindow* View() { return dynamic_cast<TViewDBWindow*>(Window().ClientForm()); }
  // The search form on the current page.
  TfrmDBSubTopic& Form() {
    ui::TabSheet* page = View()->pcTopics.ActivePage();
    return *TViewDBWindow::FormOf(*page);
  }
  tDBSearchTopic& Topic() { return dynamic_cast<tDBSearchTopic&>(*Form().FTopic); }
  template <class T = ui::Edit>
  T& Field(int n) {
    return dynamic_cast<T&>(*Form().FindComponent("Param" + std::to_string(n)));
  }
  // The choices that list field n carries, key=text, as comma text.
  std::string FieldChoices(int n) {
    std::vector<tChoice> choices;
    for (const tListItem& item : Field<TEditList>(n).Items()) choices.push_back(item.choice);
    return ChoicesText(choices);
  }

  // Lets the running searches and lookups of every open page end (their results arrive as
  // posted work, and a search put off for lists being read starts when they have come).
  bool WaitForSearches(std::chrono::milliseconds timeout = std::chrono::seconds(60)) {
    return backend.PumpUntil([this] { return !AnySearchRunning(); }, timeout);
  }
  bool AnySearchRunning() {
    TViewDBWindow* view = View();
    if (!view) return false;
    for (int i = 0; i < view->pcTopics.PageCount(); ++i) {
      TfrmDBSubTopic* form = TViewDBWindow::FormOf(view->pcTopics.Page(i));
      if (form && (form->Searching() || form->LookupsRunning())) return true;
    }
    return false;
  }

  void Press(int key, ui::ShiftState shift = 0) { backend.PressKey(Window(), key, shift); }
  void Type(const std::string& utf8) { backend.TypeText(Window(), Cp(utf8)); }

  // The texts of the grid's cells on screen, row by row, in code page 1251.
  std::vector<std::vector<std::string>> GridRows() {
    ui::DataGrid& grid = Form().grGrid;
    std::vector<std::vector<std::string>> rows;
    ui::DataSetView* data = grid.DataSet();
    for (int r = 0; data && r < data->RecordCount(); ++r) {
      std::vector<std::string> cells;
      for (int c = 0; c < grid.ColumnCount(); ++c) cells.push_back(grid.CellText(r, c));
      rows.push_back(std::move(cells));
    }
    return rows;
  }
  std::vector<std::string> Titles() {
    std::vector<std::string> titles;
    for (const ui::GridColumn& c : Form().grGrid.Columns()) titles.push_back(c.ShownTitle());
    return titles;
  }

  void TearDown() override {
    // A search still running would post its result into the next test.
    if (engine) engine->ClearTopics();
    WindowsTest::TearDown();
  }

  std::unique_ptr<SqliteDatabase> sqlite;
};

// The kinds under test, by name; every kind's flows run on its own database.
class DBTopicKinds : public DBTopicTest, public ::testing::WithParamInterface<std::string> {
 protected:
  void SetUp() override {
    DBTopicTest::SetUp();
    if (GetParam() == "IB") {
      ASSERT_TRUE(FirebirdServer::Listening()) << "the Firebird server is not running";
      ASSERT_FALSE(FirebirdServer::Password().empty()) << "VINDRA_FB_PASSWORD is not set; run scripts/test";
    }
    if (const DatabaseServer* server = ServerOf(GetParam())) {
      const std::string problem = server->Problem();
      ASSERT_EQ(problem, "");
    }
  }
  tVindraEngine& StartOn(const std::string& sections) { return DBTopicTest::StartOn(GetParam(), sections); }
  // The kind of topic that reaches the engine under test.
  std::string Kind() const { return KindOf(GetParam()); }
};

}  // namespace vindra::test
