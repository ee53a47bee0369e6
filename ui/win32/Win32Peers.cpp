#include "ui/win32/Win32Peers.h"

#include <windows.h>
#include <commctrl.h>
#include <richedit.h>
#include <windowsx.h>

#include <algorithm>
#include <functional>
#include <string>
#include <unordered_map>

#include "base/AnsiText.h"
#include "ui/Application.h"
#include "ui/ComCtrls.h"
#include "ui/Dump.h"
#include "ui/Forms.h"
#include "ui/Grids.h"
#include "ui/Menus.h"
#include "ui/win32/GdiCanvas.h"
#include "ui/win32/Win32Backend.h"
#include "ui/win32/Win32Browser.h"

namespace vindra::ui::win32 {
namespace {

constexpr wchar_t kFormClass[] = L"VindraForm";
constexpr wchar_t kPanelClass[] = L"VindraPanel";
constexpr wchar_t kGridClass[] = L"VindraGrid";
constexpr wchar_t kPeerProperty[] = L"VindraPeer";

std::string Narrow(std::wstring_view w) { return Utf16ToAnsi(std::u16string(w.begin(), w.end())); }

std::wstring WindowText(HWND window) {
  std::wstring text(static_cast<size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
  text.resize(GetWindowTextW(window, text.data(), static_cast<int>(text.size())));
  return text;
}

ShiftState CurrentShift() {
  ShiftState s = 0;
  if (GetKeyState(VK_SHIFT) < 0) s |= ssShift;
  if (GetKeyState(VK_CONTROL) < 0) s |= ssCtrl;
  if (GetKeyState(VK_MENU) < 0) s |= ssAlt;
  return s;
}

class WindowPeer;
// The peer being created: messages sent during CreateWindowEx reach it before its property.
thread_local WindowPeer* t_creating = nullptr;
int g_nextControlId = 100;

WindowPeer* PeerOf(HWND window) { return window ? static_cast<WindowPeer*>(GetPropW(window, kPeerProperty)) : nullptr; }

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
      case Change::Repaint:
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
  virtual HWND ParentWindow() const {
    return model_.Parent() ? static_cast<HWND>(model_.Parent()->Handle()) : nullptr;
  }
  virtual void SyncKind(Change what) {}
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

void WindowPeer::CreateNative() {
  Style s = WindowStyle();
  HWND parent = ParentWindow();
  HMENU id = (s.style & WS_CHILD) ? reinterpret_cast<HMENU>(static_cast<INT_PTR>(g_nextControlId++)) : nullptr;
  const Rect& b = model_.BoundsRect();
  WindowPeer* previous = t_creating;
  t_creating = this;
  HWND made = CreateWindowExW(s.exStyle, s.className, L"", s.style, b.left, b.top, b.Width(), b.Height(), parent, id,
                              OwnModule(), this);
  t_creating = previous;
  if (!made) throw UiError("Cannot create the window of " + model_.Name());
  hwnd_.Reset(made);
  SetPropW(made, kPeerProperty, this);
  if (!OwnClass()) SetWindowSubclass(made, SubclassProc, 1, reinterpret_cast<DWORD_PTR>(this));
}

LRESULT CALLBACK WindowPeer::OwnWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* peer = reinterpret_cast<WindowPeer*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (message == WM_NCCREATE) {
    peer = static_cast<WindowPeer*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(peer));
  }
  // Until CreateWindowEx returns, the peer is not ready for messages.
  if (!peer || !peer->hwnd_) return DefWindowProcW(window, message, wParam, lParam);
  return peer->Dispatch(message, wParam, lParam,
                        [&](WPARAM w, LPARAM l) { return DefWindowProcW(window, message, w, l); });
}

LRESULT CALLBACK WindowPeer::SubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                          DWORD_PTR ref) {
  auto* peer = reinterpret_cast<WindowPeer*>(ref);
  if (!peer || !peer->hwnd_) return DefSubclassProc(window, message, wParam, lParam);
  return peer->Dispatch(message, wParam, lParam,
                        [&](WPARAM w, LPARAM l) { return DefSubclassProc(window, message, w, l); });
}

LRESULT WindowPeer::Dispatch(UINT message, WPARAM wParam, LPARAM lParam,
                             const std::function<LRESULT(WPARAM, LPARAM)>& next) {
  bool handled = false;
  LRESULT result = 0;
  try {
    result = OnMessage(message, wParam, lParam, handled);
  } catch (const std::exception& e) {
    // A failing event handler is reported and must not unwind through the host's loop;
    // the message it was handling goes no further.
    HandleException(e);
    handled = true;
    result = 0;
  }
  return handled ? result : next(wParam, lParam);
}

HBRUSH WindowPeer::OnCtlColor(HDC dc) {
  if (!background_) return nullptr;
  SetBkColor(dc, static_cast<COLORREF>(ColorToRgb(model_.GetColor())));
  SetTextColor(dc, static_cast<COLORREF>(ColorToRgb(model_.GetFont().GetColor())));
  return static_cast<HBRUSH>(background_.Get());
}

