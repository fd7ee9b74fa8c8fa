// Critical sections shaped after the system's: re-entrant locks that the
// owning thread may enter again, once per leave. Usable with std::lock_guard.
#pragma once

#include <mutex>

#include "platform/win/types.h"

namespace win {

class CriticalSection {
public:
    CriticalSection() = default;
    CriticalSection(const CriticalSection&) = delete;
    CriticalSection& operator=(const CriticalSection&) = delete;

    void lock() { mutex_.lock(); }
    void unlock() { mutex_.unlock(); }
    bool try_lock() { return mutex_.try_lock(); }

private:
    std::recursive_mutex mutex_;
};

inline void EnterCriticalSection(CriticalSection* section) {
    section->lock();
}
inline void LeaveCriticalSection(CriticalSection* section) {
    section->unlock();
}
// Non-zero when the section was entered without waiting.
inline Bool TryEnterCriticalSection(CriticalSection* section) {
    return section->try_lock() ? 1 : 0;
}

}  // namespace win
