// The exploration marks of a floor and its saved layout block: marking
// redraws only the part of the open map it changed, and any change of marks
// makes the next battle save write the block again.
#include <algorithm>
#include <string>

#include "core/log.h"
#include "dungeon/layout.h"
#include "dungeon/rogue_map_block.h"

namespace vessik::stratum {

namespace {

// The marks of a cell rectangle (inclusive, clipped), in order.
std::vector<std::uint32_t> marks_in(const ROGUE::CRogueMap& map, std::int32_t x0, std::int32_t y0,
                                    std::int32_t x1, std::int32_t y1) {
    // Row by row, so two lists taken over the same rectangle compare cell by cell. A rectangle
    // wholly outside the map, or one with its ends reversed, gives an empty list.
    std::vector<std::uint32_t> marks;
    for (std::int32_t y = std::max(y0, 0); y <= std::min(y1, map.height - 1); ++y)
        for (std::int32_t x = std::max(x0, 0); x <= std::min(x1, map.width - 1); ++x)
            marks.push_back(map.cells[std::size_t(x + y * map.width)].marks);
    return marks;
}

}  // namespace

void implement_t::visit_cell(point_t point, std::int32_t radius) {
    const grid_no index = grid_index(point);
    if (index < 0 || std::size_t(index) >= map_->cells.size()) return;
    // Every cell of the square may change, not only the visited one: the
    // block is stale when any of their marks do.
    const std::int32_t x0 = point.x - radius, y0 = point.y - radius;
    const std::int32_t x1 = point.x + radius, y1 = point.y + radius;
    // Taken before the first mark is set, since it is what the result is compared with. Once the
    // block is stale nothing can make it more so, and both copies are spared.
    const std::vector<std::uint32_t> before =
        stale_ ? std::vector<std::uint32_t>() : marks_in(*map_, x0, y0, x1, y1);
    const std::uint32_t own = map_->cells[std::size_t(index)].marks;
    map_->cells[std::size_t(index)].marks |= kMarkStepped;
    map_->MarkVisited(x0, y0, x1, y1);
    // The visited cell is compared by itself as well: a negative radius makes the rectangle empty,
    // yet the cell was still marked. When it did change, the second copy is not made.
    if (!stale_)
        stale_ = map_->cells[std::size_t(index)].marks != own ||
                 marks_in(*map_, x0, y0, x1, y1) != before;
}

void implement_t::visit_cells(std::span<const grid_no> cells) {
    if (cells.empty()) return;
    // A single cell goes the way of visit_cell, which does without the full redraw at the end of
    // this method.
    if (cells.size() == 1) {
        visit_cell(grid_from_index(cells[0]), 0);
        return;
    }
    for (grid_no index : cells) {
        if (index == -1) continue;
        const point_t p = grid_from_index(index);
        // A negative index becomes a huge std::size_t and fails the size test too.
        if (p == kNonePoint || std::size_t(index) >= map_->cells.size()) continue;
        const std::uint32_t before = map_->cells[std::size_t(index)].marks;
        map_->cells[std::size_t(index)].marks |= kMarkStepped;
        map_->MarkVisited(p.x, p.y, p.x, p.y);
        // The rectangle marked is this one cell, so comparing its own marks is enough.
        if (!stale_ && map_->cells[std::size_t(index)].marks != before) stale_ = true;
    }
    map_->RedrawOpenMap();
}

void implement_t::enter_room(std::int32_t room) {
    if (room == current_room_) return;
    // Set before the bounds are looked up, so a room without cells is looked up once and not again
    // on each repeated call.
    current_room_ = room;
    std::int32_t x0, y0, x1, y1;
    // Rooms count from 0 here but from 1 in the cells, so room 0 is looked up as number 1.
    if (!map_->RoomBounds(room + 1, x0, y0, x1, y1)) return;
    const rect_t r = room_rect(room);
    // marks_in takes inclusive ends, hence the - 1 on the far edges of the room's rectangle.
    const std::vector<std::uint32_t> before =
        stale_ ? std::vector<std::uint32_t>() : marks_in(*map_, r.x0, r.y0, r.x1 - 1, r.y1 - 1);
    map_->MarkVisited(x0, y0, x1, y1);
    if (!stale_) stale_ = marks_in(*map_, r.x0, r.y0, r.x1 - 1, r.y1 - 1) != before;
}

void implement_t::clear_marks() {
    for (cell_t& cell : map_->cells) cell.marks = 0;
    map_->ClearOpenMap();
    // The old block still holds the old marks; emptying it and setting the stale flag makes
    // saved_block() write a new one.
    saved_block_.clear();
    stale_ = true;
    // Otherwise enter_room would return early for the room last entered and leave it unmarked.
    current_room_ = -1;
}

void implement_t::reveal_map() {
    for (cell_t& cell : map_->cells) cell.marks |= kMarkRevealed;
    map_->RedrawOpenMap();
}

void implement_t::conceal_map() {
    // Only this bit is taken away, so the stepped marks and any others outlast a reveal and the
    // map shows what they allow again.
    for (cell_t& cell : map_->cells) cell.marks &= ~kMarkRevealed;
    map_->RedrawOpenMap();
}

const std::vector<std::uint8_t>& implement_t::saved_block() {
    if (stale_) {
        // Save appends, so without this the new block would follow the old one. The reference
        // returned is to the member, whose contents change with a later call or clear_marks().
        saved_block_.clear();
        stale_ = false;
        map_->Save(saved_block_);
    }
    return saved_block_;
}

void implement_t::restore_layout(std::span<const std::uint8_t> block) {
    if (!map_) return;
    ROGUE::layout_block_t read;
    std::string why;
    // Read into a local first, so a refused block leaves the map untouched. The reader sets the
    // text on each of its failures, and the size test sets it too, so an empty text means the
    // block can be used.
    if (ROGUE::ReadLayoutBlock(block, read, why) &&
        (read.width != map_->width || read.height != map_->height ||
         read.columns != map_->columns || read.rows != map_->rows ||
         read.rooms.size() != map_->rooms.size())) {
        why = "dimensions unlike the floor's";
    }
    if (!why.empty()) {
        log_printf("restore_layout: %s; the regenerated map is kept.", why.c_str());
        return;
    }
    map_->columns = read.columns;
    map_->rows = read.rows;
    map_->blocks = std::move(read.blocks);
    map_->rooms = std::move(read.rooms);
    map_->width = read.width;
    map_->height = read.height;
    map_->cells = std::move(read.cells);
    map_->room_rects = std::move(read.room_rects);
    // The grid has to be set before the three members below are read back from it.
    set_grid(static_cast<std::uint32_t>(map_->width), static_cast<std::uint32_t>(map_->height));
    width_ = static_cast<std::int32_t>(grid_width);
    height_ = static_cast<std::int32_t>(grid_height);
    count_ = static_cast<std::int32_t>(grid_count);
    // The marks came in with the cells, so the open map has to be painted again from them.
    map_->RedrawOpenMap();
}

}  // namespace vessik::stratum
