// The room and field tables: ranks found by nearness or exactly, ties drawn
// from the given engine, stage keys found without regard to ASCII case, the
// default record and its scale, and both tables loaded again after the
// game data reset.
#include "dungeon/room_tables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "dungeon/field_reset.h"
#include "dungeon/tests/dungeon_test_support.h"

namespace {

namespace stratum = vessik::stratum;
namespace core = vessik::core;

class RoomTablesTest : public dungeon_test::DungeonTest {
protected:
    // A btRoom record per key, its block columns set to its file position
    // so that equal keys can be told apart.
    void WriteRooms(const std::vector<std::uint32_t>& keys) {
        std::string recipe = "table btRoom\n";
        for (std::size_t k = 0; k < keys.size(); ++k)
            recipe += "record\nkey " + std::to_string(keys[k]) + "\nblock_columns " +
                      std::to_string(k) + "\n";
        WriteRecords(recipe);
    }
    // The file position of the record found, -1 for none, and whether the
    // engine moved.
    std::pair<int, bool> Find(std::uint32_t id) {
        core::xorshift128_t engine{1, 2, 3, 4};
        const stratum::roominf_t found = stratum::find_roominf(id, engine);
        return {found ? found.parameter(0) : -1, engine != core::xorshift128_t{1, 2, 3, 4}};
    }
};

TEST_F(RoomTablesTest, RanksBelowAThousandAreFoundByNearness) {
    WriteRooms({7, 3, 1, 3, 3});  // sorted: 1, 3, 3, 3, 7 (file order kept among the 3s)
    EXPECT_EQ(Find(2), std::pair(1, false)) << "the first 3, no draw";
    EXPECT_EQ(Find(8), std::pair(0, false)) << "the last key below 1000";
    EXPECT_EQ(Find(0), std::pair(2, false));
    EXPECT_EQ(Find(1), std::pair(2, false)) << "a single equal key takes no draw";
    EXPECT_EQ(Find(7), std::pair(0, false));

    // Three equal keys: one draw from [0, 2] of the given engine picks one.
    core::xorshift128_t raw{1, 2, 3, 4};
    const std::uint32_t r = raw.next();
    ASSERT_LT(r / 3u, 0xFFFFFFFFu / 3u);
    const int picks[] = {1, 3, 4};  // the file positions of the 3s, in table order
    const auto [found, moved] = Find(3);
    EXPECT_EQ(found, picks[r % 3u]);
    EXPECT_TRUE(moved);
}

TEST_F(RoomTablesTest, RanksFromAThousandAreFoundOnlyExactly) {
    WriteRooms({1000, 5});
    EXPECT_EQ(Find(999).first, 1);
    EXPECT_EQ(Find(1000).first, 0);
    EXPECT_EQ(Find(1001).first, -1);
    EXPECT_EQ(Find(0xFFFFFFFFu).first, -1) << "keys compare unsigned";

    WriteRooms({1000, 2000});
    stratum::unload_floor_tables();
    EXPECT_EQ(Find(5).first, -1) << "no rank below 1000";
}

TEST_F(RoomTablesTest, AMissingTableFindsNothing) {
    EXPECT_EQ(Find(3).first, -1);
    const stratum::fieldinf_t& zero = stratum::default_fieldinf();
    EXPECT_EQ(zero.terrain, 0u);
    EXPECT_EQ(zero.scale, 0.0);
    EXPECT_EQ(stratum::find_fieldinf("CAVE").terrain, 0u);
}

class FieldTableTest : public dungeon_test::DungeonTest {
protected:
    void SetUp() override {
        DungeonTest::SetUp();
        WriteRecords(
            "table btField\n"
            "record\nterrain 11\nname \"cave\"\nscale nan\nturn_factor 1\nstop_flags 5\n"
            "record\nterrain 12\nscale 1.5\neffect_chance_1 0.25\n"
            "record\nterrain 0x2DFFFFFF\nname \"anything\"\nscale 3\n"
            "record\nterrain 13\nname \"ABCDEFGHIJKLMNO\"\nname[15] 80\nscale 4\n"
            "record\nterrain 14\nname \"\x82\x61x\"\nscale 5\n");
    }
};

TEST_F(FieldTableTest, StageKeysIgnoreAsciiCaseAndTakeTheDefaultScaleForNaN) {
    for (const char* key : {"cave", "CAVE", "CaVe"}) {
        const stratum::fieldinf_t cave = stratum::find_fieldinf(key);
        EXPECT_EQ(cave.terrain, 11u) << key;
        EXPECT_EQ(cave.scale, 1.5) << "the default record's scale replaces NaN";
        EXPECT_EQ(cave.turn_factor, 1.0f);
        EXPECT_EQ(cave.stop_flags, 5);
        EXPECT_EQ(cave.name_text(), "CAVE");
    }
    const stratum::fieldinf_t& fallback = stratum::default_fieldinf();
    EXPECT_EQ(fallback.terrain, 12u);
    EXPECT_EQ(fallback.effect_chance_1, 0.25f);
    EXPECT_EQ(stratum::find_fieldinf("").terrain, 12u);
    EXPECT_EQ(stratum::find_fieldinf("tunnel").terrain, 12u);
}

TEST_F(FieldTableTest, TheNamesOfTheLoadedTable) {
    // The terrain word 0x2DFFFFFF renames its record ":" whatever it held.
    EXPECT_EQ(stratum::find_fieldinf(":").terrain, 0x2DFFFFFFu);
    EXPECT_EQ(stratum::find_fieldinf("anything").terrain, 12u);
    // The trail byte of a double-byte character is never upper-cased: the
    // stored 0x82 0x61 keeps its 'a'-valued trail byte.
    EXPECT_EQ(stratum::find_fieldinf("\x82\x61x").terrain, 14u);
    EXPECT_EQ(stratum::find_fieldinf("\x82\x41X").terrain, 12u);
}

TEST_F(FieldTableTest, LongNamesAndKeysStayWithinTheirBounds) {
    // A name filling all 16 bytes compares within them.
    EXPECT_EQ(stratum::find_fieldinf("abcdefghijklmnop").terrain, 13u);
    EXPECT_EQ(stratum::find_fieldinf("ABCDEFGHIJKLMNOPQ").terrain, 12u);
    EXPECT_EQ(stratum::find_fieldinf(std::string(300, 'a')).terrain, 12u)
        << "a key of 256 bytes or more finds the default record";
}

TEST_F(FieldTableTest, TheResetReleasesBothTablesAndTheyLoadAgain) {
    EXPECT_EQ(stratum::find_fieldinf("cave").terrain, 11u);
    EXPECT_EQ(stratum::default_fieldinf().terrain, 12u);
    WriteRecords("table btRoom\nrecord\nkey 4\nblock_columns 9\n");
    core::xorshift128_t engine;
    EXPECT_EQ(stratum::find_roominf(4, engine).parameter(0), 9);

    WriteRecords("table btField\nrecord\nterrain 21\nscale 2\nrecord\nterrain 22\nname cave\n");
    WriteRecords("table btRoom\nrecord\nkey 4\nblock_columns 6\n");
    EXPECT_EQ(stratum::find_fieldinf("cave").terrain, 11u) << "still the loaded table";
    stratum::field_reset_t reset;
    reset.unload_tables();
    EXPECT_EQ(stratum::find_fieldinf("cave").terrain, 22u);
    EXPECT_EQ(stratum::default_fieldinf().terrain, 21u) << "the remembered default is forgotten";
    EXPECT_EQ(stratum::default_fieldinf().scale, 2.0);
    EXPECT_EQ(stratum::find_roominf(4, engine).parameter(0), 6);
}

}  // namespace
