// Recording test doubles of the seams the shell reaches above it: the sound
// layer and the input layer. Each registers itself while it lives.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/dialog_box_mode.h"
#include "app/game_services.h"
#include "app/shell_sound.h"
#include "core/input_device.h"
#include "platform/ui/dialog.h"
#include "platform/ui/dialog_input.h"
#include "platform/ui/message_box.h"
#include "platform/win/code_page.h"
#include "platform/win/window_display.h"

namespace app_testing {

// Records the sound calls as words in `calls`.
class RecordingSound final : public app::shell_sound_i {
public:
    explicit RecordingSound(std::vector<std::string>* calls) : calls_(calls) {
        app::set_shell_sound(this);
    }
    ~RecordingSound() override { app::set_shell_sound(nullptr); }

    void play_system_sound(const char* name) override { calls_->push_back(name); }
    void stop_all_sounds() override { calls_->push_back("sounds stop"); }
    void restart_looping_sounds() override { calls_->push_back("loops restart"); }
    void pause_music(bool paused) override {
        calls_->push_back(paused ? "music pause" : "music resume");
    }
    std::int32_t master_volume() override { return master; }
    void set_master_volume(std::int32_t volume) override { master = volume; }
    std::int32_t music_limit() override { return limit; }
    void set_music_limit(std::int32_t volume) override { limit = volume; }
    std::int32_t music_volume() override { return 0; }
    win::Hwnd music_window() override { return nullptr; }

    std::int32_t master = 0;
    std::int32_t limit = 10000;

private:
    std::vector<std::string>* calls_;
};

// An input layer that counts refreshes and acquisitions and takes the
// messages it is told to.
class FakeInput final : public vessik::core::input_device_i {
public:
    FakeInput() { vessik::core::set_input_device(this); }
    ~FakeInput() override { vessik::core::set_input_device(nullptr); }

    void poll() override { ++polls; }
    void refresh(bool clear) override { clear ? ++clears : ++refreshes; }
    bool take_input_changed() override {
        const bool was = changed;
        changed = false;
        return was;
    }
    std::int32_t set_acquire(std::uint32_t, bool acquire) override {
        acquire ? ++acquires : ++releases;
        return 0;
    }
    bool process_message(win::Hwnd, std::uint32_t, std::uintptr_t, std::intptr_t&) override {
        return takes_messages;
    }
    std::int32_t poll_counter() const override { return polls; }
    void advance_clock(double dt) override { clock += dt; }
    std::uint8_t key_state(int, bool) const override { return 0; }
    std::uint8_t pad_button_state(int, bool) const override { return 0; }
    unsigned mouse_capture_flags() const override { return 0; }
    std::uint32_t mouse_key_flags() const override { return 0; }
    bool read_snapshot(vessik::core::input_snapshot_t&) const override { return false; }
    void clear_sound_cache() override {}

    int polls = 0;
    int refreshes = 0;
    int clears = 0;
    int acquires = 0;
    int releases = 0;
    double clock = 0;
    bool changed = false;
    bool takes_messages = false;
};

// A scenario player whose flags and save header the test sets; it counts
// the calls the shell makes.
class FakeScenario final : public app::scenario_i {
public:
    FakeScenario() { app::set_scenario(this); }
    ~FakeScenario() override { app::set_scenario(nullptr); }

    app::scenario_flags_t flags() override { return scenario_flags; }
    void toggle_skip_mode() override { calls.push_back("skip"); }
    void toggle_auto_mode() override { calls.push_back("auto"); }
    void open_backlog() override { calls.push_back("backlog"); }
    void restart() override { calls.push_back("restart"); }
    void init_var(bool) override { calls.push_back("init var"); }
    void reset() override { calls.push_back("reset"); }
    void snapshot_for_save() override { calls.push_back("snapshot"); }
    void set_message_font(const message_font_t&) override { calls.push_back("message font"); }
    void set_message_frame_alpha() override { calls.push_back("frame alpha"); }
    std::string last_voice(std::size_t speaker) override {
        return speaker < last_voices.size() ? last_voices[speaker] : std::string();
    }
    void set_wheel_value(std::int32_t value) override { wheel_value = value; }
    void dump_state() override { calls.push_back("dump"); }

