#include "ui/win32/Win32Backend.h"

#include <commctrl.h>
#include <commdlg.h>

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "base/AnsiText.h"
#include "base/Failure.h"
#include "ui/Application.h"
#include "ui/Forms.h"
#include "ui/Menus.h"
#include "ui/Scaling.h"
#include "ui/win32/GdiCanvas.h"
#include "ui/win32/Win32Peers.h"

namespace vindra::ui::win32 {
namespace {

constexpr wchar_t kTimerClass[] = L"VindraTimers";
constexpr wchar_t kMenuOwnerClass[] = L"VindraMenuOwner";
// Sent to the message-only window: run the posted work.
constexpr UINT kRunPostedMessage = WM_APP + 1;

Win32Backend* g_backend = nullptr;

void RegisterClassOnce(const wchar_t* name, WNDPROC proc) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  if (GetClassInfoExW(OwnModule(), name, &wc)) return;
  wc.lpfnWndProc = proc;
  wc.hInstance = OwnModule();
  wc.lpszClassName = name;
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  if (!RegisterClassExW(&wc)) throw UiError("Cannot register a window class");
}

bool CreatedByThisThread(HWND window) { return GetWindowThreadProcessId(window, nullptr) == GetCurrentThreadId(); }

// Leaves a helper window where it is, with the system's window procedure in place of ours:
// whatever still reaches it runs none of this library's code.
void Disarm(UniqueWindow& window) {
  if (!window) return;
  SetWindowLongPtrW(window.Get(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&DefWindowProcW));
  (void)window.Release();
}

}  // namespace

HMODULE OwnModule() {
  HMODULE module = nullptr;
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCWSTR>(&OwnModule), &module);
  return module;
}

HCURSOR SystemCursor(Cursor cursor) {
  LPCWSTR id = IDC_ARROW;
  switch (cursor) {
    case Cursor::HourGlass: id = IDC_WAIT; break;
    case Cursor::IBeam: id = IDC_IBEAM; break;
    case Cursor::SizeNWSE: id = IDC_SIZENWSE; break;
    case Cursor::SizeWE:
    case Cursor::HSplit: id = IDC_SIZEWE; break;
    case Cursor::SizeNS:
    case Cursor::VSplit: id = IDC_SIZENS; break;
    case Cursor::HandPoint: id = IDC_HAND; break;
    default: break;
  }
  return LoadCursorW(nullptr, id);
}

UINT Win32Backend::DumpMessage() {
  static const UINT message = RegisterWindowMessageW(L"VindraDumpComponents");
  return message;
}

// A periodic timer on the backend's message-only window.
class Win32Backend::Timer : public TimerToken {
 public:
  Timer(Win32Backend& backend, UINT_PTR id) : backend_(backend), id_(id) {}
  ~Timer() override {
    KillTimer(backend_.timerWindow_.Get(), id_);
    backend_.timers_.erase(id_);
  }
  void SetInterval(int ms) override { SetTimer(backend_.timerWindow_.Get(), id_, std::max(1, ms), nullptr); }

 private:
  Win32Backend& backend_;
  UINT_PTR id_;
};

Win32Backend::Win32Backend() {
  INITCOMMONCONTROLSEX icc{sizeof icc, ICC_WIN95_CLASSES | ICC_BAR_CLASSES | ICC_TREEVIEW_CLASSES | ICC_LISTVIEW_CLASSES};
  InitCommonControlsEx(&icc);
  RegisterClassOnce(kTimerClass, TimerWindowProc);
  RegisterClassOnce(kMenuOwnerClass, MenuOwnerProc);
  timerWindow_.Reset(CreateWindowExW(0, kTimerClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, OwnModule(), nullptr));
  // Popup menus need a real (never shown) window to own them and receive their drawing.
  menuOwner_.Reset(CreateWindowExW(WS_EX_TOOLWINDOW, kMenuOwnerClass, L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                                   OwnModule(), nullptr));
  if (!timerWindow_ || !menuOwner_) throw UiError("Cannot create the toolkit's helper windows");
  measuringDc_.Reset(CreateCompatibleDC(nullptr));
  if (!measuringDc_) throw UiError("Cannot create a device context to measure text");
  peers_ = MakePeerFactory();
  g_backend = this;
}

