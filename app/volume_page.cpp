// The volume page: one row object per channel, kept for the whole run and
// attached to each new page window.
#include "app/volume_page.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <filesystem>
#include <optional>
#include <string>

#include "app/settings_page_support.h"
#include "app/settings_values.h"
#include "app/shell_sound.h"
#include "app/startup.h"
#include "app/volume_scale.h"
#include "core/registry_values.h"
#include "platform/win/code_page.h"
#include "platform/win/folders.h"
#include "platform/win/message_queue.h"
#include "platform/win/window_display.h"

namespace app {
namespace {

constexpr int kVoicePowerBox = 1247;
constexpr int kResetButton = 1248;
constexpr int kSeparator = 1386;
// The music thread's level message (0..10000 in the first parameter).
constexpr win::Uint kMusicLevelMessage = 0x403;
// Passed to the edit as its limit for typed text. Five characters stay below the nine that
// ParseNumber accepts, so typed digits are not turned down for their length.
constexpr int kVolumeEditChars = 5;

using notify_t = volume_t::notify_t;

// A text that is a whole non-negative number.
bool ParseNumber(const std::wstring& text, int* value) {
    // Nine digits are the most that surely fit an int (999999999), so the loop below cannot
    // overflow. Empty text is no number either.
    if (text.empty() || text.size() > 9) return false;
    int number = 0;
    for (wchar_t c : text) {
        if (c < L'0' || c > L'9') return false;
        number = number * 10 + (c - L'0');
    }
    *value = number;
    // Written on success alone; a rejected text leaves the caller's value as it was. Leading zeros
    // pass, so "075" gives 75.
    return true;
}

// Tolerates a control the page does not have, so a row can be refreshed without checking each id
// first.
void SetEnabled(win::Hwnd control, bool enabled) {
    if (control != nullptr) win::EnableWindow(control, enabled);
}

}  // namespace

// The row keeps pointers into the settings, not copies: a change made through the page is at once
// the setting itself, and both integers must outlive the row.
volume_t::volume_t(ids_t ids, std::int32_t* volume, std::int32_t* mute)
    : ids_(ids), volume_(volume), mute_(mute) {}

// `page_` is set first because control() looks every id up in it. The row object survives its
// page, so this call must come again for each new page window, or messages would go to the old
// one.
void volume_t::attach(win::Hwnd page) {
    page_ = page;
    win::SendMessage(control(ids_.slider), win::kTbmSetRange, 0, win::MakeLParam(0, 100));
    win::SendMessage(control(ids_.edit), win::kEmLimitText, kVolumeEditChars, 0);
    refresh_value();
    refresh_mute();
    notify(notify_t::kAttached);
}

// Brings slider and edit in line with the setting, touching only a control that differs. The
// comparison matters for the edit: setting its text raises a change command, which leads through
// on_command back here, and the second pass finds equal values and ends the exchange.
void volume_t::refresh_value() {
    const win::Hwnd slider = control(ids_.slider);
    if (slider != nullptr && win::SendMessage(slider, win::kTbmGetPos, 0, 0) != *volume_)
        win::SendMessage(slider, win::kTbmSetPos, 1, *volume_);
    const win::Hwnd edit = control(ids_.edit);
    int shown = -1;
    // Text that is no number counts as different, so an emptied edit gets the current number back.
    // Typing 150 stores 100, sees 150 differ from it and rewrites the edit as "100". "075" for 75
    // is left alone.
    if (edit != nullptr && (!ParseNumber(win::GetWindowTextW(edit), &shown) || shown != *volume_))
        win::SetWindowTextW(edit, std::to_wstring(*volume_));
    update_sample_volume();
}

// Also called by the master row on its followers, since their disabled state depends on the
// master's mute as well as their own.
void volume_t::refresh_mute() {
    const win::Hwnd box = control(ids_.mute);
    const bool checked = win::SendMessage(box, win::kBmGetCheck, 0, 0) != 0;
    if (box != nullptr && checked != (*mute_ != 0))
        win::SendMessage(box, win::kBmSetCheck, *mute_ != 0 ? 1 : 0, 0);
    // The derived row decides. The mute box itself is not among the controls switched here, so the
    // user can still clear the mute from a disabled row.
    const bool enabled = notify(notify_t::kQueryDisabled) == 0;
    SetEnabled(control(ids_.slider), enabled);
    SetEnabled(control(ids_.edit), enabled);
    SetEnabled(control(ids_.percent), enabled);
    // The channel's level has to be recomputed before this call; on_command and reset() send
    // kVolumeChanged first for that reason.
    update_sample_volume();
}

// The page offers each scroll message to its rows in turn, and the window handle tells whose it
// is. The null test keeps a message without a slider from matching a row whose own slider does not
// exist, as control() would give null too.
bool volume_t::on_scroll(win::Hwnd slider, int code) {
    if (slider == nullptr || slider != control(ids_.slider)) return false;
    const auto position = static_cast<std::int32_t>(
        std::clamp<win::LResult>(win::SendMessage(slider, win::kTbmGetPos, 0, 0), 0, 100));
    if (position != *volume_) {
        *volume_ = position;
        // The level is recomputed before refresh_value, which hands it on to the sample; the other
        // order would apply the level of the previous slider position.
        notify(notify_t::kVolumeChanged);
        refresh_value();
    }
    // A drag sends the track code for its moves and the position code when the thumb is let go, so
    // the sample is asked for repeatedly during the drag and released at its end.
    if (code == win::kTbThumbPosition) stop_sample();
    if (code == win::kTbThumbTrack) start_sample();
    return true;
}

// True ends the page's search for a handler. Other notifications of the edit, such as focus
// changes, are therefore claimed as well, though nothing is done for them.
bool volume_t::on_command(int id, int code) {
    if (id == ids_.edit) {
        if (code != win::kEnChange) return true;
        int number = 0;
        // The edit takes digits only; a number above 100 means 100.
        if (ParseNumber(win::GetWindowTextW(control(ids_.edit)), &number)) {
            const std::int32_t value = std::min(number, 100);
            if (value != *volume_) {
                *volume_ = value;
                notify(notify_t::kVolumeChanged);
            }
        }
        // Runs even when the number was rejected or unchanged, which is what puts a valid text
        // back in the edit.
        refresh_value();
        return true;
    }
    if (id == ids_.mute) {
        const std::int32_t mute = win::SendMessage(control(ids_.mute), win::kBmGetCheck, 0, 0) != 0;
        // Acts on a real change only. kVolumeChanged goes first so that levels already include the
        // mute when kMuteChanged makes a master's followers refresh their controls and samples.
        if (mute != *mute_) {
            *mute_ = mute;
            notify(notify_t::kVolumeChanged);
            notify(notify_t::kMuteChanged);
        }
        refresh_mute();
        return true;
    }
    return false;
}

// The sample stops first, then kReset writes the defaults, then the two change notices spread
// them, and only then are the controls redrawn from the settings. Notifying before kReset would
// compute levels from the old values.
void volume_t::reset() {
    stop_sample();
    notify(notify_t::kReset);
    notify(notify_t::kVolumeChanged);
    notify(notify_t::kMuteChanged);
    refresh_value();
    refresh_mute();
}

namespace {

// The channel levels from the settings: music linear, the others through
// the logarithmic volume scale.
EffectiveVolumes ComputeLevels() {
    return compute_effective_volumes(settings_values());
}

using level_field_t = std::int32_t EffectiveVolumes::*;
using setting_field_t = std::int32_t settings_values_t::*;

// Sends the music level to the music thread's window, when there is one.
void SendMusicLevel() {
    // Reads the stored level, so notify() must have written the new one before it runs this as
    // `after_change`.
    const win::Hwnd window = shell_sound().music_window();
    if (window != nullptr)
        win::SendMessage(window, kMusicLevelMessage,
                         static_cast<win::WParam>(effective_volumes().music), 0);
}

// A channel's row: a change recomputes the channel's level (then runs
// `after_change`), the reset puts the default volume and no mute back, and
// the row is disabled while the master or the channel is muted. A row with a
// sample channel plays its sample while its slider is dragged.
class channel_volume_t final : public volume_t {
public:
    // Pointers to members say which level, volume and mute belong to the channel, so one class
    // serves all four channels without a switch on the channel.
    struct channel_t {
        level_field_t level;
        setting_field_t volume, mute;
        std::int32_t default_volume;
        void (*after_change)() = nullptr;
        // Empty for a channel without a sample; the three sample methods then do nothing.
        std::optional<sample_channel_t> sample;
    };
    // Binds the base row to the addresses of the channel's two settings, which means the settings
    // object must stay in place as long as the rows exist.
    channel_volume_t(ids_t ids, const channel_t& channel)
        : volume_t(ids, &(settings_values().*channel.volume), &(settings_values().*channel.mute)),
          channel_(channel) {}

