/*
 * Implements the state, painting and input of the standard controls, with an image store and a
 * timer beside them. A control's setter stores its value, brought into range where it has one, and
 * then repaints, realigns or sends a Notify. Input from the user has paths of its own (UserEdit,
 * TextFromUser, SelectFromUser, ItemIndexFromUser), which mark the change or run handlers that the
 * plain setters may leave alone. Painting, client areas and hit testing rest on the same frame,
 * bevel and row arithmetic, so a change to one has to be carried to the others.
 */
#include "ui/StdCtrls.h"

#include <algorithm>

#include "base/AnsiText.h"
#include "base/CommaText.h"
#include "ui/Forms.h"
#include "ui/Scaling.h"

namespace vindra::ui {
namespace {

// Gives the one-pixel edge for a single bevel. Whatever is not Lowered comes out raised, so
// callers must sort out None and Space before they ask.
Edge EdgeOf(Bevel b) { return b == Bevel::Lowered ? Edge::SunkenOuter : Edge::RaisedInner; }

// The outer and inner bevel that together draw a 3-D edge kind.
std::pair<Bevel, Bevel> BevelsOf(Edge kind) {
  // The outer bevel comes first in the pair. Etched, for example, is a lowered line with a raised
  // one inside it, and Bump is the reverse.
  switch (kind) {
    case Edge::Sunken: return {Bevel::Lowered, Bevel::Lowered};
    case Edge::Raised: return {Bevel::Raised, Bevel::Raised};
    case Edge::SunkenOuter: return {Bevel::Lowered, Bevel::None};
    case Edge::RaisedOuter: return {Bevel::Raised, Bevel::None};
    case Edge::SunkenInner: return {Bevel::None, Bevel::Lowered};
    case Edge::RaisedInner: return {Bevel::None, Bevel::Raised};
    case Edge::Bump: return {Bevel::Raised, Bevel::Lowered};
    case Edge::Etched: return {Bevel::Lowered, Bevel::Raised};
  }
  return {Bevel::None, Bevel::None};
}

}  // namespace

// ---------------------------------------------------------------- StringItems

void StringItems::Add(std::string text) {
  // The list is changed before onChange_ runs, here and in the methods below, so the callback
  // reads the new contents.
  items_.push_back(std::move(text));
  if (onChange_) onChange_();
}

void StringItems::Clear() {
  items_.clear();
  if (onChange_) onChange_();
}

void StringItems::Assign(std::vector<std::string> items) {
  items_ = std::move(items);
  if (onChange_) onChange_();
}

bool StringItems::Set(int i, std::string text) {
  // A bad index changes nothing and tells no one; the caller learns of it from the result alone.
  if (i < 0 || i >= Count()) return false;
  items_[i] = std::move(text);
  if (onChange_) onChange_();
  return true;
}

// ---------------------------------------------------------------- Panel

Panel::Panel() { SetBounds(0, 0, 185, 41); }

void Panel::SetBevels(Bevel outer, Bevel inner) {
  bevelOuter_ = outer;
  bevelInner_ = inner;
  // The bevels are part of FrameWidth and so of AlignRect: aligned children must be placed again,
  // not only the panel repainted.
  Realign();
  Repaint();
}

void Panel::SetBevelWidth(int w) {
  // At least 1, so a bevel is turned off with Bevel::None and not with a width of 0.
  bevelWidth_ = std::max(1, w);
  Realign();
  Repaint();
}

void Panel::ChangeScale(int multiplier, int divisor) {
  WinControl::ChangeScale(multiplier, divisor);
  // Only the border width is scaled here; the bevel lines keep their width in pixels. A border of
  // 3 scaled by 120/96 is 3.75 and becomes 4.
  SetBorderWidth(MulDivRounded(borderWidth_, multiplier, divisor));
}

void Panel::SetBorderWidth(int w) {
  borderWidth_ = std::max(0, w);
  Realign();
  Repaint();
}

void Panel::SetAlignment(Alignment a) {
  alignment_ = a;
  Repaint();
}

// The space that the border and bevels take on each side, which must agree with what Paint draws.
// With a border of 4, a bevel width of 1, a raised outer bevel and no inner one it is 5.
// Bevel::Space counts like a drawn bevel.
int Panel::FrameWidth() const {
  return borderWidth_ + (bevelOuter_ != Bevel::None ? bevelWidth_ : 0) + (bevelInner_ != Bevel::None ? bevelWidth_ : 0);
}

Rect Panel::AlignRect() const {
  int f = FrameWidth();
  return ClientRect().Inflated(-f, -f);
}

void Panel::Paint(Canvas& canvas) {
  Rect r = ClientRect();
  canvas.GetBrush() = {ColorToRgb(GetColor()), BrushStyle::Solid};
  canvas.FillRect(r);
  // Draws one bevel as nested one-pixel edges and shrinks r as it goes, so the next step starts
  // inside it. Space draws nothing but still takes its width.
  auto drawBevel = [&](Bevel b) {
    if (b == Bevel::None) return;
    for (int i = 0; i < bevelWidth_; ++i) {
      if (b != Bevel::Space) canvas.DrawEdge(r, EdgeOf(b), kSidesAll);
      r = r.Inflated(-1, -1);
    }
  };
  drawBevel(bevelOuter_);
  // The border lies between the two bevels, so r has to shrink here, after the outer bevel and
  // before the inner one.
  r = r.Inflated(-borderWidth_, -borderWidth_);
  drawBevel(bevelInner_);
  if (Caption().empty()) return;
  canvas.SetFont(GetFont());
  canvas.SetTransparentText(true);
  std::string text = StripAccelerators(Caption());
  Size ext = canvas.TextExtent(text);
  int x = alignment_ == Alignment::Left ? r.left : alignment_ == Alignment::Right ? r.right - ext.cx
                                                                                 : r.left + (r.Width() - ext.cx) / 2;
  // What is left of r after the bevels both places and bounds the caption, so it is centred inside
  // the frame and not in the whole panel.
  canvas.TextRect(r, x, r.top + (r.Height() - ext.cy) / 2, text);
  canvas.SetTransparentText(false);
}

void Panel::PublishProperties(std::vector<Property>& out) {
  WinControl::PublishProperties(out);
  out.push_back(StringProperty("Caption", [this] { return Caption(); }, [this](const std::string& v) { SetCaption(v); }));
}

// ---------------------------------------------------------------- Label

Label::Label() {
  SetBounds(0, 0, 65, 13);
  AdjustSize();
}

void Label::SetAutoSize(bool on) {
  autoSize_ = on;
  AdjustSize();
}

void Label::SetLayout(TextLayout l) {
  layout_ = l;
  Repaint();
}

void Label::SetAlignment(Alignment a) {
  alignment_ = a;
  Repaint();
}

void Label::SetShowAccelChar(bool on) {
  showAccelChar_ = on;
  // Showing or stripping the "&" changes the text's width, so the size is worked out before the
  // repaint.
  AdjustSize();
  Repaint();
}

void Label::SetTransparent(bool on) {
  transparent_ = on;
  Repaint();
}

std::string Label::ShownText() const { return showAccelChar_ ? StripAccelerators(Caption()) : Caption(); }

void Label::ChangeScale(int multiplier, int divisor) {
  GraphicControl::ChangeScale(multiplier, divisor);
  // The text is measured again in the scaled font, because its extent need not be the old extent
  // times the same factor.
  AdjustSize();
}

// Fits the label to its text when autosizing is on. Only the dimension that the alignment leaves
// free is set: a top-aligned label takes the text's height, a left-aligned one its width, and a
// client-aligned one neither. Without a backend nothing can be measured and the size stays.
void Label::AdjustSize() {
  if (!autoSize_ || !HasBackend()) return;
  Size ext = CurrentBackend().MeasureText(GetFont(), ShownText());
  switch (GetAlign()) {
    case Align::Left:
    case Align::Right: SetWidth(ext.cx); break;
    case Align::Top:
    case Align::Bottom: SetHeight(ext.cy); break;
    case Align::Client: break;
    case Align::None: SetBounds(Left(), Top(), ext.cx, ext.cy); break;
  }
}

void Label::Paint(Canvas& canvas) {
  Rect r = ClientRect();
  if (!transparent_) {
    canvas.GetBrush() = {ColorToRgb(GetColor()), BrushStyle::Solid};
    canvas.FillRect(r);
  }
  canvas.SetFont(GetFont());
  canvas.SetTransparentText(true);
  std::string text = ShownText();
  Size ext = canvas.TextExtent(text);
  // A text wider than the label gives a negative x when centred or set to the right. In a label 65
  // wide, a centred text of 45 starts at 10.
  int x = alignment_ == Alignment::Left ? 0 : alignment_ == Alignment::Right ? r.right - ext.cx : (r.Width() - ext.cx) / 2;
  int y = layout_ == TextLayout::Top ? 0 : layout_ == TextLayout::Bottom ? r.bottom - ext.cy : (r.Height() - ext.cy) / 2;
  canvas.TextRect(r, x, y, text);
  canvas.SetTransparentText(false);
}

void Label::ForgetReference(Component& gone) {
  GraphicControl::ForgetReference(gone);
  // focusControl_ does not own its control and must not outlive it.
  if (focusControl_ == &gone) focusControl_ = nullptr;
}

void Label::PublishProperties(std::vector<Property>& out) {
  GraphicControl::PublishProperties(out);
  out.push_back(StringProperty("Caption", [this] { return Caption(); }, [this](const std::string& v) { SetCaption(v); }));
}

// ---------------------------------------------------------------- Edit

Edit::Edit() {
  SetBounds(0, 0, 121, 21);
  SetColor(clWindow);
  SetTabStop(true);
}

std::string Edit::ApplyCase(std::string text) const {
  if (charCase_ == CharCase::Upper) return AnsiUpperCase(text);
  if (charCase_ == CharCase::Lower) return AnsiLowerCase(text);
  return text;
}

void Edit::SetText(std::string text) {
  // Text set by code counts as unmodified, even when it equals the present text and the method
  // returns on the line below.
  modified_ = false;
  std::string cased = ApplyCase(std::move(text));
  // The comparison uses the text after the case change: with upper case on, setting "abc" over
  // "ABC" does not run OnChange.
  if (cased == Text()) return;
  // The caret stays where it was unless the new text is shorter; then it moves to the end, as a
  // position past the text would break the erase and replace calls of the key handlers.
  selStart_ = std::min<int>(selStart_, static_cast<int>(cased.size()));
  selLength_ = 0;
  WinControl::SetText(std::move(cased));
  if (OnChange) OnChange(*this);
}

void Edit::SetCharCase(CharCase c) {
  charCase_ = c;
  Notify(Change::Style);
  // Goes past Edit::SetText on purpose of effect: recasing the present text neither clears
  // modified_ nor runs OnChange.
  WinControl::SetText(ApplyCase(Text()));
}

// Forces any start and length into the text, so callers may pass positions one step outside it. In
// a text of 5, a start of 3 with a length of 10 selects 2 characters.
void Edit::SetSelection(int start, int length) {
  int size = static_cast<int>(Text().size());
  selStart_ = std::clamp(start, 0, size);
  selLength_ = std::clamp(length, 0, size - selStart_);
  Notify(Change::Selection);
}

void Edit::SetReadOnly(bool on) {
  readOnly_ = on;
  Notify(Change::Style);
}

void Edit::SetBorder(bool on) {
  if (on == border_) return;
  border_ = on;
  Notify(Change::Style);
}

void Edit::SetFlat(bool on) {
  if (on == flat_) return;
  flat_ = on;
  Notify(Change::Style);
}

void Edit::SetBevel(unsigned sides, Bevel inner, Bevel outer, int width) {
  bevelEdges_ = sides & kSidesAll;
  bevelInner_ = inner;
  bevelOuter_ = outer;
  bevelWidth_ = std::max(0, width);
  Notify(Change::Style);
}

void Edit::SetBevelEdges(unsigned sides, Edge kind) {
  // BevelsOf gives the outer bevel first, while SetBevel takes the inner one first.
  auto [outer, inner] = BevelsOf(kind);
  bevelKind_ = kind;
  SetBevel(sides, inner, outer, 1);
}

// The room the bevels take on each side. Two bevels of width 1 on the left side alone give a left
// margin of 2 and 0 elsewhere. ClientOrigin and ClientRect both build on it.
Margins Edit::BevelMargins() const {
  int size = bevelWidth_ * ((bevelInner_ != Bevel::None ? 1 : 0) + (bevelOuter_ != Bevel::None ? 1 : 0));
  auto on = [&](unsigned side) { return (bevelEdges_ & side) ? size : 0; };
  return {on(kSideLeft), on(kSideTop), on(kSideRight), on(kSideBottom)};
}

Point Edit::ClientOrigin() const {
  int frame = WindowFrameWidth(border_, flat_);
  Margins bevel = BevelMargins();
  return {frame + bevel.left, frame + bevel.top};
}

Rect Edit::ClientRect() const {
  Margins bevel = BevelMargins();
  // The bevel comes off the window's size first and the frame after it; ClientOrigin adds the same
  // two parts for the left and top.
  return InsideFrame(Width() - bevel.left - bevel.right, Height() - bevel.top - bevel.bottom,
                     WindowFrameWidth(border_, flat_));
}

// Takes over a change that the native window has already made. The early return keeps a report of
// unchanged text from setting modified_ or running OnChange.
void Edit::TextFromUser(std::string text, int caret) {
  if (text == Text()) return;
  modified_ = true;
  selStart_ = std::clamp(caret, 0, static_cast<int>(text.size()));
  selLength_ = 0;
  // The native window already shows it: store without echoing back.
  SetTextSilently(std::move(text));
  if (OnChange) OnChange(*this);
}

// Applies an edit worked out by the key handlers. Unlike TextFromUser it stores through the normal
// SetText of the base, and then sends the caret. The caret is not clamped here, so the caller must
// pass one that lies within the new text.
void Edit::UserEdit(std::string text, int caret) {
  modified_ = true;
  selStart_ = caret;
  selLength_ = 0;
  WinControl::SetText(std::move(text));
  Notify(Change::Selection);
  if (OnChange) OnChange(*this);
}

void Edit::DoEnter() {
  // As the system's edits do when a dialog's keys reach them; the enter handlers then see the
  // selection they would see there.
  if (autoSelect_ && MousePressTarget() != this) SelectAll();
  WinControl::DoEnter();
}

// Finds the caret position nearest to x by adding up the widths of single characters. The first
// half of a character puts the caret before it, the rest after it: for a first character 7 wide, x
// from 0 to 3 gives 0 and from 4 to 6 gives 1. An x past the text gives its end.
int Edit::CaretAt(int x) const {
  const std::string& text = Text();
  Backend& backend = CurrentBackend();
  int left = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const int width = backend.MeasureText(GetFont(), std::string_view(text).substr(i, 1)).cx;
    if (x < left + (width + 1) / 2) return static_cast<int>(i);
    left += width;
    if (left > x) return static_cast<int>(i) + 1;
  }
  return static_cast<int>(text.size());
}

