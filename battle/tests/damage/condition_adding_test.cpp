// Condition adding: durations, resistances and their lowering, reflection
// with its one no-effect line per unit and cell, the doubled and turned
// conditions, and the wear condition. Draws are pinned by their streams'
// states; the expected outcomes were worked out by hand from the xorshift
// steps (13, 17, 5) of the dungeon record's streams.
#include "battle/damage/condition_adding.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <limits>

#include "battle/acts/act_action.h"
#include "battle/acts/act_suborders.h"
#include "battle/damage/condition_actions.h"
#include "battle/resolver/logic_target_record.h"
#include "battle/resolver/use_context.h"
#include "battle/tests/act_lines_test_support.h"
#include "battle/tests/condition_test_support.h"
#include "battle/tests/logic_test_support.h"
#include "data/records/dungeon_record.h"
#include "data/records/master_tables.h"
#include "data/save/data_store.h"

namespace {

namespace battle = vessik::battle;
namespace act = vessik::battle::act;
namespace logic = vessik::battle::logic;
namespace data = vessik::data;
using battle_test::kWideRoom;
using row_t = battle_test::condition_row_t;
using use_t = battle_test::condition_use_t<>;
constexpr float kNan = battle_test::kNoChance;

constexpr std::int32_t kEndless = 0x24000401;    // {0x7FFF, 0x7FFF}
constexpr std::int32_t kFixed = 0x24000402;      // {3, 3}
constexpr std::int32_t kDrawn = 0x24000403;      // {2, 5}
constexpr std::int32_t kReflected = 0x24000404;  // reflects as itself, {3, 3}
constexpr std::int32_t kDoubled = 0x24000008;    // {3, 3}
constexpr std::int32_t kTurning = 0x24000006;    // {3, 3}
constexpr std::int32_t kWear = 0x24000014;
// Passives: resistances 0.6 and 0.5 and immunity to kFixed, potency 2 on
// kFixed, full and chance reflection (0.5).
constexpr std::int32_t kResist06 = 0x24000410;
constexpr std::int32_t kResist05 = 0x24000411;
constexpr std::int32_t kPotency2 = 0x24000412;
constexpr std::int32_t kImmune = 0x24000413;
constexpr std::int32_t kReflect = 0x24000414;
constexpr std::int32_t kReflectHalf = 0x24000415;
// A skill with an attack row of p0 bit 0 (reflectable by chance).
constexpr std::int32_t kAttackSkill = 0x10000500;
// Party equipment of master kind 7.
constexpr std::int32_t kWeapon = 0x21000010;

// Stream states whose first uniform real is 0.640 and 0.211.
constexpr std::uint32_t kHighDraw = 0xCAFEBABE;
constexpr std::uint32_t kLowDraw = 0x13579BDF;

class ConditionAddingTest : public battle_test::ConditionTest {
protected:
    void SetUp() override {
        ConditionTest::SetUp();
        WriteRecords(
            "table btCondition\n"
            "record\nid 0x24000401\nduration_min[0] 0x7FFF\nduration_max[0] 0x7FFF\n"
            "record\nid 0x24000402\nduration_min[0] 3\nduration_max[0] 3\n"
            "duration_min[1] 3\nduration_max[1] 3\n"
            "record\nid 0x24000403\nduration_min[0] 2\nduration_max[0] 5\n"
            "record\nid 0x24000404\nreflections[0] 0x24000404\nduration_min[0] 3\n"
            "duration_max[0] 3\n"
            "record\nid 0x24000006\nduration_min[0] 3\nduration_max[0] 3\n"
            "record\nid 0x24000008\nduration_min[0] 3\nduration_max[0] 3\n"
            "record\nid 0x24000014\n"
            "record\nid 0x24000410\nrecord\nid 0x24000411\nrecord\nid 0x24000412\n"
            "record\nid 0x24000413\nrecord\nid 0x24000414\nrecord\nid 0x24000415\n");
        WriteRecords(
            "table btPassive\n"
            "record\nid 0x24000401\nkind 210\nrecord\nid 0x24000402\nkind 210\n"
            "record\nid 0x24000403\nkind 210\nrecord\nid 0x24000404\nkind 210\n"
            "record\nid 0x24000006\nkind 210\nrecord\nid 0x24000008\nkind 210\n"
            "record\nid 0x24000410\nkind 3\nparam[0] 0x24000402\namount[0] 0.6\namount[1] 0.6\n"
            "record\nid 0x24000411\nkind 3\nparam[0] 0x24000402\namount[0] 0.5\namount[1] 0.5\n"
            "record\nid 0x24000412\nkind 100\nparam[0] 0x24000402\namount[0] 2\n"
            "record\nid 0x24000413\nkind 3\nparam[0] 0x24000402\namount[0] 1\n"
            "record\nid 0x24000414\nkind 101\n"
            "record\nid 0x24000415\nkind 137\namount[0] 0.5\n");
        WriteRecords(
            "table btSkill\n"
            "record\nid 0x10000500\n"
            "record\nid 0x10800500\neffect_kind 2\nparam[0] 1\n");
        WriteRecords(
            "table btUnit\n"
            "record\nid 10\nkind 1\nsize 1\nbase_stat[0] 50\n"
            "record\nid 300\nkind 1\nsize 1\nbase_stat[0] 20\n"
            "record\nid 0x21000010\nkind 7\n");
        Texts(R"({"2": {"80": "<item> wears", "193": "<skill> misses <unit>",
                        "194": "no effect on <unit>", "38": "<unit> turns"}})");
        Open();
    }
};

