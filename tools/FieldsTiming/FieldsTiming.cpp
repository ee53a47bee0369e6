// Times, under wine or on Windows, how long a database topic of 1,000 list fields takes to open
// (PluginCall until the form is on screen) against ten openings of a topic of 100 such fields.
// Opening is linear in the number of fields when the one takes about as long as the ten; the
// goal line "open-1000-fields" gives the one over the ten.
//
//   FieldsTiming.exe PLUGIN_FOLDER
//
// PLUGIN_FOLDER holds Vindra.dll; the description file is written there. The fields have fixed
// choices, so no database is reached. After each timed opening a topic of one field is opened,
// untimed, which closes the form before it; how long that took is reported beside the goal.

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "bench/support/Goals.h"

namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;
using InitFn = std::uint8_t(__stdcall*)(void*, void*, std::int32_t*);
using DoneFn = std::uint8_t(__stdcall*)(std::int32_t*);
using CallFn = std::uint8_t(__stdcall*)(std::int32_t, const void*, std::int32_t*);

constexpr int kManyFields = 1000;
constexpr int kFewerFields = 100;
constexpr int kOpeningsOfFewer = kManyFields / kFewerFields;
constexpr int kTurns = 3;
constexpr double kLimit = 1.5;
const char* kOneFieldTopic = "Fields1.dsc";

std::string TopicOf(int fields) { return "Fields" + std::to_string(fields) + ".dsc"; }

[[noreturn]] void Fail(const std::string& what) {
  std::printf("open-1000-fields: %s\n", what.c_str());
  std::fflush(stdout);
  std::exit(4);
}

void DispatchQueued() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

BOOL CALLBACK PaintWindow(HWND window, LPARAM) {
  UpdateWindow(window);
  return TRUE;
}

// A database topic of `fields` list fields, each with three fixed choices.
void WriteTopic(std::ofstream& out, int fields) {
  out << "[" << TopicOf(fields) << "]\r\nBaseType=ADO\r\nTitle=" << fields << " fields\r\n"
      << "SQL1=select 1\r\n";
  for (int n = 1; n <= fields; ++n)
    out << "Param" << n << ".Title=Field " << n << "\r\nParam" << n << ".List=1=One,2=Two,3=Three\r\n";
}

void WriteDescription(const std::string& folder) {
  std::ofstream out(folder + "\\Vindra.ini", std::ios::binary);
  for (int fields : {1, kFewerFields, kManyFields}) WriteTopic(out, fields);
  out << "[Form]\r\nTop=0\r\nLeft=0\r\nHeight=500\r\nWidth=700\r\n";
}

// The plug-in loaded into this program, which stands for the host.
class Plugin {
 public:
  explicit Plugin(const std::string& folder) : folder_(folder) {
    host_ = CreateWindowExW(0, L"STATIC", L"host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr,
                            nullptr, nullptr);
    module_ = LoadLibraryA((folder + "\\Vindra.dll").c_str());
    if (!module_) Fail("cannot load Vindra.dll");
    Get<InitFn>("PluginInit")(host_, nullptr, nullptr);
  }
  ~Plugin() {
    Get<DoneFn>("PluginDone")(nullptr);
    FreeLibrary(module_);
    DestroyWindow(host_);
  }
  Plugin(const Plugin&) = delete;
  Plugin& operator=(const Plugin&) = delete;

  // Seconds from PluginCall of the topic until its form is drawn and the thread is idle.
  double Open(const std::string& topic) {
    std::vector<char> rec(9 + topic.size() + 1, '\0');
    const auto length = static_cast<std::uint32_t>(rec.size());
    std::memcpy(rec.data(), &length, 4);
    std::memcpy(rec.data() + 9, topic.c_str(), topic.size() + 1);
    return vindra::bench::Seconds([&] {
      Get<CallFn>("PluginCall")(0, rec.data(), nullptr);
      EnumThreadWindows(GetCurrentThreadId(), PaintWindow, 0);
      DispatchQueued();
    });
  }
  // The number of parameter fields (Param1, Param2, ...) the shown window holds.
  int ShownFields() {
    const json dump = Dump();
    int fields = 0;
    while (Find(dump, "Param" + std::to_string(fields + 1))) ++fields;
    return fields;
  }

