// The launcher's dialog templates.
#include "app/launcher_resources.h"

#include "app/dialog_rect.h"
#include "app/dialog_resources.h"
#include "app/dialog_support.h"
#include "app/display_settings.h"
#include "app/news_page.h"
#include "app/online_settings.h"
#include "app/pad_settings.h"
#include "platform/ui/dialog.h"
#include "platform/ui/tab_page_area.h"
#include "platform/win/message_queue.h"

namespace app {
namespace {

using win::ControlKind;
using win::kWsTabStop;
using win::kWsVisible;

// Static labels take kWsVisible alone instead of this pair, so the Tab key stops at the controls
// that can be operated and passes over their captions.
constexpr win::Dword kControl = kWsVisible | kWsTabStop;
// For a label that is never looked up by id. The user name and password labels have ids of their
// own, so code can reach them.
constexpr int kAnyId = -1;

// The start button carries id 1, the same value as default_button, and also has the default
// push-button style, so a change to that id must be made in both places. Its text and the dialog's
// caption are empty here. The tab control spans 6 to 324 across and 6 to 234 down in dialog units,
// which leaves the strip from 240 to 256 for the link and the two buttons. The 310 by 208 settings
// page has to fit inside that 318 by 228 control together with the tab strip and the frame, so
// enlarging one means checking the other.
const win::DialogTemplate kLauncher = {
    .id = kDialogLauncher,
    .caption = "",
    .style = win::kWsPopup | win::kWsCaption | win::kWsSysMenu | win::kWsMinimizeBox |
             win::kDsModalFrame | win::kDsCenter,
    .font = "MS Shell Dlg",
    .point_size = 9,
    .width = 330,
    .height = 262,
    .default_button = 1,
    .controls = {{ControlKind::kTab, kLauncherTabControl, "", DialogRect(6, 6, 318, 228), kControl},
                 {ControlKind::kLink, kManualLink, "<a>マニュアルの表示</a>",
                  DialogRect(8, 244, 80, 10), kControl},
                 {ControlKind::kPushButton, kKeyCustomiserButton, "キーカスタマイズ",
                  DialogRect(130, 240, 80, 16), kControl},
                 {ControlKind::kPushButton, 1, "", DialogRect(216, 240, 108, 16),
                  kControl | win::kBsDefPushButton}},
};

// Three groups: display and device on the left, the game pad and the
// online settings on the right; the reset at the bottom.
const win::DialogTemplate kStartupPage = {
    .id = kDialogStartupPage,
    .caption = "",
    .style = win::kWsChild | kWsVisible,
    .font = "MS Shell Dlg",
    .point_size = 9,
    .width = 310,
    .height = 208,
    .default_button = win::kIdCancelButton,
    .controls = {{ControlKind::kCheckBox, kFullScreenBox, "フルスクリーンで表示(&F)",
                  DialogRect(8, 8, 144, 10), kControl},
                 {ControlKind::kCheckBox, kFullColourBox, "フルカラーで表示(&C)",
                  DialogRect(8, 20, 144, 10), kControl},
                 {ControlKind::kStatic, kAnyId, "解像度(&R)", DialogRect(8, 34, 60, 8), kWsVisible},
                 {ControlKind::kCombo, kResolutionCombo, "", DialogRect(8, 44, 144, 12), kControl},
                 {ControlKind::kPushButton, kResolutionResetButton, "解像度を戻す",
                  DialogRect(8, 60, 70, 14), kControl},
                 {ControlKind::kPushButton, kBestModeButton, "最高品質の解像度に設定する",
                  DialogRect(8, 76, 144, 14), kControl},
                 {ControlKind::kPushButton, kStandardWindowButton, "標準的な設定にする",
                  DialogRect(8, 92, 144, 14), kControl},
                 {ControlKind::kCheckBox, kVsyncBox, "垂直同期を行う(&V)",
                  DialogRect(8, 112, 144, 10), kControl},
                 {ControlKind::kCheckBox, kHardwareCursorBox, "ハードウェアカーソルを使用する(&H)",
                  DialogRect(8, 124, 144, 10), kControl},
                 {ControlKind::kCheckBox, kDwmCompositionBox, "DWMコンポジションを無効にする(&D)",
                  DialogRect(8, 136, 144, 10), kControl},
                 {ControlKind::kCheckBox, kNineOnTwelveBox, "D3D9On12を優先する(&T)",
                  DialogRect(8, 136, 144, 10), kControl},
                 {ControlKind::kCheckBox, kShaderBox, "シェーダを使用する(&S)",
                  DialogRect(8, 148, 144, 10), kControl},
                 {ControlKind::kCheckBox, kMipMapBox, "ミップマップを使用する(&M)",
                  DialogRect(8, 160, 144, 10), kControl},
                 {ControlKind::kCheckBox, kWheelBox, "マウスホイールを使用する(&W)",
                  DialogRect(8, 172, 144, 10), kControl},
                 {ControlKind::kCheckBox, kMovieSkipBox, "ムービーを再生しない(&O)",
                  DialogRect(8, 184, 144, 10), kControl},
                 {ControlKind::kCheckBox, kEvrModeBox, "ムービーを新しい方式で再生する(&E)",
                  DialogRect(8, 184, 144, 10), kControl},
                 {ControlKind::kCheckBox, kPadEnableBox, "ゲームパッドを使用する(&P)",
                  DialogRect(162, 8, 140, 10), kControl},
                 {ControlKind::kCombo, kPadModeCombo, "", DialogRect(162, 22, 50, 12), kControl},
                 {ControlKind::kCombo, kPadListCombo, "", DialogRect(216, 22, 86, 12), kControl},
                 {ControlKind::kCheckBox, kConnectNetworkBox, "インターネットに接続する(&N)",
                  DialogRect(162, 46, 140, 10), kControl},
                 {ControlKind::kCheckBox, kAutoUpdateBox, "起動時にアップデートをチェックする(&U)",
                  DialogRect(162, 58, 140, 10), kControl},
                 {ControlKind::kStatic, kUserNameLabel, "ユーザー名", DialogRect(162, 74, 44, 8),
                  kWsVisible},
                 {ControlKind::kEdit, kUserNameEdit, "", DialogRect(208, 72, 94, 12), kControl},
                 {ControlKind::kStatic, kPasswordLabel, "パスワード", DialogRect(162, 90, 44, 8),
                  kWsVisible},
                 {ControlKind::kEdit, kPasswordEdit, "", DialogRect(208, 88, 94, 12), kControl},
                 {ControlKind::kPushButton, kAccountClearButton, "クリア",
                  DialogRect(162, 104, 50, 14), kControl},
                 {ControlKind::kPushButton, kLoginTestButton, "接続テスト",
                  DialogRect(216, 104, 86, 14), kControl},
                 {ControlKind::kPushButton, kStartupPageResetButton, "このページを初期設定に戻す",
                  DialogRect(182, 188, 120, 14), kControl}},
};

}  // namespace

// Reparenting comes first because the launcher is then found as the page's parent, and the tab
// control is looked up among that parent's controls. Asking for the parent earlier would give
// whatever window the page was created under.
void PlaceLauncherPage(win::Hwnd page) {
    ReparentThemedControl(page);
    const win::Hwnd launcher = win::GetParent(page);
    const win::Hwnd tab = win::GetDlgItem(launcher, kLauncherTabControl);
    // Without the tab control there is no area to measure. The page has been reparented by now but
    // keeps the position it had.
    if (tab == nullptr) return;
    // The page stands in the area the tab control leaves its pages, below
    // its strip of labels and inside its frame, as the control itself says.
    win::Rect area = win::RecordOf(tab).rect;
    // A zero wParam asks for the conversion from the control's outer rectangle to its page area,
    // and the control writes the answer back into area. For example, if the strip and frame take
    // 25 pixels at the top, a top of 10 comes back as 35.
    win::SendMessage(tab, win::kTcmAdjustRect, 0, reinterpret_cast<win::LParam>(&area));
    // Just the top left corner of the area is used. The two flags make the call ignore the null
    // insert-after window and the zero width and height, so the page keeps its present size and
    // its place in the stacking order. Without kSwpNoSize the page would shrink to nothing.
    win::SetWindowPos(page, nullptr, area.left, area.top, 0, 0,
                      win::kSwpNoZOrder | win::kSwpNoSize);
}

// The lookup by id before each registration is what makes repeated calls harmless for the two
// templates of this file. Each is checked by itself, so when one is already known the other is
// still added. The addresses handed over stay valid because both templates are constants at
// namespace scope.
void RegisterLauncherDialogs() {
    RegisterShellDialogs();
    RegisterNewsPageDialog();
    for (const win::DialogTemplate* t : {&kLauncher, &kStartupPage})
        if (win::FindDialogTemplate(t->id) == nullptr) win::RegisterDialogTemplate(t);
}

}  // namespace app
