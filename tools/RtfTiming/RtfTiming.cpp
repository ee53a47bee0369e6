// Times, under wine or on Windows, how long PluginCall of an RTF topic with a 1 MB document
// takes until the document is on screen, against a bare rich edit control loading the same
// file through its stream-in call. Prints both figures and the goal line "rtf-1mb".
//
//   RtfTiming.exe PLUGIN_FOLDER
#include <windows.h>
#include <richedit.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using InitFn = std::uint8_t(__stdcall*)(void*, void*, std::int32_t*);
using DoneFn = std::uint8_t(__stdcall*)(std::int32_t*);
using CallFn = std::uint8_t(__stdcall*)(std::int32_t, const void*, std::int32_t*);

// Handles what is queued and returns as soon as the queue is empty, so it can end a timed stretch
// without waiting for new input.
void Pump() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

// About 1 MB of rich text: paragraphs with bold, colour and Cyrillic escapes.
void WriteDocument(const std::string& path) {
  std::ofstream out(path, std::ios::binary);
  out << "{\\rtf1\\ansi\\ansicpg1251{\\fonttbl{\\f0\\fcharset204 Arial;}}{\\colortbl;\\red192\\green0\\blue0;}\\f0\\fs20\n";
  size_t written = 0;
  // Only paragraph bytes are counted, and the loop stops after the one that reaches 1,048,576. At
  // about 105 bytes each that makes close to 10,000 paragraphs.
  for (int i = 0; written < 1024 * 1024; ++i) {
    std::string line = "{\\b \\'d1\\'f2\\'f0\\'ee\\'ea\\'e0 " + std::to_string(i) +
                       "} \\cf1 text of the line\\cf0  with some more words to make it longer\\par\n";
    out << line;
    written += line.size();
  }
  out << "}\n";
}

// The cookie carries the address of the caller's ifstream. The last block may be shorter than
// asked for; the call after it reads 0 bytes, which tells the control that the text has ended.
// Returning 0 means no error, so a file that did not open simply gives an empty control.
DWORD CALLBACK StreamIn(DWORD_PTR cookie, LPBYTE buffer, LONG size, LONG* read) {
  auto* in = reinterpret_cast<std::ifstream*>(cookie);
  in->read(reinterpret_cast<char*>(buffer), size);
  *read = static_cast<LONG>(in->gcount());
  return 0;
}

BOOL CALLBACK PaintWindow(HWND window, LPARAM) {
  UpdateWindow(window);
  return TRUE;
}

// A visible rich edit control among the thread's windows and their children.
BOOL CALLBACK FindShownRichEdit(HWND window, LPARAM found) {
  wchar_t name[64] = {};
  GetClassNameW(window, name, 64);
  if (lstrcmpiW(name, MSFTEDIT_CLASS) != 0 || !IsWindowVisible(window)) return TRUE;
  *reinterpret_cast<HWND*>(found) = window;
  // Stops at the first match; the handle left in `found` is the result.
  return FALSE;
}

BOOL CALLBACK SearchTopWindow(HWND top, LPARAM found) {
  EnumChildWindows(top, FindShownRichEdit, found);
  return *reinterpret_cast<HWND*>(found) == nullptr;
}

// The clock covers creating the control, reading and parsing the file, and painting. Measuring the
// text length and destroying the control come after it stops. The rich edit class must be
// registered already, and the parent visible, or there is nothing to paint.
double RichEditAlone(const std::string& path, HWND parent, int* textLength) {
  auto start = Clock::now();
  HWND edit = CreateWindowExW(0, MSFTEDIT_CLASS, L"", WS_CHILD | WS_VISIBLE | ES_MULTILINE | ES_READONLY | WS_VSCROLL,
                              0, 0, 600, 400, parent, nullptr, nullptr, nullptr);
  std::ifstream in(path, std::ios::binary);
  EDITSTREAM stream{reinterpret_cast<DWORD_PTR>(&in), 0, StreamIn};
  SendMessageW(edit, EM_STREAMIN, SF_RTF, reinterpret_cast<LPARAM>(&stream));
  UpdateWindow(edit);
  Pump();
  double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  *textLength = GetWindowTextLengthW(edit);
  DestroyWindow(edit);
  return seconds;
}