 private:
  template <class F>
  F Get(const char* name) {
    auto f = reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module_, name)));
    if (!f) Fail(std::string("the plug-in does not export ") + name);
    return f;
  }
  static const json* Find(const json& node, const std::string& name) {
    if (node.value("name", "") == name) return &node;
    if (node.contains("children"))
      for (const json& child : node["children"])
        if (const json* found = Find(child, name)) return found;
    return nullptr;
  }
  static BOOL CALLBACK CollectForm(HWND window, LPARAM forms) {
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    if (std::wstring(name) == L"VindraForm") reinterpret_cast<std::vector<HWND>*>(forms)->push_back(window);
    return TRUE;
  }
  json DumpOf(HWND window) {
    const std::string path = folder_ + "\\dump.json";
    ATOM atom = GlobalAddAtomW(fs::path(path).wstring().c_str());
    SendMessageW(window, RegisterWindowMessageW(L"VindraDumpComponents"), 0, atom);
    GlobalDeleteAtom(atom);
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return json::parse(text.str());
  }
  // The dump of the plug-in's main window.
  json Dump() {
    std::vector<HWND> forms;
    EnumThreadWindows(GetCurrentThreadId(), CollectForm, reinterpret_cast<LPARAM>(&forms));
    for (HWND w : forms) {
      json dump = DumpOf(w);
      if (dump.value("name", "") == "MainVdrWindow") return dump;
    }
    Fail("the plug-in shows no window");
  }

  std::string folder_;
  HWND host_ = nullptr;
  HMODULE module_ = nullptr;
};

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Opens the topic of `fields` fields, checks that it shows them all, and closes it again by
// opening the topic of one field; `closing` gets how long that took.
double OpenAndClose(Plugin& plugin, int fields, double& closing) {
  const double opening = plugin.Open(TopicOf(fields));
  if (const int shown = plugin.ShownFields(); shown != fields)
    Fail("the topic of " + std::to_string(fields) + " fields shows " + std::to_string(shown));
  closing = plugin.Open(kOneFieldTopic);
  return opening;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::printf("usage: FieldsTiming PLUGIN_FOLDER\n");
    return 2;
  }
  const std::string folder = argv[1];
  WriteDescription(folder);
  Plugin plugin(folder);
  double closing = 0;
  // Warm-up: the window, the view and the heap.
  OpenAndClose(plugin, kManyFields, closing);
  OpenAndClose(plugin, kFewerFields, closing);

  std::vector<double> many, fewer, closingMany, closingFewer;
  for (int turn = 0; turn < kTurns; ++turn) {
    many.push_back(OpenAndClose(plugin, kManyFields, closing));
    closingMany.push_back(closing);
    double tenOpenings = 0, tenClosings = 0;
    for (int i = 0; i < kOpeningsOfFewer; ++i) {
      tenOpenings += OpenAndClose(plugin, kFewerFields, closing);
      tenClosings += closing;
    }
    fewer.push_back(tenOpenings);
    closingFewer.push_back(tenClosings);
    std::printf("open-1000-fields turn %d: %d fields %.2f s; %d fields, %d times: %.2f s\n", turn + 1, kManyFields,
                many.back(), kFewerFields, kOpeningsOfFewer, fewer.back());
    std::fflush(stdout);
  }
  const double measured = Median(many), baseline = Median(fewer);
  std::printf("open-1000-fields: %d fields open in %.2f s (%.1f ms a field), %d fields %d times in %.2f s; "
              "closing them took %.2f s and %.2f s\n",
              kManyFields, measured, measured / kManyFields * 1e3, kFewerFields, kOpeningsOfFewer, baseline,
              Median(closingMany), Median(closingFewer));
  vindra::bench::ReportGoal("open-1000-fields", measured, baseline, kLimit);
  return 0;
}
