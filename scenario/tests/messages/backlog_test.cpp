// Recording messages into the backlog, its commit rules and its dump.
#include "scenario/messages/backlog.h"

#include <gtest/gtest.h>

#include <cstring>

#include "graphics/text/font_preset.h"
#include "scenario/messages/backlog_text.h"
#include "scenario/messages/message_window.h"
#include "scenario/player/system_flags.h"
#include "scenario/tests/log_capture.h"
#include "script/script_hooks.h"

namespace {

using Lines = std::vector<std::string>;

// An open window showing exactly the records it is given. It borrows the pointers, so the history
// entries must outlive its use.
class FakeWindow final : public backlog_window_i {
public:
    explicit FakeWindow(std::vector<const BacklogRecord*> slots) : slots_(std::move(slots)) {}
    bool is_open() const override { return true; }
    // A slot past the end gives null, like a slot that holds null. A negative number becomes a
    // huge one in the cast and gives null too.
    const BacklogRecord* visible(int slot) const override {
        return static_cast<std::size_t>(slot) < slots_.size()
                   ? slots_[static_cast<std::size_t>(slot)]
                   : nullptr;
    }

private:
    std::vector<const BacklogRecord*> slots_;
};

class BacklogTest : public ::testing::Test {
protected:
    // The backlog and the system flags are shared by all tests, so what one records would show up
    // in the next.
    void TearDown() override {
        GetBacklog().ClearBacklog();
        reset_system_flags_for_testing();
    }
    CBacklog& backlog = GetBacklog();
    LogCapture log_;
};

TEST_F(BacklogTest, MessagesBecomeAtMostThreeCleanLines) {
    struct Case {
        const char* text;
        Lines lines;
    };
    // Empty lines are dropped. Lines of white space stay while there are no more than three lines,
    // as in a, space, b, and go when there are more, as with x, yy, z. If more than three are
    // still left, the longest keeps a line of its own, and those before it and those after it are
    // each joined with " []": a, longest, b, c become a, longest and "b []c". Among equals the
    // first counts as longest, so 1, 2, 3, 4 become "1" and "2 []3 []4".
    const Case cases[] = {
        {nullptr, {""}},
        {"Hello{ff00ff} world{}", {"Hello world"}},
        {"1\r\n2\r3\n\n4", {"1", "2 []3 []4"}},
        {"&a&-bText*!", {"Text"}},
        {"a\n\n \n", {"a", " "}},
        {"a\n \nb", {"a", " ", "b"}},
        {"x\n 　\nyy\n \nz", {"x", "yy", "z"}},
        {"a\nlongest\nb\nc", {"a", "longest", "b []c"}},
        {"[ff0000]red text[]\nplain\nwide line", {"[ff0000]red text[]", "plain", "wide line"}},
        {"a\nb\n[ff0000]red text[]\nplain", {"a []b", "[ff0000]red text[]", "plain"}},
    };
    for (const Case& c : cases) {
        backlog.ClearBacklog();
        backlog.RecordMessage(c.text, "name", nullptr, nullptr);
        ASSERT_EQ(backlog.history().size(), 1u) << (c.text ? c.text : "null");
        EXPECT_EQ(backlog.history().back().lines, c.lines) << (c.text ? c.text : "null");
        // A null voice is stored as one empty entry, not as an empty list.
        EXPECT_EQ(backlog.history().back().voices, Lines{""});
    }
}

// A record keeps the font of the window that was current: the scripts' font
// of that window, or the settings' message font while it follows that.
TEST_F(BacklogTest, RecordsKeepTheCurrentWindowsFont) {
    message_window_t& window = message_window(1);
    window.font = MessageFontDescription();
    std::strcpy(window.font.log_font.face_name, "Window face");
    window.font.log_font.italic = 1;
    // While this flag is true the record would take the settings' message font and ignore the face
    // set above.
    window.font_follows_default = false;
    current_message_window() = 1;
    backlog.RecordMessage("said", "name", nullptr, nullptr);
    ASSERT_EQ(backlog.history().size(), 1u);
    EXPECT_STREQ(backlog.history().back().font.log_font.face_name, "Window face");
    EXPECT_EQ(backlog.history().back().font.log_font.italic, 1);

    // Window 0 was left untouched, so its record shows the settings' font.
    current_message_window() = 0;
    backlog.RecordMessage("said", "name", nullptr, nullptr);
    EXPECT_STREQ(backlog.history().back().font.log_font.face_name,
                 MessageFontDescription().log_font.face_name);
    // TearDown does not reset the message windows, so the changed font and current window are
    // undone here.
    reset_message_windows_for_testing();
}

TEST_F(BacklogTest, LineTagsAreNormalised) {
    // The closing [] of the first line serves as the joint as well and is not doubled; just the
    // space is put before it.
    EXPECT_EQ(JoinCondensedLines({L"[ff0000]red text[]", L"plain"}), L"[ff0000]red text []plain");
    EXPECT_EQ(NormalizeLineTags(L"  [00ff00]  text  "), L"[00ff00]text");
    // Without a closing bracket there is no tag, and the text comes back unchanged.
    EXPECT_EQ(NormalizeLineTags(L"[unclosed text"), L"[unclosed text");
    EXPECT_EQ(JoinCondensedLines({}), L"");
}

TEST_F(BacklogTest, CommitKeepsRecordsWithAVoiceOrVisibleText) {
    struct Case {
        const char* name;
        Lines voices;
        Lines lines;
        bool disabled;
        bool kept;
    };
    // One voice entry is enough to keep a record, even an empty one. The bytes 81 40 are the
    // Shift-JIS ideographic space, which counts as white space.
    const Case cases[] = {
        {"face only", {}, {}, false, false},
        {"an empty voice", {""}, {}, false, true},
        {"white space only", {}, {"\x81\x40 "}, false, false},
        {"visible text", {}, {"a"}, false, true},
        {"recording disabled", {"v"}, {"a"}, true, false},
    };
    for (const Case& c : cases) {
        backlog.ClearBacklog();
        // Flag 6 switches recording off and wins over a voice and visible text.
        _SetSystemFlag(6, c.disabled);
        backlog.pending().voices = c.voices;
        backlog.pending().lines = c.lines;
        // The face is set in every case, which shows that a face alone does not save a record.
        backlog.SetPendingFace("face");
        backlog.CommitBacklogRecord();
        EXPECT_EQ(backlog.history().size(), c.kept ? 1u : 0u) << c.name;
        // The pending record is emptied whether or not it was kept, so a face or voice cannot slip
        // into the next one.
        EXPECT_TRUE(backlog.pending().face.empty()) << c.name;
        EXPECT_TRUE(backlog.pending().voices.empty()) << c.name;
    }
}

TEST_F(BacklogTest, RecordingLeavesThePendingRecordAndStopsWhileTheWindowIsOpen) {
    backlog.AddBacklogVoice("v1");
    backlog.RecordMessage("text", "選択", nullptr, nullptr);
    backlog.AddBacklogVoice("v2");
    // RecordMessage goes straight to the history, so v1 stays pending and v2 joins it.
    EXPECT_EQ(backlog.pending().voices, (Lines{"v1", "v2"}));
    EXPECT_EQ(backlog.history().back().name, "選択");

    backlog.set_window(std::make_unique<FakeWindow>(std::vector<const BacklogRecord*>{}));
    backlog.RecordMessage("more", nullptr, nullptr, nullptr);
    // The pending voices would normally get this record kept; the open window is what prevents it.
    backlog.CommitBacklogRecord();
    EXPECT_EQ(backlog.history().size(), 1u);
    EXPECT_TRUE(backlog.pending().voices.empty()) << "the commit still clears it";
}

TEST_F(BacklogTest, DumpWritesTheNewestRecord) {
    backlog.DumpBacklog();
    EXPECT_EQ(log_.text(), "<none>\r\n");

    backlog.RecordMessage("one\ntwo", "Me", "v01", "smile");
    log_.clear();
    backlog.DumpBacklog();
    EXPECT_EQ(log_.text(),
              " name  : Me\r\n face  : smile\r\n voice : v01\r\n msg   : one\r\n         two\r\n");

    // Open on a bottom-aligned page of one record: no visible record is
    // written before the newest.
    const BacklogRecord* newest = &backlog.history().back();
    // The pointer into the history stays good because nothing is recorded from here on. The empty
    // slots above the record must write nothing.
    backlog.set_window(std::make_unique<FakeWindow>(
        std::vector<const BacklogRecord*>{nullptr, nullptr, nullptr, newest}));
    log_.clear();
    backlog.DumpBacklog();
    // Searching backwards from position 0 can match only at the very start, so this checks how the
    // text begins.
    EXPECT_EQ(log_.text().rfind("<new>\r\n name  : Me", 0), 0u) << log_.text();
    backlog.set_window(std::make_unique<FakeWindow>(
        std::vector<const BacklogRecord*>{newest, newest, newest, newest}));
    log_.clear();
    backlog.DumpBacklog();
    EXPECT_NE(log_.text().find("<back 3>\r\n name  : Me"), std::string::npos) << log_.text();
}

}  // namespace
