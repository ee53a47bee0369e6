#pragma once
// Owners of Win32 handles: each one frees its handle exactly once.
#include <windows.h>

#include <utility>

namespace vindra::ui::win32 {

template <class Handle, class Traits>
class UniqueHandle {
 public:
  UniqueHandle() = default;
  explicit UniqueHandle(Handle h) : handle_(h) {}
  ~UniqueHandle() { Reset(); }
  UniqueHandle(UniqueHandle&& other) noexcept : handle_(std::exchange(other.handle_, Handle{})) {}
  UniqueHandle& operator=(UniqueHandle&& other) noexcept {
    if (this != &other) {
      Reset();
      handle_ = std::exchange(other.handle_, Handle{});
    }
    return *this;
  }
  UniqueHandle(const UniqueHandle&) = delete;
  UniqueHandle& operator=(const UniqueHandle&) = delete;

  Handle Get() const { return handle_; }
  explicit operator bool() const { return handle_ != Handle{}; }
  Handle Release() { return std::exchange(handle_, Handle{}); }
  void Reset(Handle h = Handle{}) {
    if (handle_) Traits::Free(handle_);
    handle_ = h;
  }

 private:
  Handle handle_{};
};

struct WindowTraits {
  static void Free(HWND h) {
    if (IsWindow(h)) DestroyWindow(h);
  }
};
struct GdiTraits {
  static void Free(HGDIOBJ h) { DeleteObject(h); }
};
struct MemoryDcTraits {
  static void Free(HDC h) { DeleteDC(h); }
};
struct MenuTraits {
  static void Free(HMENU h) { DestroyMenu(h); }
};
struct ModuleTraits {
  static void Free(HMODULE h) { FreeLibrary(h); }
};

using UniqueWindow = UniqueHandle<HWND, WindowTraits>;
using UniqueGdi = UniqueHandle<HGDIOBJ, GdiTraits>;
using UniqueMemoryDc = UniqueHandle<HDC, MemoryDcTraits>;
using UniqueMenu = UniqueHandle<HMENU, MenuTraits>;
using UniqueModule = UniqueHandle<HMODULE, ModuleTraits>;

// A DC of a window's client area, or of the whole window with its frame, for the lifetime of
// this object (null window: the screen).
class WindowDc {
 public:
  explicit WindowDc(HWND window, bool wholeWindow = false)
      : window_(window), dc_(wholeWindow ? GetWindowDC(window) : GetDC(window)) {}
  ~WindowDc() {
    if (dc_) ReleaseDC(window_, dc_);
  }
  WindowDc(const WindowDc&) = delete;
  WindowDc& operator=(const WindowDc&) = delete;
  HDC Get() const { return dc_; }

 private:
  HWND window_;
  HDC dc_;
};

// Selects a GDI object into a DC and puts the previous one back.
class SelectedObject {
 public:
  SelectedObject(HDC dc, HGDIOBJ object) : dc_(dc), previous_(SelectObject(dc, object)) {}
  ~SelectedObject() { SelectObject(dc_, previous_); }
  SelectedObject(const SelectedObject&) = delete;
  SelectedObject& operator=(const SelectedObject&) = delete;

 private:
  HDC dc_;
  HGDIOBJ previous_;
};

// Stops a window redrawing while its contents are rebuilt, and lets it redraw again. Turning
// redrawing back on sets the window's visible style, so a hidden window is left alone: it
// would otherwise show itself behind the model's back (an empty tree over the grid).
class RedrawSuspension {
 public:
  explicit RedrawSuspension(HWND window)
      : window_((GetWindowLongPtrW(window, GWL_STYLE) & WS_VISIBLE) ? window : nullptr) {
    if (window_) SendMessageW(window_, WM_SETREDRAW, FALSE, 0);
  }
  ~RedrawSuspension() {
    if (window_) SendMessageW(window_, WM_SETREDRAW, TRUE, 0);
  }
  RedrawSuspension(const RedrawSuspension&) = delete;
  RedrawSuspension& operator=(const RedrawSuspension&) = delete;

 private:
  HWND window_;
};

}  // namespace vindra::ui::win32
