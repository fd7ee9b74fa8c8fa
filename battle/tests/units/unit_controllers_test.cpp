// The controllers' rules: the trail push, the per-round reset, the memory
// reversal, the held-item roll, the controllers made on first request and
// the generators of target ranges.
#include <gtest/gtest.h>

#include <deque>

#include "battle/system/lifecycle.h"
#include "battle/system/system.h"
#include "battle/tests/floor_contents_support.h"
#include "battle/units/enemy_unit.h"
#include "battle/units/unit_ai.h"
#include "data/save/data_store.h"

namespace {

namespace battle = vessik::battle;
namespace logic = vessik::battle::logic;
namespace unit = vessik::battle::unit;
using cells_t = std::deque<std::int32_t>;

// The front of the list is the newest cell, and each row compares the whole list, so order and
// length are both fixed. Pushing 9 on {5, 3, 9} finds 9 already third and moves it to the front,
// giving {9, 5, 3} instead of holding it twice.
TEST(UnitControllersTest, TrailPushKeepsRecentDistinctCells) {
    const struct {
        const char* name;
        cells_t before;
        std::int32_t cell;
        // The longest list a push may leave. The rows use 8 for trails and 5 for exits: a sixth
        // exit on {5, 4, 3, 2, 1} pushes the 1 off the back.
        std::size_t cap;
        cells_t after;
    } cases[] = {
        {"an empty trail takes even -1", {}, -1, 8, {-1}},
        {"a real cell then drops the -1 in front", {-1}, 5, 8, {5}},
        {"the cell in front changes nothing", {5, 3}, 5, 8, {5, 3}},
        {"-1 changes nothing", {5, 3}, -1, 8, {5, 3}},
        {"a cell further back moves to the front", {5, 3, 9}, 9, 8, {9, 5, 3}},
        {"the ninth cell drops the oldest of the trail",
         {8, 7, 6, 5, 4, 3, 2, 1},
         9,
         8,
         {9, 8, 7, 6, 5, 4, 3, 2}},
        {"the sixth exit drops the oldest", {5, 4, 3, 2, 1}, 6, 5, {6, 5, 4, 3, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // push_trail changes the list in place, so it gets a copy and the const row stays intact.
        cells_t list = c.before;
        logic::log_t::push_trail(list, c.cell, c.cap);
        EXPECT_EQ(list, c.after);
    }
}

TEST(UnitControllersTest, AResetClearsOnlyTheRoundBytes) {
    logic::ai_t ai;
    // All nine flags start true, since a flag that was already false could not show whether the
    // reset touched it.
    ai.dirty = ai.skill_used = ai.moved = ai.third_round = ai.done = ai.extra_action = true;
    ai.player_moved = ai.hidden = ai.turn_end_mark = true;
    // The reset is called through the base type, as code that holds just a log_t would call it.
    logic::log_t& as_log = ai;
    as_log.reset();
    EXPECT_FALSE(ai.dirty || ai.skill_used || ai.moved || ai.third_round || ai.done ||
                 ai.extra_action);
    // These three outlive the round, so a reset that cleared the whole object would fail here.
    EXPECT_TRUE(ai.player_moved && ai.hidden && ai.turn_end_mark);
}

// Record 200 carries a passive of kind 84 with the range 5 to 7, and of those ids btUnit holds 6
// alone. Record 201 has no passive, so the two records stand for a unit with and without a held
// item.
class ControllerUnitsTest : public battle_test::FloorContentsTest {
protected:
    static constexpr std::int32_t kHolder = 200;  // holds one of the ids 5 to 7
    static constexpr std::int32_t kPlain = 201;
    static constexpr std::int32_t kOnlyHeldId = 6;

    void SetUp() override {
        FloorContentsTest::SetUp();
        WriteRecords(
            "table btUnit\n"
            "record\nid 6\nkind 6\n"
            "record\nid 100\nkind 1\n"
            "record\nid 200\nkind 1\n"
            "record\nid 201\nkind 1\n");
        WriteRecords("table btPassive\nrecord\nid 200\nkind 84\nparam[0] 5\nparam[1] 7\n");
        // The records are written before the floor is made, so the system starts with them in
        // place.
        system_ = &Floor(battle_test::kWideRoom);
    }

    std::shared_ptr<unit::enemy_unit_t> Enemy(std::int32_t record, std::uint64_t seed) {
        unit::unit_args_t args = Args(*system_, record, 2, 2, 0);
        // The seed replaces the one from Args before construction, so a test can work out the
        // expected engine states from the number it passed in.
        args.seeds = logic::engine_of(seed);
        battle::engine64_t items;
        auto made =
            std::make_shared<unit::enemy_unit_t>(args, unit::enemy_creation_t{false, 1, {}}, items);
        // mark_player_moved is handed the system and no unit, so an enemy has to be in this map to
        // be reached.
        system_->units[made->id()] = made;
        return made;
    }

    battle::system_t* system_ = nullptr;
};

// The roll must report both the id and the engine state it leaves behind. Two of the ids 5, 6 and
// 7 are missing from the table, yet the engine is exactly one step on, so missing ids cost no
// further draw. A roll that drew again until it hit 6 would leave the engine further on whenever
// its first draw missed.
TEST_F(ControllerUnitsTest, TheHeldItemIsAListedIdTheTableHolds) {
    const struct {
        const char* name;
        std::int32_t record;
        std::uint64_t seed;
        std::int32_t item;
        std::uint64_t engine;
    } cases[] = {
        {"no kind-84 passive: nothing, the seed unmoved", kPlain, 0x1234, 0, 0x1234},
        {"ids 5 to 7 where only 6 exists", kHolder, 0x1234, kOnlyHeldId,
         logic::engine_of(0x1234).discard(1).value()},
        {"the same with another seed", kHolder, 0xABCDEF0123ull, kOnlyHeldId,
         logic::engine_of(0xABCDEF0123ull).discard(1).value()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const logic::held_item_t held = unit::npc_unit_t::roll_held_item(*Enemy(c.record, c.seed));
        EXPECT_EQ(held.id, c.item);
        EXPECT_EQ(held.engine.value(), c.engine);
    }
}

TEST_F(ControllerUnitsTest, EachUnitKindGetsItsControllerOnce) {
    auto player = AddPlayer(*system_, 100, 1, 1);
    auto enemy = Enemy(kPlain, 0x55);
    auto plain = AddUnit(*system_, kPlain, 3, 3);

    // Addresses are compared, not values: the log of a player is its pc controller itself, seen as
    // the base type, and the same holds for the enemy and its AI.
    EXPECT_EQ(&battle::unit_log_get(*player), &battle::unit_pc_get(*player));
    EXPECT_EQ(&battle::unit_log_get(*enemy), &battle::unit_ai_get(*enemy));
    logic::log_t& log = battle::unit_log_get(*plain);
    EXPECT_EQ(&battle::unit_log_get(*plain), &log);
    EXPECT_EQ(plain->controllers().log.get(), &log);
    // Asking a plain unit for its log makes the log and no other controller.
    EXPECT_FALSE(plain->controllers().ai || plain->controllers().pc);

    // The AI controller's engines are the unit's seed 0 to 3 steps on.
    const logic::ai_t& ai = battle::unit_ai_get(*enemy);
    EXPECT_EQ(ai.ai_engine.value(), 0x55u);
    EXPECT_EQ(ai.second_engine.value(), logic::engine_of(0x55).discard(1).value());
    EXPECT_EQ(ai.third_engine.value(), logic::engine_of(0x55).discard(2).value());
    EXPECT_EQ(ai.fourth_engine.value(), logic::engine_of(0x55).discard(3).value());
    // Unlike the other four engines, this one is still empty when the controller has just been
    // made.
    EXPECT_FALSE(ai.condition_engine);
}

TEST_F(ControllerUnitsTest, AValetMarksTheFloorCountersItHasNotActedOn) {
    // The counters have to be set before the controllers are built, because the constructor reads
    // them. Each mark ends one below its counter, 9 for 10 and 19 for 20, so the two differ from
    // the start.
    vessik::data::dung2_instance().change_counter1 = 10;
    vessik::data::dung2_instance().change_counter2 = 20;
    const logic::ai_t valet(logic::engine_of(1), /*side_flags=*/0x02);
    // The engine is the same as the valet's, so the side flags alone account for the marks staying
    // 0.
    const logic::ai_t enemy(logic::engine_of(1), /*side_flags=*/0x0100);
    EXPECT_EQ(valet.first_floor_mark, 9);
    EXPECT_EQ(valet.second_floor_mark, 19);
    EXPECT_EQ(enemy.first_floor_mark, 0);
    EXPECT_EQ(enemy.second_floor_mark, 0);
}

TEST_F(ControllerUnitsTest, RandomRangesDrawANewStateForEachUse) {
    constexpr std::int32_t kRandom = logic::kRandomRangeFirst;
    constexpr std::int32_t kFixed = 0x22000001;
    auto user = AddUnit(*system_, kPlain, 3, 3);
    auto twin = AddUnit(*system_, kPlain, 4, 4);
    // The twin shares the seeds but not the id or the cell, so equal generators show that neither
    // of those takes part.
    twin->seeds = user->seeds;

    const logic::range_generator_t first = logic::range_generator_for(kRandom, *user);
    // Kept from after the first request, to show that the second one does not make another engine.
    const auto engine = battle::unit_log_get(*user).range_engine;
    ASSERT_TRUE(engine);
    const logic::range_generator_t second = logic::range_generator_for(kRandom, *user);
    EXPECT_EQ(first.range_id, kRandom);
    EXPECT_TRUE(first.has_generator() && second.has_generator());
    EXPECT_NE(first.generator.value(), second.generator.value());
    EXPECT_EQ(battle::unit_log_get(*user).range_engine, engine) << "made once";
    // This is the twin's first request, so it has to match the user's first generator and not the
    // second.
    EXPECT_EQ(logic::range_generator_for(kRandom, *twin).generator, first.generator)
        << "reproducible from the seed";

    // A fixed range ignores the unit's engine: after two random draws it still gives the same
    // state twice, and make_optional gives it with no unit at all.
    for (int use = 0; use < 2; ++use)
        EXPECT_EQ(logic::range_generator_for(kFixed, *user).generator.value(),
                  0x0139408DCBBF7A44ull);
    EXPECT_FALSE(logic::range_generator_for(0, *user).has_generator());
    EXPECT_EQ(logic::range_generator_t::make_optional(kFixed).generator.value(),
              0x0139408DCBBF7A44ull);
}

TEST_F(ControllerUnitsTest, ThePlayerMovingMarksEveryEnemy) {
    auto enemy = Enemy(kPlain, 0x77);
    auto plain = AddUnit(*system_, kPlain, 3, 3);
    logic::mark_player_moved(*system_);
    EXPECT_TRUE(battle::unit_ai_get(*enemy).player_moved);
    // The plain unit is on the same floor, but marking enemies must not make an AI controller for
    // it.
    EXPECT_FALSE(plain->controllers().ai);
}

TEST_F(ControllerUnitsTest, AReversedUnitForgetsWhereItWent) {
    // The room's exit is the passage cell (9, 3) on a grid 11 wide.
    constexpr std::int32_t kWidth = 11;
    // Cells are numbered x + y * width, so (9, 3) is 9 + 33 = 42.
    constexpr std::int32_t kExit = 9 + 3 * kWidth;
    const struct {
        const char* name;
        cells_t trail;
        cells_t exits;
        cells_t new_trail;
        cells_t new_exits;
    } cases[] = {
        {"in the corner: -1 for each neighbour outside",
         {1},
         {},
         {-1, -1, 1 + kWidth, kWidth, -1, -1, -1},
         {kExit}},
        {"a -1 already remembered adds none", {-1, kWidth}, {kExit}, {1, 1 + kWidth}, {}},
    };
    const vessik::stratum::implement_t& floor = *system_->floor_holder().layout();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        logic::ai_t ai;
        ai.trail = c.trail;
        ai.visited_exits = c.exits;
        ai.waypoint = kExit;
        // The reversed trail holds the neighbours that were not remembered. Around (0, 0) five of
        // the eight lie off the grid and count as -1. With 1 remembered, the other seven remain:
        // five times -1, then 12 and 11 for the cells below. Exits are swapped the same way, so an
        // unvisited exit becomes a visited one and the reverse.
        ai.reverse_memory(floor, {0, 0});
        EXPECT_EQ(ai.trail, c.new_trail);
        EXPECT_EQ(ai.visited_exits, c.new_exits);
        EXPECT_EQ(ai.waypoint, -1);
    }
}

}  // namespace
