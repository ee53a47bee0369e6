#pragma once
// The drop-down list of the search form's list fields. Each search form has one, and every
// list field of the form uses it in turn: attached to the field that has the focus, it opens
// right under the field with the field's width, shows the field's items that contain the
// field's text, and marks the matching part of each item in colour. It never takes the
// keyboard focus: the caret stays in the field, which passes the navigation keys on to the
// list (ListKeyDown). Enter in the field, or a click into the list, copies the highlighted item
// into the field.
#include <cstdint>
#include <string>
#include <vector>

#include "description/ReadingRules.h"
#include "ui/Forms.h"
#include "ui/StdCtrls.h"

namespace vindra {

class TEditList;

// One item of a list field: the text it shows, its position in the field's choices, and the
// choice itself (its key and its own text, which a statement gets). An item shows the text of
// the first choice with its key, letter case ignored, so two items may show one text.
struct tListItem {
  std::string text;
  int position = 0;
  tChoice choice;
  std::string upperText;  // the text in capitals (code page 1251): the filter ignores letter case
};
using tListItems = std::vector<tListItem>;

class TfrmDDSelector : public ui::Form {
 public:
  // What SelectedItemPos gives when nothing is highlighted: no item has this position.
  static constexpr int kNoPosition = -1;

  TfrmDDSelector();
  ~TfrmDDSelector() override;

  // Attaches to `edit`, refills when hidden, and shows the list without taking the focus from
  // the field. Showing it again while it is shown does not refill it.
  void ShowFor(TEditList* edit);
  void HideList();
  // The position tag and the text of the highlighted item; kNoPosition and the empty text
  // when nothing is highlighted.
  int SelectedItemPos() const;
  std::string SelectedItemText() const;
  // A key the field passes on while the list is open: the navigation keys (Up, Down, Page Up,
  // Page Down, Home, End) move the highlight and are consumed (set to 0); others are left.
  void ListKeyDown(int& key, ui::ShiftState shift);
  // The filter: the items shown are those whose text contains it, letter case respected; the
  // shown list is rebuilt at once while the selector is visible.
  void SetFilter(std::string text);
  const std::string& Filter() const { return FFilter; }
  // Attaches to a field (null: none): the selector moves its top-left corner to the field's
  // bottom-left corner on the screen, takes the field's width, and stays above the field's
  // window.
  void AttachTo(TEditList* edit);
  TEditList* Attached() const { return FEdit.Get(); }
  // The items to choose from (a field's items, null: none), kept by the caller as long as
  // they are the source; no refill.
  void SetSource(const tListItems* items);
  const tListItems* Source() const { return FSource; }
  // A field that goes lets go of the selector: it is detached, and its items are no longer
  // the source.
  void Forget(const TEditList& edit);
  // Rebuilds the shown items from the source and the filter and highlights the first one.
  void Refill();
  // The items shown, as indexes into the source, in the source's order.
  const std::vector<int>& Shown() const { return FShown; }

  // Components.
  ui::Panel& p1;
  ui::ListBox& lb;
  ui::Panel& p2;
  ui::Panel& pNote;

 private:
  void LayOutDesign();
  void MakeNoteRow(ui::Panel& row, const char* first, const char* key, const char* rest, int edge);
  void PlaceNoteLabels(ui::Panel& row);
  void lbData(int index, std::string& text) const;
  void lbDataObject(int index, std::intptr_t& tag) const;
  int lbDataFind(const std::string& text) const;
  void lbDrawItem(ui::Canvas& canvas, int index, const ui::Rect& rect, unsigned state);
  void lbKeyPress(char& key);
  void lbMouseUp(int x, int y);
  const tListItem* ShownItem(int index) const;

  const tListItems* FSource = nullptr;
  std::vector<int> FShown;
  std::string FFilter;
  std::string FUpperFilter;  // for marking the match
  ui::ComponentRef<TEditList> FEdit;
};

}  // namespace vindra