Win32Backend::~Win32Backend() {
  if (g_backend == this) g_backend = nullptr;
  for (auto& [id, tick] : timers_) KillTimer(timerWindow_.Get(), id);
  // A search the host left running at PluginDone holds the library until it ends, and the
  // library then unloads on that worker's thread. The helper windows belong to the
  // user-interface thread and cannot be destroyed from this one; the worker's last wake-up
  // message may still be on its way to them, and the host would dispatch it into unloaded code.
  if (timerWindow_ && !CreatedByThisThread(timerWindow_.Get())) {
    Disarm(timerWindow_);
    Disarm(menuOwner_);
  }
  // Work still queued is dropped unrun; what it holds goes outside the lock.
  std::deque<std::function<void()>> dropped;
  std::lock_guard lock(postedMutex_);
  dropped.swap(posted_);
}

LRESULT CALLBACK Win32Backend::TimerWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_TIMER && g_backend) {
    auto it = g_backend->timers_.find(wParam);
    if (it != g_backend->timers_.end()) {
      // The handler may stop this timer: keep a copy while it runs. A failure is reported
      // and kept from unwinding through the host's message loop.
      std::function<void()> tick = it->second;
      RunReportingFailure(tick);
    }
    return 0;
  }
  if (message == kRunPostedMessage && g_backend) {
    {
      std::lock_guard lock(g_backend->postedMutex_);
      g_backend->wakePosted_ = false;
    }
    g_backend->RunPosted();
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

void Win32Backend::Post(std::function<void()> work) {
  bool wake = false;
  {
    std::lock_guard lock(postedMutex_);
    posted_.push_back(std::move(work));
    wake = !std::exchange(wakePosted_, true);
  }
  if (wake) PostWakeMessage();
}

void Win32Backend::PostWakeMessage() {
  if (PostMessageW(timerWindow_.Get(), kRunPostedMessage, 0, 0)) return;
  // The thread's queue is full: the next Post tries again, and ProcessMessages runs the queue.
  std::lock_guard lock(postedMutex_);
  wakePosted_ = false;
}

void Win32Backend::RunPosted() {
  for (;;) {
    std::function<void()> work;
    bool wake = false;
    {
      std::lock_guard lock(postedMutex_);
      if (posted_.empty()) return;
      work = std::move(posted_.front());
      posted_.pop_front();
      // The work may run a modal loop of its own: a message waits there for the rest.
      if (!posted_.empty()) wake = !std::exchange(wakePosted_, true);
    }
    if (wake) PostWakeMessage();
    RunReportingFailure(work);
  }
}

std::unique_ptr<TimerToken> Win32Backend::StartTimer(int intervalMs, std::function<void()> onTick) {
  UINT_PTR id = nextTimerId_++;
  if (!SetTimer(timerWindow_.Get(), id, std::max(1, intervalMs), nullptr)) throw UiError("Cannot start a timer");
  timers_[id] = std::move(onTick);
  return std::make_unique<Timer>(*this, id);
}

void Win32Backend::ProcessMessages() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(msg.wParam));
      return;
    }
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  RunPosted();
}

std::unique_ptr<Bitmap> Win32Backend::CreateBitmap(int width, int height) {
  return std::make_unique<GdiBitmap>(width, height);
}

Size Win32Backend::MeasureText(const Font& font, std::string_view text) {
  GdiCanvas canvas(measuringDc_.Get(), {0, 0, 1, 1});
  canvas.SetFont(font);
  return canvas.TextExtent(text);
}

Color Win32Backend::SystemColorRgb(int index) { return static_cast<Color>(GetSysColor(index)); }

namespace {

// A bitmap resource as its users see it: the pixels are the pool's, shared by every load of
// the name and freed with the last one.
class SharedResourceBitmap : public Bitmap {
 public:
  explicit SharedResourceBitmap(std::shared_ptr<GdiBitmap> pixels) : pixels_(std::move(pixels)) {}
  Canvas& GetCanvas() override { return pixels_->GetCanvas(); }
  Size Dimensions() const override { return pixels_->Dimensions(); }

 private:
  std::shared_ptr<GdiBitmap> pixels_;
};

}  // namespace

std::unique_ptr<Bitmap> Win32Backend::LoadBitmapResource(const std::string& name) {
  std::shared_ptr<GdiBitmap> pixels = gdiObjects_.ResourceBitmap(name);
  if (!pixels) return nullptr;
  return std::make_unique<SharedResourceBitmap>(std::move(pixels));
}

GdiObjectPool& SharedGdiObjects() {
  auto* backend = dynamic_cast<Win32Backend*>(&CurrentBackend());
  if (!backend) throw UiError("The Win32 backend is not the current one");
  return backend->GdiObjects();
}

Size Win32Backend::ScreenSize() { return {GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)}; }

