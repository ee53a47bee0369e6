// Filter expressions over a small data set with a field of every type: any text either
// filters or is refused with tDataSetError (anything else escapes and is a finding); a
// filter keeps rows in their order, a condition joined with itself keeps the same rows, and
// folding letter case keeps at least the rows it kept (the language has no negation).
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "dbaccess/DataSet.h"
#include "dbaccess/DataSetError.h"
#include "dbaccess/FilterExpression.h"
#include "fuzz/FuzzCheck.h"

namespace vindra {
namespace {

struct Row {
  const char* id;
  const char* city;  // null for a null cell, here and below
  const char* town;  // Cyrillic, code page 1251
  std::int64_t amount;
  std::int64_t date;
  double ratio;
  bool flag;
};

// Every field type; cells cover null, empty, quotes and Cyrillic.
void Fill(tDataSet& ds) {
  static const Row kRows[] = {
      {"1", "Oslo", "\xCC\xEE\xF1\xEA\xE2\xE0", 12345, 45000, 0.5, true},
      {"2", "O'Hara", "\xF2\xE2\xE5\xF0\xFC", -5, 45001, -1.25, false},
      {"3", "", nullptr, 0, 0, 0.0, true},
      {"-4", nullptr, "", 700, 2, 1e20, false},
      {"5", "Bergen", "\xA8\xEB\xEA\xE0", 1, 45000, 3.0, true},
  };
  ds.BeginFill({{"ID", tFieldType::Integer},
                {"CITY", tFieldType::Text},
                {"\xC3\xCE\xD0\xCE\xC4", tFieldType::Text},
                {"AMOUNT", tFieldType::Decimal, 2},
                {"D", tFieldType::Date},
                {"RATIO", tFieldType::Float},
                {"FLAG", tFieldType::Boolean},
                {"NOTE", tFieldType::Memo}});
  for (const Row& r : kRows) {
    ds.Field(0).Column().AppendNumber(std::stoll(r.id));
    for (size_t f : {1u, 2u}) {
      const char* text = f == 1 ? r.city : r.town;
      if (text) ds.Field(f).Column().AppendText(text);
      else ds.Field(f).Column().AppendNull();
    }
    ds.Field(3).Column().AppendNumber(r.amount);
    ds.Field(4).Column().AppendNumber(r.date);
    ds.Field(5).Column().AppendFloat(r.ratio);
    ds.Field(6).Column().AppendNumber(r.flag);
    ds.Field(7).Column().AppendText(r.city ? r.city : "");
  }
  ds.EndFill();
}

// The stored rows the view shows, or nothing when the text is refused.
std::optional<std::vector<std::uint32_t>> Filtered(tDataSet& ds, const std::string& text) {
  ds.SetFiltered(false);
  ds.SetFilter(text);
  try {
    ds.SetFiltered(true);
  } catch (const tDataSetError&) {
    FUZZ_CHECK(!ds.Filtered());
    return std::nullopt;
  }
  std::vector<std::uint32_t> rows;
  for (size_t i = 0; i < ds.RecordCount(); ++i) rows.push_back(ds.RowAt(i));
  return rows;
}

}  // namespace
}  // namespace vindra

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vindra;
  static tDataSet ds;
  static const bool filled = (Fill(ds), true);
  (void)filled;

  const std::string text(fuzz::AsText(data, size));
  const auto rows = Filtered(ds, text);
  if (!rows) return 0;
  FUZZ_CHECK(rows->size() <= 5);
  for (size_t i = 1; i < rows->size(); ++i) FUZZ_CHECK((*rows)[i - 1] < (*rows)[i]);
  ds.SetFilterOptions(foCaseInsensitive);
  const auto folded = Filtered(ds, text);
  ds.SetFilterOptions(0);
  FUZZ_CHECK(folded && std::includes(folded->begin(), folded->end(), rows->begin(), rows->end()));
  // An empty text is no filter at all, and brackets around a text nested to the limit
  // would pass it: neither can be joined with itself.
  if (text.empty() || std::count(text.begin(), text.end(), '(') >= kMaxFilterNesting) return 0;
  for (const char* join : {") and (", ") OR ("}) {
    const auto twice = Filtered(ds, "(" + text + join + text + ")");
    FUZZ_CHECK(twice && *twice == *rows);
  }
  return 0;
}
