// The online group: network use, the stored account, its clearing, the
// login replies and the login test against a server on 127.0.0.1.
#include "app/online_settings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/game_server.h"
#include "app/shell_queries.h"
#include "app/tests/launcher_fixture.h"
#include "app/tests/shell_fakes.h"
#include "app/update_check.h"
#include "tests/support/loopback_server.h"
#include "vlib/zip.h"

namespace {

using app_testing::Display;
using app_testing::FakeDisplay;
using solvenk::testing::HttpReply;
using solvenk::testing::LoopbackServer;

// Answers every box Yes without a dialog view, as without a display.
class RecordingYes final : public win::MessageBoxAnswerer {
public:
    // Installs itself for its own lifetime, so it has to be alive whenever a box may come up, and
    // the destructor restores the normal way of answering.
    RecordingYes() { win::SetMessageBoxAnswererForTesting(this); }
    ~RecordingYes() override { win::SetMessageBoxAnswererForTesting(nullptr); }
    int Answer(const std::string&, const std::string&, const std::vector<win::MessageBoxButton>&,
               int) override {
        // 6 is the button id for Yes; texts and buttons are ignored.
        return 6;
    }
};

// Works on the start-up page as a user would: a test opens the page, changes or clicks controls by
// id, then compares the registry, settings_values() and the controls' text. Server addresses and
// login parameters outlive a page, so TearDown resets them for the next test.
class OnlineSettingsTest : public app_testing::LauncherTestBase {
protected:
    void TearDown() override {
        LauncherTestBase::TearDown();
        app::SetInformationServerUrlForTesting("");
        app::SetUpdateServerUrlForTesting("");
        app::reset_shell_queries_for_testing();
    }
    FakeDisplay display_{{Display(1280, 720, {{1280, 720}})}};
};

TEST(UserAccountTest, RoundTripsZippedWithFieldsCutTo80Characters) {
    const std::wstring long_name(100, L'n');
    // The password holds a blank, an ampersand and an equals sign, so a stored form that split its
    // fields at such characters without escaping them would lose part of it.
    const std::vector<std::uint8_t> stored = app::EncodeUserAccount(long_name, L"p a&s=s");
    ASSERT_GT(stored.size(), kZipHeaderSize);
    EXPECT_EQ(stored[0], 'Z');
    const std::optional<app::user_account_t> account = app::DecodeUserAccount(stored);
    ASSERT_TRUE(account.has_value());
    // Of the 100 characters the first 80 are kept; a name that is too long is cut, not refused.
    EXPECT_EQ(account->user, std::string(80, 'n'));
    EXPECT_EQ(account->password, "p a&s=s");
    // A double-byte name survives the encoding.
    const std::optional<app::user_account_t> japanese =
        app::DecodeUserAccount(app::EncodeUserAccount(L"名前", L""));
    ASSERT_TRUE(japanese.has_value());
    EXPECT_EQ(japanese->user, "名前");
    // Bytes that are no container read as nothing.
    EXPECT_FALSE(app::DecodeUserAccount(std::vector<std::uint8_t>{1, 2, 3}).has_value());
    EXPECT_FALSE(app::DecodeUserAccount({}).has_value());
}

TEST(LoginReplyTest, ParsesStatusMessageAndPairs) {
    std::string many = "100 ok\n";
    // One pair more than the parser keeps: 129 go in, 128 come out and k0 is still the first.
    for (int i = 0; i < 129; ++i) many += "k" + std::to_string(i) + "=v\n";
    using pairs_t = std::vector<std::pair<std::string, std::string>>;
    // A reply has to start with its status. An empty one, or one that opens with a blank or a line
    // end, gives -1 and "Error", and its pairs are ignored. A status alone is valid with an empty
    // message, a key without an equals sign gets an empty value, and an overlong status comes out
    // as 999999999, which still fits an int.
    const struct {
        std::string reply;
        int status;
        std::string message;
        std::size_t pairs;
        pairs_t first;
    } cases[] = {
        {"100 welcome\nrank=3", 100, "welcome", 1, {{"rank", "3"}}},
        {"401 bad password\r\nkey\r\n", 401, "bad password", 1, {{"key", ""}}},
        {"", -1, "Error", 0, {}},
        {" 100 no token", -1, "Error", 0, {}},
        {"\nrank=3", -1, "Error", 0, {}},
        {"100", 100, "", 0, {}},
        {"99999999999999 x", 999999999, "x", 0, {}},
        {many, 100, "ok", 128, {{"k0", "v"}}},
    };
    for (const auto& c : cases) {
        const app::login_reply_t parsed = app::ParseLoginReply(c.reply);
        EXPECT_EQ(parsed.status, c.status) << c.reply;
        EXPECT_EQ(parsed.message, c.message) << c.reply;
        // Stops the test on a wrong count, so that front() below is not called on an empty list.
        ASSERT_EQ(parsed.params.size(), c.pairs) << c.reply;
        if (!c.first.empty()) {
            EXPECT_EQ(parsed.params.front(), c.first.front()) << c.reply;
        }
    }
}

TEST_F(OnlineSettingsTest, NetworkOffDisablesTheUpdateCheckAndTheAccountStaysHidden) {
    const win::Hwnd page = OpenStartupPage();
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(Checked(page, app::kConnectNetworkBox));
    EXPECT_TRUE(Enabled(page, app::kAutoUpdateBox));
    // The account controls are hidden and disabled even while network use is on, so this does not
    // depend on the box above.
    for (int id : {app::kUserNameEdit, app::kPasswordEdit, app::kLoginTestButton,
                   app::kAccountClearButton}) {
        EXPECT_EQ(win::IsWindowVisible(win::GetDlgItem(page, id)), 0) << id;
        EXPECT_FALSE(Enabled(page, id)) << id;
    }
    // One click takes effect at once in three places: the registry, the settings in memory and the
    // update box that depends on it.
    win::UserClick(win::GetDlgItem(page, app::kConnectNetworkBox));
    EXPECT_EQ(Stored("ConnectNetwork"), 0);
    EXPECT_EQ(settings_values().ConnectNetwork, 0);
    EXPECT_FALSE(Enabled(page, app::kAutoUpdateBox));
    // Back on: the default, written because a value exists.
    win::UserClick(win::GetDlgItem(page, app::kConnectNetworkBox));
    EXPECT_EQ(Stored("ConnectNetwork"), 1);
}

TEST_F(OnlineSettingsTest, AccountIsStoredWhenAnEditLosesFocusAndClearedOnYes) {
    const win::Hwnd page = OpenStartupPage();
    ASSERT_NE(page, nullptr);
    win::SetDlgItemTextA(page, app::kUserNameEdit, "player");
    win::SetDlgItemTextA(page, app::kPasswordEdit, "secret");
    // Only the password edit reports the loss of focus, yet the user name is stored as well:
    // either edit stores the pair.
    win::SendMessage(page, win::kWmCommand, win::MakeWParam(app::kPasswordEdit, app::kEnKillFocus),
                     0);
    std::vector<std::uint8_t> stored(1024);
    win::Dword size = 0;
    ASSERT_TRUE(read_registry_value(L"main", win::kHkeyCurrentUser, "UserAccount", stored.data(),
                                    1024, &size));
    // Cut to the length the registry reported, otherwise the unused rest of the 1024 bytes would
    // spoil the comparison.
    stored.resize(size);
    EXPECT_EQ(stored, settings_values().UserAccount);
    EXPECT_EQ(app::DecodeUserAccount(stored)->user, "player");

    // The page shows a stored account when it is made again.
    win::SetDlgItemTextA(page, app::kUserNameEdit, "");
    // The name was emptied just before, so the text that appears can only come from the stored
    // account.
    app::RefreshOnlineGroup(page);
    EXPECT_EQ(Text(page, app::kUserNameEdit), "player");
    EXPECT_EQ(Text(page, app::kPasswordEdit), "secret");

    // Gives the clearing something to remove besides the account: the parameters of an earlier
    // login must go with it.
    app::set_login_params({{"rank", "3"}});
    app_testing::ScriptedAnswers answers;
    answers.answer = 7;  // No keeps everything
    win::SendMessage(page, win::kWmCommand,
                     win::MakeWParam(app::kAccountClearButton, win::kBnClicked), 0);
    EXPECT_FALSE(settings_values().UserAccount.empty());
    answers.answer = 6;
    win::SendMessage(page, win::kWmCommand,
                     win::MakeWParam(app::kAccountClearButton, win::kBnClicked), 0);
    EXPECT_EQ(answers.texts.back(), "本当にクリアしても良いですか？");
    // Yes clears the account in memory, the registry value, the login parameters and the edits;
    // leaving one of them would let the old login come back.
    EXPECT_TRUE(settings_values().UserAccount.empty());
    EXPECT_EQ(registry_value_exists(L"main", "UserAccount"), 0);
    EXPECT_EQ(app::_GetLoginParam("rank"), nullptr);
    EXPECT_EQ(Text(page, app::kUserNameEdit), "");
}

TEST_F(OnlineSettingsTest, LoginTestShowsTheReplyAndKeepsItsParameters) {
    settings_values().UserAccount = app::EncodeUserAccount(L"player", L"secret");
    const win::Hwnd page = OpenStartupPage();
    ASSERT_NE(page, nullptr);
    app_testing::ScriptedAnswers answers;
    answers.answer = 1;
    // The order of the cases counts, since the login state carries over. The refused login leaves
    // it false, the second case sets it, and the failed connection at the end reports an error
    // without logging the user out.
    const struct {
        std::string reply;  // empty: the connection is refused
        const char* caption;
        std::string text;
        bool logged_in;
    } cases[] = {
        {"401 wrong password", "エラー", "wrong password", false},
        {"100 welcome\nrank=3", "ログインに成功しました", "welcome", true},
        {"", "エラー",
         "サーバーとの接続に失敗しました。\nネットワーク接続に異常がなければ\n"
         "しばらく間を空けてから試してみてください。",
         true},
    };
    for (const auto& c : cases) {
        std::unique_ptr<LoopbackServer> server;
        if (!c.reply.empty()) {
            server = std::make_unique<LoopbackServer>(
                std::vector<solvenk::testing::LoopbackReply>{HttpReply(c.reply)});
            app::SetInformationServerUrlForTesting(server->Url("/"));
        } else {
            // A port nobody listens on: the server that was there has stopped.
            const std::string url = LoopbackServer({}).Url("/");
            app::SetInformationServerUrlForTesting(url);
        }
        // Counted before the click, because the login goes on after the message returns; a higher
        // count is the sign that its result box has come up.
        const std::size_t boxes = answers.captions.size();
        win::SendMessage(page, win::kWmCommand,
                         win::MakeWParam(app::kLoginTestButton, win::kBnClicked), 0);
        // Checked before any message is pumped: the button is disabled while a login runs, so a
        // second one cannot be started from it.
        EXPECT_FALSE(Enabled(page, app::kLoginTestButton));
        EXPECT_EQ(Text(page, app::kLoginTestButton), "ログイン中です…");
        ASSERT_TRUE(PumpUntil([&] { return answers.captions.size() > boxes; })) << c.reply;
        EXPECT_EQ(answers.captions.back(), c.caption) << c.reply;
        EXPECT_EQ(answers.texts.back(), c.text) << c.reply;
        EXPECT_EQ(app::logged_in(), c.logged_in) << c.reply;
        EXPECT_EQ(Text(page, app::kLoginTestButton), "ログインテスト");
        if (server) {
            const auto requests = server->Finish();
            ASSERT_EQ(requests.size(), 1u);
            // Searching backwards from position 0 can match only there, so this tests how the
            // request starts. Exactly one request may arrive for each click.
            EXPECT_EQ(requests[0].head.rfind("GET /login.html?product=", 0), 0u)
                << requests[0].head;
        }
    }
    // The rank came with the second case and has survived the failed connection after it.
    ASSERT_NE(app::_GetLoginParam("rank"), nullptr);
    EXPECT_STREQ(app::_GetLoginParam("rank"), "3");
}

}  // namespace

