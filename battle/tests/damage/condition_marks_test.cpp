// The marks conditions leave on computer units' controllers: a companion's
// shortened conditions, the counter 0x24000012 starts on its giver, and
// what 0x24000008 and 0x24000009 do to a unit that newly takes them.
#include "battle/damage/condition_marks.h"

#include <gtest/gtest.h>

#include <memory>

#include "battle/damage/condition_adding.h"
#include "battle/tests/condition_test_support.h"
#include "battle/units/unit_ai.h"
#include "battle/units/valet_unit.h"
#include "data/records/master_tables.h"

namespace {

namespace battle = vessik::battle;
namespace logic = vessik::battle::logic;
using row_t = battle_test::condition_row_t;
using use_t = battle_test::condition_use_t<>;
constexpr float kNan = battle_test::kNoChance;

constexpr std::int32_t kDoubled = 0x24000008;  // {3, 3}
constexpr std::int32_t kSide = 0x24000009;     // {3, 3}
constexpr std::int32_t kCounter = 0x24000012;  // {3, 3}
constexpr std::int32_t kEndless = 0x24000401;  // {0x7FFF, 0x7FFF}
constexpr std::int32_t kValetKind = 310;

class ConditionMarksTest : public battle_test::ConditionTest {
protected:
    void SetUp() override {
        ConditionTest::SetUp();
        WriteRecords(
            "table btCondition\n"
            "record\nid 0x24000008\nduration_min[0] 3\nduration_max[0] 3\n"
            "record\nid 0x24000009\nduration_min[0] 3\nduration_max[0] 3\n"
            "record\nid 0x24000012\nduration_min[0] 3\nduration_max[0] 3\n"
            "record\nid 0x24000401\nduration_min[0] 0x7FFF\nduration_max[0] 0x7FFF\n");
        WriteRecords(
            "table btPassive\n"
            "record\nid 0x24000008\nkind 210\nrecord\nid 0x24000009\nkind 210\n"
            "record\nid 0x24000012\nkind 210\nrecord\nid 0x24000401\nkind 210\n");
        WriteRecords(
            "table btUnit\n"
            "record\nid 10\nkind 1\nsize 1\nbase_stat[0] 50\n"
            "record\nid 300\nkind 1\nsize 1\nbase_stat[0] 20\n"
            "record\nid 310\nkind 1\nsize 1\nbase_stat[0] 20\n");
        Open();
    }

    std::shared_ptr<battle::unit::valet_unit_t> Valet(int x, int y) {
        auto valet = std::make_shared<battle::unit::valet_unit_t>(
            Args(*system_, kValetKind, x, y, 0x0002),
            battle::unit::valet_extension_t{{3, false}, 7});
        system_->units[valet->id()] = valet;
        return valet;
    }

    static double TurnsOf(const battle::unit::unit_t& unit, std::int32_t id) {
        if (const auto* table = unit.conditions())
            for (const auto& [kind, entry] : *table)
                if (entry.id == id) return entry.remaining;
        return -1.0;
    }
};

// 0x24000008 lasts twice its 3 turns off the party; a companion whose
// controller has the shortened flag takes one turn less after that. An
// endless condition stays endless, and an enemy's flag shortens nothing.
TEST_F(ConditionMarksTest, AShortenedCompanionTakesOneTurnLess) {
    const struct {
        const char* name;
        bool valet;
        bool shortened;
        std::int32_t condition;
        double turns;
    } cases[] = {
        {"companion, shortened", true, true, kDoubled, 5.0},
        {"companion, not shortened", true, false, kDoubled, 6.0},
        {"companion, shortened, endless", true, true, kEndless, 2147483647.0},
        {"enemy with the flag", false, true, kDoubled, 6.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::shared_ptr<battle::unit::unit_t> victim;
        if (c.valet)
            victim = Valet(2, 2);
        else
            victim = Unit(0, 2, 2);
        battle::unit_ai_get(*victim).shortened_conditions = c.shortened;
        const logic::condition_gain_t gain = logic::unit_gain_condition(
            *victim, nullptr, info::conditioninf_by_id(c.condition), 0, logic::kTurnsFromRecord, 0);
        EXPECT_TRUE(gain.added);
        EXPECT_EQ(TurnsOf(*victim, c.condition), c.turns);
        system_->units.erase(victim->id());
    }
}

// The counter 0x24000012 starts on a computer user that gives it (btConfig
// integer 179 absent: 12 turns).
TEST_F(ConditionMarksTest, GivingTheCounterConditionStartsTheGiversCounter) {
    const auto user = Unit(0, 2, 2);
    const auto victim = Unit(0, 3, 2);
    use_t use(*system_, user, victim, row_t(4, kCounter, kNan, kNan));
    ASSERT_TRUE(use.action.apply(use.subject(), use.target));
    EXPECT_EQ(battle::unit_ai_get(*user).condition_counter, 12);
    EXPECT_EQ(battle::unit_ai_get(*victim).condition_counter, 0);
}

// A computer unit that newly takes 0x24000008 has its controller's value
// cleared; one that held it already keeps it. 0x24000009 raises the flag
// only when the user stands on the victim's side (two enemies: side 2; a
// companion: side 1).
TEST_F(ConditionMarksTest, ANewlyTakenConditionMarksTheTakersController) {
    const struct {
        const char* name;
        std::int32_t condition;
        std::uint32_t user_flags;
        bool held_before;
        std::int32_t value;
        bool flag;
    } cases[] = {
        {"0x24000008 newly taken", kDoubled, 0, false, 0, false},
        {"0x24000008 held before", kDoubled, 0, true, 5, false},
        {"0x24000009 from its own side", kSide, 0, false, 5, true},
        {"0x24000009 from a companion", kSide, 0x02, false, 5, false},
        {"0x24000009 held before", kSide, 0, true, 5, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto user = Unit(c.user_flags, 2, 2);
        const auto victim = Unit(0, 3, 2);
        if (c.held_before) Give(*victim, c.condition);
        logic::ai_t& controller = battle::unit_ai_get(*victim);
        controller.condition_value = 5;
        use_t use(*system_, user, victim, row_t(4, c.condition, kNan, kNan));
        use.action.apply(use.subject(), use.target);
        EXPECT_GT(TurnsOf(*victim, c.condition), 0.0);
        EXPECT_EQ(controller.condition_value, c.value);
        EXPECT_EQ(controller.condition_flag, c.flag);
        system_->units.clear();
    }
}

}  // namespace
