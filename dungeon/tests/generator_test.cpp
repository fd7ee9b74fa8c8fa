// The floor generator: the plan and raster invariants over many seeds, for
// the default rooms and for rooms of up to 2 x 2 blocks; its failures; and
// one floor pinned as a golden file, byte for byte, to the draw.
#include "dungeon/create_rogue_map.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "dungeon/layout_holder.h"
#include "dungeon/tests/dungeon_test_support.h"
#include "tests/support/build_paths.h"

namespace {

namespace stratum = vessik::stratum;
namespace core = vessik::core;
using vessik::ROGUE::CRogueMap;
using params_t = std::array<std::int32_t, 14>;

// The first of the two parameter sets run over many seeds. Its fourteen numbers are read by index
// throughout: 0 and 1 are the plan's columns and rows in blocks, 2 to 5 the least and greatest
// room size in blocks, 6 and 7 the least and greatest number of rooms, and 8 to 11 the least and
// greatest block size in cells.
constexpr params_t kDefault = vessik::ROGUE::kDefaultRoomParameters;
// Least and greatest room size are both 2 x 2 blocks, so each of the 2 to 3 rooms on the 4 x 4
// plan crosses a separating cell both ways. That exercises the checks on rooms whose first and
// last block differ.
constexpr params_t kLargeRooms = {4, 4, 2, 2, 2, 2, 2, 3, 10, 10, 13, 13, 6, 6};

// Spreads a small counter over the four state words; the unsigned products wrap. The words are
// never all 0, since the second is 0 only for n = 0x5bd1e995 and the third only for n =
// 0xFFFFFFFF. An all-zero state would draw nothing but 0.
stratum::floor_seed_t Seed(std::uint32_t n) {
    return {n * 2654435761u + 1, n ^ 0x5bd1e995u, ~n, n * 40503u + 7};
}

// The first cell of a block column or row and its number of cells, without the separating cell
// that follows.
struct span_t {
    std::int32_t offset, size;
};

// The cell spans of the block columns and rows, drawn as the raster step
// says from the engine state the plan left: each column's size uniform in
// its bounds (no draw for equal bounds), one separating cell after each.
void RasterSpans(const params_t& p, std::int32_t columns, std::int32_t rows,
                 std::vector<span_t>& cols, std::vector<span_t>& rws) {
    // A block is never under 7 cells, and a greatest size below the least is lifted to it, so the
    // bounds handed to the draw are always in order.
    const std::int32_t wmin = std::max(7, p[8]), hmin = std::max(7, p[9]);
    const std::int32_t wmax = std::max(p[10], wmin), hmax = std::max(p[11], hmin);
    std::int32_t at = 0;
    for (std::int32_t c = 0; c < columns; ++c) {
        const std::int32_t w = wmin == wmax ? wmin : core::random_uniform_int({wmin, wmax});
        cols.push_back({at, w});
        // Sizes 10 and 12 give offsets 0 and 11 and leave at = 24, which is also the map width
        // CheckFloor expects.
        at += w + 1;
    }
    at = 0;
    // All columns are drawn before the first row. Mixing the two would take the same numbers from
    // the engine for other spans, and the comparison with the map would fail.
    for (std::int32_t r = 0; r < rows; ++r) {
        const std::int32_t h = hmin == hmax ? hmin : core::random_uniform_int({hmin, hmax});
        rws.push_back({at, h});
        at += h + 1;
    }
}

// Every non-empty block reached from the first through links other than 9.
bool Connected(const CRogueMap& map) {
    std::vector<bool> seen(map.blocks.size());
    std::vector<std::int32_t> todo;
    // The loop stops at the first non-empty block because the list is then no longer empty. A plan
    // without such a block leaves the list empty and counts as connected.
    for (std::size_t k = 0; k < map.blocks.size() && todo.empty(); ++k)
        if (map.blocks[k].kind != CRogueMap::kEmpty)
            todo.push_back(std::int32_t(k)), seen[k] = true;
    // The sides in the order of a block's links: left, up, right, down. On 5 columns, block 7 is
    // (2, 1) and side 2 leads to (3, 1), block 8.
    const std::int32_t dx[4] = {-1, 0, 1, 0}, dy[4] = {0, -1, 0, 1};
    while (!todo.empty()) {
        const std::int32_t k = todo.back();
        todo.pop_back();
        const std::int32_t x = k % map.columns, y = k / map.columns;
        for (int side = 0; side < 4; ++side) {
            if (map.blocks[std::size_t(k)].links[side] == CRogueMap::kClosed) continue;
            const std::int32_t nx = x + dx[side], ny = y + dy[side];
            // An open link must lead to a non-empty block on the plan; one that leaves the plan or
            // ends in an empty block fails at once, even if all blocks can be reached.
            if (nx < 0 || ny < 0 || nx >= map.columns || ny >= map.rows) return false;
            const std::size_t n = std::size_t(nx + ny * map.columns);
            if (map.blocks[n].kind == CRogueMap::kEmpty) return false;
            // Marked when it is put on the list, not when taken off, so a block with several open
            // sides is listed once and the walk ends.
            if (!seen[n]) seen[n] = true, todo.push_back(std::int32_t(n));
        }
    }
    for (std::size_t k = 0; k < map.blocks.size(); ++k)
        if (map.blocks[k].kind != CRogueMap::kEmpty && !seen[k]) return false;
    return true;
}

// Creates a floor, then replays its plan from the same seed to learn the block spans, and checks
// the finished map against them. The assertions that stop here only leave this function, so
// callers must look at HasFatalFailure themselves.
void CheckFloor(const params_t& p, const stratum::floor_seed_t& seed) {
    SCOPED_TRACE(::testing::Message() << "seed " << seed[0]);
    CRogueMap map;
    ASSERT_NO_THROW(vessik::ROGUE::CreateRogueMapWith(map, p, seed));

    // Redraw the raster's spans from where the plan left the engine.
    CRogueMap plan;
    // Creating the map has moved the global engine on. It goes back to the seed, and SplitRect and
    // SetPass run in that order, so that the next draws are the very ones the raster step made.
    // Any other draw in between would shift every span.
    core::global_random_state() = core::xorshift128_t::seed(seed);
    ASSERT_TRUE(plan.SplitRect(p[6], p[7], p[0], p[1], p[2], p[3], p[4], p[5]));
    ASSERT_TRUE(plan.SetPass());
    std::vector<span_t> cols, rws;
    RasterSpans(p, plan.columns, plan.rows, cols, rws);
    // The last column's size is followed by one more cell, so the map ends in a separating column;
    // the same holds for the rows.
    ASSERT_EQ(map.width, cols.back().offset + cols.back().size + 1);
    ASSERT_EQ(map.height, rws.back().offset + rws.back().size + 1);

    EXPECT_GE(std::int32_t(map.rooms.size()), p[6]);
    EXPECT_TRUE(Connected(map));
    for (const CRogueMap::Block& block : map.blocks) {
        for (std::int32_t link : block.links) EXPECT_NE(link, CRogueMap::kUndecided);
        if (block.kind == CRogueMap::kRoom) {
            EXPECT_GE(block.room, 1);
        }
    }
    const auto cell = [&](std::int32_t x, std::int32_t y) {
        return map.cells[std::size_t(x + y * map.width)];
    };
    // The closing row and column found above must be wall along their whole length, corner
    // included.
    for (std::int32_t x = 0; x < map.width; ++x) EXPECT_EQ(cell(x, map.height - 1).kind, 1);
    for (std::int32_t y = 0; y < map.height; ++y) EXPECT_EQ(cell(map.width - 1, y).kind, 1);

    // Both lists share one index: rooms holds the rectangle in blocks, room_rects the one in
    // cells. Cells carry the room's number counted from 1, hence n + 1 below.
    for (std::size_t n = 0; n < map.rooms.size(); ++n) {
        const CRogueMap::Rect& blocks = map.rooms[n];
        const CRogueMap::Rect& r = map.room_rects[n];
        // The spans of the room's first and last block column. They are the same span for a room
        // one block wide.
        const span_t &c0 = cols[std::size_t(blocks.x)],
                     &c1 = cols[std::size_t(blocks.x + blocks.w - 1)];
        const span_t &r0 = rws[std::size_t(blocks.y)],
                     &r1 = rws[std::size_t(blocks.y + blocks.h - 1)];
        // The last cells are inclusive. With the margins below, a block of 10 cells at offset 0
        // holds a room from 2 to at most 7, so a one-block room is at most the block's size less
        // 4.
        const std::int32_t x0 = r.x, y0 = r.y, x1 = r.x + r.w - 1, y1 = r.y + r.h - 1;
        EXPECT_GE(x0, c0.offset + 2);
        EXPECT_LE(x1, c1.offset + c1.size - 3);
        EXPECT_GE(y0, r0.offset + 2);
        EXPECT_LE(y1, r1.offset + r1.size - 3);
        // No corridor inside a room.
        for (std::int32_t y = y0; y <= y1; ++y)
            for (std::int32_t x = x0; x <= x1; ++x)
                ASSERT_EQ(cell(x, y).room, std::int32_t(n + 1)) << x << "," << y;
        // Doors never at a corner and inside their own block column or row.
        for (std::int32_t bx = blocks.x; bx < blocks.x + blocks.w; ++bx) {
            // The upper doors come from the room's top row of blocks and the lower ones from its
            // bottom row, whether or not the side's link is open. For columns of 10 and 12 cells
            // and a room from 2 to 20, the first column's door lies in 3 to 9 and the second's in
            // 12 to 19.
            const span_t& c = cols[std::size_t(bx)];
            for (const auto& tip :
                 {map.blocks[std::size_t(bx + blocks.y * map.columns)].tips[1],
                  map.blocks[std::size_t(bx + (blocks.y + blocks.h - 1) * map.columns)].tips[3]}) {
                EXPECT_GE(tip.x, std::max(x0 + 1, c.offset + 1));
                EXPECT_LE(tip.x, std::min(x1 - 1, c.offset + c.size - 1));
            }
        }
        // The same rule turned by 90 degrees: left doors from the first block column, right doors
        // from the last, each bounded by its own block row.
        for (std::int32_t by = blocks.y; by < blocks.y + blocks.h; ++by) {
            const span_t& row = rws[std::size_t(by)];
            for (const auto& tip :
                 {map.blocks[std::size_t(blocks.x + by * map.columns)].tips[0],
                  map.blocks[std::size_t(blocks.x + blocks.w - 1 + by * map.columns)].tips[2]}) {
                EXPECT_GE(tip.y, std::max(y0 + 1, row.offset + 1));
                EXPECT_LE(tip.y, std::min(y1 - 1, row.offset + row.size - 1));
            }
        }
    }
}

class GeneratorTest : public dungeon_test::DungeonTest {};

TEST_F(GeneratorTest, DefaultFloorsKeepThePlanAndRasterInvariants) {
    for (std::uint32_t n = 0; n < 200; ++n) {
        CheckFloor(kDefault, Seed(n));
        // Ends the test at the first broken seed, which the trace names, instead of repeating the
        // failure for the seeds after it.
        if (HasFatalFailure()) return;
    }
}

TEST_F(GeneratorTest, FloorsOfLargeRoomsKeepThePlanAndRasterInvariants) {
    for (std::uint32_t n = 0; n < 200; ++n) {
        CheckFloor(kLargeRooms, Seed(n));
        if (HasFatalFailure()) return;
    }
}

TEST_F(GeneratorTest, BlocksNarrowerThanTheLeastRoomStillGiveAFloor) {
    // Rooms of at least 9 cells in blocks of 7 to 13: a one-block room in a
    // block under 13 cells cannot be 9 wide, and takes what its block holds.
    const params_t narrow = {5, 5, 1, 1, 2, 2, 6, 9, 7, 7, 13, 13, 9, 9};
    // Blocks of 7 to 13 cells hold one-block rooms of at most 3 to 9 cells, so the wish for 9 can
    // be met only at the upper end.
    for (std::uint32_t n = 0; n < 20; ++n) {
        CRogueMap map;
        ASSERT_NO_THROW(vessik::ROGUE::CreateRogueMapWith(map, narrow, Seed(n)));
        EXPECT_GE(map.rooms.size(), 6u);
    }
}

TEST_F(GeneratorTest, PlansThatCannotHoldTheRoomsFailWithTheirLogLine) {
    const params_t cases[] = {
        {5, 5, 3, 3, 3, 3, 2, 2, 10, 10, 13, 13, 6, 6},  // (5 / 3) x (5 / 3) = 1 < 2
        {5, 5, 0, 1, 2, 2, 9, 9, 10, 10, 13, 13, 6, 6},  // a least room width of 0
        {5, 5, 1, -1, 2, 2, 9, 9, 10, 10, 13, 13, 6, 6},
        {0, 5, 1, 1, 2, 2, 0, 0, 10, 10, 13, 13, 6, 6},  // no block
    };
    for (const params_t& p : cases) {
        stratum::layout_holder_t holder;
        const stratum::floor_seed_t seed = Seed(1);
        // A failing creation must come back as false and leave the holder without a layout, not
        // let an exception out to the caller.
        EXPECT_FALSE(holder.create(&seed, nullptr, nullptr, [&](CRogueMap& map) {
            vessik::ROGUE::CreateRogueMapWith(map, p, seed);
        }));
        EXPECT_EQ(holder.layout(), nullptr);
        const auto lines = LogLines();
        EXPECT_NE(std::find(lines.begin(), lines.end(), "CreateRogueMap: SplitRect error."),
                  lines.end());
    }
}

// An engine whose every draw is 0 never places a room: the plan is given up
// and the creation fails as a plan too small for its rooms does.
TEST_F(GeneratorTest, APlanThatNoTryPlacesEndsAndFailsTheCreation) {
    // The two cases fail for different reasons: the first because the engine is stuck, the second
    // although Seed(3) draws normally, since no count is at least 4 and at most 3. Both must stop
    // at the limit on tries.
    const struct {
        const char* what;
        params_t parameters;
        stratum::floor_seed_t seed;
        const char* plan_line;
    } cases[] = {
        {"the default plan from state 0, 0, 0, 0",
         kDefault,
         {0, 0, 0, 0},
         "CRogueMap::SplitRect: 9 to 9 rooms of 1x1 to 2x2 blocks on 5x5 blocks not placed in "
         "10000 tries."},
        {"fewer greatest rooms than least ones",
         {5, 5, 1, 1, 2, 2, 4, 3, 10, 10, 13, 13, 6, 6},
         Seed(3),
         "CRogueMap::SplitRect: 4 to 3 rooms of 1x1 to 2x2 blocks on 5x5 blocks not placed in "
         "10000 tries."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        stratum::layout_holder_t holder;
        EXPECT_FALSE(holder.create(&c.seed, nullptr, nullptr, [&](CRogueMap& map) {
            vessik::ROGUE::CreateRogueMapWith(map, c.parameters, c.seed);
        }));
        EXPECT_EQ(holder.layout(), nullptr);
        const auto lines = LogLines();
        const auto plan = std::find(lines.begin(), lines.end(), c.plan_line);
        ASSERT_NE(plan, lines.end());
        // The search starts at the plan's line, so the creation's error has to come after it in
        // the log.
        EXPECT_NE(std::find(plan, lines.end(), "CreateRogueMap: SplitRect error."), lines.end());
    }
}

// A floor as text: '#' wall, '.' room, '+' corridor.
std::string Picture(const CRogueMap& map) {
    std::string out;
    for (std::int32_t y = 0; y < map.height; ++y) {
        for (std::int32_t x = 0; x < map.width; ++x) {
            const std::int32_t kind = map.cells[std::size_t(x + y * map.width)].kind;
            out += kind == 3 ? '.' : kind == 2 ? '+' : '#';
        }
        out += '\n';
    }
    return out;
}

// The plan part of a saved block (up to the raster) in hex, 32 bytes a
// line, and the FNV-1a hash of the whole block, which pins every cell.
std::string Hex(const std::vector<std::uint8_t>& bytes, std::size_t plan) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    // The caller must keep plan within the block's size; nothing here checks it. The high half of
    // a byte comes first, so 0x2A becomes "2a".
    for (std::size_t k = 0; k < plan; ++k) {
        out += digits[bytes[k] >> 4];
        out += digits[bytes[k] & 15];
        if (k % 32 == 31) out += '\n';
    }
    std::uint64_t hash = 0xCBF29CE484222325ull;
    // FNV-1a mixes the byte in before it multiplies; the other order is a different hash and would
    // no longer match the golden file.
    for (std::uint8_t b : bytes) hash = (hash ^ b) * 0x100000001B3ull;
    char line[80];
    std::snprintf(line, sizeof line, "\nblock %zu bytes, fnv1a %016llx\n", bytes.size(),
                  static_cast<unsigned long long>(hash));
    return out + line;
}

// Compares with the golden file, or rewrites it with SOLVENK_UPDATE_GOLDEN=1.
void ExpectGolden(const std::string& name, const std::string& text) {
    const std::filesystem::path path = solvenk::testing::source_path("dungeon/tests/golden") / name;
    // Any value counts, "0" included. The run then writes the file and returns without comparing,
    // so a pass in that mode proves nothing about the floor.
    if (std::getenv("SOLVENK_UPDATE_GOLDEN")) {
        std::ofstream(path, std::ios::binary) << text;
        return;
    }
    // Binary on both sides keeps line ends as they are, so the comparison is byte for byte. A file
    // that is not there fails the test and is not created.
    std::ifstream in(path, std::ios::binary);
    ASSERT_TRUE(in) << path;
    std::stringstream expected;
    expected << in.rdbuf();
    EXPECT_EQ(text, expected.str()) << "the floor of " << name << " changed";
}

TEST_F(GeneratorTest, TheFloorOfSeed2A7F0C19IsPinnedToTheDraw) {
    const stratum::floor_seed_t seed = {0x2A7F0C19u, 0x0BADF00Du, 0x13579BDFu, 0x2468ACE0u};
    CRogueMap map;
    vessik::ROGUE::CreateRogueMap(map, /*rank=*/1, seed);
    std::vector<std::uint8_t> block;
    map.Save(block);
    // The length of the block's plan part. With 25 blocks and 9 rooms it would be 16 + 1500 + 4 +
    // 144 = 1664 bytes. If the saved layout changes, this sum must follow, or the hex part ends in
    // the wrong place.
    const std::size_t plan = 16 + map.blocks.size() * 60 + 4 + map.rooms.size() * 16;
    ExpectGolden("floor_2a7f0c19.txt", Picture(map) + Hex(block, plan));

    // The first creation has already moved the global engine, so equal blocks show that a floor
    // depends on its seed and rank and not on what was drawn before.
    CRogueMap again;
    vessik::ROGUE::CreateRogueMap(again, 1, seed);
    std::vector<std::uint8_t> second;
    again.Save(second);
    EXPECT_EQ(block, second);
}

TEST_F(GeneratorTest, TheDumpDrawsBlocksAndTheirLinks) {
    CRogueMap map;
    map.Dump();
    EXPECT_TRUE(LogLines().empty()) << "no blocks, no dump";
    map.columns = 2;
    map.rows = 1;
    map.blocks.resize(2);
    // The plan is set by hand: room 1 is open only to its right, the passage only to its left, and
    // 9 closes the other sides.
    map.blocks[0] = {CRogueMap::kRoom, 1, 0, {9, 9, 2, 9}, {}};
    map.blocks[1] = {CRogueMap::kPassage, -1, 0, {3, 9, 9, 9}, {}};
    map.rooms = {{0, 0, 1, 1}};
    map.Dump();
    // Each block takes six characters of its row. The connection is stored at both ends but
    // counted once, as "rink: 1". The row of 12 spaces shows no way down from either block.
    EXPECT_EQ(LogLines(),
              (std::vector<std::string>{"---------------------------------", "room: 1", "rink: 1",
                                        "", "001----+-   ", std::string(12, ' '), "",
                                        "---------------------------------"}));
}

}  // namespace
