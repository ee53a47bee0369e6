#include "db/vdrDataAccess.h"

#include <deque>
#include <optional>
#include <unordered_map>
#include <vector>

#include "base/AnsiText.h"
#include "base/CommaText.h"
#include "dbaccess/AdoConnectionString.h"
#include "dbaccess/FbClient.h"
#include "support/uTranslatorStrings.h"

namespace vindra {

std::string DataAccessErrorText(int code) {
  if (code == 0) return {};
  if (code == drQueryFailed) return MessageTable()[msgQueryFailed];
  if (code == drNoDataTarget) return MessageTable()[msgNoDataTarget];
  if (code == drFetchFailed) return MessageTable()[msgFetchFailed];
  if (code <= drParamsFailed && code >= drParamsFailedLast) return MessageTable()[msgParamsFailed];
  return MessageTable()[msgUnknownError];
}

std::string LoggedConnectionParams(std::string_view commaText) {
  std::vector<std::string> items = SplitCommaText(commaText);
  for (std::string& item : items) {
    size_t eq = item.find('=');
    // An item without "=" is no parameter the client is given: nothing a reader needs.
    if (eq == std::string::npos) item.clear();
    else if (!IsHarmlessParam(std::string_view(item).substr(0, eq))) item.resize(eq + 1);
  }
  return JoinCommaText(items);
}

namespace {

// The lines of a name-value list with the lines of each name (letter case ignored) at hand,
// so that setting a value costs no search through the list.
class tIndexedLines {
 public:
  void Set(const std::string& name, std::string value) {
    // A name holding "=" matches no line: a line's name ends at its first "=".
    std::deque<size_t>* same = name.find('=') == std::string::npos ? Find(AnsiUpperCase(name)) : nullptr;
    if (value.empty()) {
      if (same) {
        lines_[same->front()].reset();
        same->pop_front();
      }
      return;
    }
    std::string line = name + "=" + value;
    if (same) {
      lines_[same->front()] = std::move(line);
      return;
    }
    byName_[AnsiUpperCase(std::string_view(line).substr(0, line.find('=')))].push_back(lines_.size());
    lines_.push_back(std::move(line));
  }
  std::vector<std::string> Take() {
    std::vector<std::string> out;
    out.reserve(lines_.size());
    for (std::optional<std::string>& line : lines_)
      if (line) out.push_back(std::move(*line));
    return out;
  }

 private:
  std::deque<size_t>* Find(const std::string& upperName) {
    auto it = byName_.find(upperName);
    return it == byName_.end() || it->second.empty() ? nullptr : &it->second;
  }
  std::vector<std::optional<std::string>> lines_;  // a removed line leaves an empty place
  std::unordered_map<std::string, std::deque<size_t>> byName_;
};

}  // namespace

void FillLookupFromRows(tDataSet& rows, TextList& list) {
  list.Clear();
  if (rows.FieldCount() == 0) return;
  tIndexedLines lines;
  size_t n = 0;
  for (rows.First(); !rows.Eof(); rows.Next(), ++n) {
    if (rows.FieldCount() == 1) lines.Set(std::to_string(n), rows.Field(0).AsText());
    else lines.Set(rows.Field(0).AsText(), rows.Field(1).AsText());
  }
  list.Lines() = lines.Take();
}

std::vector<std::string> ValuesByName(const std::vector<std::string>& names, const std::string& paramValues) {
  TextList values;
  values.SetCommaText(paramValues);
  std::vector<std::string> result;
  for (const std::string& name : names) result.push_back(values.Value(name));
  return result;
}

}  // namespace vindra
