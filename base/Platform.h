#pragma once
// Calling convention and Boolean of the binary interfaces the system shares with other
// modules (the host, the log-server client): stdcall on 32-bit Windows, one-byte Booleans.
#include <cstdint>

#if defined(_WIN32)
#define VDR_STDCALL __stdcall
#else
#define VDR_STDCALL
#endif

namespace vindra {
using ByteBool = std::uint8_t;
inline constexpr ByteBool kTrue = 1;
inline constexpr ByteBool kFalse = 0;
}  // namespace vindra
