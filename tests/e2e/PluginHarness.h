#pragma once
// The 64-bit DLL loaded by a host program under wine, as the real host loads it: its exports,
// a recording host callback, the thread's message pump, and the component dump to read the
// screen back.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/common/TempDir.h"

namespace vindra::test {

namespace fs = std::filesystem;
using json = nlohmann::json;

using HostCallbackFn = std::int32_t(__stdcall*)(std::int32_t, void*, std::int32_t);
using InitFn = std::uint8_t(__stdcall*)(void*, HostCallbackFn, std::int32_t*);
using DoneFn = std::uint8_t(__stdcall*)(std::int32_t*);
using CallFn = std::uint8_t(__stdcall*)(std::int32_t, const void*, std::int32_t*);

inline std::vector<std::int32_t>& HostMessages() {
  static std::vector<std::int32_t> messages;
  return messages;
}
inline std::int32_t __stdcall RecordingHost(std::int32_t msg, void*, std::int32_t) {
  HostMessages().push_back(msg);
  return 0;
}

// Dispatches the thread's messages for about `rounds` × 5 ms.
inline void Pump(int rounds = 20) {
  MSG msg;
  for (int i = 0; i < rounds; ++i) {
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    Sleep(5);
  }
}

class HostWindow {
 public:
  HostWindow() {
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"VindraE2EHost";
    RegisterClassW(&wc);
    handle_ = CreateWindowExW(0, wc.lpszClassName, L"Host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200, nullptr,
                              nullptr, wc.hInstance, nullptr);
  }
  ~HostWindow() { DestroyWindow(handle_); }
  HWND Get() const { return handle_; }

 private:
  HWND handle_;
};

// The plug-in in its own folder with the description file the test writes first.
class PluginHarness : public testing::Test {
 protected:
  // Copies and loads the DLL and initialises it with the host's window.
  void Load() {
    fs::copy_file(VINDRA_DLL, folder.File("Vindra.dll"));
    module = LoadLibraryW(fs::path(folder.File("Vindra.dll")).wstring().c_str());
    ASSERT_NE(module, nullptr);
    std::int32_t status = -1;
    ASSERT_EQ(Get<InitFn>("PluginInit")(host.Get(), RecordingHost, &status), 1);
    HostMessages().clear();
  }
  void Unload() {
    if (!module) return;
    Get<DoneFn>("PluginDone")(nullptr);
    FreeLibrary(module);
    module = nullptr;
  }
  void TearDown() override { Unload(); }

  template <class F>
  F Get(const char* name) {
    return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name)));
  }
  void Call(std::int32_t code, const std::string& text) {
    std::vector<char> rec(9 + text.size() + 1, '\0');
    std::uint32_t length = static_cast<std::uint32_t>(rec.size());
    std::memcpy(rec.data(), &length, 4);
    std::memcpy(rec.data() + 9, text.c_str(), text.size() + 1);
    Get<CallFn>("PluginCall")(code, rec.data(), nullptr);
    Pump();
  }
  // The plug-in's main window: the top-level window of this thread whose dump names it.
  HWND MainWindow() { return FormNamed("MainVdrWindow"); }
  // The plug-in's top-level form of this thread whose dump gives it the name `name`.
  HWND FormNamed(const std::string& name) {
    std::vector<HWND> candidates;
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND w, LPARAM p) -> BOOL {
          wchar_t cls[64];
          GetClassNameW(w, cls, 64);
          if (std::wstring(cls) == L"VindraForm") reinterpret_cast<std::vector<HWND>*>(p)->push_back(w);
          return TRUE;
        },
        reinterpret_cast<LPARAM>(&candidates));
    for (HWND w : candidates)
      if (Dump(w).value("name", "") == name) return w;
    return nullptr;
  }
  json Dump(HWND window) {
    std::string path = folder.File("dump.json");
    ATOM atom = GlobalAddAtomW(fs::path(path).wstring().c_str());
    SendMessageW(window, RegisterWindowMessageW(L"VindraDumpComponents"), 0, atom);
    GlobalDeleteAtom(atom);
    return json::parse(Slurp(path));
  }
  static const json* Find(const json& node, const std::string& name) {
    if (node.value("name", "") == name) return &node;
    if (node.contains("children"))
      for (const json& child : node["children"])
        if (const json* found = Find(child, name)) return found;
    return nullptr;
  }

  TempDir folder;
  HostWindow host;
  HMODULE module = nullptr;
};

}  // namespace vindra::test