void WindowPeer::PaintOwn() {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(Hwnd(), &ps);
  RECT client;
  GetClientRect(Hwnd(), &client);
  if (client.right > 0 && client.bottom > 0) {
    // Drawn off-screen and copied in one step: no flicker.
    GdiBitmap buffer(client.right, client.bottom);
    Canvas& canvas = buffer.GetCanvas();
    canvas.GetBrush() = {ColorToRgb(model_.GetColor()), BrushStyle::Solid};
    canvas.FillRect({0, 0, client.right, client.bottom});
    try {
      model_.PaintWithChildren(canvas);
    } catch (...) {
      // Failures while drawing are not reported; the next paint tries again.
    }
    const RECT& d = ps.rcPaint;
    BitBlt(dc, d.left, d.top, d.right - d.left, d.bottom - d.top, buffer.Dc(), d.left, d.top, SRCCOPY);
  }
  EndPaint(Hwnd(), &ps);
}

LRESULT WindowPeer::OnMessage(UINT message, WPARAM& wParam, LPARAM& lParam, bool& handled) {
  Form* form = model_.ParentForm();
  Point at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  switch (message) {
    case WM_SETFOCUS:
      if (form && form != &model_) form->SetActiveControl(&model_, true);
      return 0;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: {
      if (!form) return 0;
      int key = form->KeyDown(model_, static_cast<int>(wParam), CurrentShift());
      if (key != 0 && OwnClass()) model_.DefaultKeyDown(key, CurrentShift());
      if (key == 0) {
        // A consumed key gives no character either.
        MSG pending;
        PeekMessageW(&pending, Hwnd(), WM_CHAR, WM_CHAR, PM_REMOVE);
        handled = true;
        return 0;
      }
      wParam = static_cast<WPARAM>(key);
      return 0;
    }
    case WM_CHAR: {
      if (!form) return 0;
      wchar_t wide = static_cast<wchar_t>(wParam);
      std::string ansi = Narrow(std::wstring_view(&wide, 1));
      char key = ansi.empty() ? 0 : form->KeyPress(model_, ansi[0]);
      if (key != 0 && OwnClass()) model_.DefaultKeyPress(key);
      if (key == 0) {
        handled = true;
        return 0;
      }
      std::wstring back = Wide(std::string(1, key));
      if (!back.empty()) wParam = back[0];
      return 0;
    }
    case WM_KEYUP:
      if (form && form->KeyUp(model_, static_cast<int>(wParam), CurrentShift()) == 0) handled = true;
      return 0;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN: {
      MouseButton button = message == WM_LBUTTONDOWN ? MouseButton::Left
                           : message == WM_RBUTTONDOWN ? MouseButton::Right : MouseButton::Middle;
      if (OwnClass()) {
        SetCapture(Hwnd());
        if (model_.TabStop() && model_.CanFocus()) SetFocus(Hwnd());
      }
      model_.RouteMouseDown(button, CurrentShift(), at);
      handled = OwnClass();
      return 0;
    }
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP: {
      MouseButton button = message == WM_LBUTTONUP ? MouseButton::Left
                           : message == WM_RBUTTONUP ? MouseButton::Right : MouseButton::Middle;
      if (OwnClass() && GetCapture() == Hwnd()) ReleaseCapture();
      model_.RouteMouseUp(button, CurrentShift(), at);
      handled = OwnClass() && message != WM_RBUTTONUP;
      return 0;
    }
    case WM_MOUSEMOVE:
      model_.RouteMouseMove(CurrentShift(), at);
      return 0;
    case WM_CONTEXTMENU: {
      PopupMenu* menu = model_.GetPopupMenu();
      if (!menu || !menu->AutoPopup()) return 0;
      POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      if (p.x == -1 && p.y == -1) {
        p = {0, 0};
        ClientToScreen(Hwnd(), &p);
      }
      menu->Popup(p.x, p.y);
      handled = true;
      return 0;
    }
    case WM_SETCURSOR: {
      if (LOWORD(lParam) != HTCLIENT || reinterpret_cast<HWND>(wParam) != Hwnd()) return 0;
      auto* backend = dynamic_cast<Win32Backend*>(&CurrentBackend());
      Cursor cursor = backend ? backend->ScreenCursor() : Cursor::Default;
      if (cursor == Cursor::Default) {
        POINT p;
        GetCursorPos(&p);
        ScreenToClient(Hwnd(), &p);
        Control* under = model_.ControlAtPos({p.x, p.y}, false);
        cursor = under->GetCursor();
      }
      if (cursor == Cursor::Default) return 0;
      ::SetCursor(SystemCursor(cursor));
      handled = true;
      return TRUE;
    }
    case WM_COMMAND:
      if (lParam) {
        if (WindowPeer* child = PeerOf(reinterpret_cast<HWND>(lParam))) child->OnCommand(HIWORD(wParam));
      }
      return 0;
    case WM_NOTIFY: {
      auto* header = reinterpret_cast<NMHDR*>(lParam);
      if (WindowPeer* child = PeerOf(header->hwndFrom)) return child->OnNotify(header, handled);
      return 0;
    }
    case WM_DRAWITEM: {
      auto* d = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
      if (d->CtlType == ODT_MENU) return 0;
      if (WindowPeer* child = PeerOf(d->hwndItem)) handled = child->OnDrawItem(d);
      return TRUE;
    }
    case WM_MEASUREITEM: {
      auto* m = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
      if (m->CtlType == ODT_MENU) return 0;
      WindowPeer* child = PeerOf(GetDlgItem(Hwnd(), static_cast<int>(m->CtlID)));
      if (!child) child = t_creating;
      if (child && child != this) handled = child->OnMeasureItem(m);
      return TRUE;
    }
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORSTATIC:
      if (WindowPeer* child = PeerOf(reinterpret_cast<HWND>(lParam))) {
        if (HBRUSH brush = child->OnCtlColor(reinterpret_cast<HDC>(wParam))) {
          handled = true;
          return reinterpret_cast<LRESULT>(brush);
        }
      }
      return 0;
    case WM_ERASEBKGND:
      handled = OwnClass();  // own windows paint every pixel
      return 1;
    case WM_PAINT:
      if (!OwnClass()) return 0;
      PaintOwn();
      handled = true;
      return 0;
    default: return 0;
  }
}

