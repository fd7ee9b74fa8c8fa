// Dealing an attack's damage: downable victims, the defeated mark, the
// reaction codes, the log lines and their shared flags, and the riders
// (condition breaks, HP drain, transformation, split, reinforcements) with
// the streams they draw from.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "battle/damage/attack_action.h"
#include "battle/resolver/action_streams.h"
#include "battle/system/system.h"
#include "battle/tests/attack_test_support.h"
#include "battle/units/player_unit.h"
#include "battle/units/unit_ai.h"

namespace {

namespace battle = vessik::battle;
namespace logic = vessik::battle::logic;
namespace act = vessik::battle::act;
using battle_test::AttackTest;

constexpr std::int32_t kDrain = 0x24000710;      // passive 19: 30 % of the damage, sure
constexpr std::int32_t kCall = 0x24000711;       // passive 48: 312, 313, none; from 2 hits
constexpr std::int32_t kSplit = 0x24000712;      // passive 49: into 312 below 50 %
constexpr std::int32_t kTurn = 0x24000713;       // passive 81: into 312 at 50 % or less
constexpr std::int32_t kBreakable = 0x24000714;  // a condition broken by kBreak
constexpr std::int32_t kBreak = 0x24000715;      // passive 55 on kBreakable: 0.3, ranked 0.3
constexpr std::int32_t kNapCancel = 0x24000019;  // goes with any hit

// One uniform draw of a 32-bit stream: (d1 + d2 * 2^31) / 2^62 of two steps,
// d the state >> 1. States picked for their first draw: 19 gives 0.29902,
// 7211 gives 0.30196.
constexpr std::uint32_t kJustBelowThreeTenths = 19;
// The two states sit closely on either side of 0.3: a chance that came out as 0.31 would turn the
// second into a success, and one of 0.29 would turn the first into a failure.
constexpr std::uint32_t kJustAboveThreeTenths = 7211;
// xorshift (13, 17, 5) of a state, and the state two steps on (one draw).
std::uint32_t Step(std::uint32_t x) {
    // One Step is the trace of a discarded step, and Step(Step(s)) that of a whole uniform draw;
    // the tests tell the two apart by the state left behind. A state of 0 would stay 0, so streams
    // are seeded with nonzero values.
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return x;
}

// The results of a deal land in three places, and the tests read all of them: the act's subject
// (fate, codes, HP change), the target record (marks, messages, spawn and split requests) and the
// unit itself. Table tests share one room and clear its units after each row, so that the next row
// can put new units on the same cells.
class DamageApplicationTest : public AttackTest {
protected:
    void SetUp() override {
        AttackTest::SetUp();
        // Each row is an id, a kind, the integers p1 to p4 and the reals val1 to val3. In kCall,
        // p1 to p3 name the units to call and p4 is the hit count the chance starts from.
        Passives({{kDrain, 19, {0, 30, 0, 0}, {1.0f, 1.0f, 1.0f}},
                  {kCall, 48, {kSpawn, kSpawnB, 999, 2}, {6.0f, 0.1f, 0.5f}},
                  {kSplit, 49, {kSpawn, 0, 0, 0}, {0.5f, 0.5f, 0.5f}},
                  {kTurn, 81, {kSpawn, 0, 0, 0}, {0.5f, 0.5f, 0.5f}},
                  {kBreakable, 1},
                  {kBreak, 55, {kBreakable, 0, 0, 0}, {0.3f, 0.3f, 0.3f}},
                  {kNapCancel, 1}});
        // Group 2 holds the log lines and group 1 the names put into them. The tests compare whole
        // lines, so a changed wording here must be changed in their expected strings too.
        Texts(R"({"2": {"12": "Slain!", "13": "Critical!", "14": "<unit> takes <num><col>",
                        "16": "<unit> heals <num><col>", "193": "<skill> bounces off <unit>",
                        "194": "It bounces off <unit>"},
                  "1": {"310": "Brute", "311": "Imp", "10": "Hero", "268435712": "Smash"}})");
        // The room comes last because the tables are loaded with the battle; passives or texts
        // written after it would not be in effect.
        system_ = &Room();
    }

    battle::system_t* system_ = nullptr;
};

