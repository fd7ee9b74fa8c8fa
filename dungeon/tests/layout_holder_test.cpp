// Creating the floor layout: fixed rooms and their sizes from the room table
// or the configuration, generated floors, and failures that leave the
// holder empty.
#include "dungeon/layout_holder.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "dungeon/tests/dungeon_test_support.h"

namespace {

namespace stratum = vessik::stratum;

// Creates floor layouts through a holder and reads back the resulting map. A test picks a builder,
// or a kind and rank that choose one; the holder runs it with the seed and keeps the layout only
// on success. A fixed room adds walls around the requested size, 4 cells to the width and 5 to the
// height. A holder that already has a layout refuses another create, so tests needing several
// layouts use several holders.
class LayoutHolderTest : public dungeon_test::DungeonTest {
protected:
    // The one record has key 3, so rank 3 finds it and rank 1000 does not. Equal minimum and
    // maximum for the rooms make the generated floor's room count predictable.
    void WriteRoomTable() {
        WriteRecords(
            "table btRoom\n"
            "record\nkey 3\nblock_columns 2\nblock_rows 2\nroom_blocks_width_min 1\n"
            "room_blocks_height_min 1\nroom_blocks_width_max 1\nroom_blocks_height_max 1\n"
            "rooms_min 2\nrooms_max 2\nblock_width_min 10\nblock_height_min 10\n"
            "block_width_max 12\nblock_height_max 12\nroom_width_min 5\nroom_height_min 5\n"
            "fixed_x 7\nfixed_z 4\n");
    }
    // The grid as rows of text: '#' wall, '.' room.
    static std::vector<std::string> Rows(const stratum::implement_t& layout) {
        std::vector<std::string> rows;
        // Rows go outermost, so the text reads like the map, with y growing downwards.
        for (std::int32_t y = 0; y < layout.height(); ++y) {
            std::string row;
            for (std::int32_t x = 0; x < layout.width(); ++x)
                row += layout.cell_at({x, y}).kind == stratum::kRoomCell ? '.' : '#';
            rows.push_back(row);
        }
        return rows;
    }

