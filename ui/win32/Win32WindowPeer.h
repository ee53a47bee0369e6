#pragma once
// The base of the Win32 backend's peers: one native window mirroring one model control.
// Own window classes (forms, panels, the grid, the tree) are painted by the model; standard classes
// are subclassed so that keys and the mouse reach the model first.
#include <windows.h>
#include <commctrl.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "ui/Controls.h"
#include "ui/win32/GdiCanvas.h"
#include "ui/win32/SharedGdi.h"
#include "ui/win32/Win32Handles.h"

namespace vindra::ui::win32 {

inline constexpr wchar_t kFormClass[] = L"VindraForm";
inline constexpr wchar_t kPanelClass[] = L"VindraPanel";
inline constexpr wchar_t kGridClass[] = L"VindraGrid";
inline constexpr wchar_t kTreeClass[] = L"VindraTree";
// The window property that leads from a window to its peer.
inline constexpr wchar_t kPeerProperty[] = L"VindraPeer";

std::string Narrow(std::wstring_view w);
std::wstring WindowText(HWND window);
ShiftState CurrentShift();

// A peer: one native window mirroring one model control. State lives in the model; the peer
// copies it to the window and reports the user's input back.
class WindowPeer : public Peer {
 public:
  explicit WindowPeer(WinControl& model) : model_(model) {}
  ~WindowPeer() override { Destroy(); }

  void* Handle() const override { return hwnd_.Get(); }
  HWND Hwnd() const { return hwnd_.Get(); }
  WinControl& Model() const { return model_; }

  // Makes the window and copies the model's state into it.
  void Create() {
    CreateNative();
    SyncAll();
    if (model_.Updating()) SyncUpdating();
  }

  void Changed(Change what) override {
    if (!hwnd_ || syncing_ > 0) return;
    switch (what) {
      case Change::Bounds: SyncBounds(); break;
      case Change::Visible: SyncVisible(); break;
      case Change::Enabled: EnableWindow(Hwnd(), model_.Enabled()); break;
      case Change::Text: SyncText(); break;
      case Change::Font: SyncFont(); break;
      case Change::Color: SyncColor(); break;
      case Change::Focus: SyncFocus(); break;
      case Change::Parent: SyncParent(); break;
      // A change marks the drawing out of date, and the window draws once when the thread's
      // messages are done (a form built control by control is drawn once, not once a control);
      // only an explicit repaint draws at once. Held drawing is drawn whole when it resumes.
      case Change::Repaint:
        if (!DrawingHeld()) InvalidateRect(Hwnd(), nullptr, TRUE);
        break;
      case Change::PaintNow:
        if (DrawingHeld()) break;
        InvalidateRect(Hwnd(), nullptr, TRUE);
        UpdateWindow(Hwnd());
        break;
      case Change::Updating:
        SyncUpdating();
        SyncKind(what);
        break;
      default: SyncKind(what); break;
    }
  }

  // Messages: the toolkit's handling first; `handled` false passes them on.
  virtual LRESULT OnMessage(UINT message, WPARAM& wParam, LPARAM& lParam, bool& handled);
  virtual void OnCommand(WORD code) {}
  virtual LRESULT OnNotify(NMHDR* header, bool& handled) { return 0; }
  virtual bool OnDrawItem(DRAWITEMSTRUCT* d) { return false; }
  virtual bool OnMeasureItem(MEASUREITEMSTRUCT* m) { return false; }
  virtual HBRUSH OnCtlColor(HDC dc);

  static LRESULT CALLBACK OwnWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  // The window procedure of a standard-class window while it has a peer. The peer is found
  // in the window's user data and the class's procedure is kept in the peer: nothing is asked
  // of the window system per message (the common controls' subclassing looks its data up in a
  // window property each time, a call to the server under wine).
  static LRESULT CALLBACK SubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

