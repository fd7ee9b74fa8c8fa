// Per-thread last error code.
#include "platform/win/last_error.h"

#include <cerrno>

namespace win {
namespace {
// One value per thread, so a failure on one thread does not change the code another is about to
// read.
thread_local Dword t_last_error = kErrorSuccess;
}

// Reading does not clear the code; it stays until the thread's next SetLastError.
Dword GetLastError() {
    return t_last_error;
}

void SetLastError(Dword code) {
    t_last_error = code;
}

// Several errno values share one code, so the mapping cannot be reversed. An unlisted value
// becomes kErrorInvalidParameter, never success.
Dword ErrorFromErrno(int error_number) {
    switch (error_number) {
        case 0:
            return kErrorSuccess;
        case ENOENT:
            return kErrorFileNotFound;
        case ENOTDIR:
            return kErrorPathNotFound;
        case EACCES:
        case EPERM:
        case EROFS:
            return kErrorAccessDenied;
        case EBADF:
            return kErrorInvalidHandle;
        case ENOMEM:
            return kErrorNotEnoughMemory;
        case EEXIST:
            return kErrorAlreadyExists;
        case EINVAL:
            return kErrorInvalidParameter;
        case EBUSY:
            return kErrorSharingViolation;
        default:
            return kErrorInvalidParameter;
    }
}

}  // namespace win
