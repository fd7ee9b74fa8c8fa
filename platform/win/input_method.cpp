// The input method over the window system's text input.
#include "platform/win/input_method.h"

#include <SDL.h>

namespace win {
namespace {

bool g_open = false;

}  // namespace

bool InputMethodOpen() {
    return g_open;
}

void CloseInputMethodComposition() {
    if (!g_open) return;
    g_open = false;
    // The window system cannot switch the input method itself off; stopping
    // and restarting text input drops the composition, so the input method
    // opens again with the next composed key.
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0 || SDL_IsTextInputActive() == SDL_FALSE) return;
    SDL_StopTextInput();
    SDL_StartTextInput();
}

bool NoteComposition(bool composing) {
    const bool opened = composing && !g_open;
    g_open = composing;
    return opened;
}

void reset_input_method_for_testing() {
    g_open = false;
}

}  // namespace win
