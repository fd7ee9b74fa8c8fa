// The condition actions: where a skill's condition takes its chance from,
// greed's one condition, the floor-wide refresh, the once-logged line of
// the bad-condition reaction, and the evaluators of kinds 4, 5 and 61.
#include "battle/damage/condition_actions.h"

#include <gtest/gtest.h>

#include "battle/acts/act_suborders.h"
#include "battle/ai/ai_evaluation.h"
#include "battle/damage/condition_adding.h"
#include "battle/resolver/action_classes.h"
#include "battle/tests/act_lines_test_support.h"
#include "battle/tests/condition_test_support.h"

namespace {

namespace battle = vessik::battle;
namespace act = vessik::battle::act;
namespace logic = vessik::battle::logic;
using row_t = battle_test::condition_row_t;
// NaN marks a chance the row leaves out, which is not the same as 0: a row with f1 NaN falls back
// on f0, while f1 0 makes a far target fail outright.
constexpr float kNan = battle_test::kNoChance;

// The three kFixed conditions last exactly 3 turns. With minimum and maximum equal no turns are
// drawn, so a test can expect exact turns and knows that a moved stream comes from something else.
constexpr std::int32_t kFixed = 0x24000402;  // {3, 3}
constexpr std::int32_t kFixedB = 0x24000403;
constexpr std::int32_t kFixedC = 0x24000404;
constexpr std::int32_t kGreedy = 0x24000405;     // passive 78
// Its btPassive record sets flags to 1, the bit refresh looks for. The kFixed conditions leave it
// clear, so they outlast a refresh.
constexpr std::int32_t kRemovable = 0x24000406;  // its passive has the removable bit
// Passives 114 giving kFixedB and kFixedC.
constexpr std::int32_t kReacting = 0x24000407;
constexpr std::int32_t kReactingC = 0x24000409;
constexpr std::int32_t kImmuneFixed = 0x24000408;  // resistance 1 to kFixed
// Passive 2: the user's hits attach kFixed at 0.5 with 2 bonus turns.
constexpr std::int32_t kHitting = 0x2400040A;

// Stream states whose first uniform real is 0.640 and 0.211.
constexpr std::uint32_t kHighDraw = 0xCAFEBABE;
// The two states lie on either side of the 0.5 chances used below: 0.211 passes such a roll and
// 0.640 fails it.
constexpr std::uint32_t kLowDraw = 0x13579BDF;

// Sets up the condition and passive tables the tests share. An id appears in both: its btCondition
// record gives the duration, its btPassive record what holding it does. A new condition therefore
// needs a record in each table.
class ConditionActionsTest : public battle_test::ConditionTest {
protected:
    void SetUp() override {
        ConditionTest::SetUp();
        // Durations are written just for the three conditions that the actions add with turns
        // taken from the record. The other ids are put on units directly through Give.
        WriteRecords(
            "table btCondition\n"
            "record\nid 0x24000402\nduration_min[0] 3\nduration_max[0] 3\n"
            "record\nid 0x24000403\nduration_min[0] 3\nduration_max[0] 3\n"
            "record\nid 0x24000404\nduration_min[0] 3\nduration_max[0] 3\n"
            "record\nid 0x24000405\nrecord\nid 0x24000406\nrecord\nid 0x24000407\n"
            "record\nid 0x24000408\nrecord\nid 0x24000409\nrecord\nid 0x2400040A\n");
        // The params depend on the kind. Kind 2 takes the condition, the bonus turns and the
        // chance in amount[0]; kind 3 takes the condition and the resistance; kind 114 takes the
        // condition it adds in reaction.
        WriteRecords(
            "table btPassive\n"
            "record\nid 0x24000402\nkind 210\nrecord\nid 0x24000403\nkind 210\n"
            "record\nid 0x24000404\nkind 210\nrecord\nid 0x24000405\nkind 78\n"
            "record\nid 0x24000406\nkind 211\nflags 1\n"
            "record\nid 0x24000407\nkind 114\nparam[0] 0x24000403\n"
            "record\nid 0x24000408\nkind 3\nparam[0] 0x24000402\namount[0] 1\n"
            "record\nid 0x24000409\nkind 114\nparam[0] 0x24000404\n"
            "record\nid 0x2400040A\nkind 2\nparam[0] 0x24000402\nparam[1] 2\namount[0] 0.5\n");
        // Group 1 holds names under decimal ids, and 603980802 is 0x24000402, so kFixed reads as
        // "Sleep" in a log line. Group 2 holds the log lines themselves.
        Texts(R"({"1": {"603980802": "Sleep"},
                  "2": {"212": "<unit> feels <str>", "213": "<unit> feels many, <str> first"}})");
        // Open comes after the tables and texts have been written, so further records belong above
        // it.
        Open();
    }
};

