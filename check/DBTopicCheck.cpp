// Database topics: the connection, the numbered keys and the gaps that hide them, the markers
// in the statements, the parameter fields' keys, the dependent topic and its chain.
#include <algorithm>
#include <map>
#include <set>

#include "base/AnsiText.h"
#include "base/CommaText.h"
#include "base/TextList.h"
#include "description/Keys.h"
#include "check/DescriptionContext.h"
#include "db/vdrDBTopic.h"
#include "dbaccess/AdoConnectionString.h"
#include "dbaccess/SqlParameters.h"
#include "search/vdrLookupStatement.h"

namespace vindra::check {
namespace {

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
  tTopicCheck(tDescription& d, const tSection& s) : d_(d), s_(s), t_(d.DBDescription(s)) {}

  void Run() {
    CheckConnect();
    statementEnd_ = CheckFamily(kStatement, t_.Statement.size());
    if (statementEnd_ == 1)
      Error(s_.Find("SQL1"),
            s_.Find("SQL1") ? "SQL1 is empty: the topic opens no page" : "no SQL1: the topic opens no page");
    CheckFamily(kColumns, t_.ViewFields.size());
    CheckFamily(kFields, t_.Params.size());
    fields_ = static_cast<int>(t_.Params.size());
    CheckStatementMarkers();
    CheckNamedParameters();
    for (const tParamDescription& param : t_.Params) CheckField(param);
    CheckLayout();
    CheckSwitch(t_.Autorun, "Autorun");
    CheckSwitch(t_.AutorunDep, "AutorunDep");
    CheckFilterOn();
    CheckDependency();
    CheckLookupLimit();
  }

 private:
  void Error(const tLine* line, std::string message) {
    d_.Report().Error(line ? line->Number : s_.Header, s_.Name, std::move(message));
  }
  void Warning(const tLine* line, std::string message) {
    d_.Report().Warning(line ? line->Number : s_.Header, s_.Name, std::move(message));
  }

  // The line a key stands on, or null when the section does not have it.
  static const tLine* Written(const tLine& line) { return line.HasKey ? &line : nullptr; }

  void CheckConnect() {
    const tLine* connect = Written(t_.Connect);
    if (!connect || connect->Value.empty())
      Error(connect, "no Connect: the topic has no connection to search in");
    else if (!d_.Find(connect->Value))
      Error(connect, "Connect names " + Quoted(connect->Value) + ", which is no section of the file");
  }

  // Reports the members that the first gap hides (the family has `count` members as the topic
  // reads it); returns the number at which the family ends.
  int CheckFamily(const tFamily& family, size_t count) {
    auto endingKey = [&](int n) { return family.Prefix + std::to_string(n) + family.EndingSuffix; };
    const int end = static_cast<int>(count) + 1;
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
    for (const tLine& line : t_.Statement) lines.push_back(&line);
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
    const std::string statement = tDBSearchTopic::PrepareSQL(t_.StatementText(), values.CommaText());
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
    return SqlDialectOfConnectionString(ADOConnectionString(*connection));
  }

  void CheckField(const tParamDescription& p) {
    const std::string field = p.Name();
    const tLine* list = Written(p.List);
    const tLine* sql = Written(p.SQL);
    const tLine* valueList = Written(p.ValueList);
    if (list && sql) Warning(sql, "the statement is never run: " + field + ".List gives the choices");
    if (valueList && !sql) Warning(valueList, field + ".ValueList is read only beside " + field + ".SQL");
    if (p.Kind() == tParamKind::Lookup) CheckListMarkers(*sql);
    if (const tLine* charCase = Written(p.CharCase); charCase && !charCase->Value.empty() && !ReadInteger(charCase->Value))
      Warning(charCase, Quoted(charCase->Value) + " is not a number: the field turns its text to upper case");
    CheckType(Written(p.Type));
    CheckType(Written(p.IntType));
    CheckSwitch(p.AutoDropDown, "AutoDropDown");
    CheckSwitch(p.AutoSelectFirstResult, "AutoSelectFirstResult");
    CheckSwitch(p.StrictSelection, "StrictSelection");
    // The field reads the switch in any letter case, the topic's initial value only in small
    // letters.
    if (p.Kind() == tParamKind::Lookup && p.AutoSelectFirstResultOn() && !p.FirstRowIsInitialValue())
      Warning(&p.AutoSelectFirstResult, Quoted(p.AutoSelectFirstResult.Value) +
                                            ": the first row is not the initial value (that takes 'true' in small letters)");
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
    CheckMarkersInIdentifiers(sql);
  }

  // The form binds a field's value as data and refuses a statement with a marker inside a
  // quoted identifier: a name cannot be a parameter. Fields count as the form counts them,
  // by their marker spelt exactly somewhere in the statement.
  void CheckMarkersInIdentifiers(const tLine& sql) {
    std::vector<std::string> fields;
    for (int k = 1; k <= fields_; ++k)
      if (sql.Value.find("(:" + ParamName(k) + ")") != std::string::npos) fields.push_back(ParamName(k));
    for (const tMarkerInIdentifier& marker : FindMarkersInIdentifiers(sql.Value, fields, Dialect()))
      Error(&sql, "the marker of " + marker.Field + " stands inside the quoted identifier " + marker.Identifier +
                      ": the list is never read (a typed text never becomes part of a statement)");
  }

