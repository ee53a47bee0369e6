/*
 * Gives controls their geometry, fonts, visibility, input and drawing. Setters such as SetBounds
 * store the new value and then call Notify, which reaches a windowed control's peer or, for a
 * windowless one, becomes a repaint of its parent. A size change runs down the tree through
 * BoundsChanged, which moves anchored children and then realigns the aligned ones. Mouse input
 * enters at a windowed control through the Route methods, which pick the target, translate the
 * point and hold the capture between press and release.
 */
#include "ui/Controls.h"

#include <algorithm>

#include "base/Failure.h"
#include "ui/Forms.h"
#include "ui/Menus.h"
#include "ui/Scaling.h"

namespace vindra::ui {
namespace {
// The control that gets mouse moves and the release wherever the pointer is; set on a press,
// cleared on release and when the control is destroyed.
Control* g_capture = nullptr;
WinControl* g_pressTarget = nullptr;
}  // namespace

Control* MouseCapture() { return g_capture; }
void SetMouseCapture(Control* control) { g_capture = control; }

WinControl* MousePressTarget() { return g_pressTarget; }
MousePressScope::MousePressScope(WinControl& target) : previous_(g_pressTarget) { g_pressTarget = &target; }
MousePressScope::~MousePressScope() { g_pressTarget = previous_; }

// Part notches are carried over in rest. A delta of half kWheelDelta from rest 0 gives 1 row and
// leaves half of kWheelDelta; the next such delta gives 2, three rows in all. Division truncates
// toward zero, so scrolling the other way behaves the same.
int WheelRows(int delta, int& rest) {
  constexpr int kRowsPerNotch = 3;
  rest += delta * kRowsPerNotch;
  int rows = rest / kWheelDelta;
  rest -= rows * kWheelDelta;
  return rows;
}

// ---------------------------------------------------------------- Control

Control::Control() { bounds_ = {0, 0, 0, 0}; }

Control::~Control() {
  if (g_capture == this) g_capture = nullptr;
  if (parent_) parent_->RemoveChild(*this);
}

void Control::SetParent(WinControl* parent) {
  if (parent == parent_) return;
  if (parent == this) throw UiError("A control cannot be its own parent");
  // Both checks come before any change, so a refused parent leaves the tree as it was. A loop of
  // parents would make the walks up to the root endless.
  for (WinControl* p = parent; p; p = p->Parent())
    if (p == this) throw UiError("A control cannot be placed inside itself");
  if (parent_) parent_->RemoveChild(*this);
  parent_ = parent;
  if (parent_) {
    if (parentFont_) font_ = parent_->GetFont();
    parent_->AddChild(*this);
  }
}

Form* Control::ParentForm() {
  Control* c = this;
  while (c->parent_) c = c->parent_;
  return dynamic_cast<Form*>(c);
}

Form* Control::InputLockingForm() const {
  // The nearest mark wins: a control readable while locked, or inside one that is, stops the walk
  // before a locked form further out is reached.
  for (const Control* c = this; c; c = c->parent_) {
    if (c->readableWhileLocked_) return nullptr;
    auto* form = dynamic_cast<const Form*>(c);
    if (form && form->InputLocked()) return const_cast<Form*>(form);
  }
  return nullptr;
}

void Control::Place(const Placement& p) {
  SetParent(p.parent);
  SetBounds(p.left, p.top, p.width, p.height);
  // Last, because the realign it starts takes the control's width or height as its thickness and
  // its position as its rank among its siblings.
  SetAlign(p.align);
}

void Control::SetBounds(int left, int top, int width, int height) {
  Rect r = MakeRect(left, top, std::max(0, width), std::max(0, height));
  if (r == bounds_) return;
  Rect old = bounds_;
  bounds_ = r;
  BoundsChanged(old);
  Notify(Change::Bounds);
  if (parent_) parent_->ChildChanged(*this, false);
  if (align_ != Align::None) RequestParentRealign();
  if (old.Width() != r.Width() || old.Height() != r.Height())
    if (OnResize) OnResize(*this);
}

// Used by the parent's own layout, so unlike SetBounds it does not ask the parent to realign. A
// rectangle turned inside out by a small parent collapses to zero size: left 10 and right 4 become
// 10 and 10.
void Control::SetBoundsFromLayout(const Rect& r) {
  Rect clean{r.left, r.top, std::max(r.left, r.right), std::max(r.top, r.bottom)};
  if (clean == bounds_) return;
  Rect old = bounds_;
  bounds_ = clean;
  BoundsChanged(old);
  Notify(Change::Bounds);
  if (parent_) parent_->ChildChanged(*this, false);
  if (old.Width() != clean.Width() || old.Height() != clean.Height())
    if (OnResize) OnResize(*this);
}

void Control::RequestParentRealign() {
  if (parent_) parent_->Realign();
}

// Adds up offsets until the topmost control, whose own bounds are left out. A button at left 10 in
// a panel at left 20 with a client origin of 2 gives 32 on a form whose client origin is 0.
Point Control::OriginInForm() const {
  Point p{0, 0};
  for (const Control* c = this; c->parent_; c = c->parent_) {
    Point client = c->parent_->ClientOrigin();
    p.x += c->bounds_.left + client.x;
    p.y += c->bounds_.top + client.y;
  }
  return p;
}

Point Control::ClientOriginInForm() const {
  Point bounds = OriginInForm();
  Point client = ClientOrigin();
  return {bounds.x + client.x, bounds.y + client.y};
}

Point Control::ClientToScreen(Point p) const {
  const Control* top = this;
  while (top->parent_) top = top->parent_;
  Point o = ClientOriginInForm();
  return {p.x + o.x + top->bounds_.left, p.y + o.y + top->bounds_.top};
}

Point Control::ScreenToClient(Point p) const {
  Point origin = ClientToScreen({0, 0});
  return {p.x - origin.x, p.y - origin.y};
}

void Control::SetAlign(Align a) {
  if (a == align_) return;
  align_ = a;
  RequestParentRealign();
}

void Control::SetMargins(const Margins& m, bool alignWithMargins) {
  margins_ = m;
  alignWithMargins_ = alignWithMargins;
  if (align_ != Align::None) RequestParentRealign();
}

void Control::SetVisible(bool visible) {
  if (visible == visible_) return;
  visible_ = visible;
  Notify(Change::Visible);
  if (parent_) parent_->ChildChanged(*this, false);
  if (align_ != Align::None) RequestParentRealign();
  if (!visible) {
    if (Form* f = ParentForm(); f && f != this) f->ControlHidden(*this);
  }
}

bool Control::Showing() const {
  for (const Control* c = this; c; c = c->parent_)
    if (!c->visible_) return false;
  return true;
}

void Control::SetEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  Notify(Change::Enabled);
}