TEST_F(DamageApplicationTest, ADownableNpcFelledByAnotherUnitStaysAtOneHp) {
    struct row_t {
        const char* name;
        bool npc_attacker;
        std::int32_t attacker_counter;
        std::int32_t victim_counter;
        std::int32_t expected;
    };
    // The victim gets the attacker's count plus one, unless it already has a smaller count of its
    // own: 2 gives 3, while 5 would give 6 and so leaves the victim's 4. A victim's count of 0
    // means none and does not win as the smaller one.
    const row_t rows[] = {
        {"the player downs it", false, 0, 0, 1},
        {"an npc without a count downs it", true, 0, 0, 1},
        {"an npc down twice downs it", true, 2, 0, 3},
        {"it keeps its smaller count", true, 5, 4, 4},
    };
    for (const row_t& row : rows) {
        SCOPED_TRACE(row.name);
        auto& victim = Enemy(*system_, 3, 2, 30.0, kDownable);
        auto& attacker =
            row.npc_attacker ? Enemy(*system_, 2, 2, 30.0) : Target(Player(*system_, 2, 2));
        if (row.npc_attacker)
            battle::unit_ai_get(*attacker.unit).down_counter = row.attacker_counter;
        battle::unit_ai_get(*victim.unit).down_counter = row.victim_counter;
        Act(attacker);
        auto& attack = Attack(attacker, AttackRow({{32, 0x01}}));
        act::subject_t subject(*victim.unit);
        // 45 damage against 30 HP would be lethal, so the 1 HP left afterwards can only come from
        // the downing rule.
        Deal(attack, subject, victim, attacker, 45.0);
        EXPECT_EQ(victim.unit->hp(), 1.0);
        EXPECT_EQ(battle::unit_ai_get(*victim.unit).down_counter, row.expected);
        // A downed unit does not count as defeated: its fate stays 0, while the flag of the HP
        // change and the entry in downed_units carry the news.
        EXPECT_EQ(subject.fate, 0);
        ASSERT_TRUE(subject.hp_change);
        EXPECT_TRUE(subject.hp_change->flag);
        ASSERT_TRUE(system_->downed_units);
        EXPECT_EQ(system_->downed_units->count(victim.unit->id()), 1u);
        system_->units.clear();
    }
}

TEST_F(DamageApplicationTest, ADownableUnitHurtingItselfIsOnlyMarkedDefeated) {
    auto& self = Enemy(*system_, 3, 2, 30.0, kDownable);
    Act(self);
    auto& attack = Attack(self, AttackRow({{32, 0x01}}));
    act::subject_t subject(*self.unit);
    // The same record is both victim and attacker, which is what switches the downing off. The
    // deal then stops at the mark: fate 1, but HP, log and downed_units stay untouched, unlike a
    // blow from another unit.
    Deal(attack, subject, self, self, 45.0);
    EXPECT_EQ(subject.fate, 1);
    EXPECT_EQ(self.unit->hp(), 30.0);
    EXPECT_FALSE(subject.hp_change);
    EXPECT_TRUE(Lines().empty());
    EXPECT_FALSE(system_->downed_units);
}

