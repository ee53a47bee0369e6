#include "ui/win32/Win32WindowPeer.h"

#include <windows.h>
#include <commctrl.h>
#include <richedit.h>
#include <windowsx.h>

#include <algorithm>
#include <functional>
#include <string>
#include <unordered_map>

#include "base/AnsiText.h"
#include "base/Failure.h"
#include "ui/Application.h"
#include "ui/ComCtrls.h"
#include "ui/Forms.h"
#include "ui/Grids.h"
#include "ui/Menus.h"
#include "ui/win32/GdiCanvas.h"
#include "ui/win32/Win32Backend.h"

namespace vindra::ui::win32 {
namespace {

// The peer being created: messages sent during CreateWindowEx reach it before its property.
thread_local WindowPeer* t_creating = nullptr;
int g_nextControlId = 100;

WindowPeer* PeerOf(HWND window) { return window ? static_cast<WindowPeer*>(GetPropW(window, kPeerProperty)) : nullptr; }

}  // namespace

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
  if (!OwnClass()) {
    SetWindowLongPtrW(made, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    classProc_ = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(made, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&WindowPeer::SubclassProc)));
  }
  if (s.style & WS_CHILD) StackAsModel();
}

void WindowPeer::StackAsModel() {
  const WinControl* parent = model_.Parent();
  if (!parent) return;
  const auto& siblings = parent->Children();
  // Looked for from the end: a window is mostly made for the child that came last.
  auto found = std::find(siblings.rbegin(), siblings.rend(), &model_);
  if (found == siblings.rend()) return;
  auto self = std::prev(found.base());
  // Just above the window of the nearest later sibling that has one; on top without one.
  HWND insertAfter = HWND_TOP;
  for (auto later = std::next(self); later != siblings.end(); ++later) {
    if (!(*later)->IsWindowed()) continue;
    auto* window = static_cast<HWND>(static_cast<const WinControl*>(*later)->Handle());
    if (!window) continue;
    HWND above = GetWindow(window, GW_HWNDPREV);
    insertAfter = above ? above : HWND_TOP;
    break;
  }
  if (insertAfter != Hwnd()) SetWindowPos(Hwnd(), insertAfter, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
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

LRESULT CALLBACK WindowPeer::SubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* peer = reinterpret_cast<WindowPeer*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  // Kept here: a handler may destroy the control, and its peer with it.
  const WNDPROC classProc = peer ? peer->classProc_ : nullptr;
  if (!classProc) return DefWindowProcW(window, message, wParam, lParam);
  if (!peer->hwnd_) return CallWindowProcW(classProc, window, message, wParam, lParam);
  return peer->Dispatch(message, wParam, lParam,
                        [&](WPARAM w, LPARAM l) { return CallWindowProcW(classProc, window, message, w, l); });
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
  return static_cast<HBRUSH>(background_->Get());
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
      // A failure while drawing goes no further; the next paint tries again.
      ReportDroppedFailure("Drawing " + model_.Name());
    }
    const RECT& d = ps.rcPaint;
    BitBlt(dc, d.left, d.top, d.right - d.left, d.bottom - d.top, buffer.Dc(), d.left, d.top, SRCCOPY);
  }
  EndPaint(Hwnd(), &ps);
}

LRESULT WindowPeer::OnMessage(UINT message, WPARAM& wParam, LPARAM& lParam, bool& handled) {
  switch (message) {
    case WM_SETFOCUS:
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_CHAR:
    case WM_KEYUP:
    case WM_SYSCHAR:
    case WM_SYSKEYUP: return OnFocusOrKey(message, wParam, handled);
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDBLCLK:
    case WM_MOUSEMOVE:
    case WM_MOUSEWHEEL:
    case WM_CONTEXTMENU:
    case WM_NCLBUTTONDOWN:
    case WM_NCRBUTTONDOWN:
    case WM_NCMBUTTONDOWN:
    case WM_NCLBUTTONDBLCLK:
    case WM_NCRBUTTONDBLCLK:
    case WM_NCMBUTTONDBLCLK: return OnMouse(message, wParam, lParam, handled);
    case WM_COMMAND:
    case WM_NOTIFY:
    case WM_DRAWITEM:
    case WM_MEASUREITEM:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORSTATIC: return OnChildNotification(message, wParam, lParam, handled);
    case WM_SETCURSOR:
    case WM_ERASEBKGND:
    case WM_PAINT: return OnPaintOrCursor(message, wParam, lParam, handled);
    default: return 0;
  }
}

