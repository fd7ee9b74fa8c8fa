// Message line layout over a monospace font: where lines break, ruby and
// digit runs kept whole, colour tags, and the typing queue.
#include "scenario/messages/message_layout.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/frame_hooks.h"
#include "app/screen_mode.h"
#include "app/settings_values.h"
#include "scenario/messages/backlog.h"
#include "scenario/tests/log_capture.h"
#include "scenario/tests/monospace_font.h"
#include "script/script_hooks.h"
#include "script/script_variables.h"

namespace {

using scenario_testing::kCell;
using scenario_testing::MonospaceFont;

struct DrawCall {
    std::int32_t x;
    std::int32_t y;
    std::string text;
};
std::vector<DrawCall> g_draws;

void RecordDraw(std::int32_t x, std::int32_t y, message_font_i*, std::uint32_t, std::uint32_t*,
                std::string_view text) {
    g_draws.push_back({x, y, std::string(text)});
}

class MessageLayoutTest : public ::testing::Test {
protected:
    void SetUp() override {
        app::content_rect() = {};
        app::base_screen_size() = {1280, 720};
        script_hooks::text_settings().column_count = 3;  // five cells a line
        settings_values().TextSpeed = 12;
        // Other tests of this program lay out text too.
        text_cursor() = {};
    }
    void TearDown() override {
        ClearTypingQueue();
        g_draws.clear();
        text_cursor() = {};
        script_hooks::reset_text_settings();
        settings_values() = {};
        reset_script_variables_for_testing();
    }
    struct Result {
        int result;
        std::string line;
        std::uint32_t consumed;
    };
    Result Layout(std::string_view text, MonospaceFont* ruby = nullptr) {
        Result out{0, "", 0};
        line_request_t request;
        request.x = 100;
        request.y = 50;
        request.text = text;
        request.consumed = &out.consumed;
        request.line = &out.line;
        request.draw = RecordDraw;
        request.font = &font_;
        request.ruby_font = ruby;
        out.result = GetGlobalWord(request);
        return out;
    }

    MonospaceFont font_;
};

TEST_F(MessageLayoutTest, LinesBreakAtTheLimitKeepingGroupsWhole) {
    struct Case {
        const char* text;
        const char* line;
        std::uint32_t consumed;
    };
    const Case cases[] = {
        {"あいうえおか", "あいうえお", 10},
        {"あいうえお。か", "あいうえお。", 12},  // a full stop hangs
        {"あいうえお。」か", "あいうえお", 10},  // with a bracket after it, both wrap
        {"あいう{漢字/かんじ}", "あいう", 6},    // the base does not fit: the group moves
        {"あい{漢字/かんじ}お", "あい漢字お", 20},
        {"あいうえ12345あ", "あいうえ", 8},    // the run would pass the limit
        {"あいう12345あ", "あいう12345", 11},  // the run fits whole
        {"あい\\nう", "あい", 6},
        {"あい\r\nう", "あい", 6},
        {"あい", "あい", 5},  // the end of the text counts one
        {"[ff0000]あ[]い", "[ff0000]あ[]い", 15},
        {"{あい", "あい", 6},  // a brace without a slash is dropped
        // A group wider than a line still goes on an empty one.
        {"{漢字漢字漢字/x}あ", "漢字漢字漢字", 16},
        {"1234567890123a", "1234567890123", 13},
    };
    for (const Case& c : cases) {
        const Result r = Layout(c.text);
        EXPECT_EQ(r.line, c.line) << c.text;
        EXPECT_EQ(r.consumed, c.consumed) << c.text;
        EXPECT_EQ(r.result, 1) << c.text;
    }
}

TEST_F(MessageLayoutTest, GlobalWordsStayWholeAndUnknownOnesLog) {
    LogCapture log;
    SetScriptVar("Result", -5);
    EXPECT_EQ(Layout("a#0b").line, "a-5b");
    const Result unknown = Layout("a#9b");
    EXPECT_EQ(unknown.line, "ab");
    EXPECT_EQ(unknown.consumed, 5u);
    EXPECT_NE(log.text().find("GetGlobalWord: error. no(9)"), std::string::npos);
    // A word that does not fit ends the line before the "#".
    EXPECT_EQ(Layout("あいうえお#0").line, "あいうえお");
}

TEST_F(MessageLayoutTest, ControlCharactersBecomeSpacesAndFailTheLine) {
    const Result r = Layout("a\tb");
    EXPECT_EQ(r.line, "a b");
    EXPECT_EQ(r.result, 0);
}

TEST_F(MessageLayoutTest, WithoutTypingTheLineIsDrawnOnceAndNothingIsQueued) {
    Layout("あいう");
    EXPECT_TRUE(typing_queue().entries.empty());
    ASSERT_EQ(g_draws.size(), 1u);
    EXPECT_EQ(g_draws[0].text, "あいう");
    EXPECT_EQ(g_draws[0].x, 100);
    // The mark stands after the last character: (2 / 2 + 0.75) cells on.
    EXPECT_EQ(text_cursor().x, 100 + 2 * kCell + static_cast<int>(1.75 * kCell));
    EXPECT_EQ(text_cursor().y, 70);
}

TEST_F(MessageLayoutTest, TypingQueuesEachCharacterAtTheTextSpeed) {
    settings_values().TextSpeed = 8;  // 0.015 s a character
    Layout("あ[ff0000]い");
    EXPECT_TRUE(g_draws.empty());
    const auto& entries = typing_queue().entries;
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].text, "あ");
    EXPECT_EQ(entries[0].time, 0.0);
    EXPECT_EQ(entries[0].colour, 0xFFFFFFFFu);
    EXPECT_EQ(entries[1].text, "い");
    EXPECT_EQ(entries[1].x, 100 + kCell);
    EXPECT_DOUBLE_EQ(entries[1].time, 0.015);
    EXPECT_EQ(entries[1].colour, 0xFFFF0000u);  // the tag keeps the starting alpha
    EXPECT_EQ(font_.references, 2);
    EXPECT_FALSE(IsTypingQueueDrawn());
    ClearTypingQueue();
    EXPECT_EQ(font_.references, 0);
    EXPECT_TRUE(IsTypingQueueDrawn());
}

