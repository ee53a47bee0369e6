#pragma once
// The local Firebird server as the database suites reach it: the SYSDBA password that the
// test script exports, and test databases made on first use with isql-fb from a script.
// A suite that needs the server fails, never skips, when the server cannot be reached.
#include <string>

namespace vindra::test {

struct FirebirdServer {
  static std::string Host();
  // Empty when the test script did not export it.
  static std::string Password();
  // Connection parameters as comma text, for a connection character set.
  static std::string Params(const std::string& lcCtype);
  // "host:path" of a test database with the default character set `charset` and the objects
  // made by `ddl` (UTF-8 text), created when it does not exist yet. The file name carries a
  // digest of the script, so a changed script makes a fresh database.
  static std::string Database(const std::string& name, const std::string& charset, const std::string& ddl);
  // Whether the server accepts connections on its port.
  static bool Listening();
  static void Stop();
  // Starts the server and waits until it listens.
  static void Start();
};

}  // namespace vindra::test
