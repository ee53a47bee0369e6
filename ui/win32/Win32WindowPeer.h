#pragma once
// The base of the Win32 backend's peers: one native window mirroring one model control.
// Own window classes (forms, panels, the grid, the tree) are painted by the model; standard classes
// are subclassed so that keys and the mouse reach the model first.
#include <windows.h>
#include <commctrl.h>

#include <functional>
#include <memory>
#include <string>

#include "ui/Controls.h"
#include "ui/win32/GdiCanvas.h"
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
      case Change::Repaint:
      case Change::PaintNow:
        InvalidateRect(Hwnd(), nullptr, TRUE);
        UpdateWindow(Hwnd());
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
  static LRESULT CALLBACK SubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR ref);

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
    if (OwnClass()) InvalidateRect(Hwnd(), nullptr, TRUE);
    else SetText(model_.Text());
  }
  void SetText(const std::string& ansi) {
    ++syncing_;
    SetWindowTextW(Hwnd(), Wide(ansi).c_str());
    --syncing_;
  }
  void SyncFont() {
    font_ = MakeFont(model_.GetFont());
    SendMessageW(Hwnd(), WM_SETFONT, reinterpret_cast<WPARAM>(font_.Get()), TRUE);
  }
  virtual void SyncColor() {
    background_.Reset(CreateSolidBrush(static_cast<COLORREF>(ColorToRgb(model_.GetColor()))));
    InvalidateRect(Hwnd(), nullptr, TRUE);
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
  void PaintOwn();
  void Recreate() {
    Destroy();
    Create();
  }

  WinControl& model_;
  UniqueWindow hwnd_;
  UniqueGdi font_;
  UniqueGdi background_;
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
    if (!OwnClass()) RemoveWindowSubclass(Hwnd(), SubclassProc, 1);
    RemovePropW(Hwnd(), kPeerProperty);
    SetWindowLongPtrW(Hwnd(), GWLP_USERDATA, 0);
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
