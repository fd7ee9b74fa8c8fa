// The bare SDL + OpenGL program that the start-up benchmark runs beside the
// game: a hidden 1280 x 720 window with an OpenGL 3.3 core context and the
// minimal quad shader, its first frame presented and reported on standard
// error in the game's words, then empty frames at about 60 per second until
// the run time (seconds, argument 1, default 0) is over.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "platform/gpu/gl_baseline.h"

int main(int argc, char** argv) {
    const auto start = std::chrono::steady_clock::now();
    std::string why;
    const std::unique_ptr<gpu::BareGlQuads> quads =
        gpu::BareGlQuads::Create(/*width=*/1280, /*height=*/720, &why);
    if (quads == nullptr) {
        std::fprintf(stderr, "bare_gl_first_frame: %s\n", why.c_str());
        return 1;
    }
    quads->DrawFrame(/*count=*/0, /*size=*/32);
    const std::chrono::duration<double, std::milli> first =
        std::chrono::steady_clock::now() - start;
    std::fprintf(stderr, "first frame presented after %.1f ms\n", first.count());

    const double run_seconds = argc > 1 ? std::atof(argv[1]) : 0.0;
    while (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() <
           run_seconds) {
        std::this_thread::sleep_for(std::chrono::milliseconds(16));
        quads->DrawFrame(/*count=*/0, /*size=*/32);
    }
    return 0;
}
