// Two things a use settles before its actions show: the forced reach of a
// use with a forcing object, on the target record and the use's global
// state, and the battle's pending discard, which the first use that goes
// on to act takes over into its act order.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "battle/acts/act_action.h"
#include "battle/acts/act_suborders.h"
#include "battle/ai/range_table.h"
#include "battle/resolver/effect_resolution.h"
#include "battle/resolver/use_context.h"
#include "battle/system/system.h"
#include "battle/tests/act_lines_test_support.h"
#include "battle/tests/action_test_support.h"
#include "battle/tests/logic_test_support.h"
#include "battle/tests/resolution_test_support.h"
#include "data/records/master_tables.h"

namespace {

namespace battle = vessik::battle;
namespace logic = vessik::battle::logic;

constexpr std::uint32_t kEnemy = 0x100;
constexpr std::int32_t kNeighbours = 0x10000A00;  // any of the eight neighbours
constexpr std::int32_t kAreaUse = 0x10000A01;     // target range F6: an area use
constexpr std::int32_t kAttack = 0x10000A02;      // the neighbours, byte 84 bit 7

const std::vector<std::string> kRoom = {"#######", "#11111#", "#11111#", "#11111#", "#######"};

class ForcingAndDiscardTest : public battle_test::LogicTest {
protected:
    void SetUp() override {
        LogicTest::SetUp();
        WriteRecords(
            "table btUnit\n"
            "record\nid 10\nkind 1\nsize 1\nbase_stat[0] 50\n"
            "record\nid 300\nkind 1\nsize 1\nbase_stat[0] 20\n");
        WriteRecords(
            "table btSkill\n"
            "record\nid 0x10000A00\narea_range_id 0x22000404\nflag_bytes[8] 0x30\n"
            "record\nid 0x10000A01\narea_range_id 0x220000F0\ntarget_range_id 0x220000F6\n"
            "flag_bytes[8] 0x20\n"
            "record\nid 0x10000A02\narea_range_id 0x22000404\nflag_bytes[8] 0xB0\n");
        info::unload_master_tables();
        battle_test::UseNeighbourRanges();
    }
    void TearDown() override {
        logic::release_range_table();
        LogicTest::TearDown();
    }
};

// A forcing object that is on reaches every target at once, by force; one
// that is switched off lets the actions hit, then marks each target that an
// action took along (its row's condition mask admits it). Either way the
// actions are applied, and the use counts as an attempt (global state 1)
// once a target was taken along.
TEST_F(ForcingAndDiscardTest, AForcingObjectReachesItsTargetsByForce) {
    enum class forcing { none, on, switched_off };
    const struct {
        const char* name;
        forcing object;
        std::uint8_t mask;
        std::int32_t hit, level;
        bool forced;
        const char* applied;
    } cases[] = {
        {"no forcing object", forcing::none, 0, 2, 2, false, "at 2"},
        {"forcing on", forcing::on, 0, 1, 1, true, "at 1"},
        {"forcing on, no action admits the target", forcing::on, battle_test::kPartyOnly, 1, 0,
         true, nullptr},
        {"forcing switched off", forcing::switched_off, 0, 1, 1, true, "at 2"},
        {"forcing switched off, no action admits the target", forcing::switched_off,
         battle_test::kPartyOnly, 0, 0, false, nullptr},
    };
    for (const auto& c : cases) {
        battle::system_t& system = Floor(kRoom);
        const auto user = Npc(system, kEnemyKind, kEnemy, 1, 1);
        const auto foe = Npc(system, kEnemyKind, kEnemy, 2, 1);
        battle_test::resolve_use_t use(kNeighbours, user);
        if (c.object != forcing::none) use.context.keep_a = std::make_shared<int>(1);
        use.context.caller_flag = c.object == forcing::switched_off;
        logic::resolution_t resolution(use.request);
        ASSERT_TRUE(resolution.begin());
        ASSERT_TRUE(resolution.choose_targets());
        resolution.make_participants();
        battle_test::journal_t journal;
        const battle_test::effect_row_t row(30, c.mask);
        resolution.actions.push_back(std::make_unique<battle_test::recording_action_t>(
            "a", journal, row.record(), *resolution.user_participant));
        resolution.run_targets();
        const battle::act::subject_t& subject = resolution.act->subjects.at(0);
        EXPECT_EQ(subject.hit_result, c.hit) << c.name;
        EXPECT_EQ(subject.screened, c.forced) << c.name;
        EXPECT_EQ(resolution.act->hit_level, c.level) << c.name;
        if (c.applied == nullptr) {
            EXPECT_TRUE(journal.empty()) << c.name;
        } else {
            ASSERT_EQ(journal.size(), 1u) << c.name;
            EXPECT_EQ(journal[0], "a apply " + std::to_string(foe->id()) + " " + c.applied)
                << c.name;
        }
        pushed_.clear();
        resolution.actions.clear();
        battle::_BTL_Release();
    }
}

// The forcing object's reach shows in the act order the use appends.
TEST_F(ForcingAndDiscardTest, AForcedUseAppendsItsTargetReachedByForce) {
    battle::system_t& system = Floor(kRoom);
    const auto user = Npc(system, kEnemyKind, kEnemy, 1, 1);
    Npc(system, kEnemyKind, kEnemy, 2, 1);
    battle_test::resolve_use_t use(kNeighbours, user);
    use.context.keep_a = std::make_shared<int>(1);
    EXPECT_EQ(logic::resolution_t(use.request).run(), 1);
    ASSERT_EQ(use.acts.size(), 1u);
    ASSERT_EQ(use.slot->subjects.size(), 1u);
    EXPECT_EQ(use.slot->subjects[0].hit_result, 1);
    EXPECT_TRUE(use.slot->subjects[0].screened);
}

// The pending object goes to the first use that acts: a discard sub-order
// that lets it go at the release of an attack skill's blow (timing 2) or
// at the end of any other skill's hit (timing 3). A use that finds nothing
// to act on leaves it with the battle.
TEST_F(ForcingAndDiscardTest, AUseThatActsTakesOverThePendingDiscard) {
    const struct {
        const char* name;
        std::int32_t skill;
        bool target;
        std::int32_t timing;  // -1: the battle keeps the object
    } cases[] = {
        {"no target, not an area use", kNeighbours, false, -1},
        {"a target", kNeighbours, true, 3},
        {"an area use without a target", kAreaUse, false, 3},
        {"an attack skill's target", kAttack, true, 2},
    };
    for (const auto& c : cases) {
        battle::system_t& system = Floor(kRoom);
        const auto user = Npc(system, kEnemyKind, kEnemy, 1, 1);
        if (c.target) Npc(system, kEnemyKind, kEnemy, 2, 1);
        const auto pending = std::make_shared<int>(7);
        system.pending_discard = pending;
        battle_test::resolve_use_t use(c.skill, user);
        logic::resolution_t resolution(use.request);
        ASSERT_TRUE(resolution.begin());
        EXPECT_EQ(resolution.choose_targets(), c.timing >= 0) << c.name;
        std::vector<const battle::act::discard_object_t<0>*> discards;
        for (const auto& order : resolution.act->suborders)
            if (const auto* d = dynamic_cast<const battle::act::discard_object_t<0>*>(order.get()))
                discards.push_back(d);
        if (c.timing < 0) {
            EXPECT_EQ(system.pending_discard, pending) << c.name;
            EXPECT_TRUE(discards.empty()) << c.name;
        } else {
            EXPECT_FALSE(system.pending_discard) << c.name;
            ASSERT_EQ(discards.size(), 1u) << c.name;
            EXPECT_EQ(discards[0]->timing, c.timing) << c.name;
            EXPECT_EQ(discards[0]->object, pending) << c.name;
        }
        pushed_.clear();
        battle::_BTL_Release();
    }
}

// The whole use carries the discard into the act list, and only once.
TEST_F(ForcingAndDiscardTest, ThePendingDiscardReachesTheActListOnce) {
    battle::system_t& system = Floor(kRoom);
    const auto user = Npc(system, kEnemyKind, kEnemy, 1, 1);
    Npc(system, kEnemyKind, kEnemy, 2, 1);
    system.pending_discard = std::make_shared<int>(7);
    const auto count_discards = [](const battle::act::action_t& act) {
        return battle_test::SubOrdersOf<battle::act::discard_object_t<0>>(act).size();
    };
    battle_test::resolve_use_t first(kNeighbours, user);
    ASSERT_EQ(logic::resolution_t(first.request).run(), 1);
    battle_test::resolve_use_t second(kNeighbours, user);
    ASSERT_EQ(logic::resolution_t(second.request).run(), 1);
    EXPECT_EQ(count_discards(*first.slot), 1u);
    EXPECT_EQ(count_discards(*second.slot), 0u);
}

}  // namespace
