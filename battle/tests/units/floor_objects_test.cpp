// Traps, zones and stops: the object made for a record, the trap lottery
// and its filters, the stop passes, and the script functions that add
// single objects or a share of stops.
#include "battle/units/floor_objects.h"

#include <gtest/gtest.h>

#include <lua.hpp>

#include "battle/tests/floor_contents_support.h"

namespace {

namespace battle = vessik::battle;
namespace unit = vessik::battle::unit;
using battle_test::kWideRoom;

// Two rooms joined by a long passage.
const std::vector<std::string> kTwoRooms = {
    "#########################", "#1111+++++++++++++++2222#", "#1111###############2222#",
    "#1111###############2222#", "#1111###############2222#", "#########################",
};

// A drop record of the mode table, weight 1 at every level.
std::string Drop(const std::string& id) {
    // The weight is the same at both ends of levels 1 to 99, so it does not vary with the level,
    // and several drops made here are equally likely.
    return "record\nid " + id +
           "\nweight_lo[0] 1\nweight_hi[0] 99\n"
           "weight_from[0] 100\nweight_to[0] 100\n";
}

class FloorObjectsTest : public battle_test::FloorContentsTest {
protected:
    void SetUp() override {
        FloorContentsTest::SetUp();
        // 1011 is a unit and 1012 a floor object, though both serve as stops. Records 3 and 4
        // share flags71 0x40, so the limit of one such trap can be tested across two records.
        // Record 5 has a turn count of 4 in grow_id, and 0x06000001 is an item that must be
        // refused.
        WriteRecords(
            "table btUnit\n"
            "record\nid 1011\nkind 1\nsize 1\nbase_stat[0] 10\n"
            "record\nid 1012\nkind 12\n"
            "record\nid 0x01000001\nkind 3\ntrap_no 7\n"
            "record\nid 0x01000002\nkind 4\nsubtype 3\n"
            "record\nid 0x01000003\nkind 3\nflags71 0x40\n"
            "record\nid 0x01000004\nkind 3\nflags71 0x40\n"
            "record\nid 0x01000005\nkind 5\nsubtype 5\ngrow_id 4\nflags71 1\n"
            "record\nid 0x06000001\nkind 6\n");
        // Equal bounds fix the trap count at 2. Only the first stop pass gets a count; the second
        // keeps 0.
        WriteRecords(
            "table btFloor\n"
            "record\nid 1001\nstage_name \"cave\"\ntrap_count_low 2\ntrap_count_high 2\n"
            "stop_count_low[0] 1\nstop_count_high[0] 1\n");
        WriteRecords("table btField\nrecord\nname \"CAVE\\CAVE\"\nstop_flags 0x2F\n");
    }
    void Drops(const std::vector<std::string>& ids) {
        std::string recipe = "table btDropped\n";
        for (const auto& id : ids) recipe += Drop(id);
        WriteRecords(recipe);
    }
    // Looks at the floor objects only; a stop that became a unit does not count here.
    static std::size_t Count(const battle::system_t& system, std::int32_t record) {
        std::size_t n = 0;
        for (const auto& [cell, object] : system.lowers)
            if (object->base_record().id() == record) ++n;
        return n;
    }
};

TEST_F(FloorObjectsTest, TheRecordDecidesWhatIsMade) {
    battle::system_t& system = FloorAt(kWideRoom, 1001, 3);
    // Everything lands in row 1 and x keeps the objects apart. A number of 0 asks for the record's
    // default.
    const auto make = [&](std::int32_t id, std::int32_t no, std::int32_t hidden, int x) {
        return battle::add_lower_object(system, info::find_unitinf(id), {x, 1}, no, hidden, nullptr,
                                        false);
    };
    EXPECT_FALSE(make(0x06000001, 0, 0, 1)) << "an item record is refused";
    const auto trap = std::dynamic_pointer_cast<unit::ltrap_t>(make(0x01000001, 0, 0, 2));
    ASSERT_TRUE(trap);
    EXPECT_EQ(trap->no, 7) << "the record's default";
    EXPECT_EQ(trap->rem, unit::kUnlimitedTurns);
    // A number given by the caller wins over the record's 7.
    EXPECT_EQ(std::dynamic_pointer_cast<unit::ltrap_t>(make(0x01000001, 9, 0, 3))->no, 9);
    const auto timed = std::dynamic_pointer_cast<unit::ltrap_t>(make(0x01000005, 0, 0, 4));
    EXPECT_EQ(timed->rem, 4) << "trigger 5 counts its turns";
    EXPECT_TRUE(timed->ext);
    // A hidden value of 1 switches ext off even where flags71 asks for it; -1 leaves the record's
    // flag to decide, as 0 did above.
    const struct {
        std::int32_t record, hidden;
        bool ext;
    } cases[] = {{0x01000005, -1, true}, {0x01000005, 1, false}, {0x01000001, -1, false}};
    int x = 5;
    for (const auto& c : cases)
        EXPECT_EQ(std::dynamic_pointer_cast<unit::ltrap_t>(make(c.record, 0, c.hidden, x++))->ext,
                  c.ext)
            << c.record << " " << c.hidden;
    EXPECT_FALSE(std::dynamic_pointer_cast<unit::ltrap_t>(make(1012, 0, 0, 1)) == nullptr)
        << "kind 12 is a trap";
    // Four single traps and three from the table make seven; the refused item left nothing behind.
    EXPECT_EQ(system.lowers.size(), 7u) << "every made object is indexed";
}

TEST_F(FloorObjectsTest, TheTrapCountRangeAndTheFixedCandidates) {
    // The steps are draws from the trap engine. Two picks cost four, so two per trap, and equal
    // bounds cost none. The fixed candidate is laid without a draw and even when the count is zero
    // or negative.
    const struct {
        const char* name;
        std::string floor;
        std::size_t lottery_traps, fixed_traps;
        std::uint64_t rtrap_steps;
    } cases[] = {
        {"(2, 2): no count draw, two picks", "trap_count_low 2\ntrap_count_high 2\n", 2, 1, 4},
        {"(0, 0): the fixed candidate only", "trap_count_low 0\ntrap_count_high 0\n", 0, 1, 0},
        {"(-3, -3): nothing drawn", "trap_count_low -3\ntrap_count_high -3\n", 0, 1, 0},
    };
    // The lottery: trap 1; the fixed candidate: trap 5.
    std::string drops = "table btDropped\n" + Drop("0x01000001");
    // A fixed candidate has a level range and a step in place of weights.
    drops += "record\nid 0x01000005\nlevel_lo 1\nlevel_hi 99\nlevel_step 1\n";
    WriteRecords(drops);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteRecords("table btFloor\nrecord\nid 1001\n" + c.floor);
        // The tables are kept once loaded; without this the new floor record would not be read.
        info::unload_master_tables();
        battle::system_t& system = FloorAt(kWideRoom, 1001, 3);
        // A copy of the engine taken before the call, to be advanced by hand below.
        const battle::engine64_t before = system.rtrap;
        EXPECT_TRUE(battle::_BTL_AddInitialTrap(false, 0));
        EXPECT_EQ(Count(system, 0x01000001), c.lottery_traps);
        EXPECT_EQ(Count(system, 0x01000005), c.fixed_traps);
        battle::engine64_t expected = before;
        // Comparing the whole engine state catches a surplus or missing draw even when the traps
        // laid happen to agree.
        EXPECT_EQ(system.rtrap, expected.discard(c.rtrap_steps));
        pushed_.clear();
        battle::_BTL_Release();
    }
}