void Control::SetColor(Color c) {
  if (c == color_) return;
  color_ = c;
  Notify(Change::Color);
}

void Control::ChangeScale(int multiplier, int divisor) {
  auto scale = [&](int v) { return MulDivRounded(v, multiplier, divisor); };
  // Bounds before the font: an auto-sized control measures itself again in the scaled font.
  SetBounds(scale(Left()), scale(Top()), scale(Width()), scale(Height()));
  if (alignWithMargins_)
    SetMargins({scale(margins_.left), scale(margins_.top), scale(margins_.right), scale(margins_.bottom)});
  // An inherited font arrives already scaled from the parent through ParentFontChanged; scaling it
  // here would apply the factor twice.
  if (parentFont_) return;
  Font font = font_;
  font.SetHeight(scale(font.Height()));
  SetFont(font);
}

void Control::SetFont(const Font& f) {
  // Cleared even when the font is the same: from here on, changes of the parent's font no longer
  // reach this control.
  parentFont_ = false;
  if (f == font_) return;
  font_ = f;
  FontChanged();
  Notify(Change::Font);
}

void Control::ParentFontChanged(const Font& f) {
  if (!parentFont_ || f == font_) return;
  font_ = f;
  FontChanged();
  Notify(Change::Font);
}

void Control::SetText(std::string text) {
  if (text == text_) return;
  text_ = std::move(text);
  TextChanged();
  Notify(Change::Text);
}

void Control::SetTextSilently(std::string text) {
  text_ = std::move(text);
  TextChanged();
}

void Control::SetCursor(Cursor c) {
  if (c == cursor_) return;
  cursor_ = c;
  Notify(Change::Cursor);
}

void Control::Repaint() { Notify(Change::Repaint); }

void Control::Notify(Change what) {
  // Windowless: the parent's surface shows the change.
  if (parent_ && what != Change::Cursor && what != Change::Focus) parent_->Notify(Change::Repaint);
}

void Control::MouseDown(MouseButton button, ShiftState shift, int x, int y) {
  if (OnMouseDown) OnMouseDown(*this, button, shift, x, y);
}

void Control::MouseMove(ShiftState shift, int x, int y) {
  if (OnMouseMove) OnMouseMove(*this, shift, x, y);
}

void Control::MouseUp(MouseButton button, ShiftState shift, int x, int y) {
  if (OnMouseUp) OnMouseUp(*this, button, shift, x, y);
}

