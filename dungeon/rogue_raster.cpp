// The second stage of the floor generator: the cell raster. Block columns
// and rows get their sizes in cells, rooms their cell rectangles and door
// points, passages their junctions, and every open side a corridor that
// turns on the separating line between its two blocks.
#include <algorithm>
#include <climits>

#include "core/random_uniform_int.h"
#include "dungeon/rogue_map.h"

namespace vessik::ROGUE {

namespace {

// Turns the grid of blocks into a grid of cells. SetTip draws a size for each block column and
// row, then makes one pass that places rooms, doors and junctions and a second that carves them
// through FillCells; the second needs the tips of neighbours to the east and south, so the two
// cannot be merged. RoomBounds reads its answer back from the carved cells, while RoomDoors works
// from the blocks' links and tips and so gives useful points only after SetTip. Room numbers start
// at 1, and room n sits at index n - 1 in rooms and room_rects.
std::int32_t uniform(std::int32_t a, std::int32_t b) {
    return core::random_uniform_int({a, b});
}

// An inner position of a block span of s cells, at least two cells from its
// start and three from its end.
std::int32_t inner(std::int32_t s) {
    return s == 4 ? 2 : uniform(2, s - 3);
}

// offset is the first cell of a block column or row and size its cell count; offset + size is the
// separating line, which belongs to no block.
struct span_t {
    std::int32_t offset = 0;
    std::int32_t size = 0;
};

}  // namespace

bool CRogueMap::SetTip(std::int32_t least_block_w, std::int32_t least_block_h,
                       std::int32_t most_block_w, std::int32_t most_block_h,
                       std::int32_t least_room_w, std::int32_t least_room_h) {
    // The block grid must already be built. A refusal here leaves the raster and the tips
    // untouched.
    if (columns <= 0 || rows <= 0 || blocks.size() != std::size_t(columns) * std::size_t(rows))
        return false;
    // Seven is the smallest span that still holds a room of three cells: inner draws from 2 to 4
    // there. Each upper limit is raised to its lower one, so the ranges are never reversed.
    const std::int32_t wmin = std::max(7, least_block_w);
    const std::int32_t hmin = std::max(7, least_block_h);
    const std::int32_t wmax = std::max(most_block_w, wmin);
    const std::int32_t hmax = std::max(most_block_h, hmin);
    // A block of s cells offers inner positions 2 to s - 3, which is s - 4 cells. A larger least
    // size could not fit even the widest block.
    const std::int32_t rw = std::min(std::max(3, least_room_w), wmax - 4);
    const std::int32_t rh = std::min(std::max(3, least_room_h), hmax - 4);

    std::vector<span_t> cols(static_cast<std::size_t>(columns));
    std::vector<span_t> rws(static_cast<std::size_t>(rows));
    width = 0;
    for (span_t& c : cols) {
        c.offset = width;
        c.size = wmin == wmax ? wmin : uniform(wmin, wmax);
        // The extra cell is the separating line after the block. Sizes 7 and 9 give offsets 0 and
        // 8, lines at 7 and 17 and a width of 18.
        width += c.size + 1;
    }
    height = 0;
    for (span_t& r : rws) {
        r.offset = height;
        r.size = hmin == hmax ? hmin : uniform(hmin, hmax);
        height += r.size + 1;
    }
    // Each cell starts over as a default one, so marks from an earlier raster are gone.
    cells.assign(std::size_t(width) * std::size_t(height), stratum::cell_t{});
    // The copy only gives room_rects the right number of entries; rooms counts in blocks, and the
    // first pass replaces each handled room's entry with a rectangle in cells.
    room_rects = rooms;

    std::int32_t last_room = 0;
    for (std::int32_t y = 0; y < rows; ++y) {
        for (std::int32_t x = 0; x < columns; ++x) {
            Block& block = at(x, y);
            if (block.kind == kPassage) {
                const std::int32_t ty = rws[y].offset + inner(rws[y].size);
                const std::int32_t tx = cols[x].offset + inner(cols[x].size);
                // The four sides of a passage share one junction, so corridors from different
                // sides meet in that cell.
                for (Tip& tip : block.tips) tip = {tx, ty};
                continue;
            }
            // A room spanning several blocks is handled once, at the first block the scan meets.
            // This relies on room numbers rising in row order: a room first met after a higher
            // number would be skipped, here and in the second pass.
            if (block.kind != kRoom || block.room <= last_room) continue;
            last_room = block.room;
            const Rect& room = rooms[block.room - 1];
            const span_t& c0 = cols[room.x];
            const span_t& c1 = cols[room.x + room.w - 1];
            const span_t& r0 = rws[room.y];
            const span_t& r1 = rws[room.y + room.h - 1];
            // The widest span the room's blocks hold: the least size is cut
            // to it, so that narrow blocks cannot make the draws go on for
            // ever.
            const std::int32_t room_w =
                std::min(rw, (c1.offset + c1.size - 3) - (c0.offset + 2) + 1);
            const std::int32_t room_h =
                std::min(rh, (r1.offset + r1.size - 3) - (r0.offset + 2) + 1);
            std::int32_t x0, x1, y0, y1;
            // Both ends are drawn again until the room is wide enough. In a single block they come
            // from the same range and may fall in reverse order, which this test also rejects.
            // With 7 cells and a least width of 3, only 2 and 4 pass.
            do {
                x0 = c0.offset + inner(c0.size);
                x1 = c1.offset + inner(c1.size);
            } while (x1 - x0 + 1 < room_w);
            do {
                y0 = r0.offset + inner(r0.size);
                y1 = r1.offset + inner(r1.size);
            } while (y1 - y0 + 1 < room_h);
            room_rects[block.room - 1] = {x0, y0, x1 - x0 + 1, y1 - y0 + 1};

            // Keeps a door off the room's corners, then inside its own block, so a wide room gets
            // a door position for each block along a side. For a room over x 4 to 8 in a block at
            // offset 0 with 10 cells, a draw of 9 is pulled back to 7 and a draw of 0 up to 5.
            const auto door = [](std::int32_t v, std::int32_t lo, std::int32_t hi,
                                 const span_t& span) {
                v = std::max(lo + 1, std::min(v, hi - 1));
                return std::max(span.offset + 1, std::min(v, span.offset + span.size - 1));
            };
            const auto draw = [](const span_t& span) {
                return span.size == 0 ? 0 : uniform(0, span.size - 1);
            };
            // Tips lie one cell outside the room, so the corridor starts next to it without
            // overwriting room cells. Each block along a side gets one whether or not its link is
            // open; the links are consulted when corridors are carved.
            for (std::int32_t bx = room.x; bx < room.x + room.w; ++bx)
                at(bx, room.y).tips[kNorth] = {
                    door(cols[bx].offset + draw(cols[bx]), x0, x1, cols[bx]), y0 - 1};
            for (std::int32_t bx = room.x; bx < room.x + room.w; ++bx)
                at(bx, room.y + room.h - 1).tips[kSouth] = {
                    door(cols[bx].offset + draw(cols[bx]), x0, x1, cols[bx]), y1 + 1};
            for (std::int32_t by = room.y; by < room.y + room.h; ++by)
                at(room.x, by).tips[kWest] = {
                    x0 - 1, door(rws[by].offset + draw(rws[by]), y0, y1, rws[by])};
            for (std::int32_t by = room.y; by < room.y + room.h; ++by)
                at(room.x + room.w - 1, by).tips[kEast] = {
                    x1 + 1, door(rws[by].offset + draw(rws[by]), y0, y1, rws[by])};
        }
    }

    last_room = 0;
    for (std::int32_t y = 0; y < rows; ++y) {
        for (std::int32_t x = 0; x < columns; ++x) {
            const std::int32_t index = x + y * columns;
            const Block& block = blocks[index];
            if (block.kind == kRoom && block.room > last_room) {
                last_room = block.room;
                const Rect& r = room_rects[block.room - 1];
                FillCells(r.x, r.y, r.x + r.w - 1, r.y + r.h - 1,
                          {index, stratum::kRoomCell, block.room, 1, 0});
            }
            // Corridor cells carry the index of the block they start from and room -1, which keeps
            // them out of RoomBounds for real rooms.
            const stratum::cell_t a{index, stratum::kCorridor, -1, 1, 0};
            // Only east and south are looked at, so each pair of neighbours is carved once, going
            // by the link of the western or northern block. Two blocks of the same room need no
            // corridor, as the room's fill already joins them.
            if (x + 1 < columns && block.links[kEast] != kClosed &&
                !(block.kind == kRoom && at(x + 1, y).room == block.room)) {
                const stratum::cell_t b{index + 1, stratum::kCorridor, -1, 1, 0};
                const std::int32_t sx = cols[x].offset + cols[x].size;
                const Tip from = block.tips[kEast];
                const Tip to = at(x + 1, y).tips[kWest];
                FillCells(from.x, from.y, sx, from.y, a);
                FillCells(to.x, to.y, sx, to.y, b);
                // With the line at x = 7, from (5, 3) and to (9, 5), the first fill covers x 5 to
                // 7 at y 3, the second x 7 to 9 at y 5, and this one joins them along x = 7.
                // Coming last, it leaves the turn at (7, 5) with this block's index.
                FillCells(sx, from.y, sx, to.y, a);
            }
            if (y + 1 < rows && block.links[kSouth] != kClosed &&
                !(block.kind == kRoom && at(x, y + 1).room == block.room)) {
                const stratum::cell_t b{index + columns, stratum::kCorridor, -1, 1, 0};
                const std::int32_t sy = rws[y].offset + rws[y].size;
                const Tip from = block.tips[kSouth];
                const Tip to = at(x, y + 1).tips[kNorth];
                FillCells(from.x, from.y, from.x, sy, a);
                FillCells(to.x, to.y, to.x, sy, b);
                FillCells(from.x, sy, to.x, sy, a);
            }
        }
    }
    return true;
}

// The corners may come in either order and are inclusive, which lets corridors run backwards;
// parts outside the raster are cut off. Whole cells are replaced, marks included.
void CRogueMap::FillCells(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
                          const stratum::cell_t& cell) {
    if (x1 < x0) std::swap(x0, x1);
    if (y1 < y0) std::swap(y0, y1);
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, width - 1);
    y1 = std::min(y1, height - 1);
    for (std::int32_t y = y0; y <= y1; ++y)
        for (std::int32_t x = x0; x <= x1; ++x) cells[std::size_t(x + y * width)] = cell;
}

