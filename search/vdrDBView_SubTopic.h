#pragma once
// The search form of one database topic. The form lays out its parts and runs the search: the
// parameter panel (tParamPanel: one field with a caption per parameter) on top, the result
// pane (tResultPane: the tree preview and the grid over the form's in-memory result) below
// it, the status line with its gauge at the bottom, and the F1/F2/F3 badges that lead to the
// three parts. The form belongs to its page in the database view; its topic is set right
// after it is made.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/TextList.h"
#include "search/vdrDataSource.h"
#include "dbaccess/DataSet.h"
#include "description/DBTopicDescription.h"
#include "search/ParamPanel.h"
#include "search/ResultPane.h"
#include "search/uDropdownSelector.h"
#include "search/vdrEditList.h"
#include "search/vdrLookupStatement.h"
#include "search/vdrSearchFormOwner.h"
#include "support/imGauge.h"
#include "ui/ComCtrls.h"
#include "ui/Forms.h"
#include "ui/Grids.h"
#include "ui/StdCtrls.h"

namespace vindra {

class TfrmDBSubTopic : public ui::Form {
 public:
  TfrmDBSubTopic();
  ~TfrmDBSubTopic() override;

  // --- Parameter panel (tParamPanel).
  // Replaces the whole panel with one field per parameter of the description; `values` holds
  // the initial values (Param<N>=value) and may be null.
  void BuildParamPanel(const std::vector<tParamDescription>& params, const TextList* values) {
    FParamPanel.BuildParamPanel(params, values);
  }
  void ArrangeParamFields() { FParamPanel.ArrangeParamFields(); }
  // The value a field gives to a statement: the text of a plain edit; for a list field the
  // key or the text of its item, as the parameter's type says.
  std::string GetParamValue(ui::Component* field, bool forLookup) const {
    return FParamPanel.GetParamValue(field, forLookup);
  }
  // A lookup statement with the markers of the fields it names bound to their values.
  tBoundLookup SubstituteParams(const std::string& sql) const { return FParamPanel.SubstituteParams(sql); }
  const std::vector<tParamDescription>& ParamDescr() const { return FParamPanel.ParamDescr(); }
  // Lists are being read beside the window (field n's, for the second).
  bool LookupsRunning() const { return FParamPanel.LookupsRunning(); }
  bool ListBeingRead(int n) const { return FParamPanel.ListBeingRead(n); }
  // The drop-down list shared by the form's list fields.
  TfrmDDSelector& Selector() { return *FSelector; }

  // --- Badges and focus.
  void PlaceHintBadges();
  void pHintParamsClick(ui::Control& sender);
  // The focus for the result grid, when it can take it.
  void FocusGrid();
  // The focus into the form (its first field or control in tab order) unless a control of
  // the form has it already.
  void TakeFocus();

  // --- The search.
  void RunSearch();
  std::string CollectParamValues() const { return FParamPanel.CollectParamValues(); }
  void ShowSearchStarted(const std::string& text);
  void ShowSearchFinished(const std::string& text, int milliseconds);
  // A save of the result is under way: the form is locked but for Escape, and the gauge shows
  // how far the save is.
  void ShowSaving(bool on);
  bool Saving() const { return FResultPane.Saving(); }
  // Rows of the running search: appended to the result, the first ones titled and fitted
  // (`viewFields`, see ApplyResultView), their count on the status line.
  void AppendArrivingRows(tDataSet& rows, const std::string& viewFields);
  static std::string FormatDuration(std::uint32_t milliseconds);
  // While a search runs the form takes only Escape, which cancels it, and the keys and the
  // mouse that scroll and read the grid.
  void SetSearching(bool on);
  bool Searching() const { return FSearching; }
  // The form is being destroyed: its handlers leave the parts alone.
  bool Destroying() const { return FDestroying; }

  // --- The result (tResultPane).
  void ClearResult() { FResultPane.ClearResult(); }
  void ApplyResultView(const std::string& filterOn, const std::string& viewFields) {
    FResultPane.ApplyResultView(filterOn, viewFields);
  }
  void FitColumnWidths() { FResultPane.FitColumnWidths(); }
  void SortByField(int field) { FResultPane.SortByField(field); }
  int SortField() const { return FResultPane.SortField(); }
  bool OpenDependency() { return FResultPane.OpenDependency(); }

  // The topic that shows the form.
  ISearchFormOwner* FTopic = nullptr;

  // Components, top to bottom.
  ui::Panel& pSearch;
  ui::ScrollBox& ScrollBox;
  ui::Panel& p1;
  ui::TreeView& tvPreview;
  ui::Splitter& splTree;
  ui::DataGrid& grGrid;
  ui::Panel& pStatus;
  ui::Panel& p3;
  ui::Label& lResult;
  ui::Label& lSearchTime;
  ui::Panel& pHintParams;
  ui::Panel& pHintTree;
  ui::Panel& pHintTable;
  ui::ImageList& TreeImageList;
  TDataSource& DataSource;
  TimGauge* FGauge = nullptr;
  // The result of the last search; filled by the data module, shown through DataSource.
  tDataSet dsGrid;

 private:
  // The design-time layout: every control with its parent, bounds, alignment and look.
  void LayOutDesign();
  void FormCreate();
  void FormKeyDown(int& key, ui::ShiftState shift);
  void FormResize();

  tParamPanel FParamPanel;
  tResultPane FResultPane;
  std::unique_ptr<TfrmDDSelector> FSelector;
  bool FSearching = false;
  bool FDestroying = false;
};

}  // namespace vindra
