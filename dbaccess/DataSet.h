#pragma once
// The in-memory data set: the rows of one result, typed by field, with a cursor over the
// current view. The view is all rows, ordered by the active index when there is one and
// reduced by the filter when filtering is on. A data set is used by one thread at a time: one
// filled on a worker is handed to the user-interface thread whole (see Adopt).
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "dbaccess/Column.h"

namespace vindra {

class tDataSet;
class tFilterNode;

// What a data-bound control hears of a data set, on the thread that changes the data set.
class tDataSetObserver {
 public:
  virtual ~tDataSetObserver() = default;
  // Rows, fields, order, filter, field labels or visibility changed; read everything again,
  // the current record included.
  virtual void DataSetChanged() = 0;
  // The cursor moved to another record; nothing else changed.
  virtual void CurrentMoved() = 0;
  // From the data set's destructor: forget it.
  virtual void DataSetDestroyed() = 0;
};

class tField {
 public:
  tField(tDataSet& owner, std::string name, tFieldType type, int scale);

  const std::string& FieldName() const { return name_; }
  // The column title; the field's name until set. Changing it or the visibility is a change
  // of the data set that its observers hear of.
  const std::string& DisplayLabel() const { return label_.empty() ? name_ : label_; }
  void SetDisplayLabel(std::string label);
  bool Visible() const { return visible_; }
  void SetVisible(bool visible);
  tFieldType DataType() const { return column_.Type(); }
  int Scale() const { return column_.Scale(); }
  int Index() const;

  // The value at the current record of the data set.
  bool IsNull() const;
  std::string AsText() const;

  tColumn& Column() { return column_; }
  const tColumn& Column() const { return column_; }

 private:
  friend class tDataSet;  // moves fields from one data set to another
  tDataSet* owner_;
  std::string name_;
  std::string label_;
  bool visible_ = true;
  tColumn column_;
};

struct tFieldDef {
  std::string Name;
  tFieldType Type = tFieldType::Text;
  int Scale = 0;
};

struct tIndexDef {
  std::string Name;
  std::string FieldName;
  bool Descending = false;
};

class tDataSet {
 public:
  tDataSet();
  ~tDataSet();
  tDataSet(const tDataSet&) = delete;
  tDataSet& operator=(const tDataSet&) = delete;

  // --- Filling: the bindings define the fields, append through the columns, then finish.
  // Field names are made unique, as fields are found by name: a name that an earlier field
  // has (letter case ignored) gets "_1", "_2", ... appended, the first of these still free.
  void BeginFill(const std::vector<tFieldDef>& defs);
  // Checks that every column holds the same number of rows, trims spare capacity, opens the
  // data set on its first record.
  void EndFill();
  bool Active() const { return active_; }
  // Drops fields, rows and index definitions. The filter text and switch stay, as properties.
  void Close();
  // Takes over the fields and rows of `filled` (a data set filled elsewhere, on a worker
  // thread say), which is left closed and empty. This data set's index definitions, active
  // index and filter (text, switch and options) are reset; it opens on its first record and its
  // observers hear of it once. Moves the buffers and copies no cell, so it costs the same for
  // any number of rows (besides freeing the rows this data set held). A `filled` that is not
  // open leaves this data set closed.
  void Adopt(tDataSet&& filled);

  // --- Rows handed from a fill still under way to another thread, a block at a time: the
  // filling thread takes the rows appended so far (HandOverRows) and the reading thread
  // appends each block to its own data set (AppendRows). Both move buffers and copy no cell
  // one by one.
  // While filling: the rows appended since BeginFill or the last hand-over.
  size_t FilledRows() const { return fields_.empty() ? 0 : fields_.front()->Column().Size(); }
  // While filling: moves those rows into `block`, which opens with this data set's fields;
  // the fill goes on from no rows.
  void HandOverRows(tDataSet& block);
  // Appends the rows of `block` (left closed), whose fields must be this data set's by name,
  // type and scale, else tDataSetError and nothing changes. A data set that is not open adopts
  // `block` instead (Adopt). The active index and the filter take the new rows in, the cursor
  // stays on its record, and the observers hear of it once.
  void AppendRows(tDataSet&& block);
  // Gives back the spare room that appended rows left in the buffers (they grow by doubling),
  // once no more rows come.
  void ShrinkToFit();

  // --- Fields
  size_t FieldCount() const { return fields_.size(); }
  tField& Field(size_t index) { return *fields_[index]; }
  const tField& Field(size_t index) const { return *fields_[index]; }
  // Null when there is no such field; names are compared without regard to letter case.
  tField* FindField(std::string_view name);
  const tField* FindField(std::string_view name) const;
  // Throws tDataSetError when there is no such field.
  tField& FieldByName(std::string_view name);

