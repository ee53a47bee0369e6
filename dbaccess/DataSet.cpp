/*
 * Keeps a table of typed columns behind a view of row numbers and moves a cursor over that view. A
 * fill runs BeginFill, appends through the columns, then EndFill, which opens the data set; Adopt
 * and AppendRows take rows filled elsewhere. The active index yields order_, the filter a mark for
 * each row, and RebuildView joins the two into view_, or keeps no list when neither applies.
 * Sorting and filtering leave the stored rows in place and handle row numbers alone. Changed and
 * MovedFrom tell the observers at once or, while controls are disabled, leave a note for
 * EnableControls.
 */
#include "dbaccess/DataSet.h"

#include <algorithm>
#include <unordered_set>

#include "base/AnsiText.h"
#include "dbaccess/CellText.h"
#include "dbaccess/DataSetError.h"
#include "dbaccess/FilterExpression.h"

namespace vindra {

// ---------------------------------------------------------------- tField

tField::tField(tDataSet& owner, std::string name, tFieldType type, int scale)
    : owner_(&owner), name_(std::move(name)), column_(type, scale) {}

void tField::SetDisplayLabel(std::string label) {
  if (label == label_) return;
  label_ = std::move(label);
  owner_->Changed();
}

void tField::SetVisible(bool visible) {
  if (visible == visible_) return;
  visible_ = visible;
  owner_->Changed();
}

int tField::Index() const {
  for (size_t i = 0; i < owner_->FieldCount(); ++i)
    if (&owner_->Field(i) == this) return static_cast<int>(i);
  return -1;
}

bool tField::IsNull() const {
  // position_ is 0 in an empty view too, where no row stands behind it.
  if (owner_->RecordCount() == 0) return true;
  return column_.IsNull(owner_->CurrentRow());
}

std::string tField::AsText() const {
  if (owner_->RecordCount() == 0) return {};
  return column_.CellText(owner_->CurrentRow());
}

// ---------------------------------------------------------------- filling

tDataSet::tDataSet() = default;

tDataSet::~tDataSet() {
  Tell(&tDataSetObserver::DataSetDestroyed);
}

void tDataSet::BeginFill(const std::vector<tFieldDef>& defs) {
  Close();
  // Names in upper case, so a result of many columns is not searched once per column.
  std::unordered_set<std::string> taken;
  for (const tFieldDef& def : defs) {
    std::string name = def.Name;
    // Each try starts from def.Name, so suffixes do not pile up: ID, id, Id become ID, id_1, Id_2.
    for (int k = 1; taken.contains(AnsiUpperCase(name)); ++k) name = def.Name + "_" + std::to_string(k);
    taken.insert(AnsiUpperCase(name));
    fields_.push_back(std::make_unique<tField>(*this, std::move(name), def.Type, def.Scale));
  }
}

void tDataSet::EndFill() {
  // The first column sets the count that the others must match. On a mismatch the data set stays
  // closed, as active_ is set only after the loop.
  rowCount_ = fields_.empty() ? 0 : fields_.front()->Column().Size();
  for (auto& field : fields_) {
    if (field->Column().Size() != rowCount_) throw tDataSetError("the columns of the data set differ in length");
    field->Column().ShrinkToFit();
  }
  active_ = true;
  // Close dropped the compiled filter but kept its text and switch, so the text is compiled anew
  // against the new fields.
  if (filtered_ && !filterText_.empty()) filter_ = CompileFilter(filterText_, *this, filterOptions_);
  RebuildView();
  Changed();
}

void tDataSet::Close() {
  fields_.clear();
  rowCount_ = 0;
  active_ = false;
  indexDefs_.clear();
  indexName_.clear();
  // Swapping with an empty vector gives the memory back, which clear() would not do.
  std::vector<std::uint32_t>().swap(order_);
  filter_.reset();
  std::vector<std::uint32_t>().swap(view_);
  viewIsAllRows_ = true;
  PlaceCursor(0);
  Changed();
}

void tDataSet::Adopt(tDataSet&& filled) {
  if (&filled == this) return;
  std::vector<std::unique_ptr<tField>> taken;
  size_t rows = 0;
  const bool open = filled.active_;
  if (open) {
    // The fields are taken out before filled.Close(), which would destroy them.
    taken = std::move(filled.fields_);
    rows = filled.rowCount_;
  }
  filled.Close();
  for (auto& field : taken) field->owner_ = this;

  fields_.swap(taken);
  taken.clear();  // the rows this data set held
  rowCount_ = rows;
  active_ = open;
  // Reset one by one rather than through Close(), which would tell the observers a second time.
  indexDefs_.clear();
  indexName_.clear();
  std::vector<std::uint32_t>().swap(order_);
  filterText_.clear();
  filtered_ = false;
  filterOptions_ = 0;
  filter_.reset();
  std::vector<std::uint32_t>().swap(view_);
  viewIsAllRows_ = true;
  PlaceCursor(0);
  Changed();
}

// ---------------------------------------------------------------- fields

tField* tDataSet::FindField(std::string_view name) {
  for (auto& field : fields_)
    if (SameText(field->FieldName(), name)) return field.get();
  return nullptr;
}

const tField* tDataSet::FindField(std::string_view name) const {
  return const_cast<tDataSet*>(this)->FindField(name);
}

tField& tDataSet::FieldByName(std::string_view name) {
  if (tField* field = FindField(name)) return *field;
  throw tDataSetError("Field '" + std::string(name) + "' not found");
}

// ---------------------------------------------------------------- cursor

void tDataSet::HandOverRows(tDataSet& block) {
  std::vector<tFieldDef> defs;
  defs.reserve(fields_.size());
  for (const auto& field : fields_) defs.push_back({field->FieldName(), field->DataType(), field->Scale()});
  block.BeginFill(defs);
  // The block's columns are new and empty, so tColumn::AppendRows swaps buffers. The columns here
  // keep their type and scale and are ready for more rows.
  for (size_t i = 0; i < fields_.size(); ++i) block.fields_[i]->Column().AppendRows(std::move(fields_[i]->Column()));
  block.EndFill();
}

void tDataSet::AppendRows(tDataSet&& block) {
  if (&block == this) return;
  if (!active_) {
    Adopt(std::move(block));
    return;
  }
  if (!block.active_) return;
  // All fields are compared before a row is moved, so a mismatch even in the last field leaves
  // both data sets untouched.
  if (block.fields_.size() != fields_.size()) throw tDataSetError("the rows appended have other fields");
  for (size_t i = 0; i < fields_.size(); ++i) {
    const tField &mine = *fields_[i], &theirs = *block.fields_[i];
    if (!SameText(mine.FieldName(), theirs.FieldName()) || mine.DataType() != theirs.DataType() ||
        mine.Scale() != theirs.Scale())
      throw tDataSetError("the rows appended have other fields");
  }
  for (size_t i = 0; i < fields_.size(); ++i) fields_[i]->Column().AppendRows(std::move(block.fields_[i]->Column()));
  rowCount_ += block.rowCount_;
  block.Close();
  // indexName_ is either empty or the name of a definition in indexDefs_, so FindIndex finds one
  // here. The whole column is sorted again, old rows included.
  if (!indexName_.empty()) order_ = SortedRows(*FindIndex(indexName_));
  // Without index and filter a position is the row number itself, so it stays right. PlaceCursor
  // still clears the end mark: a cursor at position 9 of 10 records with Eof set can go on to
  // position 10 once 5 more rows arrive.
  if (!viewIsAllRows_ || !order_.empty() || filter_) RebuildView();
  else PlaceCursor(position_);
  Changed();
}

void tDataSet::ShrinkToFit() {
  for (auto& field : fields_) field->Column().ShrinkToFit();
}

size_t tDataSet::RecordCount() const { return viewIsAllRows_ ? rowCount_ : view_.size(); }

std::uint32_t tDataSet::RowAt(size_t position) const {
  return viewIsAllRows_ ? static_cast<std::uint32_t>(position) : view_[position];
}

std::uint32_t tDataSet::CurrentRow() const { return RowAt(position_); }

std::string tDataSet::CellText(std::uint32_t row, size_t field) const { return fields_[field]->Column().CellText(row); }

std::string_view tDataSet::CellTextView(std::uint32_t row, size_t field, std::string& scratch) const {
  return fields_[field]->Column().CellTextView(row, scratch);
}

// Clamps to the last record and leaves reporting to the callers: position 50 of 10 records becomes
// 9. Both marks are set for an empty view and cleared otherwise, so First must set bof_
// afterwards.
void tDataSet::PlaceCursor(size_t position) {
  size_t count = RecordCount();
  position_ = count == 0 ? 0 : std::min(position, count - 1);
  eof_ = bof_ = count == 0;
}

void tDataSet::First() {
  size_t before = position_;
  PlaceCursor(0);
  bof_ = true;
  MovedFrom(before);
}

void tDataSet::Next() {
  bof_ = false;
  if (position_ + 1 < RecordCount()) {
    ++position_;
    MovedFrom(position_ - 1);
  } else {
    // The cursor stays on the last record and only the mark is set, so a loop until Eof() visits
    // that record once and ends.
    eof_ = true;
  }
}

void tDataSet::Prior() {
  eof_ = false;
  if (position_ > 0) {
    --position_;
    MovedFrom(position_ + 1);
  } else {
    bof_ = true;
  }
}

void tDataSet::SetRecNo(size_t position) {
  size_t before = position_;
  PlaceCursor(position);
  // Unlike First, a move to position 0 does not set bof_ when there are records.
  bof_ = eof_ = RecordCount() == 0;
  MovedFrom(before);
}

// ---------------------------------------------------------------- index

const tIndexDef* tDataSet::FindIndex(std::string_view name) const {
  for (const tIndexDef& def : indexDefs_)
    if (SameText(def.Name, name)) return &def;
  return nullptr;
}

bool tDataSet::HasIndex(std::string_view name) const { return FindIndex(name) != nullptr; }

void tDataSet::AddIndex(const tIndexDef& def) {
  if (def.Name.empty() || HasIndex(def.Name)) throw tDataSetError("Index '" + def.Name + "' cannot be added");
  // SortedRows uses the result of FindField without a test, so the field must exist here. Close
  // and Adopt drop the definitions together with the fields.
  if (!FindField(def.FieldName)) throw tDataSetError("Field '" + def.FieldName + "' not found");
  indexDefs_.push_back(def);
}

void tDataSet::DeleteIndex(std::string_view name) {
  const tIndexDef* def = FindIndex(name);
  if (!def) throw tDataSetError("Index '" + std::string(name) + "' not found");
  // The active index is switched off before its definition goes, since AppendRows looks indexName_
  // up without a test.
  if (SameText(indexName_, name)) SetIndexName("");
  indexDefs_.erase(indexDefs_.begin() + (def - indexDefs_.data()));
}

void tDataSet::SetIndexName(std::string_view name) {
  if (name.empty()) {
    indexName_.clear();
    std::vector<std::uint32_t>().swap(order_);
  } else {
    const tIndexDef* def = FindIndex(name);
    if (!def) throw tDataSetError("Index '" + std::string(name) + "' not found");
    order_ = SortedRows(*def);
    indexName_ = def->Name;
  }
  RebuildView();
  Changed();
}

namespace {

// Stable order of the non-null rows by a key taken from the column; nulls come first.
template <class Key, class KeyOf>
std::vector<std::uint32_t> SortByKey(const tColumn& column, size_t rowCount, bool descending, KeyOf keyOf) {
  std::vector<std::uint32_t> rows;
  rows.reserve(rowCount);
  std::vector<std::pair<Key, std::uint32_t>> keyed;
  keyed.reserve(rowCount);
  for (std::uint32_t row = 0; row < rowCount; ++row) {
    if (column.IsNull(row)) rows.push_back(row);
    else keyed.emplace_back(keyOf(row), row);
  }
  // Descending swaps the operands instead of reversing the result, so equal keys keep their stored
  // order: keys 5, 7, 5 of rows 0 to 2 give 0, 2, 1 ascending and 1, 0, 2 descending.
  if (descending)
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return b.first < a.first; });
  else
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& entry : keyed) rows.push_back(entry.second);
  return rows;
}

