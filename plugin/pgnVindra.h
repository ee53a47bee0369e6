#pragma once
// The five exports the host calls. Their names, arguments and stdcall convention are the
// host's contract; Vindra.def exports them undecorated.
#include <cstdint>

#include "base/Platform.h"
#include "host/pgnTypes.h"

namespace vindra {
class tVindraEngine;
// The engine PluginInit created, or null.
tVindraEngine* GlobalEngine();

namespace pgnVindra {
void Initialize();
void Finalize();
}  // namespace pgnVindra
}  // namespace vindra

extern "C" {
const char* VDR_STDCALL PluginInstallInfo();
vindra::ByteBool VDR_STDCALL PluginInit(void* hostWindow, vindra::tHostCallback callback, std::int32_t* status);
vindra::ByteBool VDR_STDCALL PluginDone(std::int32_t* status);
vindra::ByteBool VDR_STDCALL PluginCall(std::int32_t code, const vindra::tPluginCallRec* rec, std::int32_t* status);
vindra::ByteBool VDR_STDCALL PluginErrorDescr(std::int32_t code, char* buffer, std::int32_t* size,
                                              std::int32_t* status);
}
