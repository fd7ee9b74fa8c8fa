// The attribute in the damage: the factor of the target's attribute
// resistances and the attacker's attribute strengths, and the target's
// scale of an attribute's damage near the end of the formula.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

#include "battle/damage/attack_action.h"
#include "battle/system/system.h"
#include "battle/tests/logic_test_support.h"
#include "battle/units/enemy_unit.h"

namespace {

namespace battle = vessik::battle;
namespace act = vessik::battle::act;
namespace logic = vessik::battle::logic;
namespace unit = vessik::battle::unit;
using battle_test::kWideRoom;

// Target kinds by their passive-5 entries on attribute 1 (p2 the sign
// class; values by rank: val1 for rank 0, val3 for rank 2).
constexpr std::int32_t kPlain = 370;
constexpr std::int32_t kResists = 371;     // p2 0, 0.5
constexpr std::int32_t kAnyResists = 372;  // any attribute, p2 0, 0.25
constexpr std::int32_t kOtherOnly = 373;   // attribute 2, p2 0, 0.5
constexpr std::int32_t kMixed = 374;       // p2 1: 0.5; p2 -1: 0.25
constexpr std::int32_t kByRank = 375;      // p2 0: val1 0.25, val3 0.5
constexpr std::int32_t kScaled = 376;      // passive 44 on attribute 1: 0.5, twice
// Attacker kinds: plain, and one with passive 4 on attribute 1 at 0.5.
constexpr std::int32_t kStrong = 377;

class AttributeFactorTest : public battle_test::LogicTest {
protected:
    void SetUp() override {
        LogicTest::SetUp();
        WriteRecords("table btDifficulty\nrecord\nid 0\nmultiplier[0] 1\nmultiplier[1] 1\n");
        WriteRecords(
            "table btUnit\n"
            "record\nid 370\nkind 1\nsize 1\nbase_stat[0] 50\n"
            "record\nid 371\nkind 1\nsize 1\nbase_stat[0] 50\n"
            "record\nid 372\nkind 1\nsize 1\nbase_stat[0] 50\n"
            "record\nid 373\nkind 1\nsize 1\nbase_stat[0] 50\n"
            "record\nid 374\nkind 1\nsize 1\nbase_stat[0] 50\n"
            "record\nid 375\nkind 1\nsize 1\nbase_stat[0] 50\n"
            "record\nid 376\nkind 1\nsize 1\nbase_stat[0] 50\n"
            "record\nid 377\nkind 1\nsize 1\nbase_stat[0] 50\n");
        WriteRecords(
            "table btPassive\n"
            "record\nid 371\nkind 5\nparam[0] 1\nparam[1] 0\namount[0] 0.5\n"
            "record\nid 372\nkind 5\nparam[0] -2147483648\nparam[1] 0\namount[0] 0.25\n"
            "record\nid 373\nkind 5\nparam[0] 2\nparam[1] 0\namount[0] 0.5\n"
            "record\nid 374\nkind 5\nparam[0] 1\nparam[1] 1\namount[0] 0.5\n"
            "record\nid 374\nkind 5\nparam[0] 1\nparam[1] -1\namount[0] 0.25\n"
            "record\nid 375\nkind 5\nparam[0] 1\nparam[1] 0\namount[0] 0.25\namount[2] 0.5\n"
            "record\nid 376\nkind 44\nparam[0] 1\namount[0] 0.5\n"
            "record\nid 376\nkind 44\nparam[0] 1\namount[0] 0.5\n"
            "record\nid 376\nkind 44\nparam[0] 2\namount[0] 3\n"
            "record\nid 377\nkind 4\nparam[0] 1\namount[0] 0.5\n");
    }

