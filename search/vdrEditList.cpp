/*
 * Holds the items of one list field and lends them by pointer to a drop-down selector that other
 * fields may also use. SetItems rebuilds the items, the IndexOf searches turn a text or key into a
 * position, and DropDown brings the selector to this field. Every use of the selector allows for
 * there being none.
 */
#include "search/vdrEditList.h"

#include <unordered_map>

#include "base/AnsiText.h"

namespace vindra {

TEditList::~TEditList() {
  if (TfrmDDSelector* selector = Selector()) selector->Forget(*this);
}

void TEditList::SetItems(const std::vector<tChoice>& choices) {
  // The text of each key's first choice, looked up once: a list may hold a hundred thousand.
  std::unordered_map<std::string, const std::string*> firstText;
  // try_emplace keeps the first text of a key: with choices a=Red and A=Blue both items show Red,
  // while item 1 still carries its own choice, Blue.
  for (const tChoice& choice : choices) firstText.try_emplace(AnsiUpperCase(choice.Key), &choice.Text);
  FItems.clear();
  FItems.reserve(choices.size());
  for (size_t i = 0; i < choices.size(); ++i) {
    const std::string& text = *firstText.at(AnsiUpperCase(choices[i].Key));
    FItems.push_back({text, static_cast<int>(i), choices[i], AnsiUpperCase(text)});
  }
  FItemIndex = -1;
  // The selector may be showing another field's items, so it is refilled only when its source is
  // this list.
  if (TfrmDDSelector* selector = Selector(); selector && selector->Source() == &FItems) selector->Refill();
}

void TEditList::ChooseItem(int index) {
  if (index < 0 || index >= static_cast<int>(FItems.size())) {
    FItemIndex = -1;
    return;
  }
  FItemIndex = index;
  SetText(FItems[index].text);
  FItemIndex = index;  // the change the new text raised dropped it
}

int TEditList::IndexOfText(const std::string& text) const {
  for (size_t i = 0; i < FItems.size(); ++i)
    if (SameText(FItems[i].text, text)) return static_cast<int>(i);
  return -1;
}

int TEditList::IndexOfKey(const std::string& key) const {
  for (size_t i = 0; i < FItems.size(); ++i)
    if (SameText(FItems[i].choice.Key, key)) return static_cast<int>(i);
  return -1;
}

int TEditList::SelectedItemPos() const {
  const TfrmDDSelector* selector = Selector();
  return selector ? selector->SelectedItemPos() : TfrmDDSelector::kNoPosition;
}

std::string TEditList::SelectedItemText() const {
  const TfrmDDSelector* selector = Selector();
  return selector ? selector->SelectedItemText() : std::string();
}

bool TEditList::IsDroppedDown() const {
  const TfrmDDSelector* selector = Selector();
  // Visible alone is not enough, since the shared selector may be open for another field.
  return selector && selector->Attached() == this && selector->Visible();
}

void TEditList::SetFilter(const std::string& text) {
  if (TfrmDDSelector* selector = Selector()) selector->SetFilter(text);
}

void TEditList::AttachSelector(TfrmDDSelector* selector) {
  FSelector = selector;
  if (selector) selector->AttachTo(this);
}

void TEditList::DropDown(bool show) {
  if (TfrmDDSelector* selector = Selector()) {
    if (!show) {
      selector->HideList();
    } else {
      if (selector->Attached() != this) {
        selector->AttachTo(this);
        selector->SetSource(&FItems);
        // A selector already open for another field still shows that field's rows until it is
        // refilled.
        if (selector->Visible()) selector->Refill();
      }
      selector->ShowFor(this);
    }
  }
  // The state is read back from the selector instead of taken from show, so without a selector the
  // button stays up.
  if (FDropDownButton) FDropDownButton->SetDown(IsDroppedDown());
}

}  // namespace vindra