// ---------------------------------------------------------------- own classes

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

class ScrollBoxPeer : public ContainerPeer {
 public:
  using ContainerPeer::ContainerPeer;

 protected:
  ScrollBox& Box() const { return static_cast<ScrollBox&>(model_); }
  Style WindowStyle() const override {
    Style s = ContainerPeer::WindowStyle();
    s.style |= WS_VSCROLL;
    if (Box().HasBorder()) s.exStyle |= WS_EX_CLIENTEDGE;
    return s;
  }
  void SyncKind(Change what) override { UpdateScrollBar(); }
  void SyncBounds() override {
    ContainerPeer::SyncBounds();
    UpdateScrollBar();
  }
  void UpdateScrollBar() {
    SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL, 0, Box().VertRange() - 1,
                  static_cast<UINT>(Box().ClientHeight()), Box().VertPosition(), 0};
    if (!Box().VertScrollBarShown()) si.fMask &= ~SIF_DISABLENOSCROLL;
    SetScrollInfo(Hwnd(), SB_VERT, &si, TRUE);
    ShowScrollBar(Hwnd(), SB_VERT, Box().VertScrollBarShown());
  }
  LRESULT OnMessage(UINT message, WPARAM& wParam, LPARAM& lParam, bool& handled) override {
    if (message == WM_VSCROLL) {
      int pos = Box().VertPosition();
      switch (LOWORD(wParam)) {
        case SB_LINEUP: pos -= 8; break;
        case SB_LINEDOWN: pos += 8; break;
        case SB_PAGEUP: pos -= Box().ClientHeight(); break;
        case SB_PAGEDOWN: pos += Box().ClientHeight(); break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: pos = HIWORD(wParam); break;
        default: break;
      }
      Box().SetVertPosition(pos);
      handled = true;
      return 0;
    }
    if (message == WM_MOUSEWHEEL) {
      Box().SetVertPosition(Box().VertPosition() - GET_WHEEL_DELTA_WPARAM(wParam) / 4);
      handled = true;
      return 0;
    }
    return ContainerPeer::OnMessage(message, wParam, lParam, handled);
  }
};

class FormPeer : public WindowPeer {
 public:
  using WindowPeer::WindowPeer;

  void BeginSystemMove() override {
    ReleaseCapture();
    SendMessageW(Hwnd(), WM_SYSCOMMAND, SC_MOVE | HTCAPTION, 0);
  }

