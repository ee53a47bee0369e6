#include "search/vdrLookupStatement.h"

#include <algorithm>
#include <optional>
#include <unordered_map>

#include "base/AnsiText.h"
#include "base/CommaText.h"
#include "dbaccess/SqlParameters.h"

namespace vindra {
namespace {

bool IsMarkerNameChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

class tMarkerBinder {
 public:
  tMarkerBinder(std::string_view sql, const std::vector<std::pair<std::string, std::string>>& values,
                tLiteralParameters literals, tSqlDialect dialect)
      : sql_(sql), values_(values), literals_(literals), dialect_(dialect), prefix_(UnusedPrefix(sql, dialect)) {
    for (size_t i = 0; i < values.size(); ++i) index_.emplace(AnsiUpperCase(values[i].first), i);
    fieldParameters_.assign(values.size(), std::string());
  }

  tBoundLookup Bind() {
    if (std::optional<tMarkerInIdentifier> refused = FirstMarkerInIdentifier()) throw tLookupMarkerRefused(*refused);
    for (const tSqlSpan& span : ScanSql(sql_, dialect_)) {
      switch (span.Kind) {
        case tSqlSpanKind::Code: Code(span); break;
        case tSqlSpanKind::Literal: Literal(span); break;
        case tSqlSpanKind::Identifier:
        case tSqlSpanKind::Comment: out_.append(Text(span)); break;
      }
    }
    return {std::move(out_), JoinCommaText(items_)};
  }

  // The markers of the given fields inside closed quoted identifiers.
  std::vector<tMarkerInIdentifier> MarkersInIdentifiers() const {
    std::vector<tMarkerInIdentifier> found;
    for (const tSqlSpan& span : ScanSql(sql_, dialect_)) {
      if (span.Kind != tSqlSpanKind::Identifier) continue;
      const std::string_view inside = Inside(span);
      size_t length = 0;
      for (size_t at = inside.find("(:"); at != std::string_view::npos; at = inside.find("(:", at + 1))
        if (int field = MarkerAt(inside, at, length); field >= 0)
          found.push_back({values_[field].first, std::string(Text(span))});
    }
    return found;
  }

  std::optional<tMarkerInIdentifier> FirstMarkerInIdentifier() const {
    std::vector<tMarkerInIdentifier> found = MarkersInIdentifiers();
    if (found.empty()) return std::nullopt;
    return std::move(found.front());
  }

 private:
  // A prefix that no named parameter the statement already has begins with, so the names
  // made here never meet one of them.
  static std::string UnusedPrefix(std::string_view sql, tSqlDialect dialect) {
    const std::vector<std::string> names = RewriteNamedParameters(sql, dialect).Names;
    std::string prefix = "LookupParam";
    for (bool taken = true; taken; ) {
      taken = false;
      for (const std::string& name : names)
        if (name.size() >= prefix.size() && SameText(std::string_view(name).substr(0, prefix.size()), prefix)) taken = true;
      if (taken) prefix += "_";
    }
    return prefix;
  }

  std::string_view Text(const tSqlSpan& span) const { return sql_.substr(span.Begin, span.End - span.Begin); }

  // Code: each marker of a given field becomes its field's parameter.
  void Code(const tSqlSpan& span) {
    const std::string_view code = sql_.substr(0, span.End);
    for (size_t at = span.Begin; at < span.End;) {
      size_t length = 0;
      if (int field = MarkerAt(code, at, length); field >= 0) {
        out_ += "(:" + FieldParameter(field) + ")";
        at += length;
      } else {
        out_.push_back(code[at++]);
      }
    }
  }

  // The field of the marker that starts at `at` in `text` and the marker's length; -1 when no
  // marker of a given field starts there.
  int MarkerAt(std::string_view text, size_t at, size_t& length) const {
    if (at + 2 >= text.size() || text[at] != '(' || text[at + 1] != ':') return -1;
    size_t end = at + 2;
    while (end < text.size() && IsMarkerNameChar(text[end])) ++end;
    if (end == at + 2 || end >= text.size() || text[end] != ')') return -1;
    auto found = index_.find(AnsiUpperCase(text.substr(at + 2, end - at - 2)));
    if (found == index_.end()) return -1;
    length = end + 1 - at;
    return static_cast<int>(found->second);
  }

  bool HoldsMarker(std::string_view text) const {
    size_t length = 0;
    for (size_t at = text.find("(:"); at != std::string_view::npos; at = text.find("(:", at + 1))
      if (MarkerAt(text, at, length) >= 0) return true;
    return false;
  }

  // `text` with every marker replaced by its field's value.
  std::string ReplaceMarkers(std::string_view text) const {
    std::string out;
    for (size_t at = 0; at < text.size();) {
      size_t length = 0;
      if (int field = MarkerAt(text, at, length); field >= 0) {
        out += values_[field].second;
        at += length;
      } else {
        out.push_back(text[at++]);
      }
    }
    return out;
  }

