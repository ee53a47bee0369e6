/*
 * Writes the odbcinst.ini from which unixODBC takes its drivers, in the folder that ODBCSYSINI
 * names. The constructor settles the folder and writes a first list holding just SQLite3; each
 * later Register replaces that list. Trouble in the constructor is kept as text for Problem, and
 * Register then writes nothing.
 */
#include "tests/dbaccess/OdbcDriverFolder.h"

#include <cstdlib>
#include <fstream>

namespace vindra::test {

std::string SqliteOdbcLibrary() { return VINDRA_SQLITE_ODBC_LIBRARY; }
std::string DbqSqliteOdbcLibrary() { return VINDRA_DBQ_ODBC_LIBRARY; }
std::string PostgreSqlOdbcLibrary(bool unicode) {
  return unicode ? VINDRA_PSQLODBCW_LIBRARY : VINDRA_PSQLODBCA_LIBRARY;
}
std::string MariaDbOdbcLibrary() { return VINDRA_MARIADB_ODBC_LIBRARY; }
std::vector<OdbcDriver> ServerOdbcDrivers() {
  return {{"PostgreSQL Unicode", PostgreSqlOdbcLibrary(true)},
          {"PostgreSQL ANSI", PostgreSqlOdbcLibrary(false)},
          {"MariaDB ODBC 3.1 Driver", MariaDbOdbcLibrary()}};
}

std::string MissingOdbcLibrary() { return "/nonexistent/libvindra-no-such-driver.so"; }

OdbcDriverFolder& OdbcDriverFolder::Instance() {
  // Made at the first call, so initializers in other source files can use it whatever their order.
  static OdbcDriverFolder folder;
  return folder;
}

OdbcDriverFolder::OdbcDriverFolder() {
#ifdef _WIN32
  // Set by the test runner for the host's driver manager; the wine program only writes the list.
  const char* named = std::getenv("ODBCSYSINI");
  if (!named || !*named) {
    problem_ = "ODBCSYSINI does not name a folder for the test's drivers (the test runner sets it)";
    return;
  }
  path_ = std::string(named) + "/";
#else
  owned_ = std::make_unique<TempDir>();
  path_ = owned_->Path();
  // The 1 overwrites a value inherited from the environment.
  if (setenv("ODBCSYSINI", path_.c_str(), 1) != 0) problem_ = "ODBCSYSINI cannot be set";
#endif
  Register({});
}

void OdbcDriverFolder::Register(const std::vector<OdbcDriver>& drivers) const {
  if (!problem_.empty()) return;
  // Truncating drops drivers of the previous call; binary mode keeps "\n" as it is on Windows.
  std::ofstream list(path_ + "odbcinst.ini", std::ios::binary | std::ios::trunc);
  list << "[SQLite3]\nDriver=" << SqliteOdbcLibrary() << "\n";
  for (const OdbcDriver& driver : drivers) list << "[" << driver.Name << "]\nDriver=" << driver.Library << "\n";
}

}  // namespace vindra::test
