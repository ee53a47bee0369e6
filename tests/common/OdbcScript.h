#pragma once
// Sets up a test database through plain ODBC calls, apart from the code under test: connects
// with an ODBC connection string and runs each statement in turn.
#ifdef _WIN32
#include <windows.h>  // the ODBC headers need its types
#endif
#include <sql.h>
#include <sqlext.h>

#include <string>
#include <vector>

namespace vindra::test {

// True when every statement ran; otherwise false, with what failed in `error`.
inline bool RunOdbcStatements(const std::string& odbc, const std::vector<std::wstring>& statements,
                              std::string* error = nullptr) {
  SQLHENV env = nullptr;
  SQLHDBC dbc = nullptr;
  SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
  SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
  SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
  std::wstring wide(odbc.begin(), odbc.end());
  bool ok = SQL_SUCCEEDED(SQLDriverConnectW(dbc, nullptr, reinterpret_cast<SQLWCHAR*>(wide.data()), SQL_NTS, nullptr,
                                            0, nullptr, SQL_DRIVER_NOPROMPT));
  if (!ok && error) *error = "cannot connect with " + odbc;
  for (size_t i = 0; ok && i < statements.size(); ++i) {
    SQLHSTMT stmt = nullptr;
    SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt);
    std::wstring text = statements[i];
    ok = SQL_SUCCEEDED(SQLExecDirectW(stmt, reinterpret_cast<SQLWCHAR*>(text.data()), SQL_NTS));
    if (!ok && error) *error = "statement " + std::to_string(i) + " failed";
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
  }
  SQLDisconnect(dbc);
  SQLFreeHandle(SQL_HANDLE_DBC, dbc);
  SQLFreeHandle(SQL_HANDLE_ENV, env);
  return ok;
}

}  // namespace vindra::test
