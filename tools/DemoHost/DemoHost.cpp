// The demo host: a small desktop program that loads Vindra.dll the way the real host does.
// A field takes a topic name; "Show topic" calls PluginCall with code 0 and "Open address"
// with code 100. It answers the plug-in's messages 2 (key hook), 3 and 4 (window shown and
// hidden), and while a key hook is registered it offers every key-down message of its loop to
// the hook first, skipping the message when the hook consumed it.
//
//   DemoHost.exe [--plugin PATH] [--topic NAME] [--menu-keys KEYS] [--keys KEYS] [--exit-after MS]
//
// --topic NAME      the topic asked for once the loop runs ("" asks for the topic menu).
// --menu-keys KEYS  types its characters, one at a time, into the plug-in's popup menu once it
//                   is open (for pictures of a sub-menu).
// --keys KEYS       types keys into the plug-in's focused window, starting one second after the
//                   plug-in reports its window shown (message 3), one key every 100 ms. Plain
//                   characters are typed as they are; names in braces are keys: {ENTER} {ESC}
//                   {TAB} {UP} {DOWN} {LEFT} {RIGHT} {HOME} {END} {PGUP} {PGDN} {INS} {DEL}
//                   {BS} {SPACE} {PAUSE} {APPS} {F1}..{F12}, {{} and {}} for the braces;
//                   {WAIT500} pauses 500 ms. Key-down and key-up messages are posted to the
//                   window with the focus, so they pass the key hook and TranslateMessage like
//                   typed keys. An unknown name ends the program with exit code 2.
// --exit-after MS   ends the run after MS milliseconds, whatever the plug-in is doing: an open
//                   menu is cancelled, the quit message ends any modal loop that honours it,
//                   the plug-in is closed with PluginDone and the window destroyed. A loop that
//                   still holds the thread 5 s later is cut short: the process ends with exit
//                   code 3.
#include <windows.h>
#include <shellapi.h>

#include <cstdint>
#include <cstring>
#include <cwctype>
#include <optional>
#include <string>
#include <vector>

namespace {

using HostCallbackFn = std::int32_t(__stdcall*)(std::int32_t, void*, std::int32_t);
using KeyHookProcFn = std::int32_t(__stdcall*)(void*, void*);
using InitFn = std::uint8_t(__stdcall*)(void*, HostCallbackFn, std::int32_t*);
using DoneFn = std::uint8_t(__stdcall*)(std::int32_t*);
using CallFn = std::uint8_t(__stdcall*)(std::int32_t, const void*, std::int32_t*);
using InstallInfoFn = const char*(__stdcall*)();

struct KeyHookRec {
  std::uint32_t Size;
  void* Target;
  KeyHookProcFn Proc;
  std::intptr_t Handle;
};

constexpr int kIdTopic = 101, kIdShow = 102, kIdAddress = 103, kIdStatus = 104;
constexpr UINT_PTR kExitTimer = 1, kFirstTopicTimer = 2, kKeysTimer = 3, kHardExitTimer = 4;
constexpr UINT kKeysStartMs = 1000, kKeysGapMs = 100, kHardExitGraceMs = 5000;
constexpr int kExitBadOption = 2, kExitCutShort = 3;

// One step of a --keys script: a key pressed and released, a character typed, or a pause.
struct KeyStep {
  enum class Kind { Key, Char, Wait } kind;
  UINT value;  // virtual-key code, UTF-16 unit or milliseconds
};

struct Options {
  std::wstring plugin = L"Vindra.dll";
  bool showTopic = false;
  std::wstring topic;
  UINT exitAfterMs = 0;
  std::wstring menuKeys;
  std::vector<KeyStep> keys;
};

// The plug-in as the host holds it: loaded, initialised, and done and freed at the end.
class LoadedPlugin {
 public:
  explicit LoadedPlugin(const std::wstring& path) : module_(LoadLibraryW(path.c_str())) {}
  ~LoadedPlugin() {
    Done();
    if (module_) FreeLibrary(module_);
  }
  LoadedPlugin(const LoadedPlugin&) = delete;
  LoadedPlugin& operator=(const LoadedPlugin&) = delete;

