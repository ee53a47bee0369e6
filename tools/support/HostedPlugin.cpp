/*
 * Runs the plug-in's DLL inside a tool process and reads its screen back as JSON. Construction
 * makes a host window, loads the library and calls its init export; topics then go in as byte
 * records through PluginCall. For a dump, a registered message asks a plug-in window to write a
 * file, which is parsed here. The main window is looked for among the calling thread's windows
 * only.
 */
#include "tools/support/HostedPlugin.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace vindra::tools {

namespace {

using json = nlohmann::json;
using InitFn = std::uint8_t(__stdcall*)(void*, void*, std::int32_t*);
using DoneFn = std::uint8_t(__stdcall*)(std::int32_t*);
using CallFn = std::uint8_t(__stdcall*)(std::int32_t, const void*, std::int32_t*);

// The call record of a topic: its length, four bytes the plug-in ignores, a flag byte and the
// name with its terminating zero.
std::vector<char> TopicCallRecord(const std::string& topic) {
  std::vector<char> record(9 + topic.size() + 1, '\0');
  // For "Rows.dsc", eight characters, the record is 18 bytes: the length 18 in bytes 0 to 3, zeros
  // in 4 to 8, the name from 9 and its zero at 17.
  const auto length = static_cast<std::uint32_t>(record.size());
  std::memcpy(record.data(), &length, 4);
  std::memcpy(record.data() + 9, topic.c_str(), topic.size() + 1);
  return record;
}

BOOL CALLBACK CollectForm(HWND window, LPARAM forms) {
  wchar_t name[64] = {};
  GetClassNameW(window, name, 64);
  if (std::wstring(name) == L"VindraForm") reinterpret_cast<std::vector<HWND>*>(forms)->push_back(window);
  return TRUE;
}

}  // namespace

void DispatchQueued() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    // Translating a key-down posts its character message to this same queue, so the loop still
    // picks it up.
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

// The result points into `dump`, which must outlive it.
const json* FindComponent(const json& dump, std::string_view name) {
  if (dump.value("name", "") == name) return &dump;
  if (dump.contains("children"))
    for (const json& child : dump["children"])
      if (const json* found = FindComponent(child, name)) return found;
  return nullptr;
}

tHostedPlugin::tHostedPlugin(std::string folder) : folder_(std::move(folder)) {
  host_ = CreateWindowExW(0, L"STATIC", L"host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr,
                          nullptr, nullptr);
  module_ = LoadLibraryA((folder_ + "\\Vindra.dll").c_str());
  if (!module_) {
    // The destructor does not run when the constructor throws.
    DestroyWindow(host_);
    throw std::runtime_error("cannot load Vindra.dll");
  }
  Export<InitFn>("PluginInit")(host_, nullptr, nullptr);
}

tHostedPlugin::~tHostedPlugin() {
  // Looked up without Export, which throws. The plug-in shuts down while its code is loaded and
  // the host window exists.
  if (auto done = reinterpret_cast<DoneFn>(reinterpret_cast<void*>(GetProcAddress(module_, "PluginDone"))))
    done(nullptr);
  FreeLibrary(module_);
  DestroyWindow(host_);
}

template <class F>
F tHostedPlugin::Export(const char* name) {
  auto f = reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module_, name)));
  if (!f) throw std::runtime_error(std::string("the plug-in does not export ") + name);
  return f;
}

void tHostedPlugin::ShowTopic(const std::string& topic) {
  std::vector<char> record = TopicCallRecord(topic);
  Export<CallFn>("PluginCall")(0, record.data(), nullptr);
}

json tHostedPlugin::DumpOf(HWND window) const {
  const std::string path = folder_ + "\\dump.json";
  ATOM atom = GlobalAddAtomW(std::filesystem::path(path).wstring().c_str());
  // The call returns only after the window has handled the message, so the atom can go and the
  // file be read.
  SendMessageW(window, RegisterWindowMessageW(L"VindraDumpComponents"), 0, atom);
  GlobalDeleteAtom(atom);
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return json::parse(text.str());
}

json tHostedPlugin::Dump() {
  if (main_ && IsWindow(main_)) {
    json dump = DumpOf(main_);
    // Windows reuses handle values, so the remembered one counts only while its dump bears the
    // main window's name.
    if (dump.value("name", "") == "MainVdrWindow") return dump;
  }
  std::vector<HWND> forms;
  EnumThreadWindows(GetCurrentThreadId(), CollectForm, reinterpret_cast<LPARAM>(&forms));
  for (HWND window : forms) {
    json dump = DumpOf(window);
    if (dump.value("name", "") == "MainVdrWindow") {
      main_ = window;
      return dump;
    }
  }
  throw std::runtime_error("the plug-in shows no window");
}

}  // namespace vindra::tools
