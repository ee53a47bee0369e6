/*
 * Builds the benchmark databases on first use and provides the plain ODBC loop that fills are
 * measured against. Both builders run a generated script through the database's command-line tool
 * under a ".building" name and rename the result only after the script succeeds, so a file under
 * the final name is complete and is reused by later runs.
 */
#include "bench/data/BenchDatabases.h"

#include <sql.h>
#include <sqlext.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace vindra::bench {
namespace {

// An empty variable counts as unset.
std::string Password() {
  const char* password = std::getenv("VINDRA_FB_PASSWORD");
  if (!password || !*password) throw std::runtime_error("VINDRA_FB_PASSWORD is not set: run scripts/bench");
  return password;
}

// The error text carries the command, not the script, which for Firebird contains the password.
void RunScript(const std::string& command, const std::string& scriptPath, const std::string& script) {
  // The temporary stream closes at the end of this statement, so the command finds the whole
  // script on disk.
  std::ofstream(scriptPath) << script;
  int rc = std::system(command.c_str());
  std::filesystem::remove(scriptPath);
  if (rc != 0) throw std::runtime_error("failed: " + command);
}

}  // namespace

std::string SqliteRowsDatabase(const std::string& directory) {
  // The row count is part of the name, so changing kRows builds a new file instead of reusing one
  // of the wrong size.
  std::string path = directory + "/rows-" + std::to_string(kRows) + ".db";
  if (std::filesystem::exists(path)) return path;
  std::filesystem::create_directories(directory);
  std::string building = path + ".building";
  // A build that was cut short leaves its table behind, and CREATE TABLE would fail on it.
  std::filesystem::remove(building);
  // Every cell follows from the row number: row 12345 gets amount 123.45, the date 3345 days after
  // 2000-01-01, 'Name 57124', 'City45' and a null note, since only multiples of ten get one. The
  // factor 7919 scatters the names, so they don't arrive sorted.
  RunScript("sqlite3 '" + building + "' < '" + building + ".sql'", building + ".sql",
            "CREATE TABLE T (ID INTEGER, AMOUNT NUMERIC(12,2), D DATE, NAME VARCHAR(40), CITY VARCHAR(20), "
            "NOTE VARCHAR(40));\n"
            "WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < " +
                std::to_string(kRows) +
                ")\n"
                "INSERT INTO T SELECT i, (i % 100000) / 100.0, date('2000-01-01', '+' || (i % 9000) || ' days'), "
                "'Name ' || ((i * 7919) % 100003), 'City' || (i % 50), CASE WHEN i % 10 = 0 THEN 'Note ' || i END "
                "FROM c;\n");
  std::filesystem::rename(building, path);
  return path;
}

// The connection character set equals the default one the database is created with below.
std::string FirebirdParams() { return "user_name=SYSDBA,password=" + Password() + ",lc_ctype=WIN1251"; }

std::string FirebirdRowsDatabase() {
  const char* dataDir = std::getenv("VINDRA_FB_DATA_DIR");
  std::string dir = dataDir && *dataDir ? dataDir : "/var/lib/firebird/3.0/data";
  std::string path = dir + "/vindra_bench_rows_" + std::to_string(kRows) + ".fdb";
  std::string host = "127.0.0.1:";
  // The server is reached over loopback, but this check and the rename use the local file system,
  // so this process needs access to the data directory.
  if (std::filesystem::exists(path)) return host + path;
  std::string building = path + ".building";
  std::filesystem::remove(building);
  std::string scriptPath = (std::filesystem::temp_directory_path() / "vindra-bench-fb.sql").string();
  // The formulas match the SQLite script; keep the two in step. With -b the tool stops at the
  // first error, which RunScript sees as a nonzero exit code. SET TERM lets the block contain
  // semicolons.
  RunScript("isql-fb -q -b -i '" + scriptPath + "' > /dev/null", scriptPath,
            "CREATE DATABASE '" + host + building + "' USER 'SYSDBA' PASSWORD '" + Password() +
                "' DEFAULT CHARACTER SET WIN1251;\n"
                "CREATE TABLE T (ID INTEGER, AMOUNT NUMERIC(12,2), D DATE, NAME VARCHAR(40), CITY VARCHAR(20), "
                "NOTE VARCHAR(40));\n"
                "SET TERM ^;\n"
                "EXECUTE BLOCK AS DECLARE i INTEGER = 1; BEGIN\n"
                "  WHILE (i <= " +
                std::to_string(kRows) +
                ") DO BEGIN\n"
                "    INSERT INTO T VALUES (:i, MOD(:i, 100000) / 100.00, DATEADD(MOD(:i, 9000) DAY TO DATE '2000-01-01'),\n"
                "      'Name ' || MOD(:i * 7919, 100003), 'City' || MOD(:i, 50),\n"
                "      CASE WHEN MOD(:i, 10) = 0 THEN 'Note ' || :i END);\n"
                "    i = i + 1;\n"
                "  END\n"
                "END^\n"
                "SET TERM ;^\n"
                "COMMIT;\n");
  std::filesystem::rename(building, path);
  return host + path;
}

std::size_t BareOdbcFetch(const std::string& odbc, const char* select, std::size_t maxRows) {
  SQLHENV env;
  SQLHDBC dbc;
  SQLHSTMT stmt;
  SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
  // The version must be set before a connection can be allocated from the environment.
  SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
  SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
  if (!SQL_SUCCEEDED(SQLDriverConnect(dbc, nullptr, (SQLCHAR*)odbc.c_str(), SQL_NTS, nullptr, 0, nullptr,
                                      SQL_DRIVER_NOPROMPT)))
    throw std::runtime_error("bare ODBC connect");
  SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt);
  if (!SQL_SUCCEEDED(SQLExecDirect(stmt, (SQLCHAR*)select, SQL_NTS))) throw std::runtime_error("bare ODBC statement");
  std::size_t rows = 0;
  SQLBIGINT id;
  double amount;
  SQL_DATE_STRUCT date;
  SQLWCHAR text[2048];
  SQLLEN indicator;
  // Any result other than plain success ends the loop, so a caller expecting all rows has to
  // compare the count.
  while (rows < maxRows && SQLFetch(stmt) == SQL_SUCCESS) {
    // The values are overwritten row by row; only the cost of reading them matters. The indicator
    // is required because a null cell can't be reported without it.
    SQLGetData(stmt, 1, SQL_C_SBIGINT, &id, sizeof id, &indicator);
    SQLGetData(stmt, 2, SQL_C_DOUBLE, &amount, sizeof amount, &indicator);
    SQLGetData(stmt, 3, SQL_C_TYPE_DATE, &date, sizeof date, &indicator);
    // The driver converts these columns to text, so an integer in sixth place, as in the servers'
    // statement, works too.
    for (SQLUSMALLINT column = 4; column <= 6; ++column)
      SQLGetData(stmt, column, SQL_C_WCHAR, text, sizeof text, &indicator);
    ++rows;
  }
  SQLFreeHandle(SQL_HANDLE_STMT, stmt);
  // The order matters: a connection must be disconnected before its handle is freed, and the
  // environment goes last.
  SQLDisconnect(dbc);
  SQLFreeHandle(SQL_HANDLE_DBC, dbc);
  SQLFreeHandle(SQL_HANDLE_ENV, env);
  return rows;
}

}  // namespace vindra::bench