// ---------------------------------------------------------------- focus and keys

LRESULT WindowPeer::OnFocusOrKey(UINT message, WPARAM& wParam, bool& handled) {
  Form* form = model_.ParentForm();
  if (!form) return 0;
  switch (message) {
    case WM_SETFOCUS:
      if (form != &model_) form->SetActiveControl(&model_, true);
      return 0;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: handled = !KeyDown(*form, wParam); return 0;
    case WM_CHAR: handled = !Char(*form, wParam); return 0;
    case WM_KEYUP: handled = form->KeyUp(model_, static_cast<int>(wParam), CurrentShift()) == 0; return 0;
    default:  // system keys: the window's own, unless a locked form keeps them from it
      handled = model_.InputLockingForm() != nullptr;
      return 0;
  }
}

bool WindowPeer::KeyDown(Form& form, WPARAM& wParam) {
  // As it was when the key came: the form's handler may lift the lock.
  const bool locked = model_.InputLockingForm() != nullptr;
  int key = form.KeyDown(model_, static_cast<int>(wParam), CurrentShift());
  if (key != 0 && locked) return false;  // its character is for the form alone
  if (key != 0 && OwnClass()) model_.DefaultKeyDown(key, CurrentShift());
  if (key == 0) {
    // A consumed key gives no character either.
    MSG pending;
    PeekMessageW(&pending, Hwnd(), WM_CHAR, WM_CHAR, PM_REMOVE);
    return false;
  }
  wParam = static_cast<WPARAM>(key);
  return true;
}

bool WindowPeer::Char(Form& form, WPARAM& wParam) {
  wchar_t wide = static_cast<wchar_t>(wParam);
  std::string ansi = Narrow(std::wstring_view(&wide, 1));
  char key = ansi.empty() ? 0 : form.KeyPress(model_, ansi[0]);
  if (key != 0 && OwnClass()) model_.DefaultKeyPress(key);
  if (key == 0) return false;
  std::wstring back = Wide(std::string(1, key));
  if (!back.empty()) wParam = back[0];
  return true;
}

// ---------------------------------------------------------------- mouse

namespace {

MouseButton ButtonOf(UINT message) {
  switch (message) {
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP: return MouseButton::Right;
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP: return MouseButton::Middle;
    default: return MouseButton::Left;
  }
}

}  // namespace

LRESULT WindowPeer::OnMouse(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) {
  if (Form* locked = model_.InputLockingForm()) {
    handled = SwallowedWhileLocked(message, *locked);
    return 0;
  }
  const Point at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  switch (message) {
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
      ButtonDown(ButtonOf(message), at);
      handled = OwnClass();
      return 0;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
      ButtonUp(ButtonOf(message), at);
      // The right button's release goes on to make the context menu message.
      handled = OwnClass() && message != WM_RBUTTONUP;
      return 0;
    case WM_MOUSEMOVE: model_.RouteMouseMove(CurrentShift(), at); return 0;
    case WM_MOUSEWHEEL:
      if (PassWheelToWindowUnderMouse(wParam, lParam)) {
        handled = true;
        return 0;
      }
      handled = TakesWheel();
      if (handled) Wheel(GET_WHEEL_DELTA_WPARAM(wParam), at);
      return 0;
    case WM_CONTEXTMENU: handled = ContextMenu(at); return 0;
    default: return 0;
  }
}

