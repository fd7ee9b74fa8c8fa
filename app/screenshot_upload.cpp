// The screenshot upload dialog.
#include "app/screenshot_upload.h"

#include <cstdlib>
#include <string>

#include "app/dialog_box_mode.h"
#include "app/game_server.h"
#include "app/http_client.h"
#include "platform/ui/dialog_messages.h"
#include "platform/ui/message_box.h"

namespace app {
namespace {

// Shows the server's rules while the title is typed, then the progress line once Send starts the
// upload.
constexpr int kRulesText = 1303;
constexpr int kTitleLabel = 1304;
constexpr int kTitleBox = 1305;
constexpr int kSpoilerBox = 1306;
// This and kCancel have the values of the standard IDOK and IDCANCEL.
constexpr int kSend = 1;
constexpr int kCancel = 2;
// The limit for typing into the title box. kTitleReadLimit is a separate, larger cut that Send
// applies to the text it reads back, counted in bytes.
constexpr int kTitleLimit = 140;
constexpr size_t kTitleReadLimit = 4095;
// The border between the three kinds of reply: exactly 100 is shown as a notice, 101 and up as an
// error in the server's own words, and anything lower as a failed connection.
constexpr int kStatusAccepted = 100;
constexpr win::LResult kChecked = 1;
constexpr win::Uint kIconQuestion = 0x20;

constexpr char kConnectionFailed[] =
    "サーバーとの接続に失敗しました。\nネットワーク接続に異常がなければ\nしばらく間を空けてから試し"
    "てみてください。";

const win::DialogTemplate kScreenshotUpload = {
    .id = kDialogScreenshotUpload,
    .caption = "スクリーンショットの投稿",
    .style =
        win::kWsPopup | win::kWsCaption | win::kWsSysMenu | win::kDsModalFrame | win::kDsCenter,
    .font = "MS Shell Dlg",
    .point_size = 8,
    .width = 280,
    .height = 170,
    // Without a player the dialog ends as its cancel button: nothing is sent.
    .default_button = kCancel,
    .controls =
        {{win::ControlKind::kStatic, kRulesText, "", {7, 7, 273, 97}, win::kWsVisible},
         {win::ControlKind::kStatic, kTitleLabel, "タイトル", {7, 104, 47, 114}, win::kWsVisible},
         {win::ControlKind::kEdit,
          kTitleBox,
          "",
          {50, 102, 273, 116},
          win::kWsVisible | win::kWsTabStop},
         {win::ControlKind::kCheckBox,
          kSpoilerBox,
          "ネタバレ扱いにする（サムネイルに表示されません）",
          {50, 122, 273, 134},
          win::kWsVisible | win::kWsTabStop},
         {win::ControlKind::kPushButton,
          kSend,
          "送信する",
          {160, 148, 213, 162},
          win::kWsVisible | win::kWsTabStop},
         {win::ControlKind::kPushButton,
          kCancel,
          "キャンセル",
          {220, 148, 273, 162},
          win::kWsVisible | win::kWsTabStop}},
};

// Ends the dialog with -1 before the box opens, so the result is settled while the box waits.
// Callers return straight afterwards and must not use the dialog again.
void EndWithBox(win::Hwnd dialog, const char* text, const char* caption) {
    win::EndDialog(dialog, -1);
    ui::MessageBoxA(text, caption, 0);
}

// Shows what the upload's reply says and ends the dialog.
void ShowUploadReply(win::Hwnd dialog, bool read, const std::string& reply) {
    if (!read) {
        EndWithBox(dialog, kConnectionFailed, "エラー");
        return;
    }
    // For "100 Thanks\r\nmore" the token is "100" and the message becomes "Thanks". Without a
    // space token_end is npos, the whole reply is the token and the message stays empty.
    const size_t token_end = reply.find(' ');
    const std::string token = reply.substr(0, token_end);
    // True for an empty reply and for one that begins with a space.
    if (token.empty()) {
        EndWithBox(dialog, "Error", "エラー");
        return;
    }
    // atoi gives 0 for text that does not start with a number, so such a reply, an HTML page for
    // instance, ends in the last branch below.
    const int status = std::atoi(token.c_str());
    std::string message;
    if (token_end != std::string::npos) {
        message = reply.substr(token_end + 1);
        // Keeps the first line only; without a line break find_first_of gives npos and the whole
        // text stays.
        message = message.substr(0, message.find_first_of("\r\n"));
    }
    if (status == kStatusAccepted) {
        EndWithBox(dialog, message.c_str(), "お知らせ");
    } else if (status > kStatusAccepted) {
        EndWithBox(dialog, message.c_str(), "エラー");
    } else {
        EndWithBox(dialog, kConnectionFailed, "エラー");
    }
}

// Checks the title, asks for confirmation and uploads. An empty title or any answer but Yes
// returns with the dialog still open and its input kept; after the upload ShowUploadReply ends the
// dialog whatever the outcome.
void Send(win::Hwnd dialog) {
    std::string title = win::GetDlgItemTextA(dialog, kTitleBox);
    if (title.size() > kTitleReadLimit) {
        title.resize(kTitleReadLimit);
    }
    if (title.empty()) {
        ui::MessageBoxA("タイトルを入力してください。", "お知らせ", 0);
        return;
    }
    const bool spoiler =
        win::SendDlgItemMessageA(dialog, kSpoilerBox, win::kBmGetCheck, 0, 0) == kChecked;
    const std::string question = title + "\r\n" +
                                 (spoiler ? "ネタバレ属性：あり" : "ネタバレ属性：なし") +
                                 "\r\nこの内容でアップロードしてもよろしいですか？";
    // The second button, No, is the default, so a hasty Enter does not post.
    if (ui::MessageBoxA(question.c_str(), "確認",
                        ui::kMbYesNo | kIconQuestion | ui::kMbDefButton2) != ui::kIdYes) {
        return;
    }
    win::EnableWindow(win::GetDlgItem(dialog, kTitleLabel), false);
    win::EnableWindow(win::GetDlgItem(dialog, kTitleBox), false);
    win::SetDlgItemTextA(dialog, kRulesText, "\nデータをアップロード中です...");
    // The pointer WM_INITDIALOG stored. It refers to the opener's string, which stays alive
    // because the opener waits in DialogBoxParamA.
    const auto* path =
        reinterpret_cast<const std::string*>(win::GetWindowLongPtrA(dialog, win::kGwlpUserData));
    // The form is built from pointers into title and *path; neither string may change or go away
    // before UploadScreenshot returns.
    const CHttpForm form{{{"comment", title.c_str()}, {"secret", spoiler ? "1" : "0"}},
                         {{"ss", path->c_str(), 0}}};
    std::string reply;
    const bool read = UploadScreenshot(form, &reply) != 0;
    ShowUploadReply(dialog, read, reply);
}

}  // namespace

win::IntPtr ScreenshotUploadDlgProc(win::Hwnd dialog, win::Uint message, win::WParam wparam,
                                    win::LParam lparam) {
    switch (message) {
        case win::kWmInitDialog: {
            // Stored before anything else, because Send has no other way to the path.
            win::SetWindowLongPtrA(dialog, win::kGwlpUserData, lparam);
            std::string rules;
            // The rules are fetched while the dialog is being set up, so a failed request or a
            // refusal ends it before anything can be sent.
            if (_RequestGameServer("../ss_regulation.php", nullptr, &rules) == 0) {
                EndWithBox(dialog, kConnectionFailed, "エラー");
                return 1;
            }
            // The server refuses posting with a reply of its own.
            if (rules.empty() || rules[0] != '*') {
                EndWithBox(dialog, rules.c_str(), "エラー");
                return 1;
            }
            // The leading '*' marks permission to post; it is not stripped and appears with the
            // rules.
            win::SetDlgItemTextA(dialog, kRulesText, rules.c_str());
            win::SendDlgItemMessageA(dialog, kTitleBox, win::kEmLimitText, kTitleLimit, 0);
            win::SetFocus(win::GetDlgItem(dialog, kTitleBox));
            // Zero tells the dialog manager to leave the focus on the title box; a nonzero result
            // would let it choose the first control itself.
            return 0;
        }
        case win::kWmCommand:
            switch (win::LoWord(wparam)) {
                case kSend:
                    Send(dialog);
                    return 1;
                case kCancel:
                    win::EndDialog(dialog, -1);
                    return 1;
                default:
                    return 0;
            }
        default:
            return 0;
    }
}

void RegisterScreenshotUploadDialog() {
    // Looking the template up first makes repeated calls harmless. The registered pointer stays
    // valid because kScreenshotUpload has static storage.
    if (win::FindDialogTemplate(kDialogScreenshotUpload) == nullptr) {
        win::RegisterDialogTemplate(&kScreenshotUpload);
    }
}

int OpenScreenshotUpload(win::Hwnd owner, const std::string& path) {
    // Tested before dialog-box mode is switched on, so this early return has nothing to undo.
    if (!game_server_allowed() || win::dialog_view() == nullptr) {
        return -1;
    }
    RegisterScreenshotUploadDialog();
    EnableDialogBox(true);
    // Blocks until the dialog has ended, which is why passing the address of the caller's path is
    // enough.
    const win::IntPtr result =
        win::DialogBoxParamA(win::GetModuleHandle(), kDialogScreenshotUpload, owner,
                             &ScreenshotUploadDlgProc, reinterpret_cast<win::LParam>(&path));
    EnableDialogBox(false);
    return static_cast<int>(result);
}

}  // namespace app
