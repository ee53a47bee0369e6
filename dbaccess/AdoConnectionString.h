#pragma once
// ADO connection strings: "Key=Value" parts separated by ";", a value in double or single
// quotes may hold ";" (a doubled quote inside stands for one).
#include <string>
#include <string_view>
#include <vector>

namespace vindra {

struct tConnectionPart {
  std::string Key;       // trimmed
  std::string Value;     // unquoted
  std::string RawValue;  // as written, quotes included
};

std::vector<tConnectionPart> ParseConnectionString(std::string_view text);

// The connection string for the ODBC driver manager: Provider must be MSDASQL (any version)
// or absent; Data Source becomes DSN, User ID UID and Password PWD; the contents of Extended
// Properties are passed on as they stand; Persist Security Info is dropped; other parts pass
// unchanged. Throws tDbError for another provider.
std::string AdoToOdbcConnectionString(std::string_view adoText);

// The string with the values of its Password and Pwd parts left out (written as "Key="),
// inside Extended Properties too.
std::string HideConnectionPasswords(std::string_view text);

}  // namespace vindra
