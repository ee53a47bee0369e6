#pragma once
// Small data sets for tests, written as rows of optional texts per field.
#include <optional>
#include <string>
#include <vector>

#include "dbaccess/DataSet.h"

namespace vindra::test {

using Cell = std::optional<std::string>;
inline const Cell Null = std::nullopt;

// Fills `ds` with the fields and rows; numbers and dates are given as the numbers they store.
void FillDataSet(tDataSet& ds, const std::vector<tFieldDef>& fields, const std::vector<std::vector<Cell>>& rows);

// Texts of one field over the current view, in view order; null cells read "<null>".
std::vector<std::string> ViewTexts(tDataSet& ds, const std::string& field);

}  // namespace vindra::test
