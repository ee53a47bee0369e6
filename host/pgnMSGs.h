#pragma once
// Codes of the messages the plug-in sends to the host through its callback.
#include <cstdint>

namespace vindra {

inline constexpr std::int32_t pgnMsgKeyHook = 2;        // record tKeyHookRec; result: accepted
inline constexpr std::int32_t pgnMsgWindowShown = 3;    // no record; before the host's windows are disabled
inline constexpr std::int32_t pgnMsgWindowHidden = 4;   // no record; after they are enabled again

}  // namespace vindra
