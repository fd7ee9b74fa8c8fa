// The floor change over the progress values, the entering of floor records
// and the floor load by floor type.
#include "battle/system/floor_change.h"

#include <gtest/gtest.h>

#include "battle/tests/battle_test_support.h"
#include "data/rules/game_style.h"
#include "data/save/script_vars.h"

namespace {

namespace battle = vessik::battle;
namespace data = vessik::data;
using data_test::Double;

// The tests set the progress through script values and then call the battle's entry points, which
// read it back. The floor word packs the floor number in its low 16 bits, the type in the next
// byte and flags in the top byte: 0x02020002 is floor 2, type 2 (rest), flag 0x02 for a rest that
// comes before a boss.
class FloorChangeTest : public battle_test::BattleTest {
protected:
    // Floors 1001 (normal), 1002 (boss with rest), 1003 (rest), 1004 (boss
    // without rest, fixed 7 x 6 room) and 1005 (monster) of one dungeon.
    void WriteFloors() {
        // Serials run as 1000 plus the floor number, which the tests use to work out the serial
        // from a word. Floor 1004 names no layout and brings its own room size instead.
        WriteRecords(
            "table btFloor\n"
            "record\nid 1001\nlevel 1\nserial 0x25000001\nfloor_word 0x00000001\nlayout 3\n"
            "record\nid 1002\nlevel 2\nserial 0x25000001\nfloor_word 0x00030002\nlayout 3\n"
            "record\nid 1003\nlevel 3\nserial 0x25000001\nfloor_word 0x00020003\nlayout 3\n"
            "record\nid 1004\nlevel 4\nserial 0x25000001\nfloor_word 0x04030004\nlayout_x 7\n"
            "layout_z 6\n"
            "record\nid 1005\nlevel 5\nserial 0x25000001\nfloor_word 0x00010005\nlayout 3\n");
        // Key 3 is the layout the floors refer to. Its fixed size of 7 x 4 is used for a boss
        // floor, while the block and room ranges serve the generated floors.
        WriteRecords(
            "table btRoom\n"
            "record\nkey 3\nblock_columns 2\nblock_rows 2\nroom_blocks_width_min 1\n"
            "room_blocks_height_min 1\nroom_blocks_width_max 1\nroom_blocks_height_max 1\n"
            "rooms_min 2\nrooms_max 2\nblock_width_min 10\nblock_height_min 10\n"
            "block_width_max 12\nblock_height_max 12\nroom_width_min 5\nroom_height_min 5\n"
            "fixed_x 7\nfixed_z 4\n");
    }
    // The configuration's values are numbered from 1 and the vector from 0, so value 85 sits at
    // index 84, the last one written.
    void WriteChance(double p) {
        // Values 86 and above are absent: their defaults apply.
        std::vector<std::string> elements = data_test::ConfigElements(85);
        elements[84] = Double(p);
        WriteConfig(elements);
    }
    // Sets all four progress values together, so that nothing from an earlier case is left in one
    // of them.
    static void SetProgress(std::uint32_t word, std::int32_t serial, std::int32_t request,
                            std::int32_t continuation) {
        data::set_ivalue(battle::kFloorWordVar, static_cast<std::int32_t>(word));
        data::set_ivalue(battle::kFloorSerialVar, serial);
        data::set_ivalue(battle::kMonsterRequestVar, request);
        data::set_ivalue(battle::kContinuationVar, continuation);
    }
    static std::uint32_t Word() {
        return static_cast<std::uint32_t>(data::ivalue_at(battle::kFloorWordVar));
    }
};

TEST_F(FloorChangeTest, TheFloorChangesByTypeFlagsAndProgress) {
    WriteFloors();
    // The rows form chains. From floor 1 the advance reaches boss record 1002 but stops at its
    // rest first, 0x02020002, with the serial already 1002. The next change gives the boss itself,
    // 0x00030002, and a rest entered with the first flag goes on to 1003.
    const struct {
        const char* name;
        std::uint32_t word;
        bool first, second, third;
        // A request of 1 survives where an event or monster floor is entered and where the change
        // fails. In the other rows that set it, it is back to 0 afterwards.
        std::int32_t request, continuation;
        double chance;
        // A rank above 0 leaves out the rests: the boss of 1002 is entered without one, and record
        // 1003, a rest by its own word, is entered as a boss, 0x00030003.
        std::int32_t maze_rank;
        bool result;
        std::uint32_t word_after;
        // The origin is the serial of the floor that was turned into a monster floor. The other
        // rows leave it at 0.
        std::int32_t serial_after, request_after, origin;
        bool drawn;
    } cases[] = {
        {"no floor", 0, false, true, false, 0, 0, 0.5, 0, false, 0, 1001, 0, 0, false},
        {"third: event", 0x00000001, false, false, true, 1, 0, 0.5, 0, true, 0x00040001, 1001, 1, 0,
         false},
        {"normal, request: monster", 0x00000001, false, true, false, 1, 0, 0.5, 0, true, 0x00010001,
         1001, 1, 1001, false},
        {"normal, chance 1: monster", 0x00000001, false, true, false, 0, 0, 1.0, 0, true,
         0x00010001, 1001, 0, 1001, false},
        {"normal, chance 0: advance", 0x00000001, false, true, false, 0, 0, 0.0, 0, true,
         0x02020002, 1002, 0, 0, false},
        {"boss, second: stays", 0x00030002, false, true, false, 1, 0, 0.5, 0, true, 0x00030002,
         1002, 0, 0, false},
        {"rest before boss: the boss", 0x02020002, false, false, false, 1, 0, 0.5, 0, true,
         0x00030002, 1002, 0, 0, false},
        {"rest, first: advance", 0x02020002, true, false, false, 0, 0, 0.5, 0, true, 0x00020003,
         1003, 0, 0, false},
        {"event: normal again", 0x00040001, false, false, false, 1, 0, 0.5, 0, true, 0x00000001,
         1001, 0, 0, false},
        {"continuation after 1002", 0x00000001, false, false, false, 0, 1003, 0.5, 0, true,
         0x00020003, 1003, 0, 0, false},
        {"maze: boss entered directly", 0x00000001, false, false, false, 0, 0, 0.5, 1, true,
         0x00030002, 1002, 0, 0, false},
        {"maze: a rest record is a boss", 0x00000001, false, false, false, 0, 1003, 0.5, 1, true,
         0x00030003, 1003, 0, 0, false},
        {"last record: false", 0x00010005, false, false, false, 1, 0, 0.5, 0, false, 0x00010005,
         1005, 1, 0, false},
        {"normal, chance 0.5: drawn", 0x00000001, false, true, false, 0, 0, 0.5, 0, true, 0, 0, 0,
         0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing comes first, because it would also wipe the style and the progress set further
        // down. The old configuration is unloaded so that this row's chance is read.
        data::clear_data_store_for_testing();
        battle_config().unload();
        WriteChance(c.chance);
        data::set_game_style(0, c.maze_rank, 0, false);
        // The serial of the floor the word numbers.
        const std::int32_t serial =
            1000 + static_cast<std::int32_t>(c.word == 0 ? 1 : c.word & 0xFFFF);
        SetProgress(c.word, serial, c.request, c.continuation);
        // A copy to compare with later: a chance of 0 or 1 must be settled without touching the
        // stream, and just the row with 0.5 may move it.
        const auto before = data::dungeon_instance().get().stream(1);
        EXPECT_EQ(battle::_BTL_NextFloor(c.first, c.second, c.third), c.result);
        // Holds for failed changes as well: the continuation is spent by the call, whatever comes
        // of it.
        EXPECT_EQ(data::ivalue_at(battle::kContinuationVar), 0);
        EXPECT_EQ(data::dungeon_instance().get().stream(1) != before, c.drawn);
        if (c.drawn) continue;  // the outcome depends on the draw
        EXPECT_EQ(Word(), c.word_after) << std::hex << Word();
        EXPECT_EQ(data::ivalue_at(battle::kFloorSerialVar), c.serial_after);
        EXPECT_EQ(data::ivalue_at(battle::kMonsterRequestVar), c.request_after);
        // Stored unsigned in the save, so it is cast to compare with the signed serial of the
        // table.
        EXPECT_EQ(static_cast<std::int32_t>(data::dungeon_instance().get().value2), c.origin);
    }
}

TEST_F(FloorChangeTest, TheFloorLoadBuildsTheLayoutTheFloorTypeAsksFor) {
    WriteFloors();
    WriteChance(0.5);
    // Source type 1 builds from the rank's record, type 2 from a room of given size. A size of 0
    // means that the description fixes none, because the generator decides it. The default room of
    // 5 x 5 applies because the configuration written above stops at value 85.
    const struct {
        std::uint32_t word;
        std::int32_t serial;
        std::int32_t source_type, width, height;
    } cases[] = {
        {0x00000001, 1001, 1, 0, 0},  // generated from the rank
        {0x02020002, 1002, 2, 5, 5},  // rest: the configuration's default room
        {0x00050001, 1001, 2, 9, 9},  // rescue
        {0x04030004, 1004, 2, 7, 6},  // boss with a fixed room
        {0x00030002, 1002, 1, 7, 4},  // boss from the rank's fixed room
        {0x00010005, 1005, 1, 0, 0},  // monster: a random size from the rank
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.serial);
        // The progress must be in place before the load, which takes the floor's type and serial
        // from it.
        SetProgress(c.word, c.serial, 0, 0);
        ASSERT_TRUE(battle::_BTL_Initialize(false, true));
        battle::system_t* system = battle::current_system();
        EXPECT_TRUE(system->load_stratum(false));
        ASSERT_NE(system->stratum_source, nullptr);
        EXPECT_EQ(system->stratum_source->type, c.source_type);
        EXPECT_EQ(system->stratum_source->ver, 2);
        EXPECT_EQ(system->renew_enemies, 1);
        // The monster floor's size is drawn at random, so for it the kind of source is all that
        // can be compared.
        if (c.word != 0x00010005) {
            EXPECT_EQ(system->floor_desc.width, c.width);
            EXPECT_EQ(system->floor_desc.height, c.height);
        }
        battle::_BTL_Release();
    }
}

// A load that fails is not undone as a whole: the description has moved on to the new floor while
// the layout and its source are still the old ones. Code that runs after a failed load must not
// assume that the two match.
TEST_F(FloorChangeTest, ASecondLoadFailsAndKeepsTheSourceOfTheLayoutItHolds) {
    WriteFloors();
    SetProgress(0x00000001, 1001, 0, 0);
    battle::_BTL_Initialize(false, true);
    battle::system_t* system = battle::current_system();
    ASSERT_TRUE(system->load_stratum(false));
    ASSERT_EQ(system->stratum_source->type, 1);
    // A rest floor would ask for source type 2, so a source replaced by mistake would show in the
    // check below.
    SetProgress(0x02020002, 1002, 0, 0);
    EXPECT_FALSE(system->load_stratum(false));
    EXPECT_EQ(system->stratum_source->type, 1) << "the source of the layout held";
    EXPECT_EQ(system->floor_desc.serial, 1002) << "the description is the new floor's";
}

TEST_F(FloorChangeTest, AnUnknownSerialLoadsNothing) {
    // WriteFloors is not called here, so no record can match the serial, and the load must fail
    // without marking the floor as ready.
    SetProgress(0x00000001, 4242, 0, 0);
    battle::_BTL_Initialize(false, true);
    EXPECT_FALSE(battle::current_system()->load_stratum(false));
    EXPECT_FALSE(battle::current_system()->floor_ready());
}

}  // namespace
