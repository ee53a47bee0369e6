// --connect: every connection section connected once, every statement prepared on the real
// database (SQLite through ODBC, the local Firebird server) and never run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "tests/check/CheckFixture.h"
#include "tests/db/FirebirdFixture.h"
#include "tests/db/ServerFixture.h"
#include "tests/db/SqliteFixture.h"

namespace vindra::test {
namespace {

constexpr const char* kStreetsDdl = R"sql(
CREATE TABLE CITIES (CODE INTEGER, NAME VARCHAR(40));
INSERT INTO CITIES VALUES (1, 'North');
CREATE TABLE STREETS (CODE INTEGER, CITY INTEGER, NAME VARCHAR(40));
INSERT INTO STREETS VALUES (10, 1, 'Main street');
)sql";

// Topics over the connection section Db: every statement sound but one in each of two topics.
std::string Topics(const std::string& connection) {
  return "[Main]\nStreets=Streets.dsc\nBroken=Broken.dsc\n"
         "[Streets.dsc]\nBaseType=" +
         connection +
         "\nConnect=Db\n"                                                                           // 4-6
         "Param1.Title=City\nParam1.SQL=select CODE, NAME from CITIES\n"                            // 7-8
         "Param2.Title=Street\nParam2.SQL=select CODE, NAME from STREETS where CITY = (:Param1)\n"  // 9-10
         "SQL1=select s.CODE, s.NAME from STREETS s\nSQL2=where s.CITY = :*Param1\n"                // 11-12
         "SQL3=  and s.CODE = :*Param2\n"                                                           // 13
         "[Broken.dsc]\nBaseType=" +
         connection +
         "\nConnect=Db\n"                                                           // 14-16
         "Param1.Title=City\nParam1.SQL=select CODE, NAM from CITIES\n"             // 17-18
         "SQL1=select CODE, NAME\nSQL2=frm STREETS\nSQL3=where CITY = :*Param1\n";  // 19-21
}

class ConnectCheck : public CheckTest {
 protected:
  // The findings of --connect, with the counts.
  std::vector<std::string> CheckConnected(const std::string& text) {
    const std::string path = dir.Write("Vindra.ini", Cp(text));
    check::tFindings findings;
    counts = check::CheckDescription(path, {{}, true}, findings);
    return Texts(findings, path);
  }

