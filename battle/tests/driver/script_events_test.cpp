// The youkon, kotodama and capture drains: one named event per distinct
// entry in the order first met, each showing its line and storing its
// arguments before the battle's script hears of it.
#include "battle/driver/script_events.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "battle/driver/battle_main.h"
#include "battle/system/driver_requests.h"
#include "battle/system/system.h"
#include "battle/tests/floor_contents_support.h"
#include "core/script_requests.h"
#include "data/save/data_store.h"
#include "interface/tests/commands/scene_passes.h"
#include "script/script_variables.h"

namespace {

namespace battle = vessik::battle;
namespace data = vessik::data;
using vessik::Interface::command_kind_t;

// One script event as the scenario heard it, with the arguments stored
// just before.
struct heard_t {
    std::string label;
    std::int32_t arg0 = 0;
    std::int32_t arg1 = 0;
    // Lets EXPECT_EQ compare whole lists, so number, order, labels and arguments are checked at
    // once.
    bool operator==(const heard_t&) const = default;
};

class scenario_recorder_t final : public vessik::core::scenario_scripts_i {
public:
    // Reads both variables at the moment of the call, so an event whose arguments were stored too
    // late, or already overwritten by the next event, is recorded with the wrong values.
    int call_scenario_script(const std::string&, const std::string& label) override {
        heard.push_back({label, GetScriptVar("BtlArg0"), GetScriptVar("BtlArg1")});
        return 0;
    }
    void update_skip_mode() override {}
    std::vector<heard_t> heard;
};

// Puts a recorder in place of the scenario's scripts. A test fills a queue, posts its events and
// uses Play to carry them through to the recorder.
class ScriptEventsTest : public battle_test::FloorContentsTest {
protected:
    void SetUp() override {
        FloorContentsTest::SetUp();
        // The queues live in a data store shared by the tests, so leftovers would turn into extra
        // events.
        ClearQueues();
        vessik::core::set_scenario_scripts(&scenario_);
        Texts(R"({"1": {"134217729": "Fire"}, "2": {"206": "word <item>", "207": "one soul",
                  "208": "souls x"}})");
    }
    void TearDown() override {
        // The registration holds a plain pointer to a member of this fixture, so it must be
        // withdrawn before the fixture goes.
        vessik::core::set_scenario_scripts(nullptr);
        ClearQueues();
        FloorContentsTest::TearDown();
    }
    static void ClearQueues() {
        data::dung2_value_t& floor = data::dung2_instance();
        floor.queue.clear();
        floor.pairs.clear();
    }
    // Runs the command chains, then the requested script events.
    static void Pass(battle::system_t& system, double dt) {
        system.advancers().call_each_sorted(interface_test::scene_passes_t::playing(dt));
    }
    static void RunOut(battle::system_t& system) {
        // Stops after 20 passes of 0.1 s, 2 s in all, so a chain that never ends cannot hang the
        // run.
        for (int k = 0; k < 20 && !system.ui().driver_a().empty(); ++k) Pass(system, 0.1);
    }
    void Play(battle::system_t& system) {
        // The lines play first. Passes alone do not reach the script, so the requests are then run
        // by hand, and the second RunOut plays whatever is still in the driver.
        RunOut(system);
        battle::driver_requests(system).script_events->run_requests();
        RunOut(system);
    }
    std::vector<std::string> Logs() const {
        std::vector<std::string> lines;
        for (const auto& p : pushed_)
            if (p.kind == command_kind_t::log) lines.push_back(p.text);
        return lines;
    }

    scenario_recorder_t scenario_;
};

TEST_F(ScriptEventsTest, AYoukonCellMetAgainIsOneEventCountingItsRepeats) {
    battle::system_t& system = Floor(battle_test::kWideRoom);
    // Cell 12 comes three times and cell 40 once, giving two events whose second arguments are the
    // counts 3 and 1.
    data::dung2_instance().queue = {12, 40, 12, 12};
    EXPECT_TRUE(battle::post_youkon_events(system));
    EXPECT_TRUE(data::dung2_instance().queue.empty());
    Play(system);
    EXPECT_EQ(scenario_.heard, (std::vector<heard_t>{{"youkon", 0, 3}, {"youkon", 0, 1}}));
    const std::vector<std::string> logs = Logs();
    ASSERT_EQ(logs.size(), 2u);
    // A repeated cell shows text 208 with its count, a single one the plain text 207.
    EXPECT_NE(logs[0].find("souls x"), std::string::npos) << logs[0];
    EXPECT_NE(logs[0].find('3'), std::string::npos) << logs[0];
    EXPECT_EQ(logs[1], "one soul");
}