int Win32Backend::PixelsPerInch() {
  const WindowDc screen(nullptr);
  const int ppi = screen.Get() ? GetDeviceCaps(screen.Get(), LOGPIXELSY) : 0;
  // A screen that reports nothing is taken as the one the forms were designed for.
  return ppi > 0 ? ppi : kDesignPixelsPerInch;
}

namespace {

// A text the system wrote into `buffer`, its length counting the closing zero; empty when it
// failed (0).
std::string SystemText(const wchar_t* buffer, int lengthWithZero) {
  if (lengthWithZero <= 1) return {};
  const std::u16string wide(buffer, buffer + lengthWithZero - 1);
  return Utf16ToAnsi(wide);
}

// A separator of the user's regional settings (the system allows up to three characters), or
// `fallback` when the system gives none.
std::string LocaleSeparator(LCTYPE which, const char* fallback) {
  wchar_t buffer[8] = {};
  const int length = GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, which, buffer, static_cast<int>(std::size(buffer)));
  const std::string separator = SystemText(buffer, length);
  return separator.empty() ? fallback : separator;
}

}  // namespace

std::string Win32Backend::DecimalSeparator() { return LocaleSeparator(LOCALE_SDECIMAL, "."); }

std::string Win32Backend::ListSeparator() { return LocaleSeparator(LOCALE_SLIST, ","); }

std::optional<std::string> Win32Backend::AskSaveFileName(const SaveFileQuestion& question) {
  // The filter is pairs of zero-ended texts, ended by one more zero.
  std::wstring filter = Wide(question.filterName) + L'\0' + Wide(question.pattern) + L'\0' + L'\0';
  std::wstring extension = Wide(question.extension);
  std::wstring file = Wide(question.suggestedName);
  file.resize(std::max<size_t>(file.size() + 1, 32768), L'\0');
  OPENFILENAMEW dialog{};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = GetActiveWindow();
  dialog.lpstrFilter = filter.c_str();
  dialog.lpstrFile = file.data();
  dialog.nMaxFile = static_cast<DWORD>(file.size());
  dialog.lpstrDefExt = extension.empty() ? nullptr : extension.c_str();
  dialog.Flags = OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR | OFN_HIDEREADONLY | OFN_EXPLORER;
  if (!GetSaveFileNameW(&dialog)) return std::nullopt;
  return SystemText(file.c_str(), static_cast<int>(wcsnlen(file.c_str(), file.size())) + 1);
}

std::string Win32Backend::DateText(int year, int month, int day) {
  if (year < 1 || year > 30827) return {};  // beyond what a SYSTEMTIME holds
  SYSTEMTIME date{};
  date.wYear = static_cast<WORD>(year);
  date.wMonth = static_cast<WORD>(month);
  date.wDay = static_cast<WORD>(day);
  wchar_t buffer[96] = {};
  const int length = GetDateFormatEx(LOCALE_NAME_USER_DEFAULT, DATE_SHORTDATE, &date, nullptr, buffer,
                                     static_cast<int>(std::size(buffer)), nullptr);
  return SystemText(buffer, length);
}

std::string Win32Backend::TimeText(int hour, int minute, int second) {
  SYSTEMTIME time{};
  time.wYear = 2000;  // a valid date for the check the system makes
  time.wMonth = 1;
  time.wDay = 1;
  time.wHour = static_cast<WORD>(hour);
  time.wMinute = static_cast<WORD>(minute);
  time.wSecond = static_cast<WORD>(second);
  wchar_t buffer[96] = {};
  const int length =
      GetTimeFormatEx(LOCALE_NAME_USER_DEFAULT, 0, &time, nullptr, buffer, static_cast<int>(std::size(buffer)));
  return SystemText(buffer, length);
}

void Win32Backend::SetScreenCursor(Cursor cursor) {
  screenCursor_ = cursor;
  ::SetCursor(SystemCursor(cursor == Cursor::Default ? Cursor::Arrow : cursor));
}

namespace {

// The clipboard, opened for this thread until the object goes. Another program may hold it for
// a moment (a clipboard manager reading what was put there): it is asked again a few times.
class tOpenClipboard {
 public:
  tOpenClipboard() {
    for (int attempt = 0; attempt < 10 && !open_; ++attempt) {
      open_ = OpenClipboard(nullptr) != FALSE;
      if (!open_) Sleep(20);
    }
  }
  ~tOpenClipboard() {
    if (open_) CloseClipboard();
  }
  tOpenClipboard(const tOpenClipboard&) = delete;
  tOpenClipboard& operator=(const tOpenClipboard&) = delete;
  bool Open() const { return open_; }

