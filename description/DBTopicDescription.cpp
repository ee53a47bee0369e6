/*
 * Reads a topic section into a tDBTopicDescription and builds the client's parameters from a
 * connection section. ReadDBTopicDescription looks keys up by name, collects the numbered runs and
 * hands each parameter to ReadParam. Apart from the choices, values stay text until a method
 * interprets them.
 */
#include "description/DBTopicDescription.h"

#include "base/CommaText.h"
#include "base/IntegerText.h"

namespace vindra {

tParamKind tParamDescription::Kind() const {
  // A parameter with both List and SQL is a fixed-choice one; LookupStatement and DeferredLookup
  // then ignore its SQL.
  if (List.HasKey) return tParamKind::FixedChoices;
  if (SQL.HasKey) return tParamKind::Lookup;
  return tParamKind::Plain;
}

std::string tParamDescription::IntTypeName() const {
  std::string name = LowerLatin(IntType.Value);
  return name.empty() ? TypeName() : name;
}

std::string tDBTopicDescription::StatementText() const {
  std::string text;
  for (const tLine& line : Statement) text += line.Value + "\r\n";
  return text;
}

std::string tDBTopicDescription::ViewFieldsText() const {
  TextList fields;
  for (const tViewField& field : ViewFields) fields.SetValue(field.FieldName.Value, field.Title.Value + " ");
  return fields.CommaText();
}

namespace {

tParamDescription ReadParam(const tSection& section, int n, tLine title) {
  tParamDescription p;
  p.Number = n;
  p.Title = std::move(title);
  // Name() is built from Number, so Number has to be set first: n = 2 gives the prefix "Param2.".
  const std::string prefix = p.Name() + ".";
  auto key = [&](const char* name) { return section.Key(prefix + name); };
  p.Type = key("Type");
  p.IntType = key("IntType");
  p.AutoDropDown = key("AutoDropDown");
  p.AutoSelectFirstResult = key("AutoSelectFirstResult");
  p.StrictSelection = key("StrictSelection");
  p.TopLeft = key("TopLeft");
  p.CharCase = key("CharCase");
  p.List = key("List");
  p.SQL = key("SQL");
  p.ValueList = key("ValueList");
  p.Value = key("Value");
  // Kind() looks at List and SQL, so both must have been read by now.
  switch (p.Kind()) {
    case tParamKind::FixedChoices:
      p.Choices = ReadChoices(p.List.Value);
      p.ChoicesGiven = !p.List.Value.empty();
      break;
    case tParamKind::Lookup:
      p.Choices = ReadChoices(p.ValueList.Value);
      p.ChoicesGiven = !p.ValueList.Value.empty();
      break;
    case tParamKind::Plain: break;
  }
  return p;
}

}  // namespace

tDBTopicDescription ReadDBTopicDescription(tSection section) {
  tDBTopicDescription d;
  d.Title = section.Key("Title");
  d.Connect = section.Key("Connect");
  d.Autorun = section.Key("Autorun");
  d.AutorunDep = section.Key("AutorunDep");
  d.Dependency = section.Key("Dependency");
  d.DependencyParams = section.Key("DependencyParams");
  d.FilterOn = section.Key("View.FilterOn");
  d.LookupLimit = section.Key("LookupLimit");
  // A gap ends the run: with SQL1, SQL2 and SQL4 only the first two are taken.
  for (int n = 1;; ++n) {
    tLine line = section.Key("SQL" + std::to_string(n));
    if (line.Value.empty()) break;
    d.Statement.push_back(std::move(line));
  }
  for (int n = 1;; ++n) {
    const std::string prefix = "View" + std::to_string(n);
    tLine name = section.Key(prefix + ".FieldName");
    if (name.Value.empty()) break;
    d.ViewFields.push_back({std::move(name), section.Key(prefix + ".Title")});
  }
  for (int n = 1;; ++n) {
    tLine title = section.Key("Param" + std::to_string(n) + ".Title");
    if (title.Value.empty()) break;
    d.Params.push_back(ReadParam(section, n, std::move(title)));
  }
  // Moved last, since every lookup above still needs the section.
  d.Section = std::move(section);
  return d;
}

std::size_t tDBTopicDescription::LookupItemLimit() const {
  const std::optional<int> limit = ReadInteger(LookupLimit.Value);
  // The test for 1 comes before the cast, which would turn -1 into a huge limit.
  return limit && *limit >= 1 ? static_cast<std::size_t>(*limit) : kDefaultLookupLimit;
}

const tLine* IBDatabaseLine(const tSection& connection) { return connection.Find("Database"); }

std::string IBDatabaseName(const tSection& connection) { return connection.Value("Database"); }

std::string IBConnectionParams(const tSection& connection) {
  // Compared by address below, so a second Database line still counts as a parameter, and a null
  // pointer leaves no line out.
  const tLine* database = IBDatabaseLine(connection);
  std::vector<std::string> params;
  for (const tLine& line : connection.Lines)
    if (&line != database) params.push_back(line.Text);
  return JoinCommaText(params);
}

std::string ADOConnectionString(const tSection& connection) {
  std::string text;
  for (const tLine& line : connection.Lines) {
    // Lines "A=1;" and "B=2" give "A=1;B=2". The test for empty text comes first because back()
    // needs a character.
    if (!text.empty() && text.back() != ';') text += ';';
    text += line.Text;
  }
  return text;
}

}  // namespace vindra
