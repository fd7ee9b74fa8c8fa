// The executable's entry: the runtime's own start-up (the window system's
// event feed, the wiring of the subsystems), then WinMain.
#include <chrono>
#include <cstdio>
#include <string>

#include "app/main/startup_wiring.h"
#include "app/message_loop.h"
#include "core/log.h"
#include "core/random_engine.h"
#include "platform/text/gdiplus.h"
#include "platform/ui/toolkit_view.h"
#include "platform/win/sdl_event_feed.h"

int main(int argc, char** argv) {
    const auto process_start = std::chrono::steady_clock::now();
    // The font configuration and its caches are read while the window
    // system, the toolkit, the packs and the video system start; the text
    // layer's start-up waits for them.
    text::ReadFontConfigurationAhead();
    // The program-wide random engine takes its seed first, before any other
    // engine asks the seeding source for one.
    vessik::core::global_random_state();
    // Without a display the window system runs off-screen; a display that is
    // named but does not answer ends the program, which would otherwise run
    // where nobody sees it.
    if (!win::StartEventFeed()) {
        std::fprintf(
            stderr,
            "solvenk: the display named by DISPLAY or WAYLAND_DISPLAY could not be opened\n");
        text::Shutdown();
        return 1;
    }
    // Dialogs, message boxes and questions are GTK windows on an X11
    // display; without one they answer their default button.
    win::StartToolkitView();
    app::WireProgram(process_start);

    std::string command_line;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) command_line += ' ';
        command_line += argv[i];
    }
    const int result = WinMain(win::GetModuleHandle(), nullptr, command_line.data(), /*show=*/1);
    win::StopToolkitView();
    win::StopEventFeed();
    vessik::LOG::get_logstream().flush();
    return result;
}