TEST_F(ConditionAddingTest, DurationsComeFromTheRecordWhenUnset) {
    const struct {
        const char* name;
        std::int32_t id;
        std::uint32_t state;
        double turns;
        std::uint32_t state_after;  // of the turns stream
    } cases[] = {
        {"0x7FFF is endless", kEndless, 1, 2147483647.0, 1},
        {"{3, 3} without a draw", kFixed, 1, 3.0, 1},
        {"{2, 5} drawn", kDrawn, 0x12345678, 4.0, 0x87985AA5},
        {"{2, 5} drawn again", kDrawn, 0x0BADF00D, 3.0, 0x002D51BB},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetStream(logic::kTurnsStream, c.state);
        const auto victim = Unit(0, 2, 2);
        const logic::condition_gain_t gain = logic::unit_gain_condition(
            *victim, nullptr, info::conditioninf_by_id(c.id), 0, logic::kTurnsFromRecord, 0);
        EXPECT_TRUE(gain.added);
        EXPECT_EQ(Turns(*victim, c.id), c.turns);
        EXPECT_EQ(Stream(logic::kTurnsStream), c.state_after);
    }
}

TEST_F(ConditionAddingTest, ConditionEightLastsTwiceOffTheParty) {
    const auto enemy = Unit(0, 2, 2);
    const auto member = Unit(0x01, 4, 2);
    for (const auto& unit : {enemy, member})
        logic::unit_gain_condition(*unit, nullptr, info::conditioninf_by_id(kDoubled), 0,
                                   logic::kTurnsFromRecord, 0);
    EXPECT_EQ(Turns(*enemy, kDoubled), 6.0);
    EXPECT_EQ(Turns(*member, kDoubled), 3.0);
}

// Resistances sum, but only one value of 1 or more makes a unit immune:
// 0.6 + 0.5 always resists without a draw, yet the user's potency 2 lowers
// the sum to 0.55, which is then rolled on the victim's hit stream (s9 for
// a victim without rank flags, s10 for a ranked one).
TEST_F(ConditionAddingTest, ResistancesRollUnlessOneMakesTheUnitImmune) {
    const struct {
        const char* name;
        std::vector<std::int32_t> victim_passives;
        bool potency;
        std::uint32_t rank_flags;
        std::uint32_t state;
        bool passes;
        bool drawn;
    } cases[] = {
        {"1.1 resists", {kResist06, kResist05}, false, 0, kHighDraw, false, false},
        {"lowered to 0.55, draw 0.64", {kResist06, kResist05}, true, 0, kHighDraw, true, true},
        {"lowered to 0.55, draw 0.21", {kResist06, kResist05}, true, 0, kLowDraw, false, true},
        {"ranked victim on s10", {kResist06, kResist05}, true, 0x0100, kHighDraw, true, true},
        {"immune", {kImmune}, true, 0, kHighDraw, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t stream = c.rank_flags != 0 ? 10 : 9;
        SetStream(stream, c.state);
        const auto user = Unit(0, 2, 2);
        const auto victim = Unit(c.rank_flags, 3, 2);
        if (c.potency) Give(*user, kPotency2);
        for (const std::int32_t id : c.victim_passives) Give(*victim, id);
        use_t use(*system_, user, victim, row_t(4, kFixed, kNan, kNan));
        EXPECT_EQ(use.action.passes(use.target, info::conditioninf_by_id(kFixed), false), c.passes);
        EXPECT_EQ(Stream(stream) != c.state, c.drawn);
    }
}

// A chance of 100 or more is certain: it skips the resistance roll, but an
// immune unit still receives nothing.
TEST_F(ConditionAddingTest, ACertainChanceSkipsTheRollButNotImmunity) {
    for (const bool immune : {false, true}) {
        SCOPED_TRACE(immune ? "immune" : "resisting 0.6");
        SetStream(9, kLowDraw);
        const auto user = Unit(0, 2, 2);
        const auto victim = Unit(0, 3, 2);
        Give(*victim, immune ? kImmune : kResist06);
        use_t use(*system_, user, victim, row_t(4, kFixed, 100.0f, kNan));
        EXPECT_EQ(use.action.apply(use.subject(), use.target), !immune);
        EXPECT_EQ(Turns(*victim, kFixed) == 3.0, !immune);
        EXPECT_EQ(Stream(9), kLowDraw) << "no draw either way";
    }
}

TEST_F(ConditionAddingTest, AReflectingTargetSendsTheConditionBackWithOneLine) {
    const auto user = Unit(0, 2, 2);
    const auto target = Unit(0, 3, 2);
    Give(*target, kReflect);
    use_t use(*system_, user, target, row_t(4, kReflected, kNan, kNan, 0x20));
    EXPECT_TRUE(use.action.is_hit(use.target)) << "reception alone decides";
    EXPECT_TRUE(use.action.apply(use.subject(), use.target));
    EXPECT_EQ(Turns(*user, kReflected), 3.0);
    EXPECT_EQ(Turns(*target, kReflected), -1.0);
    EXPECT_TRUE(use.subject().no_effect_shown);
    // A second action of the same act on the same unit and cell logs no
    // second line.
    const row_t row(4, kReflected, kNan, kNan, 0x20);
    logic::condition_t again(&use.act, &use.user, &use.identified, &use.use, row.record(), {});
    again.apply(use.subject(), use.target);
    const std::vector<std::string> lines = battle_test::SubOrderLines<4>(use.act);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines.front().rfind("no effect on ", 0), 0u) << "text 194: the row names no skill";
}

