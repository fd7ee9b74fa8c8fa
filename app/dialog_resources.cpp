// The compiled-in dialog templates and disguise menus.
#include "app/dialog_resources.h"

#include "app/dialog_rect.h"
#include "app/settings_dialog.h"
#include "app/settings_page_templates.h"
#include "app/shell_icons.h"
#include "app/volume_page.h"
#include "platform/ui/dialog.h"

namespace app {
namespace {

using win::ControlKind;
using win::kWsTabStop;
using win::kWsVisible;

// Frame shared by the shell's fixed-size pop-up dialogs: caption, system menu and modal frame,
// centred when shown.
constexpr win::Dword kPopupDialog =
    win::kWsPopup | win::kWsCaption | win::kWsSysMenu | win::kDsModalFrame | win::kDsCenter;
constexpr win::Dword kButton = kWsVisible | kWsTabStop;
// In a Win32 edit control, the want-return style makes Enter start a new line instead of pressing
// the default button, and horizontal scrolling in a multiline edit turns word wrap off.
constexpr win::Dword kEditor = kWsVisible | kWsTabStop | win::kEsMultiline | win::kEsAutoVScroll |
                               win::kEsAutoHScroll | win::kEsWantReturn;
// The Win32 convention for controls without an id of their own. They cannot be told apart by id,
// so a text that must be changed at run time needs a real one.
constexpr int kAnyId = -1;

// AboutDlgProc fills the empty text 1200 when the dialog opens, and FitIcon resizes icon 1201, so
// both ids must stay the same as the constants in the about dialog's code. The icon's text "100"
// is the number of kIconProgram.
const win::DialogTemplate kAbout = {
    .id = kDialogAbout,
    .caption = "バージョン情報",
    .style = kPopupDialog,
    .font = "MS Shell Dlg",
    .point_size = 8,
    .width = 220,
    .height = 82,
    .default_button = win::kIdOkButton,
    .controls = {{ControlKind::kIcon, 1201, "100", DialogRect(10, 10, 32, 32), kWsVisible},
                 {ControlKind::kStatic, 1200, "", DialogRect(50, 10, 162, 48), kWsVisible},
                 {ControlKind::kPushButton, win::kIdOkButton, "OK", DialogRect(160, 62, 50, 14),
                  kButton}},
};

// Texts 1311 and 1272 share one rectangle, since the first reports a failed switch to window mode
// and the second a failed switch to full screen. Both start visible and would be drawn over each
// other unless the one that does not apply is hidden. The three buttons are 12 units high and 14
// apart, so the last one ends at 90 + 12 = 102 of the 108 units.
const win::DialogTemplate kScreenSwitchError = {
    .id = kDialogScreenSwitchError,
    .caption = "エラー",
    .style = kPopupDialog,
    .font = "MS Shell Dlg",
    .point_size = 8,
    .width = 250,
    .height = 108,
    .default_button = 1,
    .controls = {{ControlKind::kStatic, 1311, "ウィンドウモードへの切り替えに失敗しました。",
                  DialogRect(10, 8, 230, 10), kWsVisible},
                 {ControlKind::kStatic, 1272, "フルスクリーンモードへの切り替えに失敗しました。",
                  DialogRect(10, 8, 230, 10), kWsVisible},
                 {ControlKind::kStatic, kAnyId, "未対応の解像度である可能性があります。",
                  DialogRect(10, 22, 230, 10), kWsVisible},
                 {ControlKind::kStatic, 1312,
                  "フルスクリーンでは、設定画面の一覧に表示される解像度をお選びください。",
                  DialogRect(10, 36, 230, 20), kWsVisible},
                 {ControlKind::kPushButton, 1, "解像度を切り替えずに、ゲームを再開",
                  DialogRect(10, 62, 230, 12), kButton},
                 {ControlKind::kPushButton, 2, "解像度を切り替えずにゲームを再開",
                  DialogRect(10, 76, 230, 12), kButton},
                 {ControlKind::kPushButton, 7, "ゲームを終了", DialogRect(10, 90, 230, 12),
                  kButton}},
};

// The message goes into edit 1267, which starts empty and scrolls vertically for long texts. It
// has no tab-stop style, so the Tab key moves among the four buttons only. The button row ends at
// 220 + 70 = 290, in line with the edit's right edge at 10 + 280.
const win::DialogTemplate kEmergency = {
    .id = kDialogEmergency,
    .caption = "お知らせ",
    .style = kPopupDialog,
    .font = "MS Shell Dlg",
    .point_size = 8,
    .width = 300,
    .height = 200,
    .default_button = 1,
    .controls = {{ControlKind::kStatic, kAnyId, "", DialogRect(10, 6, 280, 8), kWsVisible},
                 {ControlKind::kEdit, 1267, "", DialogRect(10, 16, 280, 150),
                  kWsVisible | win::kEsMultiline | win::kEsAutoVScroll},
                 {ControlKind::kPushButton, 1, "ゲームを起動する(&G)", DialogRect(10, 176, 66, 14),
                  kButton},
                 {ControlKind::kPushButton, 2, "Windowsに戻る(&X)", DialogRect(80, 176, 66, 14),
                  kButton},
                 {ControlKind::kPushButton, 41028, "マニュアルの表示(&M)",
                  DialogRect(150, 176, 66, 14), kButton},
                 {ControlKind::kPushButton, 1266, "サポートにメールを送る(&S)",
                  DialogRect(220, 176, 70, 14), kButton}},
};

// The default button is 7, "no", so pressing Enter at once declines. Caption and text 1298 are
// empty here and have to be set when the question is asked. The white band 1299 covers the top 24
// units over the full width; the text lies inside it from 8 to 18, and the buttons start below it
// at 28.
const win::DialogTemplate kQuestion = {
    .id = kDialogQuestion,
    .caption = "",
    .style = kPopupDialog,
    .font = "メイリオ",
    .point_size = 8,
    .width = 137,
    .height = 44,
    .default_button = 7,
    .controls = {{ControlKind::kWhiteRect, 1299, "", DialogRect(0, 0, 137, 24), kWsVisible},
                 {ControlKind::kStatic, 1298, "", DialogRect(5, 8, 125, 10), kWsVisible},
                 {ControlKind::kPushButton, 6, "はい(&Y)", DialogRect(16, 28, 47, 11), kButton},
                 {ControlKind::kPushButton, 7, "いいえ(&N)", DialogRect(73, 28, 46, 11),
                  kButton | win::kBsDefPushButton}},
};

// Uses the same ids as kQuestion for the text and both answers, so code that sets the text and
// reads the answer can serve either one. The white band 1299 does not exist here, so code that
// addresses it has to allow for its absence. "No" is the default here too.
const win::DialogTemplate kQuestionClassic = {
    .id = kDialogQuestionClassic,
    .caption = "",
    .style = kPopupDialog,
    .font = "MS UI Gothic",
    .point_size = 9,
    .width = 159,
    .height = 59,
    .default_button = 7,
    .controls = {{ControlKind::kStatic, 1298, "", DialogRect(7, 12, 144, 12), kWsVisible},
                 {ControlKind::kPushButton, 6, "はい(&Y)", DialogRect(19, 36, 54, 16), kButton},
                 {ControlKind::kPushButton, 7, "いいえ(&N)", DialogRect(85, 36, 54, 16),
                  kButton | win::kBsDefPushButton}},
};

// The thick frame lets the user resize this window, while the template gives its edit a fixed size
// that fills 316 by 186 units; a resize has to be passed on to control 1300 for it to keep filling
// the window. No control carries the cancel id named as default, so there is no button for Enter
// to press.
const win::DialogTemplate kFullScreenNotepad = {
    .id = kDialogFullScreenNotepad,
    .caption = "",
    .style = win::kWsPopup | win::kWsCaption | win::kWsSysMenu | win::kWsThickFrame |
             win::kWsMinimizeBox | win::kWsMaximizeBox,
    .font = "MS Shell Dlg",
    .point_size = 8,
    .width = 316,
    .height = 186,
    .default_button = win::kIdCancelButton,
    .menu = &LoadNotepadMenu,
    .controls = {{ControlKind::kEdit, 1300, "", DialogRect(0, 0, 316, 186), kEditor}},
};

// The same editor as a child window: it needs a parent, and has neither frame nor menu bar. The
// edit keeps id 1300, so code that works on the text can serve both editors.
const win::DialogTemplate kWindowNotepad = {
    .id = kDialogWindowNotepad,
    .caption = "",
    .style = win::kWsChild | kWsVisible,
    .font = "MS Shell Dlg",
    .point_size = 8,
    .width = 316,
    .height = 186,
    .default_button = win::kIdCancelButton,
    .controls = {{ControlKind::kEdit, 1300, "", DialogRect(0, 0, 316, 186), kEditor}},
};

// The tab control takes 308 by 218 units, which leaves room for a page such as kVolumePage with
// 296 by 190. The close button's right edge, 258 + 56 = 314, lines up with that of the tab
// control, 6 + 308. It has id 1 and is the default.
const win::DialogTemplate kSettings = {
    .id = kDialogSettings,
    .caption = "環境設定",
    .style = kPopupDialog,
    .font = "MS Shell Dlg",
    .point_size = 8,
    .width = 320,
    .height = 250,
    .default_button = 1,
    .controls = {{ControlKind::kTab, kSettingsTabControl, "", DialogRect(6, 6, 308, 218), kButton},
                 {ControlKind::kPushButton, 1, "閉じる", DialogRect(258, 230, 56, 14), kButton}},
};

// The volume page: one row per channel (label, mute box, slider, number
// edit, percent sign), the voice power and the reset.
const win::DialogTemplate kVolumePage = {
    .id = kPageVolume,
    .caption = "",
    .style = win::kWsChild | kWsVisible,
    .font = "MS Shell Dlg",
    .point_size = 8,
    .width = 296,
    .height = 190,
    .default_button = win::kIdCancelButton,
    .controls =
        {{ControlKind::kStatic, kAnyId, "マスター", DialogRect(8, 10, 50, 8), kWsVisible},
         {ControlKind::kCheckBox, 1231, "消音", DialogRect(60, 8, 40, 12), kButton},
         {ControlKind::kSlider, 1232, "", DialogRect(102, 8, 120, 14), kButton},
         {ControlKind::kEdit, 1233, "", DialogRect(226, 8, 26, 12), kButton | win::kEsNumber},
         {ControlKind::kStatic, 1234, "％", DialogRect(255, 10, 12, 8), kWsVisible},
         {ControlKind::kStatic, 1386, "", DialogRect(8, 24, 260, 1), kWsVisible},
         {ControlKind::kStatic, 1385, "音楽", DialogRect(8, 32, 50, 8), kWsVisible},
         {ControlKind::kCheckBox, 1235, "消音", DialogRect(60, 30, 40, 12), kButton},
         {ControlKind::kSlider, 1236, "", DialogRect(102, 30, 120, 14), kButton},
         {ControlKind::kEdit, 1237, "", DialogRect(226, 30, 26, 12), kButton | win::kEsNumber},
         {ControlKind::kStatic, 1238, "％", DialogRect(255, 32, 12, 8), kWsVisible},
         {ControlKind::kStatic, 1384, "効果音", DialogRect(8, 50, 50, 8), kWsVisible},
         {ControlKind::kCheckBox, 1239, "消音", DialogRect(60, 48, 40, 12), kButton},
         {ControlKind::kSlider, 1240, "", DialogRect(102, 48, 120, 14), kButton},
         {ControlKind::kEdit, 1241, "", DialogRect(226, 48, 26, 12), kButton | win::kEsNumber},
         {ControlKind::kStatic, 1242, "％", DialogRect(255, 50, 12, 8), kWsVisible},
         {ControlKind::kStatic, 1383, "音声", DialogRect(8, 68, 50, 8), kWsVisible},
         {ControlKind::kCheckBox, 1243, "消音", DialogRect(60, 66, 40, 12), kButton},
         {ControlKind::kSlider, 1244, "", DialogRect(102, 66, 120, 14), kButton},
         {ControlKind::kEdit, 1245, "", DialogRect(226, 66, 26, 12), kButton | win::kEsNumber},
         {ControlKind::kStatic, 1246, "％", DialogRect(255, 68, 12, 8), kWsVisible},
         {ControlKind::kStatic, 1382, "バックボイス", DialogRect(8, 86, 50, 8), kWsVisible},
         {ControlKind::kCheckBox, 1250, "消音", DialogRect(60, 84, 40, 12), kButton},
         {ControlKind::kSlider, 1252, "", DialogRect(102, 84, 120, 14), kButton},
         {ControlKind::kEdit, 1254, "", DialogRect(226, 84, 26, 12), kButton | win::kEsNumber},
         {ControlKind::kStatic, 1256, "％", DialogRect(255, 86, 12, 8), kWsVisible},
         // Below the voice row also where the rows spread over the
         // background voices' place (48 pixels down).
         {ControlKind::kCheckBox, 1247, "音声をさらに大きくする", DialogRect(8, 112, 160, 12),
          kButton},
         {ControlKind::kPushButton, 1248, "初期設定に戻す", DialogRect(200, 170, 70, 14), kButton}},
};

// An entry that sends a command; the null last field means that it opens no pop-up.
win::MenuItem Item(int id, const char* text) {
    return win::MenuItem{id, text, false, true, nullptr};
}

// An entry that opens `menu`. Its id is 0 because choosing it sends no command of its own.
win::MenuItem Sub(const char* text, std::shared_ptr<win::Menu> menu) {
    return win::MenuItem{0, text, false, true, std::move(menu)};
}

}  // namespace

void RegisterShellDialogs() {
    RegisterShellIcons();
    // A template is found by its id only after it has been registered, so a new one in this file
    // must be added to this list. The addresses handed over stay valid because the templates are
    // constants of static storage.
    for (const win::DialogTemplate* t :
         {&kAbout, &kScreenSwitchError, &kEmergency, &kQuestion, &kQuestionClassic,
          &kFullScreenNotepad, &kWindowNotepad, &kSettings, &kVolumePage})
        win::RegisterDialogTemplate(t);
    RegisterSettingsPageTemplates();
}

// Builds the pop-ups first and then the bar that holds them. Each call makes new objects, so a
// change to one returned menu does not show in another.
std::shared_ptr<win::Menu> LoadNotepadMenu() {
    auto file = std::make_shared<win::Menu>();
    file->items = {Item(kCommandQuit, "終了(&X)")};
    auto help = std::make_shared<win::Menu>();
    // The part after the tab is only the key's label in the menu; the text by itself does not make
    // F1 work.
    help->items = {Item(kCommandNotepadRestore, "元に戻す(&R)\tF1")};
    auto menu = std::make_shared<win::Menu>();
    // Edit, format and view are plain entries with the do-nothing command instead of pop-ups, so
    // the bar looks complete although only file and help open.
    menu->items = {Sub("ファイル(&F)", file), Item(kCommandNothing, "編集(&E)"),
                   Item(kCommandNothing, "書式(&O)"), Item(kCommandNothing, "表示(&V)"),
                   Sub("ヘルプ(&H)", help)};
    return menu;
}

std::shared_ptr<win::Menu> LoadTrayMenu() {
    auto commands = std::make_shared<win::Menu>();
    commands->items = {Item(41030, "元に戻す(&R)"), Item(41031, "終了(&X)")};
    auto menu = std::make_shared<win::Menu>();
    // Win32 shows a context menu from a pop-up, not from a menu bar, so the commands sit one level
    // down and a caller has to take the first entry's submenu.
    menu->items = {Sub("タスクトレイ右クリックメニュー", commands)};
    return menu;
}

}  // namespace app
