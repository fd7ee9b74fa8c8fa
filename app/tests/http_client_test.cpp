// The HTTP client against a server the test starts on 127.0.0.1.
#include "app/http_client.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "tests/support/loopback_server.h"

namespace {

using solvenk::testing::HttpReply;
using solvenk::testing::LoopbackServer;

// Makes the machine look offline for the test's life.
class Offline {
public:
    // The override is global to the client code, so it affects every client used while this object
    // lives.
    Offline() { http::SetAttemptConnectResultForTest(false); }
    // Sets the result to true rather than to its earlier value, so with two nested objects the
    // inner one would end the offline state for both.
    ~Offline() { http::SetAttemptConnectResultForTest(true); }
};

// Reads up to the capacity in one call that may take several reads, then shrinks the buffer to the
// bytes received, so the result can be compared directly and may hold zeros.
std::string ReadReply(CHttpClient& client, uint32_t capacity) {
    std::string buffer(capacity, '\0');
    uint32_t count = 0;
    EXPECT_TRUE(client.Read(buffer.data(), capacity, &count, /*single_read=*/false));
    buffer.resize(count);
    return buffer;
}

TEST(HttpClientTest, ReplyOfTheCapacityComesWholeAndOneMoreByteIsCut) {
    // The replies are handed out in order, one per connection: the ten-byte one to "/exact" and
    // the eleven-byte one to "/longer".
    LoopbackServer server({HttpReply("0123456789"), HttpReply("0123456789A")});
    for (const char* path : {"/exact", "/longer"}) {
        CHttpClient client;
        ASSERT_TRUE(client.OpenUrl(server.Url(path).c_str()));
        EXPECT_EQ(ReadReply(client, 10), "0123456789") << path;
        client.Close();
    }
}

TEST(HttpClientTest, ReadEndsWhenTheServerFallsQuietAndCapacityZeroCounts) {
    // Promises 100 bytes, sends three and keeps the connection open, so neither the length nor a
    // close tells the client that the reply is over.
    LoopbackServer server(
        {{"HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nabc", /*hold_open=*/true}});
    CHttpClient client;
    ASSERT_TRUE(client.OpenUrl(server.Url("/quiet").c_str()));
    // The three bytes arrive in their own time: polled, for at most 20 seconds.
    uint32_t available = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // The wait matters: a read ends when nothing more is waiting, so reading before all three
    // bytes are in could return fewer.
    while (available < 3) {
        // With no buffer and capacity 0 the call only reports how many bytes are waiting; they
        // stay there for the read below.
        ASSERT_TRUE(client.Read(nullptr, 0, &available, false));
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the bytes never arrived";
        if (available < 3) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(available, 3u);
    EXPECT_EQ(ReadReply(client, 100), "abc");  // returns although the connection stays open
    client.Close();
}

TEST(HttpClientTest, OfflineMachineMakesEveryRequestFail) {
    // Declared first so that it covers every call below; no server is needed, as nothing should
    // get as far as a connection.
    const Offline offline;
    CHttpClient client;
    char buffer[4];
    uint32_t count = 0;
    EXPECT_FALSE(client.OpenUrl("http://127.0.0.1:9/"));
    EXPECT_FALSE(client.Connect("127.0.0.1", 9, "", ""));
    EXPECT_FALSE(client.Post("http://127.0.0.1:9/x", CHttpForm{}));
    EXPECT_FALSE(client.Read(buffer, sizeof buffer, &count, false));
    client.Close();
}

TEST(HttpClientTest, UrlEncodedPostsSendTheirFieldsOrFailBeforeSending) {
    LoopbackServer server({HttpReply("ok"), HttpReply("ok")});
    // With "long=" in front the body has 2085 characters, two over the limit of 2083.
    const std::string long_value(2080, 'v');
    struct Case {
        CHttpForm form;
        bool sent;
        std::string body;
    };
    // Two cases are sent, matching the server's two replies. A space becomes %20, a plus in a
    // value becomes %2B, and an empty value keeps its "=".
    const Case cases[] = {
        {CHttpForm{}, true, ""},
        {CHttpForm{{{"a b", "1+1"}, {"x", ""}}, {}}, true, "a%20b=1%2B1&x="},
        {CHttpForm{{{"long", long_value.c_str()}}, {}}, false, ""},  // over 2083 characters
    };
    std::vector<std::string> expected_bodies;
    for (const Case& c : cases) {
        CHttpClient client;
        EXPECT_EQ(client.Post(server.Url("/form.cgi?q=1").c_str(), c.form), c.sent) << c.body;
        if (c.sent) {
            EXPECT_EQ(ReadReply(client, 16), "ok");
            expected_bodies.push_back(c.body);
        }
        client.Close();
    }
    const auto requests = server.Finish();
    // Equal counts show that the refused post never reached the server; they also make the index
    // below valid for both lists.
    ASSERT_EQ(requests.size(), expected_bodies.size());
    for (size_t i = 0; i < requests.size(); ++i) {
        EXPECT_EQ(requests[i].head.substr(0, requests[i].head.find("\r\n")),
                  "POST /form.cgi?q=1 HTTP/1.1");
        // The leading line break ties each match to the start of a header line.
        for (const char* header :
             {"\r\nAccept:*/*", "\r\nAccept-Language: ja-JP", "\r\nCache-Control: no-cache",
              "\r\nContent-Type: application/x-www-form-urlencoded"}) {
            EXPECT_NE(requests[i].head.find(header), std::string::npos) << header;
        }
        EXPECT_EQ(requests[i].body, expected_bodies[i]);
    }
}

TEST(HttpClientTest, MultipartPostSendsExactBytesWithTheirLength) {
    LoopbackServer server({HttpReply("done")});
    // The client builds its boundary from rand, so the test seeds it, draws the same three numbers
    // and predicts the text.
    std::srand(11);
    const int first = std::rand(), second = std::rand(), third = std::rand();
    char boundary[64];
    // The numbers are printed in reverse order of drawing, the third one first.
    std::snprintf(boundary, sizeof boundary, "---------------------------%04x%04x%04x", third,
                  second, first);
    // Seeds again so that the client draws the same three numbers; any other call of rand before
    // the post would shift them and change the boundary.
    std::srand(11);

    // The zero inside the data shows that the file goes out by its size and is not cut like a C
    // string.
    const char shot[] = {'P', 'N', 'G', '\0', '\x01'};
    const CHttpForm form{{{"title", "a b"}, {"id", "7"}}, {{"file", shot, sizeof shot}}};
    CHttpClient client;
    ASSERT_TRUE(client.Post(server.Url("/up").c_str(), form));
    EXPECT_EQ(ReadReply(client, 16), "done");
    client.Close();

    // Data from memory has no file name, so the name expected is the buffer's address in
    // hexadecimal, cut to the width of unsigned.
    char address[20];
    std::snprintf(address, sizeof address, "%x",
                  static_cast<unsigned>(reinterpret_cast<uintptr_t>(shot)));
    const std::string b = boundary;
    // The file part comes before the fields although the form lists the fields first, and the last
    // boundary ends in "--".
    const std::string expected =
        "--" + b + "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"" + address +
        "\"\r\nContent-Type: application/octet-stream\r\n\r\n" + std::string(shot, sizeof shot) +
        "\r\n--" + b + "\r\nContent-Disposition: form-data; name=\"title\"\r\n\r\na b\r\n--" + b +
        "\r\nContent-Disposition: form-data; name=\"id\"\r\n\r\n7\r\n--" + b + "--\r\n";
    const auto requests = server.Finish();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].body, expected);
    // The added line break lets the search succeed even when Content-Length is the last line of
    // the head.
    EXPECT_NE((requests[0].head + "\r\n")
                  .find("\r\nContent-Length: " + std::to_string(expected.size()) + "\r\n"),
              std::string::npos);
    EXPECT_NE(
        requests[0].head.find("\r\nContent-Type: multipart/form-data; boundary=" + b + "\r\n"),
        std::string::npos);
}

TEST(HttpClientTest, PostsThatCannotBeAddressedSendNothing) {
    // A reply stands ready, so a request that did get through would be recorded and fail the last
    // check.
    LoopbackServer server({HttpReply("never")});
    const std::string port = std::to_string(server.port());
    // A size of 0 marks the second text as a file's path rather than data in memory; this file
    // does not exist.
    const CHttpForm missing_file{{}, {{"file", "no/such/file.png", 0}}};
    struct Case {
        std::string url;
        const CHttpForm* form;
    };
    const CHttpForm empty;
    const Case cases[] = {
        {"http://127.0.0.1:" + port, &empty},             // no path part
        {"http://update.example.invalid/x.cgi", &empty},  // refused without a lookup
        {"ftp://127.0.0.1:" + port + "/x", &empty},
        {"http://127.0.0.1:" + port + "/up", &missing_file},
    };
    for (const Case& c : cases) {
        CHttpClient client;
        EXPECT_FALSE(client.Post(c.url.c_str(), *c.form)) << c.url;
        client.Close();
    }
    // Checked once after all four cases: none of them may have reached the server, not even the
    // one with a good address and a missing file.
    EXPECT_TRUE(server.Finish().empty());
}

}  // namespace
