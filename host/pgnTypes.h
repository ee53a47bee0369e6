#pragma once
// Types of the boundary between the host and the plug-in. All exports and callbacks are
// stdcall; on 32-bit Windows every argument is 32 bits wide, and in the 64-bit build the
// pointer-sized ones widen to 64 bits.
#include <cstddef>
#include <cstdint>

#include "base/Platform.h"

namespace vindra {

// Status codes written through the exports' status pointers.
enum : std::int32_t { pgnOK = 0, pgnFailed = 1, pgnSizeReturned = 3 };

// Call code of PluginCall that opens a web address; every other code shows a topic.
inline constexpr std::int32_t pgnCallOpenAddress = 100;

#pragma pack(push, 1)
// The record behind PluginCall's second argument: the text at offset 9 is read only when the
// length at offset 0 is greater than 9.
struct tPluginCallRec {
  std::uint32_t Length;
  std::uint8_t Reserved[5];
  char Text[1];
};
#pragma pack(pop)
static_assert(offsetof(tPluginCallRec, Text) == 9);

// The host's callback: message code, the message's record or null, and 0.
using tHostCallback = std::int32_t(VDR_STDCALL*)(std::int32_t msg, void* rec, std::int32_t reserved);

// The key-hook procedure handed to the host with message 2: a Windows message record and the
// registered target; true when the plug-in consumed the message.
using tKeyHookProc = std::int32_t(VDR_STDCALL*)(void* msg, void* target);

// Record of host message 2 (register and unregister a key hook).
struct tKeyHookRec {
  std::uint32_t Size;
  void* Target;
  tKeyHookProc Proc;
  std::intptr_t Handle;
};

}  // namespace vindra
