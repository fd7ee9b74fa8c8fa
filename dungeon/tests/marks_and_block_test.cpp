// Exploration marks and the saved layout block: what each marking sets,
// when the block must be written again, the block read back over a floor
// regenerated from the same seed, and broken blocks that keep that floor.
#include <gtest/gtest.h>

#include <algorithm>

#include "dungeon/layout_holder.h"
#include "dungeon/rogue_map_block.h"
#include "dungeon/tests/dungeon_test_support.h"
#include "platform/win/byte_order.h"

namespace {

namespace stratum = vessik::stratum;
using stratum::kMarkRevealed;
using stratum::kMarkStepped;
using stratum::kMarkVisited;

// Room gives a small floor whose cells can be named by hand; Generate runs the seeded generator
// and serves the two tests that restore a block.
class MarksTest : public dungeon_test::DungeonTest {
protected:
    // Passes the same rank_ and seed_ on each call, so a second call must rebuild the first call's
    // floor. The read-back test depends on it.
    std::unique_ptr<stratum::implement_t> Generate() {
        return std::make_unique<stratum::implement_t>(
            &seed_, nullptr, nullptr, vessik::ROGUE::rogue_map_builder_t{rank_, seed_});
    }
    std::unique_ptr<stratum::implement_t> Room() {
        return std::make_unique<stratum::implement_t>(&seed_, nullptr, nullptr,
                                                      stratum::fixed_room_builder{x_, z_});
    }
    std::uint32_t Marks(const stratum::implement_t& layout, std::int32_t x, std::int32_t y) {
        return layout.cell_at({x, y}).marks;
    }

