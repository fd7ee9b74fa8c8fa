// The display-switch failure dialog as a message box with its own buttons.
#include "app/screen_switch_dialog.h"

#include "core/version_info.h"

namespace app {

// The advice to try a resolution listed without the full-screen restriction
// is not shown: the box carries only the failure and its likely cause.
std::string ScreenSwitchErrorText(int to_window) {
    std::string text = to_window != 0 ? "ウィンドウモードへの切り替えに失敗しました。"
                                      : "フルスクリーンモードへの切り替えに失敗しました。";
    text += "\n未対応の解像度である可能性があります。";
    return text;
}

std::vector<win::MessageBoxButton> ScreenSwitchErrorButtons() {
    // The dialog's second resume button ("解像度を切り替えずにゲームを再開")
    // does what the first does; closing the box answers the default button.
    return {{kScreenSwitchResume, "解像度を切り替えずに、ゲームを再開"},
            {kScreenSwitchQuit, "ゲームを終了"}};
}

int ScreenSwitchErrorDialog(int to_window) {
    constexpr win::Uint kIconExclamation = 0x30;
    return win::ShowMessageBoxButtons(app_description(), ScreenSwitchErrorText(to_window).c_str(),
                                      kIconExclamation, ScreenSwitchErrorButtons(),
                                      /*default_index=*/0);
}

}  // namespace app