// The order of a column some of whose cells are held as text: numbers by value (a decimal held
// as text because it is too wide is a number too), then the texts that are no number, by their
// bytes.
struct tMixedKey {
  bool isText = false;       // a value that is no number of the column
  std::string decimal;       // decimal columns: every number in its plain text
  double real = 0;           // float columns: the number
  std::int64_t number = 0;   // other columns: the number
  std::string_view text;

  bool operator<(const tMixedKey& other) const {
    if (isText != other.isText) return other.isText;
    if (isText) return text < other.text;
    // Both keys are numbers of the same column here. Outside decimal columns either real or number
    // is 0 on both sides, and the other one decides.
    if (!decimal.empty() || !other.decimal.empty()) return ComparePlainDecimals(decimal, other.decimal) < 0;
    return real != other.real ? real < other.real : number < other.number;
  }
};

tMixedKey MixedKeyOf(const tColumn& column, std::uint32_t row) {
  tMixedKey key;
  const bool decimal = column.Type() == tFieldType::Decimal;
  if (column.HeldAsText(row)) {
    key.text = column.Text(row);
    std::string plain;
    // Only a decimal column can read a held text as a number. In the other types a held cell is a
    // text key, which operator< puts after the numbers.
    key.isText = !decimal || !PlainDecimalText(key.text, column.Scale(), plain);
    if (!key.isText) key.decimal = std::move(plain);
  } else if (decimal) {
    AppendDecimalText(column.Number(row), column.Scale(), key.decimal);
  } else if (column.Type() == tFieldType::Float) {
    key.real = column.Float(row);
  } else {
    key.number = column.Number(row);
  }
  return key;
}

}  // namespace

