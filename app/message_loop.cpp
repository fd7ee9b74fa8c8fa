// The message loop and the entry point.
#include "app/message_loop.h"

#include "app/frame_function.h"
#include "app/loop_flags.h"
#include "app/startup.h"
#include "core/input_device.h"
#include "core/registry_values.h"
#include "platform/win/message_queue.h"
#include "platform/win/registry.h"

namespace app {
namespace {
frame_function_t g_frame;
win::Hinstance g_instance = nullptr;
void Frame(bool advance) {
    if (g_frame) {
        g_frame(advance);
    } else {
        RunFrame(advance);
    }
}

}  // namespace

void set_frame_function(frame_function_t frame) {
    g_frame = std::move(frame);
}

void run_one_frame(bool advance) {
    // Frames compute with doubles at 53-bit precision. On x86-64 doubles are
    // SSE arithmetic, always 53 bits, so there is no precision mode to switch
    // around the frame and restore afterwards.
    // The settings a frame writes reach the store file in one save at its end.
    const win::RegistryWriteBatch settings_batch;
    Frame(advance);
    if (loop_flags().frame_redo != 0) {
        loop_flags().frame_redo = 0;
        Frame(advance);
    }
}

int run_message_loop(win::Haccel accelerators) {
    win::Msg msg;
    for (;;) {
        // While running, an empty queue means an idle frame; while paused the
        // loop waits in GetMessage.
        if (loop_flags().pause == 0 && !win::PeekMessage(&msg, nullptr, 0, 0, win::kPmNoRemove)) {
            run_one_frame(true);
            continue;
        }
        const int got = win::GetMessage(&msg, nullptr, 0, 0);
        if (got == 0 || got == -1) return got;
        if (!win::TranslateAccelerator(msg.hwnd, accelerators, &msg)) {
            win::TranslateMessage(&msg);
            win::DispatchMessage(&msg);
        }
        if (vessik::core::input_device().take_input_changed()) run_one_frame(true);
    }
}

win::Hinstance program_instance() {
    return g_instance;
}

}  // namespace app

int app::run_main_loop() {
    const win::Haccel accelerators = win::LoadAccelerators(kMainAcceleratorsId);
    loop_flags().loop_running = 1;
    // A failing queue ends the loop like quit: it is still a normal end.
    run_message_loop(accelerators);
    write_registry_dword(0, L"main", "SafetyQuit");
    return 0;
}

int WinMain(win::Hinstance instance, win::Hinstance, char*, int) {
    app::g_instance = instance;
    // Without the program's steps there is nothing to start.
    app::startup_steps_i* steps = app::startup_steps();
    return steps != nullptr ? app::RunProgram(*steps) : 0;
}