void Control::Click() {
  if (OnClick) OnClick(*this);
}

bool Control::ContextPopup(Point screen) {
  if (!popupMenu_ || !popupMenu_->AutoPopup() || InputLockingForm()) return false;
  popupMenu_->Popup(screen.x, screen.y);
  return true;
}

void Control::ForgetReference(Component& gone) {
  if (popupMenu_ == &gone) popupMenu_ = nullptr;
}

void Control::PublishProperties(std::vector<Property>& out) {
  Component::PublishProperties(out);
  out.push_back(StringProperty("Hint", [this] { return hint_; }, [this](const std::string& v) { SetHint(v); }));
}

// ---------------------------------------------------------------- WinControl

WinControl::WinControl() = default;

WinControl::~WinControl() {
  // Detached here while this is still a WinControl: in ~Control the cast in RemoveChild would no
  // longer recognise it, and its tab list entry would stay behind.
  SetParent(nullptr);
  // Children owned elsewhere are detached, not destroyed; their windows go first.
  while (!children_.empty()) children_.back()->SetParent(nullptr);
  peer_.reset();
}

void WinControl::AddChild(Control& c) {
  children_.push_back(&c);
  if (auto* w = dynamic_cast<WinControl*>(&c)) {
    tabList_.push_back(w);
    // A form placed inside a control had a top-level window of its own: it becomes a child
    // window, keeping its windows and what they hold.
    if (peer_) w->GetPeer() ? w->Notify(Change::Parent) : w->CreatePeers();
  }
  if (c.align_ != Align::None) Realign();
  ChildChanged(c, false);
  Notify(Change::Repaint);
}

void WinControl::RemoveChild(Control& c) {
  if (Form* f = ParentForm()) f->ControlHidden(c);
  children_.erase(std::remove(children_.begin(), children_.end(), &c), children_.end());
  if (auto* w = dynamic_cast<WinControl*>(&c)) {
    tabList_.erase(std::remove(tabList_.begin(), tabList_.end(), w), tabList_.end());
    w->DestroyPeers();
  }
  if (c.align_ != Align::None) Realign();
  ChildChanged(c, true);
  Notify(Change::Repaint);
}

void WinControl::CreatePeers() {
  if (!peer_ && HasBackend()) peer_ = CurrentBackend().Peers().Make(*this);
  for (WinControl* w : tabList_) w->CreatePeers();
}

void WinControl::DestroyPeers() {
  // The children's windows go while this one holds its drawing: the window system then need
  // not work out, after each one, what of all the others shows.
  const bool holding = peer_ && !tabList_.empty();
  if (holding) BeginUpdate();
  for (WinControl* w : tabList_) w->DestroyPeers();
  peer_.reset();
  if (holding) EndUpdate();
}

void WinControl::RecreatePeer() {
  if (!peer_) return;
  DestroyPeers();
  CreatePeers();
}

void WinControl::Paint(Canvas& canvas) {
  canvas.GetBrush() = {ColorToRgb(GetColor()), BrushStyle::Solid};
  canvas.FillRect(ClientRect());
}

void WinControl::Notify(Change what) {
  if (peer_) peer_->Changed(what);
}

void WinControl::Repaint() { Notify(Change::PaintNow); }

void WinControl::BoundsChanged(const Rect& old) {
  if (old.Width() != Width() || old.Height() != Height()) {
    // Children's bounds are relative to the client area, so a mere move needs nothing. Anchored
    // and aligned children are separate sets, as ApplyAnchors skips the aligned ones.
    ApplyAnchors({old.Width(), old.Height()});
    Realign();
  }
}

void WinControl::FontChanged() {
  for (Control* c : children_) c->ParentFontChanged(GetFont());
}

void WinControl::ChangeScale(int multiplier, int divisor) {
  AlignSuspension holding(*this);
  // The children are scaled from their own designed bounds, not moved by their anchors first.
  scaling_ = true;
  Control::ChangeScale(multiplier, divisor);
  scaling_ = false;
  // A copy, because resize handlers run during scaling may add or remove children and so
  // invalidate a loop over children_ itself.
  const std::vector<Control*> children = children_;
  for (Control* c : children) c->ChangeScale(multiplier, divisor);
}