    static std::shared_ptr<unit::enemy_unit_t> Enemy(battle::system_t& system, std::int32_t kind,
                                                     int x) {
        auto made = std::make_shared<unit::enemy_unit_t>(
            Args(system, kind, x, 2, 0), unit::enemy_creation_t{true, 1, {}}, system.ritem);
        made->set_hp(50.0, false, std::max(50.0, made->max_hp()));
        system.units[made->id()] = made;
        return made;
    }
};

TEST_F(AttributeFactorTest, ResistancesAndStrengthsScaleTheDamageOfAnAttribute) {
    std::array<std::uint8_t, info::skillinf_t::kRecordSize> skill_bytes{};
    const info::skillinf_t plain_skill(skill_bytes.data());
    const struct {
        const char* name;
        std::int32_t target;
        std::int32_t attacker;
        std::int32_t rank_index;
        bool skill;
        double expected;  // from a damage of 10 on attribute 1
    } cases[] = {
        {"no entries leave the damage", kPlain, kPlain, 0, false, 10.0},
        {"a resistance of 0.5 halves it", kResists, kPlain, 0, false, 5.0},
        {"an entry for any attribute counts", kAnyResists, kPlain, 0, false, 7.5},
        {"another attribute's entry does not", kOtherOnly, kPlain, 0, false, 10.0},
        {"a positive class adds (1 - N) x P", kMixed, kPlain, 0, false, 3.75},
        {"the value follows the target's rank", kByRank, kPlain, 2, false, 5.0},
        {"the attacker's strength adds", kPlain, kStrong, 0, false, 15.0},
        {"with both, B - A + 1", kResists, kStrong, 0, false, 10.0},
        {"a plain skill leaves the attacker's out", kPlain, kStrong, 0, true, 10.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        battle::system_t& system = FloorAt(kWideRoom, 1001, 3);
        const auto attacker = Enemy(system, c.attacker, 2);
        logic::target_record_t target(Enemy(system, c.target, 3));
        target.rank_index = c.rank_index;
        const logic::passive_source_t source(attacker.get());
        double result = 10.0;
        logic::attribute_multiplier(result, 1, source, target,
                                    c.skill ? plain_skill : info::skillinf_t{}, nullptr);
        EXPECT_EQ(result, c.expected);
    }
}

// The target's scale of an attribute (passive 44, summed val1) multiplies
// a positive damage of that attribute after the difficulty; an attack
// without attribute, or of another attribute, passes unscaled.
TEST_F(AttributeFactorTest, TheTargetsScaleOfTheAttributeMultipliesTheDamage) {
    const struct {
        const char* name;
        std::int32_t attribute;
        double expected;
    } cases[] = {
        {"two entries of 0.5 sum to 1", 1, 8.0},
        {"attribute 2 takes its own scale of 3", 2, 24.0},
        {"no attribute", -1, 8.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        battle::system_t& system = FloorAt(kWideRoom, 1001, 3);
        const auto attacker_unit = Enemy(system, kPlain, 2);
        const auto target_unit = Enemy(system, kScaled, 3);
        logic::target_record_t attacker(attacker_unit);
        logic::target_record_t target(target_unit);
        // A fixed 8 (byte 32 bits 4 and 7: no defence) of the attribute at
        // offset 68, scale 1.
        std::array<std::uint8_t, info::skillinf_t::kRecordSize> bytes{};
        bytes[32] = 0x90;
        const float add = 8.0f, scale = 1.0f;
        std::memcpy(bytes.data() + 56, &add, sizeof add);
        std::memcpy(bytes.data() + 60, &scale, sizeof scale);
        std::memcpy(bytes.data() + 68, &c.attribute, sizeof c.attribute);
        logic::passive_source_t source(attacker_unit.get());
        double damage = 0.0;
        bool tag = false;
        logic::attack_t::compute_damage(damage, tag, 50.0, false, attacker, source, target,
                                        info::skillinf_t(bytes.data()), {}, nullptr, nullptr,
                                        nullptr, nullptr, nullptr, false);
        EXPECT_EQ(damage, c.expected);
    }
}

}  // namespace
