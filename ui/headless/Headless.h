#pragma once
// The headless backend: no windows. Tests drive forms through it and read back what was
// drawn. Its rules are fixed so that layout figures are exact:
//  - text metrics: a font of character height h pixels (the font's pixel height) gives every
//    byte a width of h / 2 (integer division, at least 1) plus 1 when bold; a text's height is
//    h, also when it is empty;
//  - a text run keeps the characters that start left of the right edge (of its clip and of the
//    canvas), as only those show; the backend counts what its canvases measure and draw;
//  - system colours: the classic Windows scheme (see SystemColorRgb in Headless.cpp);
//  - the screen is 1024 × 768 unless a test sets another size;
//  - the clock starts at 0 and moves only when the test advances it; timers fire in time order;
//  - a popup menu records that it opened, measures and draws its items on a recording canvas
//    and returns what the test's chooser picks (nothing by default);
//  - WinControl::Repaint paints a showing control with its windowless children at once on a
//    recording canvas, kept as its last painting; other changes that make a window's drawing
//    out of date (Change::Repaint) are only counted, as painting them would slow every test;
//  - posted work waits in a queue until ProcessMessages or PumpUntil runs it on the thread
//    that calls them (the test's thread stands for the user-interface thread).
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ui/Backend.h"
#include "ui/Controls.h"

namespace vindra::ui {

class Form;

// One recorded drawing call, in the canvas's own coordinates.
struct DrawOp {
  enum Kind { Fill, Frame, Rectangle, Line, Edge, Text, Image } kind = Fill;
  Rect rect;            // Fill, Frame, Rectangle, Edge, Image; Text: the clip (or empty)
  Point from, to;       // Line (the end point itself is not drawn)
  std::string text;     // Text
  Point at;             // Text: where it starts
  Color color = 0;      // plain RGB: brush (Fill, Frame, Rectangle's inside), pen (Line, Rectangle), font (Text)
  Color penColor = 0;   // Rectangle: the outline
  Color background = clNone;  // Text: the background, clNone when transparent
  int penWidth = 1;
  std::string fontName;
  int fontHeight = 0;
  bool bold = false;
  int charSet = 0;
  ui::Edge edge = ui::Edge::Sunken;
  int image = -1;       // Image: its index in the image list
};

// What the texts of a drawing cost: the characters a canvas measured and those it drew. A
// real canvas spends its time per character, so tests hold these to what can be seen.
struct TextWork {
  std::uint64_t measured = 0;
  std::uint64_t drawn = 0;
};

class RecordingCanvas : public Canvas {
 public:
  // `work`, when given, adds up what this canvas measures and draws.
  RecordingCanvas(int width, int height, TextWork* work = nullptr) : clip_{0, 0, width, height}, work_(work) {}

  const std::vector<DrawOp>& Ops() const { return ops_; }
  void Clear() { ops_.clear(); }
  std::vector<const DrawOp*> OpsOf(DrawOp::Kind kind) const;
  // Texts drawn, in order.
  std::vector<std::string> Texts() const;

  void FillRect(const Rect& r) override;
  void FrameRect(const Rect& r) override;
  void Rectangle(const Rect& r) override;
  void MoveTo(int x, int y) override;
  void LineTo(int x, int y) override;
  void DrawEdge(const Rect& r, ui::Edge edge, unsigned sides) override;
  void TextAt(int x, int y, std::string_view text) override;
  void TextRect(const Rect& clip, int x, int y, std::string_view text) override;
  Size TextExtent(std::string_view text) override;
  int TextWidthUpTo(std::string_view text, int limit) override;
  void DrawImage(int x, int y, const ImageList& images, int index) override;
  Rect ClipRect() const override { return clip_.Offset(-origin_.x, -origin_.y); }
  void CopyRect(const Rect& dest, Canvas& source, const Rect& sourceRect) override;
  void BeginChild(const Rect& bounds) override;
  void EndChild() override;

 private:
  DrawOp Make(DrawOp::Kind kind) const;
  Rect ToDevice(const Rect& r) const { return r.Offset(origin_.x, origin_.y); }
  void Add(DrawOp op);
  // Every byte's width in the font.
  size_t CharWidth();
  // How many of `length` characters of the font start less than `room` pixels after the first.
  size_t CharactersStartingBefore(int room, size_t length);
  void CountMeasured(size_t characters);

