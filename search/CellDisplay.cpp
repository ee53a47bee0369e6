#include "search/CellDisplay.h"

#include <cstdint>

#include "dbaccess/CellText.h"
#include "ui/Backend.h"

namespace vindra {
namespace {

std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
  const std::int64_t q = a / b;
  return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

// The data set writes a number's fraction after a full stop, and no other full stop.
void UseDecimalSeparator(std::string& number) {
  const size_t point = number.find('.');
  if (point == std::string::npos) return;
  const std::string separator = ui::CurrentBackend().DecimalSeparator();
  if (separator != ".") number.replace(point, 1, separator);
}

void AppendShownDate(std::int64_t days, std::string& out) {
  const CivilDate date = CivilFromDays(days);
  const std::string text = ui::CurrentBackend().DateText(date.year, date.month, date.day);
  if (text.empty()) AppendDateText(days, out);
  else out += text;
}

void AppendShownTime(std::int64_t ticks, std::string& out) {
  if (ticks < 0 || ticks >= kTicksPerDay) {
    AppendTimeText(ticks, out);
    return;
  }
  // Fractions of a second show as the data set shows them: not at all.
  const auto seconds = static_cast<int>(ticks / kTicksPerSecond);
  const std::string text = ui::CurrentBackend().TimeText(seconds / 3600, seconds / 60 % 60, seconds % 60);
  if (text.empty()) AppendTimeText(ticks, out);
  else out += text;
}

bool IsNumber(tFieldType type) {
  return type == tFieldType::Integer || type == tFieldType::Decimal || type == tFieldType::Float;
}

}  // namespace

std::string_view ShownCellText(const tColumn& column, size_t row, std::string& scratch) {
  if (column.IsNull(row) || IsTextType(column.Type())) return column.CellTextView(row, scratch);
  scratch.clear();
  if (column.HeldAsText(row)) {
    // A decimal too wide for 64 bits is still a number; any other text is shown as it came.
    scratch = column.Text(row);
    if (IsNumber(column.Type())) UseDecimalSeparator(scratch);
    return scratch;
  }
  switch (column.Type()) {
    case tFieldType::Decimal:
    case tFieldType::Float:
      column.AppendCellText(row, scratch);
      UseDecimalSeparator(scratch);
      break;
    case tFieldType::Date: AppendShownDate(column.Number(row), scratch); break;
    case tFieldType::Time: AppendShownTime(column.Number(row), scratch); break;
    case tFieldType::DateTime: {
      // The time is left out at midnight, as the data set leaves it out.
      const std::int64_t days = FloorDiv(column.Number(row), kTicksPerDay);
      const std::int64_t ticks = column.Number(row) - days * kTicksPerDay;
      AppendShownDate(days, scratch);
      if (ticks != 0) {
        scratch.push_back(' ');
        AppendShownTime(ticks, scratch);
      }
      break;
    }
    default: column.AppendCellText(row, scratch); break;
  }
  return scratch;
}

ui::Alignment ShownAlignment(tFieldType type) { return IsNumber(type) ? ui::Alignment::Right : ui::Alignment::Left; }

}  // namespace vindra
