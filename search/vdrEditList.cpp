#include "search/vdrEditList.h"

#include <unordered_map>

#include "base/AnsiText.h"

namespace vindra {

TEditList::~TEditList() {
  if (TfrmDDSelector* selector = Selector()) selector->Forget(*this);
}

void TEditList::SetItems(const TextList& valueList) {
  // The text of each key's first line, looked up once: a list may hold a hundred thousand.
  std::unordered_map<std::string, std::string> firstValue;
  for (size_t i = 0; i < valueList.Count(); ++i) {
    const std::string& line = valueList[i];
    const size_t eq = line.find('=');
    if (eq != std::string::npos) firstValue.try_emplace(AnsiUpperCase(std::string_view(line).substr(0, eq)), line.substr(eq + 1));
  }
  FItems.clear();
  FItems.reserve(valueList.Count());
  for (size_t i = 0; i < valueList.Count(); ++i) {
    auto found = firstValue.find(AnsiUpperCase(valueList.NameAt(i)));
    FItems.push_back({found == firstValue.end() ? std::string() : found->second, static_cast<int>(i)});
  }
  FItemIndex = -1;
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
        if (selector->Visible()) selector->Refill();
      }
      selector->ShowFor(this);
    }
  }
  if (FDropDownButton) FDropDownButton->SetDown(IsDroppedDown());
}

}  // namespace vindra