void Edit::MouseDown(MouseButton button, ShiftState shift, int x, int y) {
  // A press with Shift held leaves the selection as it is. CaretAt measures text, so it needs a
  // backend.
  if (button == MouseButton::Left && !(shift & ssShift) && HasBackend()) SetSelection(CaretAt(x));
  WinControl::MouseDown(button, shift, x, y);
}

void Edit::DefaultKeyDown(int& key, ShiftState shift) {
  int size = static_cast<int>(Text().size());
  switch (key) {
    // Left at the start and Right at the end may ask for a position outside the text; SetSelection
    // clamps it.
    case vk::Left: SetSelection(selStart_ - 1); break;
    case vk::Right: SetSelection(selStart_ + 1); break;
    case vk::Home: SetSelection(0); break;
    case vk::End: SetSelection(size); break;
    case vk::Delete:
      if (!readOnly_ && (selLength_ > 0 || selStart_ < size)) {
        std::string t = Text();
        // With a selection this erases it; without one it erases the single character after the
        // caret, which the condition above has made sure exists.
        t.erase(selStart_, std::max(1, selLength_));
        UserEdit(std::move(t), selStart_);
      }
      break;
    default: return;
  }
  // Zero marks the key as used. Delete is used up even when the edit is read-only or has nothing
  // to erase.
  key = 0;
}