TEST_F(DamageApplicationTest, HitsOnUnitsThatReactPushTheirCodes) {
    struct row_t {
        const char* name;
        double hp;
        double damage;
        std::uint32_t attacker_side;
        std::uint8_t options;
        std::uint8_t byte81;
        std::vector<std::uint32_t> codes;
    };
    // The pinch code 15 marks a crossing, not a state: 25 % to 18 % pushes it, 20 % to 10 % does
    // not because the unit was already inside. A fatal hit pushes only the defeat code, 17 or 16
    // by the attacker's side, and no 15 although it passes the same border.
    const row_t rows[] = {
        {"25 % to 18 %: into the pinch", 25, 7, kPlayerSide, 0, 0, {15}},
        {"20 % to 10 %: already in it", 20, 10, kPlayerSide, 0, 0, {}},
        {"with the option bit the hit itself", 25, 7, kPlayerSide, 1, 0, {12, 15}},
        {"felled by the other side", 25, 30, kPlayerSide, 0, 0, {17}},
        {"felled by its own side", 25, 30, kEnemySide, 0, 0, {16}},
        {"byte 81 bit 5 keeps it quiet", 25, 7, kPlayerSide, 1, 0x20, {}},
    };
    for (const row_t& row : rows) {
        SCOPED_TRACE(row.name);
        auto& victim = Enemy(*system_, 3, 2, row.hp);
        auto& attacker = Enemy(*system_, 2, 2, 50.0, kTough, {}, row.attacker_side);
        Act(attacker, row.options);
        auto& attack = Attack(attacker, AttackRow({{32, 0x01}, {81, row.byte81}}));
        act::subject_t subject(*victim.unit);
        Deal(attack, subject, victim, attacker, row.damage);
        // The vectors are compared in order, so code 12 for the hit has to be pushed before code
        // 15 for the pinch.
        EXPECT_EQ(subject.voices, row.codes);
        // Bit 5 of byte 81 suppresses the hit mark along with the codes; the damage itself is
        // still dealt.
        EXPECT_EQ(victim.hit_mark, row.byte81 == 0 ? 1 : 0);
        // Defeat means less than 1 HP left: 25 - 7 = 18 keeps fate 0, 25 - 30 = -5 sets it to 1.
        EXPECT_EQ(subject.fate, row.hp - row.damage < 1.0 ? 1 : 0);
        system_->units.clear();
    }
}

TEST_F(DamageApplicationTest, TheLinesOfAHitAndTheFlagEachDamageLineShares) {
    auto& victim = Enemy(*system_, 3, 2, 50.0);
    auto& user = Target(Player(*system_, 2, 2));
    Act(user);
    auto& attack = Attack(user, AttackRow({{32, 0x01}}));
    act::subject_t subject(*victim.unit);
    // A message already waiting on the record comes out after the damage line of the next deal,
    // and the queue is emptied by it.
    victim.messages.emplace_back("queued by the formula", 21);
    const logic::passive_source_t source(user.unit);
    // The HP passed in is the value before this hit, so the three calls go 50, 43, 40 as 7 and
    // then 3 are taken off. The third flag brings the critical line here, and the second flag
    // brings the defeat line in the next call.
    attack.deal_damage(subject, victim, user, source, 50.0, 7.0, false, false, true, false, false);
    const std::shared_ptr<bool> first = victim.damage_line_flag;
    ASSERT_TRUE(first);
    EXPECT_FALSE(*first);
    // This hit of 3 logs the defeat line but no damage line, so it must leave the shared flag
    // alone.
    attack.deal_damage(subject, victim, user, source, 43.0, 3.0, false, true, false, false, false);
    EXPECT_EQ(Lines(), (std::vector<std::string>{"Critical!", "[ff8000]Brute[] takes 7[]",
                                                 "queued by the formula", "Slain!"}));
    EXPECT_TRUE(victim.messages.empty());
    // Only a damage line hands the flag on.
    EXPECT_EQ(victim.damage_line_flag, first);
    // A new damage line sets the flag of the line before it to true and puts a fresh false one on
    // the record. The copy held in `first` lets the test see the old flag change.
    attack.deal_damage(subject, victim, user, source, 40.0, 2.0, false, false, false, false, false);
    EXPECT_TRUE(*first);
    EXPECT_FALSE(*victim.damage_line_flag);
    // All three hits add up, 7 + 3 + 2, including the one without a damage line.
    EXPECT_DOUBLE_EQ(victim.damage_taken, 12.0);
}

