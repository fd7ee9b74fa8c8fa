// Display DPI through SDL's video subsystem, started for the query when it
// is not running.
#include "platform/sysinfo/display_dpi.h"

#include <SDL.h>

#include <cmath>

namespace sysinfo {

// Asks SDL for a display's DPI and converts between display indexes and opaque monitor handles.
// The video subsystem is shut down again only if this query started it, so a caller's running
// video is left alone. On failure the outputs stay untouched.
bool DisplayDpi(int index, std::uint32_t* x, std::uint32_t* y) {
    const bool started_here = SDL_WasInit(SDL_INIT_VIDEO) == 0;
    if (started_here && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
    float horizontal = 0.0f;
    float vertical = 0.0f;
    const bool known = index >= 0 && index < SDL_GetNumVideoDisplays() &&
                       SDL_GetDisplayDPI(index, nullptr, &horizontal, &vertical) == 0 &&
                       horizontal > 0.0f && vertical > 0.0f;
    if (started_here) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    if (!known) return false;
    *x = static_cast<std::uint32_t>(std::lround(horizontal));
    *y = static_cast<std::uint32_t>(std::lround(vertical));
    return true;
}

}  // namespace sysinfo

namespace win {

Hmonitor MonitorFromDisplayIndex(int index) {
    // The handle is the index plus one, so display 0 becomes 1 and stays distinct from null.
    return index < 0 ? nullptr : reinterpret_cast<Hmonitor>(static_cast<std::uintptr_t>(index) + 1);
}

int DisplayIndexOfMonitor(Hmonitor monitor) {
    return monitor == nullptr ? -1
                              : static_cast<int>(reinterpret_cast<std::uintptr_t>(monitor) - 1);
}

}  // namespace win
