#include "db/vdrDataAccess.h"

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

std::string HidePasswordParams(std::string_view commaText) {
  std::vector<std::string> items = SplitCommaText(commaText);
  for (std::string& item : items) {
    size_t eq = item.find('=');
    if (eq != std::string::npos && IsPasswordParam(std::string_view(item).substr(0, eq))) item.resize(eq + 1);
  }
  return JoinCommaText(items);
}

std::string HideConnectionStringPasswords(std::string_view connectionString) {
  return HideConnectionPasswords(connectionString);
}

void FillLookupFromRows(tDataSet& rows, TextList& list) {
  if (rows.FieldCount() == 0) return;
  size_t n = 0;
  for (rows.First(); !rows.Eof(); rows.Next(), ++n) {
    if (rows.FieldCount() == 1) list.SetValue(std::to_string(n), rows.Field(0).AsText());
    else list.SetValue(rows.Field(0).AsText(), rows.Field(1).AsText());
  }
}

std::vector<std::string> ValuesByName(const std::vector<std::string>& names, const std::string& paramValues) {
  TextList values;
  values.SetCommaText(paramValues);
  std::vector<std::string> result;
  for (const std::string& name : names) result.push_back(values.Value(name));
  return result;
}

}  // namespace vindra
