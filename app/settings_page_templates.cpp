#include "app/settings_page_templates.h"

#include "app/misc_page.h"
#include "platform/ui/dialog.h"

namespace app {
namespace {

using win::ControlKind;
using win::kWsTabStop;
using win::kWsVisible;

// A rectangle from position and size in dialog units.
constexpr win::Rect At(int x, int y, int width, int height) {
    return {x, y, x + width, y + height};
}

constexpr win::Dword kControl = kWsVisible | kWsTabStop;
constexpr win::Dword kPageStyle = win::kWsChild | kWsVisible;
constexpr int kAnyId = -1;
// Every page has the size of the tab control's display area.
constexpr int kPageWidth = 296;
constexpr int kPageHeight = 190;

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
        {{ControlKind::kCheckBox, 1203, "マウスカーソル自動移動", At(8, 6, 100, 12), kControl},
         {ControlKind::kStatic, 1204, "速度(%s)", At(112, 8, 50, 8), kWsVisible},
         {ControlKind::kSlider, 1205, "", At(164, 6, 70, 14), kControl},
         {ControlKind::kCheckBox, 1206, "説明ウィンドウ", At(8, 22, 100, 12), kControl},
         {ControlKind::kStatic, 1207, "表示まで %d.%d秒", At(112, 24, 50, 8), kWsVisible},
         {ControlKind::kSlider, 1208, "", At(164, 22, 70, 14), kControl},
         {ControlKind::kStatic, kAnyId, "マウスカーソル", At(8, 40, 60, 8), kWsVisible},
         {ControlKind::kCombo, 1211, "", At(70, 38, 90, 60), kControl},
         {ControlKind::kStatic, kAnyId, "偽装(ウィンドウ)", At(8, 56, 60, 8), kWsVisible},
         {ControlKind::kCombo, 1209, "", At(70, 54, 90, 60), kControl},
         {ControlKind::kStatic, kAnyId, "偽装(フルスクリーン)", At(164, 56, 60, 8), kWsVisible},
         {ControlKind::kCombo, 1210, "", At(226, 54, 66, 60), kControl},
         {ControlKind::kStatic, kAnyId, "フィルタ(min)", At(8, 72, 60, 8), kWsVisible},
         {ControlKind::kCombo, 1214, "", At(70, 70, 90, 60), kControl},
         {ControlKind::kStatic, kAnyId, "フィルタ(max)", At(164, 72, 60, 8), kWsVisible},
         {ControlKind::kCombo, 1215, "", At(226, 70, 66, 60), kControl},
         {ControlKind::kCheckBox, 1352, "画像を再利用し高速化する", At(8, 88, 140, 12), kControl},
         {ControlKind::kCheckBox, 1212, "非アクティブ時に一時停止する", At(150, 88, 140, 12),
          kControl},
         {ControlKind::kCheckBox, 1213, "シナリオパートのエフェクトを有効化", At(8, 102, 160, 12),
          kControl},
         {ControlKind::kCheckBox, 1318, "", At(170, 102, 100, 12), kControl},
         {ControlKind::kStatic, kAnyId, "バトル", At(8, 120, 60, 8), kWsVisible},
         {ControlKind::kCheckBox, 1336, "バトル中のスキップを常時有効", At(8, 130, 140, 12),
          kControl},
         {ControlKind::kCheckBox, 1337, "ユニット情報の表示を常時有効", At(150, 130, 140, 12),
          kControl},
         {ControlKind::kCheckBox, 1358, "遭遇時にびっくりして立ち止まる", At(8, 144, 140, 12),
          kControl},
         {ControlKind::kStatic, kAnyId, "整頓", At(150, 146, 30, 8), kWsVisible},
         {ControlKind::kCombo, 1359, "", At(182, 144, 110, 60), kControl},
         {ControlKind::kPushButton, 1216, "このページを初期設定に戻す", At(180, 170, 110, 14),
          kControl}},
};

}  // namespace

void RegisterSettingsPageTemplates() {
    for (const win::DialogTemplate* t : {&kMiscPage}) win::RegisterDialogTemplate(t);
}

}  // namespace app
