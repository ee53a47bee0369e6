#include "db/vdrDataAccess.h"

#include <cstdint>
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
// so that setting a value costs no search through the list. A name almost always has one line
// (a value set again replaces it); more come only from names that hold "=" themselves.
class tIndexedLines {
 public:
  explicit tIndexedLines(size_t expected) {
    lines_.reserve(expected);
    byName_.reserve(expected);
  }

  void Set(const std::string& name, std::string value) {
    // A name holding "=" matches no line: a line's name ends at its first "=".
    const size_t eq = name.find('=');
    std::string upper = AnsiUpperCase(eq == std::string::npos ? std::string_view(name) : std::string_view(name).substr(0, eq));
    tPlaces* same = eq == std::string::npos ? Find(upper) : nullptr;
    if (value.empty()) {
      if (same) lines_[same->PopFront()].reset();
      return;
    }
    std::string line = name + "=" + value;
    if (same) {
      lines_[same->Front()] = std::move(line);
      return;
    }
    byName_[std::move(upper)].PushBack(lines_.size());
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
  // The places of a name's lines in order; the first without an allocation of its own.
  struct tPlaces {
    static constexpr size_t kNone = SIZE_MAX;
    size_t first = kNone;
    std::vector<size_t> more;

    bool Empty() const { return first == kNone; }
    size_t Front() const { return first; }
    void PushBack(size_t place) {
      if (Empty()) first = place;
      else more.push_back(place);
    }
    size_t PopFront() {
      const size_t front = first;
      if (more.empty()) {
        first = kNone;
      } else {
        first = more.front();
        more.erase(more.begin());
      }
      return front;
    }
  };

  tPlaces* Find(const std::string& upperName) {
    auto it = byName_.find(upperName);
    return it == byName_.end() || it->second.Empty() ? nullptr : &it->second;
  }
  std::vector<std::optional<std::string>> lines_;  // a removed line leaves an empty place
  std::unordered_map<std::string, tPlaces> byName_;
};

}  // namespace

void FillLookupFromRows(tDataSet& rows, TextList& list) {
  list.Clear();
  if (rows.FieldCount() == 0) return;
  tIndexedLines lines(rows.RecordCount());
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