    app::scenario_flags_t scenario_flags;
    std::int32_t wheel_value = 0;
    std::vector<std::string> last_voices;
    std::vector<std::string> calls;
};

// Answers every message box and modal dialog with `answer` (a dialog by pressing
// that button, or its close button when it has none) while it lives,
// recording the caption, the text (a dialog's first non-empty static text)
// and whether dialog-box mode was on when it was shown.
class ScriptedAnswers final : public win::MessageBoxAnswerer, public win::DialogView {
public:
    ScriptedAnswers() {
        win::SetMessageBoxAnswererForTesting(this);
        win::SetDialogView(this);
    }
    ~ScriptedAnswers() override {
        win::SetMessageBoxAnswererForTesting(nullptr);
        win::SetDialogView(nullptr);
    }
    int Answer(const std::string& caption, const std::string& text,
               const std::vector<win::MessageBoxButton>&, int) override {
        captions.push_back(caption);
        texts.push_back(text);
        in_dialog_box_mode.push_back(app::dialog_box_mode() != 0);
        return answer;
    }
    void DialogShown(win::Hwnd dialog, bool modal) override {
        if (!modal) {
            modeless.push_back(dialog);
            return;
        }
        win::WindowRecord record;
        win::GetWindowRecord(dialog, &record);
        dialogs.push_back(record.id);
        std::string text;
        for (win::Hwnd child : record.children) {
            win::WindowRecord control;
            win::GetWindowRecord(child, &control);
            if (control.kind == win::ControlKind::kStatic && !control.text.empty()) {
                text = win::ToNarrow(win::kCodePageShiftJis, control.text);
                break;
            }
        }
        Answer(win::GetWindowTextA(dialog, 4096), text, {}, 0);
        const win::Hwnd button = win::GetDlgItem(dialog, answer);
        if (button != nullptr) {
            win::UserClick(button);
        } else {
            win::UserClose(dialog);
        }
    }
    void WindowDestroyed(win::Hwnd) override {}

    int answer = 0;
    std::vector<std::string> captions;
    std::vector<std::string> texts;
    std::vector<bool> in_dialog_box_mode;
    std::vector<int> dialogs;  // the templates of the modal dialogs shown
    std::vector<win::Hwnd> modeless;
};

// A player who does `script` to the modal dialog, then presses its button 1.
class ScriptedUser final : public win::DialogView {
public:
    explicit ScriptedUser(std::function<void(win::Hwnd)> script) : script_(std::move(script)) {
        win::SetDialogView(this);
    }
    ~ScriptedUser() override { win::SetDialogView(nullptr); }
    void DialogShown(win::Hwnd dialog, bool modal) override {
        if (!modal) return;
        in_dialog_box_mode = app::dialog_box_mode() != 0;
        script_(dialog);
        win::UserClick(win::GetDlgItem(dialog, 1));
    }
    void WindowDestroyed(win::Hwnd) override {}
    bool in_dialog_box_mode = false;

private:
    std::function<void(win::Hwnd)> script_;
};

// A player who runs the script given for each modal dialog's template, then
// presses the dialog's button 1 unless the script ended it; it counts beeps.
class Player final : public win::DialogView {
public:
    explicit Player(std::map<int, std::function<void(win::Hwnd)>> scripts)
        : scripts_(std::move(scripts)) {
        win::SetDialogView(this);
    }
    ~Player() override { win::SetDialogView(nullptr); }
    void DialogShown(win::Hwnd dialog, bool modal) override {
        if (!modal) return;
        const int id = win::RecordOf(dialog).id;
        shown.push_back(id);
        if (const auto script = scripts_.find(id); script != scripts_.end()) script->second(dialog);
        if (!win::DialogEnded(dialog)) win::UserClick(win::GetDlgItem(dialog, win::kIdOkButton));
    }
    void WindowDestroyed(win::Hwnd) override {}
    void Beep() override { ++beeps; }
    std::vector<int> shown;
    int beeps = 0;

private:
    std::map<int, std::function<void(win::Hwnd)>> scripts_;
};

}  // namespace app_testing
