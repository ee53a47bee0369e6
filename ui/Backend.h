#pragma once
// What the toolkit asks of a backend: peers for window-backed controls, canvases, the clock and
// timers, the screen, cursors, the clipboard, popup menus and the host's windows. The model
// keeps all state; a backend mirrors it and reports user input back into the model.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "ui/Graphics.h"

namespace vindra::ui {

class WinControl;
class Form;
class PopupMenu;
class MenuItem;

enum class Cursor { Default, Arrow, HourGlass, IBeam, SizeNWSE, SizeWE, SizeNS, HSplit, VSplit, HandPoint };

// What changed in a control's model, for its peer to mirror. Repaint: the window's drawing is
// out of date (a windowless child changed, a child came or went); PaintNow: the control asked
// to be drawn at once (WinControl::Repaint); Updating: the control began or ended holding its
// window's drawing while its children change (WinControl::Updating).
enum class Change {
  Bounds, Visible, Enabled, Text, Font, Color, Items, Selection, Style, Repaint, Focus, Scroll, Cursor, Parent,
  PaintNow, Updating
};

// The window-backed side of a control.
class Peer {
 public:
  virtual ~Peer() = default;
  virtual void Changed(Change what) = 0;
  // The native window, or null.
  virtual void* Handle() const { return nullptr; }
  // The form's own work for the system move command (the user drags the window).
  virtual void BeginSystemMove() {}
};

class PeerFactory {
 public:
  virtual ~PeerFactory() = default;
  virtual std::unique_ptr<Peer> Make(WinControl& control) = 0;
};

// A periodic callback; stopped when destroyed.
class TimerToken {
 public:
  virtual ~TimerToken() = default;
  virtual void SetInterval(int milliseconds) = 0;
};

// The host's windows disabled while a modal form shows; destroying it enables them again.
class TaskWindowLock {
 public:
  virtual ~TaskWindowLock() = default;
};

// What the save dialog asks (texts in the system's code page).
struct SaveFileQuestion {
  std::string suggestedName;
  std::string filterName;
  std::string pattern;
  std::string extension;  // without the dot
};

// What goes on the clipboard together.
struct ClipboardContent {
  std::string_view ansi;  // text in the system's code page
  std::string_view html;  // the clipboard's "HTML Format": header and UTF-8 document; may be empty
};

class Backend {
 public:
  virtual ~Backend() = default;

  virtual PeerFactory& Peers() = 0;
  virtual std::unique_ptr<Bitmap> CreateBitmap(int width, int height) = 0;
  // Text measured without a canvas (auto-sized labels, menu items).
  virtual Size MeasureText(const Font& font, std::string_view text) = 0;
  virtual Color SystemColorRgb(int index) = 0;
  // A bitmap resource of the module by name, or null when there is none. Its canvas is for
  // reading: loads of one name may share their pixels (a button's glyph on a thousand buttons).
  virtual std::unique_ptr<Bitmap> LoadBitmapResource(const std::string& name) = 0;
  virtual Size ScreenSize() = 0;
  // The screen's pixels per inch (96 at 100 %, 144 at 150 %): forms are designed at 96 and
  // scaled to this once, as they are made (ui/Scaling.h).
  virtual int PixelsPerInch() = 0;
  // The width of the window system's vertical scroll bar (and the height of a horizontal
  // one): it grows with the screen's pixels per inch, and the controls' layout leaves it room.
  virtual int ScrollBarSize() = 0;
  // The user's regional settings, as the desktop gives them: the decimal separator, and a date
  // or a time of day written the way the user reads them; empty when the system cannot write
  // that date or time (a year its calendar does not take).
  virtual std::string DecimalSeparator() = 0;
  // What separates the items of a list on this desktop (";" where the decimal separator is a
  // comma): a CSV file for its spreadsheet uses it.
  virtual std::string ListSeparator() = 0;
  virtual std::string DateText(int year, int month, int day) = 0;
  virtual std::string TimeText(int hour, int minute, int second) = 0;

  // Milliseconds of the backend's clock.
  virtual std::uint64_t NowMs() = 0;
  virtual std::unique_ptr<TimerToken> StartTimer(int intervalMs, std::function<void()> onTick) = 0;
  // Lets pending window messages run (timers and posted work included).
  virtual void ProcessMessages() = 0;
  // Runs `work` later on the user-interface thread, after all work posted before it. May be
  // called from any thread. A failure thrown by the work goes to HandleException, as other
  // event failures do. Work still queued when the backend is destroyed is dropped unrun.
  // The backend knows nothing of what the work refers to: a poster whose work reaches a form,
  // a control or anything else that may be destroyed before the work runs must guard against
  // that itself (a shared flag the target clears, or a target that outlives every poster).
  virtual void Post(std::function<void()> work) = 0;

  // The cursor shown over every window of the plug-in; Default lets each control choose.
  virtual void SetScreenCursor(Cursor cursor) = 0;
  // Asks the user where to save a file: the system's save dialog, opened on `suggestedName`,
  // showing files of `filterName` (`pattern`, e.g. "*.csv"), asking before replacing a file.
  // The chosen path, with `extension` added when the user typed none; nothing when cancelled.
  virtual std::optional<std::string> AskSaveFileName(const SaveFileQuestion& question) = 0;
  // Puts the content on the clipboard in one go, replacing what was there: the text (as
  // Unicode and as the system's ANSI code page) and, when given, the same as HTML, so that a
  // program that pastes takes the form it reads best. Throws UiError when the clipboard stays
  // held by another program; nothing is lost then.
  virtual void SetClipboard(const ClipboardContent& content) = 0;
  virtual std::string ClipboardText() = 0;
  // The clipboard's "HTML Format" bytes; empty when it holds none.
  virtual std::string ClipboardHtml() = 0;

  // Shows the menu at a screen position and returns the item chosen, or null.
  virtual MenuItem* TrackPopupMenu(PopupMenu& menu, Point screen) = 0;

  // The toolkit's standard report of a failed event handler.
  virtual void ShowErrorMessage(std::string_view ansi) = 0;

  // Disables every visible, enabled top-level window of the thread except `keep`.
  virtual std::unique_ptr<TaskWindowLock> DisableTaskWindows(const Form* keep) = 0;
};

// The backend every control uses; set once at start (tests set their own).
Backend& CurrentBackend();
bool HasBackend();
void SetBackend(Backend* backend);
// Hands work to the installed backend from any thread; false, and the work dropped, when none
// is installed. Installing and uninstalling wait for a post in progress, so a backend that
// has been uninstalled is never posted to.
bool PostToBackend(std::function<void()> work);

// Installs a backend for the lifetime of this object and restores the previous one.
class ScopedBackend {
 public:
  explicit ScopedBackend(Backend& backend);
  ~ScopedBackend();
  ScopedBackend(const ScopedBackend&) = delete;
  ScopedBackend& operator=(const ScopedBackend&) = delete;

 private:
  Backend* previous_;
};

}  // namespace vindra::ui
