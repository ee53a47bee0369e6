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
    case WM_MOUSEWHEEL: {
      if (!TakesWheel()) return 0;
      POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      ScreenToClient(Hwnd(), &p);
      model_.MouseWheel(GET_WHEEL_DELTA_WPARAM(wParam), CurrentShift(), {p.x, p.y});
      handled = true;
      return 0;
    }
    case WM_CONTEXTMENU: {
      POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      if (p.x == -1 && p.y == -1) {  // from the keyboard: at the window's corner
        p = {0, 0};
        ClientToScreen(Hwnd(), &p);
      }
      handled = model_.ContextPopup({p.x, p.y});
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

}  // namespace vindra::ui::win32
