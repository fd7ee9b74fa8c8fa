// The window system's windows over SDL.
#include "platform/win/system_window.h"

#include <SDL.h>

#include "platform/win/code_page.h"
#include "platform/win/sdl_event_feed.h"
#include "platform/win/window_display.h"

namespace win {

// Ties an SDL window to a program window in both directions: the id leads events to the handle,
// and the handle leads display state to the id. Creation returns 0 with nothing bound when SDL
// video is not initialised or SDL makes no window.
std::uint32_t CreateSystemWindow(Hwnd window, const char* title, int width, int height) {
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return 0;
    const std::string utf8 = ToNarrow(kCodePageUtf8, ToWide(kCodePageShiftJis, title));
    SDL_Window* created =
        SDL_CreateWindow(utf8.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width,
                         height, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (created == nullptr) return 0;
    const std::uint32_t id = SDL_GetWindowID(created);
    BindEventWindow(id, window);
    BindWindowDisplay(window, id);
    return id;
}

void* SystemWindowHandle(std::uint32_t id) {
    return id != 0 ? SDL_GetWindowFromID(id) : nullptr;
}

void DestroySystemWindow(std::uint32_t id) {
    SDL_Window* window = id != 0 ? SDL_GetWindowFromID(id) : nullptr;
    if (window == nullptr) return;
    // The program window is found through the event binding, so its display goes back to id 0
    // before that binding is cleared.
    if (Hwnd bound = EventWindow(id)) BindWindowDisplay(bound, 0);
    BindEventWindow(id, nullptr);
    SDL_DestroyWindow(window);
}

}  // namespace win
