#pragma once
// ADO connection strings and their translation for the ODBC driver manager.
//
// Syntax: "Key=Value" parts separated by ";". A value in double or single quotes may hold ";"
// (a doubled quote inside stands for one); so may a value in braces, as ODBC writes it (a
// doubled "}" inside stands for one). Keys ignore letter case; blanks around keys and around
// bare values are dropped; a part without "=" names nothing.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dbaccess/SqlScanner.h"

namespace vindra {

struct tConnectionPart {
  std::string Key;       // trimmed
  std::string Value;     // unquoted
  std::string RawValue;  // as written, quotes included
};

std::vector<tConnectionPart> ParseConnectionString(std::string_view text);

// The ODBC drivers of this machine by the names the driver manager lists.
struct tOdbcDriverList {
  std::vector<std::string> Installed;         // for programs of this build's bitness
  std::vector<std::string> OtherBitnessOnly;  // installed only for the other bitness (64-bit Windows)
};

// The login timeout of a connection whose string gives none: a source that never answers must
// not hold the search, or a lookup and the host with it, for the driver's own time.
constexpr unsigned kDefaultOdbcLoginTimeoutSeconds = 15;

// What the driver manager is given for one ADO connection string.
struct tOdbcTranslation {
  std::string ConnectionString;  // for SQLDriverConnect; passwords included
  std::string Provider;          // as the string names it, unquoted and trimmed; empty without one
  std::string Driver;            // the driver chosen for the provider; empty when none was chosen
  // From Connect Timeout: the driver manager's login timeout, set before connecting.
  std::optional<unsigned> LoginTimeoutSeconds;
  // The database file of the SQLite driver, which the connection is told not to create
  // (NoCreat=1 unless the string says otherwise): a failed connection is "not found" when it is
  // missing. Empty for every other driver.
  std::string DatabaseFile;
};

// Translates an ADO connection string for the driver manager:
//  - no Provider, or MSDASQL (any version): an ODBC data source; Data Source becomes DSN and the
//    parts of Extended Properties are ODBC parts of their own;
//  - the OLE DB providers of SQL Server, Access and Excel, Oracle, DB2, MySQL and PostgreSQL:
//    their keys become the keys of the ODBC driver that serves the same database, and the best
//    installed driver is named (unless the string names a Driver or DSN itself);
//  - everywhere: User ID becomes UID, Password PWD, Connect Timeout the login timeout,
//    Persist Security Info is dropped, and any other part is passed on unchanged;
//  - the SQLite driver (a Driver whose name names SQLite3) with a Database is given NoCreat=1
//    unless the string sets NoCreat itself, so a missing file is never created empty.
// A value holding ";", "{", "}" or "=" (or blanks at its ends) is written in braces with "}"
// doubled. `listDrivers` is asked only when a driver has to be chosen.
// Throws tDbError with a message that names no value of a password: another provider, an
// empty or repeated Provider, a key given two different values, a provider inside Extended
// Properties, a bad Connect Timeout, or no installed driver for the provider (the message
// then names the provider and the drivers that would serve it, and says which of them are
// installed for the other bitness only).
tOdbcTranslation TranslateAdoConnectionString(std::string_view adoText,
                                              const std::function<tOdbcDriverList()>& listDrivers);

// How the statements of the database that an ADO connection string reaches read (see
// SqlScanner.h): MySql for the MySQL provider (MySQLProv) or a Driver whose name names MySQL or
// MariaDB, PostgreSql for a PostgreSQL provider or a Driver whose name names PostgreSQL, a
// Driver inside Extended Properties counting too; Standard for any other string (a DSN does
// not tell which database it reaches), one that does not parse included. Never throws.
tSqlDialect SqlDialectOfConnectionString(std::string_view adoText);

// The string as the log, a failure's text and the checker show it: the value of every part
// whose key is not known to be harmless (where the source is, who connects, timeouts,
// character set, driver options...) is left out ("Key="), so a secret under a key nobody
// foresaw (Passwd, ClientSecret, AccessToken) never shows. Extended Properties are read as a
// string of their own, four levels deep; a part without "=" is kept only there (the kind of
// a file). Serves the ADO string and its ODBC translation alike.
std::string LoggedConnectionString(std::string_view text);

}  // namespace vindra
