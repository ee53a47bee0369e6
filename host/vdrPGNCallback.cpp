/*
 * Keeps one process-wide callback pointer, which PluginInit stores and CallHost calls through,
 * passing the record on untouched.
 */
#include "host/vdrPGNCallback.h"

namespace vindra {
namespace {
tHostCallback g_hostCallback = nullptr;
}

tHostCallback HostCallback() { return g_hostCallback; }
void SetHostCallback(tHostCallback callback) { g_hostCallback = callback; }

std::int32_t CallHost(std::int32_t msg, void* rec, std::int32_t reserved) {
  return g_hostCallback ? g_hostCallback(msg, rec, reserved) : 0;
}

namespace vdrPGNCallback {
void Initialize() { g_hostCallback = nullptr; }
// From here on CallHost returns 0 until a callback is stored again.
void Finalize() { g_hostCallback = nullptr; }
}  // namespace vdrPGNCallback

}  // namespace vindra
