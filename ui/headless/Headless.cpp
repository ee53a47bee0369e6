/*
 * Runs the controls without a screen and keeps what they do in memory, so it can be inspected
 * afterwards. Drawing goes to a RecordingCanvas, which appends each operation in device
 * coordinates instead of setting pixels, and bitmaps and menus use the same canvas. Peers count
 * the notifications of their control and keep its latest painting in the backend. Time moves only
 * through Advance, which fires timers, while posted work waits in a mutex-guarded queue until
 * ProcessMessages or PumpUntil runs it. The input methods find the receiving control, then pass
 * keys, characters and mouse events through the form and control handlers.
 */
#include "ui/headless/Headless.h"

#include <algorithm>

#include "base/AnsiText.h"
#include "base/Failure.h"
#include "ui/Application.h"
#include "ui/Forms.h"
#include "ui/Menus.h"
#include "ui/Scaling.h"
#include "ui/StdCtrls.h"

namespace vindra::ui {

// ---------------------------------------------------------------- metrics

Size HeadlessTextExtent(const Font& font, std::string_view text) {
  int h = font.PixelHeight();
  // Every character has the same width, half the font height but at least 1, plus 1 for bold. With
  // a height of 13, "abc" is 3 * 6 = 18 wide, or 21 in bold. Bytes are counted, so a multi-byte
  // character is as wide as its bytes together.
  int charWidth = std::max(1, h / 2) + (font.Bold() ? 1 : 0);
  return {static_cast<int>(text.size()) * charWidth, h};
}

// ---------------------------------------------------------------- RecordingCanvas

DrawOp RecordingCanvas::Make(DrawOp::Kind kind) const {
  // The colour starts as that of the brush; operations drawn with the pen or the font overwrite it
  // afterwards.
  DrawOp op;
  op.kind = kind;
  op.color = ColorToRgb(const_cast<RecordingCanvas*>(this)->GetBrush().color);
  op.penWidth = const_cast<RecordingCanvas*>(this)->GetPen().width;
  return op;
}

void RecordingCanvas::Add(DrawOp op) { ops_.push_back(std::move(op)); }

// The pointers lead into ops_ itself, so use them before anything more is drawn and while the
// canvas exists.
std::vector<const DrawOp*> RecordingCanvas::OpsOf(DrawOp::Kind kind) const {
  std::vector<const DrawOp*> out;
  for (const DrawOp& op : ops_)
    if (op.kind == kind) out.push_back(&op);
  return out;
}

std::vector<std::string> RecordingCanvas::Texts() const {
  std::vector<std::string> out;
  for (const DrawOp* op : OpsOf(DrawOp::Text)) out.push_back(op->text);
  return out;
}

void RecordingCanvas::FillRect(const Rect& r) {
  if (GetBrush().style == BrushStyle::Clear) return;
  DrawOp op = Make(DrawOp::Fill);
  // The fill is cut to the current child's clip and dropped when nothing remains, so a recorded
  // fill never has an empty rectangle.
  op.rect = ToDevice(r).Intersect(clip_);
  if (!op.rect.Empty()) Add(std::move(op));
}

void RecordingCanvas::FrameRect(const Rect& r) {
  DrawOp op = Make(DrawOp::Frame);
  op.rect = ToDevice(r);
  Add(std::move(op));
}

void RecordingCanvas::Rectangle(const Rect& r) {
  DrawOp op = Make(DrawOp::Rectangle);
  op.rect = ToDevice(r);
  op.penColor = ColorToRgb(GetPen().color);
  // A clear brush leaves the inside unpainted; clNone marks that, while the outline is still
  // recorded.
  if (GetBrush().style == BrushStyle::Clear) op.color = clNone;
  Add(std::move(op));
}

void RecordingCanvas::MoveTo(int x, int y) { pos_ = {x, y}; }

void RecordingCanvas::LineTo(int x, int y) {
  DrawOp op = Make(DrawOp::Line);
  op.color = ColorToRgb(GetPen().color);
  op.from = {pos_.x + origin_.x, pos_.y + origin_.y};
  op.to = {x + origin_.x, y + origin_.y};
  // The pen position is kept in local coordinates and moves even with a clear pen, so the next
  // segment starts at the right point.
  pos_ = {x, y};
  if (GetPen().style != PenStyle::Clear) Add(std::move(op));
}

void RecordingCanvas::DrawEdge(const Rect& r, ui::Edge edge, unsigned sides) {
  DrawOp op = Make(DrawOp::Edge);
  op.rect = ToDevice(r);
  op.edge = edge;
  Add(std::move(op));
}

// The empty clip tells TextRect that there is no clipping rectangle; only the canvas clip then
// limits the text.
void RecordingCanvas::TextAt(int x, int y, std::string_view text) { TextRect({}, x, y, text); }

void RecordingCanvas::TextRect(const Rect& clip, int x, int y, std::string_view text) {
  DrawOp op = Make(DrawOp::Text);
  op.rect = clip.Empty() ? Rect{} : ToDevice(clip);
  op.at = {x + origin_.x, y + origin_.y};
  // A character that starts at or beyond the right edge cannot show.
  const int right = clip.Empty() ? clip_.right : std::min(op.rect.right, clip_.right);
  // Only the right side cuts text: characters left of the clip stay in the record. The operation
  // is added even when no character remains, with an empty text.
  op.text = std::string(text.substr(0, CharactersStartingBefore(right - op.at.x, text.size())));
  op.color = ColorToRgb(GetFont().GetColor());
  op.background = TransparentText() ? clNone : ColorToRgb(GetBrush().color);
  op.fontName = GetFont().Name();
  op.fontHeight = GetFont().PixelHeight();
  op.bold = GetFont().Bold();
  op.charSet = GetFont().CharSet();
  // Counts only the characters kept after the cut, so text running far past the right edge does
  // not raise the figure.
  if (work_) work_->drawn += op.text.size();
  Add(std::move(op));
}

size_t RecordingCanvas::CharWidth() { return static_cast<size_t>(HeadlessTextExtent(GetFont(), "x").cx); }

// Rounds up, because a character that is partly visible still counts. With a width of 6 and room
// for 13, (13 + 5) / 6 gives 3 characters, starting at 0, 6 and 12. CharWidth is at least 1, so
// the division is defined.
size_t RecordingCanvas::CharactersStartingBefore(int room, size_t length) {
  if (room <= 0) return 0;
  return std::min(length, (static_cast<size_t>(room) + CharWidth() - 1) / CharWidth());
}

void RecordingCanvas::CountMeasured(size_t characters) {
  if (work_) work_->measured += characters;
}

Size RecordingCanvas::TextExtent(std::string_view text) {
  CountMeasured(text.size());
  return HeadlessTextExtent(GetFont(), text);
}

int RecordingCanvas::TextWidthUpTo(std::string_view text, int limit) {
  // Measured up to the first character that ends beyond the limit, as a real canvas measures
  // them one by one.
  const std::string_view measured = text.substr(0, limit < 0 ? 0 : static_cast<size_t>(limit) / CharWidth() + 1);
  // With a character width of 6 and a limit of 20, 20 / 6 + 1 = 4 characters are counted however
  // long the text is; their width of 24 is then capped to 20.
  CountMeasured(measured.size());
  return std::min(HeadlessTextExtent(GetFont(), measured).cx, limit);
}

void RecordingCanvas::DrawImage(int x, int y, const ImageList& images, int index) {
  // An index outside the list records nothing, so callers may pass a negative index for no image.
  if (index < 0 || index >= images.Count()) return;
  DrawOp op = Make(DrawOp::Image);
  op.rect = ToDevice(MakeRect(x, y, images.Width(), images.Height()));
  op.image = index;
  Add(std::move(op));
}

namespace {

// Clips a recorded operation to `src` and moves it by (dx, dy); false when nothing is left.
bool ClipAndMove(DrawOp& op, const Rect& src, int dx, int dy) {
  switch (op.kind) {
    case DrawOp::Line: {
      bool vertical = op.from.x == op.to.x;
      bool horizontal = op.from.y == op.to.y;
      if (vertical) {
        if (op.from.x < src.left || op.from.x >= src.right) return false;
        // Cuts the span to src and keeps the drawing direction. A line from y 2 to y 20 with src
        // from 10 to 30 becomes 10 to 20, and one drawn from 20 to 2 becomes 20 to 10. A line of
        // no length has a equal to b and is dropped.
        int a = std::max(std::min(op.from.y, op.to.y), src.top), b = std::min(std::max(op.from.y, op.to.y), src.bottom);
        if (a >= b) return false;
        op.from.y = op.from.y <= op.to.y ? a : b;
        op.to.y = op.from.y == a ? b : a;
      } else if (horizontal) {
        if (op.from.y < src.top || op.from.y >= src.bottom) return false;
        int a = std::max(std::min(op.from.x, op.to.x), src.left), b = std::min(std::max(op.from.x, op.to.x), src.right);
        if (a >= b) return false;
        op.from.x = op.from.x <= op.to.x ? a : b;
        op.to.x = op.from.x == a ? b : a;
      }
      // A slanted line matches neither case above and is moved at its full length.
      op.from = {op.from.x + dx, op.from.y + dy};
      op.to = {op.to.x + dx, op.to.y + dy};
      return true;
    }
    case DrawOp::Text:
      // The start point alone decides: text that begins inside src is kept with all its
      // characters, and text that begins outside is dropped.
      if (!src.Contains(op.at)) return false;
      op.at = {op.at.x + dx, op.at.y + dy};
      if (!op.rect.Empty()) op.rect = op.rect.Intersect(src).Offset(dx, dy);
      return true;
    default:
      // The remaining kinds are described by their rectangle alone, so intersecting and shifting
      // it is enough.
      op.rect = op.rect.Intersect(src);
      if (op.rect.Empty()) return false;
      op.rect = op.rect.Offset(dx, dy);
      return true;
  }
}

}  // namespace

// Replays the operations of another recording canvas here, in their recorded order. Nothing is
// scaled: only the top left corner of dest matters, and the size comes from sourceRect. With dest
// at device x 10 and sourceRect at x 4, everything moves right by 6. Another kind of canvas has no
// operations to replay and is ignored.
void RecordingCanvas::CopyRect(const Rect& dest, Canvas& source, const Rect& sourceRect) {
  auto* recorded = dynamic_cast<RecordingCanvas*>(&source);
  if (!recorded) return;
  Rect d = ToDevice(dest);
  // Each operation is taken by value, because ClipAndMove changes it and the source must keep its
  // own record.
  for (DrawOp op : recorded->ops_)
    if (ClipAndMove(op, sourceRect, d.left - sourceRect.left, d.top - sourceRect.top)) Add(std::move(op));
}

// Opens a nested coordinate system for a child; each call needs a matching EndChild, which
// restores the saved origin and clip.
void RecordingCanvas::BeginChild(const Rect& bounds) {
  saved_.push_back({origin_, clip_});
  // Must be computed before origin_ changes, since bounds are given in the parent's coordinates.
  Rect device = ToDevice(bounds);
  origin_ = {device.left, device.top};
  // Intersecting with the parent's clip keeps a grandchild from showing outside any of the windows
  // around it.
  clip_ = clip_.Intersect(device);
}

void RecordingCanvas::EndChild() {
  if (saved_.empty()) return;
  origin_ = saved_.back().first;
  clip_ = saved_.back().second;
  saved_.pop_back();
}

// ---------------------------------------------------------------- backend parts

class HeadlessBackend::Peer : public ui::Peer {
 public:
  Peer(HeadlessBackend& backend, WinControl& control) : backend_(backend), control_(control) {}
  // The paintings are keyed by the control's address, so the entry has to go with the peer;
  // otherwise a later control at the same address would be given this painting.
  ~Peer() override { backend_.paintings_.erase(&control_); }
  void Changed(Change what) override {
    ++backend_.changes_[{&control_, what}];
    if (what == Change::PaintNow) PaintNow();
  }
  void BeginSystemMove() override { ++backend_.systemMoves_[&control_]; }

