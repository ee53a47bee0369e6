#pragma once
// The statement of a dependent lookup with the values of the fields it names bound as data.
//
// A lookup statement names a parameter field with a marker: "(:" followed by the field's name
// and ")", such as (:Param1). Pasting the field's text in the marker's place would let a value
// change the statement (a field holding 9' or '1'='1 would list every row), so the markers
// become named parameters of the statement instead, bound like the search's own:
//  - a marker standing alone becomes one parameter, in its parentheses: REGION = (:Param1)
//    compares REGION with the field's value;
//  - a quoted literal that holds markers becomes one parameter whose value is the literal's
//    text (without its quotes, a doubled quote read as one, in MySql a backslash escape read
//    as MySQL reads it) with each marker replaced by its value: '%(:Param1)%' is the value with
//    a percent sign on either side; a dollar-quoted text ($$...$$) is a literal too. A
//    character-set or national introducer written against the literal (_WIN1251'...', N'...')
//    goes with it.
//    For a server that types a parameter by its context (Firebird: in "? = ''" it would have
//    room for no character) the parameter is written with the type of the literal it stands
//    for, CAST(:Name AS VARCHAR(n)) with n the value's length;
//  - a marker inside a quoted identifier ("...", [...], `...`) is refused: a name cannot be a
//    parameter, and pasting the typed text into it would let the user name any column
//    ("(:Param1)" reads the column typed). The statement is not bound at all
//    (tLookupMarkerRefused);
//  - markers in comments, markers of other names and everything else stay as they are.
// What is quoted and what is a comment is read as dbaccess/SqlScanner.h reads it in the
// statement's dialect (in MySql "..." is a literal).
// Marker names match without regard to letter case, as the text they replaced always did.
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dbaccess/SqlScanner.h"

namespace vindra {

struct tBoundLookup {
  std::string Sql;
  // Comma text of name=value items, one for each parameter the markers became.
  std::string ParamValues;
};

enum class tLiteralParameters { Bare, Typed };

// A marker of a given field inside a quoted identifier: the field's name as given and the
// identifier as written, quotes included.
struct tMarkerInIdentifier {
  std::string Field;
  std::string Identifier;
};

// The markers of `fields` that stand inside closed quoted identifiers, in the order they stand;
// names match without regard to letter case.
std::vector<tMarkerInIdentifier> FindMarkersInIdentifiers(std::string_view sql, const std::vector<std::string>& fields,
                                                          tSqlDialect dialect = tSqlDialect::Standard);

// Why a statement is not bound: the first marker that stands inside an identifier.
class tLookupMarkerRefused : public std::runtime_error {
 public:
  explicit tLookupMarkerRefused(tMarkerInIdentifier marker);
  const tMarkerInIdentifier& Marker() const { return marker_; }

 private:
  tMarkerInIdentifier marker_;
};

// `values`: each marker's field name with its value; markers of names not given stay.
// Throws tLookupMarkerRefused when a marker of a given field stands inside an identifier.
tBoundLookup BindLookupMarkers(std::string_view sql, const std::vector<std::pair<std::string, std::string>>& values,
                               tLiteralParameters literals = tLiteralParameters::Bare,
                               tSqlDialect dialect = tSqlDialect::Standard);

}  // namespace vindra