  bool Loaded() const { return module_ != nullptr; }
  bool Init(HWND host, HostCallbackFn callback) {
    std::int32_t status = -1;
    initialised_ = Get<InitFn>("PluginInit")(host, callback, &status) != 0 && status == 0;
    return initialised_;
  }
  // PluginDone once; the host calls it while its own window still exists.
  void Done() {
    if (!initialised_) return;
    initialised_ = false;
    Get<DoneFn>("PluginDone")(nullptr);
  }
  std::string DisplayName() {
    std::string info = Get<InstallInfoFn>("PluginInstallInfo")();
    size_t at = info.find("DisplayName=");
    return at == std::string::npos ? info : info.substr(at + 12);
  }
  // Builds the call record: length, five unread bytes, then the text.
  void Call(std::int32_t code, const std::string& text) {
    std::vector<char> rec(9 + text.size() + 1, '\0');
    std::uint32_t length = static_cast<std::uint32_t>(rec.size());
    std::memcpy(rec.data(), &length, 4);
    std::memcpy(rec.data() + 9, text.c_str(), text.size() + 1);
    std::int32_t status = -1;
    Get<CallFn>("PluginCall")(code, rec.data(), &status);
  }

 private:
  template <class F>
  F Get(const char* name) const {
    return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module_, name)));
  }
  HMODULE module_;
  bool initialised_ = false;
};

LoadedPlugin* g_plugin = nullptr;
Options g_options;
HWND g_mainWindow = nullptr;
KeyHookRec g_hook{};  // the registered key hook, or all zero
bool g_exiting = false;

void SetStatus(const std::wstring& text) { SetDlgItemTextW(g_mainWindow, kIdStatus, text.c_str()); }

// Plays the --keys script from a timer on the host window; the timer ticks in whatever loop
// holds the thread, the plug-in's own ones included.
class KeyTyper {
 public:
  void Start(HWND timerWindow) {
    if (started_ || g_options.keys.empty()) return;
    started_ = true;
    SetTimer(timerWindow, kKeysTimer, kKeysStartMs, nullptr);
  }
  void Tick(HWND timerWindow) {
    KillTimer(timerWindow, kKeysTimer);
    if (g_exiting || next_ >= g_options.keys.size()) return;
    const KeyStep& step = g_options.keys[next_++];
    UINT pause = kKeysGapMs;
    if (step.kind == KeyStep::Kind::Wait) pause = step.value;
    else Send(step);
    if (next_ < g_options.keys.size()) SetTimer(timerWindow, kKeysTimer, pause, nullptr);
    else SetStatus(L"Keys typed");
  }

 private:
  static void Send(const KeyStep& step) {
    HWND target = GetFocus();
    if (!target) target = GetActiveWindow();
    if (!target) {
      SetStatus(L"No window has the focus: a key was not typed");
      return;
    }
    if (step.kind == KeyStep::Kind::Char) {
      PostMessageW(target, WM_CHAR, step.value, 1);
      return;
    }
    LPARAM down = KeyLParam(step.value);
    PostMessageW(target, WM_KEYDOWN, step.value, down);
    PostMessageW(target, WM_KEYUP, step.value, down | 0xC0000000);
  }
  // Repeat count 1, the scan code, and the extended flag of the keys that have it.
  static LPARAM KeyLParam(UINT vk) {
    LPARAM scan = MapVirtualKeyW(vk, MAPVK_VK_TO_VSC);
    bool extended = vk == VK_UP || vk == VK_DOWN || vk == VK_LEFT || vk == VK_RIGHT || vk == VK_HOME ||
                    vk == VK_END || vk == VK_PRIOR || vk == VK_NEXT || vk == VK_INSERT || vk == VK_DELETE ||
                    vk == VK_APPS;
    return 1 | (scan << 16) | (extended ? 1 << 24 : 0);
  }

