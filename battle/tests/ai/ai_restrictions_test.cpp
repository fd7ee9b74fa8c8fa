// The passive effects that add, force and forbid a computer unit's skills:
// the conditional substitute, the HP band, the strike-gated skill drawn
// once per round, once-only skills and the first-round forced skill.
#include "battle/ai/ai_restrictions.h"

#include <gtest/gtest.h>

#include <cstring>

#include "battle/tests/ai_choice_test_support.h"

namespace {

namespace battle = vessik::battle;
namespace logic = vessik::battle::logic;
using battle_test::AiChoiceTest;

// Only the top bit is set, which as a signed number is the lowest 32-bit value. As p3 of a
// substitute passive it means that there is no substitute.
constexpr std::int32_t kAbsent = static_cast<std::int32_t>(0x80000000u);

// One room of 10 by 3 cells (x 1-10, y 1-3); the tests put their units on its middle row.
const std::vector<std::string> kFloor = {
    "############",  //
    "#1111111111#",  //
    "#1111111111#",  //
    "#1111111111#",  //
    "############",  //
};

// A btPassive record's bytes: kind, p1..p4, f1..f3.
std::array<std::uint8_t, 48> PassiveBytes(std::int32_t kind, std::array<std::int32_t, 4> p,
                                          std::array<float, 3> f) {
    // The kind sits at byte 12, the four parameters fill bytes 16-31 and the three floats bytes
    // 32-43. All other bytes stay zero. These offsets have to match what passiveinf_t reads.
    std::array<std::uint8_t, 48> bytes{};
    std::memcpy(&bytes[12], &kind, 4);
    std::memcpy(&bytes[16], p.data(), 16);
    std::memcpy(&bytes[32], f.data(), 12);
    return bytes;
}

class AiRestrictionsTest : public AiChoiceTest {};

TEST_F(AiRestrictionsTest, ConditionalSubstitutesReplaceAndAddByTheirMode) {
    // `left` lists the ids that remain in the candidate list. `substitute_flags` also gives the
    // expected number of substitutes, so an empty one means that none may be added.
    struct row_t {
        const char* name;
        std::array<std::int32_t, 4> p;
        float mode;
        std::uint8_t old_flag;
        std::vector<std::int32_t> left;
        std::vector<std::uint8_t> substitute_flags;
    };
    const std::int32_t a = kHostileA, b = kHostileB, c = kSupport;
    // The low half is the lowest level and the high half the highest: 0x0002 is 2 and 0x0063 is
    // 99.
    const std::int32_t levels = 0x00630002;  // levels 2 to 99
    // In p, the second value is the skill to take out, the third its substitute and the fourth the
    // level range. The first value matters in mode 1, where its low byte is compared with the
    // floor kind 7 passed below: 0x107 & 0xFF is 7 and matches, 8 does not.
    const row_t rows[] = {
        {"p2 missing from the list still adds, flag 1",
         {0, kPriority, c, levels},
         0.0f,
         0,
         {a, b},
         {1}},
        {"p2 replaced, its flag carried", {0, a, c, levels}, 0.0f, 0, {b}, {0}},
        {"p2 replaced, a flagged entry gives 1", {0, a, c, levels}, 0.0f, 1, {b}, {1}},
        {"no substitute: p2 only removed", {0, a, kAbsent, levels}, 0.0f, 0, {b}, {}},
        {"mode above 3 does nothing", {0, a, c, levels}, 4.0f, 0, {a, b}, {}},
        {"mode 1 on another floor kind", {8, a, c, levels}, 1.0f, 0, {a, b}, {}},
        {"mode 1 on floor kind 7 (low byte)", {0x107, a, c, levels}, 1.0f, 0, {b}, {0}},
    };
    for (const row_t& row : rows) {
        // The swap edits the list in place, so each row needs a new one. The old flag goes on the
        // first entry, the skill that most rows name as p2.
        logic::candidate_list_t list = List({a, b});
        list[0].flag = row.old_flag;
        logic::candidate_list_t substitutes;
        const auto bytes = PassiveBytes(123, row.p, {0.75f, row.mode, 0.0f});
        // The answer is false in every row, including those that add a substitute, so the effect
        // has to be read from the two lists.
        EXPECT_FALSE(logic::conditional_skill_swap(7, nullptr, list, substitutes,
                                                   info::passiveinf_t(bytes.data())));
        EXPECT_EQ(Ids(list), row.left) << row.name;
        // This has to stop the test on a mismatch, because the lines below index the first
        // substitute and its expected flag.
        ASSERT_EQ(substitutes.size(), row.substitute_flags.size()) << row.name;
        if (substitutes.empty()) continue;
        EXPECT_EQ(substitutes[0].skill.id, static_cast<std::uint32_t>(c)) << row.name;
        EXPECT_EQ(substitutes[0].skill.lowest, 2) << row.name;
        EXPECT_EQ(substitutes[0].skill.highest, 99) << row.name;
        EXPECT_EQ(substitutes[0].skill.rate, 0.75f) << row.name;
        EXPECT_EQ(substitutes[0].flag, row.substitute_flags[0]) << row.name;
    }
}

TEST_F(AiRestrictionsTest, RestrictionPassivesForbidByTheirRules) {
    constexpr std::int32_t kEffect = 0x24000500, kMarker = 0x24000501;
    // `used` is filled in before the rules run, as if the unit had already cast those skills.
    // `left` is what remains of the list a, b; each passive here is aimed at a.
    struct row_t {
        const char* name;
        passive_row_t passive;
        std::uint32_t flags;
        double hp_share;  // of the maximum
        bool holds_marker;
        std::vector<std::int32_t> used;
        std::vector<std::int32_t> left;
    };
    const std::int32_t a = kHostileA, b = kHostileB;
    // The HP band of 117 excludes its lower bound and includes its upper one, so full HP passes
    // (0, 1]. In the third row the share 0.001 would lie inside the band, yet raw HP below 1.0
    // does not count as being in it. In 87 and 165 a nonzero p3 turns the test round, from
    // forbidding on one state of the marker to forbidding on the other. A final 0 for 87, or a
    // second 0 for 122, makes the skill once-only, so it goes only after use.
    const row_t rows[] = {
        {"117 (0, 1]: allowed at half HP",
         {kEffect, 117, {a}, {0.0f, 1.0f}},
         kBossSide,
         0.5,
         false,
         {},
         {a, b}},
        {"117 (0, 1]: allowed at full HP",
         {kEffect, 117, {a}, {0.0f, 1.0f}},
         kBossSide,
         1.0,
         false,
         {},
         {a, b}},
        {"117 (0, 1]: forbidden below 1.0 HP",
         {kEffect, 117, {a}, {0.0f, 1.0f}},
         kBossSide,
         0.001,
         false,
         {},
         {b}},
        {"117 is a boss's rule only",
         {kEffect, 117, {a}, {0.5f, 1.0f}},
         kEnemySide,
         0.25,
         false,
         {},
         {a, b}},
        {"87 forbids while the entry is missing",
         {kEffect, 87, {kMarker, a, 0, 1}},
         kEnemySide,
         1.0,
         false,
         {},
         {b}},
        {"87 with p3 forbids while the entry is held",
         {kEffect, 87, {kMarker, a, 1, 1}},
         kEnemySide,
         1.0,
         true,
         {},
         {b}},
        {"87 once-only, unused: kept",
         {kEffect, 87, {kMarker, a, 0, 0}},
         kEnemySide,
         1.0,
         false,
         {},
         {a, b}},
        {"87 once-only, used: gone",
         {kEffect, 87, {kMarker, a, 0, 0}},
         kEnemySide,
         1.0,
         false,
         {a},
         {b}},
        {"122 unstruck restricts", {kEffect, 122, {a, 1}, {1.0f}}, kBossSide, 1.0, false, {}, {b}},
        {"122 once-only, unstruck and unused: kept",
         {kEffect, 122, {a, 0}, {1.0f}},
         kBossSide,
         1.0,
         false,
         {},
         {a, b}},
        {"122 once-only, unstruck and used: gone",
         {kEffect, 122, {a, 0}, {1.0f}},
         kBossSide,
         1.0,
         false,
         {a},
         {b}},
        {"165 forbids while the own entry is held",
         {kEffect, 165, {a, kMarker, 0}},
         kBossSide,
         1.0,
         true,
         {},
         {b}},
        {"165 with p3 forbids while it is missing",
         {kEffect, 165, {a, kMarker, 1}},
         kBossSide,
         1.0,
         false,
         {},
         {b}},
        {"162 with p3 forbids while no reservation has the id",
         {kEffect, 162, {a, 77, 1}},
         kBossSide,
         1.0,
         false,
         {},
         {b}},
    };
    for (const row_t& row : rows) {
        // The marker has its own record in every row, so whether the unit holds it depends on
        // holds_marker alone.
        Passives({row.passive, {kMarker, 1}});
        battle::system_t& system = Floor(kFloor);
        const auto foe = Foe(system, 3, 2, row.flags);
        Give(*foe, kEffect);
        if (row.holds_marker) Give(*foe, kMarker);
        // The maximum is read after the effects are given, so the share refers to the unit as the
        // rules will see it.
        foe->raw_hp = foe->max_hp() * row.hp_share;
        auto& ai = battle::unit_ai_get(*foe);
        ai.used_skills.insert(row.used.begin(), row.used.end());
        logic::candidate_list_t list = List({a, b});
        logic::apply_restriction_passives(*foe, list);
        EXPECT_EQ(Ids(list), row.left) << row.name;
        // Tracking is switched on in every row, even where the list comes back whole or the
        // passive has no once-only form here.
        EXPECT_TRUE(ai.tracking_used_skills) << row.name;
    }
}

TEST_F(AiRestrictionsTest, AStruckBossDrawsItsGatedSkillOncePerRound) {
    constexpr std::int32_t kEffect = 0x24000500;
    Passives({{kEffect, 122, {kHostileA, 1, 0}, {0.5f}}});
    battle::system_t& system = Floor(kFloor);
    const auto boss = Foe(system, 3, 2, kBossSide);
    Give(*boss, kEffect);
    auto& ai = battle::unit_ai_get(*boss);
    // Struck by the player's side only.
    ai.struck_by = kPlayerSide;
    std::vector<std::vector<std::int32_t>> answers;
    // A copy of the engine before any draw, used below to count how many steps were taken.
    const auto start = ai.third_engine;
    for (int i = 0; i < 3; ++i) {
        logic::candidate_list_t list = List({kHostileA, kHostileB});
        logic::apply_restriction_passives(*boss, list);
        answers.push_back(Ids(list));
    }
    // Each call starts from a full list, so equal answers mean that the first outcome was reused.
    EXPECT_EQ(answers[1], answers[0]);
    EXPECT_EQ(answers[2], answers[0]);
    // Three calls with a draw each would leave the engine six steps on. It must be exactly two
    // steps from the start, the cost of one real number.
    auto once = start;
    once.next();
    once.next();  // one uniform real takes two draws
    EXPECT_EQ(ai.third_engine, once) << "drawn once, then remembered";
    ASSERT_EQ(ai.round_outcomes.count(kHostileA), 1u);

    // A new round draws again; over many rounds both answers come up.
    int restricted = 0;
    // Clearing the outcomes is what makes a new round here; without it, all 64 passes would repeat
    // the first answer. The count goes up when only one of the two skills is left. With even odds,
    // 64 equal answers would have a chance of 2 in 2^64.
    for (int round = 0; round < 64; ++round) {
        ai.round_outcomes.clear();
        logic::candidate_list_t list = List({kHostileA, kHostileB});
        logic::apply_restriction_passives(*boss, list);
        restricted += list.size() == 1;
    }
    EXPECT_GT(restricted, 0);
    EXPECT_LT(restricted, 64);
}

TEST_F(AiRestrictionsTest, OnceOnlyBossSkillsGoAfterTheirFirstUse) {
    constexpr std::int32_t kEffect = 0x24000500;
    Passives({{kEffect, 141, {kHostileA}}});
    battle::system_t& system = Floor(kFloor);
    const auto boss = Foe(system, 3, 2, kBossSide);
    Give(*boss, kEffect);
    auto& ai = battle::unit_ai_get(*boss);
    logic::candidate_list_t list = List({kHostileA, kHostileB});
    // Nothing has been used yet, so the list stays whole, but this first call already turns on the
    // tracking that the rule depends on.
    logic::remove_boss_once_only_skills(*boss, ai, list);
    EXPECT_EQ(Ids(list), (std::vector<std::int32_t>{kHostileA, kHostileB}));
    EXPECT_TRUE(ai.tracking_used_skills);
    // Stands in for a cast. The next call filters the same list again, so the skill disappears
    // from it for good.
    ai.used_skills.insert(kHostileA);
    logic::remove_boss_once_only_skills(*boss, ai, list);
    EXPECT_EQ(Ids(list), (std::vector<std::int32_t>{kHostileB}));

    // The rule is a boss's only.
    const auto foe = Foe(system, 5, 2);
    Give(*foe, kEffect);
    auto& foe_ai = battle::unit_ai_get(*foe);
    // The foe has the same effect and the same used skill as the boss, which leaves its side as
    // the only reason to keep the entry.
    foe_ai.used_skills.insert(kHostileA);
    logic::candidate_list_t kept = List({kHostileA});
    logic::remove_boss_once_only_skills(*foe, foe_ai, kept);
    EXPECT_EQ(kept.size(), 1u);
}

TEST_F(AiRestrictionsTest, TheForcedSkillAppliesOnlyInTheFirstRound) {
    constexpr std::int32_t kEffect = 0x24000500;
    Passives({{kEffect, 98, {kHostileB}, {1.0f}}});
    battle::system_t& system = Floor(kFloor);
    const auto foe = Foe(system, 3, 2);
    Give(*foe, kEffect);
    auto& ai = battle::unit_ai_get(*foe);
    // A copy, compared after all the calls: with the value 1.0 in the passive, the forced skill is
    // settled without a draw.
    const auto fourth = ai.fourth_engine;
    const logic::candidate_list_t list = List({kHostileA, kHostileB});
    system.turn.second_counter = 1;
    EXPECT_EQ(logic::forced_opening_skill(*foe, ai, list), kHostileB);
    // 0 means that nothing is forced. Even in the first round the skill has to be among the
    // candidates, so a passive cannot bring in a skill the unit could not choose.
    EXPECT_EQ(logic::forced_opening_skill(*foe, ai, List({kHostileA})), 0) << "not listed";
    // Only the counter changes between this and the first check, so the round alone turns the
    // answer from kHostileB to 0.
    system.turn.second_counter = 2;
    EXPECT_EQ(logic::forced_opening_skill(*foe, ai, list), 0);
    EXPECT_EQ(ai.fourth_engine, fourth);
}

}  // namespace
