/*
 * Builds a popup menu's tree of items, measures and draws them for an owner-drawn menu, and runs
 * the chosen item's handler. PopupMenu::Popup hands the tree to the backend, gets back the chosen
 * item or null, and clicks it. The items of one tree share a reference to their menu, whose image
 * list sets their least height when they are measured.
 */
#include "ui/Menus.h"

#include <algorithm>

#include "base/AnsiText.h"
#include "ui/Backend.h"
#include "ui/StdCtrls.h"

namespace vindra::ui {

// The parent owns the new item, so the returned reference dies with Clear or with the parent.
MenuItem& MenuItem::Add(std::string caption) {
  items_.push_back(std::make_unique<MenuItem>(menu_, this));
  items_.back()->SetCaption(std::move(caption));
  return *items_.back();
}

MenuItem* MenuItem::Find(const std::function<bool(const MenuItem&)>& match) {
  for (auto& item : items_) {
    if (match(*item)) return item.get();
    if (MenuItem* inner = item->Find(match)) return inner;
  }
  return nullptr;
}

char MenuItem::Accelerator() const {
  size_t amp = caption_.find('&');
  // A trailing "&" gives 0, as a caption without one does; "Save &as" gives "a".
  return amp == std::string::npos || amp + 1 >= caption_.size() ? '\0' : caption_[amp + 1];
}

MenuItem* MenuItem::ItemForAccelerator(char key) const {
  if (key == '\0') return nullptr;
  const char wanted = AnsiUpperChar(key);
  for (auto& item : items_)
    if (item->Visible() && item->Enabled() && item->Accelerator() != '\0' && AnsiUpperChar(item->Accelerator()) == wanted)
      return item.get();
  return nullptr;
}

void MenuItem::Click() {
  if (enabled_ && OnClick) OnClick(*this);
}

Size MenuItem::Measure(Canvas& canvas) {
  Size ext = canvas.TextExtent(caption_);
  int width = ext.cx;
  int height = ext.cy;
  // An image list gives every item at least the height of its images.
  if (ImageList* images = menu_.Images()) height = std::max(height, images->Height());
  if (OnMeasureItem) OnMeasureItem(*this, canvas, width, height);
  return {width, height};
}

void MenuItem::Draw(Canvas& canvas, const Rect& rect, bool selected) {
  // A handler takes over the whole drawing, background included.
  if (OnDrawItem) {
    OnDrawItem(*this, canvas, rect, selected);
    return;
  }
  canvas.GetBrush() = {ColorToRgb(selected ? clHighlight : clBtnFace), BrushStyle::Solid};
  canvas.FillRect(rect);
  canvas.GetFont().SetColor(selected ? clHighlightText : clBtnText);
  canvas.SetTransparentText(true);
  canvas.TextAt(rect.left + 4, rect.top + 1, StripAccelerators(caption_));
  canvas.SetTransparentText(false);
}

MenuItem* PopupMenu::Popup(int x, int y) {
  MenuItem* chosen = CurrentBackend().TrackPopupMenu(*this, {x, y});
  if (chosen) chosen->Click();
  return chosen;
}

void PopupMenu::ForgetReference(Component& gone) {
  // The pointer does not own the list, so it must be dropped before Measure could read it again.
  if (images_ == &gone) images_ = nullptr;
}

}  // namespace vindra::ui