TEST_F(FloorObjectsTest, TheLotteryFilters) {
    // Equal weights; one rare trap and two that share bit 6.
    Drops({"0x01000002", "0x01000003", "0x01000004"});
    // The rare count is an upper limit, since the draws vary: of six traps one has bit 6, so at
    // most five are rare. Either the script's filter or the floor word alone brings it to 0.
    const struct {
        const char* name;
        std::uint32_t word;
        bool rare_filter;
        std::size_t rare, once;  // traps of kind 4 / trigger 3; of bit 6
    } cases[] = {
        {"normal floor", 0x00000001, false, 5, 1},
        {"the script's filter", 0x00000001, true, 0, 1},
        {"a rest floor", 0x00020001, false, 0, 1},
        {"a boss floor", 0x00030001, false, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        battle::system_t& system = FloorAt(kWideRoom, 1001, 3, c.word);
        battle::add_trap(system, {}, 6, c.rare_filter, false, false, nullptr);
        // Bit 6 leaves after the first such trap; later draws past the
        // remaining weights fall to the last entry.
        EXPECT_LE(Count(system, 0x01000002), c.rare);
        // Counted together because the two records share the limit: after one of them is laid,
        // neither may come again.
        EXPECT_EQ(Count(system, 0x01000003) + Count(system, 0x01000004), c.once);
        pushed_.clear();
        battle::_BTL_Release();
    }
}

TEST_F(FloorObjectsTest, StopsBecomeUnitsOrObjectsInTheirPasses) {
    // Pass A draws 1011, a unit record; pass B lays the fixed 1012 in the
    // passage although its count is 0.
    WriteRecords("table btDropped\n" + Drop("0x290003F3") +
                 "record\nid 0x260003F4\nlevel_lo 1\nlevel_hi 99\nlevel_step 1\n");
    // The low half of a drop id names the stop: 0x03F3 is 1011 and 0x03F4 is 1012.
    battle::system_t& system = FloorAt(kTwoRooms, 1001, 3);
    EXPECT_TRUE(battle::BTL_AddInitialStop());
    std::size_t units = 0;
    // Filtered by record, so other units on the floor would not disturb the count.
    for (const auto& [id, object] : system.units)
        if (object->base_record().id() == 1011) ++units;
    EXPECT_EQ(units, 1u);
    EXPECT_EQ(Count(system, 1011), 0u) << "a unit, not a floor object";
    ASSERT_EQ(Count(system, 1012), 1u);
    const auto& stop = *system.lowers.entries().front().second;
    // -1 means that the cell belongs to no room.
    EXPECT_EQ(system.floor_holder().layout()->room_of(
                  vessik::stratum::grid_index({stop.cell().x, stop.cell().y})),
              -1)
        << "in the passage";
}

TEST_F(FloorObjectsTest, AnyUnitTakesTheKindsPlaceAndLowersItsMargin) {
    battle::system_t& system = FloorAt(kWideRoom, 1001, 3);
    const std::uint32_t stop = battle::_BTL_AddAnyUnit(1012, 0, 0, 4, 0, 0);
    ASSERT_EQ(system.lowers.size(), 1u);
    // The answer is the id of the new object, which the script can use to address it.
    EXPECT_EQ(stop, system.lowers.entries().front().second->id());
    EXPECT_EQ(system.lowers.entries().front().second->cell(), (unit::cell_t{2, 2}))
        << "script cell (0, 0) is grid cell (2, 2)";
    // As a coordinate this value leaves the choice of cell to the function. The cast is needed
    // because 0x80000000 does not fit a positive int32.
    const std::int32_t none = static_cast<std::int32_t>(0x80000000u);
    // A margin of 6 leaves no cell in this room: it is lowered until one fits.
    EXPECT_NE(battle::_BTL_AddAnyUnit(0x01000001, none, none, 4, 0, 0), 0u);
    // Kind 1 makes a unit, so the id is looked up among the units and not among the floor objects.
    const std::uint32_t boss = battle::_BTL_AddAnyUnit(1011, none, none, 4, 5, 1);
    ASSERT_NE(boss, 0u);
    EXPECT_EQ(dynamic_cast<unit::unit_t&>(*system.units.at(boss)).flags(), 0x0200u);
    // Kind 0, kind 2 and an id without a record are all refused, and the answer is 0.
    WriteRecords("table btUnit\nrecord\nid 50\nkind 0\nrecord\nid 51\nkind 2\n");
    info::unload_master_tables();
    EXPECT_EQ(battle::_BTL_AddAnyUnit(50, 1, 1, 4, 0, 0), 0u);
    EXPECT_EQ(battle::_BTL_AddAnyUnit(51, 1, 1, 4, 0, 0), 0u);
    EXPECT_EQ(battle::_BTL_AddAnyUnit(9999, 1, 1, 4, 0, 0), 0u);
}

// Adds a Lua state to the floor fixture, since the function under test takes its arguments from a
// Lua stack.
class StopShareTest : public FloorObjectsTest {
protected:
    void SetUp() override {
        FloorObjectsTest::SetUp();
        state_ = luaL_newstate();
    }
    void TearDown() override {
        lua_close(state_);
        FloorObjectsTest::TearDown();
    }
    // Runs `table` (Lua source) through the function; answers what it left.
    int Call(const std::string& table) {
        // The chunk leaves the value on the stack, where the function finds it as its first
        // argument.
        EXPECT_EQ(luaL_dostring(state_, ("return " + table).c_str()), 0);
        // Called directly as a C function, so the answer is the number of results it left, not a
        // value.
        const int results = battle::BTL_AddInitialStopSp(state_);
        // Clears the argument and any results, so that the next call again finds its table at
        // position 1.
        lua_settop(state_, 0);
        return results;
    }
    lua_State* state_ = nullptr;
};

// One room of 10 cells clear of its exit.
const std::vector<std::string> kTenCells = {"##############", "#11111111111+#", "##############"};

TEST_F(StopShareTest, HalfOfTenCandidatesTakeTheListInTurn) {
    // Both stops are given kind 12 here, because the base fixture makes 1011 a unit and Count
    // would miss it.
    WriteRecords("table btUnit\nrecord\nid 1011\nkind 12\nrecord\nid 1013\nkind 12\n");
    battle::system_t& system = FloorAt(kTenCells, 1001, 3);
    // Half of ten cells is five. The weight 2.5 counts as two, so the list is 1011, 1013, 1013,
    // and five cells take it in turn: two of 1011 and three of 1013. The malformed entries are
    // passed over without stopping the call.
    EXPECT_EQ(Call("{50, 1011, {1013, 2.5}, {}, 'x', 0}"), 0);
    EXPECT_EQ(Count(system, 1011), 2u);
    EXPECT_EQ(Count(system, 1013), 3u) << "1011, 1013, 1013, 1011, 1013";
    // The log names the entry by its Lua position, where the share is 1: the empty table is 4 and
    // the text is 5.
    const auto lines = LogLines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(),
                         "battle/btSystem(-1): error: BTL_AddInitialStopSp: empty x[4]"),
              1);
    EXPECT_EQ(std::count(lines.begin(), lines.end(),
                         "battle/btSystem(-1): error: BTL_AddInitialStopSp: unknown x[5]"),
              1);
}

TEST_F(StopShareTest, BadArgumentsAndHugeWeightsLayNothingOrOnlyWhatFits) {
    WriteRecords("table btUnit\nrecord\nid 1011\nkind 12\n");
    battle::system_t& system = FloorAt(kTenCells, 1001, 3);
    EXPECT_EQ(Call("7"), 0) << "not a table";
    // A share of 0 lays nothing, even with a valid stop in the list.
    EXPECT_EQ(Call("{0, 1011}"), 0);
    EXPECT_EQ(system.lowers.size(), 0u);
    // The list must not be written out to its full weight, as memory would run out; only as many
    // entries as there are cells matter.
    EXPECT_EQ(Call("{100, {1011, 1e12}}"), 0) << "no list of a trillion entries";
    // A full share fills all ten cells and no more.
    EXPECT_EQ(Count(system, 1011), 10u);
}

}  // namespace
