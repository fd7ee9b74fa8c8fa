// The executable's entry: the runtime's own start-up (log file, the window
// system's event feed), then WinMain.
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "app/message_loop.h"
#include "core/log.h"
#include "core/product.h"
#include "platform/win/folders.h"
#include "platform/win/sdl_event_feed.h"

int main(int argc, char** argv) {
    std::error_code ignored;
    const std::filesystem::path log_path = win::ToHostPath(std::wstring_view(log_file_path()));
    std::filesystem::create_directories(log_path.parent_path(), ignored);
    std::filesystem::remove(log_path, ignored);
    log_printf("Product:         %s", product::kProductCode);
    log_wprintf(L"LogPath:         %s", log_file_path());

    // Without the window system the queue still runs on posts and timers.
    win::StartEventFeed();
    // Until the game's frame function is connected, a frame only waits 1 ms
    // so that idle frames do not keep a processor busy.
    app::set_frame_function(
        [](bool) { std::this_thread::sleep_for(std::chrono::milliseconds(1)); });

    std::string command_line;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) command_line += ' ';
        command_line += argv[i];
    }
    const int result = WinMain(win::GetModuleHandle(), nullptr, command_line.data(), /*show=*/1);
    win::StopEventFeed();
    vessik::LOG::get_logstream().flush();
    return result;
}
