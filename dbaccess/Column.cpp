#include "dbaccess/Column.h"

#include <bit>
#include <cstring>
#include <stdexcept>

#include "base/AnsiText.h"
#include "dbaccess/CellText.h"

namespace vindra {

bool IsTextType(tFieldType type) { return type == tFieldType::Text || type == tFieldType::Memo; }

const char* FieldTypeName(tFieldType type) {
  switch (type) {
    case tFieldType::Integer: return "Integer";
    case tFieldType::Decimal: return "Decimal";
    case tFieldType::Float: return "Float";
    case tFieldType::Date: return "Date";
    case tFieldType::Time: return "Time";
    case tFieldType::DateTime: return "DateTime";
    case tFieldType::Boolean: return "Boolean";
    case tFieldType::Text: return "Text";
    case tFieldType::Memo: return "Memo";
  }
  return "?";
}

void tNullMask::Append(bool isNull) {
  if (size_ % 64 == 0) words_.push_back(0);
  if (isNull) {
    words_.back() |= std::uint64_t{1} << (size_ % 64);
    any_ = true;
  }
  ++size_;
}

void tNullMask::Clear() {
  words_.clear_and_free();
  size_ = 0;
  any_ = false;
}

void tColumn::AppendNull() {
  nulls_.Append(true);
  if (IsTextType(type_)) ends_.push_back(static_cast<std::uint32_t>(arena_.size()));
  else numbers_.push_back(0);
  ++size_;
}

void tColumn::AppendNumber(std::int64_t value) {
  nulls_.Append(false);
  numbers_.push_back(value);
  ++size_;
}

void tColumn::AppendFloat(double value) { AppendNumber(std::bit_cast<std::int64_t>(value)); }

void tColumn::AppendText(std::string_view text) {
  // Offsets are 32-bit: one column's texts stay below 4 GB, far beyond what a 32-bit host holds.
  if (arena_.size() + text.size() > UINT32_MAX) throw std::length_error("the texts of one column exceed 4 GB");
  arena_.append(text.data(), text.size());
  nulls_.Append(false);
  ends_.push_back(static_cast<std::uint32_t>(arena_.size()));
  ++size_;
}

char* tColumn::BeginText(size_t maxBytes) {
  if (arena_.size() + maxBytes > UINT32_MAX) throw std::length_error("the texts of one column exceed 4 GB");
  return arena_.reserve_more(maxBytes);
}

void tColumn::EndText(size_t bytes) {
  arena_.commit(bytes);
  nulls_.Append(false);
  ends_.push_back(static_cast<std::uint32_t>(arena_.size()));
  ++size_;
}

double tColumn::Float(size_t row) const { return std::bit_cast<double>(numbers_[row]); }

std::string_view tColumn::Text(size_t row) const {
  std::uint32_t begin = row == 0 ? 0 : ends_[row - 1];
  return std::string_view(arena_.data() + begin, ends_[row] - begin);
}

void tColumn::AppendCellText(size_t row, std::string& out) const {
  if (nulls_.Test(row)) return;
  switch (type_) {
    case tFieldType::Integer: AppendIntegerText(numbers_[row], out); break;
    case tFieldType::Decimal: AppendDecimalText(numbers_[row], scale_, out); break;
    case tFieldType::Float: AppendFloatText(Float(row), out); break;
    case tFieldType::Date: AppendDateText(numbers_[row], out); break;
    case tFieldType::Time: AppendTimeText(numbers_[row], out); break;
    case tFieldType::DateTime: AppendDateTimeText(numbers_[row], out); break;
    case tFieldType::Boolean: out += numbers_[row] ? "True" : "False"; break;
    case tFieldType::Text:
    case tFieldType::Memo: out += Text(row); break;
  }
}

std::string tColumn::CellText(size_t row) const {
  std::string text;
  AppendCellText(row, text);
  return text;
}

std::string_view tColumn::CellTextView(size_t row, std::string& scratch) const {
  if (nulls_.Test(row)) return {};
  if (IsTextType(type_)) return Text(row);
  scratch.clear();
  AppendCellText(row, scratch);
  return scratch;
}

void tColumn::MarkNull(std::vector<char>& pass) const {
  for (size_t row = 0; row < size_; ++row) pass[row] = nulls_.Test(row);
}

namespace {

// Cell texts are short: an inline loop beats a library call per cell. Texts of one column
// often share their beginning, so the last byte is tried first.
bool SameBytes(const char* a, const char* b, size_t n) {
  if (n == 0) return true;
  if (a[n - 1] != b[n - 1]) return false;
  for (size_t i = 0; i + 1 < n; ++i)
    if (a[i] != b[i]) return false;
  return true;
}

// The code page's upper case as a table at hand: the scan folds every byte it compares.
struct tUpperTable {
  unsigned char upper[256];
  tUpperTable() {
    for (int c = 0; c < 256; ++c) upper[c] = static_cast<unsigned char>(AnsiUpperChar(static_cast<char>(c)));
  }
};

bool SameFoldedBytes(const unsigned char* upper, const char* cell, const char* folded, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (upper[static_cast<unsigned char>(cell[i])] != static_cast<unsigned char>(folded[i])) return false;
  return true;
}

}  // namespace

void tColumn::MarkTextSameText(std::string_view value, std::vector<char>& pass) const {
  static const tUpperTable table;
  const std::string folded = AnsiUpperCase(value);
  const char* arena = arena_.data();
  const std::uint32_t* ends = ends_.data();
  const size_t rows = size_, length = folded.size();
  char* out = pass.data();
  std::uint32_t begin = 0;
  for (size_t row = 0; row < rows; ++row) {
    std::uint32_t end = ends[row];
    out[row] = end - begin == length && SameFoldedBytes(table.upper, arena + begin, folded.data(), length);
    begin = end;
  }
  if (nulls_.Any() && length == 0)
    for (size_t row = 0; row < rows; ++row) out[row] &= !nulls_.Test(row);
}

void tColumn::MarkTextEquals(std::string_view value, std::vector<char>& pass) const {
  // Locals, so the stores into `pass` need not reload the column's members.
  const char* arena = arena_.data();
  const std::uint32_t* ends = ends_.data();
  const size_t rows = size_, length = value.size();
  const char* wanted = value.data();
  char* out = pass.data();
  const bool anyNull = nulls_.Any();
  std::uint32_t begin = 0;
  for (size_t row = 0; row < rows; ++row) {
    std::uint32_t end = ends[row];
    out[row] = end - begin == length && SameBytes(arena + begin, wanted, length);
    begin = end;
  }
  // Null cells are empty in the arena, so an empty value needs the null test as well.
  if (anyNull && length == 0)
    for (size_t row = 0; row < rows; ++row) out[row] &= !nulls_.Test(row);
}

void tColumn::MarkNumberEquals(std::int64_t value, std::vector<char>& pass) const {
  for (size_t row = 0; row < size_; ++row) pass[row] = numbers_[row] == value && !nulls_.Test(row);
}

void tColumn::Reserve(size_t rows) {
  if (IsTextType(type_)) ends_.reserve(rows);
  else numbers_.reserve(rows);
  nulls_.Reserve(rows);
}

void tColumn::ShrinkToFit() {
  numbers_.shrink_to_fit();
  arena_.shrink_to_fit();
  ends_.shrink_to_fit();
  nulls_.ShrinkToFit();
}

void tColumn::Clear() {
  size_ = 0;
  nulls_.Clear();
  numbers_.clear_and_free();
  arena_.clear_and_free();
  ends_.clear_and_free();
}

size_t tColumn::BytesHeld() const {
  return sizeof(*this) + nulls_.BytesHeld() + numbers_.capacity() * sizeof(std::int64_t) + arena_.capacity() +
         ends_.capacity() * sizeof(std::uint32_t);
}

}  // namespace vindra
