// The message batch: a floor object's lines collected in order, chained
// into the log under one stamp, and a pause only after something was shown.
#include "battle/driver/message_batch.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "battle/system/log_sequence.h"
#include "battle/system/system.h"
#include "battle/tests/floor_contents_support.h"
#include "battle/units/unit_object.h"
#include "interface/commands/implement.h"
#include "interface/hud/cockpit.h"
#include "interface/tests/commands/scene_passes.h"

namespace {

namespace battle = vessik::battle;

// Each test builds objects straight from the records written here, hands them to a batch and moves
// the driver on by hand with Pass.
class MessageBatchTest : public battle_test::FloorContentsTest {
protected:
    void SetUp() override {
        FloorContentsTest::SetUp();
        WriteRecords(
            "table btUnit\n"
            "record\nid 503\nkind 3\nsize 1\n"
            "record\nid 504\nkind 4\nsize 1\n"
            "record\nid 506\nkind 6\nsize 1\n"
            "record\nid 502\nkind 2\nsize 1\n"
            "record\nid 513\nkind 13\nsize 1\n");
        // Group 1 names the objects and group 2 holds their lines. The empty string in the middle
        // of 110 adds no line, so a Gate gives two lines, not three.
        Texts(R"({"1": {"503": "Gate", "504": "Door", "506": "Urn", "502": "Rock", "513": "Bell"},
                  "2": {"110": ["<trap> creaks.", "", "<trap> sighs."], "111": "<trap> opens.",
                        "109": "<item> hums."}})");
    }
    static void Pass(battle::system_t& system, double dt) {
        system.advancers().call_each_sorted(interface_test::scene_passes_t::playing(dt));
    }
    // The log sequence outlives a test, and one test sets it to 41, so it is restarted here for
    // the tests that follow.
    void TearDown() override {
        battle::restart_log_sequence();
        FloorContentsTest::TearDown();
    }
    // Callers pass the result on as a temporary that is gone at the end of the statement, so a
    // batch must not refer to the object once add_object_lines has returned.
    std::shared_ptr<battle::unit::lower_t> Object(battle::system_t& system, std::int32_t record) {
        battle::unit::object_args_t args;
        args.system = &system;
        args.id = static_cast<std::uint32_t>(record);
        args.record = info::find_unitinf(record);
        return std::make_shared<battle::unit::lower_t>(args);
    }
    static bool EndsWith(const std::wstring& text, const std::wstring& end) {
        // The length check comes first because sizes are unsigned: for a text of 3 and an end of 5
        // the subtraction would wrap to a huge position and compare would throw.
        return text.size() >= end.size() &&
               text.compare(text.size() - end.size(), end.size(), end) == 0;
    }
};

TEST_F(MessageBatchTest, LinesKeepTheirOrderAndMarkEachObjectsFirst) {
    battle::system_t& system = Floor(battle_test::kWideRoom);
    battle::message_batch_t batch(system);
    // The silent records 502 and 513 stand between the others, so the four expected lines also
    // show that an object without lines leaves no gap.
    for (const std::int32_t record : {503, 502, 504, 513, 506})
        batch.add_object_lines(*Object(system, record));
    const struct {
        const wchar_t* name;
        const wchar_t* end;
        bool first;
    } expected[] = {{L"Gate", L" creaks.", true},
                    {L"Gate", L" sighs.", false},
                    {L"Door", L" opens.", true},
                    {L"Urn", L" hums.", true}};
    ASSERT_EQ(batch.lines().size(), std::size(expected)) << "kinds 2 and 13 add nothing";
    for (std::size_t k = 0; k < std::size(expected); ++k) {
        const std::wstring& text = *batch.lines()[k].text;
        EXPECT_NE(text.find(expected[k].name), std::wstring::npos) << k;
        EXPECT_TRUE(EndsWith(text, expected[k].end)) << k;
        EXPECT_EQ(batch.lines()[k].first, expected[k].first) << k;
    }
}

TEST_F(MessageBatchTest, AFlushChainsTheLinesUnderOneStampThenPauses) {
    battle::system_t& system = Floor(battle_test::kWideRoom);
    battle::set_log_sequence_for_testing(41);
    battle::message_batch_t batch(system);
    batch.add_object_lines(*Object(system, 503));
    batch.add_object_lines(*Object(system, 504));
    // Moves the sequence past 41 after the lines are in but before the flush; a stamp taken at
    // flush time would show up as a different number.
    battle::advance_log_sequence();
    const vessik::driver::node_ptr end = batch.flush(nullptr);
    ASSERT_NE(end, nullptr);
    EXPECT_TRUE(batch.lines().empty());
    batch.finish(end);
    auto& cockpit = system.ui().implement().cockpit();
    Pass(system, 0.01);
    const auto& history = cockpit.sorted_history();
    // Two lines come from the Gate and one from the Door, so index 2 below is the Door's.
    ASSERT_EQ(history.size(), 3u);
    for (const auto& entry : history)
        EXPECT_EQ(entry.stamp, 41u) << "the stamp of the batch's making";
    EXPECT_NE(std::string(history[2].text.c_str()).find("opens."), std::string::npos);
    // The passes add up to 0.41 s, short of the pause, and then to 0.61 s, past it.
    Pass(system, 0.4);
    EXPECT_FALSE(system.ui().driver_a().empty()) << "the 0.5 s pause";
    Pass(system, 0.2);
    EXPECT_TRUE(system.ui().driver_a().empty());
}

TEST_F(MessageBatchTest, AnEmptyBatchPushesNothingAndDoesNotPause) {
    battle::system_t& system = Floor(battle_test::kWideRoom);
    battle::message_batch_t batch(system);
    batch.add_object_lines(*Object(system, 502));
    EXPECT_EQ(batch.flush(nullptr), nullptr);
    // A real node is needed to see flush_into hand it back. Its wait of 0 is over within the first
    // pass, so it cannot be mistaken for a pause added by finish.
    const vessik::driver::node_ptr start = system.ui().driver_a().push(system.ui().wait_time(0.0));
    EXPECT_EQ(batch.flush_into(start), start);
    batch.finish(start);
    Pass(system, 0.01);
    EXPECT_TRUE(system.ui().driver_a().empty()) << "no pause after nothing";
}

TEST_F(MessageBatchTest, MovedLinesLeaveTheBatchEmpty) {
    battle::system_t& system = Floor(battle_test::kWideRoom);
    battle::message_batch_t batch(system);
    batch.add_object_lines(*Object(system, 503));
    // One line is already there, so 1 + 2 = 3 shows appending, and the first mark at index 1 shows
    // that the new lines go behind the old one.
    std::vector<battle::batch_line_t> lines(1);
    batch.move_into(lines);
    EXPECT_EQ(lines.size(), 3u);
    EXPECT_TRUE(batch.lines().empty());
    EXPECT_TRUE(lines[1].first);
}

}  // namespace
