#include "dbaccess/AdoConnectionString.h"

#include "base/AnsiText.h"
#include "dbaccess/DataSetError.h"

namespace vindra {
namespace {

// Reads a value starting at `i`; returns the index of the ";" that ends it (or the end).
size_t ReadValue(std::string_view text, size_t i, std::string& value) {
  while (i < text.size() && text[i] == ' ') ++i;
  if (i < text.size() && (text[i] == '"' || text[i] == '\'')) {
    char quote = text[i++];
    for (; i < text.size(); ++i) {
      if (text[i] != quote) { value.push_back(text[i]); continue; }
      if (i + 1 < text.size() && text[i + 1] == quote) { value.push_back(quote); ++i; continue; }
      ++i;
      break;
    }
    size_t end = text.find(';', i);
    return end == std::string_view::npos ? text.size() : end;
  }
  size_t end = text.find(';', i);
  if (end == std::string_view::npos) end = text.size();
  value = Trim(text.substr(i, end - i));
  return end;
}

std::string OdbcValue(const std::string& value) {
  if (value.find_first_of(";{}") == std::string::npos && (value.empty() || value.front() != ' ')) return value;
  std::string quoted = "{";
  for (char c : value) {
    quoted.push_back(c);
    if (c == '}') quoted.push_back('}');
  }
  return quoted + "}";
}

// A value in double quotes as ReadValue reads it back: a quote inside is doubled.
std::string DoubleQuoted(std::string_view value) {
  std::string quoted = "\"";
  for (char c : value) {
    quoted.push_back(c);
    if (c == '"') quoted.push_back('"');
  }
  return quoted + "\"";
}

bool IsPasswordKey(std::string_view key) { return SameText(key, "Password") || SameText(key, "Pwd"); }

}  // namespace

std::vector<tConnectionPart> ParseConnectionString(std::string_view text) {
  std::vector<tConnectionPart> parts;
  size_t i = 0;
  while (i < text.size()) {
    size_t eq = text.find('=', i);
    size_t semicolon = text.find(';', i);
    if (eq == std::string_view::npos || (semicolon != std::string_view::npos && semicolon < eq)) {
      // A part without "=" names nothing.
      if (semicolon == std::string_view::npos) break;
      i = semicolon + 1;
      continue;
    }
    tConnectionPart part;
    part.Key = Trim(text.substr(i, eq - i));
    size_t end = ReadValue(text, eq + 1, part.Value);
    part.RawValue = Trim(text.substr(eq + 1, end - eq - 1));
    if (!part.Key.empty()) parts.push_back(std::move(part));
    i = end + 1;
  }
  return parts;
}

std::string AdoToOdbcConnectionString(std::string_view adoText) {
  std::string odbc;
  auto add = [&odbc](const std::string& key, const std::string& value) {
    if (!odbc.empty()) odbc.push_back(';');
    odbc += key + "=" + OdbcValue(value);
  };
  for (const tConnectionPart& part : ParseConnectionString(adoText)) {
    const std::string& key = part.Key;
    if (SameText(key, "Provider")) {
      std::string provider = Trim(part.Value);
      if (!provider.empty() && !SameText(provider, "MSDASQL") && !SameText(provider.substr(0, 8), "MSDASQL."))
        throw tDbError("The provider '" + provider +
                       "' is not supported: only ODBC data sources (Provider=MSDASQL) can be reached");
    } else if (SameText(key, "Data Source")) {
      add("DSN", part.Value);
    } else if (SameText(key, "User ID")) {
      add("UID", part.Value);
    } else if (SameText(key, "Password")) {
      add("PWD", part.Value);
    } else if (SameText(key, "Extended Properties")) {
      if (!part.Value.empty()) {
        if (!odbc.empty()) odbc.push_back(';');
        odbc += part.Value;
      }
    } else if (!SameText(key, "Persist Security Info")) {
      add(key, part.Value);
    }
  }
  return odbc;
}

std::string HideConnectionPasswords(std::string_view text) {
  std::string result;
  size_t i = 0;
  while (i < text.size()) {
    size_t eq = text.find('=', i);
    size_t semicolon = text.find(';', i);
    if (eq == std::string_view::npos || (semicolon != std::string_view::npos && semicolon < eq)) {
      size_t end = semicolon == std::string_view::npos ? text.size() : semicolon + 1;
      result.append(text.substr(i, end - i));
      i = end;
      continue;
    }
    std::string value;
    size_t end = ReadValue(text, eq + 1, value);
    std::string_view key = TrimView(text.substr(i, eq - i));
    std::string_view raw = text.substr(eq + 1, end - eq - 1);
    result.append(text.substr(i, eq + 1 - i));
    if (IsPasswordKey(key)) {
      // the value is left out
    } else if (SameText(key, "Extended Properties") && value.find('=') != std::string::npos) {
      std::string hidden = HideConnectionPasswords(value);
      if (hidden == value) result.append(raw);
      else result += DoubleQuoted(hidden);
    } else {
      result.append(raw);
    }
    if (end < text.size()) result.push_back(';');
    i = end + 1;
  }
  return result;
}

}  // namespace vindra
