// The log file, the switch, line limits and the log stream.
#include "core/log.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "platform/win/debug_output.h"
#include "platform/win/folders.h"

namespace {

// Drives the log through its formatted calls, direct writes and stream, then compares the bytes in
// the file and the text that reached the debugger. SetUp resets the log's shared state and
// installs a sink that collects the debugger text. The file receives nothing until the path has
// been built, so a test calls OpenLog before the lines it expects to find there. TearDown removes
// the sink while the fixture still exists, because its lambda captures this.
class LogTest : public ::testing::Test {
protected:
    void SetUp() override {
        reset_log_for_testing();
        win::SetDebugOutputSink([this](std::wstring_view text) { debugger_ += text; });
    }
    void TearDown() override {
        win::SetDebugOutputSink({});
        reset_log_for_testing();
    }

    // Builds the path and creates the user folder, as start-up does.
    std::filesystem::path OpenLog() {
        std::filesystem::path host = win::ToHostPath(std::wstring_view(log_file_path()));
        std::filesystem::create_directories(host.parent_path());
        return host;
    }

    static std::vector<unsigned char> ReadBytes(const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    // The file's text after the byte-order mark, as wide characters.
    static std::wstring ReadText(const std::filesystem::path& path) {
        const auto bytes = ReadBytes(path);
        std::wstring text;
        // Starts past the two mark bytes and joins each low byte with the high byte after it, so
        // 0x61 0x00 becomes L'a'. The i + 1 bound leaves out a lone last byte instead of reading
        // past the end.
        for (size_t i = 2; i + 1 < bytes.size(); i += 2)
            text.push_back(bytes[i] | (bytes[i + 1] << 8));
        return text;
    }

    std::wstring debugger_;
};

TEST_F(LogTest, FirstLineCreatesFileWithOneByteOrderMark) {
    const auto path = OpenLog();
    log_printf("first %d", 1);
    log_wprintf(L"second %s", L"two");
    const auto bytes = ReadBytes(path);
    // This has to be an ASSERT: the indexing below would run past a shorter vector.
    ASSERT_GE(bytes.size(), 2u);
    EXPECT_EQ(bytes[0], 0xFF);
    EXPECT_EQ(bytes[1], 0xFE);
    // ReadText skips only the first two bytes, so a second mark written by the later append would
    // show up here as an extra character.
    EXPECT_EQ(ReadText(path), L"first 1\r\nsecond two\r\n");
    EXPECT_EQ(debugger_, L"first 1\r\nsecond two\r\n");
}

TEST_F(LogTest, LineBeforePathIsBuiltReachesOnlyDebugger) {
    log_printf("early");
    const auto path = OpenLog();
    log_printf("late");
    EXPECT_EQ(ReadText(path), L"late\r\n");
    EXPECT_EQ(debugger_, L"early\r\nlate\r\n");
}

TEST_F(LogTest, SwitchOffSilencesFormattedLinesButNotDirectWrites) {
    const auto path = OpenLog();
    log_enabled = 0;
    log_printf("hidden");
    log_wprintf(L"hidden");
    log_puts("hidden");
    log_write(L"shown\r\n");
    log_write_narrow("narrow\r\n");
    EXPECT_EQ(ReadText(path), L"shown\r\nnarrow\r\n");
    EXPECT_EQ(debugger_, L"shown\r\nnarrow\r\n");
}

TEST_F(LogTest, EmptyTextsWriteNothingButEmptyFormatWritesLineEnd) {
    const auto path = OpenLog();
    log_write(L"");
    log_write(nullptr);
    log_write_narrow("");
    // The file is created by the first text that is really written, so after three empty writes,
    // one of them a null pointer, it does not exist yet.
    EXPECT_FALSE(std::filesystem::exists(path));
    log_printf("");
    EXPECT_EQ(ReadText(path), L"\r\n");
}

TEST_F(LogTest, LongLineIsCutBeforeLineEnd) {
    const auto path = OpenLog();
    const std::string message(200000, 'x');
    log_printf("%s", message.c_str());
    const std::wstring text = ReadText(path);
    // The limit counts the message alone: 200000 characters shrink to kLogLineLimit, and the 2
    // extra characters are the line end, which is added after the cut.
    ASSERT_EQ(text.size(), static_cast<size_t>(kLogLineLimit) + 2);
    EXPECT_EQ(text.substr(kLogLineLimit), L"\r\n");
}

TEST_F(LogTest, NarrowTextIsConvertedFromShiftJis) {
    const auto path = OpenLog();
    log_printf("%s", "日本語");
    EXPECT_EQ(ReadText(path), L"日本語\r\n");
}

TEST_F(LogTest, StreamWritesOnlyOnFlushAndDropsZeroCharacters) {
    const auto path = OpenLog();
    auto& stream = vessik::LOG::get_logstream();
    stream << "a" << '\0' << "b";
    EXPECT_FALSE(std::filesystem::exists(path));
    // log_endl both ends the line and flushes it. The zero character is filtered out on the way,
    // so the text reads "ab" and is not cut short after "a".
    stream << log_endl;
    EXPECT_EQ(ReadText(path), L"ab\r\n");
}

TEST_F(LogTest, StreamLineFlushedWhileOffIsDiscarded) {
    const auto path = OpenLog();
    auto& stream = vessik::LOG::get_logstream();
    log_enabled = 0;
    stream << "lost" << log_endl;
    // What counts is the switch at the time of the flush. The discarded text must also leave the
    // stream's buffer, or "lost" would come out in front of "kept".
    log_enabled = 1;
    stream << "kept" << log_endl;
    EXPECT_EQ(ReadText(path), L"kept\r\n");
}

TEST_F(LogTest, ConcurrentAppendsKeepEveryLineWhole) {
    const auto path = OpenLog();
    // The fixture's sink appends to one string without a lock of its own, so an empty sink takes
    // its place while four threads log.
    win::SetDebugOutputSink([](std::wstring_view) {});
    constexpr int kThreads = 4;
    constexpr int kLines = 200;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < kLines; ++i) log_printf("thread %d line %03d", t, i);
        });
    }
    for (auto& thread : threads) thread.join();
    const std::wstring text = ReadText(path);
    size_t lines = 0;
    for (size_t start = 0; start < text.size();) {
        const size_t end = text.find(L"\r\n", start);
        ASSERT_NE(end, std::wstring::npos);
        // Each line has the same 17 characters, since the thread number has one digit and %03d
        // pads 0 to 199 to three. A line broken into by another thread would give a different
        // length.
        EXPECT_EQ(end - start, std::wstring(L"thread 0 line 000").size());
        start = end + 2;
        ++lines;
    }
    EXPECT_EQ(lines, static_cast<size_t>(kThreads * kLines));
}

}  // namespace
