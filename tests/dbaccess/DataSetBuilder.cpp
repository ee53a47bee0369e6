/*
 * Fills a data set from rows of optional texts and reads one field back in view order.
 */
#include "tests/dbaccess/DataSetBuilder.h"

#include <cstdlib>

namespace vindra::test {

void FillDataSet(tDataSet& ds, const std::vector<tFieldDef>& fields, const std::vector<std::vector<Cell>>& rows) {
  ds.BeginFill(fields);
  for (const auto& row : rows) {
    // A row must have a cell for each field, as row[f] is not checked.
    for (size_t f = 0; f < fields.size(); ++f) {
      tColumn& column = ds.Field(f).Column();
      if (!row[f]) column.AppendNull();
      else if (IsTextType(fields[f].Type)) column.AppendText(*row[f]);
      else if (fields[f].Type == tFieldType::Float) column.AppendFloat(std::strtod(row[f]->c_str(), nullptr));
      else column.AppendNumber(std::strtoll(row[f]->c_str(), nullptr, 10));
    }
  }
  ds.EndFill();
}

std::vector<std::string> ViewTexts(tDataSet& ds, const std::string& field) {
  std::vector<std::string> texts;
  tField& f = ds.FieldByName(field);
  // Walks the data set's own cursor, which is left at Eof afterwards.
  for (ds.First(); !ds.Eof(); ds.Next()) texts.push_back(f.IsNull() ? "<null>" : f.AsText());
  return texts;
}

}  // namespace vindra::test
