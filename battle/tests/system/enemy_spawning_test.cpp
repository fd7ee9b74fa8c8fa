// Initial enemies and enemies spawned in a battle: the race lottery, the
// attempt limit, mutants by mode and by reservation, the spawn limit, and
// the mark of an enemy that holds an item.
#include "battle/system/enemy_spawning.h"

#include <gtest/gtest.h>

#include "battle/acts/act_orders.h"
#include "battle/acts/footer_status_mark.h"
#include "battle/system/lifecycle.h"
#include "battle/tests/floor_contents_support.h"
#include "battle/units/enemy_unit.h"
#include "battle/units/status_mark.h"

namespace {

namespace battle = vessik::battle;
namespace data = vessik::data;
using battle_test::kWideRoom;

// The race in column 0 of the floor table, and the only one that floor 1001 weighs.
constexpr std::int32_t kRace = 600;
// The lowest 32-bit value stands for "no count given": the number of enemies then comes from the
// floor record's low and high bounds.
constexpr std::int32_t kFloorCount = static_cast<std::int32_t>(0x80000000u);

// The floor records are built around the race lottery: one floor with a usable race, one whose
// race has no unit record, and one without weights. Tests that need another table write it over
// these.
class EnemySpawningTest : public battle_test::FloorContentsTest {
protected:
    void SetUp() override {
        FloorContentsTest::SetUp();
        // The record 0x80000000 of the floor table is no floor. It names the race behind each
        // weight column, and the real floors give only weights, so weight[0] 1 on floor 1001
        // weighs race 600.
        WriteRecords(
            "table btUnit\n"
            "record\nid 600\nkind 1\nsize 1\nbase_stat[0] 10\n"
            "record\nid 601\nkind 1\nsize 1\nbase_stat[0] 10\n");
        // Columns: 600, a race without record, 601. Floor 1001 weighs 600,
        // 1002 only the missing race, 1003 nothing.
        WriteRecords(
            "table btFloor\n"
            "record\nid 0x80000000\nweight[0] 600\nweight[1] 9999\nweight[2] 601\n"
            "record\nid 1001\nweight[0] 1\nenemy_count_low 2\nenemy_count_high 2\n"
            "record\nid 1002\nweight[1] 1\n"
            "record\nid 1003\n");
        WriteRecords("table btCapture\nrecord\nid 600\n");
    }

