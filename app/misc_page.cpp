// The miscellaneous page.
#include "app/misc_page.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "app/dialog_support.h"
#include "app/frame_function.h"
#include "app/mouse_cursor.h"
#include "app/screen_mode.h"
#include "app/settings_devices.h"
#include "app/settings_page_support.h"
#include "app/settings_values.h"
#include "core/registry_values.h"
#include "platform/win/code_page.h"

namespace app {
namespace {

// Shows and edits the settings for cursor, balloon help, disguise, texture filters, image cache,
// pausing and battle display. MiscPageProc routes the dialog's messages: InitPage fills the combos
// and controls from settings_values(), OnCommand and OnScroll write combo, slider and some box
// changes into it, and StorePage reads the remaining boxes and saves when the page is destroyed.
// Labels are redrawn through a message the page sends to itself, after the setting has changed.
// The texture filters take their own path: they are read from the store on opening and written
// back as soon as one is chosen.
constexpr int kCursorAutoMoveBox = 1203;
constexpr int kCursorSpeedLabel = 1204;
constexpr int kCursorSpeedSlider = 1205;
constexpr int kBalloonBox = 1206;
constexpr int kBalloonLabel = 1207;
constexpr int kBalloonSlider = 1208;
constexpr int kWindowDisguiseCombo = 1209;
constexpr int kFullScreenDisguiseCombo = 1210;
constexpr int kCursorCombo = 1211;
constexpr int kPauseBox = 1212;
constexpr int kAdvEffectBox = 1213;
constexpr int kFilterMinCombo = 1214;
constexpr int kFilterMagCombo = 1215;
constexpr int kResetButton = 1216;
constexpr int kImageCacheBox = 1352;
constexpr int kBtlSkipBox = 1336;
constexpr int kBtlTextBox = 1337;
constexpr int kBtlExclamationBox = 1358;
constexpr int kSortCombo = 1359;

// Speed names by "CursorSpeed" 1 to 4.
constexpr std::array<const char*, 4> kCursorSpeedNames = {"瞬時", "高速", "中速", "低速"};
// The index is the stored setting. The full-screen combo takes the first three entries, so the
// tray entry has to stay last.
constexpr std::array<const char*, 4> kDisguiseNames = {"偽装しない", "全面真っ黒にする",
                                                       "メモ帳を装う", "タスクトレイに格納"};
// The index is the filter number that FilterOffered tests and the registry holds, so the order
// here and the cases there have to change together.
constexpr std::array<const char*, 6> kFilterNames = {"なし",       "線形",       "異方性(x2)",
                                                     "異方性(x4)", "異方性(x8)", "異方性(x16)"};
constexpr std::array<const char*, 4> kSortNames = {"整頓しない", "ダンジョンでは整頓しない",
                                                   "整頓できる", "自動で整頓する"};

bool FullScreen() {
    return windowed_flag() == 0;
}

// "CursorImage" as start-up leaves it on a fresh store: 2, lowered to the
// last entry of the cursor table.
std::int32_t StartupCursorImage() {
    const auto entries = static_cast<std::int32_t>(cursor_table().size());
    // Three or more cursors give 2, two give 1 and one gives 0. An empty table keeps 2, as the
    // subtraction would give -1.
    return entries > 0 ? std::min(2, entries - 1) : 2;
}

void SetText(win::Hwnd page, int id, const char* text) {
    win::SetDlgItemTextA(page, id, text);
}

// Fills a combo whose item index is itself the setting's value, which holds only while the combo
// keeps the order of insertion. The old items are cleared first, so filling twice does not double
// them. A selection of -1 leaves the combo with nothing selected.
void FillCombo(win::Hwnd page, int id, const char* const* names, std::size_t count,
               std::int32_t selected) {
    win::SendDlgItemMessageA(page, id, win::kCbResetContent, 0, 0);
    for (std::size_t i = 0; i < count; ++i)
        win::SendDlgItemMessageA(page, id, win::kCbAddString, 0,
                                 reinterpret_cast<win::LParam>(names[i]));
    win::SendDlgItemMessageA(page, id, win::kCbSetCurSel, static_cast<win::WParam>(selected), 0);
}

// Whether the device samples with filter `filter` (0 to 5) in one direction.
bool FilterOffered(const texture_filter_caps_t& caps, bool minification, int filter) {
    if (filter == 0) return minification ? caps.min_point : caps.mag_point;
    if (filter == 1) return minification ? caps.min_linear : caps.mag_linear;
    const bool anisotropic = minification ? caps.min_anisotropic : caps.mag_anisotropic;
    // The shift turns filters 2, 3, 4 and 5 into the degrees 2, 4, 8 and 16. With a maximum of 8,
    // filter 4 is offered and filter 5 is not. Filters 0 and 1 have to return earlier, since a
    // shift by -1 is undefined.
    return anisotropic && (1u << (filter - 1)) <= caps.max_anisotropy;
}

// Unsupported filters are skipped, so an item's index can differ from its filter number; the
// number is therefore kept as item data. If filter 0 is missing, filter 1 sits at index 0. When
// the capabilities cannot be read the combo stays empty, and a current filter that is not offered
// leaves nothing selected.
void FillFilterCombo(win::Hwnd page, int id, bool minification, std::int32_t current) {
    texture_filter_caps_t caps;
    const bool known = settings_devices().texture_filter_caps(caps);
    win::SendDlgItemMessageA(page, id, win::kCbResetContent, 0, 0);
    for (int filter = 0; known && filter < static_cast<int>(kFilterNames.size()); ++filter) {
        if (!FilterOffered(caps, minification, filter)) continue;
        const win::LResult index = win::SendDlgItemMessageA(
            page, id, win::kCbAddString, 0, reinterpret_cast<win::LParam>(kFilterNames[filter]));
        win::SendDlgItemMessageA(page, id, win::kCbSetItemData, static_cast<win::WParam>(index),
                                 filter);
        if (filter == current)
            win::SendDlgItemMessageA(page, id, win::kCbSetCurSel, static_cast<win::WParam>(index),
                                     0);
    }
}

// Selects the combo item whose data is `filter`, when there is one.
void SelectFilter(win::Hwnd page, int id, std::int32_t filter) {
    // Without a match the selection stays as it was. Setting a selection by message raises no
    // CBN_SELCHANGE, so a reset does not run OnFilterChanged.
    const auto count = win::SendDlgItemMessageA(page, id, win::kCbGetCount, 0, 0);
    for (win::LResult i = 0; i < count; ++i)
        if (win::SendDlgItemMessageA(page, id, win::kCbGetItemData, static_cast<win::WParam>(i),
                                     0) == filter)
            win::SendDlgItemMessageA(page, id, win::kCbSetCurSel, static_cast<win::WParam>(i), 0);
}

// Writes one label and enables it and its slider according to the check box setting. The speed is
// clamped before it becomes an index, so a stored value outside 1 to 4 cannot read past the names.
// A balloon time of 1500 ms is split into 1 and 5 and shown as 1.5.
void RefreshLabel(win::Hwnd page, int label) {
    const settings_values_t& s = settings_values();
    char text[64];
    if (label == kCursorSpeedLabel) {
        const std::size_t speed = static_cast<std::size_t>(std::clamp(s.CursorSpeed, 1, 4) - 1);
        std::snprintf(text, sizeof text, "速度(%s)", kCursorSpeedNames[speed]);
        SetText(page, kCursorSpeedLabel, text);
        SetEnabled(page, kCursorSpeedLabel, s.CursorAutoMove != 0);
        SetEnabled(page, kCursorSpeedSlider, s.CursorAutoMove != 0);
    } else if (label == kBalloonLabel) {
        std::snprintf(text, sizeof text, "表示まで %d.%d秒", s.BalloonTime / 1000,
                      (s.BalloonTime / 100) % 10);
        SetText(page, kBalloonLabel, text);
        SetEnabled(page, kBalloonLabel, s.BalloonEnable != 0);
        SetEnabled(page, kBalloonSlider, s.BalloonEnable != 0);
    }
}

// The message is sent, not posted, so the label is up to date on return. The setting has to be
// changed before this call.
void Refresh(win::Hwnd page, int label) {
    win::SendMessage(page, kMsgRefreshLabel, static_cast<win::WParam>(label), 0);
}

// Shows every setting of the page but the filters in its control.
void ShowSettings(win::Hwnd page) {
    const settings_values_t& s = settings_values();
    // In full screen the box is shown checked and disabled whatever the setting says. StorePage
    // therefore must not read it in that mode.
    SetChecked(page, kPauseBox, s.PauseInactive != 0 || FullScreen());
    SetEnabled(page, kPauseBox, !FullScreen());
    SetChecked(page, kAdvEffectBox, s.AdvEffectEnable != 0);
    SetChecked(page, kImageCacheBox, s.EnableImageCache != 0);
    win::SendDlgItemMessageA(page, kCursorCombo, win::kCbSetCurSel,
                             static_cast<win::WParam>(s.CursorImage), 0);
    win::SendDlgItemMessageA(page, kWindowDisguiseCombo, win::kCbSetCurSel,
                             static_cast<win::WParam>(s.WindowDisguiseType), 0);
    win::SendDlgItemMessageA(page, kFullScreenDisguiseCombo, win::kCbSetCurSel,
                             static_cast<win::WParam>(s.FullScreenDisguiseType), 0);
    SetChecked(page, kBalloonBox, s.BalloonEnable != 0);
    // The slider counts steps of 500 ms: 1500 ms is position 3. OnScroll multiplies back.
    win::SendDlgItemMessageA(page, kBalloonSlider, win::kTbmSetPos, 1, s.BalloonTime / 500);
    Refresh(page, kBalloonLabel);
    SetChecked(page, kCursorAutoMoveBox, s.CursorAutoMove != 0);
    // The scale is turned round, so that the slider moves right for a faster cursor: speed 1 sits
    // at position 4 and speed 4 at position 1.
    win::SendDlgItemMessageA(page, kCursorSpeedSlider, win::kTbmSetPos, 1, 5 - s.CursorSpeed);
    Refresh(page, kCursorSpeedLabel);
    SetChecked(page, kBtlSkipBox, s.BtlSkipEnable != 0);
    SetChecked(page, kBtlTextBox, s.BtlTextVisible != 0);
    SetChecked(page, kBtlExclamationBox, s.BtlExclamation != 0);
    win::SendDlgItemMessageA(page, kSortCombo, win::kCbSetCurSel,
                             static_cast<win::WParam>(s.BtlSortMode), 0);
}

void InitPage(win::Hwnd page) {
    PlaceSettingsPage(page);
    settings_values_t& s = settings_values();
    // The ranges are set before ShowSettings sends positions, since a trackbar keeps a position
    // within its current range.
    win::SendDlgItemMessageA(page, kCursorSpeedSlider, win::kTbmSetRange, 0, win::MakeLParam(1, 4));
    win::SendDlgItemMessageA(page, kBalloonSlider, win::kTbmSetRange, 0, win::MakeLParam(0, 3));
    std::vector<const char*> cursor_names;
    // The entry has to stay a reference. A copy would end with its pass of the loop and leave its
    // c_str() pointer dangling before FillCombo uses it.
    for (const CursorEntry& entry : cursor_table())
        cursor_names.push_back(entry.display_name.c_str());
    FillCombo(page, kCursorCombo, cursor_names.data(), cursor_names.size(), s.CursorImage);
    FillCombo(page, kWindowDisguiseCombo, kDisguiseNames.data(), 4, s.WindowDisguiseType);
    FillCombo(page, kFullScreenDisguiseCombo, kDisguiseNames.data(), 3, s.FullScreenDisguiseType);
    FillCombo(page, kSortCombo, kSortNames.data(), kSortNames.size(), s.BtlSortMode);
    // The filters are read afresh: the page stores them itself.
    read_texture_filters(s);
    FillFilterCombo(page, kFilterMinCombo, /*minification=*/true, s.TextureFilterMin);
    FillFilterCombo(page, kFilterMagCombo, /*minification=*/false, s.TextureFilterMag);
    ShowSettings(page);
    for (int hidden : {1318, 1334, 1335}) SetShown(page, hidden, false);
    AttachExplanations(
        page,
        {{kBalloonBox, "特定のメニューで説明が吹き出しで表示されます。"},
         {kBalloonSlider, "説明ウィンドウを表示するまでの時間を調整します。"},
         {kCursorAutoMoveBox, "メニューが表示されたときに自動的にマウスカーソルが移動します。"},
         {kCursorSpeedSlider, "自動的に移動するときのマウスカーソルの速度を調整します。"},
         {kCursorCombo, "マウスカーソルの見た目を変更します。"},
         {kAdvEffectBox,
          "シナリオパートのエフェクトを有効にします。\r\n"
          "無効にするとエフェクトが抑えられ、より高速に動作するようになります。"},
         {kImageCacheBox,
          "画像を再利用し、高速に早送りやパートの切り替えをできるようにします。\r\n"
          "メモリが少ない環境では効果が弱い場合があります。"},
         {kFilterMinCombo,
          "画像を表示するときの補間の種類を選びます。\r\n"
          "基本的に下のものほど滑らかになります。"},
         {kFilterMagCombo,
          "画像を表示するときの補間の種類を選びます。\r\n"
          "基本的に下のものほど滑らかになります。"},
         {kWindowDisguiseCombo,
          "ウィンドウモード時の偽装の種類です。\r\n"
          "ゲーム中にF1を押すと偽装します。"},
         {kFullScreenDisguiseCombo,
          "フルスクリーン時の偽装の種類です。\r\n"
          "ゲーム中にF1を押すと偽装します。"},
         {kPauseBox,
          "デスクトップやほかのウィンドウをクリックするなどして\r\n"
          "ゲームを非アクティブにしたときに、ゲームの進行を一時的に停止します。"},
         {kBtlSkipBox, "敵と接近中や、何かの上に乗ってもスキップ状態を解除しません。"},
         {kBtlTextBox, "敵の残りＨＰや、罠の名前などを常に表示します。"},
         {kSortCombo,
          "道具を整頓するかどうかを決めます。\n\n"
          "整頓しない\t\t整頓コマンドが表示されません。\n"
          "ダンジョンでは整頓しない\tダンジョン内では整頓コマンドが表示されません。\n"
          "整頓できる\t\t整頓コマンドが表示されます。\n"
          "自動で整頓する\t\t道具一覧を開くたびに自動で整頓します。\n\n"
          "Shiftキーを押しながら道具一覧を開いたときは この設定を無視し、"
          "整頓コマンドを表示します。"},
         {kBtlExclamationBox, "通路で敵と遭遇した時に、！マークを表示し一瞬立ち止まります。"}});
}

// Takes the filter number from the item data, not the combo index. The pointer and the name have
// to belong to the same setting. The field is set before RunFrame, so that frame can already use
// it.
void OnFilterChanged(std::int32_t* filter, const char* name, win::LResult data) {
    *filter = static_cast<std::int32_t>(data);
    write_registry_dword_if_changed(static_cast<win::Dword>(*filter), 1, L"main", name);
    // The game behind the dialog shows the new filter at once.
    RunFrame(/*advance=*/true);
}

// A combo's new selection; false for none (index -1).
bool Selection(win::Hwnd page, int id, win::LResult* index) {
    *index = win::SendDlgItemMessageA(page, id, win::kCbGetCurSel, 0, 0);
    return *index >= 0;
}

// Declining the question changes nothing. Some settings reset here, such as BtlReopen, have no
// control on this page. The fields are set first and their stored values deleted after, and
// ShowSettings at the end brings the controls in line.
void ResetPage(win::Hwnd page) {
    if (!AskResetPage()) return;
    settings_values_t& s = settings_values();
    s.CursorAutoMove = 1;
    s.CursorSpeed = 4;
    s.CursorImage = StartupCursorImage();
    s.BalloonEnable = 1;
    s.BalloonTime = 500;
    s.WindowDisguiseType = 2;
    s.FullScreenDisguiseType = 2;
    // The filters in use change at the next start; a stored value says linear.
    SelectFilter(page, kFilterMinCombo, 1);
    SelectFilter(page, kFilterMagCombo, 1);
    // Only a value that already exists is overwritten; an absent one stays absent. StorePage does
    // not save the filters, so this is where their reset reaches the store.
    for (const char* name : {"TextureFilterMin", "TextureFilterMag"})
        if (registry_value_exists(L"main", name) != 0) write_registry_dword(1, L"main", name);
    s.PauseInactive = 0;
    s.AdvEffectEnable = 1;
    s.EnableImageCache = InitialSetting("EnableImageCache");
    s.LimitDifferenceCG = 0;
    s.HSceneSkip = 1;
    DeleteSettings({"BalloonEnable", "BalloonTime", "AdvEffectEnable", "EnableImageCache",
                    "ShadowEnable", "GlareEnable", "BumpEnable", "ReflectLevel", "CursorAutoMove",
                    "CursorSpeed", "CursorImage", "LimitDifferenceCG", "HSceneSkip",
                    "WindowDisguiseType", "FullScreenDisguiseType", "PauseInactive"});
    s.BtlSkipEnable = 0;
    s.BtlTextVisible = 1;
    s.BtlReopen = 1;
    s.BtlExclamation = 1;
    s.BtlSortMode = 2;
    DeleteSettings(
        {"BtlSkipEnable", "BtlTextVisible", "BtlReopen", "BtlExclamation", "BtlSortMode"});
    // Without this, StorePage would read the old check box states on closing and undo part of the
    // reset.
    ShowSettings(page);
}

// Runs on WM_DESTROY, while the child controls still exist. The boxes read here have no case in
// OnCommand, so this is where their state enters the settings; combos, sliders and the cursor and
// balloon boxes have done so already. Each box has to be read before StoreSettings is called with
// its name.
void StorePage(win::Hwnd page) {
    settings_values_t& s = settings_values();
    s.BtlSkipEnable = IsChecked(page, kBtlSkipBox);
    s.BtlTextVisible = IsChecked(page, kBtlTextBox);
    s.BtlExclamation = IsChecked(page, kBtlExclamationBox);
    StoreSettings(
        {"BtlSkipEnable", "BtlTextVisible", "BtlReopen", "BtlExclamation", "BtlSortMode"});
    s.AdvEffectEnable = IsChecked(page, kAdvEffectBox);
    s.EnableImageCache = IsChecked(page, kImageCacheBox);
    // In full screen the box shows a forced check mark, and reading it would replace the user's
    // choice with 1. The store below is skipped for the same reason.
    if (!FullScreen()) s.PauseInactive = IsChecked(page, kPauseBox);
    StoreSettings({"BalloonEnable", "BalloonTime", "AdvEffectEnable", "EnableImageCache",
                   "ShadowEnable", "GlareEnable", "BumpEnable", "ReflectLevel", "CursorAutoMove",
                   "CursorSpeed", "LimitDifferenceCG", "HSceneSkip", "WindowDisguiseType",
                   "FullScreenDisguiseType"});
    // Handled apart from the list above because its start-up value depends on the size of the
    // cursor table: with two cursors it is 1, not 2.
    write_registry_dword_if_changed(static_cast<win::Dword>(s.CursorImage),
                                    static_cast<win::Dword>(StartupCursorImage()), L"main",
                                    "CursorImage");
    // The cursor's next update sees a new image, releases the old sheet and
    // builds the chosen one: the choice shows as soon as the page closes.
    cursor_image() = s.CursorImage;
    if (!FullScreen()) StoreSettings({"PauseInactive"});
    // Turning the cache off also drops the file data it already holds.
    if (s.EnableImageCache == 0) settings_devices().clear_file_data_cache();
}

// Returns whether the command was handled. Changes made here reach the settings in memory; apart
// from the filters and a reset, the store follows in StorePage. A newly chosen cursor also waits
// for StorePage, which hands it to cursor_image().
bool OnCommand(win::Hwnd page, int id, int code) {
    settings_values_t& s = settings_values();
    win::LResult index = 0;
    if (code == win::kCbnSelChange) {
        if (!Selection(page, id, &index)) return true;
        const auto selected = static_cast<std::int32_t>(index);
        switch (id) {
            case kWindowDisguiseCombo:
                s.WindowDisguiseType = selected;
                return true;
            case kFullScreenDisguiseCombo:
                s.FullScreenDisguiseType = selected;
                return true;
            case kCursorCombo:
                s.CursorImage = selected;
                return true;
            case kSortCombo:
                s.BtlSortMode = selected;
                return true;
            case kFilterMinCombo:
            case kFilterMagCombo: {
                // The index counts only the filters this device offers, so the real number is
                // fetched from the item data.
                const win::LResult data = win::SendDlgItemMessageA(
                    page, id, win::kCbGetItemData, static_cast<win::WParam>(index), 0);
                if (id == kFilterMinCombo)
                    OnFilterChanged(&s.TextureFilterMin, "TextureFilterMin", data);
                else
                    OnFilterChanged(&s.TextureFilterMag, "TextureFilterMag", data);
                return true;
            }
            default:
                return false;
        }
    }
    if (code != win::kBnClicked) return false;
    switch (id) {
        case kCursorAutoMoveBox:
            s.CursorAutoMove = IsChecked(page, id);
            // Enables or disables the speed label and slider to match the new state of the box.
            Refresh(page, kCursorSpeedLabel);
            return true;
        case kBalloonBox:
            s.BalloonEnable = IsChecked(page, id);
            Refresh(page, kBalloonLabel);
            return true;
        case kResetButton:
            ResetPage(page);
            return true;
        default:
            return false;
    }
}

void OnScroll(win::Hwnd page, win::Hwnd slider) {
    const auto position =
        static_cast<std::int32_t>(win::SendMessage(slider, win::kTbmGetPos, 0, 0));
    if (slider == win::GetDlgItem(page, kCursorSpeedSlider)) {
        // Reverses the mapping in ShowSettings: position 4 stores speed 1, and position 1 stores
        // speed 4.
        settings_values().CursorSpeed = 5 - position;
        Refresh(page, kCursorSpeedLabel);
    } else if (slider == win::GetDlgItem(page, kBalloonSlider)) {
        settings_values().BalloonTime = position * 500;
        Refresh(page, kBalloonLabel);
    }
}

}  // namespace

win::IntPtr MiscPageProc(win::Hwnd page, win::Uint message, win::WParam wparam,
                         win::LParam lparam) {
    switch (message) {
        case win::kWmInitDialog:
            InitPage(page);
            return 1;
        // Sent by Refresh, with the label's control id in wParam. It arrives while another message
        // of this page is still being handled, so RefreshLabel runs nested inside that handler.
        case kMsgRefreshLabel:
            RefreshLabel(page, static_cast<int>(wparam));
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
