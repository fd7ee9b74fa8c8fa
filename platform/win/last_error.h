// The calling thread's last error code, as the file, registry and conversion
// stand-ins set it. The numbers are Windows' own, since the log prints them.
#pragma once

#include "platform/win/types.h"

namespace win {

inline constexpr Dword kErrorSuccess = 0;
inline constexpr Dword kErrorFileNotFound = 2;
inline constexpr Dword kErrorPathNotFound = 3;
inline constexpr Dword kErrorTooManyOpenFiles = 4;
inline constexpr Dword kErrorAccessDenied = 5;
inline constexpr Dword kErrorInvalidHandle = 6;
inline constexpr Dword kErrorNotEnoughMemory = 8;
inline constexpr Dword kErrorBadFormat = 11;
inline constexpr Dword kErrorBadArguments = 160;
inline constexpr Dword kErrorSharingViolation = 32;
inline constexpr Dword kErrorLockViolation = 33;
inline constexpr Dword kErrorHandleEof = 38;
inline constexpr Dword kErrorFileExists = 80;
inline constexpr Dword kErrorInvalidParameter = 87;
inline constexpr Dword kErrorInsufficientBuffer = 122;
inline constexpr Dword kErrorAlreadyExists = 183;
inline constexpr Dword kErrorMoreData = 234;
inline constexpr Dword kErrorNoUnicodeTranslation = 1113;
inline constexpr Dword kErrorUserMappedFile = 1224;

Dword GetLastError();
void SetLastError(Dword code);

// Maps an errno value to the closest Windows error code.
Dword ErrorFromErrno(int error_number);

}  // namespace win