 protected:
  Form& TheForm() const { return static_cast<Form&>(model_); }
  bool OwnClass() const override { return true; }
  HWND ParentWindow() const override {
    // The owner: the form this one stays above, or the host's window.
    Form* above = TheForm().PopupParent();
    return above ? static_cast<HWND>(above->Handle()) : static_cast<HWND>(ApplicationHandle());
  }
  Style WindowStyle() const override {
    DWORD style = WS_POPUP | WS_CLIPCHILDREN;
    switch (TheForm().GetBorderStyle()) {
      case BorderStyle::None: break;
      case BorderStyle::Single: style |= WS_CAPTION | WS_SYSMENU; break;
      case BorderStyle::Sizeable: style |= WS_CAPTION | WS_SYSMENU | WS_THICKFRAME; break;
    }
    return {kFormClass, style, 0};
  }
  void SyncText() override { SetText(model_.Caption()); }
  void SyncVisible() override {
    if (!model_.Visible()) {
      ShowWindow(Hwnd(), SW_HIDE);
      return;
    }
    if (TheForm().ShownWithoutActivation()) {
      SetWindowPos(Hwnd(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
      return;
    }
    ShowWindow(Hwnd(), SW_SHOW);
    SetForegroundWindow(Hwnd());
    FocusActiveControl();
  }
  void SyncKind(Change what) override {
    if (what != Change::Style) return;
    SetWindowLongPtrW(Hwnd(), GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(ParentWindow()));
    LONG_PTR style = GetWindowLongPtrW(Hwnd(), GWL_STYLE) & ~(WS_CAPTION | WS_SYSMENU | WS_THICKFRAME);
    SetWindowLongPtrW(Hwnd(), GWL_STYLE, style | (WindowStyle().style & (WS_CAPTION | WS_SYSMENU | WS_THICKFRAME)));
    if (model_.Visible() && !TheForm().ShownWithoutActivation())
      SetWindowPos(Hwnd(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_FRAMECHANGED);
  }
  void FocusActiveControl() {
    if (WinControl* active = TheForm().ActiveControl())
      if (HWND w = static_cast<HWND>(active->Handle())) SetFocus(w);
  }
  void BoundsFromWindow() {
    RECT r;
    GetWindowRect(Hwnd(), &r);
    ++syncing_;
    model_.SetBounds(r.left, r.top, r.right - r.left, r.bottom - r.top);
    --syncing_;
  }
  LRESULT OnMessage(UINT message, WPARAM& wParam, LPARAM& lParam, bool& handled) override {
    if (message == Win32Backend::DumpMessage()) {
      handled = true;
      return Dump(static_cast<ATOM>(lParam)) ? 1 : 0;
    }
    switch (message) {
      case WM_SETFOCUS:
        FocusActiveControl();
        return 0;
      case WM_ACTIVATE:
        if (LOWORD(wParam) != WA_INACTIVE) FocusActiveControl();
        return 0;
      case WM_MOVE:
      case WM_SIZE:
        if (syncing_ == 0) BoundsFromWindow();
        return 0;
      case WM_CLOSE:
        model_.Hide();
        handled = true;
        return 0;
      default: return WindowPeer::OnMessage(message, wParam, lParam, handled);
    }
  }
  bool Dump(ATOM atom) {
    wchar_t path[MAX_PATH + 1] = {};
    if (!GlobalGetAtomNameW(atom, path, MAX_PATH)) return false;
    try {
      WriteComponentDump(TheForm(), Narrow(path));
      return true;
    } catch (const std::exception&) {
      return false;  // the caller sees 0 and no file
    }
  }
};

class GridPeer : public WindowPeer {
 public:
  using WindowPeer::WindowPeer;

 protected:
  DataGrid& Grid() const { return static_cast<DataGrid&>(model_); }
  bool OwnClass() const override { return true; }
  Style WindowStyle() const override {
    return {kGridClass, WS_CHILD | WS_CLIPSIBLINGS | WS_TABSTOP, Grid().HasBorder() ? static_cast<DWORD>(WS_EX_CLIENTEDGE) : 0u};
  }
  LRESULT OnMessage(UINT message, WPARAM& wParam, LPARAM& lParam, bool& handled) override {
    if (message == WM_GETDLGCODE) {
      handled = true;
      return DLGC_WANTARROWS | DLGC_WANTCHARS;
    }
    if (message == WM_MOUSEWHEEL) {
      Grid().MoveTo(Grid().CurrentRecord() - GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA);
      handled = true;
      return 0;
    }
    return WindowPeer::OnMessage(message, wParam, lParam, handled);
  }
};

// ---------------------------------------------------------------- standard classes

class EditPeer : public WindowPeer {
 public:
  using WindowPeer::WindowPeer;
  void OnCommand(WORD code) override {
    if (code != EN_CHANGE || syncing_ > 0) return;
    DWORD caret = 0;
    SendMessageW(Hwnd(), EM_GETSEL, 0, reinterpret_cast<LPARAM>(&caret));
    TheEdit().TextFromUser(Narrow(WindowText(Hwnd())), static_cast<int>(caret));
  }

 protected:
  Edit& TheEdit() const { return static_cast<Edit&>(model_); }
  Style WindowStyle() const override {
    DWORD style = WS_CHILD | WS_CLIPSIBLINGS | WS_TABSTOP | ES_AUTOHSCROLL | CaseStyle();
    if (TheEdit().ReadOnly()) style |= ES_READONLY;
    DWORD ex = 0;
    if (TheEdit().HasBorder()) {
      if (TheEdit().Flat()) style |= WS_BORDER;
      else ex |= WS_EX_CLIENTEDGE;
    }
    return {L"EDIT", style, ex};
  }
  DWORD CaseStyle() const {
    switch (TheEdit().GetCharCase()) {
      case CharCase::Upper: return ES_UPPERCASE;
      case CharCase::Lower: return ES_LOWERCASE;
      default: return 0;
    }
  }
  void SyncKind(Change what) override {
    if (what == Change::Selection) {
      ++syncing_;
      SendMessageW(Hwnd(), EM_SETSEL, TheEdit().SelStart(), TheEdit().SelStart() + TheEdit().SelLength());
      --syncing_;
    } else if (what == Change::Style) {
      LONG_PTR style = GetWindowLongPtrW(Hwnd(), GWL_STYLE) & ~(ES_UPPERCASE | ES_LOWERCASE);
      SetWindowLongPtrW(Hwnd(), GWL_STYLE, style | CaseStyle());
      SendMessageW(Hwnd(), EM_SETREADONLY, TheEdit().ReadOnly(), 0);
    }
  }
};

class ListBoxPeer : public WindowPeer {
 public:
  using WindowPeer::WindowPeer;
  void OnCommand(WORD code) override {
    if (code != LBN_SELCHANGE || syncing_ > 0) return;
    int index = static_cast<int>(SendMessageW(Hwnd(), LB_GETCURSEL, 0, 0));
    ++syncing_;
    List().SelectFromUser(index);
    --syncing_;
  }
  bool OnDrawItem(DRAWITEMSTRUCT* d) override {
    Rect r{d->rcItem.left, d->rcItem.top, d->rcItem.right, d->rcItem.bottom};
    GdiCanvas canvas(d->hDC, r);
    if (static_cast<int>(d->itemID) < 0) {
      canvas.GetBrush() = {ColorToRgb(model_.GetColor()), BrushStyle::Solid};
      canvas.FillRect(r);
      return true;
    }
    unsigned state = ((d->itemState & ODS_SELECTED) ? isSelected : 0u) | ((d->itemState & ODS_FOCUS) ? isFocused : 0u);
    try {
      List().DrawItem(canvas, static_cast<int>(d->itemID), r, state);
    } catch (...) {
      // Drawing failures are not reported.
    }
    return true;
  }
  bool OnMeasureItem(MEASUREITEMSTRUCT* m) override {
    m->itemHeight = List().ItemHeight();
    return true;
  }

 protected:
  ListBox& List() const { return static_cast<ListBox&>(model_); }
  Style WindowStyle() const override {
    DWORD style = WS_CHILD | WS_CLIPSIBLINGS | WS_TABSTOP | WS_VSCROLL | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT;
    // The system list keeps no data for a virtual list, and then it must be owner-drawn.
    if (List().IsVirtual()) style |= LBS_NODATA | LBS_OWNERDRAWFIXED;
    else if (List().IsOwnerDrawn()) style |= LBS_OWNERDRAWFIXED | LBS_HASSTRINGS;
    return {L"LISTBOX", style, List().HasBorder() ? static_cast<DWORD>(WS_EX_CLIENTEDGE) : 0u};
  }
  void SyncKind(Change what) override {
    ++syncing_;
    switch (what) {
      case Change::Items:
        if (List().IsVirtual()) {
          SendMessageW(Hwnd(), LB_SETCOUNT, List().Count(), 0);
        } else {
          SendMessageW(Hwnd(), WM_SETREDRAW, FALSE, 0);
          SendMessageW(Hwnd(), LB_RESETCONTENT, 0, 0);
          for (const std::string& s : List().Items().All())
            SendMessageW(Hwnd(), LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Wide(s).c_str()));
          SendMessageW(Hwnd(), WM_SETREDRAW, TRUE, 0);
        }
        SendMessageW(Hwnd(), LB_SETCURSEL, List().ItemIndex(), 0);
        InvalidateRect(Hwnd(), nullptr, TRUE);
        break;
      case Change::Selection: SendMessageW(Hwnd(), LB_SETCURSEL, List().ItemIndex(), 0); break;
      case Change::Scroll: SendMessageW(Hwnd(), LB_SETTOPINDEX, List().TopIndex(), 0); break;
      case Change::Style:
        SendMessageW(Hwnd(), LB_SETITEMHEIGHT, 0, List().ItemHeight());
        InvalidateRect(Hwnd(), nullptr, TRUE);
        break;
      default: break;
    }
    --syncing_;
  }
};

class ComboBoxPeer : public WindowPeer {
 public:
  using WindowPeer::WindowPeer;
  void OnCommand(WORD code) override {
    if (code != CBN_SELCHANGE || syncing_ > 0) return;
    ++syncing_;
    Combo().SetItemIndex(static_cast<int>(SendMessageW(Hwnd(), CB_GETCURSEL, 0, 0)));
    --syncing_;
    if (Combo().OnChange) Combo().OnChange(Combo());
  }

 protected:
  ComboBox& Combo() const { return static_cast<ComboBox&>(model_); }
  Style WindowStyle() const override {
    return {L"COMBOBOX", WS_CHILD | WS_CLIPSIBLINGS | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, 0};
  }
  void SyncBounds() override {
    const Rect& b = model_.BoundsRect();
    // The height of a combo box's window includes its dropped-down list.
    ++syncing_;
    SetWindowPos(Hwnd(), nullptr, b.left, b.top, b.Width(), b.Height() + 200, SWP_NOZORDER | SWP_NOACTIVATE);
    --syncing_;
  }
  void SyncText() override {}
  void SyncKind(Change what) override {
    ++syncing_;
    if (what == Change::Items) {
      SendMessageW(Hwnd(), CB_RESETCONTENT, 0, 0);
      for (const std::string& s : Combo().Items().All())
        SendMessageW(Hwnd(), CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Wide(s).c_str()));
    }
    if (what == Change::Items || what == Change::Selection) SendMessageW(Hwnd(), CB_SETCURSEL, Combo().ItemIndex(), 0);
    --syncing_;
  }
};

class StatusBarPeer : public WindowPeer {
 public:
  using WindowPeer::WindowPeer;

