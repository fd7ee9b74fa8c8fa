// Game-server requests and the screenshot upload against a server the test
// starts on 127.0.0.1.
#include "app/game_server.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/http_client.h"
#include "app/http_text.h"
#include "app/settings_values.h"
#include "tests/support/loopback_server.h"

namespace {

using solvenk::testing::HttpReply;
using solvenk::testing::LoopbackServer;

// Checks the URLs built for game-server commands, then sends real requests to a loopback server
// and compares what it recorded. The URL tests call the builders directly and need no settings.
// The request tests first put network use and an account into the global settings through a scoped
// object, then start a server with its canned replies, call the client function and read the
// recorded requests from Finish. A request needs both network use and a non-empty account, so one
// test takes away each in turn.
constexpr char kQuery[] = "product=solvenk_1&type=trial&major=1&minor=0&revision=0";

// Network use and the stored account for the test's life.
class OnlineSettings {
public:
    // The initializer copies the whole settings object before the body changes two of its fields,
    // so the copy holds the old values.
    OnlineSettings(int connect, std::vector<std::uint8_t> account) : saved_(::settings_values()) {
        ::settings_values().ConnectNetwork = connect;
        ::settings_values().UserAccount = std::move(account);
    }
    // Puts back the whole object, so any other setting changed during the test is undone too.
    ~OnlineSettings() { ::settings_values() = saved_; }

private:
    ::settings_values_t saved_;
};

// Gives the head up to its first line break; a head without one comes back whole.
std::string RequestLine(const solvenk::testing::RecordedRequest& request) {
    return request.head.substr(0, request.head.find("\r\n"));
}

TEST(GameServerTest, UrlsCarryCommandQueryAccountAndParameters) {
    std::vector<std::uint8_t> account(12, 0xEE);  // the container's header is not sent
    account.insert(account.end(), {0xFB, 0xFF, 'a'});
    // The three bytes after the 12 header bytes are FB FF 61, which are "+/9h" in Base64; the two
    // marks are then escaped as %2b and %2f.
    const std::string with_account = std::string(kQuery) + "&account=%2b%2f9h";
    struct Case {
        const char* command;
        const char* parameters;
        bool has_account;
        std::string expected;
    };
    // A command that already has a "?" gets the query joined with "&", empty parameters leave no
    // trailing "&", and a null command also drops the solvenk_1 directory.
    const Case cases[] = {
        {"cmd.php", "a=1", true, "http://h/solvenk_1/cmd.php?" + with_account + "&a=1"},
        {"cmd.php?x=2", "", false, "http://h/solvenk_1/cmd.php?x=2&" + std::string(kQuery)},
        {nullptr, nullptr, false, "http://h/?" + std::string(kQuery)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(app::game_server_url("http://h/", c.command, c.parameters,
                                       c.has_account ? account : std::vector<std::uint8_t>{}),
                  c.expected);
    }
    // Long accounts are encoded over several lines; the URL keeps none of the breaks.
    const std::vector<std::uint8_t> long_account(120, 'x');
    // Without the 12 header bytes 108 are left, which make 144 Base64 characters, more than one
    // line of 76.
    EXPECT_EQ(app::BuildServerQuery(long_account).find('\n'), std::string::npos);
}

TEST(GameServerTest, RequestsReadAtMostTheReplyLimit) {
    const OnlineSettings online(1, std::vector<std::uint8_t>(16, 'a'));
    // One byte more than the 4095 that the caller should get.
    LoopbackServer server({HttpReply(std::string(4096, 'r'))});
    std::string reply;
    EXPECT_EQ(app::RequestGameServerAt(server.Url("/"), "x.php", "k=v", &reply), 1);
    EXPECT_EQ(reply, std::string(4095, 'r'));
    const auto requests = server.Finish();
    ASSERT_EQ(requests.size(), 1u);
    // Cutting at the first "&" keeps the method, the path and the first query field.
    EXPECT_EQ(RequestLine(requests[0]).substr(0, RequestLine(requests[0]).find('&')),
              "GET /solvenk_1/x.php?product=solvenk_1");
}

TEST(GameServerTest, NothingIsSentWithoutNetworkUseOrAccount) {
    LoopbackServer server({HttpReply("never")});
    // Each pair lacks just one of the two conditions, so each must stop the request by itself.
    for (const auto& [connect, account] : {std::pair{0, std::vector<std::uint8_t>(16, 'a')},
                                           std::pair{1, std::vector<std::uint8_t>{}}}) {
        // Made inside the loop, so the settings are restored before the next pair is applied.
        const OnlineSettings online(connect, account);
        // A marker value: it shows that a request that is not sent leaves the caller's string
        // alone.
        std::string reply = "kept";
        EXPECT_EQ(app::RequestGameServerAt(server.Url("/"), "x.php", nullptr, &reply), 0);
        EXPECT_EQ(app::UploadScreenshotAt(server.Url("/"), CHttpForm{}, &reply), 0);
        EXPECT_EQ(reply, "kept");
    }
    EXPECT_TRUE(server.Finish().empty());
}

TEST(GameServerTest, UploadPostsTheFormToTheUploadCommand) {
    const OnlineSettings online(1, std::vector<std::uint8_t>(16, 'a'));
    LoopbackServer server({HttpReply("100 ok")});
    const char shot[] = "PNG";
    // The size 3 leaves out the terminating zero of the array.
    const CHttpForm form{{{"comment", "title"}, {"secret", "0"}}, {{"ss", shot, 3}}};
    std::string reply;
    EXPECT_EQ(app::UploadScreenshotAt(server.Url("/base/"), form, &reply), 1);
    EXPECT_EQ(reply, "100 ok");
    const auto requests = server.Finish();
    ASSERT_EQ(requests.size(), 1u);
    // The 26 characters end just after the "?p" that starts the query; unlike a command, the
    // upload adds no solvenk_1 directory to the base.
    EXPECT_EQ(RequestLine(requests[0]).substr(0, 26), "POST /base/ss_upload.php?p");
    EXPECT_NE(requests[0].body.find("name=\"comment\"\r\n\r\ntitle\r\n"), std::string::npos);
}

}  // namespace