 private:
  bool open_ = false;
};

// Hands `bytes` to the clipboard under `format`; the clipboard owns the memory once it took it.
bool PutOnClipboard(UINT format, const void* bytes, size_t size) {
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, size);
  if (!memory) return false;
  void* p = GlobalLock(memory);
  if (p) {
    std::memcpy(p, bytes, size);
    GlobalUnlock(memory);
    if (SetClipboardData(format, memory)) return true;
  }
  GlobalFree(memory);
  return false;
}

UINT HtmlClipboardFormat() {
  static const UINT format = RegisterClipboardFormatW(L"HTML Format");
  return format;
}

}  // namespace

void Win32Backend::SetClipboard(const ClipboardContent& content) {
  const std::wstring wide = Wide(content.ansi);
  const std::string ansi(content.ansi);  // with its terminating zero
  tOpenClipboard clipboard;
  if (!clipboard.Open()) throw UiError("The clipboard is held by another program: nothing was copied");
  EmptyClipboard();
  bool placed = PutOnClipboard(CF_UNICODETEXT, wide.c_str(), (wide.size() + 1) * sizeof(wchar_t)) &&
                PutOnClipboard(CF_TEXT, ansi.c_str(), ansi.size() + 1);
  if (placed && !content.html.empty()) {
    const std::string html(content.html);
    placed = PutOnClipboard(HtmlClipboardFormat(), html.c_str(), html.size() + 1);
  }
  if (!placed) throw UiError("Cannot put the text on the clipboard");
}

std::string Win32Backend::ClipboardText() {
  tOpenClipboard clipboard;
  if (!clipboard.Open()) return {};
  std::string out;
  if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
    if (auto* p = static_cast<const wchar_t*>(GlobalLock(data))) {
      std::wstring_view w(p);
      out = Utf16ToAnsi(std::u16string(w.begin(), w.end()));
      GlobalUnlock(data);
    }
  }
  return out;
}

std::string Win32Backend::ClipboardHtml() {
  tOpenClipboard clipboard;
  if (!clipboard.Open()) return {};
  std::string out;
  if (HANDLE data = GetClipboardData(HtmlClipboardFormat())) {
    if (auto* p = static_cast<const char*>(GlobalLock(data))) {
      out.assign(p, strnlen(p, GlobalSize(data)));
      GlobalUnlock(data);
    }
  }
  return out;
}

// ---------------------------------------------------------------- popup menus

namespace {

struct MenuBuild {
  std::vector<MenuItem*> commands;  // command id - 1
};

UniqueMenu BuildMenu(MenuItem& parent, bool ownerDraw, MenuBuild& build) {
  UniqueMenu menu(CreatePopupMenu());
  for (int i = 0; i < parent.Count(); ++i) {
    MenuItem& item = parent.Item(i);
    if (!item.Visible()) continue;
    UINT flags = (item.Enabled() ? MF_ENABLED : MF_GRAYED) | (item.Checked() ? MF_CHECKED : MF_UNCHECKED);
    std::wstring caption = Wide(item.Caption());
    if (ownerDraw) flags |= MF_OWNERDRAW;
    else if (item.IsSeparator()) flags |= MF_SEPARATOR;
    else flags |= MF_STRING;
    // Owner-drawn items carry the model item; the caption is the text otherwise.
    LPCWSTR content = ownerDraw ? reinterpret_cast<LPCWSTR>(&item) : caption.c_str();
    if (item.Count() > 0) {
      UniqueMenu sub = BuildMenu(item, ownerDraw, build);
      AppendMenuW(menu.Get(), flags | MF_POPUP, reinterpret_cast<UINT_PTR>(sub.Release()), content);
    } else {
      build.commands.push_back(&item);
      AppendMenuW(menu.Get(), flags, build.commands.size(), content);
    }
  }
  return menu;
}

// The model item an owner-drawn entry carries, or null.
MenuItem* ModelItemAt(HMENU menu, int position) {
  MENUITEMINFOW info{};
  info.cbSize = sizeof info;
  info.fMask = MIIM_DATA;
  if (!GetMenuItemInfoW(menu, static_cast<UINT>(position), TRUE, &info)) return nullptr;
  return reinterpret_cast<MenuItem*>(info.dwItemData);
}

// Owner-drawn entries have no text for the system to find their "&" keys in: the key is
// looked up in the model, and the entry at its position is chosen (or its sub-menu opened).
LRESULT AnswerMenuChar(wchar_t typed, HMENU menu) {
  MenuItem* first = ModelItemAt(menu, 0);
  MenuItem* parent = first ? first->Parent() : nullptr;
  const std::string key = Utf16ToAnsi(std::u16string(1, static_cast<char16_t>(typed)));
  MenuItem* wanted = parent && key.size() == 1 ? parent->ItemForAccelerator(key[0]) : nullptr;
  const int count = GetMenuItemCount(menu);
  for (int position = 0; wanted && position < count; ++position)
    if (ModelItemAt(menu, position) == wanted) return MAKELRESULT(position, MNC_EXECUTE);
  return MAKELRESULT(0, MNC_IGNORE);
}

}  // namespace

