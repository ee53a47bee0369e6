#pragma once
// The parameter panel of the search form: one field with its caption per parameter, placed at
// the description's coordinates or in an automatic column, and what the fields do once they
// exist: the list fields share the form's drop-down list, each field gives a statement its
// value (a list field its chosen item's key or text), and leaving a field reads again the
// lists whose lookup statement names it.
//
// Lookups run beside the window (ISearchFormOwner::StartLookup), at most one per field: a
// field shows that its list is being read, Escape stops every lookup, and a search asked for
// meanwhile starts when the last list has come, with the values the lists then give.
//
// The panel belongs to its form and makes its components on it (owned by the form, named as
// the language file and the search find them: Param<N>, LParam<N>, DPParam<N>, DBParam<N>,
// UParam<N>), inside the form's scroll box.
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "base/TextList.h"
#include "description/DBTopicDescription.h"
#include "search/vdrLookupStatement.h"
#include "search/vdrSearchFormOwner.h"
#include "ui/StdCtrls.h"

namespace vindra {

class TEditList;
class TfrmDBSubTopic;

class tParamPanel {
 public:
  explicit tParamPanel(TfrmDBSubTopic& form) : FForm(form) {}
  ~tParamPanel();
  tParamPanel(const tParamPanel&) = delete;
  tParamPanel& operator=(const tParamPanel&) = delete;

  // Replaces every field with one field per parameter; `values` holds the initial values
  // (Param<N>=value) and may be null. Starts the lookups of the lists read when the form opens.
  void BuildParamPanel(const std::vector<tParamDescription>& params, const TextList* values);
  // The automatic layout: captions right-aligned in one column, the fields beside them.
  void ArrangeParamFields();
  // Destroys the fields and everything made with them; stops their lookups.
  void Clear();

  // --- Lookups beside the window.
  bool LookupsRunning() const { return !FLookups.empty(); }
  bool ListBeingRead(int n) const { return FLookups.count(n) > 0; }
  // Escape while lists are read: every lookup stops, the fields keep what they had, and a
  // search waiting for them is not started.
  void StopLookups();
  // A search asked for while lists are read waits for them: true when it was put off.
  bool PutOffSearch();

  const std::vector<tParamDescription>& ParamDescr() const { return FParamDescr; }
  // The description of the parameter whose field has this name ("Param<N>"); null for none.
  const tParamDescription* ParamDescription(const std::string& fieldName) const;

  // The value a field gives to a statement: the text of a plain edit; for a list field the
  // key or the text of its item, as the parameter's type says.
  std::string GetParamValue(ui::Component* field, bool forLookup) const;
  // Comma text of Param<N>=value for every field with a value.
  std::string CollectParamValues() const;
  // A lookup statement with the markers of the fields it names, "(:Param<k>)", bound to their
  // values (GetParamValue for a lookup) as parameters: no value ever changes the statement.
  tBoundLookup SubstituteParams(const std::string& sql) const;

 private:
  ui::Edit& MakeField(const tParamDescription& param, const std::string& initial, int left, int top, int width);
  void MakeDropDownButton(TEditList& field, int n);
  void MakeCaption(const tParamDescription& param, ui::Edit& field, int left, int top);
  // Field n, Param<n>, while the form has one.
  ui::Edit* Field(int n) const;

  void ParamFieldKeyPress(ui::Control& field, char& key);
  void ParamFieldKeyDown(ui::Control& field, int& key, ui::ShiftState shift);
  void ParamFieldChange(ui::Control& field);
  void ParamFieldEnter(ui::Control& field);
  void ParamFieldExit(ui::Control& field);
  void ParamFieldDropDownButtonClick(ui::Control& button);
  // The frame that marks the focused field (FocusFrame): around the field and its underline,
  // made when a field first takes the focus, hidden while no field has it.
  void ShowFocusFrame(ui::Control& field);
  void HideFocusFrame();
  // Reads again the lists of the fields whose lookup statement names `field` with a marker.
  void RefreshDependentLists(const std::string& field);
  void ApplyLookupRows(ui::Edit& field, const TextList& rows);
  // A list that is read when the form opens gives the field its choices, and its first row
  // the initial value when the parameter asks for it and the user has not changed the field.
  void ApplyOpeningRows(int n, const TextList& rows);
  // Field n made again for its parameter as it now stands (a lookup's rows make a list field
  // of a plain one), in the old one's place, tab order and focus, keeping the text the user
  // typed and the caret.
  ui::Edit& RemakeField(int n, const std::string& initial);
  // Field n chooses the initial value among its items (by key or by text as the type says),
  // or shows it when no item has it and the list is not strict.
  void PlaceInitialValue(TEditList& list, const tParamDescription& param, const std::string& initial);

  void StartLookup(int n, const std::string& sql, const std::string& values, bool opening);
  void LookupEnded(int n, bool opening, tLookupEnd end, const TextList& rows);
  void ShowListBeingRead(int n, bool reading);
  tParamDescription* ParamOf(int n);

  TfrmDBSubTopic& FForm;
  std::vector<tParamDescription> FParamDescr;
  // The lookups running, by field number.
  std::map<int, std::unique_ptr<tRunningLookup>> FLookups;
  // The fields the user has changed since the form opened: a list read on opening leaves
  // their text alone.
  std::set<int> FChangedByUser;
  bool FSearchPutOff = false;
  bool FApplyingRows = false;
};

}  // namespace vindra