TEST_F(DamageApplicationTest, AReflectedHitNamesTheReflectorOncePerPlace) {
    auto& user = Target(Player(*system_, 2, 2));
    auto& reflector = Enemy(*system_, 3, 2, 50.0);
    Act(user);
    // Bytes 0 to 3 are the id in little-endian order: 00 01 00 10 is 0x10000100, or 268435712, the
    // key under which the name Smash is stored.
    const info::skillinf_t named = AttackRow({{0, 0x00}, {1, 0x01}, {2, 0x00}, {3, 0x10}});
    auto& attack = Attack(user, named);
    const logic::passive_source_t source(reflector.unit);
    // The attacker takes the victim's role and its own act record serves as the subject, with the
    // reflector as source. The last flag marks the hit as reflected. Two hits of 2 take 50 HP to
    // 46, yet the bounce line appears once.
    for (int k = 0; k < 2; ++k)
        attack.deal_damage(act_->user, user, reflector, source, user.current_hp(), 2.0, false,
                           false, false, false, true);
    const std::vector<std::string> lines = Lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "[ff80ff]Smash[] bounces off [ff8000]Brute[]");
    EXPECT_EQ(std::count(lines.begin(), lines.end(), lines.front()), 1);
    EXPECT_EQ(user.unit->hp(), 46.0);
}

TEST_F(DamageApplicationTest, AnHpDrainOfThreeTenthsHealsOne) {
    struct row_t {
        const char* name;
        std::uint8_t byte84;
        std::uint32_t steps;  // of the drain stream
    };
    const row_t rows[] = {
        {"a plain attack discards a step first", 0x00, 1},
        {"a tagged attack does not", 0x80, 0},
    };
    for (const row_t& row : rows) {
        SCOPED_TRACE(row.name);
        auto user_unit = Player(*system_, 2, 2);
        // Starting at 40 HP leaves room for the heal to show.
        user_unit->set_hp_direct(40.0, false);
        Give(*user_unit, kDrain);
        auto& user = Target(user_unit);
        auto& victim = Enemy(*system_, 3, 2, 50.0);
        Act(user);
        auto& attack = Attack(user, AttackRow({{32, 0x01}, {84, row.byte84}}));
        Stream(logic::kDrainStream) = {1234u};
        act::subject_t subject(*victim.unit);
        // 30 % of 1 damage is 0.3, which still heals a whole point, so HP goes from 40 to 41.
        Deal(attack, subject, victim, user, 1.0);
        EXPECT_EQ(user.unit->hp(), 41.0);
        ASSERT_TRUE(act_->user.hp_change);
        EXPECT_EQ(act_->user.hp_change->total, 1.0);
        EXPECT_EQ(Lines().back(), "[80ffff]Hero[] heals 1[]");
        // The drain is sure and takes no draw, so a plain attack moves the stream by its one
        // discarded step and a tagged one not at all.
        EXPECT_EQ(Stream(logic::kDrainStream).x, row.steps == 0 ? 1234u : Step(1234u));
        system_->units.clear();
    }
}

