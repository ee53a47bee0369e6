// A log-server client for tests: it appends every record it is given to a file and takes or
// refuses records by a setting.
//
// The init text is the path of the output file, optionally followed by "|init=0" to make
// DLL_Initialize answer false. While a file named like the output file plus ".refuse" exists,
// every record is refused (the plug-in must then write it to its own file).
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>

#ifdef _WIN32
#define LC_EXPORT extern "C" __declspec(dllexport)
#define LC_CALL __stdcall
#else
#define LC_EXPORT extern "C" __attribute__((visibility("default")))
#define LC_CALL
#endif

namespace {
std::mutex g_lock;
std::string g_outFile;

void Append(const std::string& line) {
  std::lock_guard<std::mutex> guard(g_lock);
  if (FILE* f = std::fopen(g_outFile.c_str(), "ab")) {
    std::fwrite(line.data(), 1, line.size(), f);
    std::fclose(f);
  }
}

bool Refusing() {
  if (FILE* f = std::fopen((g_outFile + ".refuse").c_str(), "rb")) {
    std::fclose(f);
    return true;
  }
  return false;
}
}  // namespace

LC_EXPORT std::uint8_t LC_CALL DLL_Initialize(const char* initText, std::int32_t value) {
  std::string text = initText ? initText : "";
  size_t bar = text.find('|');
  g_outFile = text.substr(0, bar);
  bool answer = bar == std::string::npos || text.substr(bar + 1) != "init=0";
  Append("init|" + text + "|" + std::to_string(value) + "\n");
  return answer ? 1 : 0;
}

#ifndef LOGCLIENT_WITHOUT_FINALIZE
LC_EXPORT void LC_CALL DLL_Finalize() { Append("finalize\n"); }
#endif

// Answers in a 32-bit register with bits set above the low byte: the caller must test the low
// byte only (0x101 takes the record, 0x100 refuses it).
LC_EXPORT std::int32_t LC_CALL DLL_MessageToLogServer(double time, const char* hostExe, const char* module,
                                                      const char* channel, const char* text) {
  bool refuse = Refusing();
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "%.6f", time);
  Append(std::string(refuse ? "refused|" : "message|") + stamp + "|" + hostExe + "|" + module + "|" + channel + "|" +
         text + "\n");
  return refuse ? 0x100 : 0x101;
}
