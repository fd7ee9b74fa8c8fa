// The version record of the stand-in system.
#include "platform/win/os_version.h"

#include "platform/win/last_error.h"

namespace win {

// Fills the caller's record with fixed version values once its size field matches the one layout
// accepted here; a refused record is left untouched, with the last error set.
Bool GetVersionEx(OsVersionInfoEx* info) {
    if (info == nullptr || info->size != sizeof(OsVersionInfoEx)) {
        SetLastError(kErrorInvalidParameter);
        return 0;
    }
    *info = OsVersionInfoEx{};
    info->major_version = 10;
    info->minor_version = 0;
    info->build_number = 19045;
    info->platform_id = kPlatformWin32Nt;
    info->product_type = 1;
    return 1;
}

}  // namespace win