// Scans the whole raster for cells bearing the number. If there are none it returns false and
// leaves x0 and y0 at INT32_MAX and x1 and y1 at -1, so the bounds must not be used then.
bool CRogueMap::RoomBounds(std::int32_t room, std::int32_t& x0, std::int32_t& y0, std::int32_t& x1,
                           std::int32_t& y1) const {
    x0 = y0 = INT32_MAX;
    x1 = y1 = -1;
    for (std::int32_t y = 0; y < height; ++y) {
        for (std::int32_t x = 0; x < width; ++x) {
            if (cells[std::size_t(x + y * width)].room != room) continue;
            x0 = std::min(x0, x);
            y0 = std::min(y0, y);
            x1 = std::max(x1, x);
            y1 = std::max(y1, y);
        }
    }
    return x1 >= 0;
}

// Appends to out without clearing it, and adds nothing for a number out of range. It walks the
// rectangle in blocks, not cells, because links and tips belong to blocks: north and south by
// column first, then west and east by row. The points are the tips just outside the room.
void CRogueMap::RoomDoors(std::int32_t room, std::vector<stratum::point_t>& out) const {
    if (room < 1 || room > static_cast<std::int32_t>(rooms.size())) return;
    const Rect& r = rooms[room - 1];
    const auto open = [](std::int32_t link) {
        return link == kPassage || link == kRoom || link == kOpenedFromOther;
    };
    const auto block = [this](std::int32_t x, std::int32_t y) -> const Block& {
        return blocks[std::size_t(x + y * columns)];
    };
    const auto tip = [](const Tip& t) { return stratum::point_t{t.x, t.y}; };
    for (std::int32_t x = r.x; x < r.x + r.w; ++x) {
        if (open(block(x, r.y).links[kNorth])) out.push_back(tip(block(x, r.y).tips[kNorth]));
        const Block& bottom = block(x, r.y + r.h - 1);
        if (open(bottom.links[kSouth])) out.push_back(tip(bottom.tips[kSouth]));
    }
    for (std::int32_t y = r.y; y < r.y + r.h; ++y) {
        if (open(block(r.x, y).links[kWest])) out.push_back(tip(block(r.x, y).tips[kWest]));
        const Block& east = block(r.x + r.w - 1, y);
        if (open(east.links[kEast])) out.push_back(tip(east.tips[kEast]));
    }
}

}  // namespace vessik::ROGUE