  void CheckType(const tLine* type) {
    if (!type || type->Value.empty()) return;
    const std::string lower = LowerLatin(type->Value);
    if (IsListType(lower)) return;
    if (EditDistance(lower, "strings") <= 2 || EditDistance(lower, "stringvalues") <= 2)
      Warning(type, Quoted(type->Value) + " is neither 'strings' nor 'stringvalues': the field takes it for neither");
  }

  // A switch is read by the rule the key table gives it; a value that the rule reads as off
  // and that is neither empty nor "false" may have been meant to turn it on.
  void CheckSwitch(const tLine& line, const char* name) {
    if (!line.HasKey || line.Value.empty() || LowerLatin(line.Value) == "false") return;
    const std::optional<tSwitchRule> rule = SwitchRuleOf(tKeyPlace::DBTopic, line.Key);
    if (!rule || ReadSwitch(*rule, line.Value)) return;
    const bool onByDefault = ReadSwitch(*rule, "");
    const char* turnsOn = *rule == tSwitchRule::ExactlyTrue ? "'true' in small letters" : "true";
    Warning(&line, Quoted(line.Value) + (onByDefault ? " turns " : " leaves ") + name + " off: only " + turnsOn +
                       " turns it on");
  }

  // Coordinates place the fields only when every field has three of them; one field without
  // them puts the whole panel into the automatic layout.
  void CheckLayout() {
    const tLine* firstPlaced = nullptr;
    std::string firstUnplaced;
    bool misshapen = false;  // reported as such already
    for (const tParamDescription& p : t_.Params) {
      const tLine& topLeft = p.TopLeft;
      if (topLeft.Value.empty()) {
        if (firstUnplaced.empty()) firstUnplaced = p.Name();
        continue;
      }
      const std::optional<tFieldPlace> place = p.Place();
      if (!place) {
        Warning(&topLeft, Quoted(topLeft.Value) + " is not left,top,width: every field takes the automatic layout");
        misshapen = true;
        continue;
      }
      if (!firstPlaced) firstPlaced = &topLeft;
      const std::optional<int> numbers[] = {place->Left, place->Top, place->Width};
      const char* defaults[] = {"the left is taken as half the width", "the top is taken as 5",
                                "the width is taken as -1"};
      for (size_t i = 0; i < 3; ++i)
        if (!numbers[i]) Warning(&topLeft, Quoted(place->Items[i]) + " is not a whole number: " + defaults[i]);
    }
    if (firstPlaced && !firstUnplaced.empty() && !misshapen)
      Warning(firstPlaced, "the coordinates are ignored: " + firstUnplaced +
                               " has no TopLeft, so every field takes the automatic layout");
  }

  void CheckLookupLimit() {
    const tLine* limit = Written(t_.LookupLimit);
    if (!limit) return;
    const std::optional<int> n = ReadInteger(limit->Value);
    if (!n || *n < 1)
      Warning(limit, Quoted(limit->Value) + " is not a number of at least 1: a list takes up to " +
                         std::to_string(kDefaultLookupLimit) + " items");
  }

  void CheckFilterOn() {
    const tLine* filterOn = Written(t_.FilterOn);
    for (const std::string& level : t_.FilterLevels()) {
      bool known = std::any_of(t_.ViewFields.begin(), t_.ViewFields.end(),
                               [&](const tViewField& f) { return SameText(f.FieldName.Value, level); });
      if (!known)
        Warning(filterOn,
                Quoted(level) + " is named by no View<N>.FieldName: the tree shows only if the result has that column");
    }
  }

  void CheckDependency() {
    const tLine* dependency = Written(t_.Dependency);
    const tLine* params = Written(t_.DependencyParams);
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
    const int targetFields = static_cast<int>(d_.DBDescription(target).Params.size());
    for (const tDependencyParam& item : t_.DependencyItems()) {
      const std::string& columnText = item.ColumnText;
      const std::string& fieldText = item.ParamText;
      const std::optional<int>& column = item.Column;
      const std::optional<int>& field = item.Param;
      if (!column)
        Error(&params,
              Quoted(item.Item) + ": the column " + Quoted(columnText) + " is not a number, so nothing is handed down");
      else if (*column < 1)
        Error(&params, Quoted(item.Item) + ": columns count from 1, so nothing is handed down");
      else if (!field)
        Error(&params,
              Quoted(item.Item) + ": the field " + Quoted(fieldText) + " is not a number, so the value goes nowhere");
      else if (*field < 1 || *field > targetFields)
        Error(&params,
              Quoted(item.Item) + ": " + target.Name + " has no " + ParamName(*field) + " (" +
                  (targetFields == 0 ? std::string("it has no fields") : "it has " + std::to_string(targetFields)) +
                  "), so the value goes nowhere");
    }
  }

  tDescription& d_;
  const tSection& s_;
  const tDBTopicDescription& t_;  // the section as the topic reads it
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
  auto automatic = [&](const tSection& s) {
    const tDBTopicDescription& t = d.DBDescription(s);
    return t.SearchesWhenShown() && t.OpensASingleRecord();
  };
  auto next = [&](const tSection& s) -> const tSection* {
    const tSection* target = d.Find(d.DBDescription(s).Dependency.Value);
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
      const tLine& line = d.DBDescription(*start).Dependency;
      d.Report().Error(line.Number, start->Name,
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
