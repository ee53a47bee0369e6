#pragma once
// A SQLite database file made by the test with the sqlite3 shell, reached through the SQLite
// ODBC driver as a user's data source would be.
#include <string>

#include "tests/db/ScratchDir.h"
#include "tests/common/TempDir.h"

namespace vindra::test {

class SqliteDatabase {
 public:
  // Runs `script` (UTF-8 SQL) in a fresh file.
  explicit SqliteDatabase(const std::string& script);
  const std::string& Path() const { return path_; }
  // "Driver=SQLite3;Database=<path>"
  std::string OdbcString() const;

 private:
  ScratchDir dir_;
  std::string path_;
};

}  // namespace vindra::test
