#pragma once
// The parameter panel of the search form: one field with its caption per parameter, placed at
// the description's coordinates or in an automatic column, and what the fields do once they
// exist: the list fields share the form's drop-down list, each field gives a statement its
// value (a list field its chosen item's key or text), and leaving a field reads again the
// lists whose lookup statement names it.
//
// The panel belongs to its form and makes its components on it (owned by the form, named as
// the language file and the search find them: Param<N>, LParam<N>, DPParam<N>, DBParam<N>,
// UParam<N>), inside the form's scroll box.
#include <string>
#include <vector>

#include "base/TextList.h"
#include "description/DBTopicDescription.h"
#include "search/vdrLookupStatement.h"
#include "ui/StdCtrls.h"

namespace vindra {

class TEditList;
class TfrmDBSubTopic;

class tParamPanel {
 public:
  explicit tParamPanel(TfrmDBSubTopic& form) : FForm(form) {}
  tParamPanel(const tParamPanel&) = delete;
  tParamPanel& operator=(const tParamPanel&) = delete;

  // Replaces every field with one field per parameter; `values` holds the initial values
  // (Param<N>=value) and may be null.
  void BuildParamPanel(const std::vector<tParamDescription>& params, const TextList* values);
  // The automatic layout: captions right-aligned in one column, the fields beside them.
  void ArrangeParamFields();
  // Destroys the fields and everything made with them.
  void Clear();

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
  // Reads again the lists of the fields whose lookup statement names `field` with a marker.
  void RefreshDependentLists(const std::string& field);
  void ApplyLookupRows(ui::Edit& field, const TextList& rows);

  TfrmDBSubTopic& FForm;
  std::vector<tParamDescription> FParamDescr;
};

}  // namespace vindra
