#pragma once
// The Win32 backend: real windows through the wide API, GDI canvases, common controls,
// rich edit, timers and posted work on a message-only window, owner-drawn popup menus.
#include <windows.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

#include "ui/Backend.h"
#include "ui/win32/SharedGdi.h"
#include "ui/win32/Win32Handles.h"

namespace vindra::ui::win32 {

class Win32Backend : public Backend {
 public:
  // Registers the window classes; throws UiError when that fails.
  Win32Backend();
  ~Win32Backend() override;

  PeerFactory& Peers() override { return *peers_; }
  std::unique_ptr<Bitmap> CreateBitmap(int width, int height) override;
  Size MeasureText(const Font& font, std::string_view text) override;
  Color SystemColorRgb(int index) override;
  std::unique_ptr<Bitmap> LoadBitmapResource(const std::string& name) override;
  Size ScreenSize() override;
  // The system's logical pixels per inch of the screen (LogPixels), as the screen's device
  // context gives it; wine and a process without per-monitor awareness see the same figure.
  int PixelsPerInch() override;
  int ScrollBarSize() override { return GetSystemMetrics(SM_CXVSCROLL); }
  // From the user's locale settings (the Region control panel), read at each call, so a change
  // there shows at the next painting.
  std::string DecimalSeparator() override;
  std::string DateText(int year, int month, int day) override;
  std::string TimeText(int hour, int minute, int second) override;
  std::uint64_t NowMs() override { return GetTickCount64(); }
  std::unique_ptr<TimerToken> StartTimer(int intervalMs, std::function<void()> onTick) override;
  void ProcessMessages() override;
  // Queues the work and, unless one is on its way already, posts one message to the
  // message-only window: whichever loop dispatches it (the host's, a modal one, a menu's)
  // runs the queue on the user-interface thread.
  void Post(std::function<void()> work) override;
  void SetScreenCursor(Cursor cursor) override;
  void SetClipboard(const ClipboardContent& content) override;
  std::string ClipboardText() override;
  std::string ClipboardHtml() override;
  std::string ListSeparator() override;
  std::optional<std::string> AskSaveFileName(const SaveFileQuestion& question) override;
  MenuItem* TrackPopupMenu(PopupMenu& menu, Point screen) override;
  std::unique_ptr<TaskWindowLock> DisableTaskWindows(const Form* keep) override;
  void ShowErrorMessage(std::string_view ansi) override;

  Cursor ScreenCursor() const { return screenCursor_; }
  // The fonts, brushes and bitmaps the thread's windows share.
  GdiObjectPool& GdiObjects() { return gdiObjects_; }
  // The message that asks a form for its component dump.
  static UINT DumpMessage();

 private:
  static LRESULT CALLBACK TimerWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  static LRESULT CALLBACK MenuOwnerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  class Timer;
  // Posts the message that runs the queue; the caller has marked it as on its way.
  void PostWakeMessage();
  void RunPosted();

  GdiObjectPool gdiObjects_;
  // Text is measured here: a memory DC of the screen's kind measures as the screen does,
  // without asking the window system for the screen's DC each time.
  UniqueMemoryDc measuringDc_;
  std::unique_ptr<PeerFactory> peers_;
  UniqueWindow timerWindow_;
  UniqueWindow menuOwner_;
  std::map<UINT_PTR, std::function<void()>> timers_;
  UINT_PTR nextTimerId_ = 1;
  Cursor screenCursor_ = Cursor::Default;
  std::mutex postedMutex_;
  std::deque<std::function<void()>> posted_;
  bool wakePosted_ = false;  // a message to run the queue is in the thread's queue
};

HCURSOR SystemCursor(Cursor cursor);
// The module this code is linked into (the plug-in DLL or the test program).
HMODULE OwnModule();

}  // namespace vindra::ui::win32