    std::int32_t notify(notify_t what) override {
        settings_values_t& s = settings_values();
        switch (what) {
            case notify_t::kVolumeChanged:
                // All levels are computed from the settings, but only this channel's field is
                // taken over; the other rows store theirs on their own notification.
                effective_volumes().*channel_.level = ComputeLevels().*channel_.level;
                if (channel_.after_change != nullptr) channel_.after_change();
                return 0;
            case notify_t::kReset:
                s.*channel_.volume = channel_.default_volume;
                s.*channel_.mute = 0;
                return 0;
            case notify_t::kQueryDisabled:
                return s.MasterMute != 0 || s.*channel_.mute != 0 ? 1 : 0;
            default:
                return 0;
        }
    }
    void start_sample() override {
        if (channel_.sample) volume_sample().start_sample(*channel_.sample);
    }
    void stop_sample() override {
        if (channel_.sample) volume_sample().stop_sample(*channel_.sample);
    }
    void update_sample_volume() override {
        if (channel_.sample) volume_sample().update_sample_volume(*channel_.sample);
    }

private:
    channel_t channel_;
};

// The master row: its volume and mute reach every channel row.
class master_volume_t final : public volume_t {
public:
    // The four channel rows are kept as plain pointers, not owned, and must live as long as the
    // master.
    explicit master_volume_t(std::array<volume_t*, 4> followers)
        : volume_t({1232, 1233, 1231, 1234}, &settings_values().MasterVolume,
                   &settings_values().MasterMute),
          followers_(followers) {}