 protected:
  StatusBar& Bar() const { return static_cast<StatusBar&>(model_); }
  Style WindowStyle() const override {
    DWORD style = WS_CHILD | WS_CLIPSIBLINGS | CCS_NOPARENTALIGN | CCS_NORESIZE | CCS_NODIVIDER;
    if (Bar().SizeGrip()) style |= SBARS_SIZEGRIP;
    return {STATUSCLASSNAMEW, style, 0};
  }
  void SyncText() override {}
  void SyncColor() override {
    WindowPeer::SyncColor();
    SendMessageW(Hwnd(), SB_SETBKCOLOR, 0, static_cast<LPARAM>(ColorToRgb(model_.GetColor())));
  }
  void SyncBounds() override {
    WindowPeer::SyncBounds();
    SyncKind(Change::Items);
  }
  void SyncKind(Change what) override {
    if (what != Change::Items) return;
    std::vector<int> rights;
    for (int i = 0; i < Bar().PanelCount(); ++i) rights.push_back(i == Bar().PanelCount() - 1 ? -1 : Bar().PanelRect(i).right);
    if (rights.empty()) rights.push_back(-1);
    SendMessageW(Hwnd(), SB_SETPARTS, rights.size(), reinterpret_cast<LPARAM>(rights.data()));
    for (int i = 0; i < Bar().PanelCount(); ++i)
      SendMessageW(Hwnd(), SB_SETTEXTW, i, reinterpret_cast<LPARAM>(Wide(Bar().GetPanel(i).text).c_str()));
  }
};

// A native image list made from a model image list.
class NativeImages {
 public:
  NativeImages() = default;
  ~NativeImages() { Reset(); }
  NativeImages(const NativeImages&) = delete;
  NativeImages& operator=(const NativeImages&) = delete;
  HIMAGELIST Build(const ImageList* model) {
    Reset();
    if (!model) return nullptr;
    list_ = ImageList_Create(model->Width(), model->Height(), ILC_COLOR32, model->Count(), 4);
    for (int i = 0; i < model->Count(); ++i) {
      GdiBitmap bitmap(model->Width(), model->Height());
      for (int y = 0; y < model->Height(); ++y)
        for (int x = 0; x < model->Width(); ++x) {
          std::uint32_t rgb = model->Pixels(i)[static_cast<size_t>(y) * model->Width() + x];
          SetPixel(bitmap.Dc(), x, y, RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF));
        }
      HBITMAP copy = static_cast<HBITMAP>(GetCurrentObject(bitmap.Dc(), OBJ_BITMAP));
      ImageList_Add(list_, copy, nullptr);
    }
    return list_;
  }

