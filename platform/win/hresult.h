// Result codes of the COM-shaped stand-ins (device, sound, input). The
// numbers are Windows' own: the log prints them and the result-text table
// names them.
#pragma once

#include "platform/win/types.h"

namespace win {

inline constexpr Hresult kSOk = 0;
inline constexpr Hresult kSFalse = 1;
inline constexpr Hresult kENotImpl = static_cast<Hresult>(0x80004001);
inline constexpr Hresult kENoInterface = static_cast<Hresult>(0x80004002);
inline constexpr Hresult kEPointer = static_cast<Hresult>(0x80004003);
inline constexpr Hresult kEAbort = static_cast<Hresult>(0x80004004);
inline constexpr Hresult kEFail = static_cast<Hresult>(0x80004005);
inline constexpr Hresult kEAccessDenied = static_cast<Hresult>(0x80070005);
inline constexpr Hresult kEHandle = static_cast<Hresult>(0x80070006);
inline constexpr Hresult kEOutOfMemory = static_cast<Hresult>(0x8007000E);
inline constexpr Hresult kEInvalidArg = static_cast<Hresult>(0x80070057);

constexpr bool Succeeded(Hresult result) {
    return result >= 0;
}
constexpr bool Failed(Hresult result) {
    return result < 0;
}
// A system error code as a result of facility Win32; 0 stays success.
constexpr Hresult HresultFromWin32(std::uint32_t code) {
    return code == 0 ? kSOk : static_cast<Hresult>((code & 0xFFFF) | 0x80070000u);
}

}  // namespace win
