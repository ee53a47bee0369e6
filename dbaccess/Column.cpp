/*
 * Stores the cells of one field and turns them back into text or into filter marks. Appending adds
 * a row to the null mask and to one of two stores: an end offset into the text arena for text
 * types, a 64-bit number for the others. A cell held as text gets both: a placeholder 0 in the
 * numbers, which keeps these indexed by row, and its text in the arena, found through heldRows_.
 * AppendCellText and MarkNumberEquals therefore consult heldRows_ before a number counts. The
 * stores must grow in step, as one row number indexes them all.
 */
#include "dbaccess/Column.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <stdexcept>

#include "base/AnsiText.h"
#include "dbaccess/CellText.h"

namespace vindra {

// Decides how a column is stored: these two types keep an arena offset for each row in ends_, the
// others a number for each row.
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
    case tFieldType::Blob: return "Blob";
  }
  return "?";
}

void tNullMask::Append(bool isNull) {
  // A new word is due at rows 0, 64, 128 and so on; row 70 is bit 6 of the second word.
  if (size_ % 64 == 0) words_.push_back(0);
  if (isNull) {
    words_.back() |= std::uint64_t{1} << (size_ % 64);
    any_ = true;
  }
  ++size_;
}

void tNullMask::AppendMask(const tNullMask& other) {
  if (other.size_ == 0) return;
  const unsigned shift = size_ % 64;
  // Whole words can be copied only when the bits here end at a word boundary. The other branch
  // would then shift by 64 bits, which C++ leaves undefined.
  if (shift == 0) {
    words_.append(other.words_.data(), other.words_.size());
  } else {
    // Each word of `other` fills the free high bits of the last word and starts the next.
    for (size_t i = 0; i < other.words_.size(); ++i) {
      const std::uint64_t word = other.words_[i];
      words_.back() |= word << shift;
      words_.push_back(word >> (64 - shift));
    }
    // With 70 bits here and 10 appended, the loop leaves three words, of which (70 + 10 + 63) / 64
    // = 2 remain. Append relies on back() being the word of the last bit.
    words_.resize((size_ + other.size_ + 63) / 64);  // the last push may have added a word of no bits
  }
  size_ += other.size_;
  any_ = any_ || other.any_;
}

void tNullMask::Clear() {
  words_.clear_and_free();
  size_ = 0;
  any_ = false;
}