void WinControl::ApplyAnchors(Size oldSize) {
  if (scaling_) return;
  // The client grew or shrank by as much as the bounds did.
  int dw = Width() - oldSize.cx;
  int dh = Height() - oldSize.cy;
  if (oldSize.cx == 0 && oldSize.cy == 0) return;  // first sizing: nothing was anchored yet
  for (Control* c : children_) {
    if (c->align_ != Align::None) continue;
    Rect r = c->bounds_;
    unsigned a = c->anchors_;
    // With the width going from 200 to 260, a child at 100 to 180 becomes 100 to 240 if anchored
    // left and right, 160 to 240 if only right, and stays put without akRight.
    if (a & akRight) {
      if (a & akLeft) r.right += dw;
      else r = r.Offset(dw, 0);
    }
    if (a & akBottom) {
      if (a & akTop) r.bottom += dh;
      else r = r.Offset(0, dh);
    }
    if (r != c->bounds_) c->SetBoundsFromLayout(r);
  }
}

void WinControl::EnableAlign() {
  // Counts nested suspensions; only the last one ending realigns, and a surplus call does nothing.
  if (alignLock_ > 0 && --alignLock_ == 0) Realign();
}

void WinControl::BeginUpdate() {
  if (updateLock_++ == 0) Notify(Change::Updating);
}

void WinControl::EndUpdate() {
  if (updateLock_ > 0 && --updateLock_ == 0) Notify(Change::Updating);
}

void WinControl::Realign() {
  // Placing a child can lead back here through its resize handler; aligning_ turns such inner
  // calls away, as space is only half dealt out at that point.
  if (alignLock_ > 0 || aligning_) return;
  aligning_ = true;
  Rect space = AlignRect();
  // Top and bottom take the full width first, left and right share the height between, and client
  // gets the rest. In a 300 by 200 area, a top of height 30 and a left of width 80 leave the
  // client 80,30 to 300,200.
  const Align order[] = {Align::Top, Align::Bottom, Align::Left, Align::Right, Align::Client};
  for (Align kind : order) {
    std::vector<Control*> list;
    for (Control* c : children_)
      if (c->visible_ && c->align_ == kind) list.push_back(c);
    // Among controls of one alignment, their present position decides the order.
    auto key = [kind](const Control* c) {
      // Negated far edges put the control nearest the bottom or right edge first, as that one is
      // placed against the edge.
      switch (kind) {
        case Align::Top: return c->bounds_.top;
        case Align::Bottom: return -c->bounds_.bottom;
        case Align::Left: return c->bounds_.left;
        case Align::Right: return -c->bounds_.right;
        default: return 0;
      }
    };
    std::stable_sort(list.begin(), list.end(), [&](const Control* a, const Control* b) { return key(a) < key(b); });
    for (Control* c : list) {
      Margins m = c->alignWithMargins_ ? c->margins_ : Margins{};
      // Margins widen the strip taken from space but not the control: height 30 with margins of 4
      // takes 38, and once they are taken off again the control is 30 high as before.
      int w = c->Width() + m.left + m.right;
      int h = c->Height() + m.top + m.bottom;
      Rect r;
      switch (kind) {
        case Align::Top: r = {space.left, space.top, space.right, space.top + h}; space.top += h; break;
        case Align::Bottom: r = {space.left, space.bottom - h, space.right, space.bottom}; space.bottom -= h; break;
        case Align::Left: r = {space.left, space.top, space.left + w, space.bottom}; space.left += w; break;
        case Align::Right: r = {space.right - w, space.top, space.right, space.bottom}; space.right -= w; break;
        // Space is not reduced here, so several client-aligned controls overlap.
        default: r = space; break;
      }
      r = {r.left + m.left, r.top + m.top, r.right - m.right, r.bottom - m.bottom};
      c->SetBoundsFromLayout(r);
    }
  }
  aligning_ = false;
}

int WinControl::TabOrder() const {
  if (!Parent()) return -1;
  const auto& list = Parent()->tabList_;
  return static_cast<int>(std::find(list.begin(), list.end(), this) - list.begin());
}

void WinControl::SetTabOrder(int order) {
  if (!Parent()) return;
  auto& list = Parent()->tabList_;
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
  // Clamped after this control is taken out: among three siblings the highest place is 2, and a
  // larger order puts it last.
  order = std::clamp(order, 0, static_cast<int>(list.size()));
  list.insert(list.begin() + order, this);
}

bool WinControl::CanFocus() const {
  // Every control from here up to (not including) the form must be visible and enabled.
  const Control* c = this;
  while (c->Parent()) {
    if (!c->Visible() || !c->Enabled()) return false;
    c = c->Parent();
  }
  return dynamic_cast<const Form*>(c) != nullptr || c == this;
}

bool WinControl::Focused() const {
  Form* f = const_cast<WinControl*>(this)->ParentForm();
  return f && f->ActiveControl() == this;
}

