#include "plugin/pgnVindra.h"

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "base/Failure.h"
#include "base/Paths.h"
#include "base/TextList.h"
#include "engine/vdrEngine.h"
#include "host/vdrPGNCallback.h"
#include "support/uLog.h"
#include "support/uTranslatorStrings.h"
#include "support/uTranslatorWorks.h"
#include "ui/Application.h"
#include "ui/Backend.h"
#ifdef _WIN32
#include "ui/win32/Win32Backend.h"
#else
#include "ui/headless/Headless.h"
#endif

namespace vindra {
namespace {

// The unit's state lives in a function-local static that the unit's initialisation creates,
// so it outlives the unit's finalisation whatever order the runtime tears statics down in.
struct ExportState {
  std::string installInfoText;
  // The windows' backend, made at the first PluginInit and released when the library
  // unloads, after the last window (windows left by a host without PluginDone go at unload).
  std::unique_ptr<ui::Backend> backend;
  std::unique_ptr<tVindraEngine> engine;
  void* previousApplicationHandle = nullptr;
  // The thread that called PluginInit, which owns the windows: the engine goes there.
  std::thread::id windowsThread;
  // Calls of the exports now running on the windows' thread, and an end of the engine put
  // off until the outermost of them returns.
  int callDepth = 0;
  bool endPutOff = false;
};

ExportState& State() {
  static ExportState state;
  return state;
}

void WriteStatus(std::int32_t* status, std::int32_t value) {
  if (status) *status = value;
}

std::string CallText(const tPluginCallRec* rec) {
  if (!rec || rec->Length <= 9) return {};
  return std::string(rec->Text);
}

// The host's PluginDone on the windows' thread: the engine, its windows and the log go.
std::int32_t EndEngine() {
  std::int32_t result = pgnOK;
  try {
    State().engine.reset();
  } catch (...) {
    LogMessage("PluginDone: " + CurrentFailureMessage());
    result = pgnFailed;
  }
  ui::SetApplicationHandle(State().previousApplicationHandle);
  StopLog();
  return result;
}

// An export running on the windows' thread: an end of the engine that arrives meanwhile (from
// a PluginDone on another thread, through a window message its work lets run) waits for it.
class tExportCall {
 public:
  tExportCall() : counted_(std::this_thread::get_id() == State().windowsThread) {
    if (counted_) ++State().callDepth;
  }
  ~tExportCall() {
    if (!counted_ || --State().callDepth > 0 || !State().endPutOff) return;
    State().endPutOff = false;
    EndEngine();
  }
  tExportCall(const tExportCall&) = delete;
  tExportCall& operator=(const tExportCall&) = delete;

 private:
  bool counted_;
};

// A PluginDone from a thread that does not own the windows: windows are destroyed only on
// their own thread, so the end goes there as posted work, and this thread waits for it a
// while. When the windows' thread runs no messages in that time, the end stays queued and
// happens when it does.
std::int32_t EndEngineFromAnotherThread() {
  struct tSignal {
    std::mutex mutex;
    std::condition_variable changed;
    bool done = false;
    std::int32_t result = pgnOK;
  };
  auto signal = std::make_shared<tSignal>();
  const bool posted = ui::PostToBackend([signal] {
    std::int32_t result = pgnOK;
    if (State().callDepth > 0) State().endPutOff = true;
    else result = EndEngine();
    std::lock_guard lock(signal->mutex);
    signal->done = true;
    signal->result = result;
    signal->changed.notify_all();
  });
  if (!posted) return EndEngine();  // no backend, so no windows either
  std::unique_lock lock(signal->mutex);
  if (!signal->changed.wait_for(lock, std::chrono::seconds(10), [&] { return signal->done; })) return pgnFailed;
  return signal->result;
}

void EnsureBackend() {
  if (ui::HasBackend()) return;  // a test program brings its own
#ifdef _WIN32
  State().backend = std::make_unique<ui::win32::Win32Backend>();
#else
  State().backend = std::make_unique<ui::HeadlessBackend>();
#endif
  ui::SetBackend(State().backend.get());
}

}  // namespace

tVindraEngine* GlobalEngine() { return State().engine.get(); }

namespace pgnVindra {
void Initialize() { State().installInfoText.clear(); }
void Finalize() {
  State().installInfoText.clear();
  State().installInfoText.shrink_to_fit();
  State().engine.reset();  // a host that never called PluginDone: its windows are gone already
  if (State().backend) {
    ui::SetBackend(nullptr);
    State().backend.reset();
  }
}
}  // namespace pgnVindra

}  // namespace vindra

using namespace vindra;

extern "C" const char* VDR_STDCALL PluginInstallInfo() {
  State().installInfoText.clear();
  TextList info;
  info.Add("Name=Reference");
  info.Add("DisplayName=" + MessageTable()[msgDisplayName]);
  State().installInfoText = info.CommaText();
  return State().installInfoText.c_str();
}

extern "C" ByteBool VDR_STDCALL PluginInit(void* hostWindow, tHostCallback callback, std::int32_t* status) {
  StartLog();
  try {
    LoadLanguage();
    EnsureBackend();
    State().previousApplicationHandle = ui::ApplicationHandle();
    State().windowsThread = std::this_thread::get_id();
    ui::SetApplicationHandle(hostWindow);
    SetHostCallback(callback);
    State().engine.reset();
    State().engine = std::make_unique<tVindraEngine>(ChangeFileExt(OwnModulePath(), ".ini"));
    WriteStatus(status, pgnOK);
    return kTrue;
  } catch (...) {
    LogMessage("PluginInit: " + CurrentFailureMessage());
    WriteStatus(status, pgnFailed);
    return kFalse;
  }
}

// The host expects PluginDone and PluginCall to return true. A failure inside a topic or the
// teardown must not unwind into the host: it is logged and reported as status 1.
extern "C" ByteBool VDR_STDCALL PluginDone(std::int32_t* status) {
  const bool elsewhere = State().engine && std::this_thread::get_id() != State().windowsThread;
  WriteStatus(status, elsewhere ? EndEngineFromAnotherThread() : EndEngine());
  return kTrue;
}

extern "C" ByteBool VDR_STDCALL PluginCall(std::int32_t code, const tPluginCallRec* rec, std::int32_t* status) {
  tExportCall call;
  std::int32_t result = pgnOK;
  try {
    if (State().engine) {
      std::string text = CallText(rec);
      if (code == pgnCallOpenAddress)
        State().engine->OpenAddress(text);
      else
        State().engine->ShowTopic(text);
    }
  } catch (...) {
    LogMessage("PluginCall: " + CurrentFailureMessage());
    result = pgnFailed;
  }
  WriteStatus(status, result);
  return kTrue;
}

extern "C" ByteBool VDR_STDCALL PluginErrorDescr(std::int32_t, char* buffer, std::int32_t* size,
                                                 std::int32_t* status) {
  const std::string description;  // the plug-in keeps no error text
  WriteStatus(status, pgnSizeReturned);
  if (!size) {
    WriteStatus(status, pgnFailed);
    return kFalse;
  }
  if (buffer) {
    size_t room = *size > 0 ? static_cast<size_t>(*size) : 0;
    size_t n = description.size() < room ? description.size() : room;
    std::memcpy(buffer, description.data(), n);
    buffer[n] = '\0';
    WriteStatus(status, pgnOK);
  }
  *size = static_cast<std::int32_t>(description.size() + 1);
  return kTrue;
}
