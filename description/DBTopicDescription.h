#pragma once
// The description of a database topic (an "IB" or "ADO" section) and of its
// connection section, read once into typed values. Each key keeps its line: the text as
// written and the line of the file it stands on (for the checker's findings; 0 when the
// section came through the engine). Each value is read by its rule (ReadingRules.h). The
// topic, its search form and the checker read the description only through this.
#include <cstddef>
#include <string>
#include <vector>

#include "description/ReadingRules.h"
#include "description/Section.h"

namespace vindra {

// A fixed-choice parameter has List (even empty), else a lookup parameter has SQL, else it is
// a plain parameter.
enum class tParamKind { FixedChoices, Lookup, Plain };

// One parameter, Param<N>.*: the keys as written and their readings.
struct tParamDescription {
  int Number = 0;  // N
  tLine Title, Type, IntType, AutoDropDown, AutoSelectFirstResult, StrictSelection, TopLeft, CharCase, List, SQL,
      ValueList, Value;
  // The choices of a list field: List for a fixed-choice parameter, ValueList for a lookup
  // parameter; the topic gives a lookup that runs when it is shown its rows instead.
  std::vector<tChoice> Choices;
  // The choices were given (their text is not empty): a list field, even with no item.
  bool ChoicesGiven = false;

  std::string Name() const { return "Param" + std::to_string(Number); }
  tParamKind Kind() const;
  // Type with the letters A to Z in small letters; IntType likewise, Type's when it is empty.
  std::string TypeName() const { return LowerLatin(Type.Value); }
  std::string IntTypeName() const;
  // The type that decides what the field gives: IntType for another field's lookup, else Type.
  std::string TypeFor(bool forLookup) const { return forLookup ? IntTypeName() : TypeName(); }
  // The field is a list field (TEditList).
  bool IsListField() const { return ChoicesGiven || IsListType(TypeName()) || IsListType(IntTypeName()); }
  bool AutoDropDownOn() const { return ReadSwitch(tSwitchRule::TrueInAnyCaseOrEmpty, AutoDropDown.Value); }
  bool StrictSelectionOn() const { return ReadSwitch(tSwitchRule::TrueInAnyCaseOrEmpty, StrictSelection.Value); }
  bool AutoSelectFirstResultOn() const {
    return ReadSwitch(tSwitchRule::TrueInAnyCaseOrEmpty, AutoSelectFirstResult.Value);
  }
  // The first row of the lookup run when the topic is shown becomes the initial value (letter
  // case counts here, unlike for the field).
  bool FirstRowIsInitialValue() const {
    return ReadSwitch(tSwitchRule::ExactlyTrueOrEmpty, AutoSelectFirstResult.Value);
  }
  tLetterCase LetterCase() const { return ReadLetterCase(CharCase.Value); }
  // Where the field stands; nullopt for the automatic layout.
  std::optional<tFieldPlace> Place() const { return ReadFieldPlace(TopLeft.Value); }
  // The lookup statement of a lookup parameter; empty for the others.
  std::string LookupStatement() const { return Kind() == tParamKind::Lookup ? SQL.Value : std::string(); }
  // A lookup that waits for a field it names to be left.
  bool DeferredLookup() const { return Kind() == tParamKind::Lookup && IsDeferredLookup(SQL.Value); }
};

// One result column given a heading: View<N>.FieldName and View<N>.Title.
struct tViewField {
  tLine FieldName, Title;
};

struct tDBTopicDescription {
  tSection Section;  // the lines read
  tLine Title, Connect, Autorun, AutorunDep, Dependency, DependencyParams, FilterOn, LookupLimit;
  std::vector<tLine> Statement;           // SQL1, SQL2, ... up to the first empty one
  std::vector<tViewField> ViewFields;     // View1, View2, ... up to the first empty FieldName
  std::vector<tParamDescription> Params;  // Param1, Param2, ... up to the first empty Title

  bool SearchesWhenShown() const { return ReadSwitch(tSwitchRule::ExactlyTrue, Autorun.Value); }
  bool OpensASingleRecord() const { return ReadSwitch(tSwitchRule::ExactlyTrue, AutorunDep.Value); }
  // The statement's lines, each followed by CR LF.
  std::string StatementText() const;
  // Comma text of FieldName="Title " items (a repeated field keeps its first place and takes
  // the later title; the blank keeps an empty title in the list).
  std::string ViewFieldsText() const;
  std::vector<tDependencyParam> DependencyItems() const { return ReadDependencyParams(DependencyParams.Value); }
  std::vector<std::string> FilterLevels() const { return ReadFilterLevels(FilterOn.Value); }
  // The most items a lookup list takes: LookupLimit when it is a number of at least 1, else
  // kDefaultLookupLimit. A list that would be longer is cut, with a log record.
  std::size_t LookupItemLimit() const;
};

inline constexpr std::size_t kDefaultLookupLimit = 100000;

tDBTopicDescription ReadDBTopicDescription(tSection section);

// --- The connection section ------------------------------------------------------------

// IB: the first line whose key is Database names the database; every other line is one
// connection parameter of the client.
std::string IBDatabaseName(const tSection& connection);
const tLine* IBDatabaseLine(const tSection& connection);
std::string IBConnectionParams(const tSection& connection);  // comma text of those lines
// ADO: every line is one part of the connection string, joined by ";" (none doubled after a
// line that ends in one).
std::string ADOConnectionString(const tSection& connection);

}  // namespace vindra
