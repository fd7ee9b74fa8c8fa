// The range shapes: facing lists, copies without the user's cells, the line
// variant.
#include "battle/ai/range_shape.h"

#include <algorithm>
#include <cstdlib>

namespace vessik::battle::logic {
namespace {

using stratum::point_t;

// Offsets come from data and may hold any value (0x80000000 stands for a
// value that was not an integer): the arithmetic wraps instead of
// overflowing.
std::int32_t wrap(std::int64_t value) {
    // Going through unsigned keeps the low 32 bits: 0 - (-2147483648) is 2147483648 in 64 bits and
    // comes back as -2147483648.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
}

// Adding `last`, the area's side minus 1, maps the area onto itself. With side 2, (0, -1) above
// the area becomes (2, 0) after one quarter, just right of it.
point_t turned(point_t cell, std::int32_t quarters, std::int64_t last) {
    const std::int64_t x = cell.x, y = cell.y;
    switch (quarters) {
        case 1:
            return {wrap(-y + last), wrap(x)};
        case 2:
            return {wrap(-x + last), wrap(-y + last)};
        case 3:
            return {wrap(y), wrap(-x + last)};
        default:
            return cell;
    }
}

// Flips the north-east cells across the area: with `last` 0, (1, -1) becomes (1, 1) for facing 3,
// (-1, 1) for 5 and (-1, -1) for 7.
point_t mirrored(point_t cell, std::int32_t direction, std::int64_t last) {
    const std::int64_t x = cell.x, y = cell.y;
    switch (direction) {
        case 3:
            return {cell.x, wrap(last - y)};
        case 5:
            return {wrap(last - x), wrap(last - y)};
        case 7:
            return {wrap(last - x), cell.y};
        default:
            return cell;
    }
}

void remove_if_cell(cell_list_t& cells, auto&& drop) {
    cells.erase(std::remove_if(cells.begin(), cells.end(), drop), cells.end());
}

bool on_a_line(point_t cell) {
    // Widened first, because the absolute value of -2147483648 does not fit in 32 bits.
    const std::int64_t x = cell.x, y = cell.y;
    return x == 0 || y == 0 || std::llabs(x) == std::llabs(y);
}

}  // namespace

bool is_empty_list(const cell_list_t& cells) {
    return cells.empty() || (cells.size() == 1 && cells.front() == kEmptyListCell);
}

// The unique_ptr member rules out a default copy. Copying the lists themselves lets the functions
// below erase cells without touching a shape that other entries share.
rangeinf_t::offsets_t::offsets_t(const offsets_t& other) : plain(other.plain) {
    if (other.directional)
        directional = std::make_unique<std::array<cell_list_t, 8>>(*other.directional);
}

const cell_list_t& facing_list(rangeinf_t::offsets_t& shape, std::int32_t direction,
                               std::uint32_t volume, bool mirror) {
    std::array<cell_list_t, 8>& lists = *shape.directional;
    cell_list_t& list = lists[static_cast<std::size_t>(direction)];
    // Facings 0 and 1 are loaded data and are returned even when empty, never derived.
    if (!list.empty() || direction < 2) return list;
    const cell_list_t& base = lists[static_cast<std::size_t>(direction % 2)];
    const std::int64_t last = volume > 1 ? std::int64_t{volume} - 1 : 0;
    // `base` is list 0 or 1 and `list` is 2 to 7, so appending here cannot disturb the cells being
    // read.
    list.reserve(base.size());
    for (const point_t cell : base) {
        // The two ways differ off the diagonal: for facing 3 with `last` 0, (2, -1) mirrors to (2,
        // 1) but turns to (1, 2).
        if (direction % 2 == 1 && mirror)
            list.push_back(mirrored(cell, direction, last));
        else
            list.push_back(turned(cell, direction / 2, last));
    }
    return list;
}

std::shared_ptr<rangeinf_t::offsets_t> copy_without_footprint(const rangeinf_t::offsets_t& shape,
                                                              std::uint32_t flags,
                                                              std::int32_t size) {
    auto copy = std::make_shared<rangeinf_t::offsets_t>(shape);
    if ((flags & kRangeDropOwnCells) == 0) return copy;
    const std::int32_t side = size > 1 ? size : 1;
    const auto own = [side](point_t cell) {
        return cell.x >= 0 && cell.x < side && cell.y >= 0 && cell.y < side;
    };
    if (copy->directional)
        for (cell_list_t& list : *copy->directional) remove_if_cell(list, own);
    // For a directional shape these may be copied unions, which must lose the same cells as the
    // facing lists.
    for (cell_list_t& list : copy->plain) remove_if_cell(list, own);
    return copy;
}

std::shared_ptr<rangeinf_t::offsets_t> line_variant_of(const rangeinf_t::offsets_t& shape) {
    auto copy = std::make_shared<rangeinf_t::offsets_t>(shape);
    const auto off_line = [](point_t cell) { return !on_a_line(cell); };
    if (copy->directional)
        for (cell_list_t& list : *copy->directional) remove_if_cell(list, off_line);
    // Slot 0 keeps its cells, since range_cells reads slot 1 when it works on a line shape.
    remove_if_cell(copy->plain[1], off_line);
    if (copy->plain[1].empty()) copy->plain[1].push_back(kEmptyListCell);
    return copy;
}

bool row_major_less(const point_t& a, const point_t& b) {
    return a.y != b.y ? a.y < b.y : a.x < b.x;
}

void sort_unique_row_major(cell_list_t& cells) {
    // std::unique drops only neighbouring repeats, so equal cells must be brought together first.
    std::sort(cells.begin(), cells.end(), row_major_less);
    cells.erase(std::unique(cells.begin(), cells.end()), cells.end());
}

}  // namespace vessik::battle::logic
