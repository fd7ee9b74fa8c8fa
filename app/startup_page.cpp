// The start-up settings page: creation, the display commands, the reset and
// the explanations; the pad and online groups answer their own commands.
#include "app/startup_page.h"

#include <cstdio>

#include "app/dialog_support.h"
#include "app/display_settings.h"
#include "app/launcher_resources.h"
#include "app/online_settings.h"
#include "app/pad_settings.h"
#include "app/settings_values.h"
#include "app/startup.h"
#include "core/registry_values.h"
#include "platform/ui/message_box.h"
#include "platform/ui/popup_menu.h"
#include "platform/win/window_display.h"

namespace app {
namespace {

constexpr win::Uint kMbIconQuestion = 0x20;
// Commands of the best-mode menu: one per adapter from here.
constexpr int kBestModeMenuFirst = 1;

// Tooltip texts by control id. `InitPage` walks the whole table and skips an id that the page has
// no control for.
const struct {
    int id;
    const char* text;
} kExplanations[] = {
    {kFullScreenBox, "画面全体を使ってゲームをプレイします。"},
    {kFullColourBox,
     "最大の色数でゲームをプレイします。\r\nチェックを外すと画質は若干落ちますが、"
     "動作が軽くなることがあります。"},
    {kResolutionCombo,
     "ゲーム画面の解像度を選びます。\r\n下の方ほど高品質ですが、"
     "速度が低下することがあります。"},
    {kResolutionResetButton, "解像度の設定を初期設定に戻します。"},
    {kStandardWindowButton, "画面モードの各設定を初期設定に戻します。"},
    {kBestModeButton,
     "画面モードの各設定を現在のデスクトップと同じにします。\r\n"
     "液晶ディスプレイや高解像度でゲームを楽しみたい方向けですが、"
     "高速なビデオカードが必要です。"},
    {kDrawModeCombo,
     "３Ｄ画面における画像の品質を選びます。\r\n正常に表示されない場合や"
     "ビデオメモリが少ない場合は設定を変えてみてください。"},
    {kDepthFormatCombo,
     "16bitにすると動作が軽くなりますが、画面がちらつくことがあります。\r\n"
     "通常はAUTOにしてください。"},
    {kFieldReduceCombo, "地形テクスチャの解像度を粗くすることで消費メモリ量を減らします。"},
    {kCharReduceCombo, "キャラクタの解像度を粗くすることで消費メモリ量を減らします。"},
    {kVsyncBox, "表示速度をディスプレイ機器の垂直同期に合わせます。"},
    {kHardwareCursorBox,
     "ハードウェアカーソル機能がある場合、使用することでカーソルの動きを"
     "スムーズにします。\r\nマウスカーソルがうまく動かない場合や、マウスを"
     "動かしている間ゲーム進行が止まる場合は無効にしてみてください。"},
    {kShaderBox,
     "シェーダ機能を有効にし描画品質を向上させます。\r\n正常に表示されない場合は"
     "無効にしてみてください。"},
    {kWheelBox, "マウスホイールによる操作を受け付けます。"},
    {kMovieSkipBox, "特定の環境における問題を回避するために、ムービーを再生しません。"},
    {kEvrModeBox,
     "ムービーを新しい方式で再生します。\r\n再生できない場合は従来の方法で"
     "再生します。"},
    {kMipMapBox,
     "ミップマップ機能を有効にし描画品質を向上させます。\r\n正常に表示されない場合や"
     "ビデオメモリが少ない場合は無効にしてみてください。"},
    {kDwmCompositionBox,
     "Desktop Window Manager による画面合成を無効にします。\r\n"
     "フレーム遅延を軽減出来る場合がありますが、Aeroも無効になります。\r\n"
     "OSの設定がすでに無効になっている場合は何も起こりません。"},
    {kNineOnTwelveBox,
     "Direct3D9On12での動作を優先します。\r\n正常に動作しない場合や"
     "妙に遅い場合に有効にしてみてください。"},
    {kStartupPageResetButton, ""},
    {kPadEnableBox, "ゲームパッドで操作できるようにします。"},
    {kPadModeCombo, "使用するゲームパッドを選択します。"},
    {kPadListCombo, "使用するゲームパッドを選択します。"},
    {kConnectNetworkBox, "インターネットに接続してオンライン機能を使用します。"},
    {kAutoUpdateBox, "起動時に最新のアップデートがないかチェックします。"},
    {kUserNameEdit, "登録されたユーザー名を入力します。"},
    {kPasswordEdit, "登録されたパスワードを入力します。"},
    {kLoginTestButton, "接続テストを行います。"},
    {kAccountClearButton, "ログイン情報をクリアします"},
};

// Writes to section "main" whatever was stored before. A negative value keeps its bit pattern, so
// -1 is stored as 0xFFFFFFFF.
void Store(std::int32_t value, const char* name) {
    write_registry_dword(static_cast<win::Dword>(value), L"main", name);
}

// Removes the stored value instead of writing a default, so the setting counts as never set. The
// field in `settings_values` is untouched; callers set it themselves.
void Delete(const char* name) {
    delete_registry_value(win::kHkeyCurrentUser, L"main", name);
}

// Any non-zero check state counts as ticked.
bool Checked(win::Hwnd page, int id) {
    return win::SendDlgItemMessageA(page, id, win::kBmGetCheck, 0, 0) != 0;
}

// The desktop mode of the first adapter in the list, whichever adapter the settings name. With no
// adapters listed it is 1280 x 720 at 60 Hz, so callers get a usable size in any case.
gpu::DisplayMode Desktop() {
    const display_state_t& state = display_state();
    if (state.adapters.empty()) return {1280, 720, 60, gpu::kFmtX8R8G8B8};
    return state.adapters.front().desktop;
}

// Takes `mode`'s size, rate and adapter into the settings and stores them.
void StoreMode(const display_mode_entry_t& mode) {
    // Fields and stored values change together here, unlike in `SetSizeToDesktop`, which leaves
    // the store to its callers.
    settings_values_t& s = settings_values();
    s.ScreenWidth = static_cast<std::int32_t>(mode.width);
    s.ScreenHeight = static_cast<std::int32_t>(mode.height);
    s.RefreshRate = static_cast<std::int32_t>(mode.refresh_rate);
    s.DisplayAdapter = static_cast<std::int32_t>(mode.adapter);
    Store(s.ScreenWidth, "ScreenWidth");
    Store(s.ScreenHeight, "ScreenHeight");
    Store(s.RefreshRate, "RefreshRate");
    Store(s.DisplayAdapter, "DisplayAdapter");
}

// Changes the fields only. The callers delete the stored size, so the desktop's present size is
// not written down as if the player had chosen it.
void SetSizeToDesktop() {
    const gpu::DisplayMode desktop = Desktop();
    settings_values().ScreenWidth = static_cast<std::int32_t>(desktop.width);
    settings_values().ScreenHeight = static_cast<std::int32_t>(desktop.height);
}

// Takes the full-screen box into the settings. It also runs at the end of `OnDeviceBoxes`, so it
// must give the right result when this box itself has not changed.
void OnFullScreen(win::Hwnd page) {
    settings_values_t& s = settings_values();
    const gpu::DisplayMode desktop = Desktop();
    s.Fullscreen = Checked(page, kFullScreenBox) ? 1 : 0;
    // Back in a window, a size as large as the desktop would not fit.
    if (s.Fullscreen == 0 && (s.ScreenWidth >= static_cast<std::int32_t>(desktop.width) ||
                              s.ScreenHeight >= static_cast<std::int32_t>(desktop.height))) {
        // One side reaching the desktop's is enough: on a 1920 x 1080 desktop a size of 1920 x 800
        // is replaced by 1920 x 1080, while 1600 x 900 stays.
        SetSizeToDesktop();
        for (const char* name : {"ScreenWidth", "ScreenHeight", "DisplayAdapter"}) Delete(name);
    }
    write_registry_dword_if_changed(static_cast<win::Dword>(s.Fullscreen), 0, L"main",
                                    "Fullscreen");
    // The handlers that change a display setting finish with this call, directly or through
    // another handler, after the fields are set, so that the page is loaded from the new values.
    load_display_settings(page);
}

// One click reads all the boxes in the table again, not just the one clicked, so a new box of this
// kind needs only a row here and a case in `OnDisplayCommand`.
void OnDeviceBoxes(win::Hwnd page) {
    settings_values_t& s = settings_values();
    const struct {
        int box;
        std::int32_t settings_values_t::*field;
        win::Dword initial;
        const char* name;
    } boxes[] = {
        {kVsyncBox, &settings_values_t::Vsync, 1, "Vsync"},
        {kHardwareCursorBox, &settings_values_t::HWCursor, 1, "HWCursor"},
        {kShaderBox, &settings_values_t::ShaderEnable, 1, "ShaderEnable"},
        {kWheelBox, &settings_values_t::WheelEnable, 1, "WheelEnable"},
        {kMipMapBox, &settings_values_t::MipMap, 1, "MipMap"},
        {kMovieSkipBox, &settings_values_t::MovieSkip, 0, "MovieSkip"},
    };
    // `initial` is the value the setting has when nothing is stored, and it matches what `OnReset`
    // puts into the field. The two places must change together.
    for (const auto& b : boxes) {
        s.*b.field = Checked(page, b.box) ? 1 : 0;
        write_registry_dword_if_changed(static_cast<win::Dword>(s.*b.field), b.initial, L"main",
                                        b.name);
    }
    // Stored as 1 or -1, so that an unticked box differs from a value never set.
    s.EvrMode2 = Checked(page, kEvrModeBox) ? 1 : -1;
    // The initial value 0 is neither of the two values written here, so both a tick (1) and an
    // untick (-1) differ from it.
    write_registry_dword_if_changed(static_cast<win::Dword>(s.EvrMode2), 0, L"main", "EvrMode2");
    // Takes in the full-screen box as well and reloads the page.
    OnFullScreen(page);
}

// The combo position is used directly as an index into `display_state().modes.entries`, so the
// combo must be filled in the order of that list.
void OnResolutionChosen(win::Hwnd page) {
    const auto index = win::SendDlgItemMessageA(page, kResolutionCombo, win::kCbGetCurSel, 0, 0);
    const mode_list_t& modes = display_state().modes;
    // A combo without a selection answers -1, and a position past the list has no mode; both leave
    // the settings alone.
    if (index < 0 || static_cast<std::size_t>(index) >= modes.entries.size()) return;
    StoreMode(modes.entries[static_cast<std::size_t>(index)]);
    load_display_settings(page);
}

// Back to the desktop's size on adapter 0 with rate 0. The four stored values are deleted, whereas
// `OnStandardWindow` writes them.
void OnResolutionReset(win::Hwnd page) {
    SetSizeToDesktop();
    settings_values().RefreshRate = 0;
    settings_values().DisplayAdapter = 0;
    for (const char* name : {"ScreenWidth", "ScreenHeight", "RefreshRate", "DisplayAdapter"})
        Delete(name);
    load_display_settings(page);
}

// Goes to full screen with the mode that `BestFullScreenMode` picks for `adapter` and the present
// back buffer format. The plain button passes the adapter of the settings, the menu the one chosen
// there.
void OnBestMode(win::Hwnd page, std::uint32_t adapter) {
    const display_state_t& state = display_state();
    const gpu::Format format = state.present.back_buffer_format;
    settings_values().Fullscreen = 1;
    Store(1, "Fullscreen");
    StoreMode(BestFullScreenMode(state.adapters, adapter, format));
    load_display_settings(page);
}

// The split part of 1276: one item per adapter.
void OnBestModeMenu(win::Hwnd page) {
    // The menu is built anew each time from the current adapter list, so item order and adapter
    // index agree.
    win::Menu menu;
    for (std::size_t a = 0; a < display_state().adapters.size(); ++a) {
        char text[96];
        std::snprintf(text, sizeof text, "#%zu のディスプレイモニタで最高品質の解像度に設定する",
                      a + 1);
        // Ids start at 1 because 0 is the answer of a menu closed without a choice. The second
        // adapter (index 1) is labelled #2 and has id 2; choosing it gives 2 - 1 = adapter 1
        // again.
        menu.items.push_back({kBestModeMenuFirst + static_cast<int>(a), text, false, true, {}});
    }
    const win::Point at = win::GetCursorPos();
    // With the return-command flag the choice comes back as the result, not as a command message
    // to the page, so it is handled right here.
    const int chosen = win::TrackPopupMenuEx(menu, win::kTpmReturnCmd, at.x, at.y, page);
    if (chosen >= kBestModeMenuFirst)
        OnBestMode(page, static_cast<std::uint32_t>(chosen - kBestModeMenuFirst));
}

void OnStandardWindow(win::Hwnd page) {
    // Windowed is what an absent value means, so 0 is written only over an existing value.
    if (registry_value_exists(L"main", "Fullscreen") != 0) Store(0, "Fullscreen");
    settings_values().Fullscreen = 0;
    const gpu::DisplayMode desktop = Desktop();
    // The zeros are the refresh rate and the adapter. The desktop's size is written to the store,
    // so it stays even if the desktop changes later.
    StoreMode({desktop.width, desktop.height, 0, desktop.format, 0});
    load_display_settings(page);
}

// The draw-quality choice: position 0 high, 1 middle, 2 low.
void OnDrawMode(win::Hwnd page, std::int32_t position) {
    // The position also decides three other settings. As depth format, field reduction and
    // character reduction, position 0 gives 0, 0, 0; position 1 gives 0, 1, 0; position 2 gives
    // D15S1, 1, 1. D15S1 is a 16-bit depth format, the lighter choice.
    settings_values_t& s = settings_values();
    s.DrawMode = position;
    s.DepthFormat = position == 2 ? static_cast<std::int32_t>(gpu::kFmtD15S1) : 0;
    s.FieldReduce = position == 0 ? 0 : 1;
    s.CharReduce = position == 2 ? 1 : 0;
    Store(s.DrawMode, "DrawMode");
    Store(s.DepthFormat, "DepthFormat");
    Store(s.FieldReduce, "FieldReduce");
    Store(s.CharReduce, "CharReduce");
    load_display_settings(page);
}

// Resets fields and stored values side by side, then the pad and online groups. The question has
// its second button, No, as the default, so pressing Enter at once changes nothing.
void OnReset(win::Hwnd page) {
    if (win::ShowMessageBox("確認", "このページの設定を全て初期設定に戻しますか？",
                            kMbYesNo | kMbIconQuestion | kMbDefButton2) != kIdYes)
        return;
    settings_values_t& s = settings_values();
    // A fresh struct supplies the initial values, so those of `Fullscreen` and `Vsync` are not
    // repeated here.
    const settings_values_t defaults;
    for (const char* name : {"Fullscreen", "Fullcolor", "DepthFormat", "FieldReduce", "CharReduce",
                             "HWCursor", "Vsync"})
        Delete(name);
    s.Fullscreen = defaults.Fullscreen;
    s.Vsync = defaults.Vsync;
    s.ShaderEnable = s.WheelEnable = s.MipMap = s.DwmComposition = 1;
    s.D3D9On12 = s.MovieSkip = s.EvrMode2 = 0;
    for (const char* name : {"ShaderEnable", "WheelEnable", "MipMap", "DwmComposition", "D3D9On12",
                             "MovieSkip", "EvrMode2"})
        Delete(name);
    SetSizeToDesktop();
    s.RefreshRate = 0;
    s.DisplayAdapter = 0;
    for (const char* name : {"ScreenWidth", "ScreenHeight", "RefreshRate", "DisplayAdapter"})
        Delete(name);
    const win::Hwnd cursor = win::GetDlgItem(page, kHardwareCursorBox);
    // The cursor setting goes back to on only where its box can be used; a disabled or absent box
    // leaves the field as it is.
    if (cursor != nullptr && win::IsWindowEnabled(cursor)) {
        win::SendMessage(cursor, win::kBmSetCheck, 1, 0);
        s.HWCursor = 1;
        write_registry_dword_if_changed(1, 1, L"main", "HWCursor");
    }
    // Setting the selection by message sends no selection-change command, so `OnDrawMode` has to
    // be called explicitly below.
    win::SendDlgItemMessageA(page, kDrawModeCombo, win::kCbSetCurSel, 0, 0);
    ResetPadGroup(page);
    ResetOnlineGroup(page);
    // Comes last because it writes the draw-mode values for position 0, three of which were
    // deleted above, and reloads the page once everything else is reset.
    OnDrawMode(page, 0);
}

void InitPage(win::Hwnd page) {
    PlaceLauncherPage(page);
    for (const auto& e : kExplanations)
        if (const win::Hwnd control = win::GetDlgItem(page, e.id)) AttachTooltip(control, e.text);
    HideAccountControls(page);
    load_display_settings(page);
    // The mode combo is filled before the pad group is refreshed, so the refresh finds its entries
    // in place.
    FillPadModeCombo(page);
    RefreshPadGroup(page);
    RefreshOnlineGroup(page);
    win::SetActiveWindow(win::GetParent(page));
}

// Answers true for each id it lists, whatever the notification, so the pad and online groups are
// not asked about these controls. The action itself runs only on a click or a changed selection;
// other notifications, such as focus changes, are swallowed.
bool OnDisplayCommand(win::Hwnd page, int id, int code) {
    switch (id) {
        case kVsyncBox:
        case kHardwareCursorBox:
        case kShaderBox:
        case kWheelBox:
        case kMipMapBox:
        case kMovieSkipBox:
        case kEvrModeBox:
        case kDwmCompositionBox:
        case kNineOnTwelveBox:
            if (code == win::kBnClicked) OnDeviceBoxes(page);
            return true;
        case kFullScreenBox:
            if (code == win::kBnClicked) OnFullScreen(page);
            return true;
        case kResolutionCombo:
            if (code == win::kCbnSelChange) OnResolutionChosen(page);
            return true;
        case kResolutionResetButton:
            if (code == win::kBnClicked) OnResolutionReset(page);
            return true;
        case kBestModeButton:
            if (code == win::kBnClicked)
                OnBestMode(page, static_cast<std::uint32_t>(settings_values().DisplayAdapter));
            return true;
        case kStandardWindowButton:
            if (code == win::kBnClicked) OnStandardWindow(page);
            return true;
        case kDrawModeCombo:
            if (code == win::kCbnSelChange)
                OnDrawMode(page, static_cast<std::int32_t>(win::SendDlgItemMessageA(
                                     page, kDrawModeCombo, win::kCbGetCurSel, 0, 0)));
            return true;
        case kStartupPageResetButton:
            if (code == win::kBnClicked) OnReset(page);
            return true;
        default:
            return false;
    }
}

}  // namespace

// Follows the dialog procedure convention: non-zero means handled, 0 leaves the message to the
// default handling.
win::IntPtr StartupPageProc(win::Hwnd page, win::Uint message, win::WParam wparam,
                            win::LParam lparam) {
    switch (message) {
        case win::kWmInitDialog:
            InitPage(page);
            // Non-zero lets the system give the focus to the page's first control.
            return 1;
        case win::kWmCommand: {
            const int id = win::LoWord(wparam);
            const int code = win::HiWord(wparam);
            // The groups are asked in turn and the first that answers true ends the search, so a
            // control id should belong to just one of them.
            return OnDisplayCommand(page, id, code) || OnPadCommand(page, id, code) ||
                           OnOnlineCommand(page, id, code)
                       ? 1
                       : 0;
        }
        case win::kWmNotify: {
            const auto* header = reinterpret_cast<const win::NmHdr*>(lparam);
            // Only the arrow part of the best-mode button opens the menu, and only while the mode
            // list is marked as split. The null check must stay first, since the other tests read
            // through the header.
            if (header == nullptr || header->code != win::kBcnDropDown ||
                win::GetDlgCtrlID(header->from) != kBestModeButton || !display_state().modes.split)
                return 0;
            OnBestModeMenu(page);
            return 1;
        }
        case kMsgLoginDone:
            OnLoginDone(page);
            return 1;
        case win::kWmDestroy:
            // The page's child controls still exist while this message is handled, so both groups
            // can close before their controls go.
            ClosePadGroup(page);
            CloseOnlineGroup(page);
            return 0;
        default:
            return 0;
    }
}

}  // namespace app