 private:
  void Reset() {
    if (list_) ImageList_Destroy(list_);
    list_ = nullptr;
  }
  HIMAGELIST list_ = nullptr;
};

class TreeViewPeer : public WindowPeer {
 public:
  using WindowPeer::WindowPeer;
  LRESULT OnNotify(NMHDR* header, bool& handled) override {
    if (syncing_ > 0) return 0;
    if (header->code == TVN_SELCHANGEDW) {
      auto* nm = reinterpret_cast<NMTREEVIEWW*>(header);
      Tree().SelectedFromUser(reinterpret_cast<TreeNode*>(nm->itemNew.lParam));
    } else if (header->code == TVN_ITEMEXPANDEDW) {
      auto* nm = reinterpret_cast<NMTREEVIEWW*>(header);
      if (auto* node = reinterpret_cast<TreeNode*>(nm->itemNew.lParam))
        Tree().ExpandedFromUser(*node, (nm->action & TVE_EXPAND) != 0);
    }
    return 0;
  }

 protected:
  TreeView& Tree() const { return static_cast<TreeView&>(model_); }
  Style WindowStyle() const override {
    DWORD style = WS_CHILD | WS_CLIPSIBLINGS | WS_TABSTOP | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_SHOWSELALWAYS;
    return {WC_TREEVIEWW, style, Tree().HasBorder() ? static_cast<DWORD>(WS_EX_CLIENTEDGE) : 0u};
  }
  void SyncText() override {}
  void SyncColor() override {
    WindowPeer::SyncColor();
    SendMessageW(Hwnd(), TVM_SETBKCOLOR, 0, static_cast<LPARAM>(ColorToRgb(model_.GetColor())));
  }
  void SyncKind(Change what) override {
    ++syncing_;
    switch (what) {
      case Change::Items: Rebuild(); break;
      case Change::Selection: Select(); break;
      case Change::Style:
        SendMessageW(Hwnd(), TVM_SETIMAGELIST, TVSIL_NORMAL, reinterpret_cast<LPARAM>(images_.Build(Tree().Images())));
        SendMessageW(Hwnd(), TVM_SETINDENT, Tree().Indent(), 0);
        break;
      default: break;
    }
    --syncing_;
  }
  void Select() {
    auto it = items_.find(Tree().Selected());
    SendMessageW(Hwnd(), TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(it == items_.end() ? nullptr : it->second));
  }
  void Insert(const std::vector<std::unique_ptr<TreeNode>>& level, HTREEITEM parent) {
    for (const auto& n : level) {
      std::wstring text = Wide(n->Text());
      TVINSERTSTRUCTW ins{};
      ins.hParent = parent;
      ins.hInsertAfter = TVI_LAST;
      ins.item.mask = TVIF_TEXT | TVIF_PARAM | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
      ins.item.pszText = text.data();
      ins.item.lParam = reinterpret_cast<LPARAM>(n.get());
      ins.item.iImage = n->ImageIndex();
      ins.item.iSelectedImage = n->SelectedIndex() >= 0 ? n->SelectedIndex() : n->ImageIndex();
      auto item = reinterpret_cast<HTREEITEM>(SendMessageW(Hwnd(), TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&ins)));
      items_[n.get()] = item;
      Insert(n->Children(), item);
      if (n->Expanded()) SendMessageW(Hwnd(), TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(item));
    }
  }
  void Rebuild() {
    SendMessageW(Hwnd(), WM_SETREDRAW, FALSE, 0);
    SendMessageW(Hwnd(), TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
    items_.clear();
    Insert(Tree().TopNodes(), TVI_ROOT);
    Select();
    SendMessageW(Hwnd(), WM_SETREDRAW, TRUE, 0);
    InvalidateRect(Hwnd(), nullptr, TRUE);
  }
  std::unordered_map<const TreeNode*, HTREEITEM> items_;
  NativeImages images_;
};

