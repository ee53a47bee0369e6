// Database topics: the connection, the numbered keys and the gaps that hide them, the markers
// in the statements, the parameter fields' keys, the dependent topic and its chain.
#include <algorithm>
#include <map>
#include <set>

#include "base/AnsiText.h"
#include "base/CommaText.h"
#include "base/TextList.h"
#include "check/CheckKeys.h"
#include "check/DescriptionContext.h"
#include "db/vdrDBTopic.h"
#include "dbaccess/AdoConnectionString.h"
#include "dbaccess/SqlParameters.h"

namespace vindra::check {
namespace {

// Letters A to Z in small letters, as the topic lower-cases the field settings.
std::string LowerLatin(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

std::string FieldCount(int count) {
  if (count == 0) return "the topic has no fields";
  if (count == 1) return "the topic has Param1 only";
  return "the topic has Param1 to " + ParamName(count);
}

// A numbered key family: SQL<N>, View<N>.*, Param<N>.* - read from 1 up to the first number
// whose ending key is empty.
struct tFamily {
  const char* Prefix;
  const char* EndingSuffix;  // the key whose empty value ends the family: "" for SQL<N>
  bool Dotted;               // members are Prefix<N>.<something>
  const char* Ends;          // "the statement ends"
};

constexpr tFamily kStatement{"SQL", "", false, "the statement ends"};
constexpr tFamily kColumns{"View", ".FieldName", true, "the columns end"};
constexpr tFamily kFields{"Param", ".Title", true, "the fields end"};

// The number of a member of the family, or nullopt.
std::optional<int> MemberNumber(const tFamily& family, std::string_view key) {
  const std::string_view prefix = family.Prefix;
  if (key.size() <= prefix.size() || !SameText(key.substr(0, prefix.size()), prefix)) return std::nullopt;
  size_t end = prefix.size();
  while (end < key.size() && key[end] >= '0' && key[end] <= '9') ++end;
  const std::string_view rest = key.substr(end);
  if (family.Dotted ? rest.empty() || rest.front() != '.' : !rest.empty()) return std::nullopt;
  return NumberedKey(key.substr(0, end), prefix, "");
}

class tTopicCheck {
 public:
  tTopicCheck(tDescription& d, const tSection& s) : d_(d), s_(s) {}

  void Run() {
    CheckConnect();
    statementEnd_ = CheckFamily(kStatement);
    if (statementEnd_ == 1)
      Error(s_.Find("SQL1"),
            s_.Find("SQL1") ? "SQL1 is empty: the topic opens no page" : "no SQL1: the topic opens no page");
    CheckFamily(kColumns);
    CheckFamily(kFields);
    fields_ = tDescription::ParamCount(s_);
    CheckStatementMarkers();
    CheckNamedParameters();
    for (int n = 1; n <= fields_; ++n) CheckField(n);
    CheckLayout();
    CheckSwitch("Autorun");
    CheckSwitch("AutorunDep");
    CheckFilterOn();
    CheckDependency();
  }

 private:
  void Error(const tLine* line, std::string message) {
    d_.Report().Error(line ? line->Number : s_.Header, s_.Name, std::move(message));
  }
  void Warning(const tLine* line, std::string message) {
    d_.Report().Warning(line ? line->Number : s_.Header, s_.Name, std::move(message));
  }

  void CheckConnect() {
    const tLine* connect = s_.Find("Connect");
    if (!connect || connect->Value.empty())
      Error(connect, "no Connect: the topic has no connection to search in");
    else if (!d_.Find(connect->Value))
      Error(connect, "Connect names " + Quoted(connect->Value) + ", which is no section of the file");
  }

  // Reports the members that the first gap hides; returns the number at which the family ends.
  int CheckFamily(const tFamily& family) {
    auto endingKey = [&](int n) { return family.Prefix + std::to_string(n) + family.EndingSuffix; };
    int end = 1;
    while (!s_.Value(endingKey(end)).empty()) ++end;
    std::vector<const tLine*> hidden;
    for (const tLine& line : s_.Lines) {
      if (!line.HasKey || line.Value.empty()) continue;
      std::optional<int> n = MemberNumber(family, line.Key);
      if (!n || *n < end || (*n == end && SameText(line.Key, endingKey(end)))) continue;
      // A misspelt key is reported as such, not as hidden.
      if (IsKnownKey(tKeyPlace::DBTopic, line.Key)) hidden.push_back(&line);
    }
    if (!hidden.empty()) {
      const std::string gap = endingKey(end) + (s_.Find(endingKey(end)) ? " is empty" : " is missing");
      std::string message = Quoted(hidden.front()->Key) + " is never read: " + gap + ", and " + family.Ends + " there";
      if (hidden.size() == 2) message += " (1 more line after the gap is not read either)";
      if (hidden.size() > 2)
        message += " (" + std::to_string(hidden.size() - 1) + " more lines after the gap are not read either)";
      Error(hidden.front(), std::move(message));
    }
    return end;
  }

  // The lines of the statement that the topic reads, in order.
  std::vector<const tLine*> StatementLines() const {
    std::vector<const tLine*> lines;
    for (int n = 1; n < statementEnd_; ++n) lines.push_back(s_.Find("SQL" + std::to_string(n)));
    return lines;
  }

  bool IsField(std::string_view digits) const {
    std::optional<int> n = NumberedKey("Param" + std::string(digits), "Param", "");
    return n && *n <= fields_;
  }

  // ":*Param" followed by a field's number keeps a line only while that field has a value; the
  // search reads the marker exactly so, outside quotes and comments.
  void CheckStatementMarkers() {
    static constexpr std::string_view kMarker = ":*Param";
    for (const tLine* line : StatementLines()) {
      for (const tOptionalLineMarker& marker : FindOptionalLineMarkers(line->Value)) {
        const std::string written = line->Value.substr(marker.Begin, marker.End - marker.Begin);
        const std::string digits(marker.Digits(line->Value));
        if (!marker.ExactCase)
          Error(line, Quoted(written) + " is no optional-line marker (write " + Quoted(std::string(kMarker) + digits) +
                          ": letter case counts): the line always stays, and the database gets " + Quoted(written));
        else if (digits.empty())
          Error(line, "':*Param' has no field number: the line is never in the statement");
        else if (!IsField(digits))
          Error(line,
                Quoted(written) + " names no field (" + FieldCount(fields_) + "): the line is never in the statement");
      }
    }
  }

  // Named parameters are bound by name to the fields' values; any other name is always empty.
  void CheckNamedParameters() {
    TextList values;
    for (int n = 1; n <= fields_; ++n) values.SetValue(ParamName(n), "x");
    // One line for every statement line, a dropped one empty.
    const std::string statement = tDBSearchTopic::PrepareSQL(tDescription::StatementText(s_), values.CommaText());
    const std::vector<const tLine*> lines = StatementLines();
    std::set<std::string> reported;
    for (const tNamedParameter& parameter : FindNamedParameters(statement, Dialect())) {
      const std::string name(parameter.NameIn(statement));
      std::optional<int> n = NumberedKey(name, "Param", "");
      if ((n && *n <= fields_) || !reported.insert(AnsiUpperCase(name)).second) continue;
      const size_t line = std::count(statement.begin(), statement.begin() + parameter.Begin, '\n');
      Warning(line < lines.size() ? lines[line] : s_.Find("SQL1"),
              Quoted(":" + name) + " is always bound to the empty text: no field is named " + Quoted(name) + " (" +
                  FieldCount(fields_) + ")");
    }
  }

  // How the topic's database reads its statements: an ADO topic's connection lines make its
  // connection string, as the topic joins them.
  tSqlDialect Dialect() const {
    const tSection* connection = d_.Find(s_.Value("Connect"));
    if (!connection || d_.KindOf(s_) != "ADO") return tSqlDialect::Standard;
    std::string text;
    for (const tLine& line : connection->Lines) text += line.Text + ";";
    return SqlDialectOfConnectionString(text);
  }

  void CheckField(int n) {
    const std::string field = ParamName(n);
    auto key = [&](const char* name) { return s_.Find(field + "." + name); };
    const tLine* list = key("List");
    const tLine* sql = key("SQL");
    const tLine* valueList = key("ValueList");
    if (list && sql) Warning(sql, "the statement is never run: " + field + ".List gives the choices");
    if (valueList && !sql) Warning(valueList, field + ".ValueList is read only beside " + field + ".SQL");
    if (sql && !list) CheckListMarkers(*sql);
    if (const tLine* charCase = key("CharCase"); charCase && !charCase->Value.empty() && !ReadInteger(charCase->Value))
      Warning(charCase, Quoted(charCase->Value) + " is not a number: the field turns its text to upper case");
    for (const char* type : {"Type", "IntType"}) CheckType(key(type));
    for (const char* flag : {"AutoDropDown", "AutoSelectFirstResult", "StrictSelection"}) CheckFlag(key(flag), flag);
    if (const tLine* first = key("AutoSelectFirstResult");
        first && sql && !list && first->Value != "true" && LowerLatin(first->Value) == "true")
      Warning(first,
              Quoted(first->Value) + ": the first row is not the initial value (that takes 'true' in small letters)");
  }

  // "(:Param<k>)" in a list statement makes the list follow field k: it is read again, with the
  // field's value in place of the marker, when that field is left. The topic defers a statement
  // holding "(:param" in any letter case; only the exact marker of a field ever brings it back.
  // A marker in a comment is none.
  void CheckListMarkers(const tLine& sql) {
    static constexpr std::string_view kMarker = "(:Param";
    std::string upper = AnsiUpperCase(sql.Value);
    for (const tSqlSpan& span : ScanSql(sql.Value, Dialect()))
      if (span.Kind == tSqlSpanKind::Comment) std::fill(upper.begin() + span.Begin, upper.begin() + span.End, ' ');
    bool follows = false;
    std::vector<std::string> problems;
    for (size_t at = upper.find("(:PARAM"); at != std::string::npos; at = upper.find("(:PARAM", at + 1)) {
      size_t end = at + kMarker.size();
      while (end < sql.Value.size() && sql.Value[end] >= '0' && sql.Value[end] <= '9') ++end;
      const std::string digits = sql.Value.substr(at + kMarker.size(), end - at - kMarker.size());
      const bool closed = end < sql.Value.size() && sql.Value[end] == ')';
      const std::string written = sql.Value.substr(at, end - at + (closed ? 1 : 0));
      const std::string exact = std::string(kMarker) + digits + ")";
      if (!closed || digits.empty())
        problems.push_back(Quoted(written) + " is no field marker (write " + Quoted("(:Param1)") + " and so on)");
      else if (written != exact)
        problems.push_back(Quoted(written) + " is no field marker (write " + Quoted(exact) + ": letter case counts)");
      else if (!IsField(digits))
        problems.push_back(Quoted(written) + " names no field (" + FieldCount(fields_) + ")");
      else
        follows = true;
    }
    for (const std::string& problem : problems)
      Error(&sql, problem + (follows ? ": the database gets it as written" : ": the list is never read"));
  }

  void CheckType(const tLine* type) {
    if (!type || type->Value.empty()) return;
    const std::string lower = LowerLatin(type->Value);
    if (lower == "strings" || lower == "stringvalues") return;
    if (EditDistance(lower, "strings") <= 2 || EditDistance(lower, "stringvalues") <= 2)
      Warning(type, Quoted(type->Value) + " is neither 'strings' nor 'stringvalues': the field takes it for neither");
  }

  void CheckFlag(const tLine* flag, const char* name) {
    if (!flag || flag->Value.empty()) return;
    const std::string lower = LowerLatin(flag->Value);
    if (lower != "true" && lower != "false")
      Warning(flag, Quoted(flag->Value) + " turns " + name + " off: only true turns it on");
  }

  // Coordinates place the fields only when every field has three of them; one field without
  // them puts the whole panel into the automatic layout.
  void CheckLayout() {
    const tLine* firstPlaced = nullptr;
    std::string firstUnplaced;
    bool misshapen = false;  // reported as such already
    for (int n = 1; n <= fields_; ++n) {
      const tLine* topLeft = s_.Find(ParamName(n) + ".TopLeft");
      if (!topLeft || topLeft->Value.empty()) {
        if (firstUnplaced.empty()) firstUnplaced = ParamName(n);
        continue;
      }
      std::vector<std::string> items = SplitCommaText(topLeft->Value);
      if (items.size() != 3) {
        Warning(topLeft, Quoted(topLeft->Value) + " is not left,top,width: every field takes the automatic layout");
        misshapen = true;
        continue;
      }
      if (!firstPlaced) firstPlaced = topLeft;
      const char* defaults[] = {"the left is taken as half the width", "the top is taken as 5",
                                "the width is taken as -1"};
      for (size_t i = 0; i < 3; ++i)
        if (!ReadInteger(items[i])) Warning(topLeft, Quoted(items[i]) + " is not a whole number: " + defaults[i]);
    }
    if (firstPlaced && !firstUnplaced.empty() && !misshapen)
      Warning(firstPlaced, "the coordinates are ignored: " + firstUnplaced +
                               " has no TopLeft, so every field takes the automatic layout");
  }

  void CheckSwitch(const char* key) {
    const tLine* line = s_.Find(key);
    if (!line || line->Value.empty() || line->Value == "true" || SameText(line->Value, "false")) return;
    Warning(line, Quoted(line->Value) + " leaves " + key + " off: only 'true' in small letters turns it on");
  }

  void CheckFilterOn() {
    const tLine* filterOn = s_.Find("View.FilterOn");
    if (!filterOn || Trim(filterOn->Value).empty()) return;
    std::vector<std::string> named;
    for (int n = 1;; ++n) {
      std::string field = s_.Value("View" + std::to_string(n) + ".FieldName");
      if (field.empty()) break;
      named.push_back(field);
    }
    for (const std::string& level : SplitCommaText(filterOn->Value)) {
      bool known = std::any_of(named.begin(), named.end(), [&](const std::string& f) { return SameText(f, level); });
      if (!known)
        Warning(filterOn,
                Quoted(level) + " is named by no View<N>.FieldName: the tree shows only if the result has that column");
    }
  }

  void CheckDependency() {
    const tLine* dependency = s_.Find("Dependency");
    const tLine* params = s_.Find("DependencyParams");
    if (!dependency || dependency->Value.empty()) {
      if (params && !params->Value.empty()) Warning(params, "DependencyParams has no effect without Dependency");
      return;
    }
    const tSection* target = d_.Find(dependency->Value);
    if (!target) {
      Error(dependency, "Dependency names " + Quoted(dependency->Value) + ", which is no section of the file");
      return;
    }
    const std::string kind = d_.KindOf(*target);
    if (!tDescription::IsDatabaseKind(kind)) {
      Error(dependency, Quoted(dependency->Value) +
                            (kind.empty() ? std::string(" has no kind of the plug-in") : " is an " + kind + " topic") +
                            ": only IB and ADO topics open from a row");
      return;
    }
    if (params && !params->Value.empty()) CheckDependencyParams(*params, *target);
  }

  // Items: a result column, optionally ">" and the dependent topic's field; a part that is not
  // a number counts as 666, as the search form reads it.
  void CheckDependencyParams(const tLine& params, const tSection& target) {
    const int targetFields = tDescription::ParamCount(target);
    for (const std::string& item : SplitCommaText(params.Value)) {
      const size_t arrow = item.find('>');
      const std::string columnText = arrow == std::string::npos ? item : item.substr(0, arrow);
      const std::string fieldText = arrow == std::string::npos ? item : item.substr(arrow + 1);
      std::optional<int> column = ReadInteger(columnText);
      std::optional<int> field = ReadInteger(fieldText);
      if (!column)
        Error(&params,
              Quoted(item) + ": the column " + Quoted(columnText) + " is not a number, so nothing is handed down");
      else if (*column < 1)
        Error(&params, Quoted(item) + ": columns count from 1, so nothing is handed down");
      else if (!field)
        Error(&params,
              Quoted(item) + ": the field " + Quoted(fieldText) + " is not a number, so the value goes nowhere");
      else if (*field < 1 || *field > targetFields)
        Error(&params,
              Quoted(item) + ": " + target.Name + " has no " + ParamName(*field) + " (" +
                  (targetFields == 0 ? std::string("it has no fields") : "it has " + std::to_string(targetFields)) +
                  "), so the value goes nowhere");
    }
  }

  tDescription& d_;
  const tSection& s_;
  int statementEnd_ = 1;
  int fields_ = 0;
};

// A chain of dependent topics that comes back to where it started opens one page after another
// by itself when every topic on it searches at once (Autorun) and opens its dependent topic for
// a single record (AutorunDep).
void CheckAutomaticChains(tDescription& d) {
  std::vector<const tSection*> topics;
  for (const tSection* s : d.ReadSections())
    if (tDescription::IsDatabaseKind(d.KindOf(*s))) topics.push_back(s);
  auto automatic = [](const tSection& s) { return s.Value("Autorun") == "true" && s.Value("AutorunDep") == "true"; };
  auto next = [&](const tSection& s) -> const tSection* {
    const tSection* target = d.Find(s.Value("Dependency"));
    return target && tDescription::IsDatabaseKind(d.KindOf(*target)) ? target : nullptr;
  };
  std::set<const tSection*> reported;
  for (const tSection* start : topics) {
    if (reported.count(start) || !automatic(*start)) continue;
    std::vector<const tSection*> chain{start};
    for (const tSection* t = next(*start); t && automatic(*t); t = next(*t)) {
      auto seen = std::find(chain.begin(), chain.end(), t);
      if (seen == chain.end()) {
        chain.push_back(t);
        continue;
      }
      if (seen != chain.begin()) break;  // the cycle does not pass `start`; it is found from one of its own
      std::string path;
      for (const tSection* c : chain) path += c->Name + " > ";
      reported.insert(chain.begin(), chain.end());
      const tLine* line = start->Find("Dependency");
      d.Report().Error(line->Number, start->Name,
                       "Dependency leads back here (" + path + start->Name +
                           ") and every topic on the way has Autorun and AutorunDep: a search that finds one record "
                           "opens page after page, up to " +
                           std::to_string(kMaxTopicChainDepth));
      break;
    }
  }
}

}  // namespace

void CheckDatabaseTopics(tDescription& d) {
  for (const tSection* s : d.ReadSections())
    if (tDescription::IsDatabaseKind(d.KindOf(*s))) tTopicCheck(d, *s).Run();
  CheckAutomaticChains(d);
}

}  // namespace vindra::check