    std::int32_t notify(notify_t what) override {
        settings_values_t& s = settings_values();
        switch (what) {
            case notify_t::kVolumeChanged:
                // Each follower recomputes its own level, because the master's volume and mute
                // enter into all of them. The music row also sends its level on from here.
                for (volume_t* row : followers_) row->notify(notify_t::kVolumeChanged);
                return 0;
            case notify_t::kMuteChanged:
                for (volume_t* row : followers_) row->refresh_mute();
                return 0;
            // Resets the master's two settings only. The channels' own volumes and mutes go back
            // when ResetPage resets their rows.
            case notify_t::kReset:
                s.MasterVolume = 100;
                s.MasterMute = 0;
                return 0;
            case notify_t::kQueryDisabled:
                return s.MasterMute != 0 ? 1 : 0;
            default:
                return 0;
        }
    }

private:
    std::array<volume_t*, 4> followers_;
};

// `master` is declared after the channel rows, so they are already built when it takes their
// addresses.
struct volume_rows_t {
    channel_volume_t music{{1236, 1237, 1235, 1238},
                           {&EffectiveVolumes::music, &settings_values_t::MusicVolume,
                            &settings_values_t::MusicMute, 35, &SendMusicLevel, std::nullopt}};
    channel_volume_t sound{{1240, 1241, 1239, 1242},
                           {&EffectiveVolumes::sound, &settings_values_t::SoundVolume,
                            &settings_values_t::SoundMute, 95, nullptr, sample_channel_t::kSound}};
    channel_volume_t voice{{1244, 1245, 1243, 1246},
                           {&EffectiveVolumes::voice, &settings_values_t::VoiceVolume,
                            &settings_values_t::VoiceMute, 100, nullptr, sample_channel_t::kVoice}};
    channel_volume_t back{
        {1252, 1254, 1250, 1256},
        {&EffectiveVolumes::back, &settings_values_t::BackVolume, &settings_values_t::BackMute, 100,
         nullptr, sample_channel_t::kBackVoice}};
    // The rows that follow the master's volume and mute.
    master_volume_t master{{&music, &sound, &voice, &back}};

