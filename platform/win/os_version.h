// The system's version query, shaped after the extended version record. The
// stand-in reports Windows 10 of the NT family, the system the game targets.
#pragma once

#include "platform/win/types.h"

namespace win {

inline constexpr Dword kPlatformWin32Windows = 1;  // the Windows 9x family
inline constexpr Dword kPlatformWin32Nt = 2;

struct OsVersionInfoEx {
    Dword size = sizeof(OsVersionInfoEx);  // set by the caller, checked by the query
    Dword major_version = 0;
    Dword minor_version = 0;
    Dword build_number = 0;
    Dword platform_id = 0;
    wchar_t service_pack[128] = {};
    Word service_pack_major = 0;
    Word service_pack_minor = 0;
    Word suite_mask = 0;
    Byte product_type = 0;  // 1: workstation
};

// Fills `info`; fails (returns 0, last error kErrorInvalidParameter) when
// `info` is null or its size field is not sizeof(OsVersionInfoEx).
Bool GetVersionEx(OsVersionInfoEx* info);

}  // namespace win
