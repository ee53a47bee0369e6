#pragma once
// Controls: visual components placed on a parent. A WinControl is window-backed (it gets a
// peer from the backend, can hold the focus and contain other controls); a GraphicControl
// paints on its parent's canvas.
#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/Backend.h"
#include "ui/Component.h"
#include "ui/Graphics.h"

namespace vindra::ui {

class Control;
class WinControl;
class Form;
class PopupMenu;

enum class Align { None, Top, Bottom, Left, Right, Client };
enum Anchor : unsigned { akLeft = 1, akTop = 2, akRight = 4, akBottom = 8 };
inline constexpr unsigned kDefaultAnchors = akLeft | akTop;

using ShiftState = unsigned;
enum Shift : unsigned { ssShift = 1, ssAlt = 2, ssCtrl = 4, ssLeft = 8, ssRight = 16, ssMiddle = 32 };
enum class MouseButton { Left, Right, Middle };
// One notch of the mouse wheel, as the window system counts it.
inline constexpr int kWheelDelta = 120;

// Virtual-key codes as Windows numbers them.
namespace vk {
inline constexpr int Back = 8, Tab = 9, Return = 13, Shift = 16, Control = 17, Menu = 18, Pause = 19,
                     Escape = 27, Space = 32, Prior = 33, Next = 34, End = 35, Home = 36, Left = 37, Up = 38,
                     Right = 39, Down = 40, Insert = 45, Delete = 46, Apps = 93, Multiply = 106, Add = 107,
                     Subtract = 109, F1 = 112, F2 = 113, F3 = 114, F4 = 115, F10 = 121;
}

enum class Alignment { Left, Right, Center };
enum class TextLayout { Top, Center, Bottom };

struct Margins {
  int left = 0, top = 0, right = 0, bottom = 0;
};

using NotifyEvent = std::function<void(Control& sender)>;
using MouseEvent = std::function<void(Control& sender, MouseButton button, ShiftState shift, int x, int y)>;
using MouseMoveEvent = std::function<void(Control& sender, ShiftState shift, int x, int y)>;
using KeyEvent = std::function<void(Control& sender, int& key, ShiftState shift)>;
using KeyPressEvent = std::function<void(Control& sender, char& key)>;

// Where a control stands in its parent's design: the parent, the bounds in its client area
// (left, top, width, height) and the alignment. One call places a part of a form's design.
struct Placement {
  WinControl* parent = nullptr;
  int left = 0, top = 0, width = 0, height = 0;
  Align align = Align::None;
};

class Control : public Component {
 public:
  Control();
  ~Control() override;

  WinControl* Parent() const { return parent_; }
  void SetParent(WinControl* parent);
  // The form this control sits on (itself for a form), or null.
  Form* ParentForm();
  // The innermost form around this control (itself included) whose input is locked
  // (Form::SetInputLocked), or null: then no user input may reach the control. A control
  // readable while locked, and all inside it, count as not locked.
  Form* InputLockingForm() const;
  // Lets the user read the control while its form is locked: the mouse, the wheel and the
  // keys reach it as if the form were not (a grid scrolled while a search fills it). Its
  // handlers and the form's key preview refuse what must wait.
  void SetReadableWhileLocked(bool on) { readableWhileLocked_ = on; }
  bool ReadableWhileLocked() const { return readableWhileLocked_; }
  virtual bool IsWindowed() const { return false; }

  // Bounds in the parent's client coordinates (for a form: on the screen).
  const Rect& BoundsRect() const { return bounds_; }
  int Left() const { return bounds_.left; }
  int Top() const { return bounds_.top; }
  int Width() const { return bounds_.Width(); }
  int Height() const { return bounds_.Height(); }
  void SetBounds(int left, int top, int width, int height);
  // SetParent, SetBounds and SetAlign in that order.
  void Place(const Placement& p);
  void SetLeft(int v) { SetBounds(v, Top(), Width(), Height()); }
  void SetTop(int v) { SetBounds(Left(), v, Width(), Height()); }
  void SetWidth(int v) { SetBounds(Left(), Top(), v, Height()); }
  void SetHeight(int v) { SetBounds(Left(), Top(), Width(), v); }
  virtual Rect ClientRect() const { return {0, 0, Width(), Height()}; }
  // Where the client area starts inside the bounds (past a border drawn around it).
  virtual Point ClientOrigin() const { return {0, 0}; }
  int ClientWidth() const { return ClientRect().Width(); }
  int ClientHeight() const { return ClientRect().Height(); }
  // The top left corner of this control's bounds in its form's client coordinates.
  Point OriginInForm() const;
  // Where this control's client area starts, in its form's client coordinates.
  Point ClientOriginInForm() const;
  Point ClientToScreen(Point p) const;
  Point ScreenToClient(Point p) const;

