// The battle's floor objects that are not units (traps, zones, stops and
// floor items), indexed by cell. Objects move rarely and are asked about
// many times per step, so the index keeps no order while objects are added
// or moved and sorts itself when a query finds that it changed.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "dungeon/grid.h"

namespace vessik::battle {

namespace unit {
class lower_t;
}

class lower_index_t {
public:
    // The cell is the object's grid number (-1, compared as 0xFFFFFFFF,
    // when outside the grid, so those sort last).
    using entry_t = std::pair<stratum::grid_no, std::shared_ptr<unit::lower_t>>;
    using entries_t = std::vector<entry_t>;
    using objects_t = std::vector<std::shared_ptr<unit::lower_t>>;

    // Appends the object under its cell and bumps the counter; false for an
    // empty pointer.
    bool add(std::shared_ptr<unit::lower_t> object);
    // Removes every entry of the id, keeping the others' order; answers how
    // many went. The order stays valid, so the counter stays.
    std::size_t remove(std::uint32_t id);
    // Counter + 1, never 0. Whoever moves a floor object calls it.
    void bump();
    // Re-reads every entry's cell and sorts by cell, when the counter moved
    // since the last sort. Every query calls it first.
    void refresh();
    // Forgets every object (the battle ends).
    void clear() { entries_.clear(); }

    // [first, last) of the entries at `cell`.
    std::pair<entries_t::const_iterator, entries_t::const_iterator> cell_range(
        stratum::grid_no cell);
    bool any_in_rect(const stratum::rect_t& rect);
    // The predicate is called per object until it answers true.
    template <typename Test>
    bool any_at_if(stratum::grid_no cell, Test&& test);
    template <typename Test>
    bool any_in_rect_if(const stratum::rect_t& rect, Test&& test);
    // Each distinct object of the rectangle (no particular order) until the
    // predicate answers true.
    template <typename Test>
    void visit_objects_in_rect(const stratum::rect_t& rect, Test&& test);
    template <typename Test>
    void visit_objects_at_cells(const std::vector<stratum::grid_no>& cells, Test&& test);
    objects_t objects_at(stratum::grid_no cell);
    void collect_in_rect(const stratum::rect_t& rect, objects_t& out);
    void collect_at_cells(const std::vector<stratum::grid_no>& cells, objects_t& out);
    // One cell: its objects in entry order; larger: the distinct objects.
    objects_t objects_in_rect(const stratum::rect_t& rect);
    template <typename Test>
    objects_t objects_in_rect_if(const stratum::rect_t& rect, Test&& test);

    // The entries in their current order (the save walks them so).
    const entries_t& entries() const { return entries_; }
    entries_t::const_iterator begin() const { return entries_.begin(); }
    entries_t::const_iterator end() const { return entries_.end(); }
    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    std::uint32_t sorted_stamp() const { return sorted_stamp_; }
    std::uint32_t change_counter() const { return change_counter_; }
    // Sets the counter (tests of its wrap).
    void set_change_counter_for_testing(std::uint32_t value) { change_counter_ = value; }

private:
    // Grid number of a cell of the rectangle: -1 outside the grid.
    static stratum::grid_no rect_cell(std::int32_t x, std::int32_t y);
    static void distinct(objects_t& objects);

    entries_t entries_;
    std::uint32_t sorted_stamp_ = 0;
    std::uint32_t change_counter_ = 0;
};

template <typename Test>
bool lower_index_t::any_at_if(stratum::grid_no cell, Test&& test) {
    auto [at, last] = cell_range(cell);
    for (; at != last; ++at)
        if (test(*at->second)) return true;
    return false;
}

template <typename Test>
bool lower_index_t::any_in_rect_if(const stratum::rect_t& rect, Test&& test) {
    for (std::int32_t y = rect.y0; y < rect.y1; ++y)
        for (std::int32_t x = rect.x0; x < rect.x1; ++x)
            if (any_at_if(rect_cell(x, y), test)) return true;
    return false;
}

template <typename Test>
void lower_index_t::visit_objects_in_rect(const stratum::rect_t& rect, Test&& test) {
    if (rect.x1 - rect.x0 == 1 && rect.y1 - rect.y0 == 1) {
        any_at_if(rect_cell(rect.x0, rect.y0), test);
        return;
    }
    objects_t objects;
    collect_in_rect(rect, objects);
    distinct(objects);
    for (const auto& object : objects)
        if (test(*object)) return;
}

template <typename Test>
void lower_index_t::visit_objects_at_cells(const std::vector<stratum::grid_no>& cells,
                                           Test&& test) {
    if (cells.size() == 1) {
        any_at_if(cells.front(), test);
        return;
    }
    objects_t objects;
    collect_at_cells(cells, objects);
    distinct(objects);
    for (const auto& object : objects)
        if (test(*object)) return;
}

template <typename Test>
lower_index_t::objects_t lower_index_t::objects_in_rect_if(const stratum::rect_t& rect,
                                                           Test&& test) {
    objects_t objects = objects_in_rect(rect);
    std::erase_if(objects, [&test](const auto& object) { return !test(*object); });
    return objects;
}

}  // namespace vessik::battle
