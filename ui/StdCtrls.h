#pragma once
// The everyday controls: panel, label, edit, scroll box, shape, splitter, speed button,
// list box, combo box; and the non-visual image list and timer.
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "ui/Controls.h"

namespace vindra::ui {

// A list of texts whose items a control shows; replacing keeps the count.
class StringItems {
 public:
  explicit StringItems(std::function<void()> onChange = nullptr) : onChange_(std::move(onChange)) {}
  int Count() const { return static_cast<int>(items_.size()); }
  const std::string& operator[](int i) const { return items_.at(i); }
  const std::vector<std::string>& All() const { return items_; }
  void Add(std::string text);
  void Clear();
  void Assign(std::vector<std::string> items);
  // Replaces item i; false when there is no item i.
  bool Set(int i, std::string text);

 private:
  std::vector<std::string> items_;
  std::function<void()> onChange_;
};

enum class Bevel { None, Lowered, Raised, Space };

class Panel : public WinControl {
 public:
  Panel();
  WindowKind Kind() const override { return WindowKind::Panel; }
  std::string ClassName() const override { return "Panel"; }

  Bevel BevelOuter() const { return bevelOuter_; }
  Bevel BevelInner() const { return bevelInner_; }
  void SetBevels(Bevel outer, Bevel inner);
  int BevelWidth() const { return bevelWidth_; }
  void SetBevelWidth(int w);
  int BorderWidth() const { return borderWidth_; }
  void SetBorderWidth(int w);
  Alignment GetAlignment() const { return alignment_; }
  void SetAlignment(Alignment a);
  // Pixels between the outer edge and the aligned children.
  int FrameWidth() const;
  // The border's width scales too (a window's resize frame); bevels stay lines of their width.
  void ChangeScale(int multiplier, int divisor) override;

  Rect AlignRect() const override;
  void Paint(Canvas& canvas) override;

 protected:
  void PublishProperties(std::vector<Property>& out) override;

 private:
  Bevel bevelOuter_ = Bevel::Raised;
  Bevel bevelInner_ = Bevel::None;
  int bevelWidth_ = 1;
  int borderWidth_ = 0;
  Alignment alignment_ = Alignment::Center;
};

class Label : public GraphicControl {
 public:
  Label();
  std::string ClassName() const override { return "Label"; }

  bool AutoSize() const { return autoSize_; }
  void SetAutoSize(bool on);
  WinControl* FocusControl() const { return focusControl_; }
  void SetFocusControl(WinControl* c) { focusControl_ = c; }
  TextLayout Layout() const { return layout_; }
  void SetLayout(TextLayout l);
  Alignment GetAlignment() const { return alignment_; }
  void SetAlignment(Alignment a);
  // Off: "&" is shown as it is rather than marking an accelerator.
  bool ShowAccelChar() const { return showAccelChar_; }
  void SetShowAccelChar(bool on);
  bool Transparent() const { return transparent_; }
  void SetTransparent(bool on);
  // The text as drawn.
  std::string ShownText() const;
  // An auto-sized label takes the size of its text in the scaled font, not its size scaled.
  void ChangeScale(int multiplier, int divisor) override;

  void Paint(Canvas& canvas) override;

 protected:
  void PublishProperties(std::vector<Property>& out) override;
  void ForgetReference(Component& gone) override;
  void TextChanged() override { AdjustSize(); }
  void FontChanged() override { AdjustSize(); }

 private:
  void AdjustSize();
  bool autoSize_ = true;
  WinControl* focusControl_ = nullptr;
  TextLayout layout_ = TextLayout::Top;
  Alignment alignment_ = Alignment::Left;
  bool showAccelChar_ = true;
  bool transparent_ = false;
};

enum class CharCase { Normal, Upper, Lower };

class Edit : public WinControl {
 public:
  Edit();
  WindowKind Kind() const override { return WindowKind::Edit; }
  std::string ClassName() const override { return "Edit"; }