  bool started_ = false;
  size_t next_ = 0;
};
KeyTyper g_keyTyper;

std::int32_t __stdcall HostCallback(std::int32_t msg, void* rec, std::int32_t) {
  switch (msg) {
    case 2: {
      auto* hook = static_cast<KeyHookRec*>(rec);
      if (hook->Proc) {
        hook->Handle = 0x4B48;  // "KH"
        g_hook = *hook;
        SetStatus(L"Key hook registered");
      } else {
        g_hook = {};
        SetStatus(L"Key hook removed");
      }
      return 1;
    }
    case 3:
      SetStatus(L"Plug-in window shown");
      g_keyTyper.Start(g_mainWindow);
      return 0;
    case 4:
      SetStatus(L"Plug-in window hidden");
      return 0;
    default:
      return 0;
  }
}

std::string Ansi(const std::wstring& w) {
  int bytes = WideCharToMultiByte(CP_ACP, 0, w.c_str(), static_cast<int>(w.size()), nullptr, 0, nullptr, nullptr);
  std::string text(static_cast<size_t>(bytes), '\0');
  WideCharToMultiByte(CP_ACP, 0, w.c_str(), static_cast<int>(w.size()), text.data(), bytes, nullptr, nullptr);
  return text;
}

std::string WindowTextAnsi(HWND control) {
  wchar_t buffer[1024];
  int n = GetWindowTextW(control, buffer, 1024);
  return Ansi(std::wstring(buffer, static_cast<size_t>(n)));
}

void CreateControls(HWND window) {
  HFONT font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  auto make = [&](const wchar_t* cls, const wchar_t* text, DWORD style, int x, int y, int w, int h, int id) {
    HWND c = CreateWindowExW(cls == std::wstring(L"EDIT") ? WS_EX_CLIENTEDGE : 0, cls, text, WS_CHILD | WS_VISIBLE | style,
                             x, y, w, h, window, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
    SendMessageW(c, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
  };
  make(L"STATIC", L"Topic or address:", 0, 10, 14, 110, 20, 0);
  make(L"EDIT", L"", WS_TABSTOP | ES_AUTOHSCROLL, 120, 10, 260, 22, kIdTopic);
  make(L"BUTTON", L"Show topic", WS_TABSTOP | BS_DEFPUSHBUTTON, 390, 9, 90, 24, kIdShow);
  make(L"BUTTON", L"Open address", WS_TABSTOP, 486, 9, 100, 24, kIdAddress);
  make(L"STATIC", L"", 0, 10, 44, 576, 20, kIdStatus);
}

// Runs inside the menu's own loop: each tick types the next key into the open menu.
void CALLBACK TypeIntoTheMenu(HWND, UINT, UINT_PTR timer, DWORD) {
  static size_t typed = 0;
  HWND menu = FindWindowW(L"#32768", nullptr);
  if (!menu || !IsWindowVisible(menu)) return;
  if (typed < g_options.menuKeys.size()) PostMessageW(menu, WM_CHAR, g_options.menuKeys[typed++], 0);
  else KillTimer(nullptr, timer);
}

// Ends the run from whatever loop holds the thread. The plug-in may be inside a popup menu's
// loop (which ignores the quit message) or a mouse-capturing loop: both are cancelled; any
// other modal loop ends on the quit message and hands it on. The main loop then closes the
// plug-in. Should a loop keep the thread anyway, the hard-exit timer ticks in it.
void BeginExit(HWND window) {
  if (g_exiting) return;
  g_exiting = true;
  KillTimer(window, kFirstTopicTimer);
  EndMenu();
  if (HWND captured = GetCapture()) SendMessageW(captured, WM_CANCELMODE, 0, 0);
  PostQuitMessage(0);
  SetTimer(window, kHardExitTimer, kHardExitGraceMs, nullptr);
}

void CutShort() {
  static const char text[] = "DemoHost: a loop of the plug-in kept the thread after the exit time; ending the process\n";
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_ERROR_HANDLE), text, sizeof text - 1, &written, nullptr);
  TerminateProcess(GetCurrentProcess(), kExitCutShort);
}

