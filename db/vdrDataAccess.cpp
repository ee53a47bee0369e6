#include "db/vdrDataAccess.h"

#include <vector>

#include "base/AnsiText.h"
#include "base/CommaText.h"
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

std::string HidePasswordParams(std::string_view commaText) {
  std::vector<std::string> items = SplitCommaText(commaText);
  for (std::string& item : items) {
    size_t eq = item.find('=');
    if (eq != std::string::npos && SameText(Trim(std::string_view(item).substr(0, eq)), "password"))
      item.resize(eq + 1);
  }
  return JoinCommaText(items);
}

std::string HideConnectionStringPasswords(std::string_view connectionString) {
  std::string result;
  size_t i = 0;
  while (i <= connectionString.size()) {
    size_t end = connectionString.find(';', i);
    if (end == std::string_view::npos) end = connectionString.size();
    std::string_view part = connectionString.substr(i, end - i);
    size_t eq = part.find('=');
    std::string_view key = eq == std::string_view::npos ? part : part.substr(0, eq);
    if (eq != std::string_view::npos && (SameText(Trim(key), "Password") || SameText(Trim(key), "Pwd"))) {
      result.append(part.substr(0, eq + 1));
      // A quoted value may hold ";": skip to its closing quote.
      std::string_view value = TrimView(part.substr(eq + 1));
      if (!value.empty() && (value.front() == '"' || value.front() == '\'')) {
        size_t valueStart = static_cast<size_t>(value.data() - connectionString.data());
        size_t close = connectionString.find(value.front(), valueStart + 1);
        if (close != std::string_view::npos && close > end) {
          end = connectionString.find(';', close);
          if (end == std::string_view::npos) end = connectionString.size();
        }
      }
    } else {
      result.append(part);
    }
    if (end < connectionString.size()) result.push_back(';');
    i = end + 1;
  }
  return result;
}

void FillLookupFromRows(tDataSet& rows, TextList& list) {
  if (rows.FieldCount() == 0) return;
  size_t n = 0;
  for (rows.First(); !rows.Eof(); rows.Next(), ++n) {
    if (rows.FieldCount() == 1) list.SetValue(std::to_string(n), rows.Field(0).AsText());
    else list.SetValue(rows.Field(0).AsText(), rows.Field(1).AsText());
  }
}

}  // namespace vindra
