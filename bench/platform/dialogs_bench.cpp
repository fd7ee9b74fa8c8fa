// Cost of the dialogs: the about dialog opened and closed by the model alone
// (no display: it answers its default button) and with its GTK window, and
// the GTK pump the message queue runs on every wait, idle and with a dialog
// open, and with the game's window held under the menu bar (which looks at
// the keyboard focus on every pump). The GTK figures need an X display
// (DISPLAY); without one they are skipped.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

#include "app/about_dialog.h"
#include "app/dialog_resources.h"
#include "platform/ui/dialog.h"
#include "platform/ui/dialog_input.h"
#include "platform/ui/toolkit_view.h"
#include "platform/win/message_queue.h"
#include "platform/win/sdl_event_feed.h"
#include "platform/win/system_window.h"
#include "platform/win/window_display.h"

namespace {

// Each poll presses the topmost dialog's OK button when asked to; the window
// system is started as the program starts it, so that the dialogs' queries
// (the monitor's DPI) find it running.
class PressingSource : public win::EventSource {
public:
    bool press = false;
    void Poll() override {
        if (!press) return;
        win::Hwnd dialog = nullptr;
        for (win::Hwnd window : win::ModelWindows())
            if (win::IsDialog(window)) dialog = window;
        if (dialog != nullptr) win::UserClick(win::GetDlgItem(dialog, win::kIdOkButton));
    }
    bool Wait(std::optional<std::chrono::milliseconds>) override { return true; }
    void Wake() override {}
};

std::shared_ptr<PressingSource> StartView(benchmark::State& state) {
    win::reset_message_queue_for_testing();
    win::StartEventFeed();
    auto source = std::make_shared<PressingSource>();
    win::SetEventSource(source);
    if (std::getenv("DISPLAY") == nullptr || !win::StartToolkitView()) {
        state.SkipWithError("no X display for GTK");
        win::StopEventFeed();
        return nullptr;
    }
    return source;
}

void StopView() {
    win::StopToolkitView();
    win::StopEventFeed();
    win::reset_dialogs_for_testing();
    win::reset_message_queue_for_testing();
}

void BM_AboutDialogModelOnly(benchmark::State& state) {
    win::reset_dialogs_for_testing();
    win::StartEventFeed();
    for (auto _ : state) benchmark::DoNotOptimize(app::AboutDialog(nullptr));
    win::StopEventFeed();
}
BENCHMARK(BM_AboutDialogModelOnly);

void BM_AboutDialogWithGtk(benchmark::State& state) {
    const std::shared_ptr<PressingSource> source = StartView(state);
    if (source == nullptr) return;
    source->press = true;
    for (auto _ : state) benchmark::DoNotOptimize(app::AboutDialog(nullptr));
    StopView();
}
BENCHMARK(BM_AboutDialogWithGtk)->Unit(benchmark::kMicrosecond);

void BM_GtkPumpIdle(benchmark::State& state) {
    if (StartView(state) == nullptr) return;
    for (auto _ : state) win::PumpToolkit();
    StopView();
}
BENCHMARK(BM_GtkPumpIdle);

void BM_GtkPumpWithDialogOpen(benchmark::State& state) {
    if (StartView(state) == nullptr) return;
    app::RegisterShellDialogs();
    const win::Hwnd dialog = win::CreateDialogParamA(win::GetModuleHandle(), app::kDialogAbout,
                                                     nullptr, &app::AboutDlgProc, 0);
    for (auto _ : state) win::PumpToolkit();
    win::DestroyWindow(dialog);
    StopView();
}
BENCHMARK(BM_GtkPumpWithDialogOpen)->Unit(benchmark::kMicrosecond);

void BM_GtkPumpWithTheWindowUnderTheBar(benchmark::State& state) {
    if (StartView(state) == nullptr) return;
    const win::Hwnd window = win::CreateWindowHandle(
        [](win::Hwnd, win::Uint, win::WParam, win::LParam) { return win::LResult{0}; });
    const std::uint32_t sdl_window = win::CreateSystemWindow(window, "bench", 640, 480);
    win::Menu menu;
    menu.items = {{0, "&File", false, true, std::make_shared<win::Menu>()}};
    if (!win::HostWindowWithMenuBar(window, sdl_window, menu)) {
        state.SkipWithError("the window system's window is not an X11 one");
    } else {
        win::ShowWindow(window, win::kSwShow);
        for (auto _ : state) win::PumpToolkit();
    }
    win::EndWindowHost();
    win::DestroySystemWindow(sdl_window);
    win::DestroyWindowHandle(window);
    StopView();
}
BENCHMARK(BM_GtkPumpWithTheWindowUnderTheBar)->Unit(benchmark::kMicrosecond);

}  // namespace
