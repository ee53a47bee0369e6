// The demo host: a small desktop program that loads Vindra.dll the way the real host does.
// A field takes a topic name; "Show topic" calls PluginCall with code 0 and "Open address"
// with code 100. It answers the plug-in's messages 2 (key hook), 3 and 4 (window shown and
// hidden), and while a key hook is registered it offers every key-down message of its loop to
// the hook first, skipping the message when the hook consumed it.
//
//   DemoHost.exe [--plugin PATH] [--topic NAME] [--menu-keys KEYS] [--exit-after MS]
//
// --menu-keys types its characters, one at a time, into the plug-in's popup menu once it is
// open (for pictures of a sub-menu).
#include <windows.h>
#include <shellapi.h>

#include <cstdint>
#include <cstring>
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
constexpr UINT_PTR kExitTimer = 1, kFirstTopicTimer = 2;

struct Options {
  std::wstring plugin = L"Vindra.dll";
  bool showTopic = false;
  std::wstring topic;
  UINT exitAfterMs = 0;
  std::wstring menuKeys;
};

// The plug-in as the host holds it: loaded, initialised, and done and freed at the end.
class LoadedPlugin {
 public:
  explicit LoadedPlugin(const std::wstring& path) : module_(LoadLibraryW(path.c_str())) {}
  ~LoadedPlugin() {
    if (initialised_) Get<DoneFn>("PluginDone")(nullptr);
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

void SetStatus(const std::wstring& text) { SetDlgItemTextW(g_mainWindow, kIdStatus, text.c_str()); }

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

LRESULT CALLBACK WindowProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_CREATE:
      CreateControls(window);
      return 0;
    case WM_COMMAND:
      if (g_plugin && (LOWORD(wParam) == kIdShow || LOWORD(wParam) == kIdAddress))
        g_plugin->Call(LOWORD(wParam) == kIdAddress ? 100 : 0, WindowTextAnsi(GetDlgItem(window, kIdTopic)));
      return 0;
    case WM_TIMER:
      if (wParam == kExitTimer) DestroyWindow(window);
      if (wParam == kFirstTopicTimer) {
        KillTimer(window, kFirstTopicTimer);
        if (g_plugin) g_plugin->Call(0, Ansi(g_options.topic));
      }
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProcW(window, msg, wParam, lParam);
}

Options ParseOptions() {
  Options options;
  int argc = 0;
  LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  for (int i = 1; i + 1 < argc; i += 2) {
    std::wstring key = argv[i], value = argv[i + 1];
    if (key == L"--plugin") options.plugin = value;
    if (key == L"--topic") options.showTopic = true, options.topic = value;
    if (key == L"--menu-keys") options.menuKeys = value;
    if (key == L"--exit-after") options.exitAfterMs = static_cast<UINT>(_wtoi(value.c_str()));
  }
  LocalFree(argv);
  return options;
}

// Offers key-down messages to the plug-in's key hook before they are dispatched.
bool ConsumedByKeyHook(MSG& msg) {
  if (!g_hook.Proc || (msg.message != WM_KEYDOWN && msg.message != WM_SYSKEYDOWN)) return false;
  return (g_hook.Proc(&msg, g_hook.Target) & 0xFF) != 0;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show) {
  g_options = ParseOptions();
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
  g_plugin = nullptr;
  return 0;
}
