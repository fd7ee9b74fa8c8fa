// The gate a unit's restriction passives put on the passive records it may
// pick from: which kinds count for which units, the HP window, the
// strike-gated chance kept for the round, and the records held back only
// once used.
#include "battle/damage/passive_gate.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>

#include "battle/tests/ai_choice_test_support.h"

namespace {

namespace battle = vessik::battle;
namespace logic = vessik::battle::logic;
using battle_test::AiChoiceTest;

const std::vector<std::string> kFloor = {
    "#########",  //
    "#1111111#",  //
    "#1111111#",  //
    "#########",  //
};

// kEffect is the restriction a test puts on the unit, with a kind and parameters chosen by that
// test. kMarker is the entry whose being held or missing the 87 and 165 restrictions ask about.
constexpr std::int32_t kEffect = 0x24000500, kMarker = 0x24000501;
// The keys of the candidate records: skills a reaction may run.
constexpr std::int32_t kKeyA = 0x10000401, kKeyB = 0x10000402;

class PassiveGateTest : public AiChoiceTest {
protected:
    // A candidate record of `kind` keyed by `key` in the parameter the kind
    // reads; the bytes live as long as the test.
    info::passiveinf_t Candidate(std::int32_t kind, std::int32_t key) {
        auto& bytes = candidates_.emplace_back();
        std::memcpy(&bytes[12], &kind, 4);
        const bool by_p2 = kind == 87 || kind == 116 || kind == 130;
        std::memcpy(&bytes[by_p2 ? 20 : 16], &key, 4);
        return info::passiveinf_t(bytes.data());
    }
    // The gate shortens the list it is given, so each question needs a new list.
    std::vector<info::passiveinf_t> Reactions() {
        return {Candidate(140, kKeyA), Candidate(140, kKeyB)};
    }
    static std::vector<std::int32_t> Keys(const std::vector<info::passiveinf_t>& list) {
        std::vector<std::int32_t> keys;
        for (const auto& record : list) keys.push_back(logic::candidate_passive_key(record));
        return keys;
    }

private:
    // The records point into these arrays. A deque leaves its elements in place when it grows at
    // the end, where a vector could move them and break the records handed out before.
    std::deque<std::array<std::uint8_t, 48>> candidates_;
};

TEST_F(PassiveGateTest, EachKindReadsTheKeyOfItsOwnParameter) {
    const std::pair<std::int32_t, std::int32_t> kinds[] = {
        {87, kKeyA}, {116, kKeyA}, {130, kKeyA}, {140, kKeyA}, {141, kKeyA}, {96, 0},
    };
    for (const auto& [kind, key] : kinds) {
        std::array<std::uint8_t, 48> bytes{};
        const std::int32_t p1 = 0x10000777, p2 = kKeyA;
        std::memcpy(&bytes[12], &kind, 4);
        // The key goes where the kind reads it and 0x10000777 goes into the other parameter, so
        // reading the wrong one gives a visible mismatch. Kind 96 has both filled and still must
        // give 0, the answer for a kind without a key.
        std::memcpy(&bytes[16], kind == 140 || kind == 141 ? &p2 : &p1, 4);
        std::memcpy(&bytes[20], kind == 140 || kind == 141 ? &p1 : &p2, 4);
        EXPECT_EQ(logic::candidate_passive_key(info::passiveinf_t(bytes.data())), key) << kind;
    }
}

TEST_F(PassiveGateTest, RestrictionsBlockByTheirRulesAndOnlyBossesApplyTheLaterKinds) {
    struct row_t {
        const char* name;
        passive_row_t passive;
        std::uint32_t flags;
        double hp_share;  // of the maximum
        bool holds_marker;
        std::uint32_t struck_by;
        std::vector<std::int32_t> left;
    };
    const std::int32_t a = kKeyA, b = kKeyB;
    // For 87 the list is the marker, the key, then p3, which turns the rule round: 0 blocks while
    // the marker is missing, 1 while it is held. Its fourth value, 1, lets it block a plain enemy
    // at once. The other kinds name the key first. 117 compares the HP share with its two values:
    // 0.3 is outside (0.5, 1] and blocks, 0.8 is inside and opens. 122 blocks until a party member
    // has struck, and from then on its chance decides.
    const row_t rows[] = {
        {"87 blocks while its entry is missing",
         {kEffect, 87, {kMarker, a, 0, 1}},
         kEnemySide,
         1.0,
         false,
         0,
         {b}},
        {"87 with p3 blocks while its entry is held",
         {kEffect, 87, {kMarker, a, 1, 1}},
         kEnemySide,
         1.0,
         true,
         0,
         {b}},
        {"87 with p3, entry missing: open",
         {kEffect, 87, {kMarker, a, 1, 1}},
         kEnemySide,
         1.0,
         false,
         0,
         {a, b}},
        {"117 blocks a boss at 30% outside (0.5, 1]",
         {kEffect, 117, {a}, {0.5f, 1.0f}},
         kBossSide,
         0.3,
         false,
         0,
         {b}},
        {"117 opens for a boss at 80%",
         {kEffect, 117, {a}, {0.5f, 1.0f}},
         kBossSide,
         0.8,
         false,
         0,
         {a, b}},
        {"117 is not a plain enemy's",
         {kEffect, 117, {a}, {0.5f, 1.0f}},
         kEnemySide,
         0.3,
         false,
         0,
         {a, b}},
        {"165 blocks while the own entry is held",
         {kEffect, 165, {a, kMarker, 0}},
         kBossSide,
         1.0,
         true,
         0,
         {b}},
        {"165 is not a plain enemy's",
         {kEffect, 165, {a, kMarker, 0}},
         kEnemySide,
         1.0,
         true,
         0,
         {a, b}},
        {"162 with p3 blocks while no reservation has the id",
         {kEffect, 162, {a, 77, 1}},
         kBossSide,
         1.0,
         false,
         0,
         {b}},
        {"122 of chance 0.0 blocks while no party member struck",
         {kEffect, 122, {a, 1}, {0.0f}},
         kBossSide,
         1.0,
         false,
         0,
         {b}},
        {"122 of chance 0.0 opens once a party member struck",
         {kEffect, 122, {a, 1}, {0.0f}},
         kBossSide,
         1.0,
         false,
         kCompanionSide,
         {a, b}},
        {"122 is not a plain enemy's",
         {kEffect, 122, {a, 1}, {0.0f}},
         kEnemySide,
         1.0,
         false,
         0,
         {a, b}},
    };
    for (const row_t& row : rows) {
        Passives({row.passive, {kMarker, 1}});
        battle::system_t& system = Floor(kFloor);
        const auto foe = Foe(system, 3, 2, row.flags);
        Give(*foe, kEffect);
        if (row.holds_marker) Give(*foe, kMarker);
        // The share is taken after the conditions are given, so it is a share of the maximum the
        // gate will see.
        foe->raw_hp = foe->max_hp() * row.hp_share;
        battle::unit_ai_get(*foe).struck_by = row.struck_by;
        auto list = Reactions();
        logic::gate_candidate_passives(*foe, list);
        EXPECT_EQ(Keys(list), row.left) << row.name;
    }
}

TEST_F(PassiveGateTest, AStruckBossKeepsItsDecisionForTheRound) {
    // Chance 1.0 always decides "blocked"; a decision already stored wins.
    Passives({{kEffect, 122, {kKeyA, 1, 0}, {1.0f}}});
    battle::system_t& system = Floor(kFloor);
    const auto boss = Foe(system, 3, 2, kBossSide);
    Give(*boss, kEffect);
    auto& ai = battle::unit_ai_get(*boss);
    ai.struck_by = kPlayerSide;
    // An outcome of false means not blocked. The chance of 1.0 would block the key, so both keys
    // staying shows that the stored entry is used first.
    ai.round_outcomes[kKeyA] = false;
    const auto engine = ai.third_engine;
    auto list = Reactions();
    logic::gate_candidate_passives(*boss, list);
    EXPECT_EQ(Keys(list), (std::vector<std::int32_t>{kKeyA, kKeyB}));
    EXPECT_EQ(ai.third_engine, engine);

    // Without a stored decision the chance decides and is stored.
    ai.round_outcomes.clear();
    list = Reactions();
    logic::gate_candidate_passives(*boss, list);
    EXPECT_EQ(Keys(list), (std::vector<std::int32_t>{kKeyB}));
    EXPECT_EQ(ai.round_outcomes.at(kKeyA), true);
}

TEST_F(PassiveGateTest, AStruckBossDrawsAFractionalChanceOnceFromItsThirdEngine) {
    Passives({{kEffect, 122, {kKeyA, 1, 0}, {0.5f}}});
    battle::system_t& system = Floor(kFloor);
    const auto boss = Foe(system, 3, 2, kBossSide);
    Give(*boss, kEffect);
    auto& ai = battle::unit_ai_get(*boss);
    ai.struck_by = kPlayerSide;
    auto expected = ai.third_engine;
    // This takes from a copy the same number the gate should take, so the expected result holds
    // whatever state the engine starts in. A block needs u below 0.5; u equal to 0.5 leaves the
    // key open.
    const bool blocked = 0.5 > vessik::Xorshift::canonical(expected);
    // The second ask must find the stored outcome; a new draw would move the engine past the
    // expected state.
    for (int ask = 0; ask < 2; ++ask) {
        auto list = Reactions();
        logic::gate_candidate_passives(*boss, list);
        EXPECT_EQ(Keys(list).size(), blocked ? 1u : 2u) << ask;
        EXPECT_EQ(ai.third_engine, expected) << "two draws, taken once";
    }
}

TEST_F(PassiveGateTest, AHeldBackKeyGoesAtOnceForThePlayerButForAComputerUnitOnlyOnceUsed) {
    // p3 is 0 and neither unit is given the marker, so the restriction applies to both from the
    // start. The fourth value is 0 here, and that delays the block for a computer unit until the
    // key has been used.
    Passives({{kEffect, 87, {kMarker, kKeyA, 0, 0}}, {kMarker, 1}});
    battle::system_t& system = Floor(kFloor);
    const auto player = Player(system, 2, 2);
    Give(*player, kEffect);
    auto list = Reactions();
    logic::gate_candidate_passives(*player, list);
    EXPECT_EQ(Keys(list), (std::vector<std::int32_t>{kKeyB}));

    const auto foe = Foe(system, 5, 2);
    Give(*foe, kEffect);
    auto& ai = battle::unit_ai_get(*foe);
    list = Reactions();
    logic::gate_candidate_passives(*foe, list);
    EXPECT_EQ(Keys(list), (std::vector<std::int32_t>{kKeyA, kKeyB}));
    // The first ask removes nothing but starts the tracking of used skills, which the next ask
    // relies on: once the key is in used_skills the block takes effect. The test inserts the key
    // by hand in place of a real use.
    EXPECT_TRUE(ai.tracking_used_skills);
    ai.used_skills.insert(kKeyA);
    list = Reactions();
    logic::gate_candidate_passives(*foe, list);
    EXPECT_EQ(Keys(list), (std::vector<std::int32_t>{kKeyB}));
}

}  // namespace
