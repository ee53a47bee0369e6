#pragma once
// Named statement parameters (":Name") rewritten to the positional markers ("?") that the
// client interfaces take, and the optional lines of a search statement. Both read the
// statement as dbaccess/SqlScanner.h does: what is quoted or a comment holds no marker.
#include <string>
#include <string_view>
#include <vector>

#include "dbaccess/SqlScanner.h"

namespace vindra {

struct tPositionalSql {
  std::string Sql;
  std::vector<std::string> Names;  // the name of each position, in order
};

// The same name may stand several times, each standing taking one position.
tPositionalSql RewriteNamedParameters(std::string_view sql, tSqlDialect dialect = tSqlDialect::Standard);

// The optional lines of a search statement: a line holding ":*Param" and a field's number
// stays only while that field has a value. The search reads them without knowing its database
// (tDBSearchTopic::PrepareSQL), so a line is read in every dialect, and a marker counts unless
// all of them read it as quoted or commented: no database loses a line that it had before.
//
// ":*Param" and the digits after it, in any letter case, in the order they stand in `line`;
// the search reads only ":*Param" as written so as a marker.
struct tOptionalLineMarker {
  size_t Begin = 0;
  size_t End = 0;          // past the digits
  bool ExactCase = false;  // ":*Param" as the search reads it
  std::string_view Digits(std::string_view line) const { return line.substr(Begin + 7, End - Begin - 7); }
};

std::vector<tOptionalLineMarker> FindOptionalLineMarkers(std::string_view line);

// `statement` with its optional lines resolved for `values` (comma text of name=value items):
// a line (up to "\n", a "\r" before it dropped) is kept while `values` names Param<digits> for
// each of its markers, which then become ":Param<digits>". Every line ends with CR LF, a
// dropped one staying as an empty line.
std::string PrepareOptionalLines(std::string_view statement, std::string_view values);

}  // namespace vindra