  Align GetAlign() const { return align_; }
  void SetAlign(Align a);
  unsigned Anchors() const { return anchors_; }
  void SetAnchors(unsigned a) { anchors_ = a; }
  // Space kept around the control when it is aligned (used only when AlignWithMargins is on).
  const Margins& GetMargins() const { return margins_; }
  void SetMargins(const Margins& m, bool alignWithMargins = true);
  bool AlignWithMargins() const { return alignWithMargins_; }

  bool Visible() const { return visible_; }
  virtual void SetVisible(bool visible);
  void Show() { SetVisible(true); }
  void Hide() { SetVisible(false); }
  // Visible itself and every parent up to the form.
  bool Showing() const;
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);

  Color GetColor() const { return color_; }
  void SetColor(Color c);
  const Font& GetFont() const { return font_; }
  void SetFont(const Font& f);
  bool ParentFont() const { return parentFont_; }

  const std::string& Caption() const { return text_; }
  void SetCaption(std::string text) { SetText(std::move(text)); }
  const std::string& Text() const { return text_; }
  virtual void SetText(std::string text);
  const std::string& Hint() const { return hint_; }
  void SetHint(std::string hint) { hint_ = std::move(hint); }
  bool ShowHint() const { return showHint_; }
  void SetShowHint(bool on) { showHint_ = on; }
  Cursor GetCursor() const { return cursor_; }
  void SetCursor(Cursor c);
  PopupMenu* GetPopupMenu() const { return popupMenu_; }
  void SetPopupMenu(PopupMenu* menu) { popupMenu_ = menu; }

  // Scales what the control's design gives in pixels by multiplier / divisor: its bounds, its
  // margins and its own font (a parent's font comes down to it scaled already). Made for
  // Form::ScaleDesign; controls with more designed lengths scale them too.
  virtual void ChangeScale(int multiplier, int divisor);

  // Invalidates and repaints at once. A windowless control invalidates its parent's surface
  // (see WinControl::Repaint for the windowed kind).
  virtual void Repaint();
  // Draws the control at (0, 0) on `canvas`: own drawing of graphic controls and own-class windows.
  virtual void Paint(Canvas& canvas) {}

  // Mouse input in this control's client coordinates.
  virtual void MouseDown(MouseButton button, ShiftState shift, int x, int y);
  virtual void MouseMove(ShiftState shift, int x, int y);
  virtual void MouseUp(MouseButton button, ShiftState shift, int x, int y);
  virtual void Click();
  // The user asked for the context menu at a screen point (right button released, or the
  // menu key): the control's popup menu opens there when it opens by itself. False when no
  // menu opened, so that the window system may offer the event to another window.
  bool ContextPopup(Point screen);

  MouseEvent OnMouseDown, OnMouseUp;
  MouseMoveEvent OnMouseMove;
  NotifyEvent OnClick;
  NotifyEvent OnResize;

 protected:
  void PublishProperties(std::vector<Property>& out) override;
  void ForgetReference(Component& gone) override;
  // Mirrors a model change: the peer for a windowed control, the parent's surface otherwise.
  virtual void Notify(Change what);
  // Bounds set by the parent's alignment, without realigning the parent again.
  void SetBoundsFromLayout(const Rect& r);
  // Text that the native window already shows (typed by the user): stored without echo.
  void SetTextSilently(std::string text);
  virtual void BoundsChanged(const Rect& old) {}
  virtual void TextChanged() {}
  virtual void FontChanged() {}
  void ParentFontChanged(const Font& f);
  void RequestParentRealign();