  check::tDescriptionCounts counts;
};

// What the database says differs between servers; the place and the head of each finding do not.
void ExpectFindings(const std::vector<std::string>& found, const std::vector<std::string>& heads) {
  ASSERT_EQ(found.size(), heads.size()) << testing::PrintToString(found);
  for (size_t i = 0; i < heads.size(); ++i) EXPECT_EQ(found[i].substr(0, heads[i].size()), heads[i]) << found[i];
}

TEST_F(ConnectCheck, SqliteThroughOdbcPreparesEveryStatementAndReportsTheBrokenOnes) {
  SqliteDatabase db(kStreetsDdl);
  std::vector<std::string> found =
      CheckConnected(Topics("ADO") + "[Db]\nDriver=SQLite3\nDatabase=" + db.Path() + "\nNoCreat=1\n");
  ExpectFindings(found, {"18: error: [Broken.dsc] the list statement fails: ",
                         "19: error: [Broken.dsc] the search statement fails: ",
                         "22: note: [Db] connected (ADO): Driver=SQLite3;Database=" + db.Path() + ";NoCreat=1"});
  EXPECT_NE(found[0].find("no such column: NAM"), std::string::npos) << found[0];
  EXPECT_NE(found[1].find("syntax error"), std::string::npos) << found[1];
  EXPECT_EQ(counts.Connections, 1);
  EXPECT_EQ(counts.Statements, 5);
}

// psqlODBC sends nothing to the server when it prepares: the checker asks for the result's
// columns, which has the server describe the statement, and reports what it refuses.
class ConnectCheckOnServer : public ConnectCheck, public ::testing::WithParamInterface<std::string> {
 protected:
  void SetUp() override {
    ConnectCheck::SetUp();
    OdbcDriverFolder::Instance().Register(ServerOdbcDrivers());
    ASSERT_EQ(Server().Problem(), "");
  }
  const DatabaseServer& Server() const {
    return GetParam() == "PostgreSQL" ? DatabaseServer::PostgreSql() : DatabaseServer::MariaDb();
  }
  // The provider's connection string as the lines of a connection section.
  std::string Section(const std::string& database) const {
    std::string lines = Server().ProviderConnectionString(database);
    std::replace(lines.begin(), lines.end(), ';', '\n');
    return "[Db]\n" + lines + "\n";
  }
};

TEST_P(ConnectCheckOnServer, PreparesEveryStatementAndReportsTheBrokenOnes) {
  std::vector<std::string> found =
      CheckConnected(Topics("ADO") + Section(Server().Database("check_streets", kStreetsDdl)));
  ASSERT_EQ(found.size(), 3u) << testing::PrintToString(found);
  EXPECT_EQ(found[0].rfind("18: error: [Broken.dsc] the list statement fails: ", 0), 0u) << found[0];
  EXPECT_EQ(found[1].rfind("19: error: [Broken.dsc] the search statement fails: ", 0), 0u) << found[1];
  EXPECT_EQ(found[2].rfind("22: note: [Db] connected (ADO): ", 0), 0u) << found[2];
  EXPECT_EQ(counts.Statements, 5);
}

INSTANTIATE_TEST_SUITE_P(Servers, ConnectCheckOnServer, ::testing::Values("PostgreSQL", "MariaDB"));

TEST_F(ConnectCheck, PreparingRunsNothing) {
  // The SQLite driver takes no read-only mode: a statement that ran would empty the table.
  SqliteDatabase db(kStreetsDdl);
  std::vector<std::string> found = CheckConnected(
      "[Main]\nWipe=Wipe.dsc\n[Wipe.dsc]\nBaseType=ADO\nConnect=Db\n"
      "SQL1=delete from STREETS\n[Db]\nDriver=SQLite3\nDatabase=" +
      db.Path() + "\n");
  ExpectFindings(found, {"7: note: [Db] connected (ADO): "});
  EXPECT_EQ(counts.Statements, 1);
  FILE* pipe = popen(("sqlite3 '" + db.Path() + "' 'select count(*) from STREETS'").c_str(), "r");
  ASSERT_TRUE(pipe);
  char rows[16] = {};
  ASSERT_TRUE(fgets(rows, sizeof rows, pipe));
  pclose(pipe);
  EXPECT_STREQ(rows, "1\n");
}

TEST_F(ConnectCheck, FirebirdServerPreparesEveryStatementAndPointsAtTheFailingLine) {
  ASSERT_TRUE(FirebirdServer::Listening()) << "the Firebird server is not running";
  const std::string database = FirebirdServer::Database("check", "WIN1251", kStreetsDdl);
  std::vector<std::string> found =
      CheckConnected(Topics("IB") + "[Db]\nDatabase=" + database +
                     "\nuser_name=SYSDBA\npassword=" + FirebirdServer::Password() + "\nlc_ctype=WIN1251\n");
  // The server names the line of the statement: SQL2 holds the fault.
  ExpectFindings(
      found,
      {"18: error: [Broken.dsc] the list statement fails: ", "20: error: [Broken.dsc] the search statement fails: ",
       "22: note: [Db] connected (IB): " + database + " user_name=SYSDBA,password=,lc_ctype=WIN1251"});
  EXPECT_NE(found[0].find("Column unknown / NAM"), std::string::npos) << found[0];
  EXPECT_NE(found[1].find("line 2"), std::string::npos) << found[1];
  EXPECT_EQ(counts.Statements, 5);
  for (const std::string& f : found) EXPECT_EQ(f.find(FirebirdServer::Password()), std::string::npos) << f;
}

// Each kind in its own process: a failed Firebird attach followed by the ODBC driver manager
// in one process leaves the leak checker of the sanitizer build reading thread-local storage
// that a library gave back (it stops with "Tracer caught signal 11" after the test passed).
TEST_F(ConnectCheck, FirebirdConnectionThatFailsIsToldWithoutThePassword) {
  ASSERT_TRUE(FirebirdServer::Listening()) << "the Firebird server is not running";
  const std::string wrong = "Wrong" + FirebirdServer::Password();
  std::vector<std::string> found = CheckConnected(
      "[Main]\nFb=Fb.dsc\n[Fb.dsc]\nBaseType=IB\nConnect=Fb\nSQL1=select 1 from RDB$DATABASE\n"
      "[Fb]\nDatabase=" +
      FirebirdServer::Database("check", "WIN1251", kStreetsDdl) + "\nuser_name=SYSDBA\npassword=" + wrong + "\n");
  ExpectFindings(found, {"7: error: [Fb] cannot connect (IB): "});
  EXPECT_NE(found[0].find("password=]"), std::string::npos) << found[0];  // what it connected with
  EXPECT_EQ(found[0].find(wrong), std::string::npos) << found[0];
  EXPECT_EQ(counts.Statements, 0);
}

TEST_F(ConnectCheck, AdoConnectionThatFailsIsToldWithoutThePassword) {
  const std::string wrong = "Wrong-Secret-17";
  std::vector<std::string> found = CheckConnected(
      "[Main]\nAdo=Ado.dsc\nOdbc=Odbc.dsc\n"
      "[Ado.dsc]\nBaseType=ADO\nConnect=Ado\nSQL1=select 1\n"
      "[Odbc.dsc]\nBaseType=ADO\nConnect=Odbc\nSQL1=select 1\n"
      "[Ado]\nProvider=VFPOLEDB.1\nData Source=server\nPassword=" +
      wrong +
      "\n"  // 12
      "[Odbc]\nDriver=SQLite3\nDatabase=" +
      dir.File("none.db") + "\nNoCreat=1\nPWD=" + wrong + "\n");  // 16
  // A provider the plug-in cannot reach, and a source the driver cannot open.
  ExpectFindings(found, {"12: error: [Ado] cannot connect (ADO): ", "16: error: [Odbc] cannot connect (ADO): "});
  EXPECT_NE(found[0].find("'VFPOLEDB.1'"), std::string::npos) << found[0];
  // The translation the driver manager was given, the password left out.
  EXPECT_NE(found[1].find("[Driver=SQLite3;Database={dir}none.db;NoCreat=1;PWD=]"), std::string::npos) << found[1];
  for (const std::string& f : found) EXPECT_EQ(f.find(wrong), std::string::npos) << f;
}

// A secret under a key the plug-in does not know: the checker's findings show the harmless
// parameters with their values and that one masked. Each case in its own process, as above.
struct SecretSection {
  const char* kind;
  const char* key;
};

std::ostream& operator<<(std::ostream& os, const SecretSection& c) { return os << c.kind << "_" << c.key; }

class ConnectCheckSecret : public ConnectCheck, public ::testing::WithParamInterface<SecretSection> {};

TEST_P(ConnectCheckSecret, IsMaskedAndTheHarmlessValuesShown) {
  const std::string secret = "S3cr#t-Value-58";
  const std::string key = GetParam().key;
  const bool ib = std::string(GetParam().kind) == "IB";
  const std::string connection =
      ib ? "Database=127.0.0.1:/nowhere/none.fdb\nuser_name=SYSDBA\nsql_role_name=READER\n" + key + "=" + secret + "\n"
         : "Driver=SQLite3\nDatabase=" + dir.File("none.db") + "\nUID=reader\n" + key + "=" + secret + "\n";
  std::vector<std::string> found = CheckConnected("[Main]\nT=T.dsc\n[T.dsc]\nBaseType=" + std::string(GetParam().kind) +
                                                  "\nConnect=Db\nSQL1=select 1\n[Db]\n" + connection);
  const std::string shown = ib ? "[127.0.0.1:/nowhere/none.fdb user_name=SYSDBA,sql_role_name=READER," + key + "=]"
                               : "[Driver=SQLite3;Database={dir}none.db;UID=reader;" + key + "=;NoCreat=1]";
  const std::string head = "cannot connect (" + std::string(GetParam().kind) + ")";
  auto connect = std::find_if(found.begin(), found.end(), [&](const std::string& f) { return f.find(head) != f.npos; });
  ASSERT_NE(connect, found.end()) << testing::PrintToString(found);
  EXPECT_NE(connect->find(shown), std::string::npos) << *connect;
  for (const std::string& f : found) EXPECT_EQ(f.find(secret), std::string::npos) << f;
}

INSTANTIATE_TEST_SUITE_P(Keys, ConnectCheckSecret,
                         ::testing::Values(SecretSection{"IB", "passwd"}, SecretSection{"IB", "isc_dpb_password_enc"},
                                           SecretSection{"ADO", "Passwd"}, SecretSection{"ADO", "ClientSecret"},
                                           SecretSection{"ADO", "AccessToken"}),
                         [](const auto& info) { return testing::PrintToString(info.param); });

}  // namespace
}  // namespace vindra::test