    // The rows in the order messages reach them.
    std::array<volume_t*, 5> in_order() { return {&master, &music, &sound, &voice, &back}; }
};

// Built at the first call and kept to the end of the run, so rows and the pointers between them
// stay valid while page windows come and go.
volume_rows_t& rows() {
    static volume_rows_t instance;
    return instance;
}

// 0 before the first look, 1 when "backvoice.pak" is there, 2 when it is not.
int g_back_voice_pack = 0;

// Looks on the disk once and remembers the answer for later pages. A lookup that fails with an
// error counts as "not there", since exists() then gives false instead of throwing.
bool BackVoicePackPresent() {
    if (g_back_voice_pack == 0) {
        std::error_code ignored;
        const std::wstring path = win::GetProgramFolder() + L"\\backvoice.pak";
        g_back_voice_pack = std::filesystem::exists(win::ToHostPath(path), ignored) ? 1 : 2;
    }
    return g_back_voice_pack == 1;
}

// Shifts relative to where each control stands now, so it may run only once per page window; a
// second run would move everything again. Ids the page lacks are skipped.
void MoveDown(win::Hwnd page, std::initializer_list<int> ids, int pixels) {
    for (int id : ids) {
        const win::Hwnd control = win::GetDlgItem(page, id);
        if (control == nullptr) continue;
        const win::Rect rect = win::RecordOf(control).rect;
        win::SetWindowPos(control, nullptr, rect.left, rect.top + pixels, 0, 0,
                          win::kSwpNoZOrder | win::kSwpNoSize);
    }
}

// Without the background voices their row is hidden and the rows above it
// spread over its place.
void LayOutWithoutBackVoice(win::Hwnd page) {
    // Each row moves 16 pixels further than the row before it (16, 32, 48), which widens every gap
    // between these rows equally.
    MoveDown(page, {kSeparator}, 8);
    MoveDown(page, {1385, 1235, 1236, 1237, 1238}, 16);
    MoveDown(page, {1384, 1239, 1240, 1241, 1242}, 32);
    MoveDown(page, {1383, 1243, 1244, 1245, 1246}, 48);
    for (int id : {1382, 1250, 1252, 1254, 1256})
        if (const win::Hwnd control = win::GetDlgItem(page, id))
            win::ShowWindow(control, win::kSwHide);
}

void InitPage(win::Hwnd page) {
    PlaceSettingsPage(page);
    const bool running = volume_sample().sound_running();
    SetEnabled(win::GetDlgItem(page, 1244), running);
    SetEnabled(win::GetDlgItem(page, 1252), running);
    volume_rows_t& r = rows();
    for (volume_t* row : std::array<volume_t*, 5>{&r.back, &r.voice, &r.sound, &r.music, &r.master})
        row->attach(page);
    win::SendDlgItemMessageA(page, kVoicePowerBox, win::kBmSetCheck,
                             settings_values().VoicePower != 0 ? 1 : 0, 0);
    if (!BackVoicePackPresent()) LayOutWithoutBackVoice(page);
    AttachExplanations(page, {{1232, "全体の音量を調整します。"},
                              {1233, "全体の音量を調整します。"},
                              {1236, "音楽の音量を調整します。"},
                              {1237, "音楽の音量を調整します。"},
                              {1240, "効果音の音量を調整します。"},
                              {1241, "効果音の音量を調整します。"},
                              {1244, "音声の音量を調整します。"},
                              {1245, "音声の音量を調整します。"},
                              {1252, "バックボイスの音量を調整します。"},
                              {1254, "バックボイスの音量を調整します。"},
                              {1231, "音を鳴らさないようにします。"},
                              {1235, "音楽を鳴らさないようにします。"},
                              {1239, "効果音を鳴らさないようにします。"},
                              {1243, "音声を鳴らさないようにします。"},
                              {1250, "バックボイスを鳴らさないようにします。"},
                              {kVoicePowerBox, "音声の音量を増幅します。"},
                              {kResetButton, ""}});
}

void ResetPage(win::Hwnd page) {
    // A declined question leaves settings, controls and registry untouched.
    if (!AskResetPage()) return;
    // The master is first in the order. Its notices make the channels recompute with their old
    // volumes for a moment, but each channel's own reset follows and computes again: music at 80
    // ends at its default of 35.
    for (volume_t* row : rows().in_order()) row->reset();
    settings_values().VoicePower = 0;
    const win::Hwnd box = win::GetDlgItem(page, kVoicePowerBox);
    if (box != nullptr && win::IsWindowEnabled(box)) win::SendMessage(box, win::kBmSetCheck, 0, 0);
    for (const char* name :
         {"MasterVolume", "SoundVolume", "MusicVolume", "VoiceVolume", "BackVolume", "MasterMute",
          "SoundMute", "MusicMute", "VoiceMute", "BackMute", "VoicePower"})
        delete_registry_value(win::kHkeyCurrentUser, L"main", name);
}

// Samples loop until stopped, so a page destroyed in mid-drag would leave one playing. Music and
// master have no sample.
void StorePage() {
    volume_rows_t& r = rows();
    r.back.stop_sample();
    r.voice.stop_sample();
    r.sound.stop_sample();
    const settings_values_t& s = settings_values();
    // The defaults here repeat those of the rows (35 for music, 95 for sound, 100 for the rest)
    // and must be changed together with them.
    const struct {
        std::int32_t value;
        win::Dword default_value;
        const char* name;
    } values[] = {
        {s.MasterVolume, 100, "MasterVolume"}, {s.SoundVolume, 95, "SoundVolume"},
        {s.MusicVolume, 35, "MusicVolume"},    {s.VoiceVolume, 100, "VoiceVolume"},
        {s.BackVolume, 100, "BackVolume"},     {s.MasterMute, 0, "MasterMute"},
        {s.SoundMute, 0, "SoundMute"},         {s.MusicMute, 0, "MusicMute"},
        {s.VoiceMute, 0, "VoiceMute"},         {s.BackMute, 0, "BackMute"},
        {s.VoicePower, 0, "VoicePower"},
    };
    for (const auto& v : values)
        write_registry_dword_if_changed(static_cast<win::Dword>(v.value), v.default_value, L"main",
                                        v.name);
}

}  // namespace

// Returns 1 for a message it has dealt with and 0 otherwise. The first row that claims a message
// ends the search.
win::IntPtr VolumePageProc(win::Hwnd page, win::Uint message, win::WParam wparam,
                           win::LParam lparam) {
    switch (message) {
        case win::kWmInitDialog:
            InitPage(page);
            return 1;
        case win::kWmHScroll:
        case win::kWmVScroll: {
            // For a scroll message from a control, the second parameter is that control's window
            // handle, which the rows compare with their sliders.
            const auto slider = reinterpret_cast<win::Hwnd>(lparam);
            for (volume_t* row : rows().in_order())
                if (row->on_scroll(slider, win::LoWord(wparam))) return 1;
            return 0;
        }
        case win::kWmCommand: {
            const int id = win::LoWord(wparam);
            const int code = win::HiWord(wparam);
            // The rows come before the page's own two controls, so no row may use the id of the
            // voice-power box or the reset button.
            for (volume_t* row : rows().in_order())
                if (row->on_command(id, code)) return 1;
            if (code != win::kBnClicked) return 0;
            if (id == kVoicePowerBox) {
                settings_values().VoicePower =
                    win::SendDlgItemMessageA(page, kVoicePowerBox, win::kBmGetCheck, 0, 0) != 0;
                // Played after either click, so the user hears the voice with the gain and, when
                // the box is cleared, without it.
                volume_sample().play_voice_sample(
                    settings_values().VoicePower != 0 ? kVoicePowerGain : 1.0f);
                return 1;
            }
            if (id == kResetButton) {
                ResetPage(page);
                return 1;
            }
            return 0;
        }
        case win::kWmDestroy:
            StorePage();
            return 0;
        default:
            return 0;
    }
}

void reset_volume_page_for_testing() {
    g_back_voice_pack = 0;
}

}  // namespace app