  std::vector<DrawOp> ops_;
  Point origin_;
  Rect clip_;
  TextWork* work_;
  Point pos_;
  std::vector<std::pair<Point, Rect>> saved_;
};

// The fixed text metrics, also used by the recording canvas.
Size HeadlessTextExtent(const Font& font, std::string_view text);

class HeadlessBackend : public Backend, private PeerFactory {
 public:
  HeadlessBackend();
  ~HeadlessBackend() override;

  // Backend
  PeerFactory& Peers() override { return *this; }
  std::unique_ptr<Bitmap> CreateBitmap(int width, int height) override;
  Size MeasureText(const Font& font, std::string_view text) override;
  Color SystemColorRgb(int index) override;
  std::unique_ptr<Bitmap> LoadBitmapResource(const std::string& name) override;
  Size ScreenSize() override { return screen_; }
  int PixelsPerInch() override { return pixelsPerInch_; }
  // kScrollBarWidth at 96 pixels per inch, scaled as the system scales its own.
  int ScrollBarSize() override;
  std::string DecimalSeparator() override { return locale_.decimalSeparator; }
  std::string DateText(int year, int month, int day) override;
  std::string TimeText(int hour, int minute, int second) override;
  std::uint64_t NowMs() override { return now_; }
  std::unique_ptr<TimerToken> StartTimer(int intervalMs, std::function<void()> onTick) override;
  // Runs the posted work, also what that work posts, until none is left.
  void ProcessMessages() override;
  void Post(std::function<void()> work) override;
  void SetScreenCursor(Cursor cursor) override { screenCursor_ = cursor; }
  void SetClipboard(const ClipboardContent& content) override {
    clipboard_ = content.ansi;
    clipboardHtml_ = content.html;
  }
  std::string ClipboardText() override { return clipboard_; }
  std::string ClipboardHtml() override { return clipboardHtml_; }
  MenuItem* TrackPopupMenu(PopupMenu& menu, Point screen) override;
  std::string ListSeparator() override { return locale_.listSeparator; }
  // Answers with what SetSaveFileAnswer gave (nothing: cancelled) and keeps the question.
  std::optional<std::string> AskSaveFileName(const SaveFileQuestion& question) override {
    saveQuestions_.push_back(question);
    return saveAnswer_;
  }
  void SetSaveFileAnswer(std::optional<std::string> path) { saveAnswer_ = std::move(path); }
  const std::vector<SaveFileQuestion>& SaveQuestions() const { return saveQuestions_; }
  std::unique_ptr<TaskWindowLock> DisableTaskWindows(const Form* keep) override;
  void ShowErrorMessage(std::string_view ansi) override { errors_.emplace_back(ansi); }

  // Error messages shown, in order.
  const std::vector<std::string>& Errors() const { return errors_; }
  // What tests set and read.
  void SetScreenSize(Size s) { screen_ = s; }
  // The screen's pixels per inch that forms made from now on scale to (96 until set).
  void SetPixelsPerInch(int ppi) { pixelsPerInch_ = ppi; }
  // The regional settings the backend answers with. A pattern writes d, dd, M, MM, yy, yyyy,
  // H, HH, h, hh (12 hours), m, mm, s, ss and tt (AM or PM) as the date or time has them, a
  // text in single quotes as it is, and any other character as itself.
  struct Locale {
    std::string decimalSeparator = ".";
    std::string datePattern = "dd.MM.yyyy";
    std::string timePattern = "HH:mm:ss";
    std::string listSeparator = ",";
  };
  void SetLocale(Locale locale) { locale_ = std::move(locale); }
  Cursor ScreenCursor() const { return screenCursor_; }
  int ProcessMessagesCalls() const { return processMessagesCalls_; }
  // Waits for posted work (from other threads) and runs it on the calling thread until
  // `done()` holds, checked before waiting and after each piece of work: true. False when
  // `timeout` passes first. `done` should become true through posted work, which is what
  // wakes the wait.
  bool PumpUntil(std::function<bool()> done, std::chrono::milliseconds timeout);
  // Moves the clock on, firing every timer that falls due on the way.
  void Advance(std::uint64_t ms);
  int RunningTimers() const { return static_cast<int>(timers_.size()); }
  // What the backend's canvases and its text measure have measured and drawn since the last
  // reset (the canvases of bitmaps and paintings the backend made).
  const TextWork& TextWorkDone() const { return textWork_; }
  void ResetTextWork() { textWork_ = {}; }
  // Bitmap resources the program may load by name.
  void AddBitmapResource(const std::string& name, Size size) { resources_[name] = size; }