bool WindowPeer::SwallowedWhileLocked(UINT message, const Form& locked) {
  if (message == WM_LBUTTONUP || message == WM_RBUTTONUP || message == WM_MBUTTONUP) {
    if (GetCapture() == Hwnd()) ReleaseCapture();  // pressed before the lock
  }
  // The frame of the locked form itself (a caption, if it has one) stays the system's.
  const bool nonClient = message >= WM_NCLBUTTONDOWN && message <= WM_NCMBUTTONDBLCLK;
  return !(nonClient && &locked == &model_);
}

void WindowPeer::ButtonDown(MouseButton button, Point at) {
  if (OwnClass()) {
    SetCapture(Hwnd());
    MousePressScope press(model_);
    if (model_.FocusedByPress()) SetFocus(Hwnd());  // standard classes take it themselves
  }
  model_.RouteMouseDown(button, CurrentShift(), at);
}

void WindowPeer::ButtonUp(MouseButton button, Point at) {
  if (OwnClass() && GetCapture() == Hwnd()) ReleaseCapture();
  model_.RouteMouseUp(button, CurrentShift(), at);
}

bool WindowPeer::PassWheelToWindowUnderMouse(WPARAM wParam, LPARAM lParam) {
  // A wheel passed on may come back: a window that does not scroll hands it to its parent.
  static thread_local bool passing = false;
  if (passing) return false;
  HWND under = WindowFromPoint({GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
  if (!under || under == Hwnd() || IsChild(Hwnd(), under) || !PeerOf(under)) return false;
  if (GetWindowThreadProcessId(under, nullptr) != GetCurrentThreadId()) return false;
  passing = true;
  SendMessageW(under, WM_MOUSEWHEEL, wParam, lParam);
  passing = false;
  return true;
}

void WindowPeer::Wheel(int delta, Point screen) {
  POINT p{screen.x, screen.y};
  ScreenToClient(Hwnd(), &p);
  model_.MouseWheel(delta, CurrentShift(), {p.x, p.y});
}

bool WindowPeer::ContextMenu(Point screen) {
  // From the keyboard (the Applications key's release, Shift+F10): those keys are the main
  // window's, which opened the topics' menu or showed the last topic on their press, so no
  // control's popup menu opens after them; popups open with the right button.
  if (screen.x == -1 && screen.y == -1) return true;
  return model_.ContextPopup(screen);
}

// ---------------------------------------------------------------- child notifications

LRESULT WindowPeer::OnChildNotification(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) {
  switch (message) {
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
      // A list measures its items while it is being made, before its window is known.
      WindowPeer* child = PeerOf(GetDlgItem(Hwnd(), static_cast<int>(m->CtlID)));
      if (!child) child = t_creating;
      if (child && child != this) handled = child->OnMeasureItem(m);
      return TRUE;
    }
    default:  // the colours of a child
      if (WindowPeer* child = PeerOf(reinterpret_cast<HWND>(lParam))) {
        if (HBRUSH brush = child->OnCtlColor(reinterpret_cast<HDC>(wParam))) {
          handled = true;
          return reinterpret_cast<LRESULT>(brush);
        }
      }
      return 0;
  }
}

// ---------------------------------------------------------------- painting and cursor

LRESULT WindowPeer::OnPaintOrCursor(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) {
  switch (message) {
    case WM_SETCURSOR:
      if (LOWORD(lParam) != HTCLIENT || reinterpret_cast<HWND>(wParam) != Hwnd()) return 0;
      handled = SetCursorOfModel();
      return handled ? TRUE : 0;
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

bool WindowPeer::SetCursorOfModel() {
  auto* backend = dynamic_cast<Win32Backend*>(&CurrentBackend());
  Cursor cursor = backend ? backend->ScreenCursor() : Cursor::Default;
  if (cursor == Cursor::Default) {
    POINT p;
    GetCursorPos(&p);
    ScreenToClient(Hwnd(), &p);
    cursor = model_.ControlAtPos({p.x, p.y}, false)->GetCursor();
  }
  if (cursor == Cursor::Default) return false;
  ::SetCursor(SystemCursor(cursor));
  return true;
}

}  // namespace vindra::ui::win32
