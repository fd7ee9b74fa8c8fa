// The clipboard through SDL.
#include "platform/ui/clipboard.h"

#include <SDL.h>

#include <string>

#include "platform/win/code_page.h"

namespace win {

bool SetClipboardUnicodeText(std::wstring_view text) {
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return false;
    const std::string utf8 = ToNarrow(kCodePageUtf8, text);
    return SDL_SetClipboardText(utf8.c_str()) == 0;
}

}  // namespace win
