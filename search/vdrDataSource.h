#pragma once
// The link between an in-memory data set and the grids that show it. A grid reads the data
// set's current view through the source (records numbered from 0 in index order, filter
// applied) and hears of its changes; cells are read by record without moving the cursor, so a
// paint costs the rows on screen whatever the number of rows. Cells read as the user reads them
// (search/CellDisplay.h: numbers and dates as the desktop's regional settings write them). A
// change of the data set reaches the grids as DataSetChanged followed by CurrentChanged, so they
// show the current record (a new result from its first record); a move as CurrentChanged.
//
// Lifetimes: the source observes its data set. When the data set goes first, the source
// forgets it and its grids hear DataSetDestroyed (they let go of the source); when the source
// goes first, it stops observing the data set and its grids hear DataSetDestroyed.
// User-interface thread only, like the data set it shows.
#include <string>
#include <vector>

#include "dbaccess/DataSet.h"
#include "ui/Component.h"
#include "ui/Grids.h"

namespace vindra {

class TDataSource : public ui::Component, public ui::DataSetView, private tDataSetObserver {
 public:
  TDataSource() = default;
  ~TDataSource() override;

  std::string ClassName() const override { return "DataSource"; }

  // Null shows nothing. The grids hear of the new data set as of a change.
  void SetDataSet(tDataSet* dataSet);
  tDataSet* DataSet() const { return dataSet_; }

  // ui::DataSetView. Fields and records outside the view read as empty.
  int FieldCount() const override;
  std::string FieldName(int field) const override;
  std::string FieldLabel(int field) const override;
  bool FieldVisible(int field) const override;
  ui::Alignment FieldAlignment(int field) const override;
  int RecordCount() const override;
  std::string CellText(int record, int field) const override;
  std::string_view CellTextView(int record, int field, std::string& scratch) const override;
  int CurrentRecord() const override;
  // Moves the data set's cursor; a record outside the view is ignored.
  void SetCurrentRecord(int record) override;
  void AddObserver(ui::DataSetObserver& observer) override;
  void RemoveObserver(ui::DataSetObserver& observer) override;

 private:
  // tDataSetObserver: the data set's reports, passed on to the grids.
  void DataSetChanged() override;
  void CurrentMoved() override;
  void DataSetDestroyed() override;

  const tField* FieldAt(int field) const;
  // Tells every grid; those removed while others are told are not told any more.
  void TellGrids(void (ui::DataSetObserver::*report)());
  // The grids let go of the source: they are told and forgotten.
  void ReleaseGrids();

  tDataSet* dataSet_ = nullptr;
  std::vector<ui::DataSetObserver*> grids_;
};

}  // namespace vindra
