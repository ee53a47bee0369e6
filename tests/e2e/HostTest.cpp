// A host program for the 64-bit DLL: loads it from a folder of its own, beside its description
// and language files, and drives it through the five exports as the desktop host does.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "base/AnsiText.h"
#include "tests/common/TempDir.h"

namespace {
namespace fs = std::filesystem;
using vindra::test::Slurp;
using vindra::test::TempDir;

using InstallInfoFn = const char*(__stdcall*)();
using HostCallbackFn = std::int32_t(__stdcall*)(std::int32_t, void*, std::int32_t);
using InitFn = std::uint8_t(__stdcall*)(void*, HostCallbackFn, std::int32_t*);
using DoneFn = std::uint8_t(__stdcall*)(std::int32_t*);
using CallFn = std::uint8_t(__stdcall*)(std::int32_t, const void*, std::int32_t*);
using ErrorDescrFn = std::uint8_t(__stdcall*)(std::int32_t, char*, std::int32_t*, std::int32_t*);

std::string HostPath() {
  wchar_t buffer[MAX_PATH];
  DWORD n = GetModuleFileNameW(nullptr, buffer, MAX_PATH);
  return fs::path(std::wstring(buffer, n)).string();
}

std::wstring Wide(const std::string& s) { return fs::path(s).wstring(); }

class Plugin {
 public:
  explicit Plugin(const std::string& path) : module_(LoadLibraryW(Wide(path).c_str())) {}
  ~Plugin() {
    if (module_) FreeLibrary(module_);
  }
  explicit operator bool() const { return module_ != nullptr; }
  template <class F>
  F Get(const char* name) const {
    return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module_, name)));
  }

 private:
  HMODULE module_;
};

std::vector<char> CallRecord(const std::string& text, std::uint32_t length) {
  std::vector<char> rec(9 + text.size() + 1, '\0');
  std::memcpy(rec.data(), &length, 4);
  std::memcpy(rec.data() + 9, text.c_str(), text.size() + 1);
  return rec;
}

std::int32_t g_callbackCalls = 0;
std::int32_t __stdcall CountingHost(std::int32_t, void*, std::int32_t) { return ++g_callbackCalls; }

// The plug-in's folder: the DLL, its description file and (when given) its language file.
class HostTest : public testing::Test {
 protected:
  void SetUp() override {
    dll = folder.File("Vindra.dll");
    fs::copy_file(VINDRA_DLL, dll);
    folder.Write("Vindra.ini", "[Codes.dsc]\r\nBaseType=Nothing\r\n[Form]\r\nTop=1\r\n");
  }
  TempDir folder;
  std::string dll;
};

TEST_F(HostTest, RegistrationTextIsCodePage1251) {
  Plugin plugin(dll);
  ASSERT_TRUE(plugin);
  std::string text = plugin.Get<InstallInfoFn>("PluginInstallInfo")();
  EXPECT_EQ(text, "Name=Reference,DisplayName=\xC2\xE8\xED\xE4\xF0\xE0");
}

TEST_F(HostTest, ErrorDescriptionProtocol) {
  Plugin plugin(dll);
  auto describe = plugin.Get<ErrorDescrFn>("PluginErrorDescr");
  std::int32_t size = 0, status = -1;
  EXPECT_EQ(describe(0, nullptr, &size, &status), 1);
  EXPECT_EQ(status, 3);
  EXPECT_EQ(size, 1);
  char buffer[2] = {'x', 'x'};
  size = 0;
  EXPECT_EQ(describe(0, buffer, &size, &status), 1);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(buffer[0], '\0');
  EXPECT_EQ(describe(0, buffer, nullptr, &status), 0);
  EXPECT_EQ(status, 1);
}

TEST_F(HostTest, InitCallAndDoneWithAndWithoutCallback) {
  for (HostCallbackFn callback : {HostCallbackFn{CountingHost}, HostCallbackFn{nullptr}}) {
    Plugin plugin(dll);
    ASSERT_TRUE(plugin);
    std::int32_t status = -1;
    // Before PluginInit a call does nothing and succeeds.
    auto rec = CallRecord("Codes.dsc", 20);
    EXPECT_EQ(plugin.Get<CallFn>("PluginCall")(0, rec.data(), &status), 1);
    EXPECT_EQ(status, 0);
    ASSERT_EQ(plugin.Get<InitFn>("PluginInit")(GetDesktopWindow(), callback, &status), 1);
    EXPECT_EQ(status, 0);
    for (const auto& r : {CallRecord("", 9), CallRecord("x", 9), CallRecord("", 10), CallRecord("Codes.dsc", 20)}) {
      status = -1;
      EXPECT_EQ(plugin.Get<CallFn>("PluginCall")(0, r.data(), &status), 1);
      EXPECT_EQ(status, 0);
    }
    EXPECT_EQ(plugin.Get<CallFn>("PluginCall")(0, nullptr, nullptr), 1);
    EXPECT_EQ(plugin.Get<CallFn>("PluginCall")(100, CallRecord("about:blank", 21).data(), &status), 1);
    status = -1;
    EXPECT_EQ(plugin.Get<DoneFn>("PluginDone")(&status), 1);
    EXPECT_EQ(status, 0);
  }
  // The menu and the address showed the window: its position was saved, the rest kept.
  EXPECT_EQ(Slurp(folder.File("Vindra.ini")).rfind("[Codes.dsc]\r\nBaseType=Nothing\r\n[Form]\r\nTop=1\r\nLeft=", 0), 0u);
}

