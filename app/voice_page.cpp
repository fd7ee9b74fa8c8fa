// The voice page and the speaker's volume dialog.
#include "app/voice_page.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>

#include "app/dialog_support.h"
#include "app/game_services.h"
#include "app/settings_page_support.h"
#include "app/settings_values.h"
#include "app/speaker_table.h"
#include "app/volume_sample.h"
#include "core/dpi.h"
#include "core/registry_values.h"
#include "platform/ui/dialog_controls.h"
#include "platform/win/code_page.h"
#include "platform/win/window_display.h"

namespace app {
namespace {

// Runs the voice settings page: two group switches, a check box and a volume button for each
// speaker, and the volume dialog behind that button. OnCommand sends a click to its handler, which
// changes the speaker's word in the speaker table, lets StoreWord write it to the registry and
// calls RefreshRow to redraw from the stored value. That order matters, as a refresh before the
// store would show the old state. The volume dialog works on g_volume, which OnVolumeButton fills
// before opening it and reads after OK.
constexpr int kMaleBox = 1307;
constexpr int kFemaleBox = 1308;
constexpr int kVoiceSkipBox = 1309;
constexpr int kResetButton = 1310;
constexpr int kVolumeSlider = 1244;
constexpr int kVolumeEdit = 1245;
// The caption's height the volume dialog keeps above the pointer.
constexpr int kCaptionHeight = 23;

// What the page shows of each speaker of the speaker table, in its order.
struct speaker_row_t {
    const char* label;   // code page 932
    const char* sample;  // the sample voice; "*" none, null the page's own
};
// Rows pair with kSpeakers by index. The array takes its size from there, so a speaker added
// without a row here would get a null label, which is then formatted with %s.
constexpr std::array<speaker_row_t, kSpeakers.size()> kRows = {{
    {"その他（男性）", "*"},
    {"女性キャラクターA", nullptr},
    {"その他（女性）", "*"},
}};
constexpr const char* kDefaultSample = "Fa00039";

int ButtonId(std::size_t speaker) {
    return kSpeakerVolumeButton + static_cast<int>(speaker);
}

// Asks the group's check box on the page, not the stored setting, so the boxes have to be set
// before a row is refreshed.
bool GroupOn(win::Hwnd page, std::size_t speaker) {
    return IsChecked(page, kSpeakers[speaker].female ? kFemaleBox : kMaleBox);
}

// The speaker's stored value; 100 when it was never stored.
std::uint32_t StoredWord(std::size_t speaker) {
    win::Dword word = kSpeakerDefaultWord;
    read_registry_dword(L"voice", win::kHkeyCurrentUser, kSpeakers[speaker].key, &word);
    return word;
}

void StoreWord(std::size_t speaker) {
    write_registry_dword(speaker_table()[speaker], L"voice", kSpeakers[speaker].key);
}

// Shows the registry's word, not the speaker table's, so a speaker that was never stored appears
// with the default. The volume button needs both the group and the speaker on; the check box needs
// just the group.
void RefreshRow(win::Hwnd page, std::size_t speaker) {
    const std::uint32_t word = StoredWord(speaker);
    const bool enabled = GroupOn(page, speaker);
    // Only the speaker's own bit clears the check mark. A switched-off group greys the row
    // instead, so the user's choice for the speaker stays visible and returns with the group.
    const bool off = (word & kSpeakerOff) != 0;
    const int box = kSpeakers[speaker].check_box;
    win::SetDlgItemTextA(page, box, kRows[speaker].label);
    SetEnabled(page, box, enabled);
    SetChecked(page, box, !off);
    char text[16];
    std::snprintf(text, sizeof text, "%d %%", SpeakerVolume(word));
    win::SetDlgItemTextA(page, ButtonId(speaker), text);
    SetEnabled(page, ButtonId(speaker), enabled && !off);
}

// A volume button at the right end of the speaker's check box, which
// shrinks to make room.
void AddVolumeButton(win::Hwnd page, std::size_t speaker, int margin, int width) {
    const win::Hwnd box = win::GetDlgItem(page, kSpeakers[speaker].check_box);
    if (box == nullptr) return;
    const win::WindowRecord record = win::RecordOf(box);
    const win::Rect r = record.rect;
    const win::Hwnd button = win::CreateControl(
        page, win::ControlKind::kPushButton, ButtonId(speaker), L"",
        {r.right - width, r.top, r.right, r.bottom}, win::kWsVisible | win::kWsTabStop);
    if (record.font != 0) win::SendMessage(button, win::kWmSetFont, record.font, 0);
    // The box gives up the button's width plus the margin. A box from 10 to 210 with margin 4 and
    // width 48 gets a button from 162 to 210 and shrinks to 148, ending at 158. A box narrower
    // than both goes to 0, not below.
    win::SetWindowPos(box, nullptr, 0, 0, std::max(r.right - r.left - margin - width, 0),
                      r.bottom - r.top, win::kSwpNoMove | win::kSwpNoZOrder);
    char text[96];
    std::snprintf(text, sizeof text, "%sの音量を調整します。", kRows[speaker].label);
    AttachTooltip(button, text);
}

void InitPage(win::Hwnd page) {
    PlaceSettingsPage(page);
    settings_values_t& s = settings_values();
    SetChecked(page, kVoiceSkipBox, s.VoiceSkip != 0);
    read_voice_group_switches(s);
    SetChecked(page, kMaleBox, s.male != 0);
    SetChecked(page, kFemaleBox, s.female != 0);
    const float scale = window_dpi_scale(page).x;
    const auto margin = static_cast<int>(4 * scale);
    const auto width = static_cast<int>(48 * scale);
    // Runs after the group boxes are set, because RefreshRow reads them through GroupOn. Within a
    // pass the button has to exist before RefreshRow gives it its text.
    for (std::size_t i = 0; i < kSpeakers.size(); ++i) {
        char text[96];
        std::snprintf(text, sizeof text, "%sの音声をON/OFFします。", kRows[i].label);
        if (const win::Hwnd box = win::GetDlgItem(page, kSpeakers[i].check_box))
            AttachTooltip(box, text);
        AddVolumeButton(page, i, margin, width);
        RefreshRow(page, i);
    }
    AttachExplanations(page, {{kMaleBox, "男性陣全ての音声をON/OFFします。"},
                              {kFemaleBox, "女性陣全ての音声をON/OFFします。"},
                              {kVoiceSkipBox,
                               "シナリオパートで次のメッセージへ進めるときに、\r\n"
                               "再生中の音声を止め、次の音声を聞き取りやすくします。"},
                              {kResetButton, ""},
                              {1350, "一部の音声がバックグラウンドで再生され続けます。"}});
}

// Stores a group switch unless it is on and was never stored.
void StoreGroupSwitch(const char* name, bool on) {
    // Off is written in any case, on only over an existing value. Switching the male group off for
    // the first time stores male as 0 and adds no value for a female group that is still on.
    if (!on || registry_value_exists(L"voice", name) != 0)
        write_registry_dword(on ? 1 : 0, L"voice", name);
}

void OnGroupClicked(win::Hwnd page, bool female_group) {
    settings_values_t& s = settings_values();
    s.male = IsChecked(page, kMaleBox);
    s.female = IsChecked(page, kFemaleBox);
    StoreGroupSwitch("male", s.male != 0);
    StoreGroupSwitch("female", s.female != 0);
    const bool on = (female_group ? s.female : s.male) != 0;
    for (std::size_t i = 0; i < kSpeakers.size(); ++i) {
        if (kSpeakers[i].female != female_group) continue;
        std::uint32_t& word = speaker_table()[i];
        // Changes just the group bit, so the volume and the speaker's own off bit survive
        // switching the group off and on. A speaker without a stored value is changed in the table
        // alone and gets no registry value from this click.
        word = on ? word & ~kSpeakerGroupOff : word | kSpeakerGroupOff;
        if (registry_value_exists(L"voice", kSpeakers[i].key) != 0) StoreWord(i);
        RefreshRow(page, i);
    }
}

void OnSpeakerClicked(win::Hwnd page, std::size_t speaker) {
    std::uint32_t& word = speaker_table()[speaker];
    // Unlike a group click, this stores the word even if the speaker had no value before.
    word = IsChecked(page, kSpeakers[speaker].check_box) ? word & ~kSpeakerOff : word | kSpeakerOff;
    StoreWord(speaker);
    RefreshRow(page, speaker);
}

// The volume dialog's state: the speaker, its title and the chosen volume.
struct volume_dialog_t {
    std::size_t speaker = 0;
    int volume = 100;
    bool playing = false;
};
// One instance is enough because the dialog is modal. Its procedure receives the page in lparam,
// so the speaker and volume reach it through here.
volume_dialog_t g_volume;

void ReleaseSample() {
    if (g_volume.playing) volume_sample().stop_speaker_sample();
    g_volume.playing = false;
}

// The speaker's most recent voice, else its table sample ("*": none), else
// the page's own sample voice.
std::string SampleVoice(std::size_t speaker) {
    std::string voice = scenario().last_voice(speaker);
    if (!voice.empty()) return voice;
    // Null has to be tested before a std::string is made from the pointer. Without a recent voice,
    // the first speaker's "*" gives an empty string, which the caller takes as nothing to play,
    // and the second speaker's null gives kDefaultSample.
    const char* sample = kRows[speaker].sample;
    if (sample == nullptr) return kDefaultSample;
    return std::string(sample) == "*" ? std::string() : sample;
}

// Writes only the control the change did not come from, so text being typed is not replaced under
// the user. Typing 250 gives volume 100 and moves the slider to 100, while the edit box keeps 250.
void SetVolume(win::Hwnd dialog, int volume, bool from_edit) {
    g_volume.volume = std::clamp(volume, 0, 100);
    if (from_edit) {
        win::SendDlgItemMessageA(dialog, kVolumeSlider, win::kTbmSetPos, 1, g_volume.volume);
    } else {
        win::SetDlgItemTextW(dialog, kVolumeEdit, std::to_wstring(g_volume.volume));
    }
    if (g_volume.playing) volume_sample().set_speaker_sample_percent(g_volume.volume);
}

void OnVolumeSlider(win::Hwnd dialog, int code) {
    SetVolume(
        dialog,
        static_cast<int>(win::SendDlgItemMessageA(dialog, kVolumeSlider, win::kTbmGetPos, 0, 0)),
        /*from_edit=*/false);
    if (code == win::kTbThumbPosition) ReleaseSample();
    // Only dragging the thumb starts a sample, and one start serves the whole drag: later track
    // messages just adjust its percentage in SetVolume, and kTbThumbPosition stops it. If the
    // start returns false, playing stays false and the next track message tries again.
    if (code != win::kTbThumbTrack || g_volume.playing) return;
    const std::string voice = SampleVoice(g_volume.speaker);
    if (voice.empty()) return;
    const float factor = settings_values().VoicePower != 0 ? kVoicePowerGain : 1.0f;
    volume_sample().set_speaker_sample_percent(g_volume.volume);
    g_volume.playing = volume_sample().start_speaker_sample(voice, factor);
}

// Centred on the pointer and above it.
void PlaceNearPointer(win::Hwnd dialog) {
    win::Rect rect;
    if (!win::GetScreenRect(dialog, &rect)) return;
    const win::Point pointer = win::GetCursorPos();
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    // For a 200 by 100 dialog and the pointer at (500, 400) this gives x = 400 and y = 400 - (50 +
    // 23) = 327, so the pointer ends up 73 below the top edge.
    win::SetWindowPos(dialog, nullptr, pointer.x - width / 2,
                      pointer.y - (height / 2 + kCaptionHeight), 0, 0,
                      win::kSwpNoSize | win::kSwpNoZOrder);
}

void InitVolumeDialog(win::Hwnd dialog, win::Hwnd page) {
    win::SendDlgItemMessageA(dialog, kVolumeSlider, win::kTbmSetRange, 0, win::MakeLParam(0, 100));
    win::SendDlgItemMessageA(dialog, kVolumeSlider, win::kTbmSetPos, 1, g_volume.volume);
    win::SendDlgItemMessageA(dialog, kVolumeEdit, win::kEmLimitText, 3, 0);
    win::SetDlgItemTextW(dialog, kVolumeEdit, std::to_wstring(g_volume.volume));
    PlaceNearPointer(dialog);
    const std::string title = win::GetDlgItemTextA(page, kSpeakers[g_volume.speaker].check_box);
    win::SetWindowTextA(dialog, title.c_str());
    char text[96];
    std::snprintf(text, sizeof text, "%sの音量を調整します。", title.c_str());
    AttachExplanations(dialog, {{kVolumeSlider, text}, {kVolumeEdit, text}});
}

win::IntPtr SpeakerVolumeProc(win::Hwnd dialog, win::Uint message, win::WParam wparam,
                              win::LParam lparam) {
    switch (message) {
        case win::kWmInitDialog:
            InitVolumeDialog(dialog, reinterpret_cast<win::Hwnd>(lparam));
            return 1;
        case win::kWmHScroll:
            if (reinterpret_cast<win::Hwnd>(lparam) == win::GetDlgItem(dialog, kVolumeSlider))
                OnVolumeSlider(dialog, win::LoWord(wparam));
            return 1;
        case win::kWmCommand: {
            const int id = win::LoWord(wparam);
            if (id == kVolumeEdit && win::HiWord(wparam) == win::kEnChange) {
                const std::wstring text = win::GetWindowTextW(win::GetDlgItem(dialog, id));
                // Text that is empty or holds a non-digit leaves the volume alone. That covers the
                // "-1" InitVolumeDialog shows for a silent speaker, so filling the box does not
                // turn silence into a volume. The limit of three digits also keeps std::stoi
                // within range; SetVolume then clamps up to 999 down to 100.
                if (!text.empty() && text.size() <= 3 &&
                    std::all_of(text.begin(), text.end(),
                                [](wchar_t c) { return c >= L'0' && c <= L'9'; }))
                    SetVolume(dialog, std::stoi(text), /*from_edit=*/true);
                return 1;
            }
            if (id == win::kIdOkButton || id == win::kIdCancelButton) {
                // Each way out of the dialog stops the sample first, as it would otherwise play on
                // after the dialog is gone.
                ReleaseSample();
                win::EndDialog(dialog, id == win::kIdOkButton ? 1 : 0);
                return 1;
            }
            return 0;
        }
        case win::kWmClose:
            ReleaseSample();
            win::EndDialog(dialog, 0);
            return 1;
        default:
            return 0;
    }
}

void OnVolumeButton(win::Hwnd page, std::size_t speaker) {
    const std::uint32_t word = StoredWord(speaker);
    // A stored -1 (silent) stays -1 unless the dialog's slider or edit
    // chooses a volume: OK alone keeps it.
    g_volume = {speaker, SpeakerVolume(word), false};
    const bool on = (word & kSpeakerOff) == 0;
    if (win::DialogBoxParamA(win::GetModuleHandle(), kDialogSpeakerVolume, win::GetParent(page),
                             &SpeakerVolumeProc, reinterpret_cast<win::LParam>(page)) != 1)
        return;
    // Reached only after OK; a cancel leaves table and registry as they were. The speaker's on or
    // off state is passed along unchanged, and StoreWord then writes the table's word.
    SetSpeakerWord(kSpeakers[speaker].check_box, g_volume.volume, on);
    StoreWord(speaker);
    RefreshRow(page, speaker);
}

void ResetPage(win::Hwnd page) {
    if (!AskResetPage()) return;
    settings_values_t& s = settings_values();
    s.VoiceSkip = 0;
    SetChecked(page, kVoiceSkipBox, false);
    DeleteSettings({"VoiceSkip"});
    for (const char* name : {"male", "female"})
        delete_registry_value(win::kHkeyCurrentUser, L"voice", name);
    s.male = s.female = 1;
    SetChecked(page, kMaleBox, true);
    SetChecked(page, kFemaleBox, true);
    for (std::size_t i = 0; i < kSpeakers.size(); ++i) {
        SetSpeakerWord(kSpeakers[i].check_box, 100, /*on=*/true);
        // Speakers that had a stored value get it overwritten, the others stay without one. The
        // group boxes are already checked here, so RefreshRow enables the rows again.
        if (registry_value_exists(L"voice", kSpeakers[i].key) != 0) StoreWord(i);
        RefreshRow(page, i);
    }
}

bool OnCommand(win::Hwnd page, int id, int code) {
    if (code != win::kBnClicked) return false;
    if (id == kMaleBox || id == kFemaleBox) {
        OnGroupClicked(page, id == kFemaleBox);
        return true;
    }
    if (id == kResetButton) {
        ResetPage(page);
        return true;
    }
    for (std::size_t i = 0; i < kSpeakers.size(); ++i) {
        if (id == kSpeakers[i].check_box) {
            OnSpeakerClicked(page, i);
            return true;
        }
        if (id == ButtonId(i)) {
            OnVolumeButton(page, i);
            return true;
        }
    }
    // Clicks on the voice skip box end up here unhandled; its state is read when the page is
    // destroyed.
    return false;
}

}  // namespace

win::IntPtr VoicePageProc(win::Hwnd page, win::Uint message, win::WParam wparam, win::LParam) {
    switch (message) {
        case win::kWmInitDialog:
            InitPage(page);
            return 1;
        case win::kWmCommand:
            return OnCommand(page, win::LoWord(wparam), win::HiWord(wparam)) ? 1 : 0;
        case win::kWmDestroy:
            // The box is read here while it still exists. The group and speaker switches are
            // stored at each click instead.
            settings_values().VoiceSkip = IsChecked(page, kVoiceSkipBox);
            StoreSettings({"VoiceSkip"});
            return 0;
        default:
            return 0;
    }
}

}  // namespace app