namespace {

// The update check at the tick of 1288: with both settings on it asks the
// update server; a started update ends the launcher with 2.
TEST_F(OnlineSettingsTest, UpdateCheckBoxRunsTheCheckAndAStartedUpdateLeaves) {
    // The setting is switched off in the registry and in memory before the page opens, so that the
    // click turns the box on and thereby starts the check.
    write_registry_dword(0, L"main", "AutoUpdate");
    settings_values().AutoUpdate = 0;
    win::Hwnd launcher = nullptr;
    const win::Hwnd page = OpenStartupPage(&launcher);
    ASSERT_NE(page, nullptr);
    // Started first, because the update server's reply has to contain this server's address.
    LoopbackServer files({HttpReply("data"), HttpReply("data")});
    LoopbackServer server({HttpReply("101\nname=Game\nfile=" + files.Url("/one.bin"))});
    app::SetUpdateServerUrlForTesting(server.Url("/"));
    // Must be in place before the click, since the update check may put its question while the
    // click is still being handled.
    RecordingYes answers;
    win::UserClick(win::GetDlgItem(page, app::kAutoUpdateBox));
    EXPECT_EQ(Stored("AutoUpdate"), 1);
    EXPECT_EQ(server.Finish().size(), 1u);
    // The update has started, so the launcher closes itself with 2 without any further click.
    EXPECT_EQ(win::DialogResult(launcher), 2);
}

}  // namespace