std::vector<std::uint32_t> tDataSet::SortedRows(const tIndexDef& def) const {
  const tColumn& column = FindField(def.FieldName)->Column();
  // Held cells have the placeholder number 0 and would otherwise sort among the real zeros.
  if (!IsTextType(column.Type()) && column.AnyHeldAsText())
    return SortByKey<tMixedKey>(column, rowCount_, def.Descending,
                                [&column](std::uint32_t row) { return MixedKeyOf(column, row); });
  switch (column.Type()) {
    case tFieldType::Text:
    case tFieldType::Memo:
      // Byte order of the code page: letter case counts, as the order of a case-sensitive index.
      return SortByKey<std::string_view>(column, rowCount_, def.Descending,
                                         [&column](std::uint32_t row) { return column.Text(row); });
    case tFieldType::Float:
      return SortByKey<double>(column, rowCount_, def.Descending,
                               [&column](std::uint32_t row) { return column.Float(row); });
    default:
      return SortByKey<std::int64_t>(column, rowCount_, def.Descending,
                                     [&column](std::uint32_t row) { return column.Number(row); });
  }
}

// ---------------------------------------------------------------- filter

void tDataSet::SetFilter(std::string text) {
  if (filtered_ && active_) {
    // Compiled before any member changes, so a text that throws leaves the old filter at work. An
    // empty text gives no filter, and all rows show.
    auto compiled = text.empty() ? nullptr : CompileFilter(text, *this, filterOptions_);
    filter_ = std::move(compiled);
    filterText_ = std::move(text);
    RebuildView();
    Changed();
    return;
  }
  // With filtering off or the data set closed the text is only stored; SetFiltered or EndFill
  // compiles it later.
  filterText_ = std::move(text);
}

