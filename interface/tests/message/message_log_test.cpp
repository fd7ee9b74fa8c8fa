// The message log on a scene core: rows of a burst of lines, watched lines
// holding and stacking, the hide token's fade, the narrow layout's band, the
// history's order and dump, and the trimming and heading texts.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/pre_shared.h"
#include "core/scene_core.h"
#include "interface/commands/implement.h"
#include "interface/commands/interface.h"
#include "interface/hud/cockpit.h"
#include "interface/message/dynamic_log.h"
#include "interface/message/log_text.h"
#include "interface/message/pending_log.h"
#include "interface/tests/commands/scene_passes.h"
#include "ui/font_text.h"

namespace {

namespace Interface = vessik::Interface;
using text_t = basic_string_t<char>;

// Adds lines through the cockpit and plays frames on the core's advancers, then looks at the log's
// lines, its band and its history. The log on screen exists only while it has lines: the first Add
// makes it, and it removes itself after the last one leaves, so dynamic_log() may be null. The
// history is kept apart from it and outlasts the lines shown. The two text tests at the end need
// neither a core nor a cockpit.
class MessageLogTest : public ::testing::Test {
protected:
    void TearDown() override {
        ui_.reset();
        core_.reset();
        vessik::core::reset_scene_core_for_testing();
        // The narrow token is shared by the whole process; left in place, it could make the next
        // test's log narrow.
        Interface::narrow_layout_token().reset();
    }
    Interface::cockpit_t& Cockpit() { return ui_->implement().cockpit(); }
    void Add(const std::string& text, std::weak_ptr<const void> watched = {},
             std::uint64_t stamp = 0) {
        Cockpit().add_log_line(stamp, text_t(text.c_str(), -1), std::move(watched));
    }
    void Pass(double dt) {
        core_->advancers().call_each_sorted(interface_test::scene_passes_t::playing(dt));
    }
    // Gives the rows in the order of the lines, oldest first, and an empty list when there is no
    // log.
    std::vector<double> Rows() {
        std::vector<double> rows;
        if (const auto log = Cockpit().dynamic_log())
            for (const auto& line : log->lines()) rows.push_back(line.row);
        return rows;
    }

