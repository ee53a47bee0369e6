#pragma once
// Popup menus: a tree of items, drawn by the owner when the menu is owner-drawn.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/Component.h"
#include "ui/Graphics.h"

namespace vindra::ui {

class ImageList;
class PopupMenu;

class MenuItem {
 public:
  explicit MenuItem(PopupMenu& menu, MenuItem* parent = nullptr) : menu_(menu), parent_(parent) {}

  const std::string& Caption() const { return caption_; }
  void SetCaption(std::string c) { caption_ = std::move(c); }
  const std::string& Hint() const { return hint_; }
  void SetHint(std::string h) { hint_ = std::move(h); }
  std::intptr_t Tag() const { return tag_; }
  void SetTag(std::intptr_t t) { tag_ = t; }
  int ImageIndex() const { return imageIndex_; }
  void SetImageIndex(int i) { imageIndex_ = i; }
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool on) { enabled_ = on; }
  bool Visible() const { return visible_; }
  void SetVisible(bool on) { visible_ = on; }
  bool IsSeparator() const { return caption_ == "-"; }
  // The check mark shown beside the item.
  bool Checked() const { return checked_; }
  void SetChecked(bool on) { checked_ = on; }

  MenuItem* Parent() const { return parent_; }
  PopupMenu& Menu() const { return menu_; }
  int Count() const { return static_cast<int>(items_.size()); }
  MenuItem& Item(int i) const { return *items_.at(i); }
  MenuItem& Add(std::string caption);
  void Clear() { items_.clear(); }
  // The key that chooses the item while its menu is open: the character after the first "&",
  // or 0 when the caption has none.
  char Accelerator() const;
  // The first visible, enabled sub-item whose accelerator is the key, letter case ignored.
  MenuItem* ItemForAccelerator(char key) const;
  // The item and its sub-items in menu order, depth first.
  MenuItem* Find(const std::function<bool(const MenuItem&)>& match);

  std::function<void(MenuItem& sender)> OnClick;
  std::function<void(MenuItem& sender, Canvas& canvas, int& width, int& height)> OnMeasureItem;
  std::function<void(MenuItem& sender, Canvas& canvas, const Rect& rect, bool selected)> OnDrawItem;

  void Click();
  // Owner measuring with the defaults of a text item.
  Size Measure(Canvas& canvas);
  void Draw(Canvas& canvas, const Rect& rect, bool selected);

 private:
  PopupMenu& menu_;
  MenuItem* parent_;
  std::string caption_;
  std::string hint_;
  std::intptr_t tag_ = 0;
  int imageIndex_ = -1;
  bool enabled_ = true;
  bool visible_ = true;
  bool checked_ = false;
  std::vector<std::unique_ptr<MenuItem>> items_;
};

class PopupMenu : public Component {
 public:
  PopupMenu() : items_(*this) {}
  std::string ClassName() const override { return "PopupMenu"; }

  MenuItem& Items() { return items_; }
  bool OwnerDraw() const { return ownerDraw_; }
  void SetOwnerDraw(bool on) { ownerDraw_ = on; }
  // Off: the menu adds no accelerators of its own and keeps repeated separators.
  bool AutoHotkeys() const { return autoHotkeys_; }
  void SetAutoHotkeys(bool on) { autoHotkeys_ = on; }
  bool AutoLineReduction() const { return autoLineReduction_; }
  void SetAutoLineReduction(bool on) { autoLineReduction_ = on; }
  // On: a right click on the control that names this menu opens it.
  bool AutoPopup() const { return autoPopup_; }
  void SetAutoPopup(bool on) { autoPopup_ = on; }
  ImageList* Images() const { return images_; }
  void SetImages(ImageList* images) { images_ = images; }

  // Opens the menu at a screen position and waits for the choice; the chosen item's click
  // handler runs. Returns the item chosen, or null.
  MenuItem* Popup(int x, int y);

 protected:
  void ForgetReference(Component& gone) override;

 private:
  MenuItem items_;
  bool ownerDraw_ = false;
  bool autoHotkeys_ = true;
  bool autoLineReduction_ = true;
  bool autoPopup_ = true;
  ImageList* images_ = nullptr;
};

}  // namespace vindra::ui
