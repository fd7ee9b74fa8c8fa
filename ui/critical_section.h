// The menu library's one lock and the serial numbers of its objects. The
// lock is recursive: registry walks call back into widgets, whose own
// operations take it again.
#pragma once

#include <cstdint>
#include <mutex>

namespace menu2 {

// Guards the widget and advancable registries; created on first use.
std::recursive_mutex& GetCriticalSection();

// A new object's serial (1 for the first object alive). Every widget and
// appearance takes one at construction.
std::uint32_t AcquireObjectSerial();
// An object's end: when the last one goes, serials restart at 1.
void ReleaseObjectSerial();
// Objects alive now.
std::uint32_t LiveObjectCount();

}  // namespace menu2