TEST_F(DamageApplicationTest, ATpDrainLowersThePartysTpAndPushesTheCodeOfTheLineItCrosses) {
    // Passive 53, sure (val1 1.0), draining its p1 each.
    constexpr std::int32_t kDrainTwelve = 0x24000720;
    constexpr std::int32_t kDrainSix = 0x24000721;
    constexpr std::int32_t kDrainTen = 0x24000722;
    constexpr std::int32_t kDrainFive = 0x24000723;
    Passives({{kDrainTwelve, 53, {12, 0, 0, 0}, {1.0f, 1.0f, 1.0f}},
              {kDrainSix, 53, {6, 0, 0, 0}, {1.0f, 1.0f, 1.0f}},
              {kDrainTen, 53, {10, 0, 0, 0}, {1.0f, 1.0f, 1.0f}},
              {kDrainFive, 53, {5, 0, 0, 0}, {1.0f, 1.0f, 1.0f}}});
    Config({{3, data_test::Int(30)}, {4, data_test::Int(30)}});
    system_ = &Room();  // the tables reload with the battle
    struct row_t {
        const char* name;
        std::int32_t drain;
        std::int32_t before, after;
        std::vector<std::uint32_t> codes;
    };
    // Emptying the TP takes precedence: 12 to 0 also passes 10 but pushes only 34. The borders are
    // 20 and 10, and a drain that starts below both, such as 9 to 4, pushes nothing.
    const row_t rows[] = {
        {"12 to 0 empties it", kDrainTwelve, 12, 0, {34}},
        {"15 to 9 crosses 10", kDrainSix, 15, 9, {33}},
        {"25 to 15 crosses 20", kDrainTen, 25, 15, {33}},
        {"9 to 4 crosses nothing", kDrainFive, 9, 4, {}},
    };
    for (const row_t& row : rows) {
        SCOPED_TRACE(row.name);
        auto hero = AddPlayer(*system_, kReactingHero, 3, 2);
        hero->set_hp_direct(50.0, false);
        auto& victim = Target(hero);
        auto& attacker = Enemy(*system_, 2, 2, 50.0, kTough, {row.drain});
        // The TP belongs to the party and not to the unit, so clearing the units does not reset it
        // and each row has to set it again.
        battle::unit::set_player_tp(row.before);
        Act(attacker);
        auto& attack = Attack(attacker, AttackRow({{32, 0x01}}));
        act::subject_t subject(*victim.unit);
        Deal(attack, subject, victim, attacker, 1.0);
        EXPECT_EQ(battle::unit::player_tp_stored(), row.after);
        EXPECT_EQ(subject.voices, row.codes);
        ASSERT_TRUE(subject.extra_results);
        const auto& tp = subject.extra_results->groups[1];
        EXPECT_EQ(tp[0], row.before) << "the value before the drain";
        EXPECT_EQ(tp[1], row.after);
        // The change is signed, so a drain is negative: 15 to 9 gives -6.
        EXPECT_EQ(tp[3], row.after - row.before);
        system_->units.clear();
    }
}

TEST_F(DamageApplicationTest, ReinforcementsComeByTheChanceTheHitsTakenGive) {
    // p4 2, val1 6, val2 0.1, val3 0.5 after 4 hits: 0.1 + 0.4 x 2 / 4.
    struct row_t {
        const char* name;
        std::uint32_t state;
        bool called;
    };
    // The chance rises in a line from val2 at p4 hits to val3 at val1 hits, so 4 hits lie halfway
    // between 2 and 6 and give 0.3.
    const row_t rows[] = {
        {"a draw just below 0.3 calls", kJustBelowThreeTenths, true},
        {"a draw just above 0.3 does not", kJustAboveThreeTenths, false},
    };
    for (const row_t& row : rows) {
        SCOPED_TRACE(row.name);
        auto& user = Target(Player(*system_, 2, 2));
        auto& victim = Enemy(*system_, 3, 2, 50.0, kTough, {kCall});
        battle::unit_ai_get(*victim.unit).hit_count = 4;
        Act(user);
        auto& attack = Attack(user, AttackRow({{32, 0x01}}));
        Stream(logic::kReinforcementStream) = {row.state};
        act::subject_t subject(*victim.unit);
        Deal(attack, subject, victim, user, 5.0);
        EXPECT_EQ(Stream(logic::kReinforcementStream).x, Step(Step(row.state)));
        if (row.called) {
            ASSERT_TRUE(victim.spawn_records);
            // The third entry, 999, names no unit and is dropped, which leaves two records in the
            // order of p1 and p2.
            ASSERT_EQ(victim.spawn_records->size(), 2u);
            EXPECT_EQ((*victim.spawn_records)[0].id(), kSpawn);
            EXPECT_EQ((*victim.spawn_records)[1].id(), kSpawnB);
            // A call uses up the hits counted so far; a failed roll keeps them, so the chance is
            // not lost.
            EXPECT_EQ(battle::unit_ai_get(*victim.unit).hit_count, 0);
        } else {
            EXPECT_FALSE(victim.spawn_records);
            EXPECT_EQ(battle::unit_ai_get(*victim.unit).hit_count, 4);
        }
        system_->units.clear();
    }
}

