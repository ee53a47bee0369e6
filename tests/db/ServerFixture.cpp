#include "tests/db/ServerFixture.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <stdexcept>

#include "tests/common/TempDir.h"
#include "tests/db/ScratchDir.h"

namespace vindra::test {
namespace {

bool Listening(const std::string& host, const std::string& port) {
  int s = ::socket(AF_INET, SOCK_STREAM, 0);
  if (s < 0) return false;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(std::atoi(port.c_str())));
  ::inet_pton(AF_INET, host.c_str(), &address.sin_addr);
  bool ok = ::connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(s);
  return ok;
}

// A text in single quotes for the shell.
std::string ShellQuoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

}  // namespace

const DatabaseServer& DatabaseServer::PostgreSql() {
  static const DatabaseServer server(tKind::PostgreSql, "PostgreSQL", "VINDRA_PG_");
  return server;
}

const DatabaseServer& DatabaseServer::MariaDb() {
  static const DatabaseServer server(tKind::MariaDb, "MariaDB", "VINDRA_MARIADB_");
  return server;
}

DatabaseServer::DatabaseServer(tKind kind, std::string name, std::string prefix)
    : kind_(kind), name_(std::move(name)), prefix_(std::move(prefix)) {}

std::string DatabaseServer::Variable(const char* suffix) const {
  const char* value = std::getenv((prefix_ + suffix).c_str());
  return value ? value : "";
}

std::string DatabaseServer::Host() const { return Variable("HOST"); }
std::string DatabaseServer::Port() const { return Variable("PORT"); }
std::string DatabaseServer::User() const { return Variable("USER"); }
std::string DatabaseServer::Password() const { return Variable("PASSWORD"); }
std::string DatabaseServer::DemoDatabase() const { return Variable("DATABASE"); }

std::string DatabaseServer::Problem() const {
  if (std::string problem = Variable("PROBLEM"); !problem.empty())
    return "the " + name_ + " instance of the tests is not there: " + problem;
  if (Port().empty())
    return prefix_ + "PORT is not set: run the suites through scripts/test, which starts the " + name_ + " instance";
  if (!Listening(Host(), Port())) return "the " + name_ + " instance does not listen on " + Host() + ":" + Port();
  return "";
}

void DatabaseServer::RunScript(const std::string& database, const std::string& script) const {
  ScratchDir scratch;
  const std::string scriptFile = scratch.Write("script.sql", script);
  const std::string out = scratch.File("out.txt");
  std::string command;
  if (kind_ == tKind::PostgreSql)
    command = "PGPASSWORD=" + ShellQuoted(Password()) + " psql -X -q -v ON_ERROR_STOP=1 -h " + Host() + " -p " +
              Port() + " -U " + User() + " -d " + database + " -f " + ShellQuoted(scriptFile);
  else
    command = "MYSQL_PWD=" + ShellQuoted(Password()) + " mariadb --no-defaults --default-character-set=utf8mb4 -h " +
              Host() + " -P " + Port() + " -u " + User() + " " + database + " < " + ShellQuoted(scriptFile);
  if (std::system((command + " > " + ShellQuoted(out) + " 2>&1").c_str()) != 0)
    throw std::runtime_error(name_ + " refused a script:\n" + Slurp(out));
}

bool DatabaseServer::EndSessionsRunning(const std::string& marker) const {
  // A session's own statement holds the marker too; the script fails when it ended none.
  const std::string like = "'%" + marker + "%'";
  try {
    if (kind_ == tKind::PostgreSql)
      RunScript(DemoDatabase(), "DO $$ DECLARE ended integer; BEGIN SELECT count(pg_terminate_backend(pid)) INTO ended "
                                "FROM pg_stat_activity WHERE query LIKE " + like + " AND pid <> pg_backend_pid(); "
                                "IF ended = 0 THEN RAISE 'none'; END IF; END $$;\n");
    else
      RunScript(DemoDatabase(), "SELECT ID INTO @victim FROM information_schema.PROCESSLIST WHERE INFO LIKE " + like +
                                    " AND ID <> CONNECTION_ID() LIMIT 1;\nSET @kill = CONCAT('KILL CONNECTION ', "
                                    "@victim);\nPREPARE k FROM @kill;\nEXECUTE k;\n");
    return true;
  } catch (const std::runtime_error&) {
    return false;
  }
}

// MariaDB renames no database: one made in place is marked complete by a table of its own.
constexpr const char* kCompleteMark = "VINDRA_COMPLETE";

bool DatabaseServer::Exists(const std::string& database) const {
  try {
    RunScript(database, kind_ == tKind::PostgreSql ? "SELECT 1;\n" : std::string("SELECT 1 FROM ") + kCompleteMark + ";\n");
    return true;
  } catch (const std::runtime_error&) {
    return false;  // the database, or its mark, is not there
  }
}

namespace {

// Held while a test database is looked for and made: CTest runs the cases of a suite as
// processes side by side, and two of them must not make the same database at once.
class tMakingLock {
 public:
  explicit tMakingLock(const std::string& path) : fd_(::open(path.c_str(), O_RDWR | O_CREAT, 0666)) {
    if (fd_ >= 0 && ::flock(fd_, LOCK_EX) == 0) return;
    if (fd_ >= 0) ::close(fd_);
    throw std::runtime_error("cannot lock " + path);
  }
  ~tMakingLock() {
    if (fd_ >= 0) ::close(fd_);  // closing lets the lock go
  }
  tMakingLock(const tMakingLock&) = delete;
  tMakingLock& operator=(const tMakingLock&) = delete;

 private:
  int fd_;
};

}  // namespace

std::string DatabaseServer::Database(const std::string& name, const std::string& ddl) const {
  if (std::string problem = Problem(); !problem.empty()) throw std::runtime_error(problem);
  const tMakingLock lock("/tmp/vindra-test-databases-" + Host() + "-" + Port() + ".lock");
  char digest[32];
  std::snprintf(digest, sizeof digest, "%016zx", std::hash<std::string>{}(ddl));
  const std::string database = "vindra_" + name + "_" + digest;
  if (Exists(database)) return database;
  if (kind_ == tKind::PostgreSql) {
    // Made under a temporary name and renamed when complete, so a failed run leaves no half database.
    const std::string building = database + "_building";
    RunScript("postgres", "DROP DATABASE IF EXISTS " + building + ";\nCREATE DATABASE " + building + ";\n");
    RunScript(building, ddl);
    RunScript("postgres", "ALTER DATABASE " + building + " RENAME TO " + database + ";\n");
  } else {
    RunScript("", "DROP DATABASE IF EXISTS " + database + ";\nCREATE DATABASE " + database +
                      " CHARACTER SET utf8mb4;\n");
    RunScript(database, ddl + "\nCREATE TABLE " + kCompleteMark + " (X INTEGER);\n");
  }
  return database;
}

std::string DatabaseServer::ProviderConnectionString(const std::string& database) const {
  // As the two providers' users write them: PgOleDb names the server with Data Source and the
  // database with Location; MySQLProv the server with Location and the database with Data Source.
  // Port is no key of either provider: it reaches the driver as it is.
  if (kind_ == tKind::PostgreSql)
    return "Provider=PostgreSQL OLE DB Provider;Data Source=" + Host() + ";Port=" + Port() + ";location=" + database +
           ";User ID=" + User() + ";password=" + Password() + ";timeout=15";
  return "Provider=MySQLProv;Location=" + Host() + ";Port=" + Port() + ";Data Source=" + database +
         ";User Id=" + User() + ";Password=" + Password();
}

}  // namespace vindra::test
