// Starting SDL's video and making OpenGL windows.
#include "platform/gpu/gl_video.h"

#include <dlfcn.h>
#include <link.h>

#include <cstring>

namespace gpu {
namespace {

// Keeps every driver library loaded so far in memory until the process ends:
// a driver unloaded with its context leaves the thread-local block it had in
// each thread's table, and the leak checker that walks those tables at exit
// then reads freed memory.
void PinDriverLibraries() {
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void*) {
            const char* name = info->dlpi_name;
            if (name != nullptr && *name != '\0' &&
                (std::strstr(name, "_dri") != nullptr || std::strstr(name, "gallium") != nullptr ||
                 std::strstr(name, "mesa") != nullptr || std::strstr(name, "LLVM") != nullptr))
                dlopen(name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
            return 0;
        },
        nullptr);
}

}  // namespace

// Started once and kept for the process: unloading the driver strands what
// it allocated.
bool StartVideoOnce(std::string* why) {
    static const std::string failure = [] {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
            return std::string("SDL video: ") + SDL_GetError();
        if (SDL_GL_LoadLibrary(nullptr) != 0)
            return std::string("OpenGL library: ") + SDL_GetError();
        return std::string();
    }();
    *why = failure;
    return failure.empty();
}

bool CreateGlWindow(int width, int height, SDL_Window** window, SDL_GLContext* context,
                    std::string* why) {
    if (!StartVideoOnce(why)) return false;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    *window = SDL_CreateWindow("solvenk", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width,
                               height, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!*window) {
        *why = std::string("window: ") + SDL_GetError();
        return false;
    }
    *context = SDL_GL_CreateContext(*window);
    if (!*context) {
        *why = std::string("OpenGL 3.3 core context: ") + SDL_GetError();
        SDL_DestroyWindow(*window);
        *window = nullptr;
        return false;
    }
    PinDriverLibraries();
    return true;
}

}  // namespace gpu
