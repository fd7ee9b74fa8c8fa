// SDL's video and the OpenGL library, started once for the process, and the
// hidden windows with OpenGL 3.3 core contexts drawn into off-screen.
#pragma once

#include <SDL2/SDL.h>

#include <string>

namespace gpu {

// False with the reason when SDL's video or the OpenGL library cannot start.
bool StartVideoOnce(std::string* why);

// A hidden window of `width` x `height` and an OpenGL 3.3 core context,
// current on it. False with the reason (and nothing left made) on failure.
bool CreateGlWindow(int width, int height, SDL_Window** window, SDL_GLContext* context,
                    std::string* why);

}  // namespace gpu
