// The unit-map snapshot and the moved-unit comparison, the reaction aim's
// cases that need no range, and the pick-up under the player.
#include "battle/logic/turn_services.h"

#include <gtest/gtest.h>

#include "battle/ai/range_table.h"
#include "battle/driver/battle_main.h"
#include "battle/system/system.h"
#include "battle/tests/logic_test_support.h"
#include "battle/tests/range_test_support.h"
#include "battle/units/floor_items.h"
#include "battle/units/player_unit.h"
#include "data/records/master_tables.h"
#include "data/save/data_store.h"

namespace {

namespace battle = vessik::battle;
namespace act = vessik::battle::act;
namespace logic = vessik::battle::logic;
using battle_test::kWideRoom;

constexpr std::int32_t kSelfSkill = 0x10000300;   // byte 0x54 bit 0x10
constexpr std::int32_t kStrikeBack = 0x10000301;  // hits opponents
constexpr std::int32_t kHerb = 0x21000100;        // a stackable item
constexpr std::int32_t kSword = 0x21000200;       // equipment

// Only the records that the cases need are written here; the floor, the units and the order-list
// helpers come from the base fixture. Each test builds its own floor, so none depends on units
// left by another.
class TurnServicesTest : public battle_test::LogicTest {
protected:
    void SetUp() override {
        LogicTest::SetUp();
        // Record 302 repeats record 300 except for flags70 2, and that one field is what makes it
        // the inert object of the reaction cases. The last two records back the herb and the
        // sword.
        WriteRecords(
            "table btUnit\n"
            "record\nid 10\nkind 1\nsize 1\nbase_stat[0] 50\n"
            "record\nid 300\nkind 1\nsize 1\nbase_stat[0] 20\n"
            "record\nid 302\nkind 1\nsize 1\nbase_stat[0] 20\nflags70 2\n"
            "record\nid 0x21000100\nkind 6\nsize 1\n"
            "record\nid 0x21000200\nkind 7\nsize 1\n");
        WriteRecords(
            "table btSkill\nrecord\nid 0x10000300\nflag_bytes[8] 0x10\n"
            "record\nid 0x10000301\nflag_bytes[8] 0x20\n");
        Texts(R"({"2": {"9": "Took <item>", "109": "Left <item>"}})");
    }