 protected:
  struct Style {
    const wchar_t* className;
    DWORD style;
    DWORD exStyle;
  };
  virtual Style WindowStyle() const = 0;
  virtual bool OwnClass() const { return false; }
  // Whether the model handles the mouse wheel; standard classes scroll their own content, or
  // pass the wheel to their parent window.
  virtual bool TakesWheel() const { return OwnClass(); }
  virtual HWND ParentWindow() const {
    return model_.Parent() ? static_cast<HWND>(model_.Parent()->Handle()) : nullptr;
  }
  virtual void SyncKind(Change what) {}
  // Copies the bits under the masks from WindowStyle() to the window, which then lays out and
  // draws its frame again: for style settings that the window's class follows after creation.
  void Restyle(DWORD styleMask, DWORD exStyleMask) {
    const Style wanted = WindowStyle();
    const LONG_PTR style = GetWindowLongPtrW(Hwnd(), GWL_STYLE);
    const LONG_PTR exStyle = GetWindowLongPtrW(Hwnd(), GWL_EXSTYLE);
    const LONG_PTR newStyle = (style & ~static_cast<LONG_PTR>(styleMask)) | (wanted.style & styleMask);
    const LONG_PTR newExStyle = (exStyle & ~static_cast<LONG_PTR>(exStyleMask)) | (wanted.exStyle & exStyleMask);
    ++syncing_;
    if (newStyle != style) SetWindowLongPtrW(Hwnd(), GWL_STYLE, newStyle);
    if (newExStyle != exStyle) SetWindowLongPtrW(Hwnd(), GWL_EXSTYLE, newExStyle);
    SetWindowPos(Hwnd(), nullptr, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    --syncing_;
  }
  // The window styles of a border (WindowFrameWidth): a sunken client edge, or a flat line.
  static DWORD FrameStyle(bool border, bool flat) { return border && flat ? WS_BORDER : 0; }
  static DWORD FrameExStyle(bool border, bool flat) { return border && !flat ? WS_EX_CLIENTEDGE : 0; }
  static constexpr DWORD kFrameStyles = WS_BORDER;
  static constexpr DWORD kFrameExStyles = WS_EX_CLIENTEDGE;
  virtual void SyncAll() {
    SyncFont();
    SyncText();
    SyncColor();
    SyncKind(Change::Items);
    SyncKind(Change::Style);
    SyncKind(Change::Selection);
    EnableWindow(Hwnd(), model_.Enabled());
    SyncBounds();
    SyncVisible();
  }
  virtual void SyncBounds() {
    const Rect& b = model_.BoundsRect();
    ++syncing_;
    SetWindowPos(Hwnd(), nullptr, b.left, b.top, b.Width(), b.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
    --syncing_;
  }
  virtual void SyncVisible() { ShowWindow(Hwnd(), model_.Visible() ? SW_SHOWNA : SW_HIDE); }
  virtual void SyncText() {
    if (!OwnClass()) SetText(model_.Text());
    else if (!DrawingHeld()) InvalidateRect(Hwnd(), nullptr, TRUE);
  }
  void SetText(const std::string& ansi) {
    ++syncing_;
    SetWindowTextW(Hwnd(), Wide(ansi).c_str());
    --syncing_;
  }
  // The window's font and background brush are shared with every window that has the same
  // ones; the old one is let go once the window has the new.
  void SyncFont() {
    SharedGdiObject font = SharedGdiObjects().FontFor(model_.GetFont());
    SendMessageW(Hwnd(), WM_SETFONT, reinterpret_cast<WPARAM>(font->Get()), TRUE);
    font_ = std::move(font);
  }
  virtual void SyncColor() {
    background_ = SharedGdiObjects().SolidBrush(ColorToRgb(model_.GetColor()));
    if (!DrawingHeld()) InvalidateRect(Hwnd(), nullptr, TRUE);
  }
  void SyncFocus() {
    HWND top = GetAncestor(Hwnd(), GA_ROOT);
    // A hidden form takes the focus to its active control when it is shown.
    if (IsWindowVisible(top) && GetForegroundWindow() == top) SetFocus(Hwnd());
  }
  // The window moves under its new parent as it is, with its children: a top-level window
  // becomes a child window there.
  void SyncParent() {
    const LONG_PTR kept = GetWindowLongPtrW(Hwnd(), GWL_STYLE) & (WS_VISIBLE | WS_DISABLED);
    SetWindowLongPtrW(Hwnd(), GWL_STYLE, static_cast<LONG_PTR>(WindowStyle().style) | kept);
    HWND parent = ParentWindow();
    if (model_.Parent()) {
      ::SetParent(Hwnd(), parent);
    } else {
      ::SetParent(Hwnd(), nullptr);
      SetWindowLongPtrW(Hwnd(), GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(parent));
    }
    SetWindowPos(Hwnd(), nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    SyncBounds();
    SyncVisible();
  }
  // Whether this control or one around it holds its drawing (WinControl::Updating).
  bool DrawingHeld() const {
    for (const WinControl* c = &model_; c; c = c->Parent())
      if (c->Updating()) return true;
    return false;
  }
  // While the model holds the drawing (WinControl::BeginUpdate) the window goes without its
  // visible style: the system then neither draws it nor works out, for each change of a child,
  // what of every sibling shows (under wine that made each new child cost as much as all the
  // ones before it). When the hold ends, the window and its children draw once.
  void SyncUpdating() {
    if (model_.Updating()) {
      if (!heldDrawing_) heldDrawing_.emplace(Hwnd());
      return;
    }
    if (!heldDrawing_) return;
    heldDrawing_.reset();  // the visible style is back
    if (!model_.Visible()) SyncVisible();  // hidden meanwhile, while the style was away
    RedrawWindow(Hwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
  }
  // The standard class's own handling of a message.
  LRESULT CallClassProc(UINT message, WPARAM wParam, LPARAM lParam) {
    return CallWindowProcW(classProc_, Hwnd(), message, wParam, lParam);
  }
  void PaintOwn();
  void Recreate() {
    Destroy();
    Create();
  }

  WinControl& model_;
  UniqueWindow hwnd_;
  SharedGdiObject font_;
  SharedGdiObject background_;
  std::optional<RedrawSuspension> heldDrawing_;
  WNDPROC classProc_ = nullptr;  // a standard class's procedure, which SubclassProc passes on to
  int syncing_ = 0;

 private:
  void CreateNative();
  // Puts a child window among its siblings where the model has it: a later child above an
  // earlier one (the system would put a new child window below all its siblings).
  void StackAsModel();
  // OnMessage by family of messages. Key handlers return false when the key was consumed.
  LRESULT OnFocusOrKey(UINT message, WPARAM& wParam, bool& handled);
  bool KeyDown(Form& form, WPARAM& wParam);
  bool Char(Form& form, WPARAM& wParam);
  LRESULT OnMouse(UINT message, WPARAM wParam, LPARAM lParam, bool& handled);
  void ButtonDown(MouseButton button, Point at);
  void ButtonUp(MouseButton button, Point at);
  // The wheel turns the window under the mouse, as Windows has it by default: the system (and
  // wine) may send it to the window with the focus, and a parameter field would then take the
  // wheel turned over the grid. True when a window of the plug-in's thread other than this one
  // and the windows inside it stands under the mouse and was given the wheel.
  bool PassWheelToWindowUnderMouse(WPARAM wParam, LPARAM lParam);
  void Wheel(int delta, Point screen);
  // A mouse message inside an input-locked form: true when it is kept from the window.
  bool SwallowedWhileLocked(UINT message, const Form& locked);
  bool ContextMenu(Point screen);
  LRESULT OnChildNotification(UINT message, WPARAM wParam, LPARAM lParam, bool& handled);
  LRESULT OnPaintOrCursor(UINT message, WPARAM wParam, LPARAM lParam, bool& handled);
  // The cursor the model shows over the point under the mouse; false: the window's own.
  bool SetCursorOfModel();
  void Destroy() {
    if (!hwnd_) return;
    // The model may be half gone: no message may reach it from here on.
    if (classProc_) SetWindowLongPtrW(Hwnd(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(classProc_));
    classProc_ = nullptr;
    RemovePropW(Hwnd(), kPeerProperty);
    SetWindowLongPtrW(Hwnd(), GWLP_USERDATA, 0);
    heldDrawing_.reset();
    hwnd_.Reset();
  }
  LRESULT Dispatch(UINT message, WPARAM wParam, LPARAM lParam, const std::function<LRESULT(WPARAM, LPARAM)>& next);
};

// The own window class for containers: panels, pages, the page control.
class ContainerPeer : public WindowPeer {
 public:
  using WindowPeer::WindowPeer;

 protected:
  bool OwnClass() const override { return true; }
  Style WindowStyle() const override {
    DWORD style = WS_CHILD | WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
    if (model_.TabStop()) style |= WS_TABSTOP;
    return {kPanelClass, style, 0};
  }
};

// Peers by kind (Win32FormPeers.cpp, Win32ControlPeers.cpp).
std::unique_ptr<WindowPeer> MakeFormPeer(WinControl& c);
std::unique_ptr<WindowPeer> MakeScrollBoxPeer(WinControl& c);
std::unique_ptr<WindowPeer> MakeGridPeer(WinControl& c);
std::unique_ptr<WindowPeer> MakeBrowserPeer(WinControl& c);
std::unique_ptr<WindowPeer> MakeEditPeer(WinControl& c);
std::unique_ptr<WindowPeer> MakeListBoxPeer(WinControl& c);
std::unique_ptr<WindowPeer> MakeComboBoxPeer(WinControl& c);
std::unique_ptr<WindowPeer> MakeStatusBarPeer(WinControl& c);
std::unique_ptr<WindowPeer> MakeTreeViewPeer(WinControl& c);
std::unique_ptr<WindowPeer> MakeListViewPeer(WinControl& c);
std::unique_ptr<WindowPeer> MakeRichEditPeer(WinControl& c);

}  // namespace vindra::ui::win32