LRESULT CALLBACK Win32Backend::MenuOwnerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  try {
    if (message == WM_MEASUREITEM) {
      auto* m = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
      if (m->CtlType == ODT_MENU && m->itemData) {
        auto* item = reinterpret_cast<MenuItem*>(m->itemData);
        WindowDc screen(nullptr);
        GdiCanvas canvas(screen.Get(), {0, 0, 1, 1});
        Size s = item->Measure(canvas);
        m->itemWidth = s.cx;
        m->itemHeight = s.cy;
        return TRUE;
      }
    } else if (message == WM_DRAWITEM) {
      auto* d = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
      if (d->CtlType == ODT_MENU && d->itemData) {
        auto* item = reinterpret_cast<MenuItem*>(d->itemData);
        Rect r{d->rcItem.left, d->rcItem.top, d->rcItem.right, d->rcItem.bottom};
        GdiCanvas canvas(d->hDC, r);
        item->Draw(canvas, r, (d->itemState & ODS_SELECTED) != 0);
        return TRUE;
      }
    } else if (message == WM_MENUCHAR && (HIWORD(wParam) & MF_POPUP)) {
      return AnswerMenuChar(static_cast<wchar_t>(LOWORD(wParam)), reinterpret_cast<HMENU>(lParam));
    }
  } catch (...) {
    // Failures while drawing are not allowed to break the menu's loop.
    ReportDroppedFailure("Drawing a menu item");
    return TRUE;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

MenuItem* Win32Backend::TrackPopupMenu(PopupMenu& menu, Point screen) {
  MenuBuild build;
  UniqueMenu handle = BuildMenu(menu.Items(), menu.OwnerDraw(), build);
  // The owner must be the foreground window or the menu will not close when clicked away;
  // the window that was in front gets the foreground back afterwards.
  HWND previous = GetForegroundWindow();
  SetForegroundWindow(menuOwner_.Get());
  UINT chosen = TrackPopupMenuEx(handle.Get(), TPM_RETURNCMD | TPM_NONOTIFY | TPM_LEFTALIGN | TPM_TOPALIGN, screen.x,
                                 screen.y, menuOwner_.Get(), nullptr);
  PostMessageW(menuOwner_.Get(), WM_NULL, 0, 0);
  if (previous && IsWindow(previous)) SetForegroundWindow(previous);
  if (chosen == 0 || chosen > build.commands.size()) return nullptr;
  return build.commands[chosen - 1];
}

void Win32Backend::ShowErrorMessage(std::string_view ansi) {
  HWND owner = GetActiveWindow();
  if (!owner) owner = static_cast<HWND>(ApplicationHandle());
  MessageBoxW(owner, Wide(ansi).c_str(), L"Error", MB_OK | MB_ICONERROR | MB_TASKMODAL);
}

// ---------------------------------------------------------------- host windows

namespace {

class DisabledWindows : public TaskWindowLock {
 public:
  explicit DisabledWindows(std::vector<HWND> windows) : windows_(std::move(windows)) {}
  ~DisabledWindows() override {
    for (HWND w : windows_)
      if (IsWindow(w)) EnableWindow(w, TRUE);
  }

 private:
  std::vector<HWND> windows_;
};

struct EnumState {
  HWND keep;
  std::vector<HWND> disabled;
};

BOOL CALLBACK DisableOne(HWND window, LPARAM param) {
  auto* state = reinterpret_cast<EnumState*>(param);
  if (window != state->keep && IsWindowVisible(window) && IsWindowEnabled(window)) {
    EnableWindow(window, FALSE);
    state->disabled.push_back(window);
  }
  return TRUE;
}

}  // namespace

std::unique_ptr<TaskWindowLock> Win32Backend::DisableTaskWindows(const Form* keep) {
  EnumState state{keep ? static_cast<HWND>(keep->Handle()) : nullptr, {}};
  EnumThreadWindows(GetCurrentThreadId(), DisableOne, reinterpret_cast<LPARAM>(&state));
  return std::make_unique<DisabledWindows>(std::move(state.disabled));
}

}  // namespace vindra::ui::win32
