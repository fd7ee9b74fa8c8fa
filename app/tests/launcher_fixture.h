// Test support for the launcher and its start-up settings page: displays of
// the test's choosing behind the display loader, and a launcher made without
// a display, pumped until a condition holds.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/display_settings.h"
#include "app/launcher.h"
#include "app/launcher_resources.h"
#include "app/online_settings.h"
#include "app/settings_values.h"
#include "core/registry_values.h"
#include "platform/gpu/direct3d.h"
#include "platform/gpu/recording_backend.h"
#include "platform/ui/dialog.h"
#include "platform/ui/dialog_input.h"
#include "platform/win/code_page.h"
#include "platform/win/message_queue.h"
#include "platform/win/window_display.h"
#include "tests/support/program_folder.h"

namespace app_testing {

// A display: desktop size, its 32-bit modes at 60 Hz and its monitor at `x`.
inline gpu::DisplayOutput Display(std::uint32_t width, std::uint32_t height,
                                  std::vector<std::pair<std::uint32_t, std::uint32_t>> modes,
                                  std::int32_t x = 0) {
    gpu::DisplayOutput output;
    output.desktop = {width, height, 60, gpu::kFmtX8R8G8B8};
    for (auto [w, h] : modes) output.modes.push_back({w, h, 60, gpu::kFmtX8R8G8B8});
    output.monitor = {x, 0, x + static_cast<std::int32_t>(width),
                      static_cast<std::int32_t>(height)};
    return output;
}

// The device layer as the loader sees it: a recording Direct3D object over
// the given displays; it keeps every mode the loader hands over.
class FakeDisplay final : public app::display_device_i {
public:
    explicit FakeDisplay(std::vector<gpu::DisplayOutput> displays) {
        auto backend = std::make_shared<gpu::RecordingBackend>();
        gpu::AdapterInfo& info = backend->mutable_adapter();
        info.desktop = displays.front().desktop;
        info.modes = displays.front().modes;
        info.monitor = displays.front().monitor;
        info.other_outputs.assign(displays.begin() + 1, displays.end());
        gpu::Direct3D::Create(backend, d3d_.Put());
        app::set_display_device(this);
    }
    ~FakeDisplay() override { app::set_display_device(nullptr); }

    const gpu::Direct3D* direct3d() override { return d3d_.Get(); }
    std::optional<app::device_abilities_t> check_device(std::uint32_t) override {
        return abilities;
    }
    void take_present_choice(const app::present_choice_t& choice) override {
        choices.push_back(choice);
    }

    std::vector<app::present_choice_t> choices;
    std::optional<app::device_abilities_t> abilities = app::device_abilities_t{};

private:
    gpu::Ref<gpu::Direct3D> d3d_;
};

// Forgets the dialogs, the queue, the settings and the display state around
// each test, which runs with a program folder of its own.
class LauncherTestBase : public ::testing::Test {
protected:
    void SetUp() override { Reset(); }
    void TearDown() override {
        for (win::Hwnd dialog : win::ModelWindows())
            if (win::IsDialog(dialog) && win::GetParent(dialog) == nullptr)
                win::DestroyWindow(dialog);
        Reset();
    }
    static void Reset() {
        app::reset_online_settings_for_testing();
        win::reset_dialogs_for_testing();
        win::reset_message_queue_for_testing();
        win::reset_windows_for_testing();
        reset_registry_values_for_testing();
        reset_settings_values_for_testing();
        app::reset_display_settings_for_testing();
    }

    // Dispatches messages (timer ticks and posts) as they come until `done`
    // holds; false when it did not within 10 seconds.
    template <typename Predicate>
    static bool PumpUntil(Predicate done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            win::Msg msg;
            if (win::PeekMessage(&msg, nullptr, 0, 0, win::kPmRemove))
                win::DispatchMessage(&msg);
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    // The launcher, made without a display and left open.
    static win::Hwnd OpenLauncher() {
        app::RegisterLauncherDialogs();
        return win::CreateDialogParamA(win::GetModuleHandle(), app::kDialogLauncher, nullptr,
                                       &app::LauncherDlgProc, 0);
    }

    // The launcher showing its start-up settings page; that page.
    static win::Hwnd OpenStartupPage(win::Hwnd* launcher = nullptr) {
        const win::Hwnd dialog = OpenLauncher();
        if (launcher != nullptr) *launcher = dialog;
        win::UserSelectTab(win::GetDlgItem(dialog, app::kLauncherTabControl), 1);
        return app::launcher_page();
    }

    static std::string Text(win::Hwnd dialog, int id) { return win::GetDlgItemTextA(dialog, id); }
    static std::vector<std::string> Items(win::Hwnd dialog, int id) {
        std::vector<std::string> items;
        for (const std::wstring& item : win::RecordOf(win::GetDlgItem(dialog, id)).items)
            items.push_back(win::ToNarrow(win::kCodePageShiftJis, item));
        return items;
    }
    static std::string Selected(win::Hwnd dialog, int id) {
        const win::WindowRecord record = win::RecordOf(win::GetDlgItem(dialog, id));
        if (record.selection < 0 || record.selection >= static_cast<int>(record.items.size()))
            return "";
        return win::ToNarrow(win::kCodePageShiftJis,
                             record.items[static_cast<std::size_t>(record.selection)]);
    }
    static bool Enabled(win::Hwnd dialog, int id) {
        return win::IsWindowEnabled(win::GetDlgItem(dialog, id)) != 0;
    }
    // The path tables name files under a program folder of the test's own.
    solvenk::testing::ScopedProgramFolder program_;

    static bool Checked(win::Hwnd dialog, int id) {
        return win::RecordOf(win::GetDlgItem(dialog, id)).checked;
    }
    static std::int32_t Stored(const char* name, std::int32_t absent = -999) {
        std::int32_t value = absent;
        read_setting_dword(name, &value);
        return value;
    }
};

}  // namespace app_testing
