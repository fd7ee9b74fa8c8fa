// What the settings pages' tests share: a fresh dialog model, message queue,
// registry and settings record around each test, the settings dialog opened
// on a page with a scripted player, and recording stand-ins of the sound
// layer's samples and of the devices.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/dialog_box_mode.h"
#include "app/settings_devices.h"
#include "app/settings_dialog.h"
#include "app/settings_values.h"
#include "app/speaker_table.h"
#include "app/tests/shell_fakes.h"
#include "app/volume_sample.h"
#include "core/registry_values.h"
#include "platform/ui/dialog.h"
#include "platform/win/code_page.h"
#include "platform/win/message_queue.h"

namespace app_testing {

// Records what the pages ask of the sound layer's samples as words.
class RecordingSamples final : public app::volume_sample_i {
public:
    RecordingSamples() { app::set_volume_sample(this); }
    ~RecordingSamples() override { app::set_volume_sample(nullptr); }
    bool sound_running() override { return true; }
    void start_sample(app::sample_channel_t channel) override {
        calls.push_back("start " + Name(channel));
    }
    void stop_sample(app::sample_channel_t channel) override {
        calls.push_back("stop " + Name(channel));
    }
    void update_sample_volume(app::sample_channel_t) override {}
    void play_voice_sample(float factor) override { factors.push_back(factor); }
    bool start_speaker_sample(const std::string& voice, float factor) override {
        calls.push_back("start " + voice + " " + std::to_string(factor));
        return true;
    }
    void set_speaker_sample_percent(int percent) override { percents.push_back(percent); }
    void stop_speaker_sample() override { calls.push_back("stop"); }
    static std::string Name(app::sample_channel_t channel) {
        return channel == app::sample_channel_t::kSound   ? "sound"
               : channel == app::sample_channel_t::kVoice ? "voice"
                                                          : "back";
    }
    std::vector<std::string> calls;
    std::vector<float> factors;
    std::vector<int> percents;
};

// Devices whose filters, adapter and sound driver the test sets; it counts
// the cache clearings.
class FakeDevices final : public app::settings_devices_i {
public:
    FakeDevices() { app::set_settings_devices(this); }
    ~FakeDevices() override { app::set_settings_devices(nullptr); }
    bool texture_filter_caps(app::texture_filter_caps_t& out) override {
        out = caps;
        return true;
    }
    std::optional<app::driver_summary_t> display_adapter() override { return adapter; }
    std::optional<app::driver_summary_t> sound_driver() override { return sound; }
    void clear_file_data_cache() override { ++cache_clears; }

    app::texture_filter_caps_t caps{true, true, false, true, true, false, 1};
    std::optional<app::driver_summary_t> adapter;
    std::optional<app::driver_summary_t> sound;
    int cache_clears = 0;
};

inline std::wstring Wide(const char* text) {
    return win::ToWide(win::kCodePageShiftJis, text);
}

inline win::Hwnd Item(win::Hwnd dialog, int id) {
    return win::GetDlgItem(dialog, id);
}

inline std::wstring Text(win::Hwnd dialog, int id) {
    return win::GetWindowTextW(Item(dialog, id));
}

// Whether the named value of section "main" is stored.
inline bool Stored(const char* name) {
    return registry_value_exists(L"main", name) != 0;
}

class SettingsPageTest : public ::testing::Test {
protected:
    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }
    static void Reset() {
        win::reset_dialogs_for_testing();
        win::reset_message_queue_for_testing();
        reset_registry_values_for_testing();
        reset_settings_values_for_testing();
        reset_speaker_table_for_testing();
        app::reset_dialog_box_mode_for_testing();
    }
    // Opens the settings dialog with `command`, runs `script` on its page and
    // closes it; `others` script the dialogs the page opens. The player
    // returned counted the beeps.
    static Player OnPage(int command, const std::function<void(win::Hwnd)>& script,
                         std::map<int, std::function<void(win::Hwnd)>> others = {}) {
        others[app::kDialogSettings] = [script](win::Hwnd) { script(app::settings_page_window()); };
        Player player(std::move(others));
        app::_OpenConfig(command);
        return player;
    }
};

}  // namespace app_testing