// Reflection by chance (passive 137, 0.5) needs an attack row of p0 bit 0
// in the used skill and rolls once per unit on the reflect stream.
TEST_F(ConditionAddingTest, ReflectionByChanceRollsOncePerUnit) {
    const struct {
        std::uint32_t state;
        std::int32_t result;
    } cases[] = {{kLowDraw, 2}, {kHighDraw, 0}};
    for (const auto& c : cases) {
        SetStream(logic::kReflectStream, c.state);
        const auto user = Unit(0, 2, 2);
        const auto target = Unit(0, 3, 2);
        Give(*target, kReflectHalf);
        use_t use(*system_, user, target, row_t(4, kReflected, kNan, kNan, 0x20), kAttackSkill);
        EXPECT_EQ(logic::reflection_of(use.action, use.target), c.result);
        const std::uint32_t after = Stream(logic::kReflectStream);
        EXPECT_NE(after, c.state);
        EXPECT_EQ(logic::reflection_of(use.action, use.target), c.result);
        EXPECT_EQ(Stream(logic::kReflectStream), after) << "asked once";
    }
}

// A unit newly under 0x24000006 faces a direction drawn from 0..6 on the
// direction stream; a draw equal to its facing turns it to 7.
TEST_F(ConditionAddingTest, TheTurningConditionTurnsTheUnitAway) {
    const struct {
        std::uint32_t state;  // first draw: 3 and 5
        std::int32_t faces;
    } cases[] = {{6, 7}, {10, 5}};
    for (const auto& c : cases) {
        SetStream(logic::kDirectionStream, c.state);
        const auto user = Unit(0, 2, 2);
        const auto victim = Unit(0, 3, 2);
        victim->place(victim->area(), 3);
        use_t use(*system_, user, victim, row_t(4, kTurning, kNan, kNan));
        EXPECT_TRUE(use.action.apply(use.subject(), use.target));
        EXPECT_EQ(victim->direction(), c.faces);
        EXPECT_EQ(use.subject().result, c.faces);
    }
}

// The wear condition lowers each worn piece of master kind 7 by one with a
// text-80 line, down to minus btConfig 10 (default 99).
TEST_F(ConditionAddingTest, TheWearConditionLowersWornPieces) {
    for (const std::int32_t start : {0, -99}) {
        SCOPED_TRACE(start);
        const auto user = Unit(0, 2, 2);
        const auto member = Unit(0x01, 3, 2);
        auto& items = data::sections().items.change().items;
        items.clear();
        for (int k = 0; k < 2; ++k) {
            data::item_t piece;
            piece.id = kWeapon;
            piece.master = info::find_unitinf(kWeapon).bytes();
            piece.flags = data::kItemEquipment;
            piece.count_or_owner = kEnemyKind;
            piece.extra = static_cast<std::uint32_t>(start);
            items.push_back(piece);
        }
        use_t use(*system_, user, member, row_t(4, kWear, kNan, kNan));
        const bool worn = start > -99;
        EXPECT_EQ(use.action.apply(use.subject(), use.target), worn);
        for (const data::item_t& piece : data::sections().items.get().items)
            EXPECT_EQ(piece.modifier(), worn ? start - 1 : start);
        EXPECT_EQ(battle_test::SubOrdersOf<act::show_log_t<0>>(use.act).size(), worn ? 2u : 0u);
        data::sections().items.change().items.clear();
    }
}

}  // namespace
