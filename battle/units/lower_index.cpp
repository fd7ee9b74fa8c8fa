// The cell index of the battle's floor objects.
#include "battle/units/lower_index.h"

#include <algorithm>

#include "battle/units/unit_object.h"

namespace vessik::battle {
namespace {

// The unsigned value is what both the sort and the searches compare, so the two must keep using
// this same conversion.
std::uint32_t key(stratum::grid_no cell) {
    return static_cast<std::uint32_t>(cell);
}

stratum::grid_no cell_of(const unit::lower_t& object) {
    return stratum::grid_index({object.cell().x, object.cell().y});
}

}  // namespace

bool lower_index_t::add(std::shared_ptr<unit::lower_t> object) {
    if (!object) return false;
    // The cell is read before the pointer is moved into the entry, since the object can't be
    // reached through it afterwards.
    const stratum::grid_no cell = cell_of(*object);
    entries_.emplace_back(cell, std::move(object));
    bump();
    return true;
}

std::size_t lower_index_t::remove(std::uint32_t id) {
    return std::erase_if(entries_, [id](const entry_t& entry) { return entry.second->id() == id; });
}

void lower_index_t::bump() {
    // Zero is skipped on wrap because the sorted stamp starts at 0: a counter back at 0 could pass
    // for an index that needs no sort.
    if (++change_counter_ == 0) change_counter_ = 1;
}

void lower_index_t::refresh() {
    if (change_counter_ == sorted_stamp_) return;
    sorted_stamp_ = change_counter_;
    // A moved object only bumps the counter, so its stored cell may be old until it is read again
    // here, before sorting by it.
    for (entry_t& entry : entries_) entry.first = cell_of(*entry.second);
    std::sort(entries_.begin(), entries_.end(),
              [](const entry_t& a, const entry_t& b) { return key(a.first) < key(b.first); });
}

std::pair<lower_index_t::entries_t::const_iterator, lower_index_t::entries_t::const_iterator>
lower_index_t::cell_range(stratum::grid_no cell) {
    // The binary searches need sorted entries. With cells 3, 5, 5, 9, asking for 5 gives positions
    // 1 up to but not including 3. Adding, removing or re-sorting entries invalidates the returned
    // iterators.
    refresh();
    const auto below = [](const entry_t& entry, std::uint32_t wanted) {
        return key(entry.first) < wanted;
    };
    const auto above = [](std::uint32_t wanted, const entry_t& entry) {
        return wanted < key(entry.first);
    };
    const auto first = std::lower_bound(entries_.cbegin(), entries_.cend(), key(cell), below);
    const auto last = std::upper_bound(first, entries_.cend(), key(cell), above);
    return {first, last};
}

stratum::grid_no lower_index_t::rect_cell(std::int32_t x, std::int32_t y) {
    return stratum::grid_index({x, y});
}

void lower_index_t::distinct(objects_t& objects) {
    // Sorting by owner puts copies of one pointer side by side, which unique needs. Copies arise
    // when a rectangle covers several cells outside the grid: each maps to -1 and collects the
    // same objects again.
    std::sort(objects.begin(), objects.end(), std::owner_less<>());
    objects.erase(std::unique(objects.begin(), objects.end()), objects.end());
}

bool lower_index_t::any_in_rect(const stratum::rect_t& rect) {
    return any_in_rect_if(rect, [](const unit::lower_t&) { return true; });
}

lower_index_t::objects_t lower_index_t::objects_at(stratum::grid_no cell) {
    objects_t objects;
    auto [at, last] = cell_range(cell);
    for (; at != last; ++at) objects.push_back(at->second);
    return objects;
}

void lower_index_t::collect_in_rect(const stratum::rect_t& rect, objects_t& out) {
    // The upper bounds are exclusive: x0 = 2 and x1 = 4 visit columns 2 and 3, and equal bounds
    // visit nothing.
    for (std::int32_t y = rect.y0; y < rect.y1; ++y)
        for (std::int32_t x = rect.x0; x < rect.x1; ++x) {
            auto [at, last] = cell_range(rect_cell(x, y));
            for (; at != last; ++at) out.push_back(at->second);
        }
}

void lower_index_t::collect_at_cells(const std::vector<stratum::grid_no>& cells, objects_t& out) {
    for (const stratum::grid_no cell : cells) {
        auto [at, last] = cell_range(cell);
        for (; at != last; ++at) out.push_back(at->second);
    }
}

lower_index_t::objects_t lower_index_t::objects_in_rect(const stratum::rect_t& rect) {
    // A single cell is looked up once, so no entry can come up twice and the distinct pass is
    // skipped.
    if (rect.x1 - rect.x0 == 1 && rect.y1 - rect.y0 == 1)
        return objects_at(rect_cell(rect.x0, rect.y0));
    objects_t objects;
    collect_in_rect(rect, objects);
    distinct(objects);
    return objects;
}

}  // namespace vessik::battle
