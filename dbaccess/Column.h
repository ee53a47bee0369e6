#pragma once
// The values of one field of the in-memory data set, row after row. Numbers, dates and
// Booleans live in one flat vector of 64-bit values (8 bytes a cell, no heap per cell); texts
// in one byte arena with the end offset of each cell; nulls in a bit mask. A cell of another
// type may be held as text instead: a decimal too wide for 64 bits, or a value that could not
// be read as its column's type; such cells are few and listed by row.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dbaccess/PodBuffer.h"

namespace vindra {

enum class tFieldType {
  Integer,   // whole numbers up to 64 bits
  Decimal,   // exact numbers: an integer scaled by 10^scale
  Float,     // binary floating point
  Date,      // days since 30 December 1899
  Time,      // ticks of 1/10000 s since midnight
  DateTime,  // days * ticks a day + ticks
  Boolean,
  Text,
  Memo,      // long text (text BLOBs and the like)
  Blob,      // binary values: only whether there is one is kept, shown as kBlobCellText
};

// What a non-null binary cell shows, as a grid of the desktop shows a binary field: its bytes
// are no text a user could read.
inline constexpr const char* kBlobCellText = "(BLOB)";

bool IsTextType(tFieldType type);
const char* FieldTypeName(tFieldType type);

class tNullMask {
 public:
  void Append(bool isNull);
  // Appends the bits of `other` after these.
  void AppendMask(const tNullMask& other);
  bool Test(size_t row) const { return (words_[row / 64] >> (row % 64)) & 1u; }
  bool Any() const { return any_; }
  void Clear();
  void ShrinkToFit() { words_.shrink_to_fit(); }
  void Reserve(size_t rows) { words_.reserve((rows + 63) / 64); }
  size_t BytesHeld() const { return words_.capacity() * sizeof(std::uint64_t); }

 private:
  tPodBuffer<std::uint64_t> words_;
  size_t size_ = 0;
  bool any_ = false;
};

class tColumn {
 public:
  tColumn(tFieldType type, int scale) : type_(type), scale_(scale) {}

  tFieldType Type() const { return type_; }
  int Scale() const { return scale_; }
  size_t Size() const { return size_; }

  // Appending: one call per row, of the kind the column's type stores.
  void AppendNull();
  void AppendNumber(std::int64_t value);
  void AppendFloat(double value);
  void AppendText(std::string_view text);
  // A cell of a non-text column held as the text given (see HeldAsText).
  void AppendHeldText(std::string_view text);
  // A text written straight into the arena: room for up to `maxBytes`, then the bytes used.
  char* BeginText(size_t maxBytes);
  void EndText(size_t bytes);

  bool IsNull(size_t row) const { return nulls_.Test(row); }
  std::int64_t Number(size_t row) const { return numbers_[row]; }
  double Float(size_t row) const;
  // The text of a text column's cell, or of a cell held as text.
  std::string_view Text(size_t row) const;
  // Whether a cell of a non-text column is held as text: its number is then 0 and meaningless.
  bool HeldAsText(size_t row) const;
  bool AnyHeldAsText() const { return !heldRows_.empty(); }

  // The cell as a user reads it; the empty text for null.
  void AppendCellText(size_t row, std::string& out) const;
  std::string CellText(size_t row) const;
  // The same text, for a text column without a copy (valid until the column changes); other
  // types write it into `scratch`.
  std::string_view CellTextView(size_t row, std::string& scratch) const;

  // Scans for filters: sets pass[row] to whether the row's cell is null / equals the value.
  void MarkNull(std::vector<char>& pass) const;
  void MarkTextEquals(std::string_view value, std::vector<char>& pass) const;
  // The same without regard to letter case (the code page's folding, as SameText).
  void MarkTextSameText(std::string_view value, std::vector<char>& pass) const;
  void MarkNumberEquals(std::int64_t value, std::vector<char>& pass) const;

  // Appends the rows of `other`, a column of the same type and scale, which is left empty:
  // the cells are copied a buffer at a time, or not at all when this column is empty.
  void AppendRows(tColumn&& other);

  void Reserve(size_t rows);
  void ShrinkToFit();
  void Clear();
  size_t BytesHeld() const;

 private:
  // Throws when `extra` bytes more would put a text beyond the reach of a 32-bit offset.
  void CheckArenaRoom(size_t extra) const;

  tFieldType type_;
  int scale_;
  size_t size_ = 0;
  tNullMask nulls_;
  tPodBuffer<std::int64_t> numbers_;  // numbers, dates and Booleans; bit image of a double for floats
  tPodBuffer<char> arena_;            // texts, one after another
  tPodBuffer<std::uint32_t> ends_;    // end offset of each text in the arena
  // Non-text columns: the rows held as text, ascending; their texts are in the arena, in order.
  tPodBuffer<std::uint32_t> heldRows_;
};

}  // namespace vindra