 private:
  // As the system paints a window it is told to update: not when hidden, and not again from
  // inside its own painting.
  void PaintNow() {
    if (painting_ || !control_.Showing()) return;
    painting_ = true;
    // Each painting starts on an empty canvas and is stored only once drawing ends, so
    // LastPainting still gives the previous one while the handlers run. After a failure, the part
    // drawn so far is stored.
    auto canvas = std::make_unique<RecordingCanvas>(control_.Width(), control_.Height(), &backend_.textWork_);
    try {
      control_.PaintWithChildren(*canvas);
    } catch (...) {
      // As on Windows: a failure while drawing goes no further; the next painting tries again.
      ReportDroppedFailure("Drawing " + control_.Name());
    }
    backend_.paintings_[&control_] = std::move(canvas);
    // Reached after a caught failure too; if the flag stayed set, this control would never paint
    // again.
    painting_ = false;
  }

  HeadlessBackend& backend_;
  WinControl& control_;
  bool painting_ = false;
};

// Owns one entry in timers_: destroying the token stops the timer. The backend must outlive the
// token, which refers back to it.
class HeadlessBackend::TimerHandle : public TimerToken {
 public:
  TimerHandle(HeadlessBackend& backend, int id) : backend_(backend), id_(id) {}
  ~TimerHandle() override { backend_.timers_.erase(id_); }
  void SetInterval(int ms) override {
    auto it = backend_.timers_.find(id_);
    if (it == backend_.timers_.end()) return;
    it->second.interval = std::max(1, ms);
    // Changing the interval restarts the wait from the current simulated time; the part already
    // waited is lost.
    it->second.due = backend_.now_ + it->second.interval;
  }