TEST_F(ScriptEventsTest, RepeatedWordsAreDroppedAndTheArgumentsSplitTheId) {
    battle::system_t& system = Floor(battle_test::kWideRoom);
    // Makes 0x08301234: the low part 0x1234 comes back as the first argument, and the 3 shifted up
    // by 20 bits as the second.
    const std::int32_t word = 0x08000000 | (3 << 20) | 0x1234;
    // Entries are compared as whole pairs: the second {word, 5} is dropped, while {word, 6} stays
    // although its word, and so both its arguments, are the same.
    data::dung2_instance().pairs = {{word, 5}, {word, 5}, {word, 6}};
    EXPECT_TRUE(battle::post_kotodama_events(system));
    Play(system);
    EXPECT_EQ(scenario_.heard,
              (std::vector<heard_t>{{"kotodama", 0x1234, 3}, {"kotodama", 0x1234, 3}}));
    // The script arguments do not carry the cell, so the two events are told apart by where their
    // pops appear: the column is the remainder by the grid width, the row the quotient.
    std::vector<std::vector<double>> pops;
    for (const auto& p : pushed_)
        if (p.kind == command_kind_t::pop_any) pops.push_back(p.reals);
    const std::int32_t width = static_cast<std::int32_t>(vessik::stratum::grid_width);
    EXPECT_EQ(pops, (std::vector<std::vector<double>>{{double(5 % width), double(5 / width)},
                                                      {double(6 % width), double(6 / width)}}))
        << "{A, 5} then {A, 6}";
}

TEST_F(ScriptEventsTest, AnEmptyQueuePushesNothing) {
    battle::system_t& system = Floor(battle_test::kWideRoom);
    EXPECT_FALSE(battle::post_capture_events(system));
    EXPECT_FALSE(battle::post_youkon_events(system));
    EXPECT_FALSE(battle::post_kotodama_events(system));
    EXPECT_TRUE(pushed_.empty());
    EXPECT_TRUE(system.ui().driver_a().empty());
}

TEST_F(ScriptEventsTest, ADriverWaitsOnTheBatchAndWithoutOneTheEventsStillRun) {
    for (const bool with_driver : {true, false}) {
        SCOPED_TRACE(with_driver);
        battle::system_t& system = Floor(battle_test::kWideRoom);
        std::shared_ptr<battle::main_t> driver;
        if (with_driver) driver = battle::make_battle_main(system);
        system.turn.driver_counters = {system.turn.first_counter, system.turn.second_counter};
        // The 7 does not reach the script, which hears only 0x0100 and 0 as arguments.
        battle::driver_requests(system).captures = {{0x0100, 7}};
        EXPECT_TRUE(battle::post_capture_events(system));
        if (driver) {
            // Shown, but the script has not heard of it yet.
            RunOut(system);
            EXPECT_TRUE(driver->is_busy());
        }
        Play(system);
        EXPECT_EQ(scenario_.heard, (std::vector<heard_t>{{"capture", 0x0100, 0}}));
        if (driver) {
            EXPECT_FALSE(driver->is_busy()) << "the batch ran";
        }
        // The recorder and the pushed commands keep adding up, so both are emptied before the
        // second round. The driver is dropped before the battle it was made on is released.
        scenario_.heard.clear();
        driver.reset();
        pushed_.clear();
        battle::_BTL_Release();
    }
}

TEST_F(ScriptEventsTest, CellsOffTheFloorHaveNoPosition) {
    Floor(battle_test::kWideRoom);
    const std::int32_t none = static_cast<std::int32_t>(0x80000000u);
    const auto count = static_cast<std::int32_t>(vessik::stratum::grid_count);
    const auto width = static_cast<std::int32_t>(vessik::stratum::grid_width);
    // Covers both edges: count - 1 is the last cell of the last row, count the first one beyond it
    // and -1 the one before the start. In between, width + 2 falls on column 2 of row 1.
    for (const auto& [cell, x, y] :
         std::vector<std::tuple<std::int32_t, std::int32_t, std::int32_t>>{
             {0, 0, 0},
             {width + 2, 2, 1},
             {count - 1, width - 1, count / width - 1},
             {count, none, none},
             {-1, none, none}}) {
        const vessik::stratum::point_t at = battle::event_cell_position(cell);
        EXPECT_EQ(at.x, x) << cell;
        EXPECT_EQ(at.y, y) << cell;
    }
}

}  // namespace
