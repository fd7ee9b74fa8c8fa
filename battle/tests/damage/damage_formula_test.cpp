// The damage formula: exact results of its bases, clamps, multipliers,
// truncation and caps, the critical hit's share and an item attack that
// reads only the item's passives.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "battle/damage/attack_action.h"
#include "battle/system/system.h"
#include "battle/tests/logic_test_support.h"
#include "battle/units/enemy_unit.h"
#include "data/records/dungeon_record.h"

namespace {

namespace battle = vessik::battle;
namespace act = vessik::battle::act;
namespace logic = vessik::battle::logic;
namespace unit = vessik::battle::unit;
using battle_test::kWideRoom;
using data_test::Double;

// Of the units written in SetUp only this one has a race, so the race-bound passives and the
// instant death are tried on it.
constexpr std::int32_t kPlain = 360;    // race 5
// The most negative and the largest entry are added: -0.25 + 0.5 raises 100 damage to 125, and the
// 0.25 in between has no effect.
constexpr std::int32_t kGuarded = 361;  // passive 7: 0.25, 0.5, -0.25
constexpr std::int32_t kAverse = 362;   // passive 5 on attribute 0: a factor of -1
constexpr std::int32_t kFierce = 363;   // passive 57 on race 5: +1.0
constexpr std::int32_t kDeadly = 364;   // passive 20 at rate 0: a death rate that never draws
constexpr std::int32_t kRace = 5;
constexpr std::int32_t kBlade = 0x21000001;  // an item of kind 6, passive 57 on race 5: +0.5

// An effect record built byte by byte: flag bits at their record offsets
// and the reals `mult`, `add` and `scale` (1 unless set).
class effect_bytes_t {
public:
    // A zeroed record would have a scale of 0 and wipe out the damage, so the neutral 1 is set
    // before anything else.
    effect_bytes_t() { real(60, 1.0f); }
    // Bits are ORed in, so several can be chained on one offset. byte() overwrites instead and has
    // to come before any bit() on the same offset.
    effect_bytes_t& bit(std::size_t offset, unsigned b) {
        bytes_[offset] |= static_cast<std::uint8_t>(1u << b);
        return *this;
    }
    effect_bytes_t& byte(std::size_t offset, std::uint8_t value) {
        bytes_[offset] = value;
        return *this;
    }
    effect_bytes_t& real(std::size_t offset, float value) {
        // Copying the raw bytes puts the value at any offset without regard to alignment, in the
        // byte order of the machine.
        std::memcpy(bytes_.data() + offset, &value, sizeof value);
        return *this;
    }
    effect_bytes_t& integer(std::size_t offset, std::int32_t value) {
        std::memcpy(bytes_.data() + offset, &value, sizeof value);
        return *this;
    }
    // The fixed base shares offset 56 with `add`: with bit 4 of byte 32 the real there is the
    // damage itself, without it the amount added to a stat base.
    effect_bytes_t& fixed(float amount) { return bit(32, 4).real(56, amount); }
    // The view is given a pointer into bytes_, so the tests keep the builder alive for as long as
    // they use the view.
    info::skillinf_t view() const { return info::skillinf_t(bytes_.data()); }

private:
    std::array<std::uint8_t, info::skillinf_t::kRecordSize> bytes_{};
};

// Most tests go through Compute, which sets up a floor, two units and their records and runs the
// formula once. Tests that need an attack object or an item call compute_damage themselves. Stats
// are written onto the records by hand, so the expected numbers follow from the test and not from
// the level tables.
class DamageFormulaTest : public battle_test::LogicTest {
protected:
    void SetUp() override {
        LogicTest::SetUp();
        WriteRecords("table btDifficulty\nrecord\nid 0\nmultiplier[0] 1\nmultiplier[1] 1\n");
        // Unit 360 carries its race in `quantity`. The enemies of the other kinds differ through
        // the passives stored under their own ids.
        WriteRecords(
            "table btUnit\n"
            "record\nid 10\nkind 1\nsize 1\nbase_stat[0] 50\n"
            "record\nid 300\nkind 1\nsize 1\nbase_stat[0] 20\n"
            "record\nid 360\nkind 1\nsize 1\nbase_stat[0] 50\nquantity 5\n"
            "record\nid 361\nkind 1\nsize 1\nbase_stat[0] 50\n"
            "record\nid 362\nkind 1\nsize 1\nbase_stat[0] 50\n"
            "record\nid 363\nkind 1\nsize 1\nbase_stat[0] 50\n"
            "record\nid 364\nkind 1\nsize 1\nbase_stat[0] 20\n"
            "record\nid 0x21000001\nkind 6\nsize 1\n");
        // A passive record belongs to the unit or item with the same id, and repeated ids add up
        // to a list: the three records of 361 give that unit three entries of passive 7.
        WriteRecords(
            "table btPassive\n"
            "record\nid 0x24000100\nkind 134\n"
            "record\nid 361\nkind 7\namount[1] 0.25\n"
            "record\nid 361\nkind 7\namount[1] 0.5\n"
            "record\nid 361\nkind 7\namount[1] -0.25\n"
            "record\nid 362\nkind 5\nparam[0] 0\nparam[1] 0\namount[0] 2\n"
            "record\nid 363\nkind 57\nparam[0] 5\namount[1] 1\n"
            "record\nid 364\nkind 20\n"
            "record\nid 0x21000001\nkind 57\nparam[0] 5\namount[1] 0.5\n");
        // These two values shape the critical hit: 156 raises the multiplier by 0.5 and 157 adds 5
        // to the base.
        Config({{156, Double(0.5)}, {157, Double(5.0)}});
    }