  // What a closed quoted run holds between its opening and closing marks (quotes or tags);
  // empty for an unclosed one, which stays as it is: the statement fails as it would have.
  std::string_view Inside(const tSqlSpan& span) const {
    const std::string_view text = Text(span);
    const size_t mark = text.front() == '$' ? text.find('$', 1) + 1 : 1;
    return span.Closed ? text.substr(mark, text.size() - 2 * mark) : std::string_view();
  }

  void Literal(const tSqlSpan& span) {
    if (!HoldsMarker(Inside(span))) {
      out_.append(Text(span));
      return;
    }
    const std::string typedAs = DropTypeKeyword();
    if (typedAs.empty()) DropIntroducer();
    if (!out_.empty() && IsSqlNameChar(out_.back())) out_.push_back(' ');
    const std::string value = ReplaceMarkers(SqlLiteralText(Text(span), dialect_));
    const std::string name = NewParameter(value);
    if (!typedAs.empty()) out_ += "CAST(:" + name + " AS " + typedAs + ")";
    else if (literals_ == tLiteralParameters::Typed) out_ += "CAST(:" + name + " AS VARCHAR(" + std::to_string(VarcharLength(value)) + "))";
    else out_ += ":" + name;
    if (span.End < sql_.size() && IsSqlNameChar(sql_[span.End])) out_.push_back(' ');
  }

  // Characters of the literal's type: those of the value (each byte is one in the code page),
  // within what a VARCHAR can hold.
  static size_t VarcharLength(const std::string& value) { return std::clamp<size_t>(value.size(), 1, 32765); }

  // A character-set introducer (_WIN1251) or the national mark (N) written against a literal
  // belongs to the literal, which a parameter now stands for.
  void DropIntroducer() {
    size_t start = out_.size();
    while (start > 0 && IsSqlNameChar(out_[start - 1])) --start;
    const std::string_view word = std::string_view(out_).substr(start);
    if (word.empty() || (start > 0 && out_[start - 1] == ':')) return;
    if (word == "N" || word == "n" || word.front() == '_') out_.erase(start);
  }

  // A typed literal (DATE '...', TIME '...', TIMESTAMP '...') takes only a quoted text after
  // its keyword: with a parameter in the literal's place the keyword goes, and the parameter is
  // cast to that type instead. The type's name, or empty when no such keyword stands there.
  std::string DropTypeKeyword() {
    size_t end = out_.size();
    while (end > 0 && IsBlank(out_[end - 1])) --end;
    size_t start = end;
    while (start > 0 && IsSqlNameChar(out_[start - 1])) --start;
    if (start > 0 && (out_[start - 1] == ':' || out_[start - 1] == '.' || out_[start - 1] == '"')) return {};
    const std::string word = AnsiUpperCase(std::string_view(out_).substr(start, end - start));
    if (word != "DATE" && word != "TIME" && word != "TIMESTAMP") return {};
    out_.erase(start);
    return word;
  }

  std::string NewParameter(const std::string& value) {
    std::string name = prefix_ + std::to_string(items_.size() + 1);
    items_.push_back(name + "=" + value);
    return name;
  }

  // One parameter for every marker of a field standing alone.
  const std::string& FieldParameter(int field) {
    std::string& name = fieldParameters_[field];
    if (name.empty()) name = NewParameter(values_[field].second);
    return name;
  }

  std::string_view sql_;
  const std::vector<std::pair<std::string, std::string>>& values_;
  tLiteralParameters literals_;
  tSqlDialect dialect_;
  std::string prefix_;
  std::unordered_map<std::string, size_t> index_;
  std::vector<std::string> fieldParameters_;
  std::vector<std::string> items_;
  std::string out_;
};

}  // namespace

tLookupMarkerRefused::tLookupMarkerRefused(tMarkerInIdentifier marker)
    : std::runtime_error("the marker (:" + marker.Field + ") stands inside the quoted identifier " + marker.Identifier +
                         ": a typed text never becomes part of a statement"),
      marker_(std::move(marker)) {}

std::vector<tMarkerInIdentifier> FindMarkersInIdentifiers(std::string_view sql, const std::vector<std::string>& fields,
                                                          tSqlDialect dialect) {
  std::vector<std::pair<std::string, std::string>> values;
  for (const std::string& field : fields) values.emplace_back(field, std::string());
  return tMarkerBinder(sql, values, tLiteralParameters::Bare, dialect).MarkersInIdentifiers();
}

tBoundLookup BindLookupMarkers(std::string_view sql, const std::vector<std::pair<std::string, std::string>>& values,
                               tLiteralParameters literals, tSqlDialect dialect) {
  return tMarkerBinder(sql, values, literals, dialect).Bind();
}

}  // namespace vindra