void Edit::DefaultKeyPress(char& key) {
  if (readOnly_) return;
  std::string t = Text();
  if (key == '\b') {
    if (selLength_ > 0) {
      t.erase(selStart_, selLength_);
      UserEdit(std::move(t), selStart_);
    } else if (selStart_ > 0) {
      // Without a selection, Backspace removes the character before the caret. At the start of the
      // text nothing changes, yet the key is still used up.
      t.erase(selStart_ - 1, 1);
      UserEdit(std::move(t), selStart_ - 1);
    }
  } else if (static_cast<unsigned char>(key) >= 32) {
    std::string c = ApplyCase(std::string(1, key));
    // Replaces the selection, or inserts at the caret when its length is 0. The typed character
    // takes the edit's case first, since UserEdit does not apply it.
    t.replace(selStart_, selLength_, c);
    UserEdit(std::move(t), selStart_ + 1);
  } else {
    return;
  }
  key = 0;
}

void Edit::Paint(Canvas& canvas) {
  // The whole window: border, bevel, then the text in the client area.
  Rect r{0, 0, Width(), Height()};
  canvas.GetBrush() = {ColorToRgb(GetColor()), BrushStyle::Solid};
  canvas.FillRect(r);
  if (border_) canvas.DrawEdge(r, flat_ ? Edge::SunkenOuter : Edge::Sunken, kSidesAll);
  int frame = WindowFrameWidth(border_, flat_);
  PaintBevel(canvas, r.Inflated(-frame, -frame));
  Point origin = ClientOrigin();
  // ClientRect is in client coordinates, while this painting covers the whole window, so the
  // rectangle is moved by the client's origin.
  Rect client = ClientRect().Offset(origin.x, origin.y);
  canvas.SetFont(GetFont());
  canvas.TextRect(client, client.left, client.top, Text());
}

