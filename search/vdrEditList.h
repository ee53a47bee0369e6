#pragma once
// The list field of the search form: an edit that carries its parameter's choices and works
// with the form's shared drop-down selector. Each item is a choice's text with its position
// in the parameter's value list; the chosen position is kept until the text changes while the
// field has the focus, so a chosen item is afterwards found again by its text.
#include <string>

#include "search/uDropdownSelector.h"
#include "ui/StdCtrls.h"

namespace vindra {

class TEditList : public ui::Edit {
 public:
  using tItem = tListItem;

  explicit TEditList(TfrmDDSelector* selector = nullptr) : FSelector(selector) {}
  ~TEditList() override;
  std::string ClassName() const override { return "EditList"; }

  const tListItems& Items() const { return FItems; }
  // Item i carries choice i and position i, and shows the text of the first choice with that
  // key (letter case ignored). The chosen position is dropped; a selector showing these items
  // shows the new ones.
  void SetItems(const std::vector<tChoice>& choices);
  int ItemIndex() const { return FItemIndex; }
  // A valid index chooses that item (its text becomes the field's text); any other index
  // drops the choice and leaves the text.
  void ChooseItem(int index);
  // The first item whose text matches, letter case ignored; -1 when none does.
  int IndexOfText(const std::string& text) const;
  // The first item whose key matches, letter case ignored; -1 when none does.
  int IndexOfKey(const std::string& key) const;

  // --- The drop-down list, through the selector (defaults without one).
  // The position tag of the item highlighted in the open list, or TfrmDDSelector::kNoPosition.
  int SelectedItemPos() const;
  // Its text; empty when nothing is highlighted.
  std::string SelectedItemText() const;
  // The selector is attached to this field and shown.
  bool IsDroppedDown() const;
  void SetFilter(const std::string& text);
  // Takes the selector (null: none) and attaches it to this field.
  void AttachSelector(TfrmDDSelector* selector);
  TfrmDDSelector* Selector() const { return FSelector.Get(); }
  // Opens the list under this field (a selector attached elsewhere comes here with this
  // field's items), or hides it. The drop-down button's pressed state then shows whether the
  // list is open for this field.
  void DropDown(bool show);

  ui::SpeedButton* FDropDownButton = nullptr;
  bool FStrictSelection = true;
  bool FAutoDropDown = true;
  bool FAutoSelectFirstResult = true;

 private:
  tListItems FItems;
  int FItemIndex = -1;
  ui::ComponentRef<TfrmDDSelector> FSelector;
};

}  // namespace vindra
