// HTTP exchanges against a server the test starts on 127.0.0.1.
#include "platform/http/internet.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/loopback_server.h"

namespace {

using solvenk::testing::HttpReply;
using solvenk::testing::LoopbackReply;
using solvenk::testing::LoopbackServer;

// Reads until the reply ended, the way a polling caller does.
std::string ReadAll(http::Handle* request) {
    // The loop below needs two signals to stop, because a successful read of zero bytes can also
    // mean that nothing has arrived yet.
    std::string text;
    char buffer[1000];
    uint32_t got = 0;
    while (http::InternetReadFile(request, buffer, sizeof buffer, &got)) {
        text.append(buffer, got);
        if (got == 0 && http::InternetReplyFinished(request)) {
            // Starting at 0 makes the loop end if the query fails without writing a count. A count
            // above 0 sends the loop back to fetch bytes that came in between the empty read and
            // the finished check.
            uint32_t left = 0;
            http::InternetQueryDataAvailable(request, &left);
            if (left == 0) {
                break;
            }
        }
    }
    return text;
}

TEST(InternetTest, GetReturnsStatusLengthAndWholeBody) {
    // 70000 bytes are far more than the 1000-byte buffer of ReadAll, so the body takes at least 70
    // reads and the comparison also checks that the pieces join without loss.
    const std::string body(70000, 'x');
    LoopbackServer server({HttpReply(body, 404)});
    const auto root = http::InternetOpen();
    const auto request =
        http::InternetOpenUrl(root.get(), server.Url("/a/b.txt?x=1"), http::kFlagReload);
    // The assertion leaves the test on a null handle, since the calls below use the request.
    ASSERT_NE(request, nullptr);
    EXPECT_EQ(http::HttpQueryStatusCode(request.get()), 404);
    uint64_t length = 0;
    EXPECT_TRUE(http::HttpQueryContentLength(request.get(), &length));
    EXPECT_EQ(length, body.size());
    EXPECT_EQ(ReadAll(request.get()), body);
    // The exchange is read to its end first, then the server hands back the requests it recorded.
    const auto requests = server.Finish();
    ASSERT_EQ(requests.size(), 1u);
    // The text up to the first line break is the request line, which must carry the query string
    // along with the path.
    EXPECT_EQ(requests[0].head.substr(0, requests[0].head.find("\r\n")),
              "GET /a/b.txt?x=1 HTTP/1.1");
    // The reload flag given at opening has to show up as this header.
    EXPECT_NE(requests[0].head.find("Cache-Control: no-cache"), std::string::npos);
}

TEST(InternetTest, ReadsHandOutWhatArrivedWithoutWaitingForTheEnd) {
    // The head promises 10 bytes but only 4 are sent and the connection is held open, so the reply
    // is still unfinished while the test reads.
    LoopbackServer server(
        {{"HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabcd", /*hold_open=*/true}});
    const auto root = http::InternetOpen();
    const auto request = http::InternetOpenUrl(root.get(), server.Url("/held"), 0);
    ASSERT_NE(request, nullptr);
    std::string text;
    char buffer[16];
    uint32_t got = 0;
    // A read may succeed with 0 bytes before the data is in, so the loop goes by the collected
    // length. A failing read ends it too, and the comparison below then reports the short text.
    while (text.size() < 4 && http::InternetReadFile(request.get(), buffer, sizeof buffer, &got)) {
        text.append(buffer, got);
    }
    EXPECT_EQ(text, "abcd");
    // With the 4 bytes taken and 6 still owed, a read succeeds with 0 bytes at once. The caller
    // tells this from the end of the reply by the finished check.
    EXPECT_TRUE(http::InternetReadFile(request.get(), buffer, sizeof buffer, &got));
    EXPECT_EQ(got, 0u);
    EXPECT_FALSE(http::InternetReplyFinished(request.get()));
    server.Finish();
}

TEST(InternetTest, PostsSendTheirBodyWithItsOwnLength) {
    // One reply for each of the two posts, in the order they are sent.
    LoopbackServer server({HttpReply("one"), HttpReply("two")});
    const auto root = http::InternetOpen();
    const auto connection = http::InternetConnect(root.get(), "127.0.0.1", server.port(), "", "");
    ASSERT_NE(connection, nullptr);

    const auto whole = http::HttpOpenRequest(connection.get(), "/form?q=1", 0);
    ASSERT_NE(whole, nullptr);
    // Two header lines go in with one call, the first without a space after its colon.
    EXPECT_TRUE(
        http::HttpAddRequestHeaders(whole.get(), "Accept:*/*\r\nAccept-Language: ja-JP\r\n"));
    const std::string form = "a=1&b=2";
    // The headers given here join those added before: the recorded head is checked for both the
    // language and the content type.
    EXPECT_TRUE(http::HttpSendRequest(whole.get(),
                                      "Content-Type: application/x-www-form-urlencoded\r\n",
                                      form.data(), form.size()));
    EXPECT_EQ(ReadAll(whole.get()), "one");

    const auto gathered = http::HttpOpenRequest(connection.get(), "/upload", 0);
    ASSERT_NE(gathered, nullptr);
    // This length is wrong on purpose. The parts written below add up to 4 + 2 + 4 = 10 bytes, and
    // the head that reaches the server must say 10 and not contain 999.
    EXPECT_TRUE(http::HttpAddRequestHeaders(gathered.get(), "Content-Length: 999\r\n"));
    EXPECT_TRUE(http::HttpSendRequestEx(gathered.get()));
    uint32_t written = 0;
    // The middle part is built with an explicit length, because its leading zero byte would
    // otherwise end the string at once.
    for (const std::string& part :
         {std::string("head"), std::string("\0\1", 2), std::string("tail")}) {
        EXPECT_TRUE(http::InternetWriteFile(gathered.get(), part.data(), part.size(), &written));
        EXPECT_EQ(written, part.size());
    }
    EXPECT_TRUE(http::HttpEndRequest(gathered.get()));
    EXPECT_EQ(ReadAll(gathered.get()), "two");

    const auto requests = server.Finish();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].head.substr(0, requests[0].head.find("\r\n")), "POST /form?q=1 HTTP/1.1");
    EXPECT_NE(requests[0].head.find("Accept-Language: ja-JP"), std::string::npos);
    EXPECT_NE(requests[0].head.find("Content-Type: application/x-www-form-urlencoded"),
              std::string::npos);
    EXPECT_EQ(requests[0].body, form);
    EXPECT_NE(requests[1].head.find("Content-Length: 10\r\n"), std::string::npos);
    EXPECT_EQ(requests[1].head.find("999"), std::string::npos);
    EXPECT_EQ(requests[1].body, std::string("head\0\1tail", 10));
}

