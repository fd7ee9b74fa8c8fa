// The skill resolver's removal of fallen units: the defeat kind each fall
// gets, the bookkeeping of a removal run, and the kind-specific defeat step
// that each unit gets once per action.
#include "battle/resolver/resolver_defeat.h"

#include <gtest/gtest.h>

#include "battle/acts/act_suborders.h"
#include "battle/tests/logic_test_support.h"
#include "battle/units/enemy_unit.h"
#include "battle/units/player_unit.h"
#include "battle/units/valet_unit.h"
#include "data/records/master_tables.h"
#include "data/save/data_store.h"

namespace {

namespace battle = vessik::battle;
namespace act = vessik::battle::act;
namespace logic = vessik::battle::logic;
namespace data = vessik::data;
using battle_test::kWideRoom;

constexpr std::int32_t kSpecialKind = 320;  // btUnit byte 69 bit 6
// Its btPassive row has kind 131. The valet in the last test carries it, so that unit's fall is
// what ends the floor's darkness.
constexpr std::int32_t kDarkKeeper = 0x24000501;

// Each test gets its tables from SetUp but opens its own floor, because the units and the action
// under test belong to one battle system.
class ResolverDefeatTest : public battle_test::LogicTest {
protected:
    void SetUp() override {
        LogicTest::SetUp();
        // Only kind 320 sets flags69, and 0x40 is 1 << 6, the bit that makes an attacker of
        // kSpecialKind force the defeat kind. Kind 300 leaves it unset, so the two attackers used
        // below take different branches.
        WriteRecords(
            "table btUnit\n"
            "record\nid 10\nkind 1\nsize 1\nbase_stat[0] 50\n"
            "record\nid 300\nkind 1\nsize 1\nbase_stat[0] 20\n"
            "record\nid 320\nkind 1\nsize 1\nflags69 0x40\n");
        WriteRecords("table btDifficulty\nrecord\nid 0\nmultiplier[3] 1\nreward_rate 1\n");
        // The ids appear in both btCondition and btPassive: a test fetches the condition row by id
        // to hand it to a unit, while the passive row of the same id carries the kind.
        WriteRecords("table btCondition\nrecord\nid 0x24000100\nrecord\nid 0x24000501\n");
        WriteRecords(
            "table btPassive\nrecord\nid 0x24000100\nkind 134\nrecord\nid 0x24000501\nkind 131\n");
        // The DP-cost skills of the fixture, and the skill whose falls are
        // forced.
        WriteRecords(
            "table btSkill\n"
            "record\nid 0x10000100\nrank 0\n"
            "record\nid 0x10000105\nrank 5\n"
            "record\nid 0x1000010A\nrank 10\n"
            "record\nid 0x1000002B\n");
        std::map<std::uint32_t, std::string> config;
        for (std::uint32_t id : {48u, 49u, 50u, 51u}) config[id] = data_test::Int(1);
        Config(config);
    }
    // Builds an enemy_unit_t directly and enters it in the map under its own id. The map and the
    // caller share ownership, so a test can still read the unit after a removal has erased the map
    // entry.
    std::shared_ptr<battle::unit::enemy_unit_t> Enemy(battle::system_t& system, std::uint32_t flags,
                                                      int x, int y) {
        auto made = std::make_shared<battle::unit::enemy_unit_t>(
            Args(system, kEnemyKind, x, y, flags), battle::unit::enemy_creation_t{}, system.ritem);
        system.units[made->id()] = made;
        return made;
    }
    // Counts the DP displays among an action's suborders; the cast gives null for other suborder
    // types, which add nothing. The tests use the count as the trace of how often an enemy's
    // defeat step ran.
    static std::size_t DpShows(const act::action_t& action) {
        std::size_t count = 0;
        for (const auto& sub : action.suborders)
            count += dynamic_cast<const act::show_dp_t*>(sub.get()) != nullptr ? 1 : 0;
        return count;
    }
};

// The rows fix the precedence of the rules. A zero fall ends the matter even with forcing and a
// kind-2 value set, and a fall without cause gives 6 before forcing is considered. Forcing gives 5
// by three routes: the argument, the attacker's kind or the skill id. A non-zero kind-2 value
// gives 2, whatever its size, as the 7 here shows, and what is left gives 0.
TEST_F(ResolverDefeatTest, EachFallGetsItsDefeatKind) {
    const struct {
        const char* name;
        std::uint32_t fall;
        bool forced;
        bool special_attacker;
        std::int32_t skill;
        std::int32_t kind2;
        bool fell;
        std::int32_t kind;
    } cases[] = {
        {"no fall", 0, true, false, 0x10000100, 1, false, -1},
        {"no cause, even when forced", logic::kFallWithoutCause, true, false, 0x10000100, 0, true,
         6},
        {"forced", 1, true, false, 0x10000100, 0, true, 5},
        {"special attacker", 1, false, true, 0x10000100, 0, true, 5},
        {"forcing skill", 1, false, false, 0x1000002B, 0, true, 5},
        {"kind-2 value", 1, false, false, 0x10000100, 7, true, 2},
        {"ordinary", 1, false, false, 0x10000100, 0, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        battle::system_t& system = FloorAt(kWideRoom, 1001, 3);
        const auto attacker = Npc(system, c.special_attacker ? kSpecialKind : kEnemyKind, 0, 1, 1);
        const auto fallen = Npc(system, kEnemyKind, 0x0100, 3, 1);
        act::action_t action(&system, {}, 0, 0, act::user_t(*attacker, false, false), false);
        // A new context for each case, so that the size of removed counts this case's fall alone.
        logic::defeat_context_t context(system);
        // The kind starts at -1, which no settled fall produces here, so the first row can show
        // that the record was left untouched.
        logic::defeat_record_t d{fallen->id(), c.fall, -1};
        EXPECT_EQ(logic::settle_defeat(context, info::skillinf_by_id(c.skill), action, d, fallen,
                                       attacker.get(), c.forced, c.kind2),
                  c.fell);
        EXPECT_EQ(d.kind, c.kind);
        EXPECT_EQ(system.units.count(fallen->id()), c.fell ? 0u : 1u);
        EXPECT_EQ(context.removed.size(), c.fell ? 1u : 0u);
        // The next case opens another floor, so this one's units are dropped and the battle is
        // released first.
        system.units.clear();
        battle::_BTL_Release();
    }
}

// By id: the unit is looked up in the map, the kind-2 rule does not apply,
// and a record of a unit gone from the map, or no record, changes nothing.
TEST_F(ResolverDefeatTest, SettlingByIdSkipsUnitsNoLongerOnTheMap) {
    battle::system_t& system = FloorAt(kWideRoom, 1001, 3);
    const auto attacker = Npc(system, kEnemyKind, 0, 1, 1);
    const auto fallen = Npc(system, kEnemyKind, 0x0100, 3, 1);
    act::action_t action(&system, {}, 0, 0, act::user_t(*attacker, false, false), false);
    logic::defeat_context_t context(system);
    const auto skill = info::skillinf_by_id(0x10000100);
    // A null record must be accepted and leave the unit in place: the next call still finds it on
    // the map and settles it.
    logic::settle_defeat_by_id(context, skill, system, action, attacker.get(), false, nullptr);
    logic::defeat_record_t d{fallen->id(), 1, -1};
    logic::settle_defeat_by_id(context, skill, system, action, attacker.get(), false, &d);
    EXPECT_EQ(d.kind, 0);
    EXPECT_EQ(system.units.count(fallen->id()), 0u);
    // Had the unit been settled again, this fall would have given kind 6, as in the table above.
    // The -1 that remains shows that the map lookup failed before any rule was applied.
    logic::defeat_record_t again{fallen->id(), logic::kFallWithoutCause, -1};
    logic::settle_defeat_by_id(context, skill, system, action, attacker.get(), false, &again);
    EXPECT_EQ(again.kind, -1) << "no longer on the map";
    EXPECT_EQ(context.removed.size(), 1u);
}

// Two defeat records naming one enemy: listed twice, settled once (one DP
// gain); in a second action it is settled again.
TEST_F(ResolverDefeatTest, AUnitRemovedTwiceGetsItsDefeatStepOncePerAction) {
    battle::system_t& system = FloorAt(kWideRoom, 1001, 3);
    const auto player = AddPlayer(system, kPlayerKind, 1, 1);
    // Held as a pointer to the base type so that the vector built from it below has the same
    // element type as context.removed.
    const std::shared_ptr<battle::unit::unit_t> enemy = Enemy(system, 0x0100, 3, 2);
    act::action_t action(&system, {}, 0, 0, act::user_t(*player, false, false), false);
    logic::defeat_context_t context(system);
    for (int k = 0; k < 2; ++k)
        logic::remove_defeated_unit(context, action, player.get(), enemy, logic::kOrdinaryDefeat);
    // The list does not filter duplicates, so code that walks it has to expect the same unit
    // twice.
    EXPECT_EQ(context.removed, (std::vector{enemy, enemy}));
    EXPECT_EQ(DpShows(action), 1u);
    EXPECT_FALSE(context.companion_fell);
    EXPECT_TRUE(context.boss_ids.empty());

    // The context is reused and already lists the enemy twice, yet the step runs again. The
    // once-only guard therefore goes with the action, not with the removal list.
    act::action_t next(&system, {}, 0, 0, act::user_t(*player, false, false), false);
    logic::remove_defeated_unit(context, next, player.get(), enemy, logic::kOrdinaryDefeat);
    EXPECT_EQ(DpShows(next), 1u);
}

// Three falls share one context and one action, so the notes add up and the order of the calls
// matters to the checks between them.
TEST_F(ResolverDefeatTest, BossesCompanionsAndThePlayerAreNoted) {
    battle::system_t& system = FloorAt(kWideRoom, 1001, 3);
    const auto player = AddPlayer(system, kPlayerKind, 1, 1);
    const std::shared_ptr<battle::unit::unit_t> boss = Enemy(system, 0x0200, 3, 2);
    const auto valet = std::make_shared<battle::unit::valet_unit_t>(
        Args(system, kEnemyKind, 4, 3, 0x0002), battle::unit::valet_extension_t{{3, false}, 7});
    system.units[valet->id()] = valet;
    valet->add_passive(info::conditioninf_by_id(kDarkKeeper), 3);
    // The darkness is set by hand so that there is something to clear. The valet is the one unit
    // given the kind-131 passive, and once it is gone nothing keeps the record alive.
    system.floor_state.darkness = std::make_shared<battle::darkness_record_t>();
    act::action_t action(&system, {}, 0, 0, act::user_t(*player, false, false), false);
    logic::defeat_context_t context(system);

    logic::remove_defeated_unit(context, action, player.get(), boss, logic::kOrdinaryDefeat);
    EXPECT_EQ(context.boss_ids, std::set<std::uint32_t>{boss->id()});

    // This removal has no attacker, so a null one has to be accepted with kCauselessDefeat.
    logic::remove_defeated_unit(context, action, nullptr, valet, logic::kCauselessDefeat);
    EXPECT_TRUE(context.companion_fell);
    EXPECT_FALSE(system.floor_state.darkness) << "the last unit keeping it dark fell";
    // The darkness display must be the last suborder at this point, so another one queued after it
    // would make the cast null. The assertion stops the test before the pointer is read.
    const auto* dark = dynamic_cast<const act::show_dark_so*>(action.suborders.back().get());
    ASSERT_NE(dark, nullptr);
    EXPECT_EQ(dark->level, 0.0f);
    EXPECT_EQ(dark->source, 1);

    // Still -1 after the boss and the valet have fallen, so the change to 3 below comes from the
    // player's fall alone.
    EXPECT_EQ(data::sections().result.get().result, -1);
    logic::remove_defeated_unit(context, action, boss.get(), player, logic::kOrdinaryDefeat);
    EXPECT_EQ(data::sections().result.get().result, 3) << "the player's defeat is recorded";
    // Each removal also erased its unit from the map, while the context keeps all three in its
    // list.
    EXPECT_TRUE(system.units.empty());
    EXPECT_EQ(context.removed.size(), 3u);
}

}  // namespace