// This hour's log beside the host, however the hour turned while the test ran.
std::string HostLogSince(const SYSTEMTIME& before) {
  const std::string hostDir = fs::path(HostPath()).parent_path().string() + "\\";
  SYSTEMTIME after;
  GetLocalTime(&after);
  std::string logs;
  for (const SYSTEMTIME& t : {before, after}) {
    char name[64];
    std::snprintf(name, sizeof name, "Logs\\%04d_%02d_%02d\\%02d_Vindra.dll.log", t.wYear, t.wMonth, t.wDay, t.wHour);
    logs += Slurp(hostDir + name);
    if (before.wHour == after.wHour) break;
  }
  return logs;
}

TEST_F(HostTest, AReadOnlyDescriptionFileIsNotWrittenBack) {
  const std::string ini = folder.File("Vindra.ini");
  const std::string before = Slurp(ini);
  ASSERT_TRUE(SetFileAttributesW(Wide(ini).c_str(), FILE_ATTRIBUTE_READONLY));
  SYSTEMTIME start;
  GetLocalTime(&start);
  {
    Plugin plugin(dll);
    std::int32_t status = -1;
    ASSERT_EQ(plugin.Get<InitFn>("PluginInit")(GetDesktopWindow(), nullptr, &status), 1);
    EXPECT_EQ(plugin.Get<CallFn>("PluginCall")(100, CallRecord("about:blank", 21).data(), &status), 1);
    EXPECT_EQ(plugin.Get<DoneFn>("PluginDone")(&status), 1);  // the window goes and would save its position
  }
  EXPECT_EQ(Slurp(ini), before);
  EXPECT_EQ(GetFileAttributesW(Wide(ini).c_str()) & FILE_ATTRIBUTE_READONLY, DWORD{FILE_ATTRIBUTE_READONLY});
  const std::string log = HostLogSince(start);
  const size_t record = log.find("The window position cannot be saved: ");
  ASSERT_NE(record, std::string::npos) << log;
  EXPECT_NE(log.find("Vindra.ini is read-only", record), std::string::npos) << log;
  SetFileAttributesW(Wide(ini).c_str(), FILE_ATTRIBUTE_NORMAL);
}

// The host's own settings name a log server; its client library lies beside the host.
TEST_F(HostTest, LogServerBesideTheHostAndLogFilesOtherwise) {
  const std::string host = HostPath();
  const std::string hostDir = fs::path(host).parent_path().string() + "\\";
  const std::string hostIni = fs::path(host).replace_extension(".ini").string();
  const std::string server = folder.File("server.txt");
  fs::copy_file(LOGCLIENT_DLL, hostDir + "LogClient.dll", fs::copy_options::overwrite_existing);
  std::ofstream(hostIni, std::ios::binary) << "[Debug]\r\nVindra.dll=" << server << "\r\n";

  // A language file that another program holds open without sharing cannot be read: init fails
  // and says so in the log.
  std::string lng = folder.Write("Vindra.lng", "[Messages]\r\n");
  HANDLE locked = CreateFileW(Wide(lng).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(locked, INVALID_HANDLE_VALUE);
  {
    Plugin plugin(dll);
    std::int32_t status = -1;
    EXPECT_EQ(plugin.Get<InitFn>("PluginInit")(nullptr, nullptr, &status), 0);
    EXPECT_EQ(status, 1);
    plugin.Get<DoneFn>("PluginDone")(nullptr);
  }
  CloseHandle(locked);
  fs::remove(hostIni);
  std::string records = Slurp(server);
  EXPECT_NE(records.find("init|" + server + "|500"), std::string::npos) << records;
  EXPECT_NE(records.find("|e2e_host_tests.exe|Vindra.dll||PluginInit: cannot open"), std::string::npos) << records;
  EXPECT_NE(records.find("finalize"), std::string::npos);

  // Without the setting the same record goes to this hour's file beside the host.
  SYSTEMTIME before;
  GetLocalTime(&before);
  locked = CreateFileW(Wide(lng).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  {
    Plugin plugin(dll);
    plugin.Get<InitFn>("PluginInit")(nullptr, nullptr, nullptr);
    plugin.Get<DoneFn>("PluginDone")(nullptr);
  }
  CloseHandle(locked);
  EXPECT_NE(HostLogSince(before).find("PluginInit: cannot open"), std::string::npos);
  fs::remove_all(hostDir + "Logs");
  fs::remove(hostDir + "LogClient.dll");
}

}  // namespace