// Draws the outer bevel and then the inner one on the chosen sides. The rectangle shrinks only on
// those sides, in step with BevelMargins; shrinking it all round would shift the lines of the
// inner bevel away from the sides without one.
void Edit::PaintBevel(Canvas& canvas, Rect r) const {
  for (Bevel b : {bevelOuter_, bevelInner_}) {
    if (b == Bevel::None || bevelEdges_ == 0) continue;
    for (int i = 0; i < bevelWidth_; ++i) {
      if (b != Bevel::Space) canvas.DrawEdge(r, EdgeOf(b), bevelEdges_);
      r = {r.left + ((bevelEdges_ & kSideLeft) ? 1 : 0), r.top + ((bevelEdges_ & kSideTop) ? 1 : 0),
           r.right - ((bevelEdges_ & kSideRight) ? 1 : 0), r.bottom - ((bevelEdges_ & kSideBottom) ? 1 : 0)};
    }
  }
}

void Edit::PublishProperties(std::vector<Property>& out) {
  WinControl::PublishProperties(out);
  out.push_back(StringProperty("Text", [this] { return Text(); }, [this](const std::string& v) { SetText(v); }));
}

// ---------------------------------------------------------------- ScrollBox

ScrollBox::ScrollBox() {
  SetBounds(0, 0, 185, 41);
  SetTabStop(false);
}

void ScrollBox::SetBorder(bool on) {
  if (on == border_) return;
  border_ = on;
  Notify(Change::Style);
  Realign();
}

void ScrollBox::SetFlat(bool on) {
  if (on == flat_) return;
  flat_ = on;
  Notify(Change::Style);
  Realign();
}

int ScrollBox::VertRange() const {
  // Children's bottoms are held as scrolled, so position_ is added to get the range back. A child
  // whose bottom is at 300 stands at 200 once scrolled by 100, and the range is still 300.
  const int bottom = bottoms_.empty() ? 0 : std::max(0, *bottoms_.rbegin());
  return bottom + position_;
}