// f1 NaN means f0 at every distance; both NaN succeed without a draw.
TEST_F(ConditionActionsTest, TheChanceDependsOnDistanceOnlyWithBothChances) {
    const struct {
        const char* name;
        float near, far;
        int x;  // the target's column; the user stands at 2
        std::uint32_t state;
        // -1 is a failure, 0 a pass and 1 a certain chance. Certain is kept apart from a pass
        // because it also skips the target's resistance roll, which a row with both chances NaN
        // does not.
        std::int32_t roll;
        bool drawn;
    } cases[] = {
        {"f0 0.5 far, draw 0.21", 0.5f, kNan, 6, kLowDraw, 0, true},
        {"f0 0.5 far, draw 0.64", 0.5f, kNan, 6, kHighDraw, -1, true},
        {"f0 0.5 near, draw 0.21", 0.5f, kNan, 3, kLowDraw, 0, true},
        {"f1 0 far", 0.5f, 0.0f, 6, kLowDraw, -1, false},
        {"f1 0 near, f0 used", 0.5f, 0.0f, 3, kLowDraw, 0, true},
        {"both NaN", kNan, kNan, 6, kHighDraw, 0, false},
        {"100 is certain", 100.0f, kNan, 6, kHighDraw, 1, false},
    };
    // With the user at column 2, a target at column 3 is adjacent and uses f0, while one at column
    // 6 is four cells away and uses f1 if it is set. So {0.5, 0} rolls against 0.5 at column 3 and
    // fails without a draw at column 6.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetStream(9, c.state);
        const auto user = Unit(0, 2, 2);
        const auto target = Unit(0, c.x, 2);
        battle_test::condition_use_t<> use(*system_, user, target, row_t(4, kFixed, c.near, c.far));
        EXPECT_EQ(use.action.chance_roll(use.target, info::conditioninf_by_id(kFixed)), c.roll);
        // A draw moves the stream to a new state, so comparing states shows whether one was made,
        // even where the result alone would not tell.
        EXPECT_EQ(Stream(9) != c.state, c.drawn);
    }
}

