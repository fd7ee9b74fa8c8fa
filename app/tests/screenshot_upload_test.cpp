// The screenshot upload dialog against a server the test starts on
// 127.0.0.1, driven through its procedure without a display.
#include "app/screenshot_upload.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "app/game_server.h"
#include "app/settings_values.h"
#include "platform/ui/message_box.h"
#include "platform/win/code_page.h"
#include "platform/win/folders.h"
#include "tests/support/loopback_server.h"
#include "tests/support/temp_home.h"

namespace {

using solvenk::testing::HttpReply;
using solvenk::testing::LoopbackServer;

// Expected text of the box both when no server answers and when an upload is answered with status
// 0.
constexpr char kConnectionFailed[] =
    "サーバーとの接続に失敗しました。\nネットワーク接続に異常がなければ\nしばらく間を空けてから試し"
    "てみてください。";

// Network use, an account, the test's server and a box answerer.
class UploadFixture : public ::testing::Test, public win::MessageBoxAnswerer {
protected:
    // The old settings are copied before any field changes, since TearDown writes that copy back.
    // The temporary stream closes at the end of its statement, so the picture's seven bytes are on
    // disk before a dialog opens it.
    void SetUp() override {
        saved_ = ::settings_values();
        ::settings_values().ConnectNetwork = 1;
        ::settings_values().UserAccount.assign(16, 'a');
        win::SetMessageBoxAnswererForTesting(this);
        app::RegisterScreenshotUploadDialog();
        const auto shot = solvenk::testing::TempHome() / "shot.png";
        std::ofstream(shot, std::ios::binary) << "PNGDATA";
        path_ = win::ToNarrow(win::kCodePageAnsi, win::FromHostPath(shot));
    }
    // The fixture itself is the registered answerer, so it has to be taken out before the object
    // goes away.
    void TearDown() override {
        win::SetMessageBoxAnswererForTesting(nullptr);
        app::SetInformationServerUrlForTesting("");
        ::settings_values() = saved_;
    }
    // Answering yes to each box lets the confirmation go on to the upload. The caption is kept
    // with the text because it tells a notice from an error.
    int Answer(const std::string& caption, const std::string& text,
               const std::vector<win::MessageBoxButton>&, int) override {
        boxes.push_back(caption + "|" + text);
        return win::kIdYesAnswer;
    }
    // The dialog receives the address of `path_`, not a copy, so the path is a member that
    // outlives the call. A null result means the dialog closed while it was being set up.
    win::Hwnd Open() {
        return win::CreateDialogParamA(nullptr, app::kDialogScreenshotUpload, nullptr,
                                       &app::ScreenshotUploadDlgProc,
                                       reinterpret_cast<win::LParam>(&path_));
    }

    std::vector<std::string> boxes;
    std::string path_;

private:
    ::settings_values_t saved_;
};

TEST_F(UploadFixture, RulesStartingWithAStarOpenTheDialogAnyOtherReplyCloses) {
    // Replies are handed out in order: the first `Open` gets the rules, the second the refusal.
    LoopbackServer server({HttpReply("*rules"), HttpReply("closed for now")});
    app::SetInformationServerUrlForTesting(server.Url("/"));
    const win::Hwnd dialog = Open();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(win::GetDlgItemTextA(dialog, 1303), "*rules");
    win::DestroyWindow(dialog);
    EXPECT_EQ(Open(), nullptr);
    // A single entry also shows that the first, successful `Open` raised no box.
    EXPECT_EQ(boxes, std::vector<std::string>{"エラー|closed for now"});
    const auto requests = server.Finish();
    ASSERT_EQ(requests.size(), 2u);
    // 26 is the length of the expected prefix; change both together.
    EXPECT_EQ(requests[0].head.substr(0, 26), "GET /ss_regulation.php?pro");
}

TEST_F(UploadFixture, UnreachableServerSaysTheConnectionFailed) {
    EXPECT_EQ(Open(), nullptr);
    EXPECT_EQ(boxes, std::vector<std::string>{std::string("エラー|") + kConnectionFailed});
}

TEST_F(UploadFixture, SendingShowsTheReplyByItsStatus) {
    struct Case {
        const char* reply;
        std::string box;
    };
    // The number picks the caption, and the text after it, up to the line break, becomes the
    // message: "100 accepted\r\nmore" shows just "accepted".
    const Case cases[] = {
        {"100 accepted\r\nmore", "お知らせ|accepted"},
        {"201 refused", "エラー|refused"},
        {"0 x", std::string("エラー|") + kConnectionFailed},
        {"", "エラー|Error"},
    };
    for (const Case& c : cases) {
        LoopbackServer server({HttpReply("*rules"), HttpReply(c.reply)});
        app::SetInformationServerUrlForTesting(server.Url("/"));
        // All cases share one fixture, so boxes left from the case before would shift the indices
        // checked below.
        boxes.clear();
        const win::Hwnd dialog = Open();
        ASSERT_NE(dialog, nullptr);
        win::SendMessage(dialog, win::kWmCommand, 1, 0);  // an empty title asks for one
        win::SetDlgItemTextA(dialog, 1305, "my title");
        win::SendMessage(dialog, win::kWmCommand, 1, 0);
        EXPECT_EQ(win::DialogResult(dialog), -1);
        ASSERT_EQ(boxes.size(), 3u) << c.reply;
        EXPECT_EQ(boxes[0], "お知らせ|タイトルを入力してください。");
        EXPECT_EQ(
            boxes[1],
            "確認|my title\r\nネタバレ属性：なし\r\nこの内容でアップロードしてもよろしいですか？");
        EXPECT_EQ(boxes[2], c.box) << c.reply;
        win::DestroyWindow(dialog);
        const auto requests = server.Finish();
        ASSERT_EQ(requests.size(), 2u);
        // The form carries the narrow path exactly as it was handed to the dialog.
        EXPECT_NE(requests[1].body.find("filename=\"" + path_ + "\""), std::string::npos);
        EXPECT_NE(requests[1].body.find("PNGDATA"), std::string::npos);
        EXPECT_NE(requests[1].body.find("name=\"secret\"\r\n\r\n0\r\n"), std::string::npos);
    }
}

}  // namespace
