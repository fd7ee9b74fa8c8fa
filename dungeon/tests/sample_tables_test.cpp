// End to end: the room and field tables of the built sample content, read
// from the pack as the program reads them, give their ranks, fixed rooms
// and stages, and every sample rank generates a floor.
#include <gtest/gtest.h>

#include <filesystem>

#include "dungeon/layout_holder.h"
#include "dungeon/tests/dungeon_test_support.h"
#include "tests/support/build_paths.h"
#include "vlib/pack.h"

namespace {

namespace stratum = vessik::stratum;

class SampleTablesTest : public dungeon_test::DungeonTest {
protected:
    void SetUp() override {
        DungeonTest::SetUp();
        std::filesystem::copy_file(solvenk::testing::content_pak_path(), program_ / "content.pak");
        ASSERT_TRUE(MountAll());
    }
    stratum::floor_seed_t seed_{0x600DF00Du, 2, 3, 4};
};

TEST_F(SampleTablesTest, RanksGenerateTheirFloorsAndFixedRooms) {
    struct {
        std::int32_t kind, rank;
        stratum::room_size_t size;
        std::int32_t block_columns;
    } const cases[] = {
        {0, 1, {0, 0}, 5},      {0, 2, {0, 0}, 2},
        {0, 999, {0, 0}, 2},  // the nearest rank below 1000 is the last
        {1, 1, {21, 15}, 1},    {1, 1000, {13, 11}, 1},
        {1, 1001, {21, 15}, 1},  // no such rank
    };
    for (const auto& c : cases) {
        stratum::layout_holder_t holder;
        stratum::room_size_t size{-1, -1};
        ASSERT_TRUE(holder.create_from_rank(&seed_, nullptr, nullptr, c.kind, c.rank, &size))
            << c.kind << " " << c.rank;
        EXPECT_EQ(size, c.size);
        EXPECT_EQ(holder.layout()->map().columns, c.block_columns);
    }
    const auto lines = LogLines();
    for (const std::string& line : lines) EXPECT_EQ(line.find("error"), std::string::npos) << line;
}

TEST_F(SampleTablesTest, TheSampleStageAndTheDefault) {
    const stratum::fieldinf_t cave = stratum::find_fieldinf("Cave01\\cave01");
    EXPECT_EQ(cave.terrain, 0x2D000002u);
    EXPECT_EQ(cave.scale, 1.0) << "from the default record";
    EXPECT_EQ(cave.effect_chance_1, 0.05f);
    EXPECT_EQ(cave.stop_flags, 0x2F);
    EXPECT_EQ(stratum::default_fieldinf().terrain, 0x2D000001u);
}

}  // namespace