  void SetText(std::string text) override;
  CharCase GetCharCase() const { return charCase_; }
  void SetCharCase(CharCase c);
  // Set when the user changed the text; a text set by the program clears it.
  bool Modified() const { return modified_; }
  void SetModified(bool on) { modified_ = on; }
  // The caret position (characters before it) and the selected length.
  int SelStart() const { return selStart_; }
  int SelLength() const { return selLength_; }
  void SetSelection(int start, int length = 0);
  void SelectAll() { SetSelection(0, static_cast<int>(Text().size())); }
  // On (the default): entering the edit from the keyboard or by the program selects its whole
  // text, so that typing replaces it; a mouse press places the caret where it falls instead.
  bool AutoSelect() const { return autoSelect_; }
  void SetAutoSelect(bool on) { autoSelect_ = on; }
  bool ReadOnly() const { return readOnly_; }
  void SetReadOnly(bool on);
  // The border: a sunken edge, or a flat line when Flat; the outermost part of the frame.
  bool HasBorder() const { return border_; }
  void SetBorder(bool on);
  bool Flat() const { return flat_; }
  void SetFlat(bool on);
  // A bevel inside the border on some sides (EdgeSide bits): an outer and an inner bevel, each
  // `width` pixels wide unless None (Space takes its room and draws nothing). The client area,
  // where the text goes, lies inside border and bevel.
  unsigned BevelEdges() const { return bevelEdges_; }
  Bevel BevelInner() const { return bevelInner_; }
  Bevel BevelOuter() const { return bevelOuter_; }
  int BevelWidth() const { return bevelWidth_; }
  void SetBevel(unsigned sides, Bevel inner, Bevel outer, int width);
  // The same with the bevels of a 3-D edge kind, one pixel each (Sunken: both lowered).
  void SetBevelEdges(unsigned sides, Edge kind);
  Edge BevelKind() const { return bevelKind_; }
  // The pixels the bevel takes on each side.
  Margins BevelMargins() const;
  Rect ClientRect() const override;
  Point ClientOrigin() const override;
  // Draws the bevel in `frame`, the rectangle inside the border; the rest stays as it is.
  void PaintBevel(Canvas& canvas, Rect frame) const;

  // The text as the user left it in the native window: marks the edit modified.
  void TextFromUser(std::string text, int caret);

  NotifyEvent OnChange;

  void DoEnter() override;
  void DefaultKeyDown(int& key, ShiftState shift) override;
  void DefaultKeyPress(char& key) override;
  // A press of the left button puts the caret at the character boundary nearest to it.
  void MouseDown(MouseButton button, ShiftState shift, int x, int y) override;
  void Paint(Canvas& canvas) override;

 protected:
  void PublishProperties(std::vector<Property>& out) override;

 private:
  std::string ApplyCase(std::string text) const;
  void UserEdit(std::string text, int caret);
  // The character boundary nearest to `x` in client coordinates.
  int CaretAt(int x) const;
  CharCase charCase_ = CharCase::Normal;
  bool autoSelect_ = true;
  bool modified_ = false;
  int selStart_ = 0;
  int selLength_ = 0;
  bool readOnly_ = false;
  bool border_ = true;
  bool flat_ = false;
  unsigned bevelEdges_ = 0;
  Bevel bevelInner_ = Bevel::Lowered;
  Bevel bevelOuter_ = Bevel::Lowered;
  int bevelWidth_ = 1;
  Edge bevelKind_ = Edge::Sunken;
};

// A scroll bar's width at 96 pixels per inch.
inline constexpr int kScrollBarWidth = 17;
// A scroll bar's width on this screen (the backend's; kScrollBarWidth without one).
int ScrollBarWidth();

class ScrollBox : public WinControl {
 public:
  ScrollBox();
  WindowKind Kind() const override { return WindowKind::ScrollBox; }
  std::string ClassName() const override { return "ScrollBox"; }

  Rect ClientRect() const override;
  Point ClientOrigin() const override { return {FrameWidth(), FrameWidth()}; }
  // The border: a sunken edge, or a flat line when Flat.
  bool HasBorder() const { return border_; }
  void SetBorder(bool on);
  bool Flat() const { return flat_; }
  void SetFlat(bool on);
  int FrameWidth() const { return WindowFrameWidth(border_, flat_); }
  bool HorzScrollBarVisible() const { return false; }
  // The height of everything inside, measured from the unscrolled top; known at once for any
  // number of children.
  int VertRange() const;
  bool VertScrollBarShown() const;
  int VertPosition() const { return position_; }
  // Scrolls by moving the children; the position is kept within the range.
  void SetVertPosition(int position);
  void ScrollInView(Control& c);
  bool Smooth() const { return true; }
  // The scroll bar's and the wheel's steps (positive: down): pixels, lines of kLineStep
  // pixels, pages of the client height. The wheel scrolls a quarter of its delta in pixels
  // (30 a notch), up when turned away from the user.
  static constexpr int kLineStep = 8;
  void ScrollBy(int pixels) { SetVertPosition(position_ + pixels); }
  void ScrollLine(int lines) { ScrollBy(lines * kLineStep); }
  void ScrollPage(int pages) { ScrollBy(pages * ClientHeight()); }
  void MouseWheel(int delta, ShiftState shift, Point p) override { ScrollBy(-delta / 4); }

