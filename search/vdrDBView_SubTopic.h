#pragma once
// The search form of one database topic: the parameter panel (one field with a caption per
// parameter, placed at given coordinates or in an automatic column), the result grid over the
// form's in-memory result, the tree preview, the status line with its gauge, and the F1/F2/F3
// badges. The form belongs to its page in the database view; its topic is set right after it
// is made.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/TextList.h"
#include "db/vdrDataSource.h"
#include "dbaccess/DataSet.h"
#include "description/DBTopicDescription.h"
#include "search/uDropdownSelector.h"
#include "search/vdrEditList.h"
#include "search/vdrLookupStatement.h"
#include "support/imGauge.h"
#include "ui/ComCtrls.h"
#include "ui/Forms.h"
#include "ui/Grids.h"
#include "ui/StdCtrls.h"

namespace vindra {

class tDBSearchTopic;

class TfrmDBSubTopic : public ui::Form {
 public:
  TfrmDBSubTopic();
  ~TfrmDBSubTopic() override;

  // --- Parameter panel.
  // Replaces the whole panel with one field per parameter of the description; `values` holds
  // the initial values (Param<N>=value) and may be null.
  void BuildParamPanel(const std::vector<tParamDescription>& params, const TextList* values);
  void ArrangeParamFields();
  void PlaceHintBadges();
  void pHintParamsClick(ui::Control& sender);
  // The value a field gives to a statement: the text of a plain edit; for a list field the
  // key or the text of its item, as the parameter's type says.
  std::string GetParamValue(ui::Component* field, bool forLookup) const;
  // A lookup statement with the markers of the fields it names, "(:Param<k>)", bound to their
  // values (GetParamValue for a lookup) as parameters: no value ever changes the statement.
  tBoundLookup SubstituteParams(const std::string& sql) const;
  const std::vector<tParamDescription>& ParamDescr() const { return FParamDescr; }
  // The description of the parameter whose field has this name ("Param<N>"); null for none.
  const tParamDescription* ParamDescription(const std::string& fieldName) const;
  // The drop-down list shared by the form's list fields.
  TfrmDDSelector& Selector() { return *FSelector; }

  // --- The search.
  void RunSearch();
  std::string CollectParamValues() const;
  void ShowSearchStarted(const std::string& text);
  void ClearResult();
  void ApplyResultView(const std::string& filterOn, const std::string& viewFields);
  void ShowSearchFinished(const std::string& text, int milliseconds);
  static std::string FormatDuration(std::uint32_t milliseconds);
  void FitColumnWidths();
  void SortByField(int field);
  bool OpenDependency();
  int SortField() const { return FSortField; }
  // While a search runs the form takes only Escape, which cancels it.
  void SetSearching(bool on);
  bool Searching() const { return FSearching; }
  // The focus for the result grid, when it can take it.
  void FocusGrid();
  // The focus into the form (its first field or control in tab order) unless a control of
  // the form has it already.
  void TakeFocus();

  tDBSearchTopic* FTopic = nullptr;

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
  void grGridDrawColumnCell(ui::Canvas& canvas, const ui::Rect& rect, int column, unsigned state);
  void grGridKeyDown(int& key, ui::ShiftState shift);
  void ParamFieldKeyPress(ui::Control& field, char& key);
  void ParamFieldKeyDown(ui::Control& field, int& key, ui::ShiftState shift);
  void ParamFieldChange(ui::Control& field);
  void ParamFieldEnter(ui::Control& field);
  void ParamFieldExit(ui::Control& field);
  void ParamFieldDropDownButtonClick(ui::Control& button);
  // Reads again the lists of the fields whose lookup statement names `field` with a marker.
  void RefreshDependentLists(const std::string& field);
  void ApplyLookupRows(ui::Edit& field, const TextList& rows);
  void ClearTree();
  // The tree preview, besides ClearTree (emptied with its change handler detached): finished
  // after a result is applied (height, sorted levels, handler, visibility); a chosen node
  // filters the grid.
  void FinishTree(int topCount);
  void tvPreviewChange();
  void MakeDropDownButton(TEditList& field, int n);
  void CopySelectedCell();
  void NudgeSelectedColumn();
  int TextWidth(const ui::Font& font, const std::string& text) const;
  void RecordWidth(const std::string& fieldName, int width);

  std::vector<std::string> FTreeLevels;
  int FSortField = 0;
  TextList FColumnWidths;
  std::vector<tParamDescription> FParamDescr;
  std::unique_ptr<TfrmDDSelector> FSelector;
  bool FSearching = false;
  bool FDestroying = false;
};

}  // namespace vindra
