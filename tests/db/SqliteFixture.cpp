/*
 * Builds a SQLite file by feeding a script to the sqlite3 shell and names it in an ODBC string.
 */
#include "tests/db/SqliteFixture.h"

#include <cstdlib>
#include <stdexcept>

namespace vindra::test {

SqliteDatabase::SqliteDatabase(const std::string& script) : path_(dir_.File("test.db")) {
  std::string scriptFile = dir_.Write("create.sql", script);
  // 2>&1 comes last so that errors reach out.txt, which the exception quotes.
  std::string command = "sqlite3 '" + path_ + "' < '" + scriptFile + "' > '" + dir_.File("out.txt") + "' 2>&1";
  if (std::system(command.c_str()) != 0)
    throw std::runtime_error("sqlite3 could not create the database:\n" + Slurp(dir_.File("out.txt")));
}

std::string SqliteDatabase::OdbcString() const { return "Driver=SQLite3;Database=" + path_; }

}  // namespace vindra::test
