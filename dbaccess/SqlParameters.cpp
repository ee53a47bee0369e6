/*
 * Turns named parameters into positional markers and resolves the optional lines of a search
 * statement. Both take from the scanner which text is code, and both rebuild their output by
 * copying the stretches between markers from a running offset, so the markers must come in
 * ascending order.
 */
#include "dbaccess/SqlParameters.h"

#include <map>

#include "base/AnsiText.h"
#include "base/TextList.h"

namespace vindra {

tPositionalSql RewriteNamedParameters(std::string_view sql, tSqlDialect dialect) {
  tPositionalSql result;
  result.Sql.reserve(sql.size());
  size_t copied = 0;
  for (const tNamedParameter& parameter : FindNamedParameters(sql, dialect)) {
    // Each standing adds its own entry, so "a=:x OR b=:x" becomes "a=? OR b=?" with two names.
    result.Sql.append(sql.substr(copied, parameter.Begin - copied)).push_back('?');
    result.Names.emplace_back(parameter.NameIn(sql));
    copied = parameter.End;
  }
  result.Sql.append(sql.substr(copied));
  return result;
}

namespace {

void AddOptionalLineMarkers(std::string_view line, tSqlDialect dialect, std::map<size_t, tOptionalLineMarker>& found) {
  static constexpr std::string_view kMarker = ":*Param";
  for (const tSqlSpan& span : ScanSql(line, dialect)) {
    if (span.Kind != tSqlSpanKind::Code) continue;
    // Cut at the span's end but not at its start, so positions stay offsets into the line and the
    // digits stop where the code does.
    const std::string_view code = line.substr(0, span.End);
    for (size_t at = code.find(":*", span.Begin); at != std::string_view::npos; at = code.find(":*", at + 1)) {
      if (!SameText(code.substr(at, kMarker.size()), kMarker)) continue;
      size_t end = at + kMarker.size();
      while (end < code.size() && code[end] >= '0' && code[end] <= '9') ++end;
      // A marker seen in several dialects is kept once, and the map's key order gives the markers
      // back as they stand in the line.
      found.emplace(at, tOptionalLineMarker{at, end, code.compare(at, kMarker.size(), kMarker) == 0});
    }
  }
}

}  // namespace

std::vector<tOptionalLineMarker> FindOptionalLineMarkers(std::string_view line) {
  std::map<size_t, tOptionalLineMarker> found;
  for (tSqlDialect dialect : {tSqlDialect::Standard, tSqlDialect::PostgreSql, tSqlDialect::MySql})
    AddOptionalLineMarkers(line, dialect, found);
  std::vector<tOptionalLineMarker> markers;
  for (const auto& [at, marker] : found) markers.push_back(marker);
  return markers;
}

std::string PrepareOptionalLines(std::string_view statement, std::string_view values) {
  TextList given;
  given.SetCommaText(values);
  std::string result;
  for (size_t start = 0; start < statement.size();) {
    size_t end = statement.find('\n', start);
    if (end == std::string_view::npos) end = statement.size();
    std::string_view line = statement.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    std::string kept;
    size_t copied = 0;
    for (const tOptionalLineMarker& marker : FindOptionalLineMarkers(line)) {
      if (!marker.ExactCase) continue;
      if (given.IndexOfName("Param" + std::string(marker.Digits(line))) < 0) {
        // One missing name drops the whole line: nothing is kept or left to copy, and only the CR
        // LF is appended.
        kept.clear();
        copied = line.size();
        break;
      }
      // For "a=:*Param3" Begin is 2: "a=:" is kept and copying resumes at 4, past the asterisk.
      kept.append(line.substr(copied, marker.Begin + 1 - copied));  // ":*Param" becomes ":Param"
      copied = marker.Begin + 2;
    }
    result.append(kept).append(line.substr(copied)).append("\r\n");
    start = end + 1;
  }
  return result;
}

}  // namespace vindra
