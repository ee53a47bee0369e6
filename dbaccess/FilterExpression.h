#pragma once
// The filter language of the in-memory data set:
//   condition := term { "or" term }
//   term      := factor { "and" factor }
//   factor    := "(" condition ")" | field "=" 'quoted text' | field "is" "NULL"
//   field     := [name in brackets] | name
// Quoted text doubles a single quote inside, a bracketed name doubles a "]" inside; keywords
// ignore letter case, field names are matched without regard to letter case. "=" compares the
// cell's text with the whole value, letter case counting unless the options say otherwise; a
// null cell equals nothing. The text is parsed once into a tree bound to the data set's
// columns, then evaluated row by row. Conditions may be joined without limit; brackets nest at
// most kMaxFilterNesting deep.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vindra {

class tDataSet;

inline constexpr int kMaxFilterNesting = 200;

// How "=" compares: foCaseInsensitive folds letter case by the code page (as SameText does).
enum tFilterOption : unsigned { foCaseInsensitive = 1 };

// Evaluated a column at a time: one tight scan per condition instead of a tree walk per row.
class tFilterNode {
 public:
  virtual ~tFilterNode() = default;
  // Sets pass[row] (for every stored row) to whether the row passes.
  virtual void Evaluate(std::vector<char>& pass) const = 0;
};

// Throws tDataSetError with the position and cause when the text does not parse or names a
// field the data set lacks.
std::unique_ptr<tFilterNode> CompileFilter(std::string_view text, const tDataSet& dataSet, unsigned options = 0);

// A field name written for a filter text: in brackets, a "]" inside doubled.
std::string FilterFieldName(std::string_view name);
// A text written as a quoted value of a filter text: in single quotes, a quote inside doubled.
std::string FilterQuotedText(std::string_view text);

}  // namespace vindra
