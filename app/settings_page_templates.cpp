/*
 * Describes the settings pages and the small dialogs that belong to them as constant data, and
 * hands all of these templates to the dialog model in one call. Each template lists its controls
 * with kind, id, text, rectangle and style. The page code works on the controls by id, so a number
 * changed here must be changed there too. RegisterSettingsPageTemplates() has to run before any of
 * these dialogs is created, because creation finds a template by its id. Nothing here changes at
 * run time.
 */
#include "app/settings_page_templates.h"

#include "app/dialog_rect.h"
#include "app/environment_page.h"
#include "app/font_chooser.h"
#include "app/font_offset_dialog.h"
#include "app/message_page.h"
#include "app/misc_page.h"
#include "app/voice_page.h"
#include "platform/ui/dialog.h"

namespace app {
namespace {

using win::ControlKind;
using win::kWsTabStop;
using win::kWsVisible;

// For controls the user operates: visible and reachable with the Tab key. Labels and display-only
// fields take kWsVisible alone, so Tab passes over them.
constexpr win::Dword kControl = kWsVisible | kWsTabStop;
// Pages are child windows without a caption or frame of their own, since they appear inside the
// settings dialog.
constexpr win::Dword kPageStyle = win::kWsChild | kWsVisible;
// For dialogs that open over the settings, centred by kDsCenter. The speaker volume dialog spells
// out the same flags without kDsCenter, so it is not centred by its style.
constexpr win::Dword kModalStyle =
    win::kWsPopup | win::kWsCaption | win::kWsSysMenu | win::kDsModalFrame | win::kDsCenter;
// For labels that no code has to find. Several controls of one template share it, so it cannot
// pick out a single one; a label whose text or visibility changes at run time needs an id of its
// own, as 1204 and 1207 have.
constexpr int kAnyId = -1;
// Every page has the size of the tab control's display area.
constexpr int kPageWidth = 296;
// The lowest control of the pages with a reset button starts at 172 and is 14 high, so it ends at
// 186 and leaves 4 units below it. A row added to a page has to fit above that button.
constexpr int kPageHeight = 190;

// Rectangles are given as left, top, width and height: the reset button at 170 with width 120 ends
// at 290, inside the page's 296. The texts of 1204 and 1207 are format strings, "%s" and "%d.%d",
// which have to be filled in before they make sense to the user. Check box 1318 has no caption and
// the combo boxes have no entries here, so their contents must be supplied when the page is set
// up. A label sits about 3 units lower than the combo box it belongs to, which lines up their
// texts.
const win::DialogTemplate kMiscPage = {
    .id = kPageMisc,
    .caption = "",
    .style = kPageStyle,
    .font = "MS Shell Dlg",
    .point_size = 8,
    .width = kPageWidth,
    .height = kPageHeight,
    .default_button = win::kIdCancelButton,
    .controls =
        {{ControlKind::kCheckBox, 1203, "マウスカーソル自動移動", DialogRect(8, 4, 110, 12),
          kControl},
         {ControlKind::kStatic, 1204, "速度(%s)", DialogRect(122, 6, 52, 10), kWsVisible},
         {ControlKind::kSlider, 1205, "", DialogRect(176, 2, 110, 16), kControl},
         {ControlKind::kCheckBox, 1206, "説明ウィンドウ", DialogRect(8, 20, 110, 12), kControl},
         {ControlKind::kStatic, 1207, "表示まで %d.%d秒", DialogRect(122, 22, 54, 10), kWsVisible},
         {ControlKind::kSlider, 1208, "", DialogRect(176, 18, 110, 16), kControl},
         {ControlKind::kStatic, kAnyId, "マウスカーソル", DialogRect(8, 40, 62, 10), kWsVisible},
         {ControlKind::kCombo, 1211, "", DialogRect(70, 37, 80, 14), kControl},
         {ControlKind::kStatic, kAnyId, "偽装(窓)", DialogRect(8, 60, 62, 10), kWsVisible},
         {ControlKind::kCombo, 1209, "", DialogRect(70, 57, 80, 14), kControl},
         {ControlKind::kStatic, kAnyId, "偽装(全画面)", DialogRect(156, 60, 56, 10), kWsVisible},
         {ControlKind::kCombo, 1210, "", DialogRect(212, 57, 78, 14), kControl},
         {ControlKind::kStatic, kAnyId, "フィルタ(min)", DialogRect(8, 80, 62, 10), kWsVisible},
         {ControlKind::kCombo, 1214, "", DialogRect(70, 77, 80, 14), kControl},
         {ControlKind::kStatic, kAnyId, "フィルタ(max)", DialogRect(156, 80, 56, 10), kWsVisible},
         {ControlKind::kCombo, 1215, "", DialogRect(212, 77, 78, 14), kControl},
         {ControlKind::kCheckBox, 1352, "画像を再利用し高速化する", DialogRect(8, 98, 140, 12),
          kControl},
         {ControlKind::kCheckBox, 1212, "非アクティブ時に一時停止する",
          DialogRect(150, 98, 140, 12), kControl},
         {ControlKind::kCheckBox, 1213, "シナリオパートのエフェクトを有効化",
          DialogRect(8, 111, 200, 12), kControl},
         {ControlKind::kCheckBox, 1318, "", DialogRect(210, 111, 80, 12), kControl},
         {ControlKind::kStatic, kAnyId, "バトル", DialogRect(8, 126, 60, 10), kWsVisible},
         {ControlKind::kCheckBox, 1336, "バトル中のスキップを常時有効", DialogRect(8, 137, 140, 12),
          kControl},
         {ControlKind::kCheckBox, 1337, "ユニット情報の表示を常時有効",
          DialogRect(150, 137, 140, 12), kControl},
         {ControlKind::kCheckBox, 1358, "遭遇時にびっくりして立ち止まる",
          DialogRect(8, 152, 140, 12), kControl},
         {ControlKind::kStatic, kAnyId, "整頓", DialogRect(150, 154, 24, 10), kWsVisible},
         {ControlKind::kCombo, 1359, "", DialogRect(176, 150, 114, 14), kControl},
         {ControlKind::kPushButton, 1216, "このページを初期設定に戻す",
          DialogRect(170, 172, 120, 14), kControl}},
};

// The first row uses the full width: the slider runs from 60 to 180, the number edit from 184 to
// 212 and the check box from 214 to 296, exactly the page's right edge, so none of them can grow
// without moving the others. The white strip 1360 has the slider's left edge and width and ends at
// 7, where the slider begins. Edits 1255 and 1340 are not tab stops, unlike 1251, which takes
// digits only. The text of 1259 is a format string, like that of 1204 on the miscellaneous page.
const win::DialogTemplate kMessagePage = {
    .id = kPageMessage,
    .caption = "",
    .style = kPageStyle,
    .font = "MS Shell Dlg",
    .point_size = 8,
    .width = kPageWidth,
    .height = kPageHeight,
    .default_button = win::kIdCancelButton,
    .controls =
        {{ControlKind::kWhiteRect, 1360, "", DialogRect(60, 2, 120, 5), kWsVisible},
         {ControlKind::kStatic, kAnyId, "背景の濃さ", DialogRect(8, 10, 50, 10), kWsVisible},
         {ControlKind::kSlider, 1325, "", DialogRect(60, 7, 120, 16), kControl},
         {ControlKind::kEdit, 1251, "", DialogRect(184, 7, 28, 14), kControl | win::kEsNumber},
         {ControlKind::kCheckBox, 1264, "ボタンを自動で隠す", DialogRect(214, 8, 82, 12), kControl},
         {ControlKind::kStatic, kAnyId, "表示速度", DialogRect(8, 30, 50, 10), kWsVisible},
         {ControlKind::kSlider, 1253, "", DialogRect(60, 27, 120, 16), kControl},
         {ControlKind::kEdit, 1255, "", DialogRect(60, 45, 170, 14), kWsVisible},
         {ControlKind::kStatic, kAnyId, "フォント", DialogRect(8, 67, 50, 10), kWsVisible},
         {ControlKind::kEdit, 1340, "", DialogRect(60, 64, 110, 14), kWsVisible},
         {ControlKind::kPushButton, 1339, "変更", DialogRect(174, 64, 36, 14), kControl},
         {ControlKind::kStatic, kAnyId, "縦方向の位置", DialogRect(8, 85, 50, 10), kWsVisible},
         {ControlKind::kStatic, 1348, "", DialogRect(60, 85, 24, 10), kWsVisible},
         {ControlKind::kPushButton, 1347, "調整", DialogRect(86, 82, 36, 14), kControl},
         {ControlKind::kCheckBox, 1257, "未読も早送りする", DialogRect(8, 102, 140, 12), kControl},
         {ControlKind::kCheckBox, 1258, "早送りを解除しにくくする", DialogRect(150, 102, 140, 12),
          kControl},
         {ControlKind::kStatic, 1259, "速度(%s)", DialogRect(8, 120, 50, 10), kWsVisible},
         {ControlKind::kSlider, 1260, "", DialogRect(60, 117, 120, 16), kControl},
         {ControlKind::kCheckBox, 1261, "音声のないメッセージを読み飛ばす",
          DialogRect(8, 136, 200, 12), kControl},
         {ControlKind::kCheckBox, 1262, "ルビを表示する", DialogRect(8, 151, 140, 12), kControl},
         {ControlKind::kCheckBox, 1263, "既読メッセージの色を変える", DialogRect(150, 151, 140, 12),
          kControl},
         {ControlKind::kPushButton, 1265, "このページを初期設定に戻す",
          DialogRect(170, 172, 120, 14), kControl}},
};

// The owner-drawn area 1345 has no content of its own; the dialog's code has to paint it. It spans
// 8 to 282 of the 290 units, leaving equal margins. Edit 1341 goes without kEsNumber, which 1251
// and 1245 carry, so it also accepts characters such as a minus sign. The up-down 1342 starts at
// 60, right where the edit ends. Two defaults apply here: kBsDefPushButton makes OK the button
// Enter presses, while default_button names Cancel, the answer when no player is there to give
// one.
const win::DialogTemplate kFontOffset = {
    .id = kDialogFontOffset,
    .caption = "メッセージ文字の縦方向の位置の調整",
    .style = kModalStyle,
    .font = "MS Shell Dlg",
    .point_size = 8,
    .width = 290,
    .height = 120,
    .default_button = win::kIdCancelButton,
    .controls = {{ControlKind::kStatic, kAnyId, "フォント", DialogRect(8, 8, 40, 8), kWsVisible},
                 {ControlKind::kStatic, 1268, "", DialogRect(50, 8, 90, 8), kWsVisible},
                 {ControlKind::kStatic, kAnyId, "標準", DialogRect(146, 8, 30, 8), kWsVisible},
                 {ControlKind::kStatic, 1346, "", DialogRect(178, 8, 100, 8), kWsVisible},
                 {ControlKind::kOwnerDraw, 1345, "", DialogRect(8, 20, 274, 60), kWsVisible},
                 {ControlKind::kStatic, kAnyId, "位置", DialogRect(8, 88, 20, 8), kWsVisible},
                 {ControlKind::kEdit, 1341, "", DialogRect(30, 86, 30, 12), kControl},
                 {ControlKind::kUpDown, 1342, "", DialogRect(60, 86, 10, 12), kControl},
                 // Clear of the up-down, which moves right as far as the
                 // preview grows (16 pixels at the usual scale).
                 {ControlKind::kStatic, kAnyId, "%", DialogRect(84, 88, 10, 8), kWsVisible},
                 {ControlKind::kPushButton, 1344, "標準に戻す", DialogRect(96, 86, 50, 12),
                  kControl},
                 {ControlKind::kPushButton, win::kIdOkButton, "OK", DialogRect(176, 100, 50, 14),
                  kControl | win::kBsDefPushButton},
                 {ControlKind::kPushButton, win::kIdCancelButton, "キャンセル",
                  DialogRect(232, 100, 50, 14), kControl}},
};

// The font chooser: faces and their upright styles.
const win::DialogTemplate kFontChooser = {
    .id = kDialogFontChooser,
    .caption = "フォント",
    .style = kModalStyle,
    .font = "MS Shell Dlg",
    .point_size = 8,
    .width = 240,
    .height = 76,
    .default_button = win::kIdCancelButton,
    .controls = {{ControlKind::kStatic, kAnyId, "フォント名", DialogRect(8, 8, 110, 8), kWsVisible},
                 {ControlKind::kCombo, kFontChooserFaces, "", DialogRect(8, 18, 130, 14), kControl},
                 {ControlKind::kStatic, kAnyId, "スタイル", DialogRect(146, 8, 86, 8), kWsVisible},
                 {ControlKind::kCombo, kFontChooserStyles, "", DialogRect(146, 18, 86, 14),
                  kControl},
                 {ControlKind::kPushButton, win::kIdOkButton, "OK", DialogRect(126, 54, 50, 14),
                  kControl | win::kBsDefPushButton},
                 {ControlKind::kPushButton, win::kIdCancelButton, "キャンセル",
                  DialogRect(182, 54, 50, 14), kControl}},
};

// The voice page: the group switches, one check box per speaker (its volume
// button is added when the page opens) and the voice skip.
const win::DialogTemplate kVoicePage = {
    .id = kPageVoice,
    .caption = "",
    .style = kPageStyle,
    .font = "MS Shell Dlg",
    .point_size = 8,
    .width = kPageWidth,
    .height = kPageHeight,
    .default_button = win::kIdCancelButton,
    .controls = {{ControlKind::kCheckBox, 1307, "男性", DialogRect(8, 8, 60, 12), kControl},
                 {ControlKind::kCheckBox, 1191, "", DialogRect(20, 24, 150, 14), kControl},
                 {ControlKind::kCheckBox, 1308, "女性", DialogRect(8, 46, 60, 12), kControl},
                 {ControlKind::kCheckBox, 1036, "", DialogRect(20, 62, 150, 14), kControl},
                 {ControlKind::kCheckBox, 1192, "", DialogRect(20, 80, 150, 14), kControl},
                 {ControlKind::kCheckBox, 1000, "", DialogRect(20, 98, 150, 14), 0},
                 {ControlKind::kCheckBox, 1001, "", DialogRect(20, 116, 150, 14), 0},
                 {ControlKind::kCheckBox, 1309, "メッセージを進めるとき、音声を止める",
                  DialogRect(8, 140, 200, 12), kControl},
                 {ControlKind::kStatic, 1350, "", DialogRect(8, 156, 200, 8), kWsVisible},
                 {ControlKind::kPushButton, 1310, "このページを初期設定に戻す",
                  DialogRect(170, 172, 120, 14), kControl}},
};

// A speaker's volume: slider, number edit and OK.
const win::DialogTemplate kSpeakerVolume = {
    .id = kDialogSpeakerVolume,
    .caption = "",
    .style = win::kWsPopup | win::kWsCaption | win::kWsSysMenu | win::kDsModalFrame,
    .font = "MS Shell Dlg",
    .point_size = 8,
    .width = 180,
    .height = 30,
    .default_button = win::kIdCancelButton,
    .controls = {{ControlKind::kSlider, 1244, "", DialogRect(6, 8, 100, 14), kControl},
                 {ControlKind::kEdit, 1245, "", DialogRect(108, 8, 22, 12),
                  kControl | win::kEsNumber},
                 {ControlKind::kStatic, kAnyId, "%", DialogRect(132, 10, 8, 8), kWsVisible},
                 {ControlKind::kPushButton, win::kIdOkButton, "OK", DialogRect(142, 8, 32, 14),
                  kControl | win::kBsDefPushButton}},
};

// The environment page: the summary with its labels, the drive list, the
// details text in the summary's place, and the copy button.
const win::DialogTemplate kEnvironmentPage = {
    .id = kPageEnvironment,
    .caption = "",
    .style = kPageStyle,
    .font = "MS Shell Dlg",
    .point_size = 8,
    .width = kPageWidth,
    .height = kPageHeight,
    .default_button = win::kIdCancelButton,
    .controls =
        {{ControlKind::kStatic, kAnyId, "CPU", DialogRect(8, 8, 50, 8), kWsVisible},
         {ControlKind::kStatic, 1217, "", DialogRect(60, 8, 228, 8), kWsVisible},
         {ControlKind::kStatic, kAnyId, "周波数", DialogRect(8, 22, 50, 8), kWsVisible},
         {ControlKind::kStatic, 1218, "", DialogRect(60, 22, 228, 8), kWsVisible},
         {ControlKind::kStatic, kAnyId, "メモリ", DialogRect(8, 36, 50, 8), kWsVisible},
         {ControlKind::kStatic, 1219, "", DialogRect(60, 36, 228, 8), kWsVisible},
         {ControlKind::kStatic, kAnyId, "OS", DialogRect(8, 50, 50, 8), kWsVisible},
         {ControlKind::kStatic, 1220, "", DialogRect(60, 50, 228, 16), kWsVisible},
         {ControlKind::kStatic, kAnyId, "ドライブ", DialogRect(8, 72, 50, 8), kWsVisible},
         {ControlKind::kCombo, 1356, "", DialogRect(60, 68, 32, 14), kControl},
         {ControlKind::kStatic, 1221, "", DialogRect(94, 72, 194, 8), kWsVisible},
         {ControlKind::kStatic, 1222, "", DialogRect(94, 84, 90, 8), kWsVisible},
         {ControlKind::kStatic, 1223, "", DialogRect(190, 84, 98, 8), kWsVisible},
         {ControlKind::kStatic, kAnyId, "ビデオカード", DialogRect(8, 100, 56, 8), kWsVisible},
         {ControlKind::kStatic, 1224, "", DialogRect(66, 100, 222, 8), kWsVisible},
         {ControlKind::kStatic, 1225, "", DialogRect(66, 112, 222, 8), kWsVisible},
         {ControlKind::kStatic, kAnyId, "サウンド", DialogRect(8, 128, 50, 8), kWsVisible},
         {ControlKind::kStatic, 1226, "", DialogRect(60, 128, 228, 8), kWsVisible},
         {ControlKind::kStatic, 1227, "", DialogRect(60, 140, 228, 8), kWsVisible},
         {ControlKind::kEdit, 1230, "", DialogRect(8, 8, 280, 150),
          kWsVisible | win::kEsMultiline | win::kEsAutoVScroll},
         {ControlKind::kCheckBox, 1228, "詳細表示(&V)", DialogRect(8, 170, 80, 12), kControl},
         {ControlKind::kPushButton, 1229, "コピー(&C)", DialogRect(230, 172, 60, 14), kControl}},
};

}  // namespace

// Makes the templates known to the dialog model. Two pages need work from their own code after
// creation. On the voice page check boxes 1000 and 1001 have style 0, so they stay hidden and out
// of the tab order until the code shows them. On the environment page the details edit 1230 covers
// 8 to 158 from top to bottom, the same area as the summary, and both are created visible, so the
// code has to hide one of them. The details check box and the copy button lie below that area and
// stay usable in either view.
void RegisterSettingsPageTemplates() {
    // A new template must be added to this list as well, or creating its dialog will not find it.
    // Pointers are registered, which works because the templates are constants at namespace scope
    // and last as long as the program.
    for (const win::DialogTemplate* t : {&kMiscPage, &kMessagePage, &kFontOffset, &kFontChooser,
                                         &kVoicePage, &kSpeakerVolume, &kEnvironmentPage})
        win::RegisterDialogTemplate(t);
}

}  // namespace app
