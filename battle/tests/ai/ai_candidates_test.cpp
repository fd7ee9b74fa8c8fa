// The candidate list of a computer unit's skill choice: its order by the
// engine state, the last used skill, skill sets, the reach and sight gates.
#include "battle/ai/ai_candidates.h"

#include <gtest/gtest.h>

#include "battle/tests/ai_choice_test_support.h"

namespace {

namespace battle = vessik::battle;
namespace logic = vessik::battle::logic;
using battle_test::AiChoiceTest;
using ids_t = std::vector<std::int32_t>;

// Room 1 spans x 1-4, a corridor x 5-7, room 2 x 8-11 (row 1).
const std::vector<std::string> kFloor = {
    "#############",  //
    "#1111+++2222#",  //
    "#1111###2222#",  //
    "#1111###2222#",  //
    "#############",  //
};

// An engine state whose high word mod 4 is `mode`.
std::uint64_t StateOfMode(std::uint32_t mode, std::uint32_t low = 0x9E3779B9u) {
    // The base 0x12345670 is divisible by 4, so adding 0 to 3 sets the remainder directly: mode 2
    // gives 0x12345672, which is 2 mod 4. The low word varies the state without touching the mode.
    return (std::uint64_t{0x12345670u + mode} << 32) | low;
}

// The tests share one path: Learn sets what a kind of unit knows, Floor and the unit helpers place
// the two sides, start_decision opens a decision, and build_candidates fills the list from it and
// the unit's AI state. Build reports whether there is anything to choose from, and Candidates
// reduces the list to its ids so that order and content are compared together.
class AiCandidatesTest : public AiChoiceTest {
protected:
    // The candidates of `user` with the leader next to it (every gate open).
    bool Build(const std::shared_ptr<battle_test::act_unit_double_t>& user,
               const std::shared_ptr<battle::unit::unit_t>& leader, std::int32_t skill_class,
               logic::ai_candidates_t& out) {
        logic::ai_decision_t decision = logic::start_decision(user, leader, false, -1);
        return logic::build_candidates(decision, battle::unit_ai_get(*user), 0, skill_class, out);
    }
    ids_t Candidates(const std::shared_ptr<battle_test::act_unit_double_t>& user,
                     const std::shared_ptr<battle::unit::unit_t>& leader,
                     std::int32_t skill_class = 2) {
        logic::ai_candidates_t out;
        // An EXPECT is used because gtest's ASSERT macros return without a value and so cannot
        // stand in a function that returns a list.
        EXPECT_TRUE(Build(user, leader, skill_class, out));
        return Ids(out.list);
    }
};

TEST_F(AiCandidatesTest, TheEngineStateChoosesTheOrderWithoutADraw) {
    Learn(kFoe, {{kBasic, 100}, {kHostileA, 50}, {kHostileB, 50}, {kSupport, 50}});
    battle::system_t& system = Floor(kFloor);
    const auto player = Player(system, 2, 2);
    const ids_t listed = {kBasic, kHostileA, kHostileB, kSupport};
    const ids_t reversed = {kSupport, kHostileB, kHostileA, kBasic};
    // A shuffle may happen to give the listed order, so no single one is required to differ. It is
    // enough that one of the six odd-mode states moves something.
    bool some_shuffle_moved = false;
    for (std::uint32_t low : {1u, 0x9E3779B9u, 0xDEADBEEFu}) {
        for (std::uint32_t mode : {0u, 1u, 2u, 3u}) {
            const auto foe = Foe(system, 3, 2, kEnemySide, kFoe, StateOfMode(mode, low));
            // A copy of the engine's state, taken before any list is built, so the check below can
            // show that choosing the order leaves it untouched.
            const auto third = battle::unit_ai_get(*foe).third_engine;
            const ids_t order = Candidates(foe, player);
            // Building twice from the same unit must agree. If the first build drew a number, the
            // state would move on and the second order could differ.
            EXPECT_EQ(Candidates(foe, player), order) << "one state, one order";
            EXPECT_EQ(battle::unit_ai_get(*foe).third_engine, third);
            if (mode == 0) {
                EXPECT_EQ(order, listed);
            }
            if (mode == 2) {
                EXPECT_EQ(order, reversed);
            }
            // Odd modes shuffle, so only the content is fixed: every learnt skill once, in
            // whatever order.
            if (mode % 2 == 1) {
                EXPECT_TRUE(std::is_permutation(order.begin(), order.end(), listed.begin()));
                some_shuffle_moved = some_shuffle_moved || order != listed;
            }
        }
    }
    EXPECT_TRUE(some_shuffle_moved);
}

TEST_F(AiCandidatesTest, TheLastUsedSkillIsAvoidedOnlyWithEnoughEntriesLeft) {
    struct row_t {
        std::vector<std::pair<std::int32_t, float>> learnt;
        std::int32_t skill_class;
        ids_t expected;
    };
    // kHostileA is the last used skill in each row. Class 3 drops it only if two entries stay:
    // three learnt leave two, but two learnt would leave one, so it is kept. Class 2 needs only
    // one left, so it drops it from two and keeps it when it is alone. In the fifth row the zero
    // rate of kHostileB goes first, which leaves two entries, and so kHostileA stays.
    const row_t rows[] = {
        {{{kBasic, 100}, {kHostileA, 50}, {kHostileB, 50}}, 3, {kBasic, kHostileB}},
        {{{kBasic, 100}, {kHostileA, 50}}, 3, {kBasic, kHostileA}},
        {{{kBasic, 100}, {kHostileA, 50}}, 2, {kBasic}},
        {{{kHostileA, 50}}, 2, {kHostileA}},
        // Class 3 drops zero rates first (not the basic attack's), then
        // counts what is left; class 2 keeps them.
        {{{kBasic, 0}, {kHostileA, 50}, {kHostileB, 0}}, 3, {kBasic, kHostileA}},
        {{{kBasic, 0}, {kHostileA, 50}, {kHostileB, 0}}, 2, {kBasic, kHostileB}},
    };
    for (const row_t& row : rows) {
        Learn(kFoe, row.learnt);
        battle::system_t& system = Floor(kFloor);
        const auto player = Player(system, 2, 2);
        const auto foe = Foe(system, 3, 2);
        // unit_ai_get returns a reference, so this changes the unit's own state, which the build
        // then reads.
        battle::unit_ai_get(*foe).last_used_skill = kHostileA;
        EXPECT_EQ(Candidates(foe, player, row.skill_class), row.expected)
            << "class " << row.skill_class << ", " << row.learnt.size() << " learnt";
    }
}

TEST_F(AiCandidatesTest, OnlyTheFirstSkillSetIsExpanded) {
    Learn(kSetFoe, {{kBasic, 100}, {kSetA, 80}, {kSetB, 60}});
    battle::system_t& system = Floor(kFloor);
    const auto player = Player(system, 2, 2);
    const auto foe = Foe(system, 3, 2, kEnemySide, kSetFoe);
    logic::ai_candidates_t out;
    ASSERT_TRUE(Build(foe, player, 2, out));
    // The expanded set loses its own entry and its members are appended at the end. The second set
    // stays in the list under its own id.
    ASSERT_EQ(Ids(out.list), (ids_t{kBasic, kSetB, kHostileA, kHostileB}));
    // The set's rate of 80 becomes 40, which means a weight of 0.5 for this member.
    EXPECT_EQ(out.list[2].skill.rate, 40.0f) << "rate x weight";
    EXPECT_EQ(out.list[3].skill.rate, 80.0f) << "a NaN weight keeps the rate";
    EXPECT_EQ(out.list[2].flag, 1);
}

TEST_F(AiCandidatesTest, ABossOutOfReachKeepsOnlyItsPrioritySkills) {
    struct row_t {
        std::uint32_t flags;
        std::vector<std::pair<std::int32_t, float>> learnt;
        bool any;
        ids_t expected;
    };
    // The boss keeps the priority skill alone, though its rate is the lowest. Without such a skill
    // the build fails, and an ordinary enemy fails even when it has one.
    const row_t rows[] = {
        {kBossSide, {{kBasic, 100}, {kPriority, 10}, {kHostileA, 50}}, true, {kPriority}},
        {kBossSide, {{kBasic, 100}, {kHostileA, 50}}, false, {}},
        {kEnemySide, {{kBasic, 100}, {kPriority, 10}}, false, {}},
    };
    for (const row_t& row : rows) {
        Learn(kFoe, row.learnt);
        battle::system_t& system = Floor(kFloor);
        // The player stands in room 2 and the foe in room 1, ten columns apart, so neither reach
        // nor a shared room lets the ordinary skills through.
        const auto player = Player(system, 11, 3);
        const auto foe = Foe(system, 1, 3, row.flags);
        logic::ai_candidates_t out;
        EXPECT_EQ(Build(foe, player, 2, out), row.any);
        // The content of the list is compared only after a successful build.
        if (row.any) {
            EXPECT_EQ(Ids(out.list), row.expected);
        }
    }
}

TEST_F(AiCandidatesTest, TheDefaultBasicAttackSkipsTheSightTest) {
    // The player stands in the corridor three cells away: within the
    // skills' reach (3) but outside the enemy's sight (2) and room.
    for (const bool wide : {false, true}) {
        if (wide)
            Learn(kFoe, {{kBasic, 100}, {kWideArea, 50}});
        else
            Learn(kFoe, {{kBasic, 100}});
        battle::system_t& system = Floor(kFloor);
        const auto player = Player(system, 7, 1);
        // The foe is on the last column of room 1 and the player at the far end of the corridor: 7
        // - 4 = 3 cells.
        const auto foe = Foe(system, 4, 1);
        logic::ai_candidates_t out;
        // With the basic attack alone the build succeeds without sight of the player. Learning a
        // second skill ends that exemption, and the same positions then fail.
        EXPECT_EQ(Build(foe, player, 2, out), !wide) << (wide ? "wide area" : "plain only");
    }
}

TEST_F(AiCandidatesTest, DirectionsStartAtTheFacingForPartyUnits) {
    Learn(kFoe, {{kBasic, 100}, {kHostileA, 50}});
    battle::system_t& system = Floor(kFloor);
    const auto player = Player(system, 2, 2);
    // Eight rounds cover each facing once, since low % 8 runs through 1 to 7 and then 0. Each
    // round also has another engine state of the shuffling mode.
    for (std::uint32_t low = 1; low <= 8; ++low) {
        const auto valet = Foe(system, 3, 2, kCompanionSide, kFoe, StateOfMode(1, low));
        // Placing the unit on its own area changes only its direction.
        valet->place(valet->area(), static_cast<std::int32_t>(low % 8));
        // The decision is kept in the test here, because build_candidates writes the directions
        // into it and Build would discard them.
        logic::ai_decision_t decision = logic::start_decision(valet, player, false, -1);
        logic::ai_candidates_t out;
        // A companion's gate needs an enemy in reach.
        Foe(system, 3, 3);
        ASSERT_TRUE(logic::build_candidates(decision, battle::unit_ai_get(*valet), 0, 2, out));
        ASSERT_EQ(decision.directions.size(), 8u);
        // The facing leads even though the mode shuffles, so the order of the directions is not
        // left wholly to the engine state.
        EXPECT_EQ(decision.directions.front(), valet->direction());
        EXPECT_FALSE(decision.facing_first);
        ids_t sorted(decision.directions.begin(), decision.directions.end());
        std::sort(sorted.begin(), sorted.end());
        // Sorting removes the order and shows that each of the eight directions occurs exactly
        // once, so moving the facing to the front neither repeats nor loses one.
        EXPECT_EQ(sorted, (ids_t{0, 1, 2, 3, 4, 5, 6, 7}));
    }
}

}  // namespace