class ListViewPeer : public WindowPeer {
 public:
  using WindowPeer::WindowPeer;

 protected:
  ListView& View() const { return static_cast<ListView&>(model_); }
  Style WindowStyle() const override {
    return {WC_LISTVIEWW, WS_CHILD | WS_CLIPSIBLINGS | WS_TABSTOP | LVS_REPORT | LVS_SHOWSELALWAYS, WS_EX_CLIENTEDGE};
  }
  void SyncText() override {}
  void SyncKind(Change what) override {
    if (what != Change::Items) return;
    SendMessageW(Hwnd(), LVM_DELETEALLITEMS, 0, 0);
    while (SendMessageW(Hwnd(), LVM_DELETECOLUMN, 0, 0)) {
    }
    for (int c = 0; c < View().ColumnCount(); ++c) {
      std::wstring caption = Wide(View().Column(c).caption);
      LVCOLUMNW col{};
      col.mask = LVCF_TEXT | LVCF_WIDTH;
      col.cx = View().Column(c).width;
      col.pszText = caption.data();
      SendMessageW(Hwnd(), LVM_INSERTCOLUMNW, c, reinterpret_cast<LPARAM>(&col));
    }
    int row = 0;
    for (const auto& cells : View().Rows()) {
      for (size_t c = 0; c < cells.size(); ++c) {
        std::wstring text = Wide(cells[c]);
        LVITEMW item{};
        item.mask = LVIF_TEXT;
        item.iItem = row;
        item.iSubItem = static_cast<int>(c);
        item.pszText = text.data();
        SendMessageW(Hwnd(), c == 0 ? LVM_INSERTITEMW : LVM_SETITEMTEXTW, row, reinterpret_cast<LPARAM>(&item));
      }
      ++row;
    }
  }
};

// The rich edit library is loaded once and never freed: windows of its class may live until
// the process ends, and freeing a library while the plug-in itself unloads is not safe.
const wchar_t* RichEditClass() {
  static const wchar_t* name = [] {
    if (LoadLibraryW(L"Msftedit.dll")) return MSFTEDIT_CLASS;
    if (LoadLibraryW(L"Riched20.dll")) return RICHEDIT_CLASSW;
    return static_cast<const wchar_t*>(nullptr);
  }();
  if (!name) throw UiError("The rich edit control is not available");
  return name;
}

class RichEditPeer : public WindowPeer {
 public:
  using WindowPeer::WindowPeer;

