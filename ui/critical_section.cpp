/*
 * Counts live objects and hands out serial numbers under one recursive lock. Count and serial
 * change together, so the numbering restarts once the count is back at zero.
 */
#include "ui/critical_section.h"

namespace menu2 {
namespace {

std::uint32_t g_live_objects = 0;
std::uint32_t g_serial = 0;

// The lock exists before any thread can race for it.
[[maybe_unused]] const bool g_lock_created = (GetCriticalSection(), true);

}  // namespace

std::recursive_mutex& GetCriticalSection() {
    static std::recursive_mutex lock;
    return lock;
}

std::uint32_t AcquireObjectSerial() {
    std::lock_guard lock(GetCriticalSection());
    ++g_live_objects;
    return ++g_serial;
}

void ReleaseObjectSerial() {
    std::lock_guard lock(GetCriticalSection());
    // The first test keeps a surplus release from wrapping the unsigned count.
    if (g_live_objects > 0 && --g_live_objects == 0) g_serial = 0;
}

std::uint32_t LiveObjectCount() {
    std::lock_guard lock(GetCriticalSection());
    return g_live_objects;
}

}  // namespace menu2