void WinControl::SetFocus() {
  Form* f = ParentForm();
  if (!f) throw UiError("Control " + Name() + " is not on a form");
  if (f == this) {
    f->SetActiveControl(nullptr);
    return;
  }
  if (!CanFocus()) throw UiError("Cannot focus a disabled or invisible control: " + Name());
  f->SetActiveControl(this);
}

void WinControl::DoEnter() {
  if (OnEnter) OnEnter(*this);
}

void WinControl::DoExit() {
  if (OnExit) OnExit(*this);
}

void WinControl::DoKeyDown(int& key, ShiftState shift) {
  if (OnKeyDown) OnKeyDown(*this, key, shift);
}

void WinControl::DoKeyPress(char& key) {
  if (OnKeyPress) OnKeyPress(*this, key);
}

Control* WinControl::ControlAtPos(Point p, bool windowedToo) {
  // Last child is on top.
  for (auto it = children_.rbegin(); it != children_.rend(); ++it) {
    Control* c = *it;
    if (!c->Visible() || !c->BoundsRect().Contains(p)) continue;
    if (!c->IsWindowed()) return c;
    // Windowed children are passed over, not treated as covering: a windowless control beneath one
    // can still be returned.
    if (!windowedToo) continue;
    auto* w = static_cast<WinControl*>(c);
    Point client = w->ClientOrigin();
    // Into the child's client coordinates: point 50,40 in a child at 30,20 with a client origin of
    // 2,2 becomes 18,18.
    Point inner{p.x - c->Left() - client.x, p.y - c->Top() - client.y};
    return w->ControlAtPos(inner, true);
  }
  return this;
}

namespace {
// A point in the client coordinates of `from` in those of `to`.
Point ToControl(WinControl& from, Control& to, Point p) {
  Point a = from.ClientOriginInForm();
  Point b = to.ClientOriginInForm();
  return {p.x + a.x - b.x, p.y + a.y - b.y};
}
}  // namespace

void WinControl::RouteMouseDown(MouseButton button, ShiftState shift, Point p) {
  if (InputLockingForm()) return;
  Control* target = ControlAtPos(p, false);
  // A press on a disabled control is dropped, not passed to what lies behind it.
  if (!target->Enabled()) return;
  SetMouseCapture(target);
  Point q = ToControl(*this, *target, p);
  target->MouseDown(button, shift, q.x, q.y);
}

void WinControl::RouteMouseMove(ShiftState shift, Point p) {
  if (InputLockingForm()) return;
  // A captured control gets moves from outside its bounds too, so x and y may be negative or
  // beyond its size.
  Control* target = MouseCapture() ? MouseCapture() : ControlAtPos(p, false);
  Point q = ToControl(*this, *target, p);
  target->MouseMove(shift, q.x, q.y);
}

void WinControl::RouteMouseUp(MouseButton button, ShiftState shift, Point p) {
  if (InputLockingForm()) return;
  Control* target = MouseCapture() ? MouseCapture() : ControlAtPos(p, false);
  // Released before the handlers run, so a capture one of them sets is kept.
  SetMouseCapture(nullptr);
  Point q = ToControl(*this, *target, p);
  target->MouseUp(button, shift, q.x, q.y);
  // A click needs the release inside the target: pressing and then sliding off before letting go
  // gives MouseUp alone.
  if (button == MouseButton::Left && target->ClientRect().Contains(q)) target->Click();
}

void WinControl::MouseWheel(int delta, ShiftState shift, Point p) {
  // Climbs parent by parent until an override handles the wheel; at the topmost control it ends
  // without effect.
  if (WinControl* parent = Parent()) parent->MouseWheel(delta, shift, ToControl(*this, *parent, p));
}

void WinControl::PaintWithChildren(Canvas& canvas) {
  Paint(canvas);
  PaintWindowlessChildren(canvas);
}

void WinControl::PaintWindowlessChildren(Canvas& canvas) {
  // Drawn in list order, so the last child ends on top, which is the one ControlAtPos finds first.
  for (Control* c : children_) {
    if (c->IsWindowed() || !c->Visible()) continue;
    if (canvas.ClipRect().Intersect(c->BoundsRect()).Empty()) continue;
    canvas.BeginChild(c->BoundsRect());
    try {
      c->Paint(canvas);
    } catch (...) {
      // A failure while drawing must not take the window down; the next paint tries again.
      ReportDroppedFailure("Drawing " + c->Name());
    }
    // Reached after a failed Paint as well, so that BeginChild is still matched.
    canvas.EndChild();
  }
}

}  // namespace vindra::ui