TEST_F(MessageLayoutTest, RubyStandsCentredOverItsBase) {
    settings_values().MsgUseRuby = 1;
    MonospaceFont ruby;
    Layout("{漢/かんじ}", &ruby);
    // Reading wider than the base: spread from the base's centre.
    const std::int32_t size = 4 * kCell / 9;
    ASSERT_EQ(g_draws.size(), 4u);  // three ruby characters, then the line
    EXPECT_EQ(g_draws[0].text, "か");
    EXPECT_EQ(g_draws[0].x, 100 + 0 + kCell / 2 - 6 * size / 4);
    EXPECT_EQ(g_draws[1].x, 100 + size * 2 / 2 + kCell / 2 - 6 * size / 4);
    EXPECT_EQ(g_draws[0].y, 50 - size);
    EXPECT_EQ(g_draws[3].text, "漢");

    settings_values().MsgUseRuby = 0;
    g_draws.clear();
    Layout("{漢/かんじ}", &ruby);
    ASSERT_EQ(g_draws.size(), 1u);  // only the base
}

}  // namespace

// The backlog window reports itself open; the page behind it stands still.
class OpenBacklogWindow final : public backlog_window_i {
public:
    bool is_open() const override { return true; }
    const BacklogRecord* visible(int) const override { return nullptr; }
};

TEST_F(MessageLayoutTest, AnOpenBacklogWidensLinesToItsColumnsAndFreezesTheCursor) {
    const std::int32_t closed_limit = LineWidthLimit(&font_);
    GetBacklog().set_window(std::make_unique<OpenBacklogWindow>());
    EXPECT_EQ(LineWidthLimit(&font_), 30 * kCell) << "28 columns and two spare cells";
    SetTextCursor(100, 50, &font_, "ab");
    EXPECT_EQ(text_cursor().x, 0) << "the cursor must not follow text laid out meanwhile";
    GetBacklog().ClearBacklog();
    EXPECT_EQ(LineWidthLimit(&font_), closed_limit);
    SetTextCursor(100, 50, &font_, "ab");
    EXPECT_NE(text_cursor().x, 0);
}