 private:
  friend class WinControl;
  WinControl* parent_ = nullptr;
  Rect bounds_;
  Align align_ = Align::None;
  unsigned anchors_ = kDefaultAnchors;
  Margins margins_;
  bool alignWithMargins_ = false;
  bool visible_ = true;
  bool readableWhileLocked_ = false;
  bool enabled_ = true;
  Color color_ = clBtnFace;
  Font font_;
  bool parentFont_ = true;
  std::string text_;
  std::string hint_;
  bool showHint_ = false;
  Cursor cursor_ = Cursor::Default;
  PopupMenu* popupMenu_ = nullptr;
};

// The width of the border some window-backed controls have around their client area, on each
// side: a sunken 3-D edge (2 px), a flat line (1 px) or none.
inline int WindowFrameWidth(bool border, bool flat) { return border ? (flat ? 1 : 2) : 0; }
// The client rectangle of a control of that size inside such a border.
inline Rect InsideFrame(int width, int height, int frame) {
  return {0, 0, std::max(0, width - 2 * frame), std::max(0, height - 2 * frame)};
}

// The native window class a peer makes for a control.
enum class WindowKind {
  Form, Panel, Edit, ScrollBox, StatusBar, PageControl, TabSheet, TreeView, ListView,
  DataGrid, ListBox, ComboBox, RichEdit, WebBrowser
};

class WinControl : public Control {
 public:
  WinControl();
  ~WinControl() override;

  bool IsWindowed() const override { return true; }
  virtual WindowKind Kind() const = 0;
  Peer* GetPeer() const { return peer_.get(); }
  // The native window, or null without one.
  void* Handle() const { return peer_ ? peer_->Handle() : nullptr; }

  const std::vector<Control*>& Children() const { return children_; }
  // The area children are aligned in: the client rectangle less borders.
  virtual Rect AlignRect() const { return ClientRect(); }
  void Realign();
  // Stops realigning while many controls change; EnableAlign realigns once.
  void DisableAlign() { ++alignLock_; }
  void EnableAlign();
  // Holds the drawing of this control's window, and of everything in it, while many children
  // are made, placed or changed; the last EndUpdate draws them once. The model is unaffected:
  // its controls stay as visible, focusable and laid out as they are.
  void BeginUpdate();
  void EndUpdate();
  bool Updating() const { return updateLock_ > 0; }

  // Focus.
  bool TabStop() const { return tabStop_; }
  void SetTabStop(bool on) { tabStop_ = on; }
  int TabOrder() const;
  void SetTabOrder(int order);
  const std::vector<WinControl*>& TabList() const { return tabList_; }
  bool CanFocus() const;
  bool Focused() const;
  // Throws UiError when the control cannot take the focus.
  void SetFocus();
  // Whether pressing a mouse button on the control gives it the focus: a tab stop that can
  // take it, as the window system does.
  bool FocusedByPress() const { return Parent() && TabStop() && CanFocus(); }

  NotifyEvent OnEnter, OnExit;
  KeyEvent OnKeyDown, OnKeyUp;
  KeyPressEvent OnKeyPress;

  // Keys kept to itself: the form does not preview them (a web browser).
  virtual bool KeepsKeys() const { return false; }
  // The model's own handling of keys the handlers left alone, where no native window does it.
  virtual void DefaultKeyDown(int& key, ShiftState shift) {}
  virtual void DefaultKeyPress(char& key) {}

  // The deepest visible control under `p` (client coordinates), this control when none.
  Control* ControlAtPos(Point p, bool windowedToo);
  // Mouse input from a backend, routed to a windowless child under the point (or captured);
  // none while the input of a form around the control is locked.
  void RouteMouseDown(MouseButton button, ShiftState shift, Point p);
  void RouteMouseMove(ShiftState shift, Point p);
  void RouteMouseUp(MouseButton button, ShiftState shift, Point p);
  // The mouse wheel turned by `delta` (120 a notch; positive: away from the user) while this
  // control has the wheel; `p` is the mouse in client coordinates. A control that does not
  // scroll passes it to its parent, as the window system does.
  virtual void MouseWheel(int delta, ShiftState shift, Point p);