TEST_F(DamageApplicationTest, AHitBelowTheThresholdRequestsASplitAndATransformation) {
    auto& user = Target(Player(*system_, 2, 2));
    auto& splitting = Enemy(*system_, 3, 2, 60.0, kTough, {kSplit});
    auto& turning = Enemy(*system_, 4, 2, 60.0, kTough, {kTurn});
    Act(user);
    auto& attack = Attack(user, AttackRow({{32, 0x01}}));
    act::subject_t first(*splitting.unit);
    Deal(attack, first, splitting, user, 20.0);
    act::subject_t second(*turning.unit);
    Deal(attack, second, turning, user, 5.0);
    // 40 % left: split with a ratio of 0.4 / 0.5; 55 % left: no turn yet.
    ASSERT_TRUE(splitting.split_records);
    ASSERT_EQ(splitting.split_records->records.size(), 2u);
    EXPECT_EQ(splitting.split_records->records[0].id(), kSpawn);
    EXPECT_EQ(splitting.split_records->records[1].id(), kSpawn);
    EXPECT_DOUBLE_EQ(splitting.split_records->ratio, 0.8);
    EXPECT_EQ(splitting.split_records->cause.id(), kSplit);
    EXPECT_FALSE(turning.transform_target);
    // The second hit starts from the 55 HP left by the first and lands on exactly 50 %. That is
    // enough for the transformation, whose border is inclusive, while the split asks for less than
    // half.
    Deal(attack, second, turning, user, 5.0);
    ASSERT_TRUE(turning.transform_target);
    EXPECT_EQ(turning.transform_target->id(), kSpawn);
}

TEST_F(DamageApplicationTest, ConditionBreaksRollOnTheStreamOfTheVictimsRank) {
    struct row_t {
        const char* name;
        std::uint32_t flags;
        std::size_t stream;
        std::uint32_t state;
        bool broken;
    };
    // Masking with 0xFF keeps the low byte, which holds the side, and clears the rank bits above
    // it. Both ranks have a chance of 0.3, so the rows differ in the stream drawn from and in the
    // state.
    const row_t rows[] = {
        {"unranked, draw below 0.3", kEnemySide & 0xFF, logic::kFirstBreakStream,
         kJustBelowThreeTenths, true},
        {"unranked, draw above 0.3", kEnemySide & 0xFF, logic::kFirstBreakStream,
         kJustAboveThreeTenths, false},
        {"ranked, draw below 0.3", kEnemySide, logic::kSecondBreakStream, kJustBelowThreeTenths,
         true},
    };
    for (const row_t& row : rows) {
        SCOPED_TRACE(row.name);
        auto& user = Target(Player(*system_, 2, 2));
        auto& victim = Enemy(*system_, 3, 2, 50.0, kTough, {kBreakable, kBreak}, row.flags);
        Act(user);
        auto& attack = Attack(user, AttackRow({{32, 0x01}}));
        Stream(row.stream) = {row.state};
        act::subject_t subject(*victim.unit);
        Deal(attack, subject, victim, user, 5.0);
        EXPECT_EQ(Stream(row.stream).x, Step(Step(row.state)));
        EXPECT_EQ(victim.unit->has_passive_id(kBreakable), !row.broken);
        // The passive that does the breaking stays on the unit; only the condition it names is
        // removed.
        EXPECT_TRUE(victim.unit->has_passive_id(kBreak));
        system_->units.clear();
    }
}

TEST_F(DamageApplicationTest, TheNapCancelGoesWithAnyHitWithoutARoll) {
    auto& user = Target(Player(*system_, 2, 2));
    auto& victim = Enemy(*system_, 3, 2, 50.0, kTough, {kNapCancel});
    Act(user);
    auto& attack = Attack(user, AttackRow({{32, 0x01}}));
    Stream(logic::kFirstBreakStream) = {77u};
    act::subject_t subject(*victim.unit);
    Deal(attack, subject, victim, user, 5.0);
    EXPECT_FALSE(victim.unit->has_passive_id(kNapCancel));
    // An unmoved state shows that the removal is unconditional; a roll, even a successful one,
    // would have left the stream two steps on.
    EXPECT_EQ(Stream(logic::kFirstBreakStream).x, 77u);
}

}  // namespace
