// The bonus flags of a use and the misdirected facing, with the draws of
// the dungeon record's stream 1 pinned.
#include "battle/resolver/bonus_flags.h"

#include <gtest/gtest.h>

#include "battle/resolver/use_context.h"
#include "battle/system/system.h"
#include "battle/tests/logic_test_support.h"
#include "data/records/dungeon_record.h"
#include "data/records/master_tables.h"
#include "data/save/data_store.h"

namespace {

namespace battle = vessik::battle;
namespace logic = vessik::battle::logic;
namespace data = vessik::data;

constexpr std::int32_t kMisdirecting = 0x24000300;  // passive kind 26
constexpr std::int32_t kUnhindered = 0x24000301;    // passive kind 132
constexpr std::int32_t kPlainSkill = 0x10000300;
constexpr std::int32_t kAttackSkill = 0x10000301;  // byte 84 bit 7
constexpr std::int32_t kSpellSkill = 0x10000302;   // byte 80 bit 6
constexpr std::uint32_t kParty = 0x01, kEnemy = 0x100;

class BonusFlagsTest : public battle_test::LogicTest {
protected:
    void SetUp() override {
        LogicTest::SetUp();
        // Each id is written to two tables: the condition row is what a unit is given, and the
        // passive row with the same id carries the kind.
        WriteRecords("table btCondition\nrecord\nid 0x24000300\nrecord\nid 0x24000301\n");
        WriteRecords(
            "table btPassive\nrecord\nid 0x24000300\nkind 26\nrecord\nid 0x24000301\nkind 132\n");
        // The indexes count from byte 76 of the record: index 8 is byte 84, where 0x80 is bit 7,
        // and index 4 is byte 80, where 0x40 is bit 6.
        WriteRecords(
            "table btSkill\n"
            "record\nid 0x10000300\n"
            "record\nid 0x10000301\nflag_bytes[8] 0x80\n"
            "record\nid 0x10000302\nflag_bytes[4] 0x40\n");
        // Dropped only after the rows are written, so that lookups read the new rows and not
        // tables or passives cached earlier.
        info::unload_master_tables();
        data::release_passive_caches();
    }
    // Returns a reference, so a test can seed the stream by assigning to it. Copy it to keep a
    // state for comparison.
    static data::dungeon_t::stream_t& Stream() {
        return data::dungeon_instance().change().stream(logic::kMisdirectStream);
    }
};

TEST_F(BonusFlagsTest, FlagsByPassivesSideSkillAndChance) {
    battle::system_t& system = Floor({"#####", "#111#", "#####"});
    // Passive 132 raises the first flag and the misdirecting passive the second, the latter
    // subject to the chance. An enemy needs no special skill, a party unit needs an attack or a
    // spell, and an alternative record turns both flags off.
    const struct {
        const char* name;
        std::uint32_t side;
        bool misdirecting, unhindered;
        std::int32_t skill;
        bool alternative;
        double chance;
        bool first, second;
    } cases[] = {
        {"an enemy misdirected at chance 1", kEnemy, true, false, kPlainSkill, false, 1.0, false,
         true},
        {"never at chance 0", kEnemy, true, false, kPlainSkill, false, 0.0, false, false},
        {"passive 132 alone", kEnemy, false, true, kPlainSkill, false, 1.0, true, false},
        {"a party unit's plain skill", kParty, true, true, kPlainSkill, false, 1.0, false, false},
        {"a party unit's attack", kParty, true, true, kAttackSkill, false, 1.0, true, true},
        {"a party unit's spell", kParty, true, false, kSpellSkill, false, 1.0, false, true},
        {"a party unit's attack with an alternative record", kParty, true, true, kAttackSkill, true,
         1.0, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Entry 31 is the chance of the misdirection, set anew for each case.
        Config({{31, data_test::Double(c.chance)}});
        const auto user = Npc(system, kPlayerKind, c.side, 1, 1);
        if (c.misdirecting) user->add_passive(info::conditioninf_by_id(kMisdirecting), 99);
        if (c.unhindered) user->add_passive(info::conditioninf_by_id(kUnhindered), 99);
        battle::use_context_t use(info::skill_table().find(c.skill), 0, 0, {}, false);
        if (c.alternative) use.second_skill = info::skill_table().find(kPlainSkill);
        // `auto` makes a copy here, although Stream returns a reference. Bound as a reference, it
        // would compare the stream with itself and always match.
        const auto before = Stream();
        const logic::bonus_flags_t flags = logic::compute_bonus_flags(*user, use);
        EXPECT_EQ(flags.first, c.first);
        EXPECT_EQ(flags.second, c.second);
        EXPECT_EQ(Stream(), before) << "chances of 0 and 1 draw nothing";
        // Every case places its unit on (1, 1), so the old one is removed first.
        system.units.erase(user->id());
    }
}

TEST_F(BonusFlagsTest, AnEvenChanceDrawsTwoStepsOfStreamOne) {
    battle::system_t& system = Floor({"#####", "#111#", "#####"});
    Config({{31, data_test::Double(0.5)}});
    const auto user = Npc(system, kPlayerKind, kEnemy, 1, 1);
    user->add_passive(info::conditioninf_by_id(kMisdirecting), 99);
    battle::use_context_t use(info::skill_table().find(kPlainSkill), 0, 0, {}, false);
    // Uniform reals of two steps each from state 0x12345678, worked by
    // hand: 0.083.., 0.507.., 0.163...
    Stream() = battle_test::Engine32(0x12345678);
    std::vector<bool> rolls;
    // Against the chance 0.5 the rolls are 0.083 (below, true), 0.507 (not below, false) and 0.163
    // (true). Two steps for each of three calls make the six that the final state confirms.
    for (int i = 0; i < 3; ++i) rolls.push_back(logic::compute_bonus_flags(*user, use).second);
    EXPECT_EQ(rolls, (std::vector<bool>{true, false, true}));
    EXPECT_EQ(Stream().x, 0x29A8E24Du) << "six steps";
}

TEST(MisdirectedDirection, NeverTheOldFacing) {
    // From state 0x12345678 the first draw in 0..6 is 2: a unit facing 2
    // turns to 7.
    std::vector<std::int32_t> facings;
    for (std::int32_t current = 0; current < 8; ++current) {
        // A new engine on each pass gives every facing the same first draw, so the results differ
        // only through `current`.
        auto engine = battle_test::Engine32(0x12345678);
        const std::int32_t facing = logic::misdirected_direction(engine, current);
        EXPECT_NE(facing, current);
        facings.push_back(facing);
    }
    // The draw never gives 7, which leaves 7 free to replace a draw equal to the old facing. Only
    // facing 2 meets its own number here; a unit facing 7 cannot draw 7, so it needs no
    // replacement.
    EXPECT_EQ(facings, (std::vector<std::int32_t>{2, 2, 7, 2, 2, 2, 2, 2}));
}

TEST(MisdirectedDirection, DrawsPinnedFromASeed) {
    // The draws in 0..6 from state 0x12345678: 2, 6, 3, 2, 0, 3, 5, 2.
    auto engine = battle_test::Engine32(0x12345678);
    std::vector<std::int32_t> facings;
    // No draw equals -1, so nothing is replaced and the plain draws show. One engine runs through
    // all eight calls.
    for (int i = 0; i < 8; ++i) facings.push_back(logic::misdirected_direction(engine, -1));
    EXPECT_EQ(facings, (std::vector<std::int32_t>{2, 6, 3, 2, 0, 3, 5, 2}));
    // The end state pins the number of steps as well, which equal facings alone would not show.
    EXPECT_EQ(engine.x, 0xC5186E29u);
}

}  // namespace
