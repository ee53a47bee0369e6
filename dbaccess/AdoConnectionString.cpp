#include "dbaccess/AdoConnectionString.h"

#include <algorithm>
#include <unordered_map>

#include "base/AnsiText.h"
#include "dbaccess/DataSetError.h"

namespace vindra {
namespace {

constexpr size_t npos = std::string_view::npos;
constexpr int kProgramBits = static_cast<int>(sizeof(void*) * 8);
constexpr int kOtherBits = kProgramBits == 64 ? 32 : 64;
// Values nested deeper than this (Extended Properties inside Extended Properties...) are left
// out of the log whole; no driver reads them anyway.
constexpr int kMaxLoggedNesting = 4;

bool StartsWithText(std::string_view text, std::string_view head) {
  return text.size() >= head.size() && SameText(text.substr(0, head.size()), head);
}

bool EndsWithText(std::string_view text, std::string_view tail) {
  return text.size() >= tail.size() && SameText(text.substr(text.size() - tail.size()), tail);
}

// ---------------------------------------------------------------- reading

// One part as written: [Begin, End) spans it up to the ";" that ends it.
struct tRawPart {
  size_t Begin = 0, End = 0;
  size_t Equals = npos;  // npos for a part without "="
  std::string_view Key;  // trimmed
  std::string Value;     // unquoted
  std::string_view Raw;  // the value as written, trimmed
};

// Reads the value that starts at `i`; returns the index of the ";" that ends it (or the end).
// A value in quotes or braces runs to its closing mark, a doubled mark standing for one; an
// unclosed one runs to the end of the text.
size_t ReadValue(std::string_view text, size_t i, std::string& value) {
  while (i < text.size() && IsBlank(text[i])) ++i;  // the blanks that trimming drops
  if (i < text.size() && (text[i] == '"' || text[i] == '\'' || text[i] == '{')) {
    const char close = text[i] == '{' ? '}' : text[i];
    for (++i; i < text.size(); ++i) {
      if (text[i] != close) {
        value.push_back(text[i]);
        continue;
      }
      if (i + 1 < text.size() && text[i + 1] == close) {
        value.push_back(close);
        ++i;
        continue;
      }
      ++i;
      break;
    }
    size_t end = text.find(';', i);
    return end == npos ? text.size() : end;
  }
  size_t end = text.find(';', i);
  if (end == npos) end = text.size();
  value = Trim(text.substr(i, end - i));
  return end;
}

std::vector<tRawPart> SplitParts(std::string_view text) {
  std::vector<tRawPart> parts;
  size_t i = 0;
  while (i < text.size()) {
    tRawPart part;
    part.Begin = i;
    // Whichever comes first ends the key (a scan of the whole rest for each would make a
    // string of many parts cost the square of its length).
    size_t eq = text.find_first_of("=;", i);
    if (eq == npos || text[eq] == ';') {
      part.End = eq == npos ? text.size() : eq;
      part.Raw = TrimView(text.substr(i, part.End - i));
    } else {
      part.Equals = eq;
      part.Key = TrimView(text.substr(i, eq - i));
      part.End = ReadValue(text, eq + 1, part.Value);
      part.Raw = TrimView(text.substr(eq + 1, part.End - eq - 1));
    }
    parts.push_back(std::move(part));
    i = parts.back().End + 1;
  }
  return parts;
}

// ---------------------------------------------------------------- writing

// A value written for the driver manager: in braces, "}" doubled, when it would not read back
// as it is (a leading quote too, so that the log reads the same parts).
std::string OdbcValue(std::string_view value, bool alwaysBraced = false) {
  const bool plain = value.find_first_of(";{}=") == npos &&
                     (value.empty() || (!IsBlank(value.front()) && !IsBlank(value.back()) && value.front() != '"' &&
                                        value.front() != '\''));
  if (plain && !alwaysBraced) return std::string(value);
  std::string braced = "{";
  for (char c : value) {
    braced.push_back(c);
    if (c == '}') braced.push_back('}');
  }
  return braced + "}";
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

// A text of the user's quoted in a message, cut short.
std::string Quoted(std::string_view text) {
  constexpr size_t kShown = 40;
  std::string quoted = "'";
  quoted.append(text.substr(0, kShown));
  quoted.append(text.size() > kShown ? "...'" : "'");
  return quoted;
}

// ---------------------------------------------------------------- providers

enum class tFamily { OdbcSource, SqlServer, AccessOrExcel, Oracle, Db2, MySql, PostgreSql };

struct tProviderKind {
  const char* Name;  // the version-independent name
  tFamily Family;
  bool Only32Bit = false;
  // Any text may follow a "." (IBMDADB2.<DB2 copy name>); otherwise only a version number.
  bool AnySuffix = false;
};

const tProviderKind kProviders[] = {
    {"MSDASQL", tFamily::OdbcSource},
    {"SQLOLEDB", tFamily::SqlServer},
    {"SQLNCLI", tFamily::SqlServer},
    {"SQLNCLI10", tFamily::SqlServer},
    {"SQLNCLI11", tFamily::SqlServer},
    {"MSOLEDBSQL", tFamily::SqlServer},
    {"MSOLEDBSQL19", tFamily::SqlServer},
    {"Microsoft.Jet.OLEDB", tFamily::AccessOrExcel, /*Only32Bit=*/true},
    {"Microsoft.ACE.OLEDB", tFamily::AccessOrExcel},
    {"OraOLEDB.Oracle", tFamily::Oracle},
    {"MSDAORA", tFamily::Oracle, /*Only32Bit=*/true},
    {"IBMDADB2", tFamily::Db2, false, /*AnySuffix=*/true},
    {"MySQLProv", tFamily::MySql},
    {"PostgreSQL", tFamily::PostgreSql},
    {"PostgreSQL OLE DB Provider", tFamily::PostgreSql},
    {"PGNP", tFamily::PostgreSql},
};

bool IsVersion(std::string_view text) {
  return !text.empty() && text.front() >= '0' && text.front() <= '9' &&
         text.find_first_not_of("0123456789.") == npos;
}

// The kind of provider `name` names and the text after its version-independent name ("" or
// the DB2 copy name).
const tProviderKind* FindProvider(std::string_view name, std::string& suffix) {
  for (const tProviderKind& kind : kProviders) {
    const std::string_view base = kind.Name;
    if (SameText(name, base)) return &kind;
    if (name.size() > base.size() + 1 && StartsWithText(name, base) && name[base.size()] == '.') {
      std::string_view rest = name.substr(base.size() + 1);
      if (kind.AnySuffix || IsVersion(rest)) {
        if (kind.AnySuffix) suffix = std::string(rest);
        return &kind;
      }
    }
  }
  return nullptr;
}

// A provider name fit to be repeated in a message and the log: a name, not a stray value.
bool LooksLikeName(std::string_view name) {
  return name.size() <= 64 && std::all_of(name.begin(), name.end(), [](char c) {
           return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
                  c == ' ' || c == '_' || c == '-';
         });
}

// ---------------------------------------------------------------- keys

enum class tRule {
  Rename,        // the value as it is
  YesNo,         // true/false become Yes/No; other values as they are
  Trusted,       // SSPI and true become Yes, false No
  HeaderRow,     // Yes/No become 1/0
  LoginTimeout,  // not a part of the string: the login timeout
  Dropped,
};

struct tKeyRule {
  const char* From;
  const char* To;
  tRule Rule = tRule::Rename;
};

const tKeyRule kCommonRules[] = {
    {"User ID", "UID"},
    {"Password", "PWD"},
    {"Persist Security Info", nullptr, tRule::Dropped},  // an OLE DB matter; ODBC keeps nothing
    {"Connect Timeout", nullptr, tRule::LoginTimeout},
};
const tKeyRule kOdbcSourceRules[] = {{"Data Source", "DSN"}};
const tKeyRule kSqlServerRules[] = {
    {"Data Source", "Server"},
    {"Initial Catalog", "Database"},
    {"Integrated Security", "Trusted_Connection", tRule::Trusted},
    {"Application Name", "APP"},
    {"Workstation ID", "WSID"},
    {"Use Encryption for Data", "Encrypt", tRule::YesNo},
    {"Trust Server Certificate", "TrustServerCertificate", tRule::YesNo},
    {"Current Language", "Language"},
    {"Network Library", "Network"},
    {"Network Address", "Address"},
    {"Initial File Name", "AttachDBFileName"},
    {"MARS Connection", "MARS_Connection", tRule::YesNo},
    {"Application Intent", "ApplicationIntent"},
    {"Failover Partner", "Failover_Partner"},
};
const tKeyRule kAccessRules[] = {
    {"Data Source", "DBQ"},
    {"Jet OLEDB:Database Password", "PWD"},
    {"Jet OLEDB:System Database", "SystemDB"},
};
// The parts of a workbook's Extended Properties.
const tKeyRule kExcelPropertyRules[] = {{"HDR", "FirstRowHasNames", tRule::HeaderRow}};
const tKeyRule kOracleRules[] = {{"Data Source", "DBQ"}};
const tKeyRule kDb2Rules[] = {{"Data Source", "Database"}};
// MySQL's own provider names the database with Data Source and the server with Location.
const tKeyRule kMySqlRules[] = {{"Data Source", "Database"}, {"Location", "Server"}, {"Initial Catalog", "Database"}};
// PgOleDb names the database with Location and its wait for the server with timeout; PGNP
// names the database with Initial Catalog.
const tKeyRule kPostgreSqlRules[] = {{"Data Source", "Server"},
                                     {"Location", "Database"},
                                     {"Initial Catalog", "Database"},
                                     {"timeout", nullptr, tRule::LoginTimeout}};

template <size_t N>
const tKeyRule* FindRule(const tKeyRule (&rules)[N], std::string_view key) {
  for (const tKeyRule& rule : rules)
    if (SameText(key, rule.From)) return &rule;
  return nullptr;
}

const tKeyRule* FindFamilyRule(tFamily family, std::string_view key) {
  switch (family) {
    case tFamily::OdbcSource: return FindRule(kOdbcSourceRules, key);
    case tFamily::SqlServer: return FindRule(kSqlServerRules, key);
    case tFamily::AccessOrExcel: return FindRule(kAccessRules, key);
    case tFamily::Oracle: return FindRule(kOracleRules, key);
    case tFamily::Db2: return FindRule(kDb2Rules, key);
    case tFamily::MySql: return FindRule(kMySqlRules, key);
    case tFamily::PostgreSql: return FindRule(kPostgreSqlRules, key);
  }
  return nullptr;
}

bool IsTrue(std::string_view v) { return SameText(v, "true") || SameText(v, "yes") || v == "1"; }
bool IsFalse(std::string_view v) { return SameText(v, "false") || SameText(v, "no") || v == "0"; }

std::string ValueByRule(tRule rule, const std::string& value) {
  switch (rule) {
    case tRule::YesNo: return IsTrue(value) ? "Yes" : IsFalse(value) ? "No" : value;
    case tRule::Trusted: return IsTrue(value) || SameText(value, "SSPI") ? "Yes" : IsFalse(value) ? "No" : value;
    case tRule::HeaderRow: return IsTrue(value) ? "1" : IsFalse(value) ? "0" : value;
    default: return value;
  }
}

// ---------------------------------------------------------------- drivers

// How well an installed driver serves a provider, compared element by element, higher better;
// empty when it does not serve it.
using tRank = std::vector<long>;

// The version in a driver's name: the first run of digits and dots ("ODBC Driver 18 for ...").
std::vector<long> VersionIn(std::string_view name) {
  std::vector<long> version;
  size_t i = name.find_first_of("0123456789");
  while (i < name.size() && name[i] >= '0' && name[i] <= '9') {
    long number = 0;
    for (; i < name.size() && name[i] >= '0' && name[i] <= '9'; ++i) number = std::min(number * 10 + (name[i] - '0'), 99999L);
    version.push_back(number);
    if (i + 1 < name.size() && name[i] == '.' && name[i + 1] >= '0' && name[i + 1] <= '9') ++i;
    else break;
  }
  return version;
}

tRank WithVersion(long kind, std::string_view name) {
  tRank rank{kind};
  for (long part : VersionIn(name)) rank.push_back(part);
  return rank;
}

// The file patterns a driver's name lists: "Microsoft Access Driver (*.mdb, *.accdb)".
std::vector<std::string> PatternsOf(std::string_view name) {
  std::vector<std::string> patterns;
  size_t open = name.rfind('('), close = name.rfind(')');
  if (open == npos || close == npos || close < open) return patterns;
  std::string_view list = name.substr(open + 1, close - open - 1);
  size_t i = 0;
  while (i <= list.size()) {
    size_t end = list.find_first_of(",;", i);
    if (end == npos) end = list.size();
    std::string_view pattern = TrimView(list.substr(i, end - i));
    if (!pattern.empty()) patterns.push_back(AnsiLowerCase(pattern));
    i = end + 1;
  }
  return patterns;
}

// What the driver has to serve beyond the provider's family.
struct tDriverNeed {
  tFamily Family = tFamily::OdbcSource;
  bool Workbook = false;   // Access or Excel: an Excel workbook
  std::string Extension;   // of the file named by Data Source, lower case, without the dot
  std::string Db2Copy;     // IBMDADB2.<copy>: the DB2 copy's own driver comes first
};

// psqlODBC's ANSI build has no wide texts, which the binding reads and binds throughout: with
// it every search fails ("Received an unsupported type"). It is never chosen.
bool ReadsNoWideText(std::string_view driver) { return StartsWithText(driver, "PostgreSQL ANSI"); }

tRank RankDriver(const tDriverNeed& need, std::string_view name) {
  switch (need.Family) {
    case tFamily::SqlServer:
      if (StartsWithText(name, "ODBC Driver ") && EndsWithText(name, " for SQL Server")) return WithVersion(3, name);
      if (StartsWithText(name, "SQL Server Native Client ")) return WithVersion(2, name);
      if (SameText(name, "SQL Native Client")) return {2, 9};
      if (SameText(name, "SQL Server")) return {1};
      return {};
    case tFamily::AccessOrExcel: {
      if (!StartsWithText(name, need.Workbook ? "Microsoft Excel Driver (" : "Microsoft Access Driver (")) return {};
      std::vector<std::string> patterns = PatternsOf(name);
      bool covers = need.Extension.empty() ||
                    std::find(patterns.begin(), patterns.end(), "*." + need.Extension) != patterns.end();
      if (!covers) return {};
      return {1, static_cast<long>(patterns.size())};  // the newer drivers read more kinds of file
    }
    case tFamily::Oracle:
      if (StartsWithText(name, "Oracle in ")) return WithVersion(2, name);
      if (SameText(name, "Oracle ODBC Driver")) return {1};
      return {};
    case tFamily::Db2:
      if (!StartsWithText(name, "IBM DB2 ODBC DRIVER") && !StartsWithText(name, "IBM DATA SERVER DRIVER FOR ODBC"))
        return {};
      if (!need.Db2Copy.empty() && EndsWithText(name, " - " + need.Db2Copy)) return {3};
      if (SameText(name, "IBM DB2 ODBC DRIVER")) return {2};
      return {1};
    case tFamily::MySql:
      if (StartsWithText(name, "MySQL ODBC ")) {
        tRank rank = WithVersion(2, name);
        rank.push_back(name.find("Unicode") != npos ? 1 : 0);  // the binding reads wide texts
        return rank;
      }
      // "MariaDB ODBC 3.1 Driver" as its Windows installer names it, "MariaDB Unicode" on Debian.
      if (StartsWithText(name, "MariaDB ")) return WithVersion(1, name);
      return {};
    case tFamily::PostgreSql:
      if (ReadsNoWideText(name)) return {};
      if (StartsWithText(name, "PostgreSQL Unicode")) return {2};
      if (StartsWithText(name, "PostgreSQL")) return {1};
      return {};
    case tFamily::OdbcSource: return {};
  }
  return {};
}

// The best of `names` for the need; empty when none serves it. Equal ones: the first listed.
std::string BestDriver(const tDriverNeed& need, const std::vector<std::string>& names) {
  std::string best;
  tRank bestRank;
  for (const std::string& name : names) {
    tRank rank = RankDriver(need, name);
    if (!rank.empty() && rank > bestRank) {
      best = name;
      bestRank = std::move(rank);
    }
  }
  return best;
}

// What a user would install, for the message when nothing serves.
std::vector<std::string> DriversToInstall(const tDriverNeed& need) {
  switch (need.Family) {
    case tFamily::SqlServer:
      return {"ODBC Driver 18 for SQL Server", "ODBC Driver 17 for SQL Server", "SQL Server Native Client 11.0",
              "SQL Server"};
    case tFamily::AccessOrExcel: {
      std::vector<std::string> known =
          need.Workbook ? std::vector<std::string>{"Microsoft Excel Driver (*.xls, *.xlsx, *.xlsm, *.xlsb)",
                                                   "Microsoft Excel Driver (*.xls)"}
                        : std::vector<std::string>{"Microsoft Access Driver (*.mdb, *.accdb)",
                                                   "Microsoft Access Driver (*.mdb)"};
      std::vector<std::string> serving;
      for (const std::string& name : known)
        if (!RankDriver(need, name).empty()) serving.push_back(name);
      return serving.empty() ? known : serving;
    }
    case tFamily::Oracle: return {"Oracle in <Oracle home>"};
    case tFamily::Db2: return {"IBM DB2 ODBC DRIVER", "IBM DATA SERVER DRIVER for ODBC"};
    case tFamily::MySql: return {"MySQL ODBC 8.0 Unicode Driver", "MariaDB ODBC 3.1 Driver"};
    case tFamily::PostgreSql: return {kProgramBits == 64 ? "PostgreSQL Unicode(x64)" : "PostgreSQL Unicode"};
    case tFamily::OdbcSource: return {};
  }
  return {};
}

std::string JoinQuoted(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += (text.empty() ? "'" : ", '") + name + "'";
  return text;
}

std::string DatabaseOf(const tDriverNeed& need) {
  switch (need.Family) {
    case tFamily::SqlServer: return "SQL Server";
    case tFamily::AccessOrExcel: return need.Workbook ? "Excel workbooks" : "Access databases";
    case tFamily::Oracle: return "Oracle";
    case tFamily::Db2: return "DB2";
    case tFamily::MySql: return "MySQL";
    case tFamily::PostgreSql: return "PostgreSQL";
    case tFamily::OdbcSource: break;
  }
  return "ODBC data sources";
}

std::string NoDriverMessage(const std::string& provider, const tProviderKind& kind, const tDriverNeed& need,
                            const tOdbcDriverList& drivers) {
  std::string what = DatabaseOf(need);
  if (need.Family == tFamily::AccessOrExcel && !need.Extension.empty()) what += " (." + need.Extension + ")";
  std::string message = "No ODBC driver for the provider '" + provider + "' (" + what + ") is installed for " +
                        std::to_string(kProgramBits) + "-bit programs; it would be served by " +
                        JoinQuoted(DriversToInstall(need)) + ".";
  std::vector<std::string> elsewhere;
  for (const std::string& name : drivers.OtherBitnessOnly)
    if (!RankDriver(need, name).empty()) elsewhere.push_back(name);
  if (!elsewhere.empty())
    message += " Installed for " + std::to_string(kOtherBits) + "-bit programs only: " + JoinQuoted(elsewhere) + ".";
  if (kind.Only32Bit && kProgramBits == 64)
    message += " The provider '" + provider + "' itself exists only for 32-bit programs.";
  std::vector<std::string> narrow;
  for (const std::string& name : drivers.Installed)
    if (ReadsNoWideText(name)) narrow.push_back(name);
  if (need.Family == tFamily::PostgreSql && !narrow.empty())
    message += " Installed but unable to read and bind Unicode texts: " + JoinQuoted(narrow) + ".";
  return message;
}

// ---------------------------------------------------------------- translation

// The parts written for the driver manager, each key once.
class tOdbcParts {
 public:
  // A key given again keeps its value when the two agree or one of them is empty; two
  // different values cannot both reach the driver, which would take the first one.
  void Add(const std::string& key, const std::string& value, std::string_view source) {
    auto [at, added] = index_.try_emplace(AnsiUpperCase(key), parts_.size());
    if (added) {
      parts_.push_back({key, value, std::string(source)});
      return;
    }
    tPart& part = parts_[at->second];
    if (part.Value == value || value.empty()) return;
    if (!part.Value.empty())
      throw tDbError("The connection string gives " + key + " two different values (in '" + part.Source + "' and '" +
                     std::string(source) + "')");
    part.Value = value;
  }
  const std::string* ValueOf(std::string_view key) const {
    auto at = index_.find(AnsiUpperCase(key));
    return at == index_.end() ? nullptr : &parts_[at->second].Value;
  }
  bool Has(std::string_view key) const { return ValueOf(key) != nullptr; }
  std::string Text(const std::string& driver) const {
    std::string text = driver.empty() ? "" : "Driver=" + OdbcValue(driver, true);
    for (const tPart& part : parts_) {
      if (!text.empty()) text.push_back(';');
      text += part.Key + "=" + OdbcValue(part.Value);
    }
    return text;
  }

 private:
  struct tPart {
    std::string Key, Value, Source;
  };
  std::vector<tPart> parts_;
  std::unordered_map<std::string, size_t> index_;  // upper-cased key -> its part
};

class tTranslator {
 public:
  tTranslator(const tProviderKind& kind, std::string db2Copy) : kind_(kind) {
    need_.Family = kind.Family;
    need_.Db2Copy = std::move(db2Copy);
  }

  void TranslateTop(const std::vector<tRawPart>& parts) {
    for (const tRawPart& part : parts) {
      if (part.Equals == npos || part.Key.empty() || SameText(part.Key, "Provider")) continue;
      if (SameText(part.Key, "Extended Properties")) TranslateExtended(part.Value);
      else Translate(part.Key, part.Value, FindFamilyRule(kind_.Family, part.Key));
    }
  }

  tOdbcTranslation Finish(std::string provider, const std::function<tOdbcDriverList()>& listDrivers) {
    tOdbcTranslation result;
    result.Provider = std::move(provider);
    result.LoginTimeoutSeconds = timeout_;
    // A string that names its own driver or data source keeps it.
    if (kind_.Family != tFamily::OdbcSource && !out_.Has("Driver") && !out_.Has("DSN")) {
      if (kind_.Family == tFamily::AccessOrExcel) DecideFileKind();
      tOdbcDriverList drivers = listDrivers ? listDrivers() : tOdbcDriverList{};
      result.Driver = BestDriver(need_, drivers.Installed);
      if (result.Driver.empty()) throw tDbError(NoDriverMessage(result.Provider, kind_, need_, drivers));
    }
    if (kind_.Family == tFamily::SqlServer) KeepProviderEncryption(result.Provider, result.Driver);
    const std::string* named = out_.ValueOf("Driver");
    const std::string driver = !result.Driver.empty() ? result.Driver : named ? *named : "";
    if (ReadsNoWideText(driver))
      throw tDbError("The ODBC driver '" + driver + "' reads and binds no Unicode texts and cannot be used: name '" +
                     DriversToInstall({tFamily::PostgreSql}).front() + "' instead");
    AddDriverKeys(driver);
    result.DatabaseFile = KeepSqliteFileUncreated();
    result.ConnectionString = out_.Text(result.Driver);
    return result;
  }

 private:
  void Translate(std::string_view key, const std::string& value, const tKeyRule* rule) {
    if (!rule) rule = FindRule(kCommonRules, key);
    if (!rule) return out_.Add(std::string(key), value, key);
    switch (rule->Rule) {
      case tRule::Dropped: return;
      case tRule::LoginTimeout: return SetTimeout(key, value);
      default: out_.Add(rule->To, ValueByRule(rule->Rule, value), key);
    }
  }

  // What some drivers need that their users seldom write, each added unless the string gives it.
  //  - MariaDB's driver ignores the driver manager's login timeout while the server greets it:
  //    against a server that accepts and never answers the search waited until Escape. Its own
  //    key holds.
  //  - psqlODBC reads a whole result into its own cache before the first row is handed over
  //    (780 MB for a million rows of six columns) unless it fetches through a cursor, in blocks.
  void AddDriverKeys(const std::string& driver) {
    if (StartsWithText(driver, "MariaDB ") && !out_.Has("CONN_TIMEOUT"))
      out_.Add("CONN_TIMEOUT", std::to_string(timeout_.value_or(kDefaultOdbcLoginTimeoutSeconds)), "Connect Timeout");
    if (StartsWithText(driver, "PostgreSQL")) {
      if (!out_.Has("UseDeclareFetch") && !out_.Has("B6")) out_.Add("UseDeclareFetch", "1", "UseDeclareFetch");
      if (!out_.Has("Fetch") && !out_.Has("A7")) out_.Add("Fetch", "10000", "Fetch");
    }
  }

  // The SQLite driver creates an empty database where its file is missing, and the search
  // then fails with "no such table" and leaves the file behind. A search never creates a file:
  // the driver is told not to, unless the string decides itself. Gives the file, or empty.
  std::string KeepSqliteFileUncreated() {
    const std::string* driver = out_.ValueOf("Driver");
    const std::string* file = out_.ValueOf("Database");
    if (!driver || !file || file->empty() || AnsiLowerCase(*driver).find("sqlite3") == npos) return {};
    std::string named = *file;  // adding a part moves the parts
    if (!out_.Has("NoCreat")) out_.Add("NoCreat", "1", "NoCreat");
    return named;
  }

  // Extended Properties hold parts for the driver (ODBC data sources, and what the server
  // providers take in their provider strings) or, for Access and Excel, the properties of
  // the file: its kind ("Excel 12.0 Xml") and options such as HDR.
  void TranslateExtended(std::string_view text) {
    for (const tRawPart& part : SplitParts(text)) {
      if (part.Equals == npos) {
        if (kind_.Family == tFamily::AccessOrExcel && fileKind_.empty()) fileKind_ = std::string(part.Raw);
        continue;
      }
      if (part.Key.empty()) continue;
      if (SameText(part.Key, "Provider"))
        throw tDbError("The Extended Properties of the connection string name a provider of their own");
      if (SameText(part.Key, "Extended Properties"))
        throw tDbError("The Extended Properties of the connection string hold Extended Properties of their own");
      const tKeyRule* rule =
          kind_.Family == tFamily::AccessOrExcel ? FindRule(kExcelPropertyRules, part.Key) : nullptr;
      if (rule) out_.Add(rule->To, ValueByRule(rule->Rule, part.Value), part.Key);
      else out_.Add(std::string(part.Key), part.Value, part.Key);
    }
  }

  void SetTimeout(std::string_view key, const std::string& value) {
    if (value.empty()) return;
    if (value.size() > 9 || value.find_first_not_of("0123456789") != npos) {
      // A value holding "=" may have swallowed the next parts (a ";" left out), a password too.
      std::string shown = value.find('=') == npos ? ", not " + Quoted(value) : "";
      throw tDbError(std::string(key) + " must be a whole number of seconds" + shown);
    }
    unsigned seconds = static_cast<unsigned>(std::stoul(value));
    if (timeout_ && *timeout_ != seconds)
      throw tDbError("The connection string gives two different timeouts for connecting");
    timeout_ = seconds;
  }

  // Access database or Excel workbook, from the file's kind in Extended Properties or else
  // from the extension of the file.
  void DecideFileKind() {
    if (const std::string* file = out_.ValueOf("DBQ")) {
      std::string_view path = *file;
      size_t slash = path.find_last_of("\\/"), dot = path.rfind('.');
      std::string_view extension = dot != npos && (slash == npos || dot > slash) ? path.substr(dot + 1) : "";
      // Only what can be an extension is named in a message: the value may be anything.
      const bool plausible = extension.size() <= 8 && std::all_of(extension.begin(), extension.end(), [](char c) {
                               return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
                             });
      if (plausible) need_.Extension = AnsiLowerCase(extension);
    }
    if (!fileKind_.empty()) {
      if (!StartsWithText(fileKind_, "Excel"))
        throw tDbError("Only Access databases and Excel workbooks are reached through ODBC, not " +
                       Quoted(fileKind_) + " files");
      need_.Workbook = true;
      return;
    }
    need_.Workbook = need_.Extension.size() >= 3 && need_.Extension.compare(0, 3, "xls") == 0;
  }

  // The OLE DB providers of SQL Server encrypt only when asked, except MSOLEDBSQL19; ODBC
  // Driver 18 and later encrypt unless asked not to. The provider's default is written out
  // when the two differ, so the connection is as secure as it was and reaches the same servers.
  void KeepProviderEncryption(const std::string& provider, const std::string& driver) {
    if (out_.Has("Encrypt") || driver.empty()) return;
    const bool providerEncrypts = StartsWithText(provider, "MSOLEDBSQL19");
    tRank rank = RankDriver(need_, driver);
    const bool driverEncrypts = rank.size() > 1 && rank[0] == 3 && rank[1] >= 18;
    if (providerEncrypts != driverEncrypts) out_.Add("Encrypt", providerEncrypts ? "Yes" : "No", "Provider");
  }

  const tProviderKind& kind_;
  tDriverNeed need_;
  std::string fileKind_;
  std::optional<unsigned> timeout_;
  tOdbcParts out_;
};

const tProviderKind kOdbcSource = {"MSDASQL", tFamily::OdbcSource};

// The provider the string names: the ODBC data sources' when it names none.
const tProviderKind& ProviderOf(const std::vector<tRawPart>& parts, std::string& name, std::string& suffix) {
  bool named = false;
  for (const tRawPart& part : parts) {
    if (part.Equals == npos || !SameText(part.Key, "Provider")) continue;
    std::string value = Trim(part.Value);
    if (value.empty())
      throw tDbError("The connection string names an empty provider: name one (Provider=MSDASQL for an ODBC data "
                     "source) or leave the Provider part out");
    if (named && !SameText(value, name)) throw tDbError("The connection string names two different providers");
    named = true;
    name = value;
  }
  if (!named) return kOdbcSource;
  if (!LooksLikeName(name))
    throw tDbError("The Provider part of the connection string does not hold a provider's name");
  if (const tProviderKind* kind = FindProvider(name, suffix)) return *kind;
  throw tDbError("The provider '" + name +
                 "' is not supported: ODBC data sources (Provider=MSDASQL) and the OLE DB providers of SQL "
                 "Server, Access and Excel, Oracle, DB2, MySQL and PostgreSQL can be reached");
}

// ---------------------------------------------------------------- the log

// The keys whose values tell a reader which source a string reaches and how, and hold no
// secret: ADO's and the ODBC translation's, and the common ones of the drivers it names. Any
// other key's value is masked in the log, whatever the key says of itself.
// clang-format off: grouped by what the keys say
constexpr const char* kHarmlessKeys[] = {
    // where
    "Provider",
    "Driver",
    "DSN",
    "FileDSN",
    "Data Source",
    "Server",
    "Host",
    "Location",
    "Address",
    "Network Address",
    "Port",
    "Database",
    "DB",
    "Initial Catalog",
    "DBQ",
    "Initial File Name",
    "AttachDBFileName",
    "Failover Partner",
    "Failover_Partner",
    "Jet OLEDB:System Database",
    "SystemDB",
    // who, with which rights
    "User ID",
    "UID",
    "User",
    "User Name",
    "Username",
    "Role",
    "Integrated Security",
    "Trusted_Connection",
    "Persist Security Info",
    "Mode",
    "ReadOnly",
    "Application Intent",
    "ApplicationIntent",
    // how
    "Connect Timeout",
    "Connection Timeout",
    "Login Timeout",
    "Timeout",
    "Query Timeout",
    "Command Timeout",
    "CONN_TIMEOUT",
    "UseDeclareFetch",
    "Fetch",
    "Application Name",
    "APP",
    "Workstation ID",
    "WSID",
    "Charset",
    "CharacterSet",
    "Character Set",
    "Dialect",
    "Current Language",
    "Language",
    "Network Library",
    "Network",
    "Protocol",
    "MARS Connection",
    "MARS_Connection",
    "Encrypt",
    "Use Encryption for Data",
    "TrustServerCertificate",
    "Trust Server Certificate",
    "SSLMode",
    "HDR",
    "FirstRowHasNames",
    "NoCreat",
    "StepAPI",
    "NoTXN",
    "SyncPragma",
    "JournalMode",
    "LongNames",
    "ShortNames",
    "BigInt",
    "FKSupport",
    "Option",
};
// clang-format on

bool IsHarmlessKey(std::string_view key) {
  for (const char* harmless : kHarmlessKeys)
    if (SameText(key, harmless)) return true;
  return false;
}

// A part without "=" names no key and gives no value to anyone but as the kind of a file in
// Extended Properties ("Excel 12.0 Xml"): kept there, masked elsewhere.
std::string LoggedParts(std::string_view text, int depth, bool extended) {
  std::string result;
  for (const tRawPart& part : SplitParts(text)) {
    if (part.Equals == npos) {
      if (extended) result.append(text.substr(part.Begin, part.End - part.Begin));
    } else {
      result.append(text.substr(part.Begin, part.Equals + 1 - part.Begin));
      if (SameText(part.Key, "Extended Properties")) {
        // Its parts are the driver's own; deeper than any translation reads, masked whole.
        if (depth < kMaxLoggedNesting) {
          std::string logged = LoggedParts(part.Value, depth + 1, true);
          result += logged == part.Value ? std::string(part.Raw) : DoubleQuoted(logged);
        }
      } else if (IsHarmlessKey(part.Key)) {
        // A harmless value has no "=" of its own; one that has may carry parts inside it,
        // which are masked as any others are.
        if (part.Value.find('=') == std::string::npos) {
          result.append(part.Raw);
        } else if (depth < kMaxLoggedNesting) {
          std::string logged = LoggedParts(part.Value, depth + 1, false);
          result += logged == part.Value ? std::string(part.Raw) : DoubleQuoted(logged);
        }
      }
    }
    if (part.End < text.size()) result.push_back(';');
  }
  return result;
}

}  // namespace

std::vector<tConnectionPart> ParseConnectionString(std::string_view text) {
  std::vector<tConnectionPart> parts;
  for (tRawPart& raw : SplitParts(text))
    if (raw.Equals != npos && !raw.Key.empty())
      parts.push_back({std::string(raw.Key), std::move(raw.Value), std::string(raw.Raw)});
  return parts;
}

tOdbcTranslation TranslateAdoConnectionString(std::string_view adoText,
                                              const std::function<tOdbcDriverList()>& listDrivers) {
  std::vector<tRawPart> parts = SplitParts(adoText);
  std::string provider, suffix;
  const tProviderKind& kind = ProviderOf(parts, provider, suffix);
  tTranslator translator(kind, suffix);
  translator.TranslateTop(parts);
  return translator.Finish(provider, listDrivers);
}

namespace {

tSqlDialect DialectOfDriver(std::string_view driver) {
  const std::string name = AnsiLowerCase(driver);
  for (const char* mySql : {"mysql", "mariadb", "myodbc", "maodbc"})
    if (name.find(mySql) != npos) return tSqlDialect::MySql;
  for (const char* postgreSql : {"postgres", "psqlodbc"})
    if (name.find(postgreSql) != npos) return tSqlDialect::PostgreSql;
  return tSqlDialect::Standard;
}

tSqlDialect DialectOfParts(std::string_view text, bool top) {
  for (const tRawPart& part : SplitParts(text)) {
    if (part.Equals == npos) continue;
    tSqlDialect dialect = tSqlDialect::Standard;
    std::string suffix;
    if (SameText(part.Key, "Provider")) {
      const tProviderKind* kind = FindProvider(Trim(part.Value), suffix);
      if (kind && kind->Family == tFamily::MySql) dialect = tSqlDialect::MySql;
      if (kind && kind->Family == tFamily::PostgreSql) dialect = tSqlDialect::PostgreSql;
    } else if (SameText(part.Key, "Driver")) {
      dialect = DialectOfDriver(part.Value);
    } else if (top && SameText(part.Key, "Extended Properties")) {
      dialect = DialectOfParts(part.Value, false);
    }
    if (dialect != tSqlDialect::Standard) return dialect;
  }
  return tSqlDialect::Standard;
}

}  // namespace

tSqlDialect SqlDialectOfConnectionString(std::string_view adoText) { return DialectOfParts(adoText, true); }

std::string LoggedConnectionString(std::string_view text) { return LoggedParts(text, 0, false); }

}  // namespace vindra