 protected:
  // The range follows the children.
  void ChildChanged(const Control& child, bool leaving) override;

 private:
  bool border_ = true;
  bool flat_ = false;
  int position_ = 0;
  // The bottom edge of each visible child, the lowest last.
  std::multiset<int> bottoms_;
  std::unordered_map<const Control*, std::multiset<int>::iterator> bottomOf_;
};

enum class ShapeType { Rectangle, Ellipse };

class Shape : public GraphicControl {
 public:
  Shape();
  std::string ClassName() const override { return "Shape"; }
  ShapeType GetShape() const { return shape_; }
  void SetShape(ShapeType s);
  const Pen& GetPen() const { return pen_; }
  void SetPen(const Pen& p);
  const Brush& GetBrush() const { return brush_; }
  void SetBrush(const Brush& b);
  void Paint(Canvas& canvas) override;

 private:
  ShapeType shape_ = ShapeType::Rectangle;
  Pen pen_;
  Brush brush_;
};

// Dragged with the mouse, resizes the control aligned to the same side just before it.
class Splitter : public GraphicControl {
 public:
  Splitter();
  std::string ClassName() const override { return "Splitter"; }
  int MinSize() const { return minSize_; }
  void SetMinSize(int v) { minSize_ = v; }
  // The control it resizes, or null.
  Control* ResizedControl() const;
  NotifyEvent OnMoved;

  void MouseDown(MouseButton button, ShiftState shift, int x, int y) override;
  void MouseMove(ShiftState shift, int x, int y) override;
  void MouseUp(MouseButton button, ShiftState shift, int x, int y) override;
  void Paint(Canvas& canvas) override;

 private:
  bool Vertical() const;  // splits left from right
  Control* dragged_ = nullptr;
  Point downAt_;
  int startSize_ = 0;
  int minSize_ = 30;
};

class SpeedButton : public GraphicControl {
 public:
  SpeedButton();
  std::string ClassName() const override { return "SpeedButton"; }
  bool Flat() const { return flat_; }
  void SetFlat(bool on);
  // The glyph: a bitmap resource of the module, by name.
  const std::string& Glyph() const { return glyph_; }
  void SetGlyph(std::string resourceName);
  // Buttons of one non-zero group index toggle: one down at a time (or none with AllowAllUp).
  int GroupIndex() const { return groupIndex_; }
  void SetGroupIndex(int g) { groupIndex_ = g; }
  bool AllowAllUp() const { return allowAllUp_; }
  void SetAllowAllUp(bool on) { allowAllUp_ = on; }
  bool Down() const { return down_; }
  void SetDown(bool down);

  void Click() override;
  void Paint(Canvas& canvas) override;

 protected:
  void PublishProperties(std::vector<Property>& out) override;

 private:
  bool flat_ = false;
  std::string glyph_;
  std::unique_ptr<Bitmap> glyphBitmap_;
  int groupIndex_ = 0;
  bool allowAllUp_ = false;
  bool down_ = false;
};

enum ItemState : unsigned { isSelected = 1, isFocused = 2, isDisabled = 4 };

class ListBox;
using ListDataEvent = std::function<void(ListBox& sender, int index, std::string& text)>;
using ListDataObjectEvent = std::function<void(ListBox& sender, int index, std::intptr_t& tag)>;
using ListDrawItemEvent = std::function<void(ListBox& sender, Canvas& canvas, int index, const Rect& rect, unsigned state)>;

enum class ListBoxStyle { Standard, OwnerDrawFixed, Virtual, VirtualOwnerDraw };

class ListBox : public WinControl {
 public:
  ListBox();
  WindowKind Kind() const override { return WindowKind::ListBox; }
  std::string ClassName() const override { return "ListBox"; }
  // The item height scales too.
  void ChangeScale(int multiplier, int divisor) override;