void ScrollBox::ChildChanged(const Control& child, bool leaving) {
  // bottomOf_ keeps each counted child's place in bottoms_, so exactly its own entry goes, even
  // when another child has an equal bottom. The old entry is removed before a new one is added,
  // which keeps one entry a child; a hidden or leaving child gets none.
  if (auto counted = bottomOf_.find(&child); counted != bottomOf_.end()) {
    bottoms_.erase(counted->second);
    bottomOf_.erase(counted);
  }
  if (!leaving && child.Visible()) bottomOf_.emplace(&child, bottoms_.insert(child.BoundsRect().bottom));
  Notify(Change::Scroll);
}

bool ScrollBox::VertScrollBarShown() const {
  // Works from the window's height and frame, not from ClientRect, which itself calls this method
  // and would recurse without end.
  int height = Height() - 2 * FrameWidth();
  return VertRange() > height;
}

int ScrollBarWidth() { return HasBackend() ? CurrentBackend().ScrollBarSize() : kScrollBarWidth; }

Rect ScrollBox::ClientRect() const {
  Rect r = InsideFrame(Width(), Height(), FrameWidth());
  if (VertScrollBarShown()) r.right = std::max(0, r.right - ScrollBarWidth());
  return r;
}

void ScrollBox::SetVertPosition(int position) {
  // The last position puts the end of the range at the bottom edge: a range of 300 in a client
  // height of 100 allows 0 to 200.
  int maxPos = std::max(0, VertRange() - ClientHeight());
  position = std::clamp(position, 0, maxPos);
  // Children move against the scroll: going from 0 to 50 gives -50 and moves them up.
  int delta = position_ - position;
  if (delta == 0) return;
  position_ = position;
  // Aligning is held off while the children move one by one. Only unaligned ones are moved here.
  DisableAlign();
  for (Control* c : Children())
    if (c->GetAlign() == Align::None) c->SetTop(c->Top() + delta);
  EnableAlign();
  Notify(Change::Scroll);
}

void ScrollBox::ScrollInView(Control& c) {
  // Scrolls by just the part that sticks out: a top of -20 at position 50 gives 30. A control
  // taller than the view, with its top on show, is scrolled until its bottom shows.
  if (c.Top() < 0) SetVertPosition(position_ + c.Top());
  else if (c.BoundsRect().bottom > ClientHeight()) SetVertPosition(position_ + c.BoundsRect().bottom - ClientHeight());
}

// ---------------------------------------------------------------- Shape

Shape::Shape() { SetBounds(0, 0, 65, 65); }

void Shape::SetShape(ShapeType s) {
  shape_ = s;
  Repaint();
}

void Shape::SetPen(const Pen& p) {
  pen_ = p;
  Repaint();
}

void Shape::SetBrush(const Brush& b) {
  brush_ = b;
  Repaint();
}

void Shape::Paint(Canvas& canvas) {
  canvas.GetPen() = {ColorToRgb(pen_.color), pen_.width, pen_.style};
  canvas.GetBrush() = {ColorToRgb(brush_.color), brush_.style};
  // The pen lies inside the bounds.
  int inset = pen_.width / 2;
  Rect r{inset, inset, Width() - inset + (pen_.width == 0 ? 1 : 0), Height() - inset};
  // An even pen needs one more pixel to the right and below. In a 65 by 65 shape a pen of 2 gives
  // an inset of 1 and a rectangle from 1 to 65.
  if (pen_.width > 0 && pen_.width % 2 == 0) r = {r.left, r.top, r.right + 1, r.bottom + 1};
  canvas.Rectangle(r);
}

// ---------------------------------------------------------------- Splitter

Splitter::Splitter() {
  SetBounds(0, 0, 3, 100);
  SetAlign(Align::Left);
  SetCursor(Cursor::HSplit);
}

bool Splitter::Vertical() const { return GetAlign() == Align::Left || GetAlign() == Align::Right; }

// Finds the neighbour to resize: a visible control with the splitter's own alignment whose far
// edge meets the splitter exactly. For a left-aligned splitter at 100 that is a left-aligned
// control ending at 100. A gap of one pixel gives null, and then no drag starts.
Control* Splitter::ResizedControl() const {
  if (!Parent()) return nullptr;
  const Rect& b = BoundsRect();
  for (Control* c : Parent()->Children()) {
    if (c == this || !c->Visible() || c->GetAlign() != GetAlign()) continue;
    const Rect& o = c->BoundsRect();
    bool touches = (GetAlign() == Align::Top && o.bottom == b.top) || (GetAlign() == Align::Bottom && o.top == b.bottom) ||
                   (GetAlign() == Align::Left && o.right == b.left) || (GetAlign() == Align::Right && o.left == b.right);
    if (touches) return c;
  }
  return nullptr;
}

void Splitter::MouseDown(MouseButton button, ShiftState shift, int x, int y) {
  GraphicControl::MouseDown(button, shift, x, y);
  if (button != MouseButton::Left) return;
  dragged_ = ResizedControl();
  // Kept in screen coordinates, because the splitter can move as its neighbour is resized and its
  // client coordinates would move with it.
  downAt_ = ClientToScreen({x, y});
  if (dragged_) startSize_ = Vertical() ? dragged_->Width() : dragged_->Height();
}