LRESULT CALLBACK WindowProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_CREATE:
      CreateControls(window);
      return 0;
    case WM_COMMAND:
      if (g_plugin && !g_exiting && (LOWORD(wParam) == kIdShow || LOWORD(wParam) == kIdAddress))
        g_plugin->Call(LOWORD(wParam) == kIdAddress ? 100 : 0, WindowTextAnsi(GetDlgItem(window, kIdTopic)));
      return 0;
    case WM_TIMER:
      switch (wParam) {
        case kExitTimer:
          KillTimer(window, kExitTimer);
          BeginExit(window);
          break;
        case kHardExitTimer:
          CutShort();
          break;
        case kKeysTimer:
          g_keyTyper.Tick(window);
          break;
        case kFirstTopicTimer:
          KillTimer(window, kFirstTopicTimer);
          if (g_plugin) g_plugin->Call(0, Ansi(g_options.topic));
          break;
      }
      return 0;
    case WM_CLOSE:
      // The window stays until the plug-in is done: PluginDone gives the host its windows back.
      BeginExit(window);
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProcW(window, msg, wParam, lParam);
}

std::optional<UINT> NamedKey(std::wstring name) {
  for (wchar_t& c : name) c = static_cast<wchar_t>(std::towupper(c));
  struct Named {
    const wchar_t* name;
    UINT vk;
  };
  static const Named keys[] = {
      {L"ENTER", VK_RETURN}, {L"ESC", VK_ESCAPE},  {L"TAB", VK_TAB},     {L"UP", VK_UP},       {L"DOWN", VK_DOWN},
      {L"LEFT", VK_LEFT},    {L"RIGHT", VK_RIGHT}, {L"HOME", VK_HOME},   {L"END", VK_END},     {L"PGUP", VK_PRIOR},
      {L"PGDN", VK_NEXT},    {L"INS", VK_INSERT},  {L"DEL", VK_DELETE},  {L"BS", VK_BACK},     {L"SPACE", VK_SPACE},
      {L"PAUSE", VK_PAUSE},  {L"APPS", VK_APPS},
  };
  for (const Named& key : keys)
    if (name == key.name) return key.vk;
  if (name.size() >= 2 && name.size() <= 3 && name[0] == L'F') {
    int n = _wtoi(name.c_str() + 1);
    if (n >= 1 && n <= 12 && std::to_wstring(n) == name.substr(1)) return VK_F1 + (n - 1);
  }
  return std::nullopt;
}

// Reads a --keys script; on a fault, `error` names it and the result is empty.
std::vector<KeyStep> ParseKeys(const std::wstring& text, std::wstring& error) {
  std::vector<KeyStep> steps;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != L'{') {
      steps.push_back({KeyStep::Kind::Char, text[i]});
      continue;
    }
    // "{}}" names the closing brace, so the name's end is looked for after its first character.
    size_t close = text.find(L'}', i + 2);
    if (close == std::wstring::npos) {
      error = L"a '{' without its '}'";
      return {};
    }
    std::wstring name = text.substr(i + 1, close - i - 1);
    i = close;
    if (name == L"{" || name == L"}") {
      steps.push_back({KeyStep::Kind::Char, name[0]});
    } else if (name.size() > 4 && _wcsnicmp(name.c_str(), L"WAIT", 4) == 0 &&
               name.find_first_not_of(L"0123456789", 4) == std::wstring::npos && name.size() <= 10) {
      steps.push_back({KeyStep::Kind::Wait, static_cast<UINT>(_wtoi(name.c_str() + 4))});
    } else if (std::optional<UINT> vk = NamedKey(name)) {
      steps.push_back({KeyStep::Kind::Key, *vk});
    } else {
      error = L"unknown key {" + name + L"}";
      return {};
    }
  }
  return steps;
}