  // Paints the control's own drawing and then its windowless children, clipped.
  void PaintWithChildren(Canvas& canvas);
  void PaintWindowlessChildren(Canvas& canvas);

  // Draws the control with its windowless children at once, as the window system does when
  // it is told to update a window: only a control that is showing is drawn. Other model
  // changes only mark the drawing out of date (Change::Repaint).
  void Repaint() override;
  // The background in the control's colour; controls that draw more override it.
  void Paint(Canvas& canvas) override;

  // Peers: made when the control joins a parent that has one (a form has its own at once).
  void CreatePeers();
  void DestroyPeers();
  // A new native window after a change that its style cannot follow.
  void RecreatePeer();

  // Scales the control and everything in it; anchors and alignment do not act on the way,
  // the children are realigned once at the end.
  void ChangeScale(int multiplier, int divisor) override;

  // Entering runs the control's own work (an edit selects its text) before OnEnter.
  virtual void DoEnter();
  void DoExit();
  // Key events of this control only (the form's preview comes first, see Form).
  void DoKeyDown(int& key, ShiftState shift);
  void DoKeyPress(char& key);

 protected:
  void Notify(Change what) override;
  void BoundsChanged(const Rect& old) override;
  void FontChanged() override;

 private:
  friend class Control;
  void AddChild(Control& c);
  void RemoveChild(Control& c);
  void ApplyAnchors(Size oldClient);

 protected:
  // A child moved, resized, appeared, disappeared or came; `leaving`: it is being taken out.
  virtual void ChildChanged(const Control& child, bool leaving) {}

 private:

  std::vector<Control*> children_;
  std::vector<WinControl*> tabList_;
  std::unique_ptr<Peer> peer_;
  bool tabStop_ = false;
  int alignLock_ = 0;
  int updateLock_ = 0;
  bool aligning_ = false;
  bool scaling_ = false;
};

// Holds a control's realigning while its children are set up one property at a time, and
// realigns once at the end: aligned children keep the sizes they were given, whatever order
// their bounds and alignment were set in.
class AlignSuspension {
 public:
  explicit AlignSuspension(WinControl& control) : control_(control) { control_.DisableAlign(); }
  ~AlignSuspension() { control_.EnableAlign(); }
  AlignSuspension(const AlignSuspension&) = delete;
  AlignSuspension& operator=(const AlignSuspension&) = delete;

 private:
  WinControl& control_;
};

// Holds a control's drawing while its children are made or changed one by one, and draws it
// once at the end (WinControl::BeginUpdate).
class UpdateSuspension {
 public:
  explicit UpdateSuspension(WinControl& control) : control_(control) { control_.BeginUpdate(); }
  ~UpdateSuspension() { control_.EndUpdate(); }
  UpdateSuspension(const UpdateSuspension&) = delete;
  UpdateSuspension& operator=(const UpdateSuspension&) = delete;

 private:
  WinControl& control_;
};

class GraphicControl : public Control {
 public:
  std::function<void(Control& sender, Canvas& canvas)> OnPaint;
  void Paint(Canvas& canvas) override {
    if (OnPaint) OnPaint(*this, canvas);
  }
  std::string ClassName() const override { return "GraphicControl"; }
};

// Whole rows to scroll for a wheel turn, three a notch (positive: up, towards the start); the
// part of a notch left over is kept in `rest` for the next turn.
int WheelRows(int delta, int& rest);

// The control under the mouse's capture, or null; set on a button press, dropped on release.
Control* MouseCapture();
void SetMouseCapture(Control* control);

// The window a mouse button is being pressed on, while the backend hands the press to it (the
// window takes the focus and places what the press places), or null. A control that takes the
// focus meanwhile knows by it that the focus came by the mouse, not by the keyboard.
WinControl* MousePressTarget();
class MousePressScope {
 public:
  explicit MousePressScope(WinControl& target);
  ~MousePressScope();
  MousePressScope(const MousePressScope&) = delete;
  MousePressScope& operator=(const MousePressScope&) = delete;

 private:
  WinControl* previous_;
};

}  // namespace vindra::ui