    stratum::floor_seed_t seed_{0x11111111u, 0x22222222u, 0x33333333u, 0x44444444u};
    // Declared after the seed whose address it is given, so it is destroyed first.
    stratum::layout_holder_t holder_;
};

TEST_F(LayoutHolderTest, AFixedRoomSitsInsideItsWalls) {
    std::int32_t x = 5, z = 5;
    ASSERT_TRUE(holder_.create(&seed_, nullptr, nullptr, stratum::fixed_room_builder{x, z}));
    const stratum::implement_t& layout = *holder_.layout();
    // A 5 by 5 room gives 9 by 10 cells. The room starts at {2,2}, with two wall cells on the
    // left, right and top and three at the bottom.
    EXPECT_EQ(Rows(layout), (std::vector<std::string>{
                                "#########", "#########", "##.....##", "##.....##", "##.....##",
                                "##.....##", "##.....##", "#########", "#########", "#########"}));
    const stratum::cell_t& room = layout.cell_at({2, 2});
    EXPECT_EQ(room, (stratum::cell_t{1, stratum::kRoomCell, 1, 1, 0}));
    EXPECT_EQ(layout.cell_at({0, 0}), (stratum::cell_t{-1, stratum::kWall, 0, 0, 0}));
    // The rooms view has to agree with the layout it looks into.
    EXPECT_EQ(holder_.rooms_view().room_rect(0), layout.room_rect(0));
}

// A size of 0 by 0 is accepted and leaves just the walls, 4 by 5. The map still holds one block
// and one room, so code that expects a room 0 finds its record.
TEST_F(LayoutHolderTest, AnEmptyFixedRoomIsWallsWithOneRoomRecord) {
    std::int32_t x = 0, z = 0;
    ASSERT_TRUE(holder_.create(&seed_, nullptr, nullptr, stratum::fixed_room_builder{x, z}));
    const vessik::ROGUE::CRogueMap& map = holder_.layout()->map();
    EXPECT_EQ(map.width, 4);
    EXPECT_EQ(map.height, 5);
    EXPECT_TRUE(std::all_of(map.cells.begin(), map.cells.end(),
                            [](const stratum::cell_t& c) { return c.kind == stratum::kWall; }));
    ASSERT_EQ(map.blocks.size(), 1u);
    EXPECT_EQ(map.blocks[0].kind, vessik::ROGUE::CRogueMap::kRoom);
    EXPECT_EQ(map.rooms, (std::vector<vessik::ROGUE::CRogueMap::Rect>{{0, 0, 1, 1}}));
    EXPECT_EQ(map.room_rects, (std::vector<vessik::ROGUE::CRogueMap::Rect>{{0, 0, 4, 5}}));
    // The map's own rectangle for this room spans the whole floor, while the layout's is empty
    // because no cell belongs to the room.
    EXPECT_EQ(holder_.layout()->room_rect(0), stratum::rect_t{}) << "a room with no cell";
}

TEST_F(LayoutHolderTest, RoomSizesByKind) {
    WriteRoomTable();
    WriteConfig([] {
        auto elements = data_test::ConfigElements();
        // These four entries bound the random size of kind 2. With all of them at 10 the result is
        // fixed at 10 by 10.
        for (std::uint32_t id : {86u, 87u, 88u, 89u}) elements[id] = data_test::Int(10);
        return elements;
    }());
    struct {
        std::int32_t kind, rank;
        stratum::room_size_t size;
    } const cases[] = {
        {1, 3, {7, 4}},       // the record's fixed room
        {1, 1000, {21, 15}},  // no record
        {2, 3, {10, 10}},     // configuration 86 to 89 all 10
        {5, 3, {21, 15}},     // any other kind
    };
    for (const auto& c : cases) {
        // A fresh holder for each case, since a filled one would refuse the next create.
        stratum::layout_holder_t holder;
        stratum::room_size_t size;
        ASSERT_TRUE(holder.create_from_rank(&seed_, nullptr, nullptr, c.kind, c.rank, &size));
        EXPECT_EQ(size, c.size) << c.kind << " " << c.rank;
        // For the record's room of 7 by 4 this means a grid of 11 by 9.
        EXPECT_EQ(holder.layout()->width(), c.size.x + 4);
        EXPECT_EQ(holder.layout()->height(), c.size.z + 5);
    }
}

// No configuration is written here, so the size falls between 10 and 20 on each axis. Two holders
// given the same seed must agree.
TEST_F(LayoutHolderTest, ARandomRoomSizeDependsOnlyOnTheSeed) {
    WriteRoomTable();
    stratum::room_size_t first, second;
    ASSERT_TRUE(holder_.create_from_rank(&seed_, nullptr, nullptr, 2, 3, &first));
    stratum::layout_holder_t other;
    ASSERT_TRUE(other.create_from_rank(&seed_, nullptr, nullptr, 2, 3, &second));
    EXPECT_EQ(first, second);
    EXPECT_GE(first.x, 10);
    EXPECT_LE(first.x, 20);
    EXPECT_GE(first.z, 10);
    EXPECT_LE(first.z, 20);
    // Drawing the size must not advance the caller's seed, or the second holder would have started
    // from another state.
    EXPECT_EQ(seed_, (stratum::floor_seed_t{0x11111111u, 0x22222222u, 0x33333333u, 0x44444444u}));
}

TEST_F(LayoutHolderTest, AGeneratedFloorReportsNoSizeAndUsesTheRank) {
    WriteRoomTable();
    // Starts at a value other than zero, so the check shows that the call overwrote it.
    stratum::room_size_t size{1, 1};
    ASSERT_TRUE(holder_.create_from_rank(&seed_, nullptr, nullptr, 0, 3, &size));
    EXPECT_EQ(size, (stratum::room_size_t{0, 0}));
    // The 2 columns and 2 rooms are those of the record with key 3, which shows that the rank
    // reached the generator.
    EXPECT_EQ(holder_.layout()->map().columns, 2);
    EXPECT_EQ(holder_.layout()->room_count(), 2);
}

TEST_F(LayoutHolderTest, FailuresLeaveTheHolderAsItWas) {
    // An exception from the builder does not leave create: it returns false, with no layout held
    // and the global grid size untouched.
    EXPECT_FALSE(holder_.create(&seed_, nullptr, nullptr, [](vessik::ROGUE::CRogueMap&) {
        throw std::domain_error("no floor");
    }));
    EXPECT_EQ(holder_.layout(), nullptr);
    EXPECT_EQ(stratum::grid_width, 0u) << "nothing published";
    EXPECT_FALSE(holder_.create(&seed_, nullptr, nullptr, stratum::layout_builder_t()));
    // -9 plus the 4 wall cells gives a width of -5, which no grid can have.
    std::int32_t x = -9, z = 3;
    EXPECT_FALSE(holder_.create(&seed_, nullptr, nullptr, stratum::fixed_room_builder{x, z}));
    EXPECT_EQ(holder_.layout(), nullptr);

    x = 5;
    ASSERT_TRUE(holder_.create(&seed_, nullptr, nullptr, stratum::fixed_room_builder{x, z}));
    const stratum::implement_t* first = holder_.layout();
    // The arguments are the ones that just succeeded, so the refusal comes from the layout already
    // held. The pointer taken before still names that layout.
    EXPECT_FALSE(holder_.create(&seed_, nullptr, nullptr, stratum::fixed_room_builder{x, z}));
    EXPECT_EQ(holder_.layout(), first);
}

}  // namespace