void Splitter::MouseMove(ShiftState shift, int x, int y) {
  GraphicControl::MouseMove(shift, x, y);
  if (!dragged_) return;
  Point now = ClientToScreen({x, y});
  int delta = Vertical() ? now.x - downAt_.x : now.y - downAt_.y;
  // Controls at the right or bottom grow as the mouse moves left or up: from 100, a move of 10 to
  // the left gives 110.
  if (GetAlign() == Align::Bottom || GetAlign() == Align::Right) delta = -delta;
  int size = std::max(minSize_, startSize_ + delta);
  // Room must remain for the client-aligned neighbours.
  if (Parent()) {
    int room = Vertical() ? Parent()->AlignRect().Width() : Parent()->AlignRect().Height();
    int used = 0;
    for (Control* c : Parent()->Children())
      if (c != dragged_ && c->Visible() && c->GetAlign() != Align::Client && c->GetAlign() != Align::None &&
          Vertical() == (c->GetAlign() == Align::Left || c->GetAlign() == Align::Right))
        used += Vertical() ? c->Width() : c->Height();
    // used counts the visible controls aligned along the same axis, this splitter among them. With
    // minSize_ 30, a room of 400 and 3 used, the limit is 367. When the room is too small for
    // both, the dragged control still keeps minSize_.
    size = std::min(size, std::max(minSize_, room - used - minSize_));
  }
  if (Vertical()) dragged_->SetWidth(size);
  else dragged_->SetHeight(size);
}

void Splitter::MouseUp(MouseButton button, ShiftState shift, int x, int y) {
  GraphicControl::MouseUp(button, shift, x, y);
  if (!dragged_) return;
  // Ends the drag before OnMoved runs, so a handler finds it finished. OnMoved runs after each
  // drag, whether or not the size changed.
  dragged_ = nullptr;
  if (OnMoved) OnMoved(*this);
}

void Splitter::Paint(Canvas& canvas) {
  canvas.GetBrush() = {ColorToRgb(GetColor()), BrushStyle::Solid};
  canvas.FillRect(ClientRect());
}

// ---------------------------------------------------------------- SpeedButton

SpeedButton::SpeedButton() { SetBounds(0, 0, 23, 22); }

void SpeedButton::SetFlat(bool on) {
  flat_ = on;
  Repaint();
}

void SpeedButton::SetGlyph(std::string resourceName) {
  glyph_ = std::move(resourceName);
  glyphBitmap_ = glyph_.empty() ? nullptr : CurrentBackend().LoadBitmapResource(glyph_);
  Repaint();
}

void SpeedButton::SetDown(bool down) {
  if (down == down_) return;
  // A button outside a group cannot stay down, so a request to press it ends as up.
  if (groupIndex_ == 0) down = false;
  down_ = down;
  if (down_ && Parent()) {
    for (Control* c : Parent()->Children()) {
      auto* other = dynamic_cast<SpeedButton*>(c);
      if (other && other != this && other->groupIndex_ == groupIndex_ && other->down_) {
        // Set directly and not through SetDown: only this button's press releases the others in
        // its group, which keeps at most one of them down under the same parent.
        other->down_ = false;
        other->Repaint();
      }
    }
  }
  Repaint();
}

void SpeedButton::Click() {
  if (groupIndex_ != 0) {
    // Pressing the button that is already down releases it only with allowAllUp_; otherwise the
    // group keeps its choice. The state is settled before the base Click, so what that runs sees
    // the new one.
    if (!down_) SetDown(true);
    else if (allowAllUp_) SetDown(false);
  }
  GraphicControl::Click();
}

void SpeedButton::Paint(Canvas& canvas) {
  Rect r = ClientRect();
  canvas.GetBrush() = {ColorToRgb(GetColor()), BrushStyle::Solid};
  canvas.FillRect(r);
  if (down_) canvas.DrawEdge(r, Edge::Sunken, kSidesAll);
  else if (!flat_) canvas.DrawEdge(r, Edge::Raised, kSidesAll);
  // A pressed button shows its glyph or caption one pixel further right and down.
  int shift = down_ ? 1 : 0;
  if (glyphBitmap_) {
    Size g = glyphBitmap_->Dimensions();
    Rect dest = MakeRect((r.Width() - g.cx) / 2 + shift, (r.Height() - g.cy) / 2 + shift, g.cx, g.cy);
    canvas.CopyRect(dest, glyphBitmap_->GetCanvas(), {0, 0, g.cx, g.cy});
  } else if (!Caption().empty()) {
    canvas.SetFont(GetFont());
    canvas.SetTransparentText(true);
    std::string text = StripAccelerators(Caption());
    Size ext = canvas.TextExtent(text);
    canvas.TextAt((r.Width() - ext.cx) / 2 + shift, (r.Height() - ext.cy) / 2 + shift, text);
    canvas.SetTransparentText(false);
  }
}

void SpeedButton::PublishProperties(std::vector<Property>& out) {
  GraphicControl::PublishProperties(out);
  out.push_back(StringProperty("Caption", [this] { return Caption(); }, [this](const std::string& v) { SetCaption(v); }));
}