    stratum::floor_seed_t seed_{0xCAFEF00Du, 0x01234567u, 0x89ABCDEFu, 0x0F0F0F0Fu};
    std::uint32_t rank_ = 1;
    std::int32_t x_ = 4, z_ = 3;
};

TEST_F(MarksTest, VisitsMarkTheCellSteppedAndTheSquareVisitedInsideTheGrid) {
    const auto layout = Room();  // 8 x 8 cells
    // Radius 1 around the corner is clipped to the cells (0, 0) to (1, 1); (2, 0) is two columns
    // away and keeps 0.
    layout->marks_view().visit_cell({0, 0}, 1);
    EXPECT_EQ(Marks(*layout, 0, 0), kMarkStepped | kMarkVisited);
    EXPECT_EQ(Marks(*layout, 1, 1), kMarkVisited);
    EXPECT_EQ(Marks(*layout, 2, 0), 0u);
    // From x = -1 a radius of 3 would reach x = 2, so the zero at (2, 0) shows that an outside
    // centre drops the whole visit instead of clipping its square.
    layout->marks_view().visit_cell({-1, 0}, 3);  // outside: nothing
    EXPECT_EQ(Marks(*layout, 2, 0), 0u);

    layout->cells_view().visit_cell(stratum::grid_index({5, 5}), 0);
    EXPECT_EQ(Marks(*layout, 5, 5), kMarkStepped | kMarkVisited);
    // The -1 is skipped without ending the walk, since (7, 6) behind it is still marked. No square
    // is visited around these cells, so (7, 7) keeps 0.
    const stratum::grid_no cells[] = {stratum::grid_index({6, 6}), -1, stratum::grid_index({7, 6})};
    layout->marks_view().visit_cells(cells);
    EXPECT_EQ(Marks(*layout, 6, 6), kMarkStepped | kMarkVisited);
    EXPECT_EQ(Marks(*layout, 7, 6), kMarkStepped | kMarkVisited);
    EXPECT_EQ(Marks(*layout, 7, 7), 0u);

    layout->marks_view().enter_room(0);
    EXPECT_EQ(Marks(*layout, 3, 3), kMarkVisited);
    EXPECT_EQ(layout->current_room(), 0);

    // Marks are bits that add up: without this clearing, cells visited above would hold more than
    // kMarkRevealed and fail the exact comparison.
    layout->marks_view().clear_marks();
    layout->marks_view().reveal_map();
    for (const stratum::cell_t& cell : layout->map().cells) ASSERT_EQ(cell.marks, kMarkRevealed);
    EXPECT_EQ(layout->current_room(), -1);
}

TEST_F(MarksTest, AnyChangeOfMarksMakesTheBlockStale) {
    const auto layout = Room();
    EXPECT_TRUE(layout->saved_block_stale()) << "set by the build";
    // Asking for the block writes it and lowers the flag. The later calls that ignore the result
    // are there to lower it again before the next step.
    const std::vector<std::uint8_t> first = layout->saved_block();
    EXPECT_FALSE(layout->saved_block_stale());

    layout->marks_view().visit_cell({3, 3}, 0);
    EXPECT_TRUE(layout->saved_block_stale());
    layout->saved_block();
    // The cell's own marks stay as they were, but the square around it is
    // new: the block must be written again or those cells are lost.
    layout->marks_view().visit_cell({3, 3}, 1);
    EXPECT_TRUE(layout->saved_block_stale());
    const std::vector<std::uint8_t> second = layout->saved_block();
    EXPECT_NE(first, second);
    layout->marks_view().visit_cell({3, 3}, 1);
    EXPECT_FALSE(layout->saved_block_stale()) << "nothing changed";

    layout->marks_view().enter_room(0);
    EXPECT_TRUE(layout->saved_block_stale());
    layout->saved_block();
    layout->marks_view().enter_room(0);
    EXPECT_FALSE(layout->saved_block_stale()) << "the current room again";

    const std::vector<std::uint8_t> before = layout->saved_block();
    // The flag is down here, so saved_block hands back the bytes written before the reveal, and
    // the revealed marks are not in them.
    layout->marks_view().reveal_map();
    EXPECT_FALSE(layout->saved_block_stale()) << "revealing leaves the flag alone";
    EXPECT_EQ(layout->saved_block(), before) << "the block as last written";
    layout->marks_view().clear_marks();
    EXPECT_TRUE(layout->saved_block_stale());
}

TEST_F(MarksTest, ABlockReadBackOverTheRegeneratedFloorGivesTheSameMap) {
    std::vector<std::uint8_t> block;
    std::vector<stratum::cell_t> cells;
    {
        // The first layout is destroyed at the end of this scope, so the second one can match it
        // only through the seed and the copied block.
        const auto layout = Generate();
        const stratum::rect_t room = layout->room_rect(0);
        layout->marks_view().visit_cell({room.x0, room.y0}, 2);
        layout->marks_view().enter_room(1);
        block = layout->saved_block();
        cells = layout->map().cells;
    }
    const auto again = Generate();
    // Starting from no marks proves that those found after the restore came out of the block.
    EXPECT_TRUE(std::none_of(again->map().cells.begin(), again->map().cells.end(),
                             [](const stratum::cell_t& c) { return c.marks != 0; }));
    again->restore_layout(block);
    EXPECT_EQ(again->map().cells, cells);
    std::vector<std::uint8_t> written;
    again->map().Save(written);
    EXPECT_EQ(written, block);
    EXPECT_EQ(stratum::grid_width, std::uint32_t(again->map().width));
}

TEST_F(MarksTest, ABrokenBlockKeepsTheRegeneratedMapAndLogsOneLine) {
    const auto layout = Generate();
    std::vector<std::uint8_t> good;
    layout->map().Save(good);
    // Offset of the cell section: a 16-byte head whose last word is the block count, 60 bytes a
    // block, a 4-byte room count, 16 bytes a room. With 10 blocks and 3 rooms it is 16 + 600 + 4 +
    // 48 = 668. The width stands there and the cell count 8 bytes on.
    const std::size_t cells_at =
        16 + layout->map().blocks.size() * 60 + 4 + layout->map().rooms.size() * 16;
    // Returns a copy of the good block with one little-endian word replaced, so each such case has
    // a single fault.
    const auto with = [&](std::size_t offset, std::int32_t value) {
        std::vector<std::uint8_t> bad = good;
        win::WriteLe32(bad.data() + offset, static_cast<std::uint32_t>(value));
        return bad;
    };
    // Marked after the good block was saved: if a rejected block's cells were copied in, this mark
    // would be lost and the comparison with kept would fail.
    layout->marks_view().visit_cell({3, 3}, 0);
    vessik::ROGUE::CRogueMap room;
    // A well-formed block of a different floor, which has to be refused for not matching rather
    // than for being unreadable.
    stratum::fixed_room_builder{x_, z_}(room);
    std::vector<std::uint8_t> other_floor;
    room.Save(other_floor);
    const std::vector<stratum::cell_t> kept = layout->map().cells;
    struct {
        const char* name;
        std::vector<std::uint8_t> block;
    } const cases[] = {
        {"empty", {}},
        {"short", std::vector<std::uint8_t>(good.begin(), good.begin() + good.size() / 2)},
        {"one byte short", std::vector<std::uint8_t>(good.begin(), good.end() - 1)},
        {"negative block count", with(12, -1)},
        {"huge room count", with(16 + layout->map().blocks.size() * 60, 0x7FFFFFFF)},
        {"cells not width x height",
         with(cells_at + 8, layout->map().width * layout->map().height - 1)},
        {"another width", with(cells_at, layout->map().width + 1)},
        {"another floor's block", other_floor},
    };
    // One layout serves all cases, because a refused block must leave the map as it was for the
    // next one.
    for (const auto& c : cases) {
        const std::size_t lines = LogLines().size();
        layout->restore_layout(c.block);
        EXPECT_EQ(layout->map().cells, kept) << c.name;
        EXPECT_EQ(LogLines().size(), lines + 1) << c.name;
    }
    EXPECT_EQ(stratum::grid_width, std::uint32_t(layout->map().width));
}

}  // namespace
