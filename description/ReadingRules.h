#pragma once
// How the plug-in reads the values of the description file: one named rule for each kind of
// value. The typed description (DBTopicDescription.h) reads each key by its rule, and the key
// table (Keys.h) names the rule of each switch; the topics, the search form and the checker use
// these and nothing of their own.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/TextList.h"

namespace vindra {

// --- Switches: keys that turn something on or off ------------------------------------------------

enum class tSwitchRule {
  // On only when the text is exactly "true", letter case counting: Autorun, AutorunDep.
  ExactlyTrue,
  // On when the text is empty or "true" in any letter case: AutoDropDown, StrictSelection and
  // AutoSelectFirstResult as a list field reads them.
  TrueInAnyCaseOrEmpty,
  // On when the text is empty or exactly "true": AutoSelectFirstResult as the topic reads it
  // when the first row of a lookup may become the initial value.
  ExactlyTrueOrEmpty,
  // On only when the text is exactly "1": WordWrap.
  ExactlyOne,
};

bool ReadSwitch(tSwitchRule rule, std::string_view text);

// --- Parameter fields -----------------------------------------------------------------------------

// Letters A to Z in small letters, every other character as it is: how Type and IntType are
// compared.
std::string LowerLatin(std::string_view text);

// A field type (lower-cased) that makes a list field: "strings" or "stringvalues".
bool IsListType(std::string_view typeName);
// A field type that gives a statement the text of the chosen item ("strings"); any other type
// gives its key.
bool GivesItemText(std::string_view typeName);

// CharCase: read as a whole number, 1 when it is none; 1 upper case, 2 lower case, any other
// number the text as typed.
enum class tLetterCase { Upper, Lower, AsTyped };
tLetterCase ReadLetterCase(std::string_view text);

// TopLeft: left, top and width of a field as three comma-text items. Each item is a whole
// number or nullopt, where the form takes its default.
struct tFieldPlace {
  std::vector<std::string> Items;  // the three items as written
  std::optional<int> Left, Top, Width;
};
// nullopt when the text is empty or has another number of items: the automatic layout.
std::optional<tFieldPlace> ReadFieldPlace(std::string_view text);

// One choice of a list field: its key (the code a statement gets) and its text.
struct tChoice {
  std::string Key;
  std::string Text;
  bool operator==(const tChoice&) const = default;
};
// An item key=text, split at its first "="; an item without "=" is key and text both.
tChoice ReadChoice(std::string_view item);
// List and ValueList: comma text of such items.
std::vector<tChoice> ReadChoices(std::string_view commaText);
// The rows of a lookup, one key=text line each.
std::vector<tChoice> ReadChoiceLines(const TextList& rows);

// A lookup statement that names a field, "(:param" in any letter case, is run only when a
// field it names is left, not when the topic is shown.
bool IsDeferredLookup(std::string_view sql);

// The initial value of a plain field: upper-cased (Cyrillic letters included), with its date
// or time macro applied (ApplyDateMacros).
std::string ReadPlainInitialValue(std::string_view value);
// The initial value of a plain field handed down from a parent topic's row: upper-cased as a
// written one is, but data, never a macro (a row that holds ":DATE" gives ":DATE").
std::string ReadHandedDownInitialValue(std::string_view value);

// An upper-cased initial value with its date or time macro applied: ":NOW", ":DATE", ":TIMEH"
// or ":TIME" at its start, followed by an offset in days (0 when it is not a plain decimal
// number), becomes the current local date or time plus the offset in the macro's form, with
// "." and ":" as separators whatever the system's settings. Any other value stays as it is.
std::string ApplyDateMacros(const std::string& upperValue);

// --- Result and dependent topic -------------------------------------------------------------------

// A part of a DependencyParams item that is not a whole number counts as this number.
inline constexpr int kNotANumber = 666;

// One item of DependencyParams: a result column, optionally ">" and a parameter of the
// dependent topic (the same number when it is left out).
struct tDependencyParam {
  std::string Item;        // as written
  std::string ColumnText;  // the part before the first ">", or the whole item
  std::string ParamText;   // the part after it, or the whole item
  std::optional<int> Column, Param;
  int ColumnNumber() const { return Column.value_or(kNotANumber); }
  int ParamNumber() const { return Param.value_or(kNotANumber); }
};
std::vector<tDependencyParam> ReadDependencyParams(std::string_view text);

// View.FilterOn: the result columns of the tree's levels; none when the text is blank.
std::vector<std::string> ReadFilterLevels(std::string_view text);

}  // namespace vindra