// ---------------------------------------------------------------- ListBox

ListBox::ListBox() : items_([this] { Notify(Change::Items); }) {
  SetBounds(0, 0, 121, 97);
  SetColor(clWindow);
  SetTabStop(true);
}

void ListBox::SetStyle(ListBoxStyle s) {
  if (s == style_) return;
  style_ = s;
  // A native list cannot change between virtual, owner-drawn and plain once made.
  RecreatePeer();
}

void ListBox::SetCount(int count) {
  count_ = std::max(0, count);
  // A selected row beyond the new count is dropped, not moved to the last row: going from 10 rows
  // to 5 with row 7 selected gives -1.
  if (itemIndex_ >= count_) itemIndex_ = -1;
  topIndex_ = std::clamp(topIndex_, 0, std::max(0, count_ - 1));
  Notify(Change::Items);
}

// The text of a row from either source: the stored items, or OnData when the list is virtual. An
// index out of range, or a virtual list without a handler, gives an empty text.
std::string ListBox::ItemText(int index) {
  if (index < 0 || index >= Count()) return {};
  if (!IsVirtual()) return items_[index];
  std::string text;
  if (OnData) OnData(*this, index, text);
  return text;
}

std::intptr_t ListBox::ItemTag(int index) {
  std::intptr_t tag = 0;
  if (index >= 0 && index < Count() && OnDataObject) OnDataObject(*this, index, tag);
  return tag;
}

void ListBox::ChangeScale(int multiplier, int divisor) {
  WinControl::ChangeScale(multiplier, divisor);
  SetItemHeight(MulDivRounded(itemHeight_, multiplier, divisor));
}

void ListBox::SetItemHeight(int h) {
  // At least 1, since VisibleRows and ItemAtPos divide by it.
  itemHeight_ = std::max(1, h);
  Notify(Change::Style);
}

// Rows that fit whole, and 1 even when none does, so paging still moves. A client height of 95
// with rows of 13 gives 7.
int ListBox::VisibleRows() const { return std::max(1, ClientHeight() / itemHeight_); }

void ListBox::SetItemIndex(int index) {
  // An index out of range clears the selection instead of failing.
  if (index < -1 || index >= Count()) index = -1;
  if (index == itemIndex_) return;
  itemIndex_ = index;
  if (index >= 0) {
    // Scrolls just far enough to show the row. With 5 rows visible from row 0, selecting row 7
    // makes row 3 the top.
    if (index < topIndex_) topIndex_ = index;
    else if (index >= topIndex_ + VisibleRows()) topIndex_ = index - VisibleRows() + 1;
  }
  Notify(Change::Selection);
}

// The last page stays full, as the system's list keeps it: a top row past that would name rows
// that the window does not show, and a click would choose an item other than the one under it.
void ListBox::SetTopIndex(int index) {
  // With 20 items and 5 visible rows the top goes no further than 15; a list that fits whole stays
  // at 0.
  topIndex_ = std::clamp(index, 0, std::max(0, Count() - VisibleRows()));
  Notify(Change::Scroll);
}

int ListBox::ItemAtPos(Point p) const {
  if (p.y < 0 || !ClientRect().Contains(p)) return -1;
  // With a top row of 4 and rows 13 high, y 30 gives row 6. Space below the last item gives -1.
  int i = topIndex_ + p.y / itemHeight_;
  return i < Count() ? i : -1;
}

Rect ListBox::ItemRect(int index) const {
  return MakeRect(0, (index - topIndex_) * itemHeight_, ClientWidth(), itemHeight_);
}

void ListBox::SetBorder(bool on) {
  if (on == border_) return;
  border_ = on;
  Notify(Change::Style);
}

void ListBox::SetFlat(bool on) {
  if (on == flat_) return;
  flat_ = on;
  Notify(Change::Style);
}

// The font, brush and selection colour are set before the owner's handler runs, so it can draw
// with them. The handler must fill the background itself, as the default drawing is skipped.
void ListBox::DrawItem(Canvas& canvas, int index, const Rect& rect, unsigned state) {
  bool selected = state & isSelected;
  canvas.SetFont(GetFont());
  canvas.GetBrush() = {ColorToRgb(selected ? clHighlight : GetColor()), BrushStyle::Solid};
  if (selected) canvas.GetFont().SetColor(clHighlightText);
  if (IsOwnerDrawn() && OnDrawItem) {
    OnDrawItem(*this, canvas, index, rect, state);
    return;
  }
  canvas.FillRect(rect);
  canvas.TextAt(rect.left + 2, rect.top, ItemText(index));
}

void ListBox::Paint(Canvas& canvas) {
  Rect client = ClientRect();
  canvas.GetBrush() = {ColorToRgb(GetColor()), BrushStyle::Solid};
  canvas.FillRect(client);
  // Only the rows on screen are asked for: a virtual list may hold millions.
  int last = std::min(Count(), topIndex_ + VisibleRows() + 1);
  for (int i = topIndex_; i < last; ++i) {
    Rect r = ItemRect(i);
    unsigned state = (i == itemIndex_ ? isSelected : 0u) | (i == itemIndex_ && Focused() ? isFocused : 0u);
    DrawItem(canvas, i, r, state);
  }
}

