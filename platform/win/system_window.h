// The window system's window behind a program window: created for drawing
// with OpenGL, its events delivered to the program window and its show state,
// title and rectangle mirrored from it.
#pragma once

#include <cstdint>

#include "platform/win/window.h"

namespace win {

// Creates a hidden window of the size (title in code page 932) for `window`
// and binds its events and display state to it. Returns the window system's
// id, or 0 without a window system (the program window then lives in process
// only).
std::uint32_t CreateSystemWindow(Hwnd window, const char* title, int width, int height);

// The window system's window of the id, as the device layer takes it (an
// opaque pointer); null for 0 or an unknown id.
void* SystemWindowHandle(std::uint32_t id);

// Unbinds and destroys the window.
void DestroySystemWindow(std::uint32_t id);

}  // namespace win
