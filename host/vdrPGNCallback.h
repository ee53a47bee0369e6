#pragma once
// Holder of the host's callback: the plug-in's only way to reach the host.
#include <cstdint>

#include "host/pgnTypes.h"

namespace vindra {

tHostCallback HostCallback();
void SetHostCallback(tHostCallback callback);

// Calls the host's callback and returns its result; 0 without calling when none is stored.
std::int32_t CallHost(std::int32_t msg, void* rec, std::int32_t reserved);

namespace vdrPGNCallback {
void Initialize();
void Finalize();
}  // namespace vdrPGNCallback

}  // namespace vindra
