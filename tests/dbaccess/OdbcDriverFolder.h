#pragma once
// The ODBC drivers a test program sees. unixODBC reads its driver list from the folder that
// ODBCSYSINI names: the folder's name once, at the program's first ODBC call, and the list at
// every call. So a program takes a folder of its own before its first call (natively as it
// starts; under wine the test runner names it, as the host's driver manager reads the host's
// environment), and each case writes into it the drivers it needs, under the names that the
// ADO translation looks for. The library of a driver, though, is looked up through a cache
// that keeps a name's answer for some twenty seconds: within one program a name always
// stands for the same library.
#include <memory>
#include <string>
#include <vector>

#include "tests/common/TempDir.h"

namespace vindra::test {

// Libraries on the host that a registration may name.
std::string SqliteOdbcLibrary();
// The SQLite driver reading DBQ as its database, as the Access, Excel and Oracle drivers name theirs.
std::string DbqSqliteOdbcLibrary();
// The drivers of the test servers: psqlODBC (Unicode or ANSI) and MariaDB Connector/ODBC.
std::string PostgreSqlOdbcLibrary(bool unicode);
std::string MariaDbOdbcLibrary();
// A library that does not exist: a driver registered with it fails to load.
std::string MissingOdbcLibrary();

struct OdbcDriver {
  std::string Name;
  std::string Library;
};

// The drivers of the PostgreSQL and MariaDB servers of the tests, under the names their Windows
// installers give them: "PostgreSQL Unicode", "PostgreSQL ANSI", "MariaDB ODBC 3.1 Driver".
std::vector<OdbcDriver> ServerOdbcDrivers();

class OdbcDriverFolder {
 public:
  // This program's folder. Natively the first use makes it and names it in ODBCSYSINI, so a
  // program that registers drivers calls this from a namespace-scope initializer.
  static OdbcDriverFolder& Instance();
  // Empty when the folder serves; otherwise what keeps it from serving.
  const std::string& Problem() const { return problem_; }
  // Registers exactly these drivers, and "SQLite3" besides (the driver of the other suites).
  void Register(const std::vector<OdbcDriver>& drivers) const;

 private:
  OdbcDriverFolder();
  std::unique_ptr<TempDir> owned_;
  std::string path_;  // with a trailing delimiter
  std::string problem_;
};

}  // namespace vindra::test
