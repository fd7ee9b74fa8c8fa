// The message page.
#include "app/message_page.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>

#include "app/font_chooser.h"
#include "app/font_offset_dialog.h"
#include "app/frame_hooks.h"
#include "app/game_services.h"
#include "app/message_font.h"
#include "app/settings_page_support.h"
#include "app/settings_values.h"
#include "core/registry_values.h"
#include "platform/win/clock.h"
#include "platform/win/message_queue.h"
#include "platform/win/timer.h"

namespace app {
namespace {

// Lets the user tune how messages are displayed and see the effect while the dialog is open.
// MessagePageProc hands the dialog's messages to the helpers: InitPage copies the current window
// colour into g_page and fills the controls, then a timer drives StepSample, which types the
// sample at the chosen speed. Sliders and the alpha edit act on settings_values() or the working
// colour at once, while StorePage reads the check boxes when the page is destroyed. Font choices
// go straight to the registry. InitPage has to come first, since g_page outlives a page and keeps
// its last colour and timing.
constexpr int kAlphaEdit = 1251;
constexpr int kTextSpeedSlider = 1253;
constexpr int kSampleEdit = 1255;
constexpr int kSkipUnseenBox = 1257;
constexpr int kSkipLowCancelBox = 1258;
constexpr int kAutoLabel = 1259;
constexpr int kAutoSlider = 1260;
constexpr int kAutoNoVoiceBox = 1261;
constexpr int kRubyBox = 1262;
constexpr int kAlreadyColorBox = 1263;
constexpr int kButtonAutoHideBox = 1264;
constexpr int kResetButton = 1265;
constexpr int kAlphaSlider = 1325;
constexpr int kFaceText = 1340;
constexpr int kFontButton = 1339;
constexpr int kOffsetButton = 1347;
constexpr int kOffsetText = 1348;
constexpr int kDensityStrip = 1360;

// The index is the slider position. The last column has to keep falling, because
// AutoAdvancePosition takes the first row that is not above the setting. Adding a row also affects
// the slider range in InitPage, the clamp in AutoAdvanceRow and the fallback position.
constexpr std::array<auto_advance_t, 5> kAutoAdvance = {{
    {"鈍速", 2000, 100},
    {"低速", 1500, 80},
    {"普通", 1000, 60},
    {"高速", 700, 35},
    {"超速", 300, 10},
}};

// "メッセージ表示のサンプルです。": 15 characters of two bytes each.
constexpr std::string_view kSampleText = "メッセージ表示のサンプルです。";
// StepSample cuts the text at twice the number of shown characters, so a one-byte character in
// kSampleText would put later cuts in the middle of a character.
constexpr int kSampleCharacters = 15;
// The pause after the whole sample before it types again, in seconds.
constexpr double kSampleRestart = 0.5;

struct page_state_t {
    window_colour_hsv_t colour;  // the working colour
    int shown = -1;              // characters of the sample shown; -1 after a reset
    double accumulated = 0;      // seconds not yet spent on characters
    win::Dword last_tick = 0;
};

page_state_t g_page;

// The six check boxes and their settings.
struct check_t {
    int id;
    std::int32_t settings_values_t::*field;
};
// ShowSettings, ResetPage and StorePage loop over this table. A new box also needs its value name
// in the lists for DeleteSettings and StoreSettings, which are written out by hand.
constexpr std::array<check_t, 6> kChecks = {{
    {kSkipUnseenBox, &settings_values_t::MsgSkipUnseen},
    {kSkipLowCancelBox, &settings_values_t::MsgSkipLowCancel},
    {kAutoNoVoiceBox, &settings_values_t::MsgAutoNoVoiceToSkip},
    {kRubyBox, &settings_values_t::MsgUseRuby},
    {kAlreadyColorBox, &settings_values_t::MsgAlreadyColor},
    {kButtonAutoHideBox, &settings_values_t::MsgBtnAutoHide},
}};

// The -1 makes the next StepSample begin at zero characters and drop the time measured so far.
void ResetSample() {
    g_page.shown = -1;
    g_page.accumulated = 0;
    g_page.last_tick = win::TimeGetTime();
}

// Turns elapsed time into characters. With a delay of 0.05 s and 0.12 s accumulated, two
// characters appear and 0.02 s is kept for the next tick, so uneven timer ticks do not change the
// speed. A delay of zero or less shows the whole sample. Every branch leaves the count between 0
// and 15, which the cut at the end relies on.
void StepSample(win::Hwnd page) {
    const win::Dword now = win::TimeGetTime();
    // Unsigned difference: the tick counter may wrap between ticks.
    const double elapsed = static_cast<win::Dword>(now - g_page.last_tick) / 1000.0;
    g_page.last_tick = now;
    const double delay = TextSpeedDelay(settings_values().TextSpeed);
    if (delay <= 0) {
        g_page.shown = kSampleCharacters;
    } else if (g_page.shown < 0) {
        g_page.shown = 0;
    } else {
        g_page.accumulated += elapsed;
        while (g_page.shown < kSampleCharacters && g_page.accumulated >= delay) {
            ++g_page.shown;
            g_page.accumulated -= delay;
        }
        if (g_page.shown >= kSampleCharacters && g_page.accumulated >= kSampleRestart) {
            g_page.accumulated -= kSampleRestart;
            g_page.shown = 0;
        }
    }
    const std::string shown(kSampleText.substr(0, static_cast<std::size_t>(g_page.shown) * 2));
    win::SetDlgItemTextA(page, kSampleEdit, shown.c_str());
}

void ShowAutoLabel(win::Hwnd page, int position) {
    char text[32];
    std::snprintf(text, sizeof text, "速度(%s)", AutoAdvanceRow(position).label);
    win::SetDlgItemTextA(page, kAutoLabel, text);
}

void ShowFont(win::Hwnd page, const message_font_t& font) {
    win::SetDlgItemTextA(page, kFaceText, font.log_font.face_name);
    win::SetDlgItemTextW(page, kOffsetText,
                         std::to_wstring(std::lround(font.offset_factor * 100.0)));
}

// Gives the settings and the message windows the working colour and lets
// the game draw a frame with it.
void ApplyColour() {
    const window_colour_hsv_t& c = g_page.colour;
    set_current_window_colour_hsv(c);
    settings_values().WndColor =
        static_cast<std::int32_t>(hsv_to_argb(c.hue, c.saturation, c.value, c.fourth));
    scenario().set_message_frame_alpha();
    // Posted rather than sent, so the paint is handled later from the queue and not inside the
    // slider or edit notification.
    if (main_window() != nullptr) win::PostMessage(main_window(), win::kWmPaint, 0, 0);
}

// The edit is written only when its text differs, so typing a plain number does not rewrite the
// field under the caret. Typing 007 over another value turns into 7, and a change notification
// from that write ends in SetAlpha, which finds the value unchanged.
void ShowAlpha(win::Hwnd page) {
    win::SendDlgItemMessageA(page, kAlphaSlider, win::kTbmSetPos, 1, g_page.colour.fourth);
    const win::Hwnd edit = win::GetDlgItem(page, kAlphaEdit);
    if (edit != nullptr && win::GetWindowTextW(edit) != std::to_wstring(g_page.colour.fourth))
        win::SetWindowTextW(edit, std::to_wstring(g_page.colour.fourth));
}

// The slider and the edit both come through here. The new value has to be stored before ShowAlpha,
// which reads it from g_page.
void SetAlpha(win::Hwnd page, int alpha) {
    alpha = std::clamp(alpha, 0, 255);
    if (alpha == g_page.colour.fourth) return;
    g_page.colour.fourth = alpha;
    ShowAlpha(page);
    ApplyColour();
}

void ShowSettings(win::Hwnd page) {
    const settings_values_t& s = settings_values();
    ShowAlpha(page);
    for (const check_t& check : kChecks) SetChecked(page, check.id, s.*check.field != 0);
    win::SendDlgItemMessageA(page, kTextSpeedSlider, win::kTbmSetPos, 1, s.TextSpeed);
    // The setting is in milliseconds, not a position. A value between two rows shows as the faster
    // one: 70 appears as the row of 60.
    const int position = AutoAdvancePosition(s.MsgAutoUnit);
    win::SendDlgItemMessageA(page, kAutoSlider, win::kTbmSetPos, 1, position);
    ShowAutoLabel(page, position);
}

// Stretches the density strip over the slider's width, its height in
// proportion.
void StretchDensityStrip(win::Hwnd page) {
    const win::Hwnd strip = win::GetDlgItem(page, kDensityStrip);
    const win::Hwnd slider = win::GetDlgItem(page, kAlphaSlider);
    if (strip == nullptr || slider == nullptr) return;
    const win::Rect s = win::RecordOf(strip).rect;
    const win::Rect t = win::RecordOf(slider).rect;
    const int width = s.right - s.left;
    if (width <= 0) return;
    const int target = t.right - t.left;
    // A strip 100 wide and 10 high over a slider 250 wide becomes 250 by 25. The zero-width check
    // above protects this division.
    const auto height =
        static_cast<int>(std::lround(static_cast<double>(s.bottom - s.top) * target / width));
    win::SetWindowPos(strip, nullptr, t.left, s.top, target, height, win::kSwpNoZOrder);
}

// The colour is read before the controls are filled, because ShowAlpha and notifications from the
// edit work with g_page.colour. The ranges come before ShowSettings, since a trackbar keeps a
// position within its current range.
void InitPage(win::Hwnd page) {
    PlaceSettingsPage(page);
    g_page.colour = current_window_colour_hsv();
    win::SendDlgItemMessageA(page, kAlphaSlider, win::kTbmSetRange, 0, win::MakeLParam(0, 255));
    win::SendDlgItemMessageA(page, kAlphaEdit, win::kEmLimitText, 3, 0);
    win::SendDlgItemMessageA(page, kTextSpeedSlider, win::kTbmSetRange, 0, win::MakeLParam(0, 12));
    win::SendDlgItemMessageA(page, kAutoSlider, win::kTbmSetRange, 0, win::MakeLParam(0, 4));
    ShowSettings(page);
    ResetSample();
    StepSample(page);
    win::SetTimer(page, kTypingSampleTimer, kTypingSamplePeriod, nullptr);
    ShowFont(page, load_message_font());
    StretchDensityStrip(page);
    AttachExplanations(
        page, {{kSkipUnseenBox,
                "早送りモードの時、まだ読んでいないメッセージも早送りします。\r\n"
                "Ctrlキーを押している時は、この設定にかかわらず早送りします。"},
               {kSkipLowCancelBox, "早送りモードをできるだけ解除しないようにします。"},
               {kRubyBox, "難しい漢字にルビを振ります。\r\n次のメッセージから有効になります。"},
               {kTextSpeedSlider, "メッセージの表示速度を調整します。"},
               {kAutoSlider, "自動送りモードの時、次のメッセージへ進める速さを調整します。"},
               {kAutoNoVoiceBox, "自動送りモードの時、音声のないメッセージを読み飛ばします。"},
               {kAlphaSlider, "メッセージウィンドウの背景の濃さを調整します。"},
               {kAlphaEdit, "メッセージウィンドウの背景の濃さを調整します。"},
               {kAlreadyColorBox,
                "既に読んだことのあるメッセージを、いつもと違う色で表示します。\r\n"
                "次のメッセージから有効になります。"},
               {kButtonAutoHideBox, "メッセージウィンドウのボタンを、使っていないときに隠します。"},
               {kFontButton,
                "メッセージウィンドウに表示する文字のフォントを変更します。\r\n"
                "表示する高さがおかしい場合、『縦方向の位置』を調整してください。\r\n"
                "次のメッセージから有効になります。"},
               {kOffsetButton,
                "メッセージウィンドウに表示する文字の縦方向の位置を調整します。\r\n"
                "次のメッセージから有効になります。"},
               {kResetButton, ""}});
}

// Only the face and weight come from the current font; the other fields start from the defaults.
// Cancelling the choice leaves the registry as it was.
void ChooseFont(win::Hwnd page) {
    const message_font_t& defaults = default_message_font();
    const message_font_t current = load_message_font();
    text::LogFontA font = defaults.log_font;
    std::copy(std::begin(current.log_font.face_name), std::end(current.log_font.face_name),
              font.face_name);
    font.weight = current.log_font.weight;
    font.height = 22;
    if (!ChooseMessageFace(win::GetParent(page), font)) return;
    font.italic = font.underline = font.strike_out = 0;
    // The default face and weight are kept as an absent value, the same state that ResetPage
    // leaves. The string_view makes this compare characters, not array addresses.
    if (font.weight == defaults.log_font.weight &&
        std::string_view(font.face_name) == defaults.log_font.face_name) {
        delete_registry_value(win::kHkeyCurrentUser, L"main", "MessageFont");
    } else {
        const auto bytes = SerializeLogFontA(font);
        write_registry_value(L"main", win::kHkeyCurrentUser, "MessageFont", win::kRegBinary,
                             bytes.data(), kLogFontBytes);
    }
    ShowFont(page, load_message_font());
}

// ShowSettings has to follow the assignments: StorePage later reads the check boxes back, and
// boxes still showing the old state would undo the reset.
void ResetPage(win::Hwnd page) {
    if (!AskResetPage()) return;
    g_page.colour = kDefaultWindowColourHsv;
    ApplyColour();
    settings_values_t& s = settings_values();
    const settings_values_t defaults;
    for (const check_t& check : kChecks) s.*check.field = defaults.*check.field;
    s.TextSpeed = defaults.TextSpeed;
    s.MsgAutoInterval = defaults.MsgAutoInterval;
    s.MsgAutoUnit = defaults.MsgAutoUnit;
    ShowSettings(page);
    delete_registry_value(win::kHkeyCurrentUser, L"main", "MessageFont");
    ShowFont(page, load_message_font());
    DeleteSettings({"MsgSkipUnseen", "MsgSkipLowCancel", "MsgUseRuby", "TextSpeed",
                    "MsgAutoInterval", "MsgAutoUnit", "MsgAutoNoVoiceToSkip", "MsgAlreadyColor",
                    "MsgBtnAutoHide", "WndColor", "WndColorHSV"});
}

// Runs on WM_DESTROY, when the child controls still exist and can be read. The boxes must reach
// settings_values() before StoreSettings, which is given names and no values.
void StorePage(win::Hwnd page) {
    win::KillTimer(page, kTypingSampleTimer);
    settings_values_t& s = settings_values();
    for (const check_t& check : kChecks) s.*check.field = IsChecked(page, check.id);
    StoreSettings({"MsgSkipUnseen", "MsgSkipLowCancel", "MsgUseRuby", "TextSpeed",
                   "MsgAutoInterval", "MsgAutoUnit", "MsgAutoNoVoiceToSkip", "MsgAlreadyColor",
                   "MsgBtnAutoHide", "WndColor"});
    save_window_colour_hsv();
}

void OnScroll(win::Hwnd page, win::Hwnd slider) {
    const auto position =
        static_cast<std::int32_t>(win::SendMessage(slider, win::kTbmGetPos, 0, 0));
    settings_values_t& s = settings_values();
    if (slider == win::GetDlgItem(page, kTextSpeedSlider)) {
        s.TextSpeed = position;
    } else if (slider == win::GetDlgItem(page, kAutoSlider)) {
        // Unit and interval change as a pair from one row: position 3 stores 35 and 700.
        const auto& row = AutoAdvanceRow(position);
        s.MsgAutoUnit = row.per_two_bytes_ms;
        s.MsgAutoInterval = row.interval_ms;
        ShowAutoLabel(page, position);
    } else if (slider == win::GetDlgItem(page, kAlphaSlider)) {
        SetAlpha(page, position);
    }
}

// An empty field is normal while typing, so the old alpha stays. The checks also keep std::stoi
// from throwing; three digits give at most 999, which SetAlpha lowers to 255.
void OnAlphaEdit(win::Hwnd page) {
    const std::wstring text = win::GetWindowTextW(win::GetDlgItem(page, kAlphaEdit));
    if (text.empty() || text.size() > 3 ||
        !std::all_of(text.begin(), text.end(), [](wchar_t c) { return c >= L'0' && c <= L'9'; }))
        return;
    SetAlpha(page, std::stoi(text));
}

// The alpha edit is tested first, because its notifications are not clicks and would be turned
// away below. Clicks on the check boxes end in the default case and are picked up by StorePage.
bool OnCommand(win::Hwnd page, int id, int code) {
    if (id == kAlphaEdit) {
        if (code == win::kEnChange) OnAlphaEdit(page);
        return true;
    }
    if (code != win::kBnClicked) return false;
    switch (id) {
        case kFontButton:
            ChooseFont(page);
            return true;
        case kOffsetButton:
            RunFontOffsetDialog(win::GetParent(page));
            ShowFont(page, load_message_font());
            return true;
        case kResetButton:
            ResetPage(page);
            return true;
        default:
            return false;
    }
}

}  // namespace

// A unit of 200 gives 0, 70 gives 2 and 50 gives 3. A unit of 5 is below all rows and gives 2.
int AutoAdvancePosition(std::int32_t unit) {
    for (std::size_t i = 0; i < kAutoAdvance.size(); ++i)
        if (kAutoAdvance[i].per_two_bytes_ms <= unit) return static_cast<int>(i);
    return 2;  // the row of 60 ms
}

// The clamp comes before the cast, since a negative position would turn into a huge index.
const auto_advance_t& AutoAdvanceRow(int position) {
    return kAutoAdvance[static_cast<std::size_t>(std::clamp(position, 0, 4))];
}

win::IntPtr MessagePageProc(win::Hwnd page, win::Uint message, win::WParam wparam,
                            win::LParam lparam) {
    switch (message) {
        case win::kWmInitDialog:
            InitPage(page);
            return 1;
        case win::kWmTimer:
            if (wparam == kTypingSampleTimer) StepSample(page);
            return 1;
        case win::kWmHScroll:
            OnScroll(page, reinterpret_cast<win::Hwnd>(lparam));
            return 1;
        case win::kWmCommand:
            return OnCommand(page, win::LoWord(wparam), win::HiWord(wparam)) ? 1 : 0;
        case win::kWmDestroy:
            StorePage(page);
            return 0;
        default:
            return 0;
    }
}

}  // namespace app