void ListBox::SelectFromUser(int index) {
  // Choosing the row that is already selected does not run Click again.
  if (index < 0 || index >= Count() || index == itemIndex_) return;
  SetItemIndex(index);
  Click();
}

void ListBox::DefaultKeyDown(int& key, ShiftState shift) {
  int page = VisibleRows();
  // With no selection (-1) Up and Down both lead to row 0. In an empty list every target is 0 or
  // -1, and SelectFromUser refuses both, though the key is used up.
  int target;
  switch (key) {
    case vk::Up: target = std::max(0, itemIndex_ - 1); break;
    case vk::Down: target = std::min(Count() - 1, itemIndex_ + 1); break;
    case vk::Prior: target = std::max(0, itemIndex_ - page); break;
    case vk::Next: target = std::min(Count() - 1, itemIndex_ + page); break;
    case vk::Home: target = 0; break;
    case vk::End: target = Count() - 1; break;
    default: return;
  }
  key = 0;
  SelectFromUser(target);
}

void ListBox::MouseDown(MouseButton button, ShiftState shift, int x, int y) {
  // Selects before the base handles the press; Click is not run from here.
  if (button == MouseButton::Left && ItemAtPos({x, y}) >= 0) SetItemIndex(ItemAtPos({x, y}));
  WinControl::MouseDown(button, shift, x, y);
}

void ListBox::MouseWheel(int delta, ShiftState shift, Point p) {
  // wheelRest_ carries what WheelRows leaves over between calls. A result of 0 rows sends no
  // scroll notice.
  if (int rows = WheelRows(delta, wheelRest_)) SetTopIndex(topIndex_ - rows);
}

void ListBox::PublishProperties(std::vector<Property>& out) {
  WinControl::PublishProperties(out);
  out.push_back(StringListProperty("Items", [this] { return JoinCommaText(items_.All()); }));
}

// ---------------------------------------------------------------- ComboBox

ComboBox::ComboBox() : items_([this] { Notify(Change::Items); }) {
  SetBounds(0, 0, 145, 21);
  SetColor(clWindow);
  SetTabStop(true);
}

void ComboBox::SetItemIndex(int index) {
  // An index out of range counts as -1, which also empties the text.
  if (index < -1 || index >= items_.Count()) index = -1;
  itemIndex_ = index;
  WinControl::SetText(index >= 0 ? items_[index] : std::string());
  Notify(Change::Selection);
}

void ComboBox::ItemIndexFromUser(int index) {
  if (index < -1 || index >= items_.Count()) index = -1;
  itemIndex_ = index;
  // Stored silently, as the native control already shows the choice. This path runs OnChange,
  // which SetItemIndex does not do itself.
  SetTextSilently(index >= 0 ? items_[index] : std::string());
  if (OnChange) OnChange(*this);
}

void ComboBox::PublishProperties(std::vector<Property>& out) {
  WinControl::PublishProperties(out);
  out.push_back(StringProperty("Text", [this] { return Text(); }, [this](const std::string& v) { SetText(v); }));
  out.push_back(StringListProperty("Items", [this] { return JoinCommaText(items_.All()); }));
}

// ---------------------------------------------------------------- ImageList

void ImageList::SetSize(int width, int height) {
  width_ = width;
  height_ = height;
  // Each stored image must have width times height pixels, so those of the old size cannot stay.
  images_.clear();
}

int ImageList::Add(std::vector<std::uint32_t> pixels) {
  // The cast widens the product before the multiplication, so large sizes do not overflow int. The
  // check runs before anything is stored.
  if (pixels.size() != static_cast<size_t>(width_) * height_) throw UiError("Image size does not match the image list");
  images_.push_back(std::move(pixels));
  return Count() - 1;
}

int ImageList::AddSolid(std::uint32_t rgb) {
  return Add(std::vector<std::uint32_t>(static_cast<size_t>(width_) * height_, rgb));
}

// ---------------------------------------------------------------- Timer

void Timer::SetInterval(int ms) {
  if (ms == interval_) return;
  interval_ = ms;
  // A running timer takes the new interval in place. In the other cases Update decides: an
  // interval of 0 or less stops it, and a positive one may start it.
  if (token_ && interval_ > 0) token_->SetInterval(interval_);
  else Update();
}

void Timer::SetEnabled(bool on) {
  enabled_ = on;
  Update();
}

void Timer::SetOnTimer(std::function<void(Timer&)> handler) {
  onTimer_ = std::move(handler);
  Update();
}

// Brings the running timer in line with the settings: token_ is held exactly while the timer is
// enabled, has a positive interval and has a handler. One already running is left alone, so
// enabling it twice does not restart it.
void Timer::Update() {
  bool run = enabled_ && interval_ > 0 && onTimer_;
  if (!run) {
    token_.reset();
  } else if (!token_) {
    token_ = CurrentBackend().StartTimer(interval_, [this] {
      // The handler is looked up at each tick, so a replaced one takes effect without a new timer.
      if (onTimer_) onTimer_(*this);
    });
  }
}

}  // namespace vindra::ui
