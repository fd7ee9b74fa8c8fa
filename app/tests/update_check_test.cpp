// The update check: the reply's parse and the whole flow against a server
// the test starts on 127.0.0.1, without a display.
#include "app/update_check.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/product.h"
#include "platform/ui/message_box.h"
#include "platform/ui/shell_open.h"
#include "tests/support/loopback_server.h"
#include "tests/support/temp_home.h"
#include "vlib/path_table.h"

namespace {

using solvenk::testing::HttpReply;
using solvenk::testing::LoopbackReply;
using solvenk::testing::LoopbackServer;

// Parses fixed reply texts directly, then runs the whole check through CheckForUpdateAt against
// scripted loopback servers. An Answers object stands in for the player and the desktop, so it has
// to exist before the check starts. Control goes from the query to the status, the prompt, the
// downloads and the opened folder, and a test cuts that path short by its reply or its answer.
// Finish then hands back the requests a server received, which shows what was asked for and in
// which order.
TEST(UpdateCheckTest, ReplyParseTakesKnownKeysInOrder) {
    EXPECT_EQ(app::update_reply_status("101"), 101);
    EXPECT_EQ(app::update_reply_status("102\nname=x"), 102);
    EXPECT_EQ(app::update_reply_status("abc"), 0);
    EXPECT_TRUE(app::parse_update_reply("101").empty());
    // The text after the status, " x", begins with no key and is dropped. NAME matches because the
    // line is lowered before comparing, and its "\r" stays since lines are split at "\n" alone.
    // "filename" does begin with "file", but the next character is "n" and not "=", so the line
    // gives no entry. Repeated file lines are kept in order.
    const auto entries = app::parse_update_reply(
        "101 "
        "x\nNAME=Game\r\nfilename=ignored\nfile=http://h/"
        "a\n\n\nrevision=2\nnothing=1\nexec=run.sh\nfile=http://h/b");
    const std::vector<std::pair<int, std::string>> expected = {{app::kUpdateKeyName, "Game\r"},
                                                               {app::kUpdateKeyFile, "http://h/a"},
                                                               {app::kUpdateKeyRevision, "2"},
                                                               {app::kUpdateKeyExec, "run.sh"},
                                                               {app::kUpdateKeyFile, "http://h/b"}};
    // Stops the test on a wrong count, so that the loop below cannot index past the entries.
    ASSERT_EQ(entries.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(entries[i].key, expected[i].first) << i;
        EXPECT_EQ(entries[i].value, expected[i].second) << i;
    }
}

TEST(UpdateCheckTest, VersionTextsAndSafeFileNames) {
    EXPECT_EQ(app::update_version_text(0, 0, 0), "ver.0.00 ");
    // The revision becomes a letter by adding it to 0x60, so 2 gives "b", while 0 gives the
    // trailing space of the line above. The minor number is padded to two digits.
    EXPECT_EQ(app::update_version_text(1, 2, 2), "ver.1.02b");
    EXPECT_EQ(app::update_version_text(65537, 123, 1), "ver.1.123a");  // major kept as 16 bits
    // The query and fragment are cut before the last slash is looked for. A name that is empty,
    // "..", or holds a separator, colon or control character comes back empty instead of being
    // repaired.
    const std::pair<const char*, const char*> names[] = {
        {"http://h/dir/setup.sh?x=1", "setup.sh"},
        {"http://h/a.bin#top", "a.bin"},
        {"http://h/dir/", ""},
        {"http://h/..", ""},
        {"http://h/a\\..\\b", ""},
        {"http://h/a\tb", ""},
        {"http://h/c:x", ""},
    };
    for (const auto& [url, name] : names) {
        EXPECT_EQ(app::update_file_name(url), name) << url;
    }
}

// Answers every box with `answer` and records what was asked.
class Answers final : public win::MessageBoxAnswerer {
public:
    // Hands out pointers to this object and its `opened` list, so the object must outlive the
    // check it answers.
    explicit Answers(int answer) : answer_(answer) {
        win::SetMessageBoxAnswererForTesting(this);
        win::SetShellOpenRecorderForTesting(&opened);
    }
    // Clears both pointers, which would otherwise dangle into the next test.
    ~Answers() override {
        win::SetMessageBoxAnswererForTesting(nullptr);
        win::SetShellOpenRecorderForTesting(nullptr);
    }
    // Joins caption and text with "|" so that one string comparison covers both. The offered
    // buttons are ignored.
    int Answer(const std::string& caption, const std::string& text,
               const std::vector<win::MessageBoxButton>&, int) override {
        boxes.push_back(caption + "|" + text);
        return answer_;
    }
    std::vector<std::string> boxes;
    std::vector<std::string> opened;

private:
    int answer_;
};

class UpdateFlowTest : public ::testing::Test {
protected:
    // The path tables are process-wide, so they are emptied before Init and again in TearDown to
    // keep one test's paths out of the next.
    void SetUp() override {
        reset_path_tables_for_testing();
        CPathTable::Init(product::kKeyPathW);
    }
    void TearDown() override { reset_path_tables_for_testing(); }

