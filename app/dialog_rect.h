// Rectangles of the compiled-in dialog templates.
#pragma once

#include "platform/win/window_display.h"

namespace app {

// A rectangle from position and size in dialog units.
constexpr win::Rect DialogRect(int x, int y, int width, int height) {
    return {x, y, x + width, y + height};
}

}  // namespace app
