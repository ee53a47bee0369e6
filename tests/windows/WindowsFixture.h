#pragma once
// A plug-in in a fresh folder, loaded with its units, on the headless backend, with a host
// callback that records what it is sent and a description file the test writes.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/AnsiText.h"
#include "base/Paths.h"
#include "engine/vdrEngine.h"
#include "host/pgnTypes.h"
#include "host/vdrPGNCallback.h"
#include "plugin/vdrUnits.h"
#include "tests/common/FakeClock.h"
#include "tests/common/TempDir.h"
#include "ui/headless/Headless.h"
#include "windows/vdrMainWnd.h"

namespace vindra::test {

struct HostRecord {
  std::int32_t msg;
  std::uint32_t size;
  bool hasTarget;
  std::intptr_t handle;
};

inline std::vector<HostRecord>& HostLog() {
  static std::vector<HostRecord> log;
  return log;
}
// What the host answers to message 2: accepted with this handle, or declined when 0.
inline std::intptr_t& HostHookHandle() {
  static std::intptr_t handle = 77;
  return handle;
}

inline std::int32_t VDR_STDCALL RecordingHost(std::int32_t msg, void* rec, std::int32_t) {
  HostRecord r{msg, 0, false, 0};
  if (msg == 2 && rec) {
    auto* hook = static_cast<tKeyHookRec*>(rec);
    r.size = hook->Size;
    r.hasTarget = hook->Target != nullptr;
    r.handle = hook->Handle;
    if (hook->Proc && HostHookHandle() != 0) hook->Handle = HostHookHandle();
    HostLog().push_back(r);
    return hook->Proc ? (HostHookHandle() != 0 ? 0x101 : 0x100) : 1;
  }
  HostLog().push_back(r);
  return 0;
}

inline std::vector<std::int32_t> HostMessages() {
  std::vector<std::int32_t> m;
  for (const HostRecord& r : HostLog()) m.push_back(r.msg);
  return m;
}

class WindowsTest : public testing::Test {
 protected:
  void SetUp() override {
    LoadUnits();
    OverrideHostExecutablePath(dir.File("host.exe"));
    OverrideOwnModulePath(dir.File("Vindra.dll"));
    SetHostCallback(RecordingHost);
    HostLog().clear();
    HostHookHandle() = 77;
  }
  void TearDown() override {
    engine.reset();
    UnloadUnits();
    ClearPathOverrides();
  }
  // Writes the description file (UTF-8 here, code page 1251 on disk) and makes the engine.
  tVindraEngine& Start(const std::string& description) {
    dir.Write("Vindra.ini", Cp(description));
    engine = std::make_unique<tVindraEngine>(dir.File("Vindra.ini"));
    return *engine;
  }
  TMainVdrWindow& Window() { return *MainWindowOf(engine.get()); }
  std::string LogText() { return Slurp(dir.Path() + "Logs/2024_03_05/14_Vindra.dll.log"); }

  ui::HeadlessBackend backend;
  ui::ScopedBackend scopedBackend{backend};
  TempDir dir;
  FakeClock clock{{2024, 3, 5, 14, 0, 0, 0}};
  std::unique_ptr<tVindraEngine> engine;
};

}  // namespace vindra::test