  // --- Cursor over the view
  size_t RecordCount() const;
  void First();
  void Next();
  void Prior();
  bool Eof() const { return eof_; }
  bool Bof() const { return bof_; }
  // Position in the view, from 0; -1 when the view is empty.
  std::int64_t RecNo() const { return RecordCount() == 0 ? -1 : static_cast<std::int64_t>(position_); }
  void SetRecNo(size_t position);
  // The stored row under the cursor.
  std::uint32_t CurrentRow() const;
  // The stored row at a position of the view.
  std::uint32_t RowAt(size_t position) const;
  // Text of any cell by stored row, without moving the cursor.
  std::string CellText(std::uint32_t row, size_t field) const;
  // The same without copying a text (tColumn::CellTextView).
  std::string_view CellTextView(std::uint32_t row, size_t field, std::string& scratch) const;

  // --- Index: one at a time, a stable order by one field.
  void AddIndex(const tIndexDef& def);
  void DeleteIndex(std::string_view name);
  bool HasIndex(std::string_view name) const;
  const std::vector<tIndexDef>& IndexDefs() const { return indexDefs_; }
  // The empty name orders rows as fetched; an unknown name throws tDataSetError.
  void SetIndexName(std::string_view name);
  const std::string& IndexName() const { return indexName_; }

  // --- Filter
  // While filtering is on, a text that does not parse throws and nothing changes.
  void SetFilter(std::string text);
  const std::string& Filter() const { return filterText_; }
  void SetFiltered(bool on);
  bool Filtered() const { return filtered_; }
  // tFilterOption flags (FilterExpression.h); none by default, so "=" respects letter case.
  // While filtering is on, the text is compiled anew with the options.
  void SetFilterOptions(unsigned options);
  unsigned FilterOptions() const { return filterOptions_; }

  // --- Data-bound controls observe the data set: each change and each move of the cursor to
  // another record is reported unless updating is suspended. Resuming the last suspension
  // reports once what happened meanwhile: DataSetChanged when anything changed (moves
  // included), CurrentMoved when the cursor only moved, nothing when neither.
  // An observer is held by reference until removed or told DataSetDestroyed; adding it twice
  // changes nothing. Observers may add and remove observers while they are told.
  void AddObserver(tDataSetObserver& observer);
  void RemoveObserver(tDataSetObserver& observer);
  void DisableControls();
  void EnableControls();
  bool ControlsDisabled() const { return disableCount_ > 0; }

  // Bytes of memory the rows, fields and view hold.
  size_t BytesHeld() const;

 private:
  void RebuildView();
  // The rows that pass the filter, in index order when an index is active.
  std::vector<std::uint32_t> FilteredRows() const;
  std::vector<std::uint32_t> SortedRows(const tIndexDef& def) const;
  friend class tField;
  void Changed();
  // Reports a move when the cursor stands on another record than at `before`.
  void MovedFrom(size_t before);
  void Tell(void (tDataSetObserver::*report)());
  void PlaceCursor(size_t position);
  const tIndexDef* FindIndex(std::string_view name) const;

  std::vector<std::unique_ptr<tField>> fields_;
  size_t rowCount_ = 0;
  bool active_ = false;

  std::vector<tIndexDef> indexDefs_;
  std::string indexName_;
  std::vector<std::uint32_t> order_;  // rows in index order; empty for the fetched order

  std::string filterText_;
  bool filtered_ = false;
  unsigned filterOptions_ = 0;
  std::unique_ptr<tFilterNode> filter_;

  // The view: empty `view_` with `viewIsAllRows_` means every row in stored order.
  std::vector<std::uint32_t> view_;
  bool viewIsAllRows_ = true;
  size_t position_ = 0;
  bool eof_ = true;
  bool bof_ = true;

  std::vector<tDataSetObserver*> observers_;
  int disableCount_ = 0;
  bool changedWhileDisabled_ = false;
  bool movedWhileDisabled_ = false;
};

// Suspends the updating of data-bound controls for a scope, resuming it on every way out.
class tControlsSuspension {
 public:
  explicit tControlsSuspension(tDataSet& dataSet) : dataSet_(dataSet) { dataSet_.DisableControls(); }
  ~tControlsSuspension() { dataSet_.EnableControls(); }
  tControlsSuspension(const tControlsSuspension&) = delete;
  tControlsSuspension& operator=(const tControlsSuspension&) = delete;

 private:
  tDataSet& dataSet_;
};

}  // namespace vindra
