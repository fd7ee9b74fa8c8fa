// The floor's clear-out after its last boss: in the resolution's action and
// as orders of the turn logic; while a boss lives only the fallen units'
// reservations run.
#include "battle/system/floor_clearing.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "battle/acts/act_suborders.h"
#include "battle/resolver/effect_resolution.h"
#include "battle/system/system.h"
#include "battle/tests/logic_test_support.h"
#include "battle/units/enemy_unit.h"
#include "data/save/save_record.h"

namespace {

namespace battle = vessik::battle;
namespace act = vessik::battle::act;
namespace logic = vessik::battle::logic;
namespace unit = vessik::battle::unit;
using battle_test::kWideRoom;

// These three stand on the floor's lower layer and differ in the kind of their record: the
// clear-out removes the trap, kind 4, and leaves the stop, kind 2, and the herb, kind 6.
constexpr std::int32_t kTrap = 400;
constexpr std::int32_t kStop = 401;
constexpr std::int32_t kHerb = 402;

// The helpers put units, traps and reservations straight into the battle's containers, without
// running turns, so a test decides exactly what the clear-out finds. The results are then read
// from the same containers and from the orders it issued.
class FloorClearingTest : public battle_test::LogicTest {
protected:
    void SetUp() override {
        LogicTest::SetUp();
        WriteRecords(
            "table btUnit\n"
            "record\nid 10\nkind 1\nsize 1\nbase_stat[0] 50\n"
            "record\nid 300\nkind 1\nsize 1\nbase_stat[0] 20\n"
            "record\nid 400\nkind 4\nsize 1\n"
            "record\nid 401\nkind 2\nsize 1\n"
            "record\nid 402\nkind 6\nsize 1\n");
        // The reservations belong to the saved data and not to the battle, so they would carry
        // over from one test to the next. They are cleared at both ends.
        Map().clear();
    }
    void TearDown() override {
        Map().clear();
        LogicTest::TearDown();
    }
    static vessik::data::reserve_map_t& Map() {
        return vessik::data::dung2_instance().reservations;
    }
    // The key 1 matches the record type reserve_t<1>, and the unit's id goes into its first field.
    // The map owns the record and takes several under one key, which the tests need when they
    // reserve for two units.
    static void Reserve(std::uint32_t unit_id) {
        auto record = std::make_unique<vessik::data::reserve_t<1>>();
        record->first = static_cast<std::int32_t>(unit_id);
        Map().emplace(1, std::move(record));
    }
    static std::vector<std::int32_t> ReservedUnits() {
        std::vector<std::int32_t> ids;
        for (const auto& [kind, record] : Map()) ids.push_back(record->first);
        return ids;
    }
    // Traps go to the lower objects and not to the units, on row 6, away from the rows where the
    // units stand. The id comes from the battle's own counter, so traps and units never share one.
    static std::uint32_t AddTrap(battle::system_t& system, std::int32_t kind, int x) {
        auto object = std::make_shared<unit::lower_t>(
            unit::object_args_t{&system,
                                unit::next_object_id(system.serial_counter),
                                info::find_unitinf(kind),
                                nullptr,
                                {x, 6}});
        system.lowers.add(object);
        return object->id();
    }
    // An enemy made with 0 HP still stands in the units map, as a fallen unit does until something
    // takes it off. The maximum is passed along unchanged when the HP is set.
    static std::shared_ptr<unit::enemy_unit_t> AddEnemy(battle::system_t& system, int x,
                                                        std::uint32_t flags, double hp = 20.0) {
        auto enemy =
            std::make_shared<unit::enemy_unit_t>(Args(system, kEnemyKind, x, 2, flags),
                                                 unit::enemy_creation_t{true, 1, {}}, system.ritem);
        enemy->set_hp(hp, false, enemy->max_hp());
        system.units[enemy->id()] = enemy;
        return enemy;
    }
    static std::vector<std::uint32_t> UnitIds(const battle::system_t& system) {
        std::vector<std::uint32_t> ids;
        for (const auto& [id, object] : system.units) ids.push_back(id);
        return ids;
    }
    // Dropped items and traps share one container, so items are told apart by their record id.
    static std::size_t FloorItems(const battle::system_t& system) {
        std::size_t n = 0;
        for (const auto& [cell, object] : system.lowers)
            if (object->base_record().id() == kHerb) ++n;
        return n;
    }
    // The action carries an empty skill, as the clear-out uses it just to collect suborders,
    // subjects and bystanders.
    static std::shared_ptr<act::action_t> Action(battle::system_t& system,
                                                 const unit::unit_t& user) {
        return std::make_shared<act::action_t>(&system, info::skillinf_t{}, 0, 0,
                                               act::user_t(user, false, false), false);
    }
};

TEST_F(FloorClearingTest, ALivingBossKeepsTheEnemiesAndOnlyTheFallensReservationsRun) {
    battle::system_t& system = FloorAt(kWideRoom, 1001, 3);
    const auto player = AddPlayer(system, kPlayerKind, 1, 1);
    const auto boss = AddEnemy(system, 2, unit::kBossFlag);
    const auto fallen = AddEnemy(system, 3, unit::kOrdinaryEnemyFlag, 0.0);
    const auto other = AddEnemy(system, 4, unit::kOrdinaryEnemyFlag);
    const std::uint32_t trap = AddTrap(system, kTrap, 2);
    // One reservation for the unit that fell and one for a living enemy: with a boss left, the
    // first must run and the second must wait.
    Reserve(fallen->id());
    Reserve(other->id());
    EXPECT_TRUE(logic::boss_remains(system));

    const auto action = Action(system, *player);
    // The list names the units that fell in this action, and their reservations alone are run.
    logic::clear_floor_after_bosses(*action, *player, {fallen->id()});
    EXPECT_EQ(ReservedUnits(), std::vector<std::int32_t>{static_cast<std::int32_t>(other->id())});
    EXPECT_TRUE(action->suborders.empty());
    EXPECT_EQ(UnitIds(system).size(), 4u);
    // The trap stays too while the boss lives.
    EXPECT_EQ(system.lowers.size(), 1u) << trap;

    // The order form keeps them as well, and runs the fallen unit's records.
    Reserve(fallen->id());
    act::act_list_t acts;
    logic::clear_floor_orders(acts, *fallen, player.get(), 0.0);
    EXPECT_TRUE(acts.empty());
    EXPECT_EQ(ReservedUnits(), std::vector<std::int32_t>{static_cast<std::int32_t>(other->id())});
    EXPECT_EQ(UnitIds(system).size(), 4u);
}

TEST_F(FloorClearingTest, TheLastBossFallingClearsEveryEnemyInMapOrderWithTheTraps) {
    battle::system_t& system = FloorAt(kWideRoom, 1001, 3);
    const auto player = AddPlayer(system, kPlayerKind, 1, 1);
    // Below 1 HP but still in the map, so the clear-out has to take this boss away together with
    // the others.
    const auto boss = AddEnemy(system, 2, unit::kBossFlag, 0.5);
    const auto first = AddEnemy(system, 3, unit::kOrdinaryEnemyFlag);
    const auto second = AddEnemy(system, 4, unit::kOrdinaryEnemyFlag);
    const auto third = AddEnemy(system, 5, unit::kOrdinaryEnemyFlag);
    // Built from the same record kind as the enemies. It must stay, so the clear-out cannot go by
    // the kind.
    const auto companion = AddCompanion(system, kEnemyKind, 6, 1, 1);
    // The herb has to fall to the floor when its bearer is removed, which the item count below
    // checks.
    second->carry(unit::enemy_item_of(kHerb));
    const std::uint32_t trap_a = AddTrap(system, kTrap, 1);
    const std::uint32_t stop = AddTrap(system, kStop, 3);
    const std::uint32_t trap_b = AddTrap(system, kTrap, 5);
    Reserve(companion->id());
    Reserve(first->id());
    EXPECT_FALSE(logic::boss_remains(system)) << "a boss below 1 HP does not count";

    const auto action = Action(system, *player);
    // Makes one enemy a target of the action beforehand, to show that an existing record is used
    // again and not doubled.
    action->subjects.emplace_back(*first);
    // Taken before the call, because the removed units can afterwards be found only by comparing
    // the map with this list.
    const std::vector<std::uint32_t> before = UnitIds(system);
    logic::clear_floor_after_bosses(*action, *player, {boss->id()});
    std::vector<std::uint32_t> fell;
    for (const std::uint32_t id : before)
        if (!system.units.contains(id)) fell.push_back(id);

    EXPECT_TRUE(Map().empty()) << "every reservation runs";
    // Three lower objects at the start, less the two traps, plus the dropped herb, make 2.
    EXPECT_EQ(system.lowers.size(), 2u) << "the stop and the dropped herb stay";
    EXPECT_EQ(FloorItems(system), 1u);
    EXPECT_EQ(fell,
              (std::vector<std::uint32_t>{boss->id(), first->id(), second->id(), third->id()}));
    EXPECT_EQ(action->subjects.size(), 1u) << "the target's own record serves";
    EXPECT_EQ(action->subjects[0].home.x0, act::kNoCell);
    // Four enemies fell. One was already a subject, so the other three, the boss among them, are
    // entered as bystanders.
    EXPECT_EQ(action->bystanders.size(), 3u);

    ASSERT_FALSE(action->suborders.empty());
    const auto* erase = dynamic_cast<const act::erase_actors_t*>(action->suborders[0].get());
    ASSERT_NE(erase, nullptr) << "the traps go first";
    // One suborder takes both traps off together, in the order they were added.
    EXPECT_EQ(erase->units, (std::vector<std::uint32_t>{trap_a, trap_b}));
    EXPECT_EQ(erase->object, nullptr);
    EXPECT_FALSE(erase->late);
    EXPECT_EQ(erase->smoke, 0);
    std::vector<std::uint32_t> hidden;
    for (const auto& suborder : action->suborders)
        if (const auto* hide = dynamic_cast<const act::dead_to_hide_like_so*>(suborder.get())) {
            hidden.push_back(hide->unit);
            EXPECT_EQ(hide->kind, kEnemyKind);
            EXPECT_TRUE(hide->with_token);
        }
    // The hiding must follow the order of the map, so that what is shown agrees with the order in
    // which the units were removed.
    EXPECT_EQ(hidden, fell);
    EXPECT_EQ(UnitIds(system), (std::vector<std::uint32_t>{player->id(), companion->id()}));
    (void)stop;
}

TEST_F(FloorClearingTest, TheTurnLogicsFormOrdersEachEnemyOffWithItsKiller) {
    // Runs both ways into the same clear-out: through the resolver with a killer, and directly
    // without one and with a delay.
    for (const bool with_killer : {false, true}) {
        SCOPED_TRACE(with_killer ? "killer" : "no killer");
        battle::system_t& system = FloorAt(kWideRoom, 1001, 3);
        const auto player = AddPlayer(system, kPlayerKind, 1, 1);
        const auto boss = AddEnemy(system, 2, unit::kBossFlag, 0.0);
        const auto first = AddEnemy(system, 3, unit::kOrdinaryEnemyFlag);
        const auto second = AddEnemy(system, 4, unit::kOrdinaryEnemyFlag);
        const std::uint32_t trap = AddTrap(system, kTrap, 1);
        // The boss is off the map before the call, but the local pointer keeps the object alive to
        // be passed on.
        system.units.erase(boss->id());  // the turn logic took the boss off
        Reserve(first->id());

        act::act_list_t acts;
        // The resolver's handling of a boss that fell at a turn end.
        logic::effect_resolver_t resolver;
        if (with_killer)
            resolver.boss_defeated(acts, *boss, player.get());
        else
            logic::clear_floor_orders(acts, *boss, nullptr, 1.5);

        EXPECT_TRUE(Map().empty());
        // One order for the trap and one for each of the two enemies. The boss gets none, as it
        // was already gone.
        ASSERT_EQ(acts.size(), 3u);
        const auto* gone = dynamic_cast<const act::del_unit_actor_t*>(acts[0].get());
        ASSERT_NE(gone, nullptr);
        EXPECT_EQ(gone->target, trap);
        // The trap's order is at index 0, so the enemies start at 1, in map order.
        for (std::size_t i = 1; i < 3; ++i) {
            const auto* hide = dynamic_cast<const act::dead_to_hide_like_t*>(acts[i].get());
            ASSERT_NE(hide, nullptr);
            const std::uint32_t id = i == 1 ? first->id() : second->id();
            EXPECT_EQ(hide->target, id);
            EXPECT_EQ(hide->kind, kEnemyKind);
            EXPECT_EQ(hide->lane, with_killer ? 2 : 1);
            // With a killer the order names the enemy and the killer in its list and leaves the
            // single unit at 0. Without one the list is empty and the enemy stands in the single
            // field, so a reader of the order has to look at both.
            EXPECT_EQ(hide->units, with_killer ? (std::vector<std::uint32_t>{id, player->id()})
                                               : std::vector<std::uint32_t>{});
            EXPECT_EQ(hide->unit, with_killer ? 0u : id);
            // The delay of 1.5 given to the direct call is passed on to each enemy's order, while
            // the resolver's way starts them without delay.
            EXPECT_EQ(hide->delay, with_killer ? 0.0 : 1.5);
        }
        EXPECT_EQ(UnitIds(system), std::vector<std::uint32_t>{player->id()});
    }
}

}  // namespace
