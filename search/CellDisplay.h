#pragma once
// What a cell of a result shows the user, in the grid and on the clipboard: numbers with the
// desktop's decimal separator, dates and times of day as the desktop writes them (the
// backend's regional settings), everything else as the data set writes it. Only what the user
// reads changes: sorting and filters work on the values, and a row hands the data set's own
// texts down to a dependent topic.
#include <cstddef>
#include <string>
#include <string_view>

#include "dbaccess/Column.h"
#include "ui/Controls.h"

namespace vindra {

// The cell's text as the user reads it: a text column's own bytes without a copy (valid until
// the column changes), any other text made in `scratch`. A date the system cannot write (a
// year outside its calendar) and a time beyond a day (a duration) keep the data set's text.
std::string_view ShownCellText(const tColumn& column, size_t row, std::string& scratch);
// Numbers stand at the right of their cells, everything else at the left.
ui::Alignment ShownAlignment(tFieldType type);

}  // namespace vindra
