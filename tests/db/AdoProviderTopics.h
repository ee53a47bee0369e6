#pragma once
// Connection sections of ADO topics written the way the users of each family of OLE DB
// provider write them, and the drivers that serve them in a test: the SQLite ODBC driver
// registered under the name the translation must choose (the DBQ stand-in where the real
// driver names its file with DBQ), beside drivers of the same family that must not be chosen
// and would fail if they were (their library does not exist).
#include <ostream>
#include <string>
#include <vector>

#include "tests/dbaccess/OdbcDriverFolder.h"

namespace vindra::test {

struct ProviderTopic {
  std::string Label;
  std::string FileName;              // of the database; its extension tells Access from Excel
  std::vector<std::string> Section;  // the connection section's lines; {DB} is the database file
  std::string Driver;                // the driver the translation must choose
  bool ReadsDbq = false;
  std::vector<std::string> Decoys;   // drivers of the family that must not be chosen
};

inline void PrintTo(const ProviderTopic& topic, std::ostream* os) { *os << topic.Label; }

// Every topic's section carries this password, which no log record may show.
inline const char* kTopicPassword = "Secr3t";

inline std::vector<ProviderTopic> ProviderTopics() {
  return {
      {"SqlOleDb",
       "codes.db",
       {"Provider=SQLOLEDB.1", "Persist Security Info=False", "User ID=reader", "Password=Secr3t",
        "Initial Catalog={DB}", "Data Source=SRV\\SQLEXPRESS", "Application Name=Vindra", "Connect Timeout=15"},
       "ODBC Driver 18 for SQL Server",
       false,
       {"ODBC Driver 17 for SQL Server", "SQL Server Native Client 11.0", "SQL Server"}},
      {"MsOleDbSql19Sspi",
       "codes.db",
       {"Provider=MSOLEDBSQL19;Integrated Security=SSPI;", "Initial Catalog={DB};", "Data Source=srv;"},
       "ODBC Driver 18 for SQL Server",
       false,
       {"ODBC Driver 17 for SQL Server"}},
      {"AceAccdb",
       "codes.accdb",
       {"Provider=Microsoft.ACE.OLEDB.12.0", "Data Source={DB}", "Jet OLEDB:Database Password=Secr3t",
        "Persist Security Info=False"},
       "Microsoft Access Driver (*.mdb, *.accdb)",
       true,
       {"Microsoft Access Driver (*.mdb)"}},
      {"JetMdb",
       "codes.mdb",
       {"Provider=Microsoft.Jet.OLEDB.4.0", "Data Source={DB}", "User ID=Admin", "Password="},
       "Microsoft Access Driver (*.mdb, *.accdb)",
       true,
       {"Microsoft Access Driver (*.mdb)"}},
      {"AceXlsx",
       "book.xlsx",
       {"Provider=Microsoft.ACE.OLEDB.12.0", "Data Source={DB}", "Extended Properties=\"Excel 12.0 Xml;HDR=YES\""},
       "Microsoft Excel Driver (*.xls, *.xlsx, *.xlsm, *.xlsb)",
       true,
       {"Microsoft Excel Driver (*.xls)"}},
      {"OraOleDb",
       "orcl.db",
       {"Provider=OraOLEDB.Oracle", "Data Source={DB}", "User ID=scott", "Password=Secr3t"},
       "Oracle in OraDB19Home1",
       true,
       {"Oracle in OraClient11g_home1"}},
      {"IbmDaDb2",
       "sample.db",
       {"Provider=IBMDADB2.DB2COPY1", "Data Source={DB}", "User ID=db2admin", "Password=Secr3t"},
       "IBM DB2 ODBC DRIVER - DB2COPY1",
       false,
       {"IBM DB2 ODBC DRIVER"}},
      {"MySqlProv",
       "codes.db",
       {"Provider=MySQLProv", "Location=dbhost", "Data Source={DB}", "User Id=root", "Password=Secr3t"},
       "MySQL ODBC 8.0 Unicode Driver",
       false,
       {"MySQL ODBC 5.3 Unicode Driver", "MySQL ODBC 8.0 ANSI Driver"}},
      {"PgOleDb",
       "codes.db",
       {"Provider=PostgreSQL OLE DB Provider", "Data Source=pghost", "location={DB}", "User ID=postgres",
        "password=Secr3t", "timeout=30"},
       // The 64-bit installer's names: "PostgreSQL Unicode" stands for the real driver in the
       // programs that also reach the PostgreSQL server, and a program maps a name to one library.
       "PostgreSQL Unicode(x64)",
       false,
       {"PostgreSQL ANSI(x64)"}},
  };
}

// The section's lines joined as an ADO topic joins them (";" between two lines unless the first
// ends in one), with {DB} replaced by `database`.
inline std::string ConnectionStringOf(const ProviderTopic& topic, const std::string& database) {
  std::string text;
  for (std::string line : topic.Section) {
    if (size_t at = line.find("{DB}"); at != std::string::npos) line.replace(at, 4, database);
    if (!text.empty() && text.back() != ';') text += ';';
    text += line;
  }
  return text;
}

// Every topic's driver, and its decoys, each name once.
inline std::vector<OdbcDriver> DriversOf(const std::vector<ProviderTopic>& topics) {
  std::vector<OdbcDriver> drivers;
  auto add = [&drivers](const std::string& name, const std::string& library) {
    for (const OdbcDriver& driver : drivers)
      if (driver.Name == name) return;
    drivers.push_back({name, library});
  };
  for (const ProviderTopic& topic : topics) {
    add(topic.Driver, topic.ReadsDbq ? DbqSqliteOdbcLibrary() : SqliteOdbcLibrary());
    for (const std::string& decoy : topic.Decoys) add(decoy, MissingOdbcLibrary());
  }
  return drivers;
}

}  // namespace vindra::test