// The user's kind-2 entries attach their conditions to a target hit, at
// the entry's chance for the target's rank and with its bonus turns.
TEST_F(ConditionActionsTest, TheUsersHitsAttachTheirConditions) {
    const struct {
        const char* name;
        std::int32_t hit;
        std::uint32_t state;
        // 5 is the record's 3 turns plus the entry's 2 bonus turns. -1 means the target does not
        // hold the condition.
        double turns;
        bool drawn;
    } cases[] = {
        {"hit, draw 0.21", 2, kLowDraw, 5.0, true},
        {"hit, draw 0.64", 2, kHighDraw, -1.0, true},
        {"missed", 1, kLowDraw, -1.0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetStream(9, c.state);
        const auto user = Unit(0, 2, 2);
        const auto target = Unit(0, 3, 2);
        Give(*user, kHitting);
        battle_test::condition_use_t<logic::inflict_t> use(*system_, user, target,
                                                           row_t(28, 1, kNan, kNan));
        // No attack runs here, so the hit result is set by hand before apply reads it. 2 lets the
        // entry roll its chance; 1 stops before the draw, leaving the stream where it was.
        use.subject().hit_result = c.hit;
        EXPECT_EQ(use.action.apply(use.subject(), use.target), c.turns > 0.0);
        EXPECT_EQ(Turns(*target, kFixed), c.turns);
        EXPECT_EQ(use.target.conditions_changed, c.turns > 0.0 ? 1 : 0);
        EXPECT_EQ(Stream(9) != c.state, c.drawn);
    }
}

// The three candidates are shuffled on the turns stream and the first
// that adds is the only one, though all three would.
TEST_F(ConditionActionsTest, GreedAddsExactlyOneCondition) {
    const struct {
        std::uint32_t state;
        std::int32_t added;
    } cases[] = {{1, kFixedC}, {6, kFixed}, {0x12345678, kFixedB}};
    // The three states are picked so that each candidate wins once. This shows that the shuffle
    // decides, not the order of the params.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state);
        SetStream(logic::kTurnsStream, c.state);
        const auto user = Unit(0, 2, 2);
        const auto target = Unit(0, 3, 2);
        Give(*target, kGreedy);
        row_t row(47, 4, kNan, kNan);
        // The candidates stand in p1 to p3. The 4 in the row's constructor is the turns given,
        // which is why 4 is expected below although the records say 3.
        row.param(1, kFixed).param(2, kFixedB).param(3, kFixedC);
        battle_test::condition_use_t<logic::greed_t> use(*system_, user, target, row);
        EXPECT_TRUE(use.action.apply(use.subject(), use.target));
        for (const std::int32_t id : {kFixed, kFixedB, kFixedC})
            EXPECT_EQ(Turns(*target, id), id == c.added ? 4.0 : -1.0) << std::hex << id;
    }
    // The same row on a target without kGreedy must add nothing: the passive is looked for on the
    // target, not on the user.
    const auto user = Unit(0, 2, 2);
    const auto plain = Unit(0, 3, 3);
    row_t row(47, 4, kNan, kNan);
    row.param(1, kFixed).param(2, kFixedB).param(3, kFixedC);
    battle_test::condition_use_t<logic::greed_t> use(*system_, user, plain, row);
    EXPECT_FALSE(use.action.apply(use.subject(), use.target)) << "no passive 78";
    EXPECT_EQ(Turns(*plain, kFixed), -1.0);
}

// With p1 set and p2 zero every living unit of the user's side holding a
// removable entry loses it, targets or not; the other side keeps its own.
TEST_F(ConditionActionsTest, TheFloorWideRefreshReachesUnitsThatWereNotTargets) {
    // The ally stands farther off than the foe, and the foe is the use's own target. Losing the
    // entry thus follows from the side, not from distance or targeting.
    const auto user = Unit(0, 2, 2);
    const auto ally = Unit(0, 6, 2);
    const auto foe = Unit(0x01, 4, 2);
    for (const auto& unit : {user, ally, foe}) Give(*unit, kRemovable);
    Give(*ally, kFixed);
    row_t row(5, INT32_MIN, kNan, kNan);
    row.param(1, 1).param(2, 0);
    battle_test::condition_use_t<logic::refresh_t> use(*system_, user, foe, row);
    // The list starts empty, so the two entries found later can only have been appended by the
    // refresh. Code that walks the targets afterwards will meet units the skill never aimed at.
    logic::target_list_t targets;
    EXPECT_FALSE(use.action.apply(use.subject(), use.target)) << "the floor-wide form only";
    use.action.global_after_compute(targets, 2);
    EXPECT_EQ(Turns(*user, kRemovable), -1.0);
    EXPECT_EQ(Turns(*ally, kRemovable), -1.0);
    // 99 is what Give left on the ally, so kFixed was not even shortened.
    EXPECT_EQ(Turns(*ally, kFixed), 99.0) << "not removable";
    EXPECT_EQ(Turns(*foe, kRemovable), 99.0);
    ASSERT_EQ(targets.size(), 2u) << "the two units joined the targets";
    EXPECT_EQ(battle_test::SubOrdersOf<act::actor_condition_so>(use.act).size(), 2u);
}