    // Spelled out separately from update_folder(), so the tests also check where the files land.
    static std::filesystem::path UpdateFolder() {
        return solvenk::testing::TempHome() / "Temp" / "solvenk_1";
    }
};

TEST_F(UpdateFlowTest, NoUpdateShowsNothing) {
    // The status alone decides: 102 ends the check even though its reply names a file, because
    // entries are parsed after a 101 only.
    for (const char* status : {"100", "102\nname=x\nfile=http://127.0.0.1:1/a"}) {
        LoopbackServer server({HttpReply(status)});
        Answers answers(win::kIdYesAnswer);
        EXPECT_EQ(app::CheckForUpdateAt(nullptr, server.Url("/")), 0) << status;
        EXPECT_TRUE(answers.boxes.empty()) << status;
        EXPECT_EQ(server.Finish().size(), 1u);
    }
}

TEST_F(UpdateFlowTest, AnsweringNoShowsTheNoteAndDownloadsNothing) {
    LoopbackServer server({HttpReply("101")});
    Answers answers(win::kIdNoAnswer);
    EXPECT_EQ(app::CheckForUpdateAt(nullptr, server.Url("/upd/")), 0);
    ASSERT_EQ(answers.boxes.size(), 2u);
    // The reply has no name and no numbers, so the prompt is an empty name, a space, "ver.0.00 "
    // and the text's own leading space. That explains the space after "|" and the two before "が".
    EXPECT_EQ(answers.boxes[0], "確認| ver.0.00  が見つかりました。\nアップデートを行いますか？");
    EXPECT_EQ(answers.boxes[1],
              "お知らせ|環境設定でアップデートのチェックを行わないようにすることが出来ます。");
    const auto requests = server.Finish();
    ASSERT_EQ(requests.size(), 1u);
    // The search for a space starts at index 4, past "GET ", so the cut falls just before the
    // protocol version.
    EXPECT_EQ(requests[0].head.substr(0, requests[0].head.find(' ', 4)),
              "GET /upd/?product=solvenk_1&type=trial&major=1&minor=0&revision=0");
}

TEST_F(UpdateFlowTest, FoundUpdateDownloadsEveryFileKeepsThemAndRunsNothing) {
    // The two bodies differ in length, so the size checks below also show that neither was saved
    // under the other's name.
    const std::string first(100000, 'a');
    const std::string second = "#!/bin/sh\ntouch marker\n";
    // The query's reply names the files' server, so that one starts first.
    LoopbackServer files(
        {HttpReply(first), HttpReply(second), HttpReply(first), HttpReply(second)});
    const std::string query_reply =
        "101\nname=Game\nmajor=1\nminor=2\nrevision=2\nfile=" + files.Url("/d/one.bin") +
        "\nfile=" + files.Url("/d/setup.sh") + "\nexec=setup.sh";
    LoopbackServer server({HttpReply(query_reply)});
    std::filesystem::create_directories(UpdateFolder());
    // The temporary stream closes at the end of this statement, so the file is on disk before the
    // check clears the folder.
    std::ofstream(UpdateFolder() / "old.tmp") << "left over";

    Answers answers(win::kIdYesAnswer);
    EXPECT_EQ(app::CheckForUpdateAt(nullptr, server.Url("/")), 1);
    ASSERT_FALSE(answers.boxes.empty());
    EXPECT_EQ(answers.boxes[0],
              "確認|Game ver.1.02b が見つかりました。\nアップデートを行いますか？");
    EXPECT_EQ(answers.boxes.size(), 1u) << answers.boxes.back();
    EXPECT_FALSE(std::filesystem::exists(UpdateFolder() / "old.tmp"));
    EXPECT_EQ(std::filesystem::file_size(UpdateFolder() / "one.bin"), first.size());
    EXPECT_EQ(std::filesystem::file_size(UpdateFolder() / "setup.sh"), second.size());
    EXPECT_FALSE(std::filesystem::exists(UpdateFolder() / "marker"));
    ASSERT_EQ(answers.opened.size(), 1u);
    // Appending "" gives the expected path a trailing separator, which update_folder() also leaves
    // on the path it returns.
    EXPECT_EQ(std::filesystem::path(answers.opened[0]).lexically_normal(),
              (UpdateFolder() / "").lexically_normal());
    const auto requests = files.Finish();
    ASSERT_EQ(requests.size(), 4u);  // sized in order, then downloaded in order
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(requests[i].head.substr(0, requests[i].head.find(' ', 4)),
                  i % 2 == 0 ? "GET /d/one.bin" : "GET /d/setup.sh");
    }
}

TEST_F(UpdateFlowTest, ShortDownloadIsAnErrorAndNothingIsOpened) {
    // The first request learns a size of 10 bytes; the second is promised 10 but gets 5 before the
    // connection closes.
    LoopbackServer files(
        {HttpReply("0123456789"),
         {"HTTP/1.1 200 OK\r\nContent-Length: 10\r\nConnection: close\r\n\r\n01234", false}});
    LoopbackServer server({HttpReply("101\nname=G\nfile=" + files.Url("/f.bin"))});
    Answers answers(win::kIdYesAnswer);
    EXPECT_EQ(app::CheckForUpdateAt(nullptr, server.Url("/")), 0);
    ASSERT_EQ(answers.boxes.size(), 2u);
    // The first box is the prompt, so the error is the second; the text before "|" is its caption.
    EXPECT_EQ(answers.boxes[1].substr(0, answers.boxes[1].find('|')), "エラー");
    EXPECT_TRUE(answers.opened.empty());
}

TEST_F(UpdateFlowTest, UnreachableFileEndsTheDialog) {
    // Names under .invalid are reserved never to resolve, so the download fails without depending
    // on a real host.
    LoopbackServer server({HttpReply("101\nfile=http://update.example.invalid/x.bin")});
    Answers answers(win::kIdYesAnswer);
    EXPECT_EQ(app::CheckForUpdateAt(nullptr, server.Url("/")), 0);
    EXPECT_TRUE(answers.opened.empty());
}

}  // namespace