 protected:
  RichEdit& Rich() const { return static_cast<RichEdit&>(model_); }
  Style WindowStyle() const override {
    DWORD style = WS_CHILD | WS_CLIPSIBLINGS | WS_TABSTOP | ES_MULTILINE | ES_AUTOVSCROLL | ES_NOHIDESEL | ES_SAVESEL;
    ScrollBars bars = Rich().GetScrollBars();
    if (bars == ScrollBars::Vertical || bars == ScrollBars::Both) style |= WS_VSCROLL;
    if (bars == ScrollBars::Horizontal || bars == ScrollBars::Both) style |= WS_HSCROLL | ES_AUTOHSCROLL;
    if (Rich().ReadOnly()) style |= ES_READONLY;
    return {RichEditClass(), style, WS_EX_CLIENTEDGE};
  }
  void SyncColor() override { SendMessageW(Hwnd(), EM_SETBKGNDCOLOR, 0, static_cast<LPARAM>(ColorToRgb(model_.GetColor()))); }
  struct StreamSource {
    const std::string* bytes;
    size_t at;
  };
  static DWORD CALLBACK ReadChunk(DWORD_PTR cookie, LPBYTE buffer, LONG wanted, LONG* given) {
    auto* source = reinterpret_cast<StreamSource*>(cookie);
    size_t n = std::min(static_cast<size_t>(wanted), source->bytes->size() - source->at);
    std::copy_n(source->bytes->data() + source->at, n, buffer);
    source->at += n;
    *given = static_cast<LONG>(n);
    return 0;
  }
  bool StreamIn(UINT format) {
    StreamSource source{&Rich().Document(), 0};
    EDITSTREAM stream{reinterpret_cast<DWORD_PTR>(&source), 0, ReadChunk};
    SendMessageW(Hwnd(), EM_STREAMIN, format, reinterpret_cast<LPARAM>(&stream));
    return stream.dwError == 0;
  }
  void SyncText() override {
    ++syncing_;
    // Rich text that the control refuses is shown as plain text.
    if (!Rich().IsRichText() || !StreamIn(SF_RTF)) StreamIn(SF_TEXT);
    --syncing_;
  }
  void SyncKind(Change what) override {
    if (what != Change::Style) return;
    SendMessageW(Hwnd(), EM_SETREADONLY, Rich().ReadOnly(), 0);
    SendMessageW(Hwnd(), EM_SETTARGETDEVICE, 0, Rich().WordWrap() ? 0 : 1);
  }
};

class BrowserPeer : public ContainerPeer {
 public:
  using ContainerPeer::ContainerPeer;
  ~BrowserPeer() override { browser_.reset(); }

 protected:
  WebBrowser& Browser() const { return static_cast<WebBrowser&>(model_); }
  void SyncAll() override {
    ContainerPeer::SyncAll();
    browser_ = EmbeddedBrowser::Create(Hwnd(), [this](const std::string& url) { Browser().DocumentCompleted(url); });
    Browser().SetAvailable(browser_ != nullptr);
    SyncText();
  }
  void SyncText() override {
    if (browser_ && !Browser().PendingUrl().empty()) browser_->Navigate(Browser().PendingUrl());
  }
  void SyncBounds() override {
    ContainerPeer::SyncBounds();
    if (browser_) browser_->Resize(model_.Width(), model_.Height());
  }
  LRESULT OnMessage(UINT message, WPARAM& wParam, LPARAM& lParam, bool& handled) override {
    if (message == WM_SETFOCUS && browser_) browser_->Focus();
    return ContainerPeer::OnMessage(message, wParam, lParam, handled);
  }
  std::unique_ptr<EmbeddedBrowser> browser_;
};

// ---------------------------------------------------------------- factory

void RegisterOwnClass(const wchar_t* name, UINT style) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  if (GetClassInfoExW(OwnModule(), name, &wc)) return;
  wc.style = style;
  wc.lpfnWndProc = WindowPeer::OwnWindowProc;
  wc.hInstance = OwnModule();
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.lpszClassName = name;
  if (!RegisterClassExW(&wc)) throw UiError("Cannot register a window class");
}

class Factory : public PeerFactory {
 public:
  Factory() {
    RegisterOwnClass(kFormClass, CS_DBLCLKS);
    RegisterOwnClass(kPanelClass, CS_DBLCLKS);
    RegisterOwnClass(kGridClass, CS_DBLCLKS);
  }
  std::unique_ptr<Peer> Make(WinControl& control) override {
    std::unique_ptr<WindowPeer> peer = MakeFor(control);
    peer->Create();
    return peer;
  }

 private:
  static std::unique_ptr<WindowPeer> MakeFor(WinControl& c) {
    switch (c.Kind()) {
      case WindowKind::Form: return std::make_unique<FormPeer>(c);
      case WindowKind::ScrollBox: return std::make_unique<ScrollBoxPeer>(c);
      case WindowKind::Edit: return std::make_unique<EditPeer>(c);
      case WindowKind::ListBox: return std::make_unique<ListBoxPeer>(c);
      case WindowKind::ComboBox: return std::make_unique<ComboBoxPeer>(c);
      case WindowKind::StatusBar: return std::make_unique<StatusBarPeer>(c);
      case WindowKind::TreeView: return std::make_unique<TreeViewPeer>(c);
      case WindowKind::ListView: return std::make_unique<ListViewPeer>(c);
      case WindowKind::DataGrid: return std::make_unique<GridPeer>(c);
      case WindowKind::RichEdit: return std::make_unique<RichEditPeer>(c);
      case WindowKind::WebBrowser: return std::make_unique<BrowserPeer>(c);
      case WindowKind::Panel:
      case WindowKind::PageControl:
      case WindowKind::TabSheet: return std::make_unique<ContainerPeer>(c);
    }
    return std::make_unique<ContainerPeer>(c);
  }
};

}  // namespace

std::unique_ptr<PeerFactory> MakePeerFactory() { return std::make_unique<Factory>(); }

}  // namespace vindra::ui::win32