// Two bad conditions gained in one use log text 213 once, before the
// first condition the unit's passives 114 add.
TEST_F(ConditionActionsTest, TheBadConditionReactionLogsItsLineOnce) {
    const auto user = Unit(0, 2, 2);
    const auto target = Unit(0, 3, 2);
    // The two reactions come from separate passives adding different conditions, so a line logged
    // per passive would show up as two lines.
    Give(*target, kReacting);
    Give(*target, kReactingC);
    battle_test::condition_use_t<logic::bad_condition_t> use(*system_, user, target,
                                                             row_t(60, 0, kNan, kNan));
    logic::target_list_t targets;
    // The list owns its participants. The gains are filled in by hand as if earlier rows of the
    // use had added them: kFixed first, two in all.
    targets.push_back(std::make_unique<logic::participant_t>(target));
    targets.back()->bad_condition_id = kFixed;
    targets.back()->bad_condition_count = 2;
    EXPECT_TRUE(use.action.global_after_compute(targets, 2));
    EXPECT_EQ(Turns(*target, kFixedB), 3.0);
    EXPECT_EQ(Turns(*target, kFixedC), 3.0);
    // Text 212 is loaded too, so choosing the single-condition line would give "feels Sleep" and
    // fail the search below. The name comes from bad_condition_id, not from the conditions the
    // reaction adds.
    const std::vector<std::string> lines = battle_test::SubOrderLines<0>(use.act);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines.front().find("feels many, Sleep first"), std::string::npos) << lines.front();
}

// The evaluators judge a candidate from its present conditions and passives without applying
// anything. The units cover the cases: nothing held, immune, already holding, and on the other
// side.
TEST_F(ConditionActionsTest, EvaluatorsWeighConditionsOnCandidates) {
    const auto user = Unit(0, 2, 2);
    const auto ally = Unit(0, 3, 2);
    const auto immune = Unit(0, 4, 2);
    const auto holder = Unit(0, 5, 2);
    const auto foe = Unit(0x01, 6, 2);
    Give(*immune, kImmuneFixed);
    Give(*holder, kFixed);
    Give(*holder, kRemovable);
    const row_t add(4, kFixed, kNan, kNan);
    EXPECT_EQ(logic::condition_evaluate(*user, *ally, add.record(), 0), logic::kVerdictUseful);
    // Neutral has two causes here: a resistance of 1 would block the condition, and the holder
    // already has it.
    EXPECT_EQ(logic::condition_evaluate(*user, *immune, add.record(), 0), logic::kVerdictNeutral);
    EXPECT_EQ(logic::condition_evaluate(*user, *holder, add.record(), 0), logic::kVerdictNeutral);
    // The foe gets the same verdict as the ally, so this evaluator does not weigh the candidate's
    // side.
    EXPECT_EQ(logic::condition_evaluate(*user, *foe, add.record(), 0), logic::kVerdictUseful);
    row_t refresh(5, INT32_MIN, kNan, kNan);
    refresh.param(1, 0).param(2, 0);
    // The holder has both kFixed and kRemovable, and the removable one is what makes refreshing it
    // useful. The ally holds nothing to remove.
    EXPECT_EQ(logic::refresh_evaluate(*user, *holder, refresh.record(), 0), logic::kVerdictUseful);
    EXPECT_EQ(logic::refresh_evaluate(*user, *ally, refresh.record(), 0), logic::kVerdictNeutral);
    // With p1 set the row becomes the floor-wide form, which does nothing per target, so even a
    // unit with a removable entry is no longer a useful candidate.
    refresh.param(1, 1);
    EXPECT_EQ(logic::refresh_evaluate(*user, *holder, refresh.record(), 0), logic::kVerdictNeutral);
}

}  // namespace
