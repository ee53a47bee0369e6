// The statement scanner and what reads a statement through it, in each dialect: any text cuts
// into spans that cover it in order; the rewrite of named parameters only ever replaces a
// ":Name" of a code span by "?", the names listed in the order they stand, every other byte
// kept; the optional lines, with no field given, are each dropped or kept as they are.
#include <string>

#include "dbaccess/SqlParameters.h"
#include "dbaccess/SqlScanner.h"
#include "fuzz/FuzzCheck.h"

namespace {

using namespace vindra;

bool SpansCoverTheText(std::string_view sql, const std::vector<tSqlSpan>& spans) {
  size_t at = 0;
  for (const tSqlSpan& span : spans) {
    if (span.Begin != at || span.End <= span.Begin) return false;
    at = span.End;
  }
  return at == sql.size();
}

bool InCode(const std::vector<tSqlSpan>& spans, size_t begin, size_t end) {
  for (const tSqlSpan& span : spans)
    if (span.Kind == tSqlSpanKind::Code && span.Begin <= begin && end <= span.End) return true;
  return false;
}

// Walks the two texts side by side: a byte of the statement is either kept as it is or is
// the ':' of the next listed name, which the rewrite holds as '?'.
bool OnlyNamesReplaced(std::string_view sql, const tPositionalSql& rewritten) {
  size_t i = 0, j = 0, name = 0;
  const std::string& out = rewritten.Sql;
  while (i < sql.size() && j < out.size()) {
    if (sql[i] == out[j]) {
      ++i, ++j;
      continue;
    }
    if (out[j] != '?' || name == rewritten.Names.size()) return false;
    const std::string& n = rewritten.Names[name++];
    if (n.empty() || sql.substr(i, n.size() + 1) != ":" + n) return false;
    i += n.size() + 1;
    ++j;
  }
  return i == sql.size() && j == out.size() && name == rewritten.Names.size();
}

// With no value given, each line comes out empty or as it was, and none is lost.
bool LinesDroppedOrKept(std::string_view sql, const std::string& prepared) {
  size_t in = 0, out = 0;
  while (in < sql.size()) {
    size_t end = sql.find('\n', in);
    if (end == std::string_view::npos) end = sql.size();
    std::string_view line = sql.substr(in, end - in);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const size_t outEnd = prepared.find("\r\n", out);
    if (outEnd == std::string::npos) return false;
    const std::string_view got = std::string_view(prepared).substr(out, outEnd - out);
    // A line is dropped exactly when it holds a marker as the search reads it.
    bool marked = false;
    for (const tOptionalLineMarker& marker : FindOptionalLineMarkers(line)) marked = marked || marker.ExactCase;
    if (got != (marked ? std::string_view() : line)) return false;
    in = end + 1;
    out = outEnd + 2;
  }
  return out == prepared.size();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view sql = fuzz::AsText(data, size);
  for (tSqlDialect dialect : {tSqlDialect::Standard, tSqlDialect::PostgreSql, tSqlDialect::MySql}) {
    const std::vector<tSqlSpan> spans = ScanSql(sql, dialect);
    FUZZ_CHECK(SpansCoverTheText(sql, spans));
    for (const tNamedParameter& parameter : FindNamedParameters(sql, dialect))
      FUZZ_CHECK(InCode(spans, parameter.Begin, parameter.End));
    FUZZ_CHECK(OnlyNamesReplaced(sql, RewriteNamedParameters(sql, dialect)));
  }
  FUZZ_CHECK(LinesDroppedOrKept(sql, PrepareOptionalLines(sql, "")));
  return 0;
}
