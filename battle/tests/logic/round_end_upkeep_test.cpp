// The round-end upkeep: when a spawn check falls due and whether it brings
// an enemy in, the spawn count's draw, the floor effects running out, and
// the reservations counting down with the round.
#include "battle/logic/round_end_upkeep.h"

#include <gtest/gtest.h>

#include "battle/tests/logic_test_support.h"
#include "battle/units/enemy_unit.h"
#include "battle/units/unit_ai.h"
#include "data/records/dungeon_record.h"
#include "data/save/data_store.h"
#include "data/save/save_record.h"

namespace {

namespace battle = vessik::battle;
namespace act = vessik::battle::act;
namespace data = vessik::data;
namespace logic = vessik::battle::logic;
using battle_test::kWideRoom;
using battle_test::LogTexts;
using battle_test::OrdersOf;

// Checks the spawn interval arithmetic from a plain table of numbers, then runs whole upkeeps on a
// battle built for each case. The fixture writes small record tables, sets the floor and the
// round, and runs the upkeep in a phase context of its own; the tests read the orders that come
// back and what changed in the battle. The battle, the random stream and the reservations live
// outside the fixture, so the looping tests release the battle after each case, and the fixture
// empties the reservations on both sides of a test.
constexpr std::int32_t kRace = 600;
constexpr std::int32_t kUncountedRace = 601;  // byte 0x46 bit 1

// The factor is applied to the interval before the remainder is taken: 10 at 1.5 makes 15, so 30
// is due and 20 leaves 5. Haste halves both interval and counter: 22 becomes 11, and 11 mod 5
// leaves 1. An interval that falls to 0, as 1 halved or 10 at 0.01, counts as 1, which makes every
// counter due. The last row, 30000 at 1e9, exceeds 32 bits; counter 0 is due for whatever interval
// results.
TEST(SpawnCheckTest, TheIntervalIsScaledAndHalvedByHaste) {
    const struct {
        const char* name;
        std::int32_t interval;
        double factor;
        std::uint32_t counter;
        bool hasted;
        bool due;
    } cases[] = {
        {"interval 10 at 20", 10, 1.0, 20, false, true},
        {"interval 10 at 25", 10, 1.0, 25, false, false},
        {"the alert makes 15: at 30", 10, 1.5, 30, false, true},
        {"the alert makes 15: not at 20", 10, 1.5, 20, false, false},
        {"hasted: 10 mod 5", 10, 1.0, 20, true, true},
        {"hasted: 11 mod 5", 10, 1.0, 22, true, false},
        {"hasted interval 1 counts as 1", 1, 1.0, 7, true, true},
        {"a tiny factor still checks every turn", 10, 0.01, 7, false, true},
        {"a huge factor saturates", 30000, 1e9, 0, false, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(logic::spawn_check_due(c.interval, c.factor, c.counter, c.hasted), c.due)
            << c.name;
}

class RoundEndUpkeepTest : public battle_test::LogicTest {
protected:
    void SetUp() override {
        LogicTest::SetUp();
        WriteRecords(
            "table btUnit\n"
            "record\nid 10\nkind 1\nsize 1\nbase_stat[0] 50\n"
            "record\nid 600\nkind 1\nsize 1\nbase_stat[0] 10\n"
            "record\nid 601\nkind 1\nsize 1\nbase_stat[0] 10\nflags70 2\n");
        // Floor 1001 spawns every 10 rounds, 3 enemies; 1002 draws 0 to 9;
        // 1003 has a minimum above its maximum.
        WriteRecords(
            "table btFloor\n"
            "record\nid 0x80000000\nweight[0] 600\n"
            "record\nid 1001\nweight[0] 1\nspawn_interval 10\nspawn_min 3\nspawn_max 3\n"
            "record\nid 1002\nweight[0] 1\nspawn_interval 10\nspawn_min 0\nspawn_max 9\n"
            "record\nid 1003\nweight[0] 1\nspawn_interval 10\nspawn_min 5\nspawn_max 2\n");
        // This limit on the enemies in a room is put at 100, far above the nine that the largest
        // case places, so that the floor's own spawn count decides.
        Config({{94, data_test::Double(100.0)}});
        Texts(R"({"2": {"144": "The alert ends", "259": "Silence ends"}})");
        // The reservations belong to the global store and not to the battle, so entries left by an
        // earlier test would count down in this one's upkeeps.
        data::dung2_instance().reservations.clear();
    }
    void TearDown() override {
        data::dung2_instance().reservations.clear();
        LogicTest::TearDown();
    }

    // Builds the floor and then sets the two values the spawn check depends on: the switch that
    // enables spawning and the round counter. A round such as 25 keeps the check from falling due
    // on floors with an interval of 10.
    battle::system_t& Spawning(std::int32_t serial, std::uint32_t round) {
        battle::system_t& system = FloorAt(kWideRoom, serial, 3);
        system.zako_reserved = true;
        system.turn.second_counter = round;
        return system;
    }
    static void Enemies(battle::system_t& system, int count, std::int32_t race = kRace,
                        double hp = 10.0) {
        // Fills rows of eight from cell (1,1), so no two units share a cell: the ninth, k = 8,
        // goes to (1,2).
        for (int k = 0; k < count; ++k) AddUnit(system, race, 1 + k % 8, 1 + k / 8, 0x0100, hp);
    }
    // One upkeep with `actor` as the current actor (none when null).
    static act::act_list_t Upkeep(battle::system_t& system,
                                  const std::shared_ptr<battle::unit::unit_t>& actor,
                                  std::int32_t* view_scan_mark = nullptr) {
        act::act_list_t acts;
        logic::phase_context_t context(system, acts, actor);
        context.current_actor = actor;
        logic::round_end_upkeep(context);
        // The context ends with this call, so the mark has to be copied out here for the tests
        // that look at it.
        if (view_scan_mark != nullptr) *view_scan_mark = context.view_scan_mark;
        return acts;
    }
};

// An enemy comes in while the living number at most the count, so a count of 3 can lead to four. A
// bonus of -9 gives 3 - 9 = -6, clamped to 0, which still admits one enemy to an empty floor. The
// bonus cases use round 30 because it is a multiple of both 10 and 15, so an alert that lengthens
// the interval to 15 leaves the check due.
TEST_F(RoundEndUpkeepTest, OneEnemyComesInWhileNoMoreThanTheCountLive) {
    const struct {
        const char* name;
        int living;
        int uncounted;  // dead, or of a record left out of the count
        std::uint32_t round;
        std::int32_t bonus;  // the alert's spawn bonus; 0 without an alert
        bool zako;
        std::size_t spawned;
    } cases[] = {
        {"three living, count 3", 3, 0, 20, 0, true, 1},
        {"four living", 4, 0, 20, 0, true, 0},
        {"dead and left-out units do not count", 3, 2, 20, 0, true, 1},
        {"not a check round", 0, 0, 25, 0, true, 0},
        {"spawning not enabled", 0, 0, 20, 0, false, 0},
        {"a negative bonus clamps to 0", 0, 0, 30, -9, true, 1},
        {"a negative bonus leaves no room for one", 1, 0, 30, -9, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        battle::system_t& system = Spawning(1001, c.round);
        system.zako_reserved = c.zako;
        if (c.bonus != 0)
            system.floor_state.alert = std::make_shared<const battle::indicator_record_t>(
                battle::indicator_record_t{5, 0.5f, c.bonus});
        Enemies(system, c.living);
        // Even steps add a unit with 0.5 HP, which counts as dead, and odd steps a living unit of
        // the uncounted race. With two of them the floor holds five units, of which three count.
        // They stand in row 5, clear of the living ones in row 1.
        for (int k = 0; k < c.uncounted; ++k)
            AddUnit(system, k % 2 == 0 ? kRace : kUncountedRace, 1 + k, 5, 0x0100,
                    k % 2 == 0 ? 0.5 : 10.0);
        const auto before = system.units.size();
        std::int32_t mark = 0;
        const act::act_list_t acts = Upkeep(system, nullptr, &mark);
        const auto added = OrdersOf<act::add_unit_actor_t>(acts);
        ASSERT_EQ(added.size(), c.spawned);
        EXPECT_EQ(system.units.size(), before + c.spawned);
        // A spawn sets the view scan mark to -1; an upkeep that brings nobody in leaves it at 0.
        EXPECT_EQ(mark, c.spawned != 0 ? -1 : 0);
        if (c.spawned != 0) {
            EXPECT_EQ(added[0]->mode, 1);
            EXPECT_EQ(added[0]->act::toppable_t::unit, 0u) << "no current actor";
            // The order refers to its unit weakly, so this has to be checked before the battle is
            // released below.
            EXPECT_TRUE(added[0]->act::base_add_unit_actor_t::unit.lock());
        }
        // The next case builds its battle anew; the reference held in `system` must not be used
        // after the release.
        pushed_.clear();
        battle::_BTL_Release();
    }
}

TEST_F(RoundEndUpkeepTest, TheSpawnCountIsDrawnFromTheFirstStream) {
    // From state 0x12345678 one step gives 0x87985AA5; its 31-bit draw
    // 0x43CC2D52 is 1137454418, which is 8 modulo 10: the count is 8.
    const struct {
        std::int32_t serial;
        int living;
        bool drawn;
        std::size_t spawned;
    } cases[] = {
        {1002, 8, true, 1},
        {1002, 9, true, 0},
        {1003, 5, false, 1},  // minimum 5 above maximum 2: 5, undrawn
        {1003, 6, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.serial * 100 + c.living);
        battle::system_t& system = Spawning(c.serial, 20);
        // The state is pinned before the enemies are added, so the comparison below would also
        // show a draw made by adding them.
        data::dungeon_instance().change().stream(1) = battle_test::Engine32(0x12345678);
        Enemies(system, c.living);
        const act::act_list_t acts = Upkeep(system, nullptr);
        EXPECT_EQ(OrdersOf<act::add_unit_actor_t>(acts).size(), c.spawned);
        // The count is drawn before it is compared with the living: on floor 1002 the stream moves
        // one step even when nine enemies leave no room. Floor 1003 has no range to draw from, so
        // its state stays as pinned.
        EXPECT_EQ(data::dungeon_instance().get().stream(1),
                  c.drawn ? battle_test::Engine32(0x87985AA5) : battle_test::Engine32(0x12345678));
        pushed_.clear();
        battle::_BTL_Release();
    }
}

// Round 25 is a multiple of neither 10 nor 15, so no spawn adds orders and the list can be
// compared exactly. The alert's level is its remaining turns: 2 becomes 1 without an order, and
// the next upkeep removes the alert.
TEST_F(RoundEndUpkeepTest, AnAlertWithOneTurnLeftEndsAndEmptiesEveryEnemysTrail) {
    battle::system_t& system = Spawning(1001, 25);
    const auto player = AddPlayer(system, kPlayerKind, 7, 5);
    auto enemy = std::make_shared<battle::unit::enemy_unit_t>(
        Args(system, kRace, 2, 3, 0x0100), battle::unit::enemy_creation_t{}, system.ritem);
    system.units[enemy->id()] = enemy;
    battle::unit_log_get(*enemy).trail = {4, 5, 6};
    system.floor_state.alert =
        std::make_shared<const battle::indicator_record_t>(battle::indicator_record_t{2, 0.5f, 0});

    EXPECT_TRUE(Upkeep(system, player).empty()) << "two turns left: it only counts down";
    ASSERT_TRUE(system.floor_state.alert);
    EXPECT_EQ(system.floor_state.alert->level, 1);

    const act::act_list_t acts = Upkeep(system, player);
    EXPECT_FALSE(system.floor_state.alert);
    // The order matters to the indexes below: first the alert's display is switched off, then the
    // line is logged, both with the current actor as their subject.
    ASSERT_EQ(acts.size(), 2u);
    const auto* shown = As<act::show_alert_t>(acts, 0);
    ASSERT_NE(shown, nullptr);
    EXPECT_FALSE(shown->on);
    EXPECT_EQ(shown->unit, player->id());
    EXPECT_EQ(LogTexts(acts), std::vector<std::string>{"The alert ends"});
    EXPECT_EQ(As<act::log_t>(acts, 1)->unit, player->id());
    EXPECT_TRUE(battle::unit_log_get(*enemy).trail.empty());
}

// The silence has one turn left, so a single upkeep ends it. With no current actor, the unit id in
// its orders is 0.
TEST_F(RoundEndUpkeepTest, WithoutACurrentActorTheEndingsHaveNoSubject) {
    battle::system_t& system = Spawning(1001, 25);
    const auto enemy = Npc(system, kEnemyKind, 0x0100, 2, 3);
    system.floor_state.anacoustic =
        std::make_shared<const battle::indicator_record_t>(battle::indicator_record_t{1, 0.0f, 0});
    const act::act_list_t acts = Upkeep(system, nullptr);
    EXPECT_FALSE(system.floor_state.anacoustic);
    ASSERT_GE(acts.size(), 3u);
    const auto* shown = As<act::show_anacoustic_t>(acts, 0);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->unit, 0u);
    const auto* line = As<act::log_t>(acts, 1);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->unit, 0u);
    EXPECT_FALSE(line->wait_for_actors) << "the subject-less form";
    // Then every unit's marks are shown anew, in map order.
    const auto marks = OrdersOf<act::actor_condition_t>(acts);
    ASSERT_EQ(marks.size(), system.units.size());
    EXPECT_EQ(marks[0]->target, enemy->id());
    EXPECT_EQ(marks[0]->unit, 0u);
}

// A reservation with 3 in `third` holds 1 after the first upkeep and is erased by the second, so
// an entry doesn't stay in the map once it has run out.
TEST_F(RoundEndUpkeepTest, ReservationsCountDownOncePerRound) {
    battle::system_t& system = Spawning(1001, 25);
    const auto enemy = Npc(system, kEnemyKind, 0x0100, 2, 3);
    auto record = std::make_unique<data::reserve_t<1>>();
    record->first = static_cast<std::int32_t>(enemy->id());
    record->third = 3;
    // The map takes ownership of the record, so later reads have to go through the store.
    data::dung2_instance().reservations.emplace(1, std::move(record));
    Upkeep(system, enemy);
    ASSERT_EQ(data::dung2_instance().reservations.size(), 1u);
    EXPECT_EQ(data::dung2_instance().reservations.begin()->second->third, 1);
    Upkeep(system, enemy);
    EXPECT_TRUE(data::dung2_instance().reservations.empty());
}

}  // namespace
