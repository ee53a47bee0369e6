/*
 * Stands between one data set and the grids that observe it. Reads go down to the data set through
 * FieldAt and RecordCount, which turn a missing data set or a bad index into an empty answer;
 * reports come back up through TellGrids. No cell or count is cached, so a read reflects the data
 * set at the moment of the call. The pointers held here own nothing, so attaching, detaching and
 * destruction each have to keep them current.
 */
#include "search/vdrDataSource.h"

#include <algorithm>

#include "search/CellDisplay.h"

namespace vindra {

TDataSource::~TDataSource() {
  if (dataSet_) dataSet_->RemoveObserver(*this);
  // Cleared before the grids are told, so a grid that still reads during DataSetDestroyed sees an
  // empty view.
  dataSet_ = nullptr;
  ReleaseGrids();
}

void TDataSource::SetDataSet(tDataSet* dataSet) {
  if (dataSet == dataSet_) return;
  if (dataSet_) dataSet_->RemoveObserver(*this);
  dataSet_ = dataSet;
  if (dataSet_) dataSet_->AddObserver(*this);
  // Runs for null too, so the grids hear that their rows are gone.
  DataSetChanged();
}

const tField* TDataSource::FieldAt(int field) const {
  if (!dataSet_ || field < 0 || static_cast<size_t>(field) >= dataSet_->FieldCount()) return nullptr;
  return &dataSet_->Field(static_cast<size_t>(field));
}

int TDataSource::FieldCount() const { return dataSet_ ? static_cast<int>(dataSet_->FieldCount()) : 0; }

std::string TDataSource::FieldName(int field) const {
  const tField* f = FieldAt(field);
  return f ? f->FieldName() : std::string();
}

std::string TDataSource::FieldLabel(int field) const {
  const tField* f = FieldAt(field);
  return f ? f->DisplayLabel() : std::string();
}

bool TDataSource::FieldVisible(int field) const {
  const tField* f = FieldAt(field);
  return f && f->Visible();
}

int TDataSource::RecordCount() const { return dataSet_ ? static_cast<int>(dataSet_->RecordCount()) : 0; }

ui::Alignment TDataSource::FieldAlignment(int field) const {
  const tField* f = FieldAt(field);
  return f ? ShownAlignment(f->DataType()) : ui::Alignment::Left;
}

std::string TDataSource::CellText(int record, int field) const {
  std::string scratch;
  // The view may point into scratch, so the text is copied while scratch still exists.
  return std::string(CellTextView(record, field, scratch));
}

std::string_view TDataSource::CellTextView(int record, int field, std::string& scratch) const {
  const tField* f = FieldAt(field);
  if (!f || record < 0 || record >= RecordCount()) return {};
  return ShownCellText(f->Column(), dataSet_->RowAt(static_cast<size_t>(record)), scratch);
}

int TDataSource::CurrentRecord() const { return dataSet_ ? static_cast<int>(dataSet_->RecNo()) : -1; }

void TDataSource::SetCurrentRecord(int record) {
  // Without a data set RecordCount is 0, so any index is turned away before dataSet_ is
  // dereferenced.
  if (record < 0 || record >= RecordCount()) return;
  dataSet_->SetRecNo(static_cast<size_t>(record));
}

void TDataSource::AddObserver(ui::DataSetObserver& observer) {
  if (std::find(grids_.begin(), grids_.end(), &observer) == grids_.end()) grids_.push_back(&observer);
}

void TDataSource::RemoveObserver(ui::DataSetObserver& observer) { std::erase(grids_, &observer); }

void TDataSource::DataSetChanged() {
  // A change may also have moved the cursor (a new result stands on its first record): the
  // grids hear both, so they bring the current record into view.
  TellGrids(&ui::DataSetObserver::DataSetChanged);
  TellGrids(&ui::DataSetObserver::CurrentChanged);
}

void TDataSource::CurrentMoved() { TellGrids(&ui::DataSetObserver::CurrentChanged); }

void TDataSource::DataSetDestroyed() {
  dataSet_ = nullptr;
  ReleaseGrids();
}

void TDataSource::TellGrids(void (ui::DataSetObserver::*report)()) {
  // A report may add or remove grids, which would invalidate an iterator over grids_, so the loop
  // walks a copy. A grid added meanwhile waits for the next report.
  std::vector<ui::DataSetObserver*> told = grids_;
  for (ui::DataSetObserver* grid : told)
    if (std::find(grids_.begin(), grids_.end(), grid) != grids_.end()) (grid->*report)();
}

void TDataSource::ReleaseGrids() {
  // A grid told DataSetDestroyed lets go of the source without removing itself.
  std::vector<ui::DataSetObserver*> grids = std::move(grids_);
  // A moved-from vector has unspecified contents; clearing it makes a RemoveObserver call during
  // the loop find nothing.
  grids_.clear();
  for (ui::DataSetObserver* grid : grids) grid->DataSetDestroyed();
}

}  // namespace vindra