    // The area is half-open, so a unit of size 1 moved to (3, 3) covers {3, 3, 4, 4}. The
    // direction is handed back unchanged, which keeps a move from also being a turn.
    static void Move(battle::unit::unit_t& unit, int x, int y) {
        unit.place({x, y, x + unit.size(), y + unit.size()}, unit.direction());
    }
    static vessik::stratum::grid_no Cell(int x, int y) {
        return vessik::stratum::grid_index({x, y});
    }
};

TEST_F(TurnServicesTest, AFreshSnapshotFillsWhateverTheChangeCounter) {
    battle::system_t& system = FloorAt(kWideRoom, 1001, 3);
    const auto a = Npc(system, kEnemyKind, 0x0100, 2, 2);
    const auto b = Npc(system, kEnemyKind, 0x0100, 4, 2);
    // A snapshot that took a counter of 0 to mean that nothing had changed would come back empty
    // here. The two entries asserted below show that the first filling does not depend on the
    // counter.
    system.unit_map_changes = 0;
    logic::unit_snapshot_t snapshot = logic::snapshot_units(system);
    ASSERT_EQ(snapshot.entries.size(), 2u);
    Move(*a, 3, 3);
    const logic::moved_units_t moved = logic::moved_units(snapshot, system);
    ASSERT_EQ(moved.moved.size(), 1u);
    // The result maps the unit to the cell it left, not to the one it reached, so a caller that
    // needs the new cell has to ask the unit itself.
    EXPECT_EQ(moved.moved.begin()->first, a);
    EXPECT_EQ(moved.moved.begin()->second, Cell(2, 2)) << "the previous cell";
    EXPECT_FALSE(moved.added);
    // The entry took the new cell: the next comparison is quiet.
    EXPECT_TRUE(logic::moved_units(snapshot, system).moved.empty());
    (void)b;
}

TEST_F(TurnServicesTest, AMoveAndReturnIsNotReported) {
    battle::system_t& system = FloorAt(kWideRoom, 1001, 3);
    const auto a = Npc(system, kEnemyKind, 0x0100, 2, 2);
    logic::unit_snapshot_t snapshot = logic::snapshot_units(system);
    Move(*a, 3, 2);
    // The comparison looks at cells and not at the number of moves: (2, 2) to (3, 2) and back ends
    // on the stored cell, so there is nothing to report.
    Move(*a, 2, 2);
    EXPECT_TRUE(logic::moved_units(snapshot, system).moved.empty());
}

TEST_F(TurnServicesTest, CreatedUnitsCountAsAddedOnlyWhileAlive) {
    battle::system_t& system = FloorAt(kWideRoom, 1001, 3);
    const auto old = Npc(system, kEnemyKind, 0x0100, 1, 1);
    system.added_units.push_back(old);  // made before the snapshot: forgotten
    logic::unit_snapshot_t snapshot = logic::snapshot_units(system);
    // Taking the snapshot empties the list of created units, so whatever stands in it later was
    // made after the snapshot.
    EXPECT_TRUE(system.added_units.empty());

    const auto killed = Npc(system, kEnemyKind, 0x0100, 5, 5);
    system.added_units.push_back(killed);
    // The unit dies between its creation and the comparison. It is in the list of created units,
    // yet it must neither appear as moved nor set the added flag.
    killed->raw_hp = 0.0;
    logic::moved_units_t moved = logic::moved_units(snapshot, system);
    EXPECT_TRUE(moved.moved.empty());
    EXPECT_FALSE(moved.added);

    const auto made = Npc(system, kEnemyKind, 0x0100, 6, 4);
    system.added_units.push_back(made);
    // The killed unit still has no hit points, so the single entry expected here can only be the
    // living one at (6, 4). A new unit has no earlier cell, which is why its current cell is given
    // instead.
    moved = logic::moved_units(snapshot, system);
    ASSERT_EQ(moved.moved.size(), 1u);
    EXPECT_EQ(moved.moved.begin()->second, Cell(6, 4)) << "its current cell";
    EXPECT_TRUE(moved.added);
    EXPECT_TRUE(system.added_units.empty());
}

TEST_F(TurnServicesTest, ARefreshKeepsTheCellsWhileTheCounterStands) {
    battle::system_t& system = FloorAt(kWideRoom, 1001, 3);
    const auto a = Npc(system, kEnemyKind, 0x0100, 2, 2);
    logic::unit_snapshot_t snapshot = logic::snapshot_units(system);
    Move(*a, 3, 2);
    // Refreshing compares this counter with the stamp kept in the snapshot and leaves the entries
    // alone when they agree. Making them equal by hand hides the move from (2, 2) to (3, 2) from
    // the refresh, but not from the comparison of cells.
    system.unit_map_changes = *snapshot.stamp;  // the counter missed the move
    logic::refresh_unit_snapshot(snapshot, system);
    EXPECT_EQ(logic::moved_units(snapshot, system).moved.size(), 1u)
        << "the old cell stayed, so the move is still seen";
    // This time the counter is left as the move made it, so it differs from the stamp. The refresh
    // stores (4, 2) itself, and the comparison after it finds no difference.
    Move(*a, 4, 2);
    logic::refresh_unit_snapshot(snapshot, system);
    EXPECT_TRUE(logic::moved_units(snapshot, system).moved.empty()) << "taken again";
}

TEST_F(TurnServicesTest, ReactionAimWithoutARange) {
    battle::system_t& system = FloorAt(kWideRoom, 1001, 3);
    const auto user = Npc(system, kEnemyKind, 0x0100, 2, 2);
    const auto inert = Npc(system, 302, 0x0100, 4, 2);
    // The extra last argument is what sets this unit apart as the dead one; the other two are made
    // without it.
    const auto dead = Npc(system, kEnemyKind, 0x0100, 3, 2, 0.5);
    const info::skillinf_t self = info::skillinf_by_id(kSelfSkill);
    // The last two rows differ only in the forced flag, so they show that forcing lifts the bar on
    // inert objects. The dead user is forced as well and still gets no aim, so forcing does not
    // lift that one.
    const struct {
        const char* name;
        const battle::unit::unit_t* user;
        const battle::unit::unit_t* target;
        info::skillinf_t skill;
        bool forced;
        bool aimed;
    } cases[] = {
        {"a self skill on its user needs no facing", user.get(), user.get(), self, false, true},
        {"no skill", user.get(), user.get(), {}, false, false},
        {"a dead target", user.get(), dead.get(), self, false, false},
        {"a dead user", dead.get(), dead.get(), self, true, false},
        {"an inert object cannot strike back", inert.get(), inert.get(), self, false, false},
        {"unless forced", inert.get(), inert.get(), self, true, true},
    };
    for (const auto& c : cases) {
        const logic::reaction_aim_t aim =
            logic::aim_reaction(*c.user, *c.target, c.skill, c.forced);
        EXPECT_EQ(static_cast<bool>(aim.skill), c.aimed) << c.name;
        // The facing is filled in on failure too: a refused aim reports the user's present
        // direction, not a default.
        EXPECT_EQ(aim.facing, c.user->direction()) << c.name;
    }
}

// A computer unit that sees nothing.
class blind_unit_t final : public battle_test::npc_double_t<battle::unit::npc_unit_t> {
public:
    using npc_double_t::npc_double_t;
    // With a radius of 0 the unit may still strike at what lies straight ahead, but the aim does
    // not try other facings for it.
    battle::unit::sight_t sight_radius() const override { return {0, true}; }
};

TEST_F(TurnServicesTest, ReactionAimTurnsUpToThreeStepsEachWayUnlessBlind) {
    // The basic attack without a skill reaches the one cell ahead.
    logic::set_range_table_for_testing(battle_test::RangeTableOf(R"({
      "570425585": {"1": [0, [0, -1], [1, -1]]}
    })"));
    battle::system_t& system = FloorAt(kWideRoom, 1001, 3);
    const info::skillinf_t skill = info::skillinf_by_id(kStrikeBack);
    auto args = Args(system, kEnemyKind, 4, 3, 0x0100, /*facing=*/0);
    const auto blind = std::make_shared<blind_unit_t>(args);
    // Facings count eighths of a turn clockwise from north. From (4, 3) the target at (5, 3) needs
    // facing 2, the one at (3, 3) facing 6 and the one at (5, 4) facing 3. The one at (4, 4) would
    // need facing 4, four steps away, so no skill is returned and the facing stays 0.
    const struct {
        const char* name;
        int x, y;
        bool blind;
        bool aimed;
        std::int32_t facing;
    } cases[] = {
        {"ahead", 4, 2, false, true, 0},
        {"ahead, blind", 4, 2, true, true, 0},
        {"a right turn", 5, 3, false, true, 2},
        {"a left turn before three right", 3, 3, false, true, 6},
        {"behind right", 5, 4, false, true, 3},
        {"a blind user does not turn", 5, 3, true, false, 0},
        {"right behind: never turned about", 4, 4, false, false, 0},
    };
    for (const auto& c : cases) {
        const auto user = Npc(system, kEnemyKind, 0x0100, 4, 3);
        // The expected facings are all counted from north, so the user has to start there.
        user->place(user->area(), 0);
        const auto target = AddPlayer(system, kPlayerKind, c.x, c.y);
        blind->place(user->area(), 0);
        const battle::unit::unit_t& aiming =
            c.blind ? static_cast<const battle::unit::unit_t&>(*blind) : *user;
        const logic::reaction_aim_t aim = logic::aim_reaction(aiming, *target, skill, false);
        EXPECT_EQ(static_cast<bool>(aim.skill), c.aimed) << c.name;
        EXPECT_EQ(aim.facing, c.facing) << c.name;
        // Both units leave the floor before the next row, or an earlier target would still stand
        // beside the new one.
        system.units.erase(user->id());
        system.units.erase(target->id());
    }
    // The table set for the test is shared state outside the fixture. The loop uses only EXPECT
    // checks, so a failed row still reaches this release.
    logic::release_range_table();
}

TEST_F(TurnServicesTest, AnItemTakenShowsPopRemovalSoundAndLine) {
    battle::system_t& system = FloorAt(kWideRoom, 1001, 3);
    const auto player = AddPlayer(system, kPlayerKind, 3, 3);
    // The moving pick-up takes items only while the battle has its driver.
    const auto driver = battle::make_battle_main(system);
    // The bag belongs to the shared save data, not to the floor. It is emptied first because one
    // leftover item would already reach the limit of 1 and keep the herb out.
    auto& bag = vessik::data::sections().items.get();
    bag.items.clear();
    bag.limit = 1;
    // The herb fits; the sword finds the bag full and stays.
    vessik::data::item_t herb;
    herb.id = kHerb;
    herb.master = info::find_unitinf(kHerb).bytes();
    herb.count_or_owner = 1;
    vessik::data::item_t sword;
    sword.id = kSword;
    sword.master = info::find_unitinf(kSword).bytes();
    sword.flags = vessik::data::kItemEquipment;
    const auto placed_herb =
        battle::add_item(system, info::find_unitinf(kHerb), {3, 3}, battle::kInitialItem, herb, {});
    const auto placed_sword = battle::add_item(system, info::find_unitinf(kSword), {3, 3},
                                               battle::kInitialItem, sword, {});
    ASSERT_TRUE(placed_herb.object && placed_sword.object);

    act::act_list_t acts;
    EXPECT_TRUE(logic::pick_up_under_player(acts, *player));
    // The herb gives the first four orders, namely pop, removal, sound and its line. The sword
    // gives only the line saying it was left.
    ASSERT_EQ(acts.size(), 5u);
    const auto* pop = As<act::pop_item_t>(acts, 0);
    ASSERT_NE(pop, nullptr);
    EXPECT_EQ(pop->kind, kHerb);
    EXPECT_EQ(pop->cell, (vessik::stratum::point_t{3, 3}));
    EXPECT_TRUE(pop->style_2);
    EXPECT_EQ(pop->unit, 0u);
    const auto* gone = As<act::del_unit_actor_t>(acts, 1);
    ASSERT_NE(gone, nullptr);
    // The removal order names the player as the acting unit and the floor object as the target;
    // swapping the two would remove the player.
    EXPECT_EQ(gone->unit, player->id());
    EXPECT_EQ(gone->target, placed_herb.object->id());
    const auto* sound = As<act::se_speak_t>(acts, 2);
    ASSERT_NE(sound, nullptr);
    EXPECT_STREQ(sound->sound.c_str(), "sb050");
    // Searching backwards from position 0 can match only at the start, so this tests the prefix
    // and leaves the inserted item name open.
    EXPECT_EQ(TextOf(acts, 3).rfind("Took", 0), 0u) << TextOf(acts, 3);
    EXPECT_EQ(TextOf(acts, 4).rfind("Left", 0), 0u) << TextOf(acts, 4);
    ASSERT_EQ(bag.items.size(), 1u);
    EXPECT_EQ(bag.items[0].id, kHerb);
    EXPECT_EQ(system.lowers.size(), 1u) << "only the sword lies there still";
}

}  // namespace
