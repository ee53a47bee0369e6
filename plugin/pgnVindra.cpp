#include "plugin/pgnVindra.h"

#include <cstring>
#include <exception>
#include <memory>
#include <string>

#include "base/Paths.h"
#include "base/TextList.h"
#include "engine/vdrEngine.h"
#include "plugin/vdrPGNCallback.h"
#include "support/uLog.h"
#include "support/uTranslatorStrings.h"
#include "support/uTranslatorWorks.h"
#include "ui/Application.h"

namespace vindra {
namespace {

std::string g_installInfoText;
std::unique_ptr<tVindraEngine> g_engine;
void* g_previousApplicationHandle = nullptr;

void WriteStatus(std::int32_t* status, std::int32_t value) {
  if (status) *status = value;
}

std::string CallText(const tPluginCallRec* rec) {
  if (!rec || rec->Length <= 9) return {};
  return std::string(rec->Text);
}

std::string FailureText(const char* where) {
  try {
    throw;
  } catch (const std::exception& e) {
    return std::string(where) + ": " + e.what();
  } catch (...) {
    return std::string(where) + ": unknown failure";
  }
}

}  // namespace

tVindraEngine* GlobalEngine() { return g_engine.get(); }

namespace pgnVindra {
void Initialize() { g_installInfoText.clear(); }
void Finalize() {
  g_installInfoText.clear();
  g_installInfoText.shrink_to_fit();
}
}  // namespace pgnVindra

}  // namespace vindra

using namespace vindra;

extern "C" const char* VDR_STDCALL PluginInstallInfo() {
  g_installInfoText.clear();
  TextList info;
  info.Add("Name=Reference");
  info.Add("DisplayName=" + MessageTable()[msgDisplayName]);
  g_installInfoText = info.CommaText();
  return g_installInfoText.c_str();
}

extern "C" ByteBool VDR_STDCALL PluginInit(void* hostWindow, tHostCallback callback, std::int32_t* status) {
  StartLog();
  try {
    LoadLanguage();
    g_previousApplicationHandle = ui::ApplicationHandle();
    ui::SetApplicationHandle(hostWindow);
    SetHostCallback(callback);
    g_engine.reset();
    g_engine = std::make_unique<tVindraEngine>(ChangeFileExt(OwnModulePath(), ".ini"));
    WriteStatus(status, pgnOK);
    return kTrue;
  } catch (...) {
    LogMessage(FailureText("PluginInit"));
    WriteStatus(status, pgnFailed);
    return kFalse;
  }
}

// The host expects PluginDone and PluginCall to return true. A failure inside a topic or the
// teardown must not unwind into the host: it is logged and reported as status 1.
extern "C" ByteBool VDR_STDCALL PluginDone(std::int32_t* status) {
  std::int32_t result = pgnOK;
  try {
    g_engine.reset();
  } catch (...) {
    LogMessage(FailureText("PluginDone"));
    result = pgnFailed;
  }
  ui::SetApplicationHandle(g_previousApplicationHandle);
  WriteStatus(status, result);
  StopLog();
  return kTrue;
}

extern "C" ByteBool VDR_STDCALL PluginCall(std::int32_t code, const tPluginCallRec* rec, std::int32_t* status) {
  std::int32_t result = pgnOK;
  try {
    if (g_engine) {
      std::string text = CallText(rec);
      if (code == pgnCallOpenAddress)
        g_engine->OpenAddress(text);
      else
        g_engine->ShowTopic(text);
    }
  } catch (...) {
    LogMessage(FailureText("PluginCall"));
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
