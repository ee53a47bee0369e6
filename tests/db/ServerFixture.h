#pragma once
// The private PostgreSQL and MariaDB instances that scripts/services/ starts, as the database
// suites reach them: where they listen and who logs in (the variables the scripts export), test
// databases made on first use from a script, and the connection strings users write for the
// OLE DB providers of the two databases. A suite that needs a server fails, never skips, when
// the server cannot be reached, with the reason the scripts give.
#include <string>
#include <vector>

#include "tests/dbaccess/OdbcDriverFolder.h"

namespace vindra::test {

class DatabaseServer {
 public:
  static const DatabaseServer& PostgreSql();
  static const DatabaseServer& MariaDb();

  const std::string& Name() const { return name_; }
  std::string Host() const;
  std::string Port() const;
  std::string User() const;
  std::string Password() const;
  // The database holding the demo's rows (samples/demo.sql).
  std::string DemoDatabase() const;
  // Empty when the server accepts connections; otherwise why not, for a failing test's message.
  std::string Problem() const;
  // A test database with the objects made by `ddl` (UTF-8 text), created when it does not exist
  // yet; its name carries a digest of the script, so a changed script makes a fresh database.
  std::string Database(const std::string& name, const std::string& ddl) const;
  // Ends, as an administrator would, every other session whose running statement holds
  // `marker`; false when none was found (the statement has not reached the server yet).
  bool EndSessionsRunning(const std::string& marker) const;
  // The connection string a user of the database's OLE DB provider writes, for `database`.
  std::string ProviderConnectionString(const std::string& database) const;

 private:
  enum class tKind { PostgreSql, MariaDb };
  DatabaseServer(tKind kind, std::string name, std::string prefix);
  std::string Variable(const char* suffix) const;
  // Runs the server's command-line client on a script as the test user; throws on failure.
  void RunScript(const std::string& database, const std::string& script) const;
  bool Exists(const std::string& database) const;

  tKind kind_;
  std::string name_;
  std::string prefix_;  // of the exported variables: VINDRA_PG_, VINDRA_MARIADB_
};

}  // namespace vindra::test
