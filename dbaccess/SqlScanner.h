#pragma once
// The one reading of a statement's text that every marker scan goes by (named parameters, the
// lookup markers, the optional-line markers, the checker): what is quoted, what is a comment,
// and where the named parameters (":Name") stand.
//
// In every dialect:
//  - '...' is a literal, a doubled quote inside standing for one;
//  - "..." and `...` are quoted identifiers (in MySql "..." is a literal), and so is [...]
//    except in PostgreSql, where "[" is a subscript (ARRAY[:A, :B], arr[:I]); a doubled closing
//    mark stays inside;
//  - $tag$...$tag$ and $$...$$ are literals (PostgreSQL's dollar quoting) when the closing tag
//    follows; a "$" that continues a name (RDB$RELATIONS, V$SESSION) starts none;
//  - "--" runs to the end of its line (the line break is code again), "/*" to the next "*/";
//  - "::" is a cast (r.CODE::text): neither of its colons starts a parameter;
//  - ":Name" is a named parameter where the colon follows no character of a name: Name is a
//    letter, "_" or a byte above 127, then any of those, digits and "$".
// In MySql (MySQL, MariaDB) a backslash inside '...' or "..." takes the next character into the
// text ('O\'Reilly'); in the other dialects it is an ordinary character. A quote or comment
// left open runs to the end of the text.
#include <string>
#include <string_view>
#include <vector>

namespace vindra {

enum class tSqlDialect {
  Standard,    // Firebird, SQL Server, Access, Oracle, DB2, SQLite, an ODBC data source
  PostgreSql,  // "[" is a subscript, not a quote
  MySql,       // MySQL and MariaDB: backslash escapes; "..." is a literal
};

enum class tSqlSpanKind { Code, Literal, Identifier, Comment };

// [Begin, End) of the statement's text.
struct tSqlSpan {
  tSqlSpanKind Kind = tSqlSpanKind::Code;
  size_t Begin = 0;
  size_t End = 0;
  bool Closed = true;  // a quoted run or a "/*" comment: its closing mark stands in the text
};

// The text cut into spans, in order, that cover it without a gap; code spans as long as they
// go (named parameters stand inside them).
std::vector<tSqlSpan> ScanSql(std::string_view sql, tSqlDialect dialect = tSqlDialect::Standard);

// A named parameter: [Begin, End) spans its colon and its name.
struct tNamedParameter {
  size_t Begin = 0;
  size_t End = 0;
  std::string_view NameIn(std::string_view sql) const { return sql.substr(Begin + 1, End - Begin - 1); }
};

// The named parameters in the order they stand.
std::vector<tNamedParameter> FindNamedParameters(std::string_view sql, tSqlDialect dialect = tSqlDialect::Standard);

// Whether `c` may stand in a name after its first character: a letter, a digit, "_", "$" or a
// byte above 127.
bool IsSqlNameChar(char c);

// The text a closed literal (a span's text, quotes or tags included) stands for: a doubled
// quote read as one and, in MySql, each backslash escape as MySQL reads it.
std::string SqlLiteralText(std::string_view literal, tSqlDialect dialect);

}  // namespace vindra
