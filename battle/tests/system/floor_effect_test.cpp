// The floor effect draw and the weighted distributers.
#include "battle/system/floor_records.h"

#include <gtest/gtest.h>

#include "battle/system/distributer.h"
#include "battle/tests/battle_test_support.h"
#include "data/records/master_tables.h"
#include "data/save/script_vars.h"

namespace {

namespace battle = vessik::battle;
namespace data = vessik::data;

// Floor effects are drawn here against a master table with one named stage, and the weighted
// distributers are then checked on their own. WriteStage has to run before Desc, because Desc
// looks up floor 1001 in the table that WriteStage fills. The draws share two pieces of saved
// state: script variable 36, which keeps a bit for a kind already seen, and stream 1 of the
// dungeon record. Comparing that stream before and after a call shows whether a random draw was
// made, even when the effect comes out as zero.
class FloorEffectTest : public battle_test::BattleTest {
protected:
    // Stage "cave" with chances p1 and p2 and stage flags; floor 1001 on it
    // with the flag byte given.
    void WriteStage(float p1, float p2, int stage_flags, int floor_flag_byte) {
        WriteRecords(
            "table btField\nrecord\nterrain 0x2D000001\n"
            "record\nterrain 0x2D000002\nname \"CAVE\\CAVE\"\neffect_chance_1 " +
            std::to_string(p1) + "\neffect_chance_2 " + std::to_string(p2) + "\nstage_flags " +
            std::to_string(stage_flags) + "\n");
        WriteRecords(
            "table btFloor\nrecord\nid 1001\nlevel 1\nserial 0x25000001\n"
            "stage_name \"cave\"\nflag_byte " +
            std::to_string(floor_flag_byte) + "\n");
    }
    static battle::floor_desc_t Desc(std::uint32_t type, std::int32_t dungeon_kind = 0) {
        battle::floor_desc_t desc;
        // The type sits in the high half and the floor number, here 1, in the low half, so type 3
        // gives 0x00030001.
        desc.word = type << 16 | 1;
        desc.dungeon_kind = dungeon_kind;
        desc.record = info::floorinf_by_id(1001);
        return desc;
    }
};

TEST_F(FloorEffectTest, AKindsFirstChanceAlwaysSucceedsAndAChanceOfZeroNever) {
    // Kind 2 gets a chance far too small to succeed by luck, so drawing it on the first call can
    // only come from its being unseen.
    WriteStage(0.0f, 0.0001f, 0, 0);
    battle::floor_effect_t effect = battle::draw_floor_effect(Desc(battle::kNormalFloor));
    EXPECT_EQ(effect.kind(), 2);
    EXPECT_EQ(effect.flags(), 0x01 | 0x04) << "first time, kind 2 drawn";
    EXPECT_EQ(data::ivalue_at(36), 1 << 2);

    // Seen before: the tiny chance draws from the dungeon record's engine.
    const auto before = data::dungeon_instance().get().stream(1);
    effect = battle::draw_floor_effect(Desc(battle::kNormalFloor));
    EXPECT_NE(data::dungeon_instance().get().stream(1), before) << "a draw was made";
    EXPECT_EQ(effect.word, 0u) << "kind 1 has chance 0 and is never tried";
}

TEST_F(FloorEffectTest, FloorsWithoutEffectGiveZeroAndABossFloorAlwaysHasIt) {
    WriteStage(0.0f, 0.5f, 0, 0);
    // With kind 2 already seen its first-time success is gone, so the boss floor's effect has to
    // come from the floor type and not from the 0.5 chance.
    data::set_ivalue(36, 1 << 2);  // kind 2 seen
    const struct {
        const char* name;
        battle::floor_desc_t desc;
        // The kind is the low byte and the flags are the byte above: 0x0402 is kind 2 with flag
        // 0x04, and without the first-time flag 0x01.
        std::uint32_t word;
    } cases[] = {
        {"rest floor", Desc(battle::kRestFloor), 0},
        {"dungeon kind 3", Desc(battle::kNormalFloor, 3), 0},
        {"no record", battle::floor_desc_t{}, 0},
        {"boss floor", Desc(battle::kBossFloor), 0x0402},
    };
    for (const auto& c : cases) {
        const auto before = data::dungeon_instance().get().stream(1);
        EXPECT_EQ(battle::draw_floor_effect(c.desc).word, c.word) << c.name;
        EXPECT_EQ(data::dungeon_instance().get().stream(1), before) << c.name << ": no draw";
    }
}

TEST_F(FloorEffectTest, TheTerrainFlagPutsKindOneInForceAndTheFloorFlagStopsTheDraw) {
    // Both chances are 1.0, so a draw would have succeeded. Kind 0 in the result and an untouched
    // variable 36 therefore show that the floor flag 0x04 stopped it, while stage flag 0x08 still
    // sets 0x02 in the flag byte.
    WriteStage(1.0f, 1.0f, 0x08, 0x04);
    EXPECT_EQ(battle::draw_floor_effect(Desc(battle::kNormalFloor)).word, 0x0200u);
    EXPECT_EQ(data::ivalue_at(36), 0) << "nothing tried";
}

TEST(DistributerTest, TwoEntriesOfWeightOneAlwaysGiveTheFirst) {
    battle::distributer_t<int> lottery;
    lottery.entries = {{1.0, 10}, {1.0, 20}};
    lottery.set_total(2.0);
    // Equal weights do not mean an even split here. The value -1 belongs to neither entry, so it
    // would stand out if it came back.
    for (int i = 0; i < 100; ++i) EXPECT_EQ(lottery.pick(-1), 10);
}

TEST(DistributerTest, NormaliseMovesTheHeaviestFirstAndLeavesTheEngineAlone) {
    const struct {
        std::vector<std::pair<double, int>> entries;
        // A zero means the value in front is not checked: in the last case 2 and 4 tie at weight
        // 5, and only the weight is compared.
        int first;
    } cases[] = {
        {{{1.0, 1}, {3.0, 2}}, 2},
        {{{3.0, 1}, {3.0, 2}}, 2},  // equal weights: the later one
        {{{1.0, 1}, {5.0, 2}, {2.0, 3}, {5.0, 4}}, 0},
    };
    for (const auto& c : cases) {
        battle::hitcheck_distributer_t<int> lottery;
        lottery.engine = {0x12345678u, 0x9abcdef0u};
        const battle::engine64_t engine = lottery.engine;
        lottery.entries = c.entries;
        lottery.normalise();
        EXPECT_EQ(lottery.engine, engine);
        double heaviest = 0, sum = 0;
        for (const auto& entry : c.entries) {
            heaviest = std::max(heaviest, entry.first);
            sum += entry.first;
        }
        EXPECT_EQ(lottery.entries.front().first, heaviest);
        if (c.first != 0) {
            EXPECT_EQ(lottery.entries.front().second, c.first);
        }
        // The upper bound is one less than the sum of the weights: 1 and 3 give 3, and the four
        // weights of the last case give 12.
        EXPECT_EQ(lottery.high, sum - 1.0);
        EXPECT_EQ(lottery.miss_chance, 0.1);
    }
}

}  // namespace