std::optional<Options> ParseOptions() {
  Options options;
  int argc = 0;
  LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  std::wstring error;
  for (int i = 1; i + 1 < argc && error.empty(); i += 2) {
    std::wstring key = argv[i], value = argv[i + 1];
    if (key == L"--plugin") options.plugin = value;
    else if (key == L"--topic") options.showTopic = true, options.topic = value;
    else if (key == L"--menu-keys") options.menuKeys = value;
    else if (key == L"--keys") options.keys = ParseKeys(value, error);
    else if (key == L"--exit-after") options.exitAfterMs = static_cast<UINT>(_wtoi(value.c_str()));
    else error = L"unknown option " + key;
  }
  if (argc % 2 == 0 && error.empty()) error = std::wstring(L"option ") + argv[argc - 1] + L" without its value";
  LocalFree(argv);
  if (error.empty()) return options;
  std::string text = "DemoHost: " + Ansi(error) + "\n";
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_ERROR_HANDLE), text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  return std::nullopt;
}

// Offers key-down messages to the plug-in's key hook before they are dispatched.
bool ConsumedByKeyHook(MSG& msg) {
  if (!g_hook.Proc || (msg.message != WM_KEYDOWN && msg.message != WM_SYSKEYDOWN)) return false;
  return (g_hook.Proc(&msg, g_hook.Target) & 0xFF) != 0;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show) {
  std::optional<Options> parsed = ParseOptions();
  if (!parsed) return kExitBadOption;
  g_options = std::move(*parsed);
  const Options& options = g_options;
  WNDCLASSW wc{};
  wc.lpfnWndProc = WindowProc;
  wc.hInstance = instance;
  wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = L"VindraDemoHost";
  RegisterClassW(&wc);
  g_mainWindow = CreateWindowExW(0, wc.lpszClassName, L"Demo host", WS_OVERLAPPEDWINDOW, 20, 20, 610, 110, nullptr,
                                 nullptr, instance, nullptr);

  LoadedPlugin plugin(options.plugin);
  if (!plugin.Loaded()) {
    SetStatus(L"Cannot load " + options.plugin);
  } else if (!plugin.Init(g_mainWindow, HostCallback)) {
    SetStatus(L"PluginInit failed");
  } else {
    g_plugin = &plugin;
    std::string name = plugin.DisplayName();
    std::wstring title(name.size(), L' ');
    MultiByteToWideChar(1251, 0, name.c_str(), static_cast<int>(name.size()), title.data(), static_cast<int>(title.size()));
    SetWindowTextW(g_mainWindow, (L"Demo host - " + title).c_str());
  }
  ShowWindow(g_mainWindow, show);
  UpdateWindow(g_mainWindow);
  if (options.exitAfterMs) SetTimer(g_mainWindow, kExitTimer, options.exitAfterMs, nullptr);
  // The first topic is asked for from the running message loop, as a host does on a command.
  if (g_plugin && options.showTopic) SetTimer(g_mainWindow, kFirstTopicTimer, 200, nullptr);
  if (!options.menuKeys.empty()) SetTimer(nullptr, 0, 300, TypeIntoTheMenu);

  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    if (ConsumedByKeyHook(msg)) continue;
    if (IsDialogMessageW(g_mainWindow, &msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  // The hard-exit timer stays on while the plug-in closes: a close that runs a loop of its own
  // and never ends is cut short as well.
  g_plugin = nullptr;
  plugin.Done();
  KillTimer(g_mainWindow, kHardExitTimer);
  DestroyWindow(g_mainWindow);
  return 0;
}