  // Top-level windows of the host, for the modal disabling.
  struct HostWindow {
    std::string name;
    bool visible = true;
    bool enabled = true;
  };
  int AddHostWindow(std::string name, bool visible = true, bool enabled = true);
  const HostWindow& GetHostWindow(int i) const { return hostWindows_.at(i); }

  // Popup menus that opened, with what they drew.
  struct MenuRecord {
    PopupMenu* menu = nullptr;
    Point at;
    std::vector<std::string> captions;  // every item, sub-items after their parent, "  " per level
    std::vector<Size> sizes;            // measured, in the same order
    std::unique_ptr<RecordingCanvas> drawing;
  };
  const std::vector<MenuRecord>& Menus() const { return menus_; }
  // Picks the item a popup menu returns; null: the menu is closed without a choice.
  void SetMenuChooser(std::function<MenuItem*(PopupMenu&)> chooser) { chooser_ = std::move(chooser); }

  // Counters kept by the peers.
  int Repaints(const WinControl& c) const { return Changes(c, Change::Repaint); }
  int Changes(const WinControl& c, Change what) const;
  int SystemMoves(const Form& f) const;
  int FocusRequests(const WinControl& c) const { return Changes(c, Change::Focus); }

  // Input, as the user would give it.
  void PressKey(Form& form, int key, ShiftState shift = 0);
  void TypeText(Form& form, std::string_view text);
  void MouseDown(Form& form, Point formClient, MouseButton button = MouseButton::Left, ShiftState shift = 0);
  void MouseMove(Form& form, Point formClient, ShiftState shift = 0);
  // Releasing the right button opens the released window's popup menu (Control::ContextPopup).
  void MouseUp(Form& form, Point formClient, MouseButton button = MouseButton::Left, ShiftState shift = 0);
  void Click(Form& form, Point formClient);
  // The wheel turned by `delta` (kWheelDelta a notch, positive away from the user) with the
  // mouse at a point of the form: the focused control, or else the form, gets it, as the
  // window system gives the wheel to the window with the focus.
  void Wheel(Form& form, Point formClient, int delta, ShiftState shift = 0);

  // Paints one control at (0, 0) on a fresh recording canvas of its size.
  std::unique_ptr<RecordingCanvas> Paint(Control& control);
  // What the control's last immediate painting (WinControl::Repaint) drew, or null when it has
  // not been painted so since its window was made; windowless controls are painted only as
  // part of their parent.
  const RecordingCanvas* LastPainting(const Control& control) const;

 private:
  class Peer;
  class TimerHandle;
  class TaskLock;
  struct TimerEntry {
    int interval;
    std::uint64_t due;
    std::function<void()> onTick;
  };
  std::unique_ptr<ui::Peer> Make(WinControl& control) override;
  WinControl& InputTarget(Form& form);
  void DeliverChar(Form& form, WinControl& target, char c);
  void RecordMenu(PopupMenu& menu, Point at);
  // Runs the oldest posted work; false when none is queued.
  bool RunOnePosted();

  std::vector<std::string> errors_;
  Size screen_{1024, 768};
  int pixelsPerInch_ = 96;
  Locale locale_;
  Cursor screenCursor_ = Cursor::Default;
  std::string clipboard_;
  std::string clipboardHtml_;
  std::optional<std::string> saveAnswer_;
  std::vector<SaveFileQuestion> saveQuestions_;
  std::uint64_t now_ = 0;
  int nextTimerId_ = 1;
  std::map<int, TimerEntry> timers_;
  int processMessagesCalls_ = 0;
  std::map<std::string, Size> resources_;
  std::vector<HostWindow> hostWindows_;
  std::vector<MenuRecord> menus_;
  std::function<MenuItem*(PopupMenu&)> chooser_;
  std::map<std::pair<const WinControl*, Change>, int> changes_;
  std::map<const WinControl*, int> systemMoves_;
  std::map<const WinControl*, std::unique_ptr<RecordingCanvas>> paintings_;
  TextWork textWork_;
  std::mutex postedMutex_;
  std::condition_variable workPosted_;
  std::deque<std::function<void()>> posted_;
};

}  // namespace vindra::ui