    // An unranked target of `kind` with `hp` HP; its record's passives count.
    static std::shared_ptr<unit::enemy_unit_t> Target(battle::system_t& system, std::int32_t kind,
                                                      double hp) {
        return Enemy(system, kind, 3, 2, hp);
    }
    static std::shared_ptr<unit::enemy_unit_t> Enemy(battle::system_t& system, std::int32_t kind,
                                                     int x, int y, double hp = 20.0) {
        auto made = std::make_shared<unit::enemy_unit_t>(
            Args(system, kind, x, y, 0), unit::enemy_creation_t{true, 1, {}}, system.ritem);
        // The bound is the larger of the wanted HP and the unit's own maximum, so that rows can
        // ask for 350 or 500 HP.
        made->set_hp(hp, false, std::max(hp, made->max_hp()));
        system.units[made->id()] = made;
        return made;
    }

    struct outcome_t {
        double damage = 0.0;
        bool tag = false;
        bool death = false;
    };

    // The reference leads into the dungeon's own state, so assigning to it seeds the next roll and
    // reading it afterwards shows how far the formula moved it.
    static vessik::Xorshift::xorshift_t<32>& Stream(std::size_t n) {
        return vessik::data::dungeon_instance().change().stream(n);
    }

    // One computation of an attacker of `attacker_kind` on a target of
    // `kind` with `hp` HP out of `max_hp` and third stat 8; the attacker's
    // second stat is 8.
    outcome_t Compute(const effect_bytes_t& effect, std::int32_t kind, double hp, double max_hp,
                      bool with_record = true, std::int32_t attacker_kind = kEnemyKind) {
        // Tests seed the instant-death stream before calling Compute and read it afterwards, so
        // setting up the floor and the units must not draw from it.
        battle::system_t& system = FloorAt(kWideRoom, 1001, 3);
        // An attacker of its own kind is an enemy whose record's passives count.
        const std::shared_ptr<unit::unit_t> attacker_unit =
            attacker_kind == kEnemyKind
                ? std::shared_ptr<unit::unit_t>(Npc(system, kEnemyKind, 0, 2, 2))
                : Enemy(system, attacker_kind, 2, 2);
        const auto target_unit = Target(system, kind, hp);
        logic::target_record_t attacker(attacker_unit);
        // The second stat, 8, is the base for effects without a fixed amount.
        attacker.stats = {20.0, 8.0, 0.0, 0.0};
        logic::target_record_t target(target_unit);
        target.hp_ceiling = max_hp;
        // Half of the third stat is the defence, so 8 takes 4 off the damage unless bit 7 of byte
        // 32 skips it.
        target.stats = {max_hp, 0.0, 8.0, 0.0};
        logic::passive_source_t source(attacker_unit.get());
        act::subject_t subject(*target_unit);
        // 2 stands for an ordinary hit; a critical one raises it to 3.
        subject.hit_result = 2;
        outcome_t out;
        // The pointer for the death result is passed even when the subject is null, so a test can
        // tell that no death was rolled rather than that none was reported.
        logic::attack_t::compute_damage(out.damage, out.tag, hp, false, attacker, source, target,
                                        effect.view(), {}, nullptr, nullptr, nullptr,
                                        with_record ? &subject : nullptr, &out.death, false);
        return out;
    }
};

TEST_F(DamageFormulaTest, ResultsComeOutAsExactDoubles) {
    // With defence on, 10 - 4 gives 6. A stat base of 8 becomes 8 x 2 + 3 = 19, but stays 8 under
    // the gate, bit 6 of byte 32. A scale of 0.5 makes 25 into 12.5, which truncates to 12.
    // Truncation goes toward zero, so -7.9 ends at -7 and not -8. The kill results escape it and
    // stay one step below a whole number: 36 for a maximum of 35, 1000 for the three digits of
    // 350.
    const struct {
        const char* name;
        effect_bytes_t effect;
        std::int32_t kind;
        double hp;
        double max_hp;
        double expected;
        bool death;
    } cases[] = {
        {"a certain kill ends just below max + 1", effect_bytes_t().bit(33, 3), kPlain, 35.0, 35.0,
         std::nextafter(36.0, 0.0), false},
        {"an instant death rounds up to the digits of the maximum",
         effect_bytes_t().fixed(20.0f).bit(32, 7).bit(33, 0).integer(36, kRace), kPlain, 350.0,
         350.0, std::nextafter(1000.0, 0.0), true},
        {"0.4 after defence is clamped to 1", effect_bytes_t().fixed(0.4f).bit(32, 7), kPlain, 50.0,
         50.0, 1.0, false},
        {"defence takes half the third stat", effect_bytes_t().fixed(10.0f), kPlain, 50.0, 50.0,
         6.0, false},
        {"7.9 truncates to 7", effect_bytes_t().fixed(7.9f).bit(32, 7), kPlain, 50.0, 50.0, 7.0,
         false},
        {"-7.9 truncates to -7", effect_bytes_t().fixed(7.9f).bit(32, 7), kAverse, 50.0, 50.0, -7.0,
         false},
        {"a non-lethal hit leaves just below 1 HP",
         effect_bytes_t().fixed(25.0f).bit(32, 7).bit(34, 0), kPlain, 10.0, 50.0,
         10.0 - 1.0000000000000002, false},
        {"passive 7 adds its most negative and its largest entry",
         effect_bytes_t().fixed(100.0f).bit(32, 7), kGuarded, 500.0, 500.0, 125.0, false},
        {"scale applies without the gate", effect_bytes_t().fixed(25.0f).bit(32, 7).real(60, 0.5f),
         kPlain, 100.0, 100.0, 12.0, false},
        {"the gate without passive 37 skips scale",
         effect_bytes_t().fixed(25.0f).bit(32, 7).bit(32, 6).real(60, 0.5f), kPlain, 100.0, 100.0,
         25.0, false},
        {"the gate without passive 37 cannot kill",
         effect_bytes_t().fixed(25.0f).bit(32, 7).bit(32, 6), kPlain, 10.0, 100.0,
         10.0 - 1.0000000000000002, false},
        {"the gate skips mult and add of a stat base",
         effect_bytes_t().bit(32, 7).bit(32, 6).real(52, 2.0f).real(56, 3.0f), kPlain, 100.0, 100.0,
         8.0, false},
        {"a stat base takes mult and add",
         effect_bytes_t().bit(32, 7).real(52, 2.0f).real(56, 3.0f), kPlain, 100.0, 100.0, 19.0,
         false},
        {"damage fixed to 1", effect_bytes_t().fixed(40.0f).bit(32, 7).bit(33, 6), kPlain, 100.0,
         100.0, 1.0, false},
        {"no damage", effect_bytes_t().fixed(40.0f).bit(32, 7).bit(32, 5), kPlain, 100.0, 100.0,
         0.0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const outcome_t out = Compute(c.effect, c.kind, c.hp, c.max_hp);
        // The comparison is exact on purpose: a tolerance would accept 36 where the largest double
        // below 36 is expected.
        EXPECT_EQ(out.damage, c.expected);
        EXPECT_EQ(out.death, c.death);
    }
}

TEST_F(DamageFormulaTest, ACriticalHitAddsItsBonusSkipsDefenceAndRaisesTheMultiplier) {
    battle::system_t& system = FloorAt(kWideRoom, 1001, 3);
    const auto attacker_unit = Npc(system, kEnemyKind, 0, 2, 2);
    const auto target_unit = Target(system, kPlain, 50.0);
    logic::target_record_t attacker(attacker_unit);
    logic::target_record_t target(target_unit);
    target.hp_ceiling = 50.0;
    target.stats = {50.0, 0.0, 8.0, 0.0};
    // A critical rate of 100 % is certain.
    const effect_bytes_t effect = effect_bytes_t().fixed(10.0f).byte(40, 100);
    // A real act and attack are built here because the critical hit is computed with an attack
    // object, which Compute leaves null.
    act::action_t act(&system, {}, 0, 0, act::user_t(*attacker_unit, false, false), false);
    logic::attack_t attack(&act, &attacker, nullptr, nullptr, effect.view(), {});
    act::subject_t subject(*target_unit);
    subject.hit_result = 2;
    logic::passive_source_t source(attacker_unit.get());
    double damage = 0.0;
    bool tag = false;
    logic::attack_t::compute_damage(damage, tag, 50.0, false, attacker, source, target,
                                    effect.view(), {}, nullptr, nullptr, &attack, &subject, nullptr,
                                    false);
    // (10 + 5) x (1 + 0.5), no defence of 4.
    EXPECT_EQ(damage, 22.0);
    EXPECT_EQ(subject.hit_result, 3);
}

// A uniform draw takes two steps of the instant-death stream; the states
// below give first draws of 0.39940 (2379), 0.40042 (474), 0.19824 (2269)
// and 0.20074 (4591).
TEST_F(DamageFormulaTest, TheDeathPercentageIsSharedWithTheCriticalAtOneHundred) {
    // The three rates go into bytes 40, 41 and 42. The first pair also proves the sharing: at a
    // plain 20 % the draw of 0.39940 would not kill.
    const struct {
        const char* name;
        std::uint8_t critical, evasion, death;
        std::uint32_t state;
        bool dies;
    } cases[] = {
        // 30 + 50 + 20 reach 100: death takes 20 / (30 + 20).
        {"0.4 against a draw of 0.39940", 30, 50, 20, 2379, true},
        {"0.4 against a draw of 0.40042", 30, 50, 20, 474, false},
        // 30 + 0 + 20 stay below 100: 20 / 100.
        {"0.2 against a draw of 0.19824", 30, 0, 20, 2269, true},
        {"0.2 against a draw of 0.20074", 30, 0, 20, 4591, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const effect_bytes_t effect = effect_bytes_t()
                                          .fixed(10.0f)
                                          .bit(32, 7)
                                          .byte(40, c.critical)
                                          .byte(41, c.evasion)
                                          .byte(42, c.death);
        // The stream is seeded for each case, so the result does not depend on the cases before
        // it.
        Stream(logic::kInstantDeathStream) = {c.state};
        EXPECT_EQ(Compute(effect, kPlain, 50.0, 50.0).death, c.dies);
        // The two steps are worked out here independently of the stream class. They are due
        // whether the target dies or not, so the outcome does not change what later rolls see.
        std::uint32_t x = c.state;
        for (int k = 0; k < 2; ++k) {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
        }
        EXPECT_EQ(Stream(logic::kInstantDeathStream).x, x) << "one uniform draw";
    }
}

TEST_F(DamageFormulaTest, ADeathRatePassiveDiscardsAStepUnlessTheAttackIsTagged) {
    // A class-one attack under passive 20 at rate 0 draws nothing for the
    // rate itself; only the discard before it moves the stream.
    const struct {
        const char* name;
        std::uint8_t byte84;
        std::uint32_t expected;
    } cases[] = {
        {"untagged: one discarded step", 0x00, 266172694u},  // 1000 after one step
        {"tagged: no discard", 0x80, 1000u},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The record's own death percentage in byte 42 stays 0, so any movement of the stream
        // comes from the attacker's passive.
        const effect_bytes_t effect =
            effect_bytes_t().fixed(10.0f).bit(32, 0).bit(32, 7).byte(84, c.byte84);
        Stream(logic::kInstantDeathStream) = {1000u};
        // Naming kDeadly as the attacker makes Compute build an enemy whose record's passives
        // count, in place of the plain NPC.
        EXPECT_FALSE(Compute(effect, kPlain, 50.0, 50.0, true, kDeadly).death);
        EXPECT_EQ(Stream(logic::kInstantDeathStream).x, c.expected);
    }
}

// Saved games replay these draws: ten death rolls at 50 % from state 1234.
TEST_F(DamageFormulaTest, TheInstantDeathStreamGivesThePinnedRolls) {
    const effect_bytes_t effect = effect_bytes_t().fixed(10.0f).bit(32, 7).byte(42, 50);
    std::uint32_t state = 1234u;
    std::vector<int> deaths;
    for (int k = 0; k < 10; ++k) {
        // Each roll starts from the state the previous one left, so the ten form a single run of
        // the stream.
        Stream(logic::kInstantDeathStream) = {state};
        deaths.push_back(Compute(effect, kPlain, 50.0, 50.0).death ? 1 : 0);
        state = Stream(logic::kInstantDeathStream).x;
    }
    EXPECT_EQ(deaths, (std::vector<int>{1, 0, 0, 0, 0, 1, 1, 0, 0, 1}));
    // The final state catches a change in the number of steps that happens to leave the ten
    // results alike.
    EXPECT_EQ(state, 889900810u);
}

TEST_F(DamageFormulaTest, WithoutAnActTargetRecordNoDeathIsRolled) {
    // This is the effect that kills in the exact-results test; without the subject it falls back
    // to its fixed 20 damage instead of just below 1000.
    const effect_bytes_t effect =
        effect_bytes_t().fixed(20.0f).bit(32, 7).bit(33, 0).integer(36, kRace);
    const outcome_t out = Compute(effect, kPlain, 350.0, 350.0, /*with_record=*/false);
    EXPECT_FALSE(out.death);
    EXPECT_EQ(out.damage, 20.0);
}

TEST_F(DamageFormulaTest, AnItemAttackReadsOnlyTheItemsPassives) {
    battle::system_t& system = FloorAt(kWideRoom, 1001, 3);
    auto attacker_unit = std::make_shared<unit::enemy_unit_t>(
        Args(system, kFierce, 2, 2, 0), unit::enemy_creation_t{true, 1, {}}, system.ritem);
    system.units[attacker_unit->id()] = attacker_unit;
    const auto target_unit = Target(system, kPlain, 50.0);
    logic::target_record_t attacker(attacker_unit);
    attacker.stats = {20.0, 8.0, 0.0, 0.0};
    logic::target_record_t target(target_unit);
    target.hp_ceiling = 50.0;
    vessik::data::item_t item;
    item.id = kBlade;
    // The master bytes come from the item's own unit record, whose id is also the one its passive
    // is stored under.
    item.master = info::find_unitinf(kBlade).bytes();
    item.flags = vessik::data::kItemEquipment;
    // Class 1, item-based, mult 1: the item's second value (8) under the
    // race factor 1 + 0.5 of the item, not 1 + 1.0 of the attacker.
    const effect_bytes_t effect = effect_bytes_t().bit(32, 0).bit(33, 5).real(52, 1.0f);
    const info::skillinf_t skill = effect.view();
    logic::passive_source_t source(attacker_unit.get());
    double damage = 0.0;
    bool tag = false;
    logic::attack_t::compute_damage(damage, tag, 50.0, false, attacker, source, target,
                                    effect.view(), skill, &item, nullptr, nullptr, nullptr, nullptr,
                                    false);
    // 8 x 1.5 gives 12. The attacker's own passive would have made it 8 x 2 = 16, so this value
    // shows which list was read.
    EXPECT_EQ(damage, 12.0);
    // compute_damage hands the tag back through its second argument, and for this item-based
    // attack it is set.
    EXPECT_TRUE(tag);
    ASSERT_NE(source.table, nullptr) << "the source holds the item's table for the dealing";
}

}  // namespace