TEST(InternetTest, RefusesReservedHostsAndOtherSchemesBeforeAnyLookup) {
    const auto root = http::InternetOpen();
    // The refused forms are a reserved host, the same in capitals with a trailing dot, two other
    // schemes, an empty host and port 0.
    for (const char* url :
         {"http://update.example.invalid/ver.txt", "https://INVALID./x", "ftp://127.0.0.1/x",
          "file:///etc/passwd", "http:///nohost", "http://127.0.0.1:0/x"}) {
        EXPECT_EQ(http::InternetOpenUrl(root.get(), url, 0), nullptr) << url;
    }
    EXPECT_EQ(http::InternetConnect(root.get(), "www.example.invalid", 80, "", ""), nullptr);
    // The address itself is acceptable here, so it is the null root that makes the call return
    // null.
    EXPECT_EQ(http::InternetOpenUrl(nullptr, "http://127.0.0.1/", 0), nullptr);
}

TEST(InternetTest, CracksUrlsIntoSizedParts) {
    // For a row whose `ok` is false the remaining fields are placeholders and are not compared.
    struct Case {
        const char* url;
        bool ok;
        const char* host;
        uint16_t port;
        const char* user;
        const char* password;
        const char* path;
        const char* extra;
    };
    // A missing port gives 80 for http, while 99999, which does not fit 16 bits, and an empty port
    // after the colon are refused. The last row's path has 10 characters and needs 11 with its
    // terminator, one more than its buffer holds.
    const Case cases[] = {
        {"http://example.invalid/a/b.cgi?x=1&y=2", true, "example.invalid", 80, "", "", "/a/b.cgi",
         "?x=1&y=2"},
        {"HTTPS://u:p@h.example.invalid:8443", true, "h.example.invalid", 8443, "u", "p", "", ""},
        {"http://h/p#frag", true, "h", 80, "", "", "/p", "#frag"},
        {"http://h:99999/", false, "", 0, "", "", "", ""},
        {"http://h:/", false, "", 0, "", "", "", ""},
        {"gopher://h/", false, "", 0, "", "", "", ""},
        {"no scheme", false, "", 0, "", "", "", ""},
        {"http://h/a b", false, "", 0, "", "", "", ""},
        {"http://h/123456789", false, "", 0, "", "", "", ""},  // path longer than its buffer
    };
    for (const Case& c : cases) {
        // The buffers are left unset, so they are read only after a successful call. "gopher"
        // would fit the scheme buffer with its terminator, so that row fails for its scheme and
        // not for its size.
        char scheme[8], host[32], user[8], password[8], path[10], extra[16];
        http::UrlComponents parts{scheme, sizeof scheme, host,     sizeof host,
                                  user,   sizeof user,   password, sizeof password,
                                  path,   sizeof path,   extra,    sizeof extra};
        ASSERT_EQ(http::InternetCrackUrl(c.url, parts), c.ok) << c.url;
        if (c.ok) {
            EXPECT_STREQ(host, c.host) << c.url;
            EXPECT_EQ(parts.port, c.port) << c.url;
            EXPECT_STREQ(user, c.user) << c.url;
            EXPECT_STREQ(password, c.password) << c.url;
            EXPECT_STREQ(path, c.path) << c.url;
            EXPECT_STREQ(extra, c.extra) << c.url;
        }
    }
}

}  // namespace