    // Reads the flags in the order of the units map, which the expected lists below rely on. The
    // cast to a reference throws if an object on the floor is not a unit.
    static std::vector<std::uint32_t> EnemyFlags(const battle::system_t& system) {
        std::vector<std::uint32_t> flags;
        for (const auto& [id, object] : system.units)
            flags.push_back(dynamic_cast<const battle::unit::unit_t&>(*object).flags());
        return flags;
    }
};

TEST_F(EnemySpawningTest, TheLotteryHoldsTheWeighedRacesOfTheFloor) {
    // Columns without a weight on this floor leave no entry, so of the three races in the head
    // record just 600 is left.
    battle::system_t& system = FloorAt(kWideRoom, 1001, 4);
    const auto& races = battle::race_distributer(system);
    ASSERT_EQ(races.entries.size(), 1u);
    EXPECT_EQ(races.entries[0].second, kRace);
    // The two engines' fixed seeding, pinned: a saved battle replays them.
    battle::engine64_t engine, hit;
    // The trailing numbers belong to the saved format: changing either pair would make a stored
    // battle continue with other enemies.
    battle::make_seeded_engine(engine, system.seed, 1, 19);
    battle::make_seeded_engine(hit, system.seed, 3, 23);
    EXPECT_EQ(races.engine, engine);
    EXPECT_EQ(races.hit_engine, hit);
}

TEST_F(EnemySpawningTest, TheCountAndTheAttemptsBoundTheEnemies) {
    // The draws column also counts picks that led to no enemy. Where no pick can succeed, 3 asked
    // enemies cost 9 picks before the call gives up; where each succeeds, 3 enemies cost 3.
    const struct {
        const char* name;
        std::int32_t serial, count;
        bool result;
        std::size_t enemies;
        std::uint64_t draws;  // lottery picks
    } cases[] = {
        {"three asked", 1001, 3, true, 3, 3},
        {"the floor's own count", 1001, kFloorCount, true, 2, 2},
        {"no record for the race: 5 + 4 attempts", 1002, 3, false, 0, 9},
        {"no count", 1001, 0, false, 0, 0},
        {"no race weighed", 1003, 3, false, 0, 9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        battle::system_t& system = FloorAt(kWideRoom, c.serial, 4);
        // Copied before any pick, as the lottery's engine is advanced in place by the call below.
        const battle::engine64_t before = battle::race_distributer(system).engine;
        EXPECT_EQ(battle::_BTL_AddInitialEnemy(0, c.count), c.result);
        EXPECT_EQ(system.units.size(), c.enemies);
        // A second copy to step forward: for 9 picks it is moved 18 steps and must then equal the
        // engine the battle holds.
        battle::engine64_t expected = before;
        EXPECT_EQ(system.renemy->engine, expected.discard(2 * c.draws)) << "two steps a pick";
        pushed_.clear();
        battle::_BTL_Release();
    }
    // The loop released its last battle, so the call finds no current system and must report
    // failure instead of using one.
    EXPECT_FALSE(battle::_BTL_AddInitialEnemy(0, 3)) << "no battle";
}

TEST_F(EnemySpawningTest, TheModeDecidesWhichEnemiesAreMutants) {
    // A chance of 0 or 1 makes each outcome certain. Mode 1 makes its mutant at chance 0 and mode
    // 0 makes none at chance 1, so the chance has a say in mode 2 alone.
    const struct {
        const char* name;
        std::int32_t mode;
        double chance;  // btConfig 85
        std::vector<std::uint32_t> flags;
    } cases[] = {
        {"mode 1: the first only", 1, 0.0, {0x0C00, 0x0100, 0x0100}},
        {"mode 2 succeeding: all", 2, 1.0, {0x0C00, 0x0C00, 0x0C00}},
        {"mode 2 failing: none", 2, 0.0, {0x0100, 0x0100, 0x0100}},
        {"mode 0: none", 0, 1.0, {0x0100, 0x0100, 0x0100}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Config({{85, data_test::Double(c.chance)}});
        battle::system_t& system = FloorAt(kWideRoom, 1001, 4);
        EXPECT_TRUE(battle::_BTL_AddInitialEnemy(c.mode, 3));
        EXPECT_EQ(EnemyFlags(system), c.flags);
        pushed_.clear();
        battle::_BTL_Release();
    }
}

TEST_F(EnemySpawningTest, AReservedMutantOfAKnownRaceAddsOneEnemy) {
    // Decay base 1 at both ends: the chance is 1 whatever the counter.
    Config({{123, data_test::Double(1.0)}, {124, data_test::Double(1.0)}});
    // The reservation is tested with a race that was killed before, so the race is entered in the
    // saved kill records first.
    data::sections().kill.get().insert(kRace);
    // Any start value would do, as the chance does not depend on it in this setup. The last line
    // shows that the reservation raised it from 5 to 6.
    data::dungeon_instance().change().counter1 = 5;
    battle::system_t& system = FloorAt(kWideRoom, 1001, 4);
    // Has to come before the enemies are placed: the reservation is used up by the placing.
    ASSERT_TRUE(battle::BTL_ReserveMutant());
    EXPECT_TRUE(battle::_BTL_AddInitialEnemy(0, 3));
    // The reserved mutant comes on top of the 3 asked for and is placed first, which makes 4 units
    // with the mutant at the front.
    EXPECT_EQ(EnemyFlags(system), (std::vector<std::uint32_t>{0x0C00, 0x0100, 0x0100, 0x0100}));
    EXPECT_EQ(data::dungeon_instance().get().counter1, 6);
}

TEST_F(EnemySpawningTest, ASpawnStopsAtTheLimitPerRoomUnlessForced) {
    // The limit is the value per room times the rooms, rounded with halves to the even number. It
    // is compared once, before the spawn: with limit 2 and one enemy present both new ones are
    // made, which leaves 3 on the floor.
    const struct {
        const char* name;
        double per_room;  // btConfig 94; one room
        std::size_t present;
        bool force;
        std::size_t made;
    } cases[] = {
        {"below the limit", 1.0, 0, false, 2},     {"at the limit", 1.0, 1, false, 0},
        {"at the limit, forced", 1.0, 1, true, 2}, {"0.5 rounds to 0", 0.5, 0, false, 0},
        {"1.5 rounds to 2", 1.5, 1, false, 2},     {"2.5 rounds to 2", 2.5, 2, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Config({{94, data_test::Double(c.per_room)}});
        battle::system_t& system = FloorAt(kWideRoom, 1001, 4);
        // The enemies present stand at x 1 and 2 at most, clear of the boss placed at x 5.
        for (std::size_t k = 0; k < c.present; ++k)
            AddUnit(system, kRace, 1 + static_cast<int>(k), 1, 0x0100);
        AddUnit(system, kRace, 5, 1, 0x0200);  // a boss does not count
        // No wanted cell is given, two enemies are asked for, and the mutant rate of 0 keeps
        // chance out of the result.
        const auto made =
            battle::spawn_units(system, vessik::stratum::kNonePoint, 0, 2, c.force, 0.0f);
        EXPECT_EQ(made.size(), c.made);
        // The returned units are not loose objects: each must already be registered in the battle
        // under its id.
        for (const auto& unit : made) EXPECT_EQ(system.units.count(unit->id()), 1u);
        pushed_.clear();
        battle::_BTL_Release();
    }
}

TEST_F(EnemySpawningTest, ASpawnNearACellFacesIt) {
    battle::system_t& system = FloorAt(kWideRoom, 1001, 4);
    // Blocks the exact cell asked for, so the spawn has to fall back on a cell nearby.
    AddUnit(system, kRace, 4, 3, 0);  // takes the wanted cell
    // Forced, so the limit per room cannot stop the one enemy this test needs.
    const auto made = battle::spawn_units(system, {4, 3}, 0, 1, true, 1.0f);
    ASSERT_EQ(made.size(), 1u);
    const auto& area = made[0]->area();
    // The distance is the sum of both axes, so a bound of 2 takes in the diagonal neighbours,
    // which are 1 + 1 away.
    EXPECT_LE(std::abs(area.x0 - 4) + std::abs(area.y0 - 3), 2) << "next to the wanted cell";
    EXPECT_EQ(made[0]->flags(), 0x0C00u) << "a rate of 1 always makes a mutant";
    EXPECT_TRUE(pushed_.empty()) << "spawned units come without actors";
}

// Race 601 holds an item at half its spawns: each enemy that took the
// marking condition carries its footer as its status mark, shown by the
// footer command after the figure's modification; the others carry none.
TEST_F(EnemySpawningTest, AnEnemyGivenTheMarkingConditionCarriesItsFooterAsItsMark) {
    // One id is used for both the condition and the passive it carries, which lets the test ask
    // the unit for the passive to learn whether it took the condition.
    constexpr std::int32_t kMarkingCondition = 0x24000019;
    // The condition carries one passive that changes nothing (a first stat
    // raised by 0), by which a unit shows that it holds the condition.
    WriteRecords(
        "table btPassive\nrecord\nid 601\nkind 84\namount[0] 0.5\n"
        "record\nid 0x24000019\nkind 1\nparam[0] 1\namount[0] 0\n");
    WriteRecords("table btCondition\nrecord\nid 0x24000019\n");
    // Floor 1004 weighs only column 2, so all 8 enemies are of race 601. Eight even chances would
    // all fall the same way about once in 128 times, so both kinds can be expected on one floor.
    WriteRecords(
        "table btFloor\n"
        "record\nid 0x80000000\nweight[0] 600\nweight[1] 9999\nweight[2] 601\n"
        "record\nid 1004\nweight[2] 1\nenemy_count_low 8\nenemy_count_high 8\n");
    // The footer mark as the program registers it, for this test only.
    struct registered_t {
        // Bound to an object's life, so that the mark is unregistered even when a failed ASSERT
        // leaves the test early. Otherwise later tests would run with it.
        registered_t() { battle::set_status_mark(&battle::act::footer_status_mark()); }
        ~registered_t() { battle::set_status_mark(nullptr); }
    } const registered;
    battle::system_t& system = FloorAt(kWideRoom, 1004, 4);
    // The mark is registered by now, and has to be: an enemy receives its mark while it is being
    // added.
    ASSERT_TRUE(battle::add_initial_enemies(system, 0, kFloorCount));
    using vessik::Interface::command_kind_t;
    int marked = 0, plain = 0;
    for (const auto& [id, object] : system.units) {
        const auto enemy = std::dynamic_pointer_cast<battle::unit::enemy_unit_t>(object);
        if (!enemy) continue;
        SCOPED_TRACE(id);
        std::vector<command_kind_t> kinds;
        // Keeps the order of the pushed commands and drops other kinds and other actors, so the
        // comparison below also checks that the modification precedes the footer.
        for (const auto& p : pushed_)
            if (p.actor == id &&
                (p.kind == command_kind_t::modify_actor || p.kind == command_kind_t::footer))
                kinds.push_back(p.kind);
        // An enemy without the condition must be left wholly alone: no mark on the unit and
        // neither of the two commands for its actor.
        if (!enemy->has_passive_id(kMarkingCondition)) {
            ++plain;
            EXPECT_EQ(enemy->status_mark, nullptr);
            EXPECT_TRUE(kinds.empty());
            continue;
        }
        ++marked;
        // The unit keeps its mark without the concrete type, and this cast does not check it. It
        // holds because the footer mark is the one registered above. An empty pointer stays empty
        // and is caught by the next line.
        const auto mark =
            std::static_pointer_cast<const battle::act::footer_value_t>(enemy->status_mark);
        ASSERT_NE(mark, nullptr);
        EXPECT_EQ(std::string(mark->name.c_str()), enemy->display_name());
        EXPECT_EQ(mark->hp, enemy->hp());
        EXPECT_EQ(kinds, (std::vector<command_kind_t>{command_kind_t::modify_actor,
                                                      command_kind_t::footer}));
    }
    // Both counts must be above zero, or one branch of the loop would have passed without checking
    // anything.
    EXPECT_GT(marked, 0);
    EXPECT_GT(plain, 0);
}

}  // namespace
