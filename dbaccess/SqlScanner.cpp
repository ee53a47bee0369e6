/*
 * Splits SQL text into spans of code, literals, quoted identifiers and comments without parsing
 * its grammar. The scan asks at each position whether a quoted run or comment opens there and, if
 * so, jumps past its end, so a mark inside one run cannot open another. The parameter search then
 * looks at the code spans alone, while the decoding of a literal's text works on a single literal
 * handed to it.
 */
#include "dbaccess/SqlScanner.h"

namespace vindra {
namespace {

bool IsNameStart(char c) {
  const unsigned char u = static_cast<unsigned char>(c);
  // Bytes from 0x80 up count as letters, which keeps names with non-ASCII characters whole; with a
  // signed char this test needs the unsigned copy.
  return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || u == '_' || u >= 0x80;
}


// The run from `i` (its opening mark) up to `close`; a doubled `close` stays inside, and with
// `escapes` a backslash takes the next character.
tSqlSpan Quoted(std::string_view sql, size_t i, tSqlSpanKind kind, char close, bool escapes) {
  const size_t begin = i;
  for (++i; i < sql.size(); ++i) {
    if (escapes && sql[i] == '\\') {
      ++i;
      continue;
    }
    if (sql[i] != close) continue;
    // In 'it''s' the quote at 3 is followed by another, so both are skipped and the run ends at 7.
    if (i + 1 < sql.size() && sql[i + 1] == close) {
      ++i;
      continue;
    }
    return {kind, begin, i + 1, true};
  }
  // An unclosed run takes the rest of the text and is flagged false.
  return {kind, begin, sql.size(), false};
}

// The length of the dollar-quote tag ("$$", "$body$") that starts at `i`, or 0.
size_t DollarTagAt(std::string_view sql, size_t i) {
  // A dollar sign right after a name character belongs to that name and opens no quote.
  if (sql[i] != '$' || (i > 0 && IsSqlNameChar(sql[i - 1]))) return 0;
  size_t end = i + 1;
  if (end < sql.size() && IsNameStart(sql[end]))
    while (end < sql.size() && IsSqlNameChar(sql[end]) && sql[end] != '$') ++end;
  // "$body$" gives 6, while "$1$" gives 0 because a digit cannot start a tag.
  return end < sql.size() && sql[end] == '$' ? end + 1 - i : 0;
}

// The quoted run or comment that starts at `i`; false when code goes on there.
bool NonCodeAt(std::string_view sql, size_t i, tSqlDialect dialect, tSqlSpan& span) {
  const char c = sql[i];
  const char next = i + 1 < sql.size() ? sql[i + 1] : '\0';
  const bool mySql = dialect == tSqlDialect::MySql;
  if (c == '\'') {
    span = Quoted(sql, i, tSqlSpanKind::Literal, '\'', mySql);
  } else if (c == '"') {
    span = Quoted(sql, i, mySql ? tSqlSpanKind::Literal : tSqlSpanKind::Identifier, '"', mySql);
  } else if (c == '`') {
    span = Quoted(sql, i, tSqlSpanKind::Identifier, '`', false);
  } else if (c == '[' && dialect != tSqlDialect::PostgreSql) {
    // PostgreSQL uses brackets for array subscripts, so there they stay code and a parameter
    // inside them is found.
    span = Quoted(sql, i, tSqlSpanKind::Identifier, ']', false);
  } else if (c == '-' && next == '-') {
    const size_t end = sql.find('\n', i);
    // The line feed is left out of the comment and starts the next code.
    span = {tSqlSpanKind::Comment, i, end == std::string_view::npos ? sql.size() : end, true};
  } else if (c == '/' && next == '*') {
    const size_t close = sql.find("*/", i + 2);
    span = close == std::string_view::npos ? tSqlSpan{tSqlSpanKind::Comment, i, sql.size(), false}
                                           : tSqlSpan{tSqlSpanKind::Comment, i, close + 2, true};
  } else if (const size_t tag = DollarTagAt(sql, i); tag > 0) {
    // Only a closed dollar quote is one: a lone "$x$" stays code, as it is in other databases.
    const size_t close = sql.find(sql.substr(i, tag), i + tag);
    if (close == std::string_view::npos) return false;
    span = {tSqlSpanKind::Literal, i, close + tag, true};
  } else {
    return false;
  }
  return true;
}

}  // namespace

bool IsSqlNameChar(char c) { return IsNameStart(c) || (c >= '0' && c <= '9') || c == '$'; }

std::vector<tSqlSpan> ScanSql(std::string_view sql, tSqlDialect dialect) {
  std::vector<tSqlSpan> spans;
  size_t code = 0;
  for (size_t i = 0; i < sql.size();) {
    tSqlSpan span;
    if (!NonCodeAt(sql, i, dialect, span)) {
      ++i;
      continue;
    }
    // Flushing the pending code first keeps the spans in order and without gaps; no empty code
    // span is stored.
    if (i > code) spans.push_back({tSqlSpanKind::Code, code, i});
    spans.push_back(span);
    i = code = span.End;
  }
  if (sql.size() > code) spans.push_back({tSqlSpanKind::Code, code, sql.size()});
  return spans;
}

std::vector<tNamedParameter> FindNamedParameters(std::string_view sql, tSqlDialect dialect) {
  std::vector<tNamedParameter> found;
  for (const tSqlSpan& span : ScanSql(sql, dialect)) {
    if (span.Kind != tSqlSpanKind::Code) continue;
    for (size_t i = span.Begin; i < span.End; ++i) {
      if (sql[i] != ':' || i + 1 == span.End) continue;
      if (sql[i + 1] == ':') {  // a cast
        // Both colons are passed, so the second one in "x::int" is not taken for the start of a
        // parameter.
        ++i;
        continue;
      }
      // A colon directly after a name character, as in "a:b", starts no parameter.
      if (!IsNameStart(sql[i + 1]) || (i > 0 && IsSqlNameChar(sql[i - 1]))) continue;
      size_t end = i + 2;
      while (end < span.End && IsSqlNameChar(sql[end])) ++end;
      found.push_back({i, end});
      // The loop's own increment then lands on the first character after the name.
      i = end - 1;
    }
  }
  return found;
}

std::string SqlLiteralText(std::string_view literal, tSqlDialect dialect) {
  if (literal.size() < 2) return {};
  if (literal.front() == '$') {
    // For "$$x$$" the tag length is 2 and the middle "x" remains; the size check turns away text
    // too short for two tags.
    const size_t tag = literal.find('$', 1) + 1;
    return tag * 2 <= literal.size() ? std::string(literal.substr(tag, literal.size() - 2 * tag)) : std::string();
  }
  const char quote = literal.front();
  // The last character is taken off unchecked, so the caller must pass a literal with its closing
  // quote.
  const std::string_view inside = literal.substr(1, literal.size() - 2);
  std::string text;
  text.reserve(inside.size());
  for (size_t i = 0; i < inside.size(); ++i) {
    const char c = inside[i];
    // A backslash with nothing after it inside the quotes is kept as an ordinary character.
    if (dialect == tSqlDialect::MySql && c == '\\' && i + 1 < inside.size()) {
      // MySQL's escapes; \% and \_ keep their backslash for LIKE.
      switch (const char e = inside[++i]) {
        case '0': text.push_back('\0'); break;
        case 'b': text.push_back('\b'); break;
        case 'n': text.push_back('\n'); break;
        case 'r': text.push_back('\r'); break;
        case 't': text.push_back('\t'); break;
        case 'Z': text.push_back('\x1A'); break;
        case '%':
        case '_': text.push_back('\\'); text.push_back(e); break;
        default: text.push_back(e);
      }
      continue;
    }
    text.push_back(c);
    // The first quote of a doubled pair is already stored, so the second is skipped.
    if (c == quote && i + 1 < inside.size() && inside[i + 1] == quote) ++i;
  }
  return text;
}

}  // namespace vindra
