// The holder's drain at the turn end: which attack row of the drain passive
// applies at the holder's count, the damage it deals to the held unit, and
// the drain line the holder pays it with.
#include "battle/logic/hold_drain.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

#include "battle/logic/hp_change.h"
#include "battle/resolver/effect_resolution.h"
#include "battle/resolver/skill_resolver.h"
#include "battle/system/system.h"
#include "battle/tests/logic_test_support.h"
#include "data/records/master_tables.h"

namespace {

namespace battle = vessik::battle;
namespace act = vessik::battle::act;
namespace logic = vessik::battle::logic;
namespace unit = vessik::battle::unit;
using battle_test::kWideRoom;

constexpr std::int32_t kHoldDrain = 0x240001C0;  // passive 74 naming rows 0x7001
// Rows: 0x7000 a restoring row of level 0, then attacks of 6 at level 2
// and of 9 at level 3; 0x7001 two attacks of level 0, 4 then 8; 0x7002 no
// attack at all.
constexpr std::int32_t kRows = 0x7000;
constexpr std::int32_t kTwoAttacks = 0x7001;
constexpr std::int32_t kNoAttack = 0x7002;

class HoldDrainTest : public battle_test::LogicTest {
protected:
    void SetUp() override {
        LogicTest::SetUp();
        WriteRecords("table btDifficulty\nrecord\nid 0\nmultiplier[0] 1\nmultiplier[1] 1\n");
        // param[0] 0x90: byte 32 bits 4 and 7, a fixed amount (`add`,
        // weight[1]) that no defence lowers, at scale (weight[2]) 1.
        WriteRecords(
            "table btSkill\n"
            "record\nid 0x7000\neffect_kind 3\nparam[0] 0x90\nweight[1] 5\nweight[2] 1\n"
            "record\nid 0x7000\neffect_kind 2\nrank 2\nparam[0] 0x90\nweight[1] 6\nweight[2] 1\n"
            "record\nid 0x7000\neffect_kind 2\nrank 3\nparam[0] 0x90\nweight[1] 9\nweight[2] 1\n"
            "record\nid 0x7001\neffect_kind 2\nparam[0] 0x90\nweight[1] 4\nweight[2] 1\n"
            "record\nid 0x7001\neffect_kind 2\nparam[0] 0x90\nweight[1] 8\nweight[2] 1\n"
            "record\nid 0x7002\neffect_kind 3\nparam[0] 0x90\nweight[1] 5\nweight[2] 1\n");
        WriteRecords("table btCondition\nrecord\nid 0x240001C0\n");
        WriteRecords("table btPassive\nrecord\nid 0x240001C0\nkind 74\nparam[0] 0x7001\n");
        WriteRecords(
            "table btUnit\n"
            "record\nid 10\nkind 1\nsize 1\nbase_stat[0] 50\n"
            "record\nid 300\nkind 1\nsize 1\nbase_stat[0] 20\n");
        Texts(R"({"2": {"151": "<unit> is drained <num>"}})");
    }
};

TEST_F(HoldDrainTest, TheFirstAttackRowWithinTheLevelGivesTheDamageOnTheHeldUnit) {
    const struct {
        const char* name;
        std::int32_t rows;
        std::int32_t level;
        std::optional<double> amount;
    } cases[] = {
        {"below the first attack's level nothing applies", kRows, 1, std::nullopt},
        {"a restoring row of a low level is passed over", kRows, 2, 6.0},
        {"the first attack within the level, not the strongest", kRows, 5, 6.0},
        {"rows of one level go in table order", kTwoAttacks, 0, 4.0},
        {"no attack row", kNoAttack, 9, std::nullopt},
        {"no row at all", 0x7003, 9, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        battle::system_t& system = FloorAt(kWideRoom, 1001, 3);
        const auto holder = Npc(system, kEnemyKind, 0x0200, 2, 2);
        const auto held = Npc(system, kEnemyKind, 0x01, 3, 2, 15.0);
        unit::unit_t::hold(*holder, *held);
        EXPECT_EQ(logic::hold_drain_amount(*held, c.rows, c.level), c.amount);
        EXPECT_EQ(held->hp(), 15.0) << "the amount is charged by the caller";
        EXPECT_EQ(holder->hp(), 20.0);
    }
}

TEST_F(HoldDrainTest, OnlyAHeldLivingUnitIsDrained) {
    battle::system_t& system = FloorAt(kWideRoom, 1001, 3);
    const auto holder = Npc(system, kEnemyKind, 0x0200, 2, 2);
    const auto held = Npc(system, kEnemyKind, 0x01, 3, 2);
    EXPECT_EQ(logic::hold_drain_amount(*held, kTwoAttacks, 0), std::nullopt) << "not held";
    unit::unit_t::hold(*holder, *held);
    EXPECT_EQ(logic::hold_drain_amount(*holder, kTwoAttacks, 0), std::nullopt)
        << "the holder itself is held by nobody";
    held->raw_hp = 0.5;
    EXPECT_EQ(logic::hold_drain_amount(*held, kTwoAttacks, 0), std::nullopt) << "below 1 HP";
}

// The resolver the start-up registers answers the turn end's collection:
// the holder of passive 74 pays the 4 of the first attack row on its drain
// line, and the held unit keeps its HP.
TEST_F(HoldDrainTest, TheHolderPaysTheDrainAtItsTurnEnd) {
    logic::effect_resolver_t resolver;
    battle::set_skill_resolver(&resolver);
    const std::shared_ptr<void> unset(nullptr, [](void*) { battle::set_skill_resolver(nullptr); });
    battle::system_t& system = FloorAt(kWideRoom, 1001, 3);
    const auto holder = Npc(system, kEnemyKind, 0x0200, 2, 2);
    const auto held = Npc(system, kEnemyKind, 0x01, 3, 2);
    holder->add_passive(info::conditioninf_by_id(kHoldDrain), 5);
    unit::unit_t::hold(*holder, *held);
    logic::hp_change_t record;
    act::act_list_t acts;
    logic::collect_hp_changes(*holder, acts, nullptr, record, 0, logic::kHpFromAll, false);
    EXPECT_EQ(record.amounts, std::vector<std::int32_t>{-4});
    EXPECT_EQ(held->hp(), 20.0);

    logic::apply_hp_change(acts, *holder, record, nullptr);
    EXPECT_EQ(holder->hp(), 16.0);
}

}  // namespace