    std::shared_ptr<vessik::core::core_t> core_ = vessik::pre_shared::make<vessik::core::core_t>();
    // The interface is given raw pointers into core_, so it is declared after the core and reset
    // before it.
    std::unique_ptr<Interface::interface_t> ui_ = std::make_unique<Interface::interface_t>(
        Interface::services_t{.advancers = &core_->advancers(), .core = core_.get()});
};

TEST_F(MessageLogTest, SixLinesInOneFrameLeaveFiveOnRowsOneToFive) {
    for (int k = 0; k < 6; ++k) Add("line " + std::to_string(k));
    EXPECT_EQ(Rows(), (std::vector<double>{1, 2, 3, 4, 5}));
    EXPECT_EQ(Cockpit().dynamic_log()->lines().front().text->text(), "line 1");
    EXPECT_EQ(Cockpit().dynamic_log()->children.size(), 5u) << "the oldest text went too";
}

// Each group of 30 frames lasts three seconds, past the two-second hold, so a line that stays does
// so because of the watched object.
TEST_F(MessageLogTest, AWatchedLineHoldsAndLaterLinesStackBelowIt) {
    auto watched = std::make_shared<int>(0);
    Add("watched", watched);
    for (int k = 0; k < 30; ++k) Pass(0.1);
    EXPECT_EQ(Rows(), (std::vector<double>{5})) << "held past its two seconds";
    Add("a");
    for (int k = 0; k < 30; ++k) Pass(0.1);
    Add("b");
    for (int k = 0; k < 30; ++k) Pass(0.1);
    EXPECT_EQ(Rows(), (std::vector<double>{3, 4, 5})) << "stacked below the watched line";
    watched.reset();
    // The holds of "a" and "b" have also run out by now, so all three lines start to rise within
    // this same frame.
    Pass(0.5);
    EXPECT_EQ(Rows(), (std::vector<double>{2.5, 3.5, 4.5})) << "they rise a row a second";
    for (int k = 0; k < 100; ++k) Pass(0.1);
    EXPECT_EQ(Cockpit().dynamic_log(), nullptr) << "the log removed itself with its lines";
}

// The lines still held are shown out before the caller goes on: a wait over
// the longest hold left, then the caller's function. With nothing held
// nothing waits and the function does not run.
TEST_F(MessageLogTest, FlushingThePendingLogWaitsOutTheLongestHoldFirst) {
    int ran = 0;
    const auto count = [&ran] { ++ran; };
    // What the caller chains behind the wait runs once it ends.
    const auto flush = [&] {
        // The callback is pushed only behind a real wait; this is why ran stays at 1 after the
        // last flush.
        auto wait = Interface::flush_pending_log(*ui_);
        if (wait) ui_->push(Interface::role_t::command, Interface::callback_command(count), wait);
        return wait;
    };
    EXPECT_EQ(flush(), nullptr) << "no log yet";
    Add("first");
    for (int k = 0; k < 10; ++k) Pass(0.1);
    Add("second");  // the held lines start their two seconds again
    for (int k = 0; k < 5; ++k) Pass(0.1);
    const auto wait = flush();
    ASSERT_NE(wait, nullptr);
    for (int k = 0; k < 14; ++k) Pass(0.1);
    EXPECT_EQ(ran, 0) << "1.4 of the 1.5 s left";
    // Brings the total to 1.6 s, just past the 1.5 s wait.
    Pass(0.2);
    EXPECT_EQ(ran, 1);
    EXPECT_TRUE(ui_->driver_a().empty());
    EXPECT_EQ(flush(), nullptr) << "nothing held now";
    EXPECT_EQ(ran, 1);
}

// At 5 a second each 0.1 s frame moves the alpha by 0.5, so two frames bring the log fully in or
// out.
TEST_F(MessageLogTest, AHideTokenFadesTheLogAndFreezesHoldTimes) {
    Add("line");
    Pass(0.1);
    Pass(0.1);
    const auto log = Cockpit().dynamic_log();
    ASSERT_NE(log, nullptr);
    EXPECT_DOUBLE_EQ(log->alpha, 1.0) << "fades in at 5 a second";
    // Read before the token is taken, as the mark against which the frozen hold time is compared.
    const double held = log->lines().front().remaining;
    auto token = log->hide_token();
    Pass(0.1);
    EXPECT_DOUBLE_EQ(log->alpha, 0.5) << "fades out at 5 a second";
    for (int k = 0; k < 30; ++k) Pass(0.1);
    EXPECT_EQ(log->alpha, 0.0);
    EXPECT_EQ(log->lines().front().remaining, held) << "hold times stand still";
    EXPECT_EQ(log->hide_token(), token) << "the live token is handed out again";
    token.reset();
    Pass(0.1);
    EXPECT_DOUBLE_EQ(log->alpha, 0.5);
    // Only the frame after the release is counted; the 3.1 s spent hidden took nothing off the
    // hold.
    EXPECT_DOUBLE_EQ(log->lines().front().remaining, held - 0.1);
}

// The vertices carry a half-pixel shift: 1060 becomes 1059.5, and 120 above the bottom of 720
// becomes 599.5.
TEST_F(MessageLogTest, ANarrowTokenNarrowsAtOnceAndTheBandWidensAfterItsRelease) {
    Add("line");
    const auto log = Cockpit().dynamic_log();
    vessik::draw::context_t context;
    // The band is worked out in prepare, so each change of the token needs another call before its
    // vertices are read.
    log->prepare(context);
    EXPECT_EQ(log->band()[0].x, 1279.5f);
    auto token = Cockpit().narrow_log_token();
    EXPECT_TRUE(log->is_narrow());
    log->prepare(context);
    // Vertex 0 at (1060, -120) from the bottom-left corner, vertex 6 at 1084.
    EXPECT_EQ(log->band()[0].x, 1059.5f);
    EXPECT_EQ(log->band()[0].y, 599.5f);
    EXPECT_EQ(log->band()[6].x, 1083.5f);
    EXPECT_EQ(Cockpit().narrow_log_token(), token) << "one token while it lives";
    token.reset();
    log->prepare(context);
    EXPECT_FALSE(log->is_narrow());
    EXPECT_EQ(log->band()[0].x, 1279.5f);
    // In the wide layout vertices 0 and 6 share one x, while the narrow layout sets them 24 pixels
    // apart.
    EXPECT_EQ(log->band()[6].x, 1279.5f);
}

TEST_F(MessageLogTest, TheBandTakesThePanelAlpha) {
    Add("line");
    Pass(0.1);  // panel alpha 0.5
    const auto log = Cockpit().dynamic_log();
    vessik::draw::context_t context;
    log->prepare(context);
    // Alpha 128 halved is 64, or 0x40; the colour bytes are zero on both vertices.
    EXPECT_EQ(log->band()[2].colour, 0x40000000u) << "0x80 x 0.5";
    EXPECT_EQ(log->band()[4].colour, 0x00000000u);
}

// Lines are added out of stamp order, and two share stamp 7, so the result shows both the sorting
// and that equal stamps keep their order.
TEST_F(MessageLogTest, TheHistoryKeepsPushOrderForEqualStampsAndDumpsWithoutTags) {
    Add("second", {}, 7);
    Add("[FF0000]first[FFFFFF]", {}, 3);
    Add("third", {}, 7);
    Add("last", {}, 0xFFFFFFFFFFFFFFFFull);  // sorts last, prints -1
    Add("\x81\x40 \x81\x40", {}, 1);         // spaces only: nothing
    std::ostringstream dump;
    Cockpit().write_log_history(dump);
    // The markup is cut from the dump alone; the history entry checked below still has it.
    EXPECT_EQ(dump.str(), "3: first\r\n7: second\r\n7: third\r\n-1: last\r\n");
    const auto& history = Cockpit().sorted_history();
    ASSERT_EQ(history.size(), 4u);
    EXPECT_STREQ(history[0].text.c_str(), "[FF0000]first[FFFFFF]") << "kept with its markup";
    Add("second", {}, 9);
    // Fetched again after the new line, which sorts to index 3, between the stamps 7 and the
    // largest one.
    const auto& again = Cockpit().sorted_history();
    ASSERT_EQ(again.size(), 5u);
    EXPECT_STREQ(again[3].text.c_str(), "second");
    // Compares the addresses of the characters, not their content, for the entries with stamps 7
    // and 9.
    EXPECT_EQ(again[3].text.c_str(), again[1].text.c_str()) << "equal texts share one pooled copy";
}

// A watched object makes the log keep even an empty line, because the line stands for the wait;
// the history takes no blank text either way.
TEST_F(MessageLogTest, ASpacesOnlyTextAddsNothingUnlessItsWatchedObjectLives) {
    Add("\x81\x40\x81\x40 \t");
    EXPECT_EQ(Cockpit().dynamic_log(), nullptr);
    auto watched = std::make_shared<int>(0);
    Add("  ", watched);
    ASSERT_NE(Cockpit().dynamic_log(), nullptr) << "an empty line holds for its object";
    EXPECT_TRUE(Cockpit().sorted_history().empty());
}

// The pair 0x81 0x40 counts as a space, but 0x40 or 0x20 as the second byte of another character
// does not. Trimming single bytes from the end would cut such a character in half.
TEST(LogTextTest, TrimmingWalksDoubleByteCharacters) {
    struct case_t {
        const char* text;
        const char* trimmed;
    };
    const case_t cases[] = {
        {"  a b \r\n", "a b"},
        {"\x81\x40"
         "a\x81\x40",
         "a"},
        {"\x81\x40\x81\x40", ""},
        // A trail byte 0x40 after another lead is no space.
        {"a\x82\x40", "a\x82\x40"},
        // A trail byte that is a space byte belongs to its character.
        {"\x83\x20", "\x83\x20"},
        // A lone lead byte at the end is a character of its own.
        {" a\x81", "a\x81"},
        {"\x81", "\x81"},
        {"", ""},
    };
    for (const case_t& c : cases)
        EXPECT_STREQ(Interface::trim_text(c.text).c_str(), c.trimmed) << c.text;
}

// The first %d or %u takes the number, with a modest width honoured. A second one, other
// conversions such as %s and %n, a lone percent sign and a huge width come out as plain text, so
// the format cannot ask for arguments that were not given.
TEST(LogTextTest, TheHeadingExpandsOneIntegerAndPercentSignsOnly) {
    struct case_t {
        const char* format;
        const char* heading;
    };
    const case_t cases[] = {
        {"Log (%d)", "Log (12)"},       {"%5d|", "   12|"},         {"100%% %u", "100% 12"},
        {"%s %d %n", "%s 12 %n"},       {"%d and %d", "12 and %d"}, {"%", "%"},
        {"%999999999d", "%999999999d"},
    };
    for (const case_t& c : cases)
        EXPECT_EQ(Interface::format_count(c.format, 12), c.heading) << c.format;
}

}  // namespace
