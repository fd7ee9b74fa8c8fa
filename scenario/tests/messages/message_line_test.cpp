// Page lines laid out into the current window over a monospace font (no
// device: nothing is drawn, typed characters are queued), and where the
// page-wait mark stands.
#include "scenario/messages/message_line.h"

#include <gtest/gtest.h>

#include <string>

#include "app/frame_hooks.h"
#include "app/screen_mode.h"
#include "app/settings_values.h"
#include "scenario/messages/message_window.h"
#include "scenario/messages/page_wait_mark.h"
#include "scenario/tests/monospace_font.h"
#include "script/script_hooks.h"

namespace {

using scenario_testing::kCell;
using scenario_testing::MonospaceFont;

// Code page 932.
const std::string kSpace = "\x81\x40";        // ideographic space
const std::string kBracket = "\x81\x75";      // opening corner bracket
const std::string kA = "\x82\xA0";            // hiragana a
constexpr std::int32_t kTextX = 262 - kCell;  // window 0's text point less a cell
constexpr std::int32_t kFirstLineY = kCell / 2 + (584 - 558);
constexpr std::int32_t kLinePitch = 39;  // trunc(1.45 x 27)

class MessageLineTest : public ::testing::Test {
protected:
    void SetUp() override {
        app::content_rect() = {};
        app::base_screen_size() = {1280, 720};
        settings_values().TextSpeed = 8;
        reset_message_windows_for_testing();
        SetDefaultMessageLayout(message_window(0), 0, CurrentMessageGeometry());
    }
    void TearDown() override {
        ClearTypingQueue();
        text_cursor() = {};
        message_page() = {};
        script_hooks::reset_text_settings();
        settings_values() = {};
        reset_message_windows_for_testing();
    }
    int Line(std::string_view text, bool* page_start = nullptr, bool indent_space = false,
             const message_name_t* name = nullptr) {
        message_line_request_t request;
        request.name = name;
        request.text = text;
        request.consumed = &consumed_;
        request.page_start = page_start;
        request.font = &font_;
        request.indent_space = indent_space;
        return LayoutMessageLine(request);
    }
    // The queued entry of `text`, or null.
    static const typing_entry_t* Entry(const std::string& text) {
        for (const typing_entry_t& entry : typing_queue().entries)
            if (entry.text == text) return &entry;
        return nullptr;
    }

    MonospaceFont font_;
    std::uint32_t consumed_ = 0;
};

TEST_F(MessageLineTest, ABracketOrSpaceOpensTheLineWithoutIndentation) {
    struct Case {
        std::string text;
        bool indent_space;
        std::int32_t last_x;  // where the line's last character goes
    };
    const Case cases[] = {
        {"A" + kA, false, kTextX + kCell + kCell / 2}, {kA + kA, false, kTextX + 2 * kCell},
        {kBracket + kA, false, kTextX + kCell},        {kBracket + kA, true, kTextX + kCell},
        {kSpace + kA, false, kTextX + kCell},          {kSpace + kA, true, kTextX + 2 * kCell},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ClearTypingQueue();
        message_window(0).pending_lines = 0;
        EXPECT_EQ(Line(c.text, nullptr, c.indent_space), 1);
        const typing_entry_t& last = typing_queue().entries.back();
        EXPECT_EQ(last.text, kA);
        EXPECT_EQ(last.x, c.last_x);
        EXPECT_EQ(last.y, kFirstLineY);
    }
}

TEST_F(MessageLineTest, APageStacksItsLinesAndCountsItsAutoWait) {
    bool page_start = true;
    ASSERT_EQ(Line(kA + "\\n" + kA, &page_start), 1);
    EXPECT_TRUE(page_start);
    EXPECT_EQ(consumed_, 4u);  // the character and the line break
    EXPECT_EQ(message_window(0).pending_lines, 1);
    // 1000 ms, then half a unit of 60 ms per byte of the line.
    EXPECT_EQ(message_page().auto_wait_ms, 1000u + 4 * 60 / 2);

    page_start = true;
    ASSERT_EQ(Line(std::string_view(kA), &page_start), 1);
    EXPECT_FALSE(page_start) << "the second line does not start the page";
    EXPECT_EQ(message_window(0).pending_lines, 2);
    ASSERT_NE(Entry(kA), nullptr);
    EXPECT_EQ(typing_queue().entries.back().y, kFirstLineY + kLinePitch);

    // The next page starts afresh: the queue of the last one is gone.
    message_window(0).pending_lines = -1;
    page_start = true;
    settings_values().MsgAutoNoVoiceToSkip = 1;
    ASSERT_EQ(Line("B", &page_start), 1);
    EXPECT_TRUE(page_start);
    EXPECT_EQ(typing_queue().entries.back().y, kFirstLineY);
    EXPECT_EQ(typing_queue().entries.size(), 2u);  // the indentation and "B"
    EXPECT_EQ(message_page().auto_wait_ms, 1u) << "no voice on the page";
}

TEST_F(MessageLineTest, TheNameLineIsCentredAndLeavesThePageAlone) {
    message_name_t name{"AB", 0xFF00FF00u, 1};
    consumed_ = 7;
    ASSERT_EQ(Line("rest", nullptr, false, &name), 1);
    EXPECT_EQ(consumed_, 7u);
    EXPECT_EQ(message_window(0).pending_lines, 0);
    EXPECT_TRUE(typing_queue().entries.empty()) << "names are never typed";
    // Centred on the name point, one cell to the right, on the layer's top.
    const std::int32_t x = 262 - kCell / 2 + kCell;
    EXPECT_EQ(text_cursor().x, x + kCell / 2 + static_cast<std::int32_t>(0.75 * kCell));
    EXPECT_EQ(text_cursor().y, 20);
}

TEST_F(MessageLineTest, TheMarkFollowsTheTextOrStaysAtTheMarkPoint) {
    text_cursor() = {400, 80};
    EXPECT_EQ(GetPageWaitMarkPosition().x, 400);
    script_hooks::text_settings().draw_x = 100;
    script_hooks::text_settings().draw_y = 50;
    EXPECT_EQ(GetPageWaitMarkPosition().x, 500);
    EXPECT_EQ(GetPageWaitMarkPosition().y, 80 + 50 - 4 * kCell / 9);
    script_hooks::reset_text_settings();

    EXPECT_EQ(PageWaitMarkPoint(true), (page_wait_point_t{1045, 703}));
    script_hooks::text_settings().enter_cursor[1] = 1;
    EXPECT_EQ(PageWaitMarkPoint(false), (page_wait_point_t{400, 80}));
    EXPECT_EQ(PageWaitMarkPoint(true), (page_wait_point_t{400, 80 + 9}));
    message_window(0).indent_left = message_window(0).indent_left_more = true;
    EXPECT_EQ(PageWaitMarkPoint(false), (page_wait_point_t{400 - 3 * kCell, 80}));
}

}  // namespace