void tDataSet::SetFiltered(bool on) {
  if (on == filtered_) return;
  if (on && active_ && !filterText_.empty()) filter_ = CompileFilter(filterText_, *this, filterOptions_);
  if (!on) filter_.reset();
  filtered_ = on;
  RebuildView();
  Changed();
}

void tDataSet::SetFilterOptions(unsigned options) {
  if (options == filterOptions_) return;
  if (filtered_ && active_ && !filterText_.empty()) {
    filter_ = CompileFilter(filterText_, *this, options);
    filterOptions_ = options;
    RebuildView();
    Changed();
    return;
  }
  filterOptions_ = options;
}

std::vector<std::uint32_t> tDataSet::FilteredRows() const {
  // The marks are indexed by stored row, so they serve either order: with order_ 2, 0, 1 and rows
  // 0 and 2 passing, the result is 2, 0. filter_ must be set.
  std::vector<char> pass(rowCount_);
  filter_->Evaluate(pass);
  std::vector<std::uint32_t> rows;
  if (order_.empty()) {
    for (std::uint32_t row = 0; row < rowCount_; ++row)
      if (pass[row]) rows.push_back(row);
  } else {
    for (std::uint32_t row : order_)
      if (pass[row]) rows.push_back(row);
  }
  return rows;
}