void tColumn::AppendNull() {
  nulls_.Append(true);
  // A null text repeats the end offset before it, so the next cell still finds its begin; a null
  // of another type takes a placeholder 0.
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

void tColumn::CheckArenaRoom(size_t extra) const {
  // Offsets are 32-bit: one column's texts stay below 4 GB, far beyond what a 32-bit host holds.
  if (arena_.size() + extra > UINT32_MAX) throw std::length_error("the texts of one column exceed 4 GB");
}

void tColumn::AppendText(std::string_view text) {
  CheckArenaRoom(text.size());
  arena_.append(text.data(), text.size());
  nulls_.Append(false);
  ends_.push_back(static_cast<std::uint32_t>(arena_.size()));
  ++size_;
}

void tColumn::AppendHeldText(std::string_view text) {
  CheckArenaRoom(text.size());
  arena_.append(text.data(), text.size());
  ends_.push_back(static_cast<std::uint32_t>(arena_.size()));
  // The row number must be noted before AppendNumber raises size_. Rows arrive in order, so
  // heldRows_ stays ascending, as the binary searches need.
  heldRows_.push_back(static_cast<std::uint32_t>(size_));
  AppendNumber(0);
}

// Only makes room: the row comes into being in EndText, which sets its null bit, end offset and
// count. The limit is checked for maxBytes, so the bytes given to EndText must not exceed it.
char* tColumn::BeginText(size_t maxBytes) {
  CheckArenaRoom(maxBytes);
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
  size_t index = row;
  if (!IsTextType(type_)) {
    // The position of a row in heldRows_ is also the position of its text: with held rows 3 and 9,
    // row 9 has index 1 and spans ends_[0] to ends_[1]. Row 5 finds 9 instead and gets an empty
    // view.
    const std::uint32_t* held = std::lower_bound(heldRows_.data(), heldRows_.data() + heldRows_.size(), row);
    if (held == heldRows_.data() + heldRows_.size() || *held != row) return {};
    index = static_cast<size_t>(held - heldRows_.data());
  }
  std::uint32_t begin = index == 0 ? 0 : ends_[index - 1];
  return std::string_view(arena_.data() + begin, ends_[index] - begin);
}

bool tColumn::HeldAsText(size_t row) const {
  return !heldRows_.empty() && std::binary_search(heldRows_.data(), heldRows_.data() + heldRows_.size(),
                                                  static_cast<std::uint32_t>(row));
}

void tColumn::AppendCellText(size_t row, std::string& out) const {
  if (nulls_.Test(row)) return;
  // Must come before the switch, which would show the placeholder 0 of a held cell.
  if (!heldRows_.empty() && HeldAsText(row)) {
    out += Text(row);
    return;
  }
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
    case tFieldType::Blob: out += kBlobCellText; break;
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
  // AppendCellText appends, so an earlier cell's text must go first. The view returned points into
  // scratch and lasts only until that string changes.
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

// For text columns only, whose ends_ has an entry for each row, with at least Size() entries in
// `pass`. A value "abc" is folded once to "ABC"; cell bytes are folded as they are compared.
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
  if (heldRows_.empty()) return;
  // A cell held as text equals what it shows, whatever its placeholder number.
  std::string shown;
  AppendIntegerText(value, shown);
  // Overwrites the mark set above: a search for 0 would otherwise match the placeholder of each
  // held cell.
  for (size_t i = 0; i < heldRows_.size(); ++i) pass[heldRows_[i]] = Text(heldRows_[i]) == shown;
}

void tColumn::AppendRows(tColumn&& other) {
  if (other.type_ != type_ || other.scale_ != scale_) throw std::invalid_argument("the rows come from another column");
  if (&other == this || other.size_ == 0) return;
  if (size_ == 0) {
    // Frees what Reserve may have set aside, so the swap leaves `other` without rows or buffers.
    // Type and scale are equal, so the swap does not alter them.
    Clear();
    std::swap(*this, other);
    return;
  }
  // Checked before anything is appended, so a throw here leaves both columns as they were.
  CheckArenaRoom(other.arena_.size());
  // Both bases are taken before the buffers grow. With 5 arena bytes and 2 rows here, an end
  // offset 3 of `other` becomes 8 and its held row 0 becomes row 2, above the rows already listed.
  const auto arenaBase = static_cast<std::uint32_t>(arena_.size());
  const auto rowBase = static_cast<std::uint32_t>(size_);
  nulls_.AppendMask(other.nulls_);
  numbers_.append(other.numbers_.data(), other.numbers_.size());
  arena_.append(other.arena_.data(), other.arena_.size());
  std::uint32_t* ends = ends_.reserve_more(other.ends_.size());
  for (size_t i = 0; i < other.ends_.size(); ++i) ends[i] = other.ends_[i] + arenaBase;
  ends_.commit(other.ends_.size());
  std::uint32_t* held = heldRows_.reserve_more(other.heldRows_.size());
  for (size_t i = 0; i < other.heldRows_.size(); ++i) held[i] = other.heldRows_[i] + rowBase;
  heldRows_.commit(other.heldRows_.size());
  size_ += other.size_;
  other.Clear();
}

void tColumn::Reserve(size_t rows) {
  if (IsTextType(type_)) ends_.reserve(rows);
  else numbers_.reserve(rows);
  nulls_.Reserve(rows);
}

void tColumn::ShrinkToFit() {
  heldRows_.shrink_to_fit();
  numbers_.shrink_to_fit();
  arena_.shrink_to_fit();
  ends_.shrink_to_fit();
  nulls_.ShrinkToFit();
}

// type_ and scale_ stay, so the column can be filled again, as happens after
// tDataSet::HandOverRows.
void tColumn::Clear() {
  size_ = 0;
  nulls_.Clear();
  numbers_.clear_and_free();
  arena_.clear_and_free();
  ends_.clear_and_free();
  heldRows_.clear_and_free();
}

size_t tColumn::BytesHeld() const {
  return sizeof(*this) + nulls_.BytesHeld() + numbers_.capacity() * sizeof(std::int64_t) + arena_.capacity() +
         (ends_.capacity() + heldRows_.capacity()) * sizeof(std::uint32_t);
}

}  // namespace vindra