double PluginShowsTopic(HMODULE plugin) {
  std::string name = "Big.dsc";
  // Four bytes of length, five left at zero, then the text with its terminator: "Big.dsc" gives 9
  // + 7 + 1 = 17 bytes. The name must match the section main writes to Vindra.ini.
  std::vector<char> rec(9 + name.size() + 1, '\0');
  std::uint32_t length = static_cast<std::uint32_t>(rec.size());
  std::memcpy(rec.data(), &length, 4);
  std::memcpy(rec.data() + 9, name.c_str(), name.size() + 1);
  auto call = reinterpret_cast<CallFn>(reinterpret_cast<void*>(GetProcAddress(plugin, "PluginCall")));
  auto start = Clock::now();
  call(0, rec.data(), nullptr);
  // On screen: every window of the thread has painted.
  EnumThreadWindows(GetCurrentThreadId(), PaintWindow, 0);
  Pump();
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Takes a copy, so the caller's order survives the sort. Needs at least one value; of five it
// returns the third smallest.
double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  std::string folder = std::string(argv[1]) + "\\";
  std::string document = folder + "big.rtf";
  WriteDocument(document);
  // The temporary stream closes at the end of this statement, so the description is complete on
  // disk before the plug-in is loaded.
  std::ofstream(folder + "Vindra.ini", std::ios::binary)
      << "[Big.dsc]\r\nBaseType=RTF\r\nFileName=" << document << "\r\nWordWrap=1\r\n"
      << "[Form]\r\nTop=0\r\nLeft=0\r\nHeight=500\r\nWidth=700\r\n";
  // Registers the window class that RichEditAlone creates its control from.
  LoadLibraryW(L"msftedit.dll");
  HWND host = CreateWindowExW(0, L"STATIC", L"host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 700, 500, nullptr, nullptr,
                              nullptr, nullptr);
  HMODULE plugin = LoadLibraryA((folder + "Vindra.dll").c_str());
  if (!plugin) return 3;
  auto init = reinterpret_cast<InitFn>(reinterpret_cast<void*>(GetProcAddress(plugin, "PluginInit")));
  auto done = reinterpret_cast<DoneFn>(reinterpret_cast<void*>(GetProcAddress(plugin, "PluginDone")));
  init(host, nullptr, nullptr);

  std::vector<double> alone, shown;
  int aloneLength = 0;
  // Taking turns spreads a change in the machine's speed over both series.
  for (int i = 0; i < 5; ++i) {
    alone.push_back(RichEditAlone(document, host, &aloneLength));
    shown.push_back(PluginShowsTopic(plugin));
  }
  // The figures compare the same thing only when the plug-in's control shows the whole document.
  HWND shownEdit = nullptr;
  // Must run before done, while the plug-in's window still exists.
  EnumThreadWindows(GetCurrentThreadId(), SearchTopWindow, reinterpret_cast<LPARAM>(&shownEdit));
  const int shownLength = shownEdit ? GetWindowTextLengthW(shownEdit) : -1;
  done(nullptr);
  // The test for 0 catches a document that failed to load in both controls, where the lengths
  // would agree. A control that was not found gives -1, which matches no length.
  if (aloneLength == 0 || shownLength != aloneLength) {
    std::printf("the plug-in does not show the document: %d characters shown, %d in the document\n", shownLength,
                aloneLength);
    return 4;
  }
  double a = Median(alone), s = Median(shown);
  // shown[0] is still the first show, as Median sorted only its copy.
  std::printf("rtf 1 MB: PluginCall until on screen %.1f ms (the first show, with the window and view created: %.1f ms), "
              "rich edit alone %.1f ms\n", s * 1e3, shown[0] * 1e3, a * 1e3);
  // The verdict uses the unrounded ratio: 1.504 prints as 1.50 but counts as over. Going over the
  // limit does not change the exit code.
  std::printf("goal rtf-1mb: %.2f (limit 1.50) %s\n", s / a, s / a <= 1.5 ? "ok" : "over");
  return 0;
}