void tDataSet::RebuildView() {
  // Keep the cursor on the same stored row when that row stays in view.
  bool hadRecord = RecordCount() > 0;
  std::uint32_t currentRow = hadRecord ? CurrentRow() : 0;
  if (order_.empty() && !filter_) {
    std::vector<std::uint32_t>().swap(view_);
    viewIsAllRows_ = true;
  } else {
    view_ = filter_ ? FilteredRows() : order_;
    view_.shrink_to_fit();
    viewIsAllRows_ = false;
  }
  // Stays 0 when the filter has dropped the current row, which puts the cursor on the first
  // record.
  size_t position = 0;
  if (hadRecord && currentRow < rowCount_) {
    if (viewIsAllRows_) position = currentRow;
    else if (auto it = std::find(view_.begin(), view_.end(), currentRow); it != view_.end())
      position = static_cast<size_t>(it - view_.begin());
  }
  PlaceCursor(position);
}

// ---------------------------------------------------------------- observers

void tDataSet::AddObserver(tDataSetObserver& observer) {
  if (std::find(observers_.begin(), observers_.end(), &observer) == observers_.end()) observers_.push_back(&observer);
}

void tDataSet::RemoveObserver(tDataSetObserver& observer) { std::erase(observers_, &observer); }

void tDataSet::DisableControls() { ++disableCount_; }

void tDataSet::EnableControls() {
  // A call without a matching suspension is ignored, and only the last of nested ones reports:
  // after two DisableControls the first EnableControls returns here.
  if (disableCount_ == 0 || --disableCount_ > 0) return;
  bool changed = changedWhileDisabled_, moved = movedWhileDisabled_;
  // Cleared before telling: an observer that suspends and resumes in turn would otherwise report
  // the same change again.
  changedWhileDisabled_ = movedWhileDisabled_ = false;
  if (changed) Tell(&tDataSetObserver::DataSetChanged);
  else if (moved) Tell(&tDataSetObserver::CurrentMoved);
}

void tDataSet::Changed() {
  if (disableCount_ > 0) changedWhileDisabled_ = true;
  else Tell(&tDataSetObserver::DataSetChanged);
}

void tDataSet::MovedFrom(size_t before) {
  if (position_ == before) return;
  if (disableCount_ > 0) movedWhileDisabled_ = true;
  else Tell(&tDataSetObserver::CurrentMoved);
}

void tDataSet::Tell(void (tDataSetObserver::*report)()) {
  if (observers_.empty()) return;  // the usual case while a fill or a lookup walks the rows
  // An observer may add or remove observers while it is told: those removed meanwhile are
  // not told any more.
  std::vector<tDataSetObserver*> told = observers_;
  // Walks the copy, as adding or removing would invalidate iterators of observers_. The pointer is
  // looked up there before it is used, so a removed observer may already be destroyed. One added
  // meanwhile hears only of later reports.
  for (tDataSetObserver* observer : told)
    if (std::find(observers_.begin(), observers_.end(), observer) != observers_.end()) (observer->*report)();
}

// Counts capacities rather than sizes, so the spare room of appended rows shows until ShrinkToFit.
size_t tDataSet::BytesHeld() const {
  size_t bytes = sizeof(*this) + order_.capacity() * sizeof(std::uint32_t) + view_.capacity() * sizeof(std::uint32_t);
  for (const auto& field : fields_) bytes += sizeof(tField) + field->Column().BytesHeld();
  return bytes;
}

}  // namespace vindra