  ListBoxStyle Style() const { return style_; }
  void SetStyle(ListBoxStyle s);
  bool IsVirtual() const { return style_ == ListBoxStyle::Virtual || style_ == ListBoxStyle::VirtualOwnerDraw; }
  bool IsOwnerDrawn() const { return style_ == ListBoxStyle::OwnerDrawFixed || style_ == ListBoxStyle::VirtualOwnerDraw; }
  StringItems& Items() { return items_; }
  // The number of items; for a virtual list it is set, otherwise it is the items'.
  int Count() const { return IsVirtual() ? count_ : items_.Count(); }
  void SetCount(int count);
  std::string ItemText(int index);
  std::intptr_t ItemTag(int index);
  int ItemHeight() const { return itemHeight_; }
  void SetItemHeight(int h);
  int ItemIndex() const { return itemIndex_; }
  void SetItemIndex(int index);
  int TopIndex() const { return topIndex_; }
  void SetTopIndex(int index);
  int VisibleRows() const;
  int ItemAtPos(Point p) const;
  Rect ItemRect(int index) const;
  // The border: a sunken edge, or a flat line when Flat.
  bool HasBorder() const { return border_; }
  void SetBorder(bool on);
  bool Flat() const { return flat_; }
  void SetFlat(bool on);
  int FrameWidth() const { return WindowFrameWidth(border_, flat_); }
  Rect ClientRect() const override { return InsideFrame(Width(), Height(), FrameWidth()); }
  Point ClientOrigin() const override { return {FrameWidth(), FrameWidth()}; }

  ListDataEvent OnData;
  ListDataObjectEvent OnDataObject;
  std::function<int(ListBox& sender, const std::string& text)> OnDataFind;
  ListDrawItemEvent OnDrawItem;

  // Draws one item the owner's way or the default way.
  void DrawItem(Canvas& canvas, int index, const Rect& rect, unsigned state);
  // Selection by the user (mouse or keys): scrolls it into view and clicks.
  void SelectFromUser(int index);

  void Paint(Canvas& canvas) override;
  void DefaultKeyDown(int& key, ShiftState shift) override;
  void MouseDown(MouseButton button, ShiftState shift, int x, int y) override;
  // Scrolls three rows a notch; the selection stays.
  void MouseWheel(int delta, ShiftState shift, Point p) override;

 protected:
  void PublishProperties(std::vector<Property>& out) override;

 private:
  ListBoxStyle style_ = ListBoxStyle::Standard;
  StringItems items_;
  int count_ = 0;
  int itemHeight_ = 16;
  int itemIndex_ = -1;
  int topIndex_ = 0;
  bool border_ = true;
  bool flat_ = false;
  int wheelRest_ = 0;  // a part of a notch not yet scrolled
};

class ComboBox : public WinControl {
 public:
  ComboBox();
  WindowKind Kind() const override { return WindowKind::ComboBox; }
  std::string ClassName() const override { return "ComboBox"; }
  StringItems& Items() { return items_; }
  int ItemIndex() const { return itemIndex_; }
  void SetItemIndex(int index);
  // The item the user chose in the native window (-1: none), stored without echo; fires
  // OnChange.
  void ItemIndexFromUser(int index);
  NotifyEvent OnChange;
  // The native window moves the choice itself.
  void MouseWheel(int delta, ShiftState shift, Point p) override {}

 protected:
  void PublishProperties(std::vector<Property>& out) override;

 private:
  StringItems items_;
  int itemIndex_ = -1;
};

// Images of one size, as 32-bit pixels (0x00RRGGBB, top row first).
class ImageList : public Component {
 public:
  ImageList(int width = 16, int height = 16) : width_(width), height_(height) {}
  std::string ClassName() const override { return "ImageList"; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  void SetSize(int width, int height);
  int Count() const { return static_cast<int>(images_.size()); }
  const std::vector<std::uint32_t>& Pixels(int index) const { return images_.at(index); }
  // Adds an image; its pixel count must be Width × Height.
  int Add(std::vector<std::uint32_t> pixels);
  int AddSolid(std::uint32_t rgb);
  void Clear() { images_.clear(); }

 private:
  int width_, height_;
  std::vector<std::vector<std::uint32_t>> images_;
};

// Ticks through the backend's clock while enabled with a handler and a positive interval.
class Timer : public Component {
 public:
  Timer() = default;
  std::string ClassName() const override { return "Timer"; }
  int Interval() const { return interval_; }
  void SetInterval(int ms);
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool on);
  bool Running() const { return token_ != nullptr; }
  void SetOnTimer(std::function<void(Timer&)> handler);

 private:
  void Update();
  int interval_ = 1000;
  bool enabled_ = true;
  std::function<void(Timer&)> onTimer_;
  std::unique_ptr<TimerToken> token_;
};

}  // namespace vindra::ui