 private:
  HeadlessBackend& backend_;
  int id_;
};

// Enables again exactly the windows that DisableTaskWindows turned off. They are held as indexes,
// which stay right when AddHostWindow appends more windows in the meantime.
class HeadlessBackend::TaskLock : public TaskWindowLock {
 public:
  TaskLock(HeadlessBackend& backend, std::vector<int> disabled) : backend_(backend), disabled_(std::move(disabled)) {}
  ~TaskLock() override {
    for (int i : disabled_) backend_.hostWindows_[i].enabled = true;
  }

 private:
  HeadlessBackend& backend_;
  std::vector<int> disabled_;
};

namespace {

// Its canvas is a RecordingCanvas, so what is drawn on the bitmap can be replayed elsewhere
// through CopyRect.
class RecordingBitmap : public Bitmap {
 public:
  RecordingBitmap(int width, int height, TextWork* work) : canvas_(width, height, work), size_{width, height} {}
  Canvas& GetCanvas() override { return canvas_; }
  Size Dimensions() const override { return size_; }

 private:
  RecordingCanvas canvas_;
  Size size_;
};

}  // namespace

namespace {

struct DateTimeParts {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

// Pads with zeros on the left and never shortens: 7 with two digits gives "07", while 123 stays
// "123".
void AppendNumber(int value, size_t digits, std::string& out) {
  std::string text = std::to_string(value);
  if (text.size() < digits) out.append(digits - text.size(), '0');
  out += text;
}

// Writes the parts as the pattern says (HeadlessBackend::Locale): one letter of a kind gives
// the number as it is, two or more give at least two digits (four for the year; "yy" the year
// in the century).
std::string WriteByPattern(std::string_view pattern, const DateTimeParts& p) {
  // For 5 March 2024, "dd.MM.yyyy" gives "05.03.2024" and "d/M/yy" gives "5/3/24".
  std::string out;
  for (size_t i = 0; i < pattern.size();) {
    const char kind = pattern[i];
    if (kind == '\'') {
      const size_t end = pattern.find('\'', i + 1);
      // Quoted text is copied as it stands, so letters in it are not taken for fields. Without a
      // closing quote, the rest of the pattern counts as quoted.
      out += pattern.substr(i + 1, end == std::string_view::npos ? std::string_view::npos : end - i - 1);
      i = end == std::string_view::npos ? pattern.size() : end + 1;
      continue;
    }
    size_t run = 1;
    while (i + run < pattern.size() && pattern[i + run] == kind) ++run;
    const size_t digits = run > 1 ? 2 : 1;
    switch (kind) {
      case 'd': AppendNumber(p.day, digits, out); break;
      case 'M': AppendNumber(p.month, digits, out); break;
      case 'y':
        if (run <= 2) AppendNumber(p.year % 100, digits, out);
        else AppendNumber(p.year, 4, out);
        break;
      case 'H': AppendNumber(p.hour, digits, out); break;
      // The twelve-hour clock has no zero: hours 0 and 12 both give 12, and 13 gives 1.
      case 'h': AppendNumber(p.hour % 12 == 0 ? 12 : p.hour % 12, digits, out); break;
      case 'm': AppendNumber(p.minute, digits, out); break;
      case 's': AppendNumber(p.second, digits, out); break;
      // A single letter gives just "A" or "P".
      case 't': out += std::string(p.hour < 12 ? "AM" : "PM").substr(0, run > 1 ? 2 : 1); break;
      // Anything else, such as a separator, is copied with its whole run.
      default: out.append(run, kind); break;
    }
    i += run;
  }
  return out;
}

}  // namespace

HeadlessBackend::HeadlessBackend() = default;

HeadlessBackend::~HeadlessBackend() {
  // Work still queued is dropped unrun; what it holds goes outside the lock.
  std::deque<std::function<void()>> dropped;
  std::lock_guard lock(postedMutex_);
  dropped.swap(posted_);
}

std::unique_ptr<ui::Peer> HeadlessBackend::Make(WinControl& control) { return std::make_unique<Peer>(*this, control); }

std::unique_ptr<Bitmap> HeadlessBackend::CreateBitmap(int width, int height) {
  return std::make_unique<RecordingBitmap>(width, height, &textWork_);
}

std::string HeadlessBackend::DateText(int year, int month, int day) {
  // The time parts stay 0, so a time letter in the date pattern would print midnight.
  return WriteByPattern(locale_.datePattern, {.year = year, .month = month, .day = day});
}

std::string HeadlessBackend::TimeText(int hour, int minute, int second) {
  return WriteByPattern(locale_.timePattern, {.hour = hour, .minute = minute, .second = second});
}

int HeadlessBackend::ScrollBarSize() { return MulDivRounded(kScrollBarWidth, pixelsPerInch_, kDesignPixelsPerInch); }

Size HeadlessBackend::MeasureText(const Font& font, std::string_view text) {
  textWork_.measured += text.size();
  return HeadlessTextExtent(font, text);
}

Color HeadlessBackend::SystemColorRgb(int index) {
  // The classic Windows scheme.
  static const Color kColors[] = {
      0xC8C8C8, 0x000000, 0xD1B499, 0xDBCDBF, 0xF0F0F0, 0xFFFFFF, 0x646464, 0x000000, 0x000000, 0x000000,
      0xB4B4B4, 0xFCF7F4, 0xABABAB, 0xFF9933, 0xFFFFFF, 0xF0F0F0, 0xA0A0A0, 0x6D6D6D, 0x000000, 0x000000,
      0xFFFFFF, 0x696969, 0xE3E3E3, 0x000000, 0xE1FFFF, 0xB4B4B4, 0xCC6600, 0xEAD1B9, 0xF2E4D7, 0xFF9933, 0xF0F0F0};
  if (index < 0 || index >= static_cast<int>(std::size(kColors))) return 0;
  return kColors[index];
}

// A resource is known only by its size, and its picture is a plain red fill, recorded like other
// drawing so that it can be traced after a copy. An unknown name gives null.
std::unique_ptr<Bitmap> HeadlessBackend::LoadBitmapResource(const std::string& name) {
  auto it = resources_.find(name);
  if (it == resources_.end()) return nullptr;
  auto bitmap = std::make_unique<RecordingBitmap>(it->second.cx, it->second.cy, &textWork_);
  Canvas& c = bitmap->GetCanvas();
  c.GetBrush() = {clRed, BrushStyle::Solid};
  c.FillRect({0, 0, it->second.cx, it->second.cy});
  return bitmap;
}

// The first tick comes one interval from now. The caller must keep the returned token, since
// dropping it removes the timer.
std::unique_ptr<TimerToken> HeadlessBackend::StartTimer(int intervalMs, std::function<void()> onTick) {
  int id = nextTimerId_++;
  // At least 1, because with 0 the due time would never move on and Advance would loop forever.
  int interval = std::max(1, intervalMs);
  timers_[id] = {interval, now_ + interval, std::move(onTick)};
  return std::make_unique<TimerHandle>(*this, id);
}

// Fires the due timers in order of time, each with now_ set to its own due moment. A timer of 100
// started at 0 and advanced by 250 ticks at 100 and 200; now_ ends at 250 and the next tick is due
// at 300. Posted work is not run here.
void HeadlessBackend::Advance(std::uint64_t ms) {
  const std::uint64_t target = now_ + ms;
  for (;;) {
    // Searched afresh in each round, since a handler may have started, stopped or changed timers.
    auto next = std::min_element(timers_.begin(), timers_.end(),
                                 [](const auto& a, const auto& b) { return a.second.due < b.second.due; });
    if (next == timers_.end() || next->second.due > target) break;
    now_ = next->second.due;
    // Moved on before the handler runs, so that a SetInterval call inside the handler has the last
    // word on the next due time.
    next->second.due += next->second.interval;
    // The handler may stop this timer or others: copy it first.
    std::function<void()> tick = next->second.onTick;
    tick();
  }
  now_ = target;
}

void HeadlessBackend::Post(std::function<void()> work) {
  {
    std::lock_guard lock(postedMutex_);
    posted_.push_back(std::move(work));
  }
  // Wakes a PumpUntil that is waiting for work; notifying after the lock is released lets it take
  // the mutex at once.
  workPosted_.notify_one();
}

bool HeadlessBackend::RunOnePosted() {
  std::function<void()> work;
  {
    std::lock_guard lock(postedMutex_);
    if (posted_.empty()) return false;
    work = std::move(posted_.front());
    posted_.pop_front();
  }
  // Runs with the mutex released, so the work may itself call Post or pump the queue without a
  // deadlock.
  RunReportingFailure(work);
  return true;
}

void HeadlessBackend::ProcessMessages() {
  ++processMessagesCalls_;
  // Also runs work that is posted while the loop is going; it ends only when the queue is found
  // empty.
  while (RunOnePosted()) {
  }
}

// Runs posted work on the calling thread, testing the condition before each piece. The deadline is
// looked at only while the queue is empty. A condition that another thread changes without posting
// is noticed at the next piece of work or at the deadline.
bool HeadlessBackend::PumpUntil(std::function<bool()> done, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    if (done()) return true;
    if (RunOnePosted()) continue;
    std::unique_lock lock(postedMutex_);
    // The predicate is tested under the lock, so work posted just before the wait is not missed
    // and a spurious wake-up goes back to waiting.
    if (!workPosted_.wait_until(lock, deadline, [this] { return !posted_.empty(); })) break;
  }
  // Tested once more, because the condition may have come true during the last wait.
  return done();
}

int HeadlessBackend::AddHostWindow(std::string name, bool visible, bool enabled) {
  hostWindows_.push_back({std::move(name), visible, enabled});
  return static_cast<int>(hostWindows_.size()) - 1;
}

std::unique_ptr<TaskWindowLock> HeadlessBackend::DisableTaskWindows(const Form* keep) {
  std::vector<int> disabled;
  for (size_t i = 0; i < hostWindows_.size(); ++i) {
    // Windows already disabled are left out of the list, so a nested lock does not enable them
    // when it ends while the outer one still holds.
    if (hostWindows_[i].visible && hostWindows_[i].enabled) {
      hostWindows_[i].enabled = false;
      disabled.push_back(static_cast<int>(i));
    }
  }
  return std::make_unique<TaskLock>(*this, std::move(disabled));
}

// Lays the whole menu out as one list, with sub-menus opened under their item. Captions and sizes
// share an index, and each level adds two spaces to the caption and 200 to the x position, while y
// runs on through all levels.
void HeadlessBackend::RecordMenu(PopupMenu& menu, Point at) {
  MenuRecord record;
  record.menu = &menu;
  record.at = at;
  record.drawing = std::make_unique<RecordingCanvas>(screen_.cx, screen_.cy, &textWork_);
  RecordingCanvas& canvas = *record.drawing;
  int y = 0;
  std::function<void(MenuItem&, int)> walk = [&](MenuItem& parent, int depth) {
    for (int i = 0; i < parent.Count(); ++i) {
      MenuItem& item = parent.Item(i);
      // A hidden item hides its sub-menu as well, since the walk does not go into it.
      if (!item.Visible()) continue;
      // Reset before measuring and again before drawing, so a font set by an item's own code does
      // not carry over.
      canvas.SetFont(Font{});
      Size size = item.Measure(canvas);
      record.captions.push_back(std::string(2 * depth, ' ') + item.Caption());
      record.sizes.push_back(size);
      Rect r = MakeRect(depth * 200, y, size.cx, size.cy);
      canvas.SetFont(Font{});
      if (menu.OwnerDraw()) item.Draw(canvas, r, false);
      else canvas.TextAt(r.left, r.top, item.Caption());
      y += size.cy;
      walk(item, depth + 1);
    }
  };
  walk(menu.Items(), 0);
  menus_.push_back(std::move(record));
}

MenuItem* HeadlessBackend::TrackPopupMenu(PopupMenu& menu, Point screen) {
  // Recorded before the choice, so the menu is kept even when nothing is chosen. Without a chooser
  // the result is null, as when the user dismisses the menu.
  RecordMenu(menu, screen);
  MenuItem* chosen = chooser_ ? chooser_(menu) : nullptr;
  // A sub-menu or a disabled item cannot be chosen.
  if (chosen && (chosen->Count() > 0 || !chosen->Enabled() || chosen->IsSeparator())) return nullptr;
  return chosen;
}

int HeadlessBackend::Changes(const WinControl& c, Change what) const {
  auto it = changes_.find({&c, what});
  return it == changes_.end() ? 0 : it->second;
}

int HeadlessBackend::SystemMoves(const Form& f) const {
  auto it = systemMoves_.find(&f);
  return it == systemMoves_.end() ? 0 : it->second;
}


// ---------------------------------------------------------------- input

WinControl& HeadlessBackend::InputTarget(Form& form) {
  // Keyboard and wheel input goes to the active control, or to the form itself when it has none.
  return form.ActiveControl() ? *form.ActiveControl() : static_cast<WinControl&>(form);
}

namespace {

// The character a key gives, as the keyboard translation of the system would; 0 for none.
char CharOfKey(int key, ShiftState shift) {
  if (shift & (ssCtrl | ssAlt)) return 0;
  if (key >= 'A' && key <= 'Z') return static_cast<char>((shift & ssShift) ? key : key + 32);
  // A shifted digit gives no character, as the symbol would depend on the keyboard layout.
  if (key >= '0' && key <= '9' && !(shift & ssShift)) return static_cast<char>(key);
  switch (key) {
    case vk::Space: return ' ';
    case vk::Back: return '\b';
    case vk::Return: return '\r';
    case vk::Escape: return 27;
    case vk::Tab: return '\t';
    default: return 0;
  }
}

// The windowed control under a point of `w`'s client area, and the point in its coordinates.
WinControl& WindowAt(WinControl& w, Point p, Point& local) {
  const auto& children = w.Children();
  // Goes backwards because later children lie on top of earlier ones. Controls without a window
  // are passed over; their windowed parent receives the event and routes it.
  for (auto it = children.rbegin(); it != children.rend(); ++it) {
    Control* c = *it;
    if (!c->IsWindowed() || !c->Visible() || !c->BoundsRect().Contains(p)) continue;
    auto* inner = static_cast<WinControl*>(c);
    Point origin = inner->ClientOrigin();
    // The point is taken relative to the child and then to its client area: with the child at x 20
    // and a client origin of 2, x 50 becomes 28.
    return WindowAt(*inner, {p.x - c->Left() - origin.x, p.y - c->Top() - origin.y}, local);
  }
  local = p;
  return w;
}

// The result may be negative or beyond the control's size, which is normal while a control holds
// the mouse capture.
Point InWindow(Form& form, Control& c, Point formClient) {
  Point o = c.ClientOriginInForm();
  return {formClient.x - o.x, formClient.y - o.y};
}

}  // namespace

void HeadlessBackend::DeliverChar(Form& form, WinControl& target, char c) {
  // The form sees the character first and may replace it; 0 means it was consumed and the control
  // gets nothing.
  char left = form.KeyPress(target, c);
  if (left) target.DefaultKeyPress(left);
}

void HeadlessBackend::PressKey(Form& form, int key, ShiftState shift) {
  WinControl& target = InputTarget(form);
  const bool locked = target.InputLockingForm() != nullptr;  // the handler may lift the lock
  int left = form.KeyDown(target, key, shift);
  if (left == 0) return;  // consumed: no character follows either
  // A locked form keeps the key from the control; its character still comes to the form.
  if (!locked) target.DefaultKeyDown(left, shift);
  if (left == 0) return;
  // The target is looked up again for the character and for the key release, because the key-down
  // handlers may have moved the focus.
  if (char c = CharOfKey(left, shift)) DeliverChar(form, InputTarget(form), c);
  form.KeyUp(InputTarget(form), left, shift);
}

void HeadlessBackend::TypeText(Form& form, std::string_view text) {
  for (char c : text) {
    unsigned char u = static_cast<unsigned char>(c);
    int key = 0;
    // Letter keys carry the code of the capital, so 'a' (97) becomes 65. Characters that get no
    // key here, such as punctuation, arrive as a character alone.
    if (u >= 'a' && u <= 'z') key = u - 32;
    else if ((u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == ' ') key = u;
    WinControl& target = InputTarget(form);
    if (key) {
      // Letters and digits arrive as a key press followed by their character.
      const bool locked = target.InputLockingForm() != nullptr;
      int left = form.KeyDown(target, key, (u >= 'A' && u <= 'Z') ? ShiftState{ssShift} : ShiftState{0});
      if (left == 0) continue;
      if (!locked) target.DefaultKeyDown(left, 0);
      if (left == 0) continue;
    }
    DeliverChar(form, InputTarget(form), c);
  }
}

void HeadlessBackend::MouseDown(Form& form, Point p, MouseButton button, ShiftState shift) {
  Point local;
  WinControl& window = WindowAt(form, p, local);
  if (window.InputLockingForm()) return;
  // Stays in force through the focus change and the routing, until this method returns.
  MousePressScope press(window);
  // Focus moves before the press is routed, so the mouse handler already finds the control
  // focused.
  if (window.FocusedByPress()) window.SetFocus();
  window.RouteMouseDown(button, shift, local);
}

void HeadlessBackend::MouseMove(Form& form, Point p, ShiftState shift) {
  if (Control* captured = MouseCapture()) {
    // A captured control without a window gets its events through its parent, which owns the
    // window. Capture wins over position, so a drag continues outside the control.
    WinControl* window = captured->IsWindowed() ? static_cast<WinControl*>(captured) : captured->Parent();
    if (window) {
      window->RouteMouseMove(shift, InWindow(form, *window, p));
      return;
    }
  }
  Point local;
  WindowAt(form, p, local).RouteMouseMove(shift, local);
}

void HeadlessBackend::MouseUp(Form& form, Point p, MouseButton button, ShiftState shift) {
  WinControl* window = nullptr;
  Point local;
  if (Control* captured = MouseCapture()) {
    window = captured->IsWindowed() ? static_cast<WinControl*>(captured) : captured->Parent();
    if (window) local = InWindow(form, *window, p);
  }
  if (!window) window = &WindowAt(form, p, local);
  // Comes before the context menu request, so the release handlers have finished when a menu
  // opens.
  window->RouteMouseUp(button, shift, local);
  // Releasing the right button asks the window for its context menu, as the system does.
  if (button == MouseButton::Right) window->ContextPopup(form.ClientToScreen(p));
}

void HeadlessBackend::Click(Form& form, Point p) {
  MouseDown(form, p);
  MouseUp(form, p);
}

void HeadlessBackend::Wheel(Form& form, Point p, int delta, ShiftState shift) {
  WinControl& target = InputTarget(form);
  if (target.InputLockingForm()) return;
  // The wheel goes to the focused control, not to the one under the pointer, so the point may lie
  // outside it.
  target.MouseWheel(delta, shift, InWindow(form, target, p));
}

// Gives null for a control without a window and for one not yet painted. The canvas belongs to the
// backend and is replaced by the next painting, so the pointer should not be kept.
const RecordingCanvas* HeadlessBackend::LastPainting(const Control& control) const {
  auto* windowed = dynamic_cast<const WinControl*>(&control);
  auto it = windowed ? paintings_.find(windowed) : paintings_.end();
  return it == paintings_.end() ? nullptr : it->second.get();
}

// Paints at once on a canvas owned by the caller, even when the control is hidden, and leaves
// LastPainting unchanged. Unlike the peer's painting, a failure while drawing reaches the caller.
std::unique_ptr<RecordingCanvas> HeadlessBackend::Paint(Control& control) {
  auto canvas = std::make_unique<RecordingCanvas>(control.Width(), control.Height(), &textWork_);
  if (auto* w = dynamic_cast<WinControl*>(&control)) w->PaintWithChildren(*canvas);
  else control.Paint(*canvas);
  return canvas;
}

}  // namespace vindra::ui
