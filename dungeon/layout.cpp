// The floor layout's build and its cell, room and corridor queries.
#include "dungeon/layout.h"

#include <algorithm>
#include <cstdlib>
#include <set>
#include <tuple>

#include "graphics/device/d3d_application.h"

namespace vessik::stratum {

namespace {

// The list is a function-local static, so the reference room_cells hands out for a bad room index
// stays valid after the call.
const std::vector<grid_no>& empty_cells() {
    static const std::vector<grid_no> kEmpty;
    return kEmpty;
}

// A passage found by the trace, ordered so that the same passage found from
// both ends is kept once.
struct found_passage_less {
    // The sorted cells come last in the key, so two different corridors that join the same pair of
    // exits both stay in the set.
    bool operator()(const passage_t& a, const passage_t& b) const {
        return std::tie(a.room_a, a.room_b, a.cell_a, a.cell_b, a.sorted_path) <
               std::tie(b.room_a, b.room_b, b.cell_a, b.cell_b, b.sorted_path);
    }
};
using found_set_t = std::set<passage_t, found_passage_less>;

// The depth-first walk over corridor cells from one exit of a room.
class corridor_trace_t {
public:
    corridor_trace_t(const implement_t& layout, std::int32_t room, point_t start,
                     found_set_t& found)
        : layout_(layout), room_(room), start_(start), found_(found) {
        path_.reserve(std::size_t(layout.count()));
    }

    // Walks depth first with backtracking: path_ holds the cells from the start to p, and reaching
    // a room or a blind end records a copy of it. One call can therefore record several passages
    // that share their first cells.
    void trace(point_t p, const point_t* from) {
        path_.push_back(p);
        // Diagonal steps are left out, so corridor cells that touch only at a corner are not
        // joined.
        static constexpr point_t kSteps[4] = {{0, -1}, {1, 0}, {0, 1}, {-1, 0}};
        std::vector<grid_no> added;
        bool any = false;
        for (const point_t& step : kSteps) {
            const point_t n{p.x + step.x, p.y + step.y};
            // The corridor cell just left would otherwise count as a way on, and a blind end would
            // never be noticed.
            if (from && n == *from) continue;
            const cell_t& cell = layout_.cell_at(n);
            if (cell.room >= 1) {
                // The exit lies beside its own room, so a room next to the start is not recorded
                // as a passage. It still sets any, which keeps the exit from being taken for a
                // blind end.
                if (!(p == start_)) record(cell.room - 1);
                any = true;
            } else if (cell.kind == kCorridor) {
                const grid_no index = grid_index(n);
                if (visited_.insert(index).second) {
                    added.push_back(index);
                    trace(n, &p);
                }
                // Set for a visited corridor cell too: a walk that closes a loop stops there
                // without recording a blind end.
                any = true;
            }
        }
        if (!any) record(-1);
        // The marks last until all four steps are done, so a later branch from p cannot come round
        // through a neighbour already tried. Erasing them then lets other branches further back
        // use these cells again.
        for (grid_no index : added) visited_.erase(index);
        path_.pop_back();
    }

private:
    // Gives the passage one fixed direction before inserting it, so the walk from the far end
    // yields an equal key and the set drops it.
    void record(std::int32_t other) {
        passage_t passage;
        const point_t first = path_.front(), last = path_.back();
        const bool lower_first = std::tie(first.y, first.x) < std::tie(last.y, last.x);
        for (const point_t& p : path_) passage.path.push_back(grid_index(p));
        // A walk from room 3 to room 1 is stored reversed, as 1 to 3. A blind end (-1) must be
        // tested first, since it would otherwise become room a. For a passage back to the same
        // room the end with the lower y, then x, comes first.
        if (other < 0 || room_ < other || (room_ == other && lower_first)) {
            passage.room_a = room_;
            passage.room_b = other;
        } else {
            passage.room_a = other;
            passage.room_b = room_;
            std::reverse(passage.path.begin(), passage.path.end());
        }
        passage.cell_a = passage.path.front();
        passage.cell_b = passage.path.back();
        passage.sorted_path = passage.path;
        std::sort(passage.sorted_path.begin(), passage.sorted_path.end());
        found_.insert(std::move(passage));
    }

    const implement_t& layout_;
    std::int32_t room_;
    point_t start_;
    found_set_t& found_;
    std::vector<point_t> path_;
    std::set<grid_no> visited_;
};

}  // namespace

implement_t::implement_t(const floor_seed_t* seed, advancer::container_t* advancers,
                         draw::container_t* draws, const layout_builder_t& builder)
    : map_(std::make_unique<ROGUE::CRogueMap>()),
      seed_(seed),
      advancers_(advancers),
      draws_(draws),
      cells_view_(this),
      rooms_view_(this),
      marks_view_(this) {
    RegisterDeviceLostCallback(&ROGUE::CRogueMap::OnDeviceLost, map_.get());
    builder(*map_);
    // Must come before anything that turns points into indexes. The counts are read back from the
    // published grid, and while count_ is still 0 cell_at answers the outside cell for every
    // point.
    set_grid(static_cast<std::uint32_t>(map_->width), static_cast<std::uint32_t>(map_->height));
    width_ = static_cast<std::int32_t>(grid_width);
    height_ = static_cast<std::int32_t>(grid_height);
    count_ = static_cast<std::int32_t>(grid_count);
    room_count_ = static_cast<std::int32_t>(map_->rooms.size());
    for (std::int32_t n = 1; n <= room_count_; ++n) {
        std::int32_t x0, y0, x1, y1;
        // The map numbers rooms from 1, the vector from 0. The + 1 makes the far edges exclusive:
        // bounds 3 to 7 are stored as 3 and 8. A room without bounds still gets an entry, so later
        // rooms keep their index.
        room_rects_.push_back(map_->RoomBounds(n, x0, y0, x1, y1) ? rect_t{x0, y0, x1 + 1, y1 + 1}
                                                                  : rect_t{});
    }
    // The order matters: the passages are traced from the exits, and the route graph is built from
    // both.
    find_exits();
    find_passages();
    build_route_graph();
    map_->CreateRadar(0, true);
}

void implement_t::find_exits() {
    for (std::int32_t n = 1; n <= room_count_; ++n) {
        std::vector<point_t> doors;
        map_->RoomDoors(n, doors);
        std::vector<grid_no> exits;
        for (const point_t& door : doors) exits.push_back(grid_index(door));
        std::sort(exits.begin(), exits.end());
        // Drops doors that have no cell index. The rest stay sorted, and a room left with no exits
        // still adds its empty list, keeping the list's index equal to the room's.
        exits.erase(std::remove(exits.begin(), exits.end(), -1), exits.end());
        room_exits_.push_back(std::move(exits));
    }
}

void implement_t::find_passages() {
    // One set serves every room, which is how a corridor traced from both of its rooms ends up
    // stored once.
    found_set_t found;
    for (std::int32_t room = 0; room < room_count_; ++room) {
        for (grid_no exit : room_exits_[std::size_t(room)]) {
            const point_t start = grid_from_index(exit);
            corridor_trace_t(*this, room, start, found).trace(start, nullptr);
        }
    }
    // Several passages may share a room pair, hence the multimap. Its unsigned order turns room b
    // of -1 into the largest value, so blind ends come after all passages between rooms.
    for (const passage_t& passage : found)
        passages_.emplace(std::pair(passage.room_a, passage.room_b), passage);
}

void implement_t::build_route_graph() {
    for (const auto& [key, passage] : passages_) {
        // A blind end joins no second exit, so it gives no edge.
        if (passage.room_a == -1 || passage.room_b == -1) continue;
        // Counts cells, both ends included: a path of 5 cells costs 5, not 4.
        const auto distance = static_cast<std::int32_t>(passage.path.size());
        route_add_edge(graph_, passage.cell_a, passage.cell_b, distance, &passage.sorted_path);
        route_add_edge(graph_, passage.cell_b, passage.cell_a, distance, &passage.sorted_path);
    }
    for (const std::vector<grid_no>& exits : room_exits_) {
        for (grid_no p : exits) {
            for (grid_no q : exits) {
                if (p == q) continue;
                const point_t a = grid_from_index(p), b = grid_from_index(q);
                // Inside a room the cost is the steps without diagonals: exits at (2, 3) and (7,
                // 5) are 5 + 2 = 7 apart. The null list goes with these edges because they follow
                // no corridor.
                const std::int32_t distance = std::abs(a.x - b.x) + std::abs(a.y - b.y);
                route_add_edge(graph_, p, q, distance, nullptr);
                route_add_edge(graph_, q, p, distance, nullptr);
            }
        }
    }
}

const cell_t& implement_t::cell_at(point_t point) const {
    const grid_no index = grid_index(point);
    // The second bound covers a cell list shorter than the published grid.
    if (index < 0 || index >= count_ || std::size_t(index) >= map_->cells.size())
        return outside_cell();
    return map_->cells[std::size_t(index)];
}

std::int32_t implement_t::room_of(grid_no index) const {
    // The unsigned comparison also rejects negative indexes, as -1 becomes 4294967295.
    if (static_cast<std::uint32_t>(index) >= static_cast<std::uint32_t>(count_) ||
        std::size_t(index) >= map_->cells.size())
        return -1;
    const std::int32_t room = map_->cells[std::size_t(index)].room;
    if (room < 1) return -1;
    // A room number above the room count is treated as no room, so a result other than -1 can
    // index the room lists.
    return static_cast<std::uint32_t>(room - 1) < static_cast<std::uint32_t>(room_count_) ? room - 1
                                                                                          : -1;
}

rect_t implement_t::room_rect(std::int32_t room) const {
    if (static_cast<std::uint32_t>(room) >= room_rects_.size()) return {};
    return room_rects_[std::size_t(room)];
}

// Returns the exits only, not all the cells of the room, despite the name.
const std::vector<grid_no>& implement_t::room_cells(std::int32_t room) const {
    if (static_cast<std::uint32_t>(room) >= room_exits_.size()) return empty_cells();
    return room_exits_[std::size_t(room)];
}

// Tries the passages in map order and moves on to the next one when a blocked cell is met. The
// pointers in the result lead into the path stored in passages_, so they are good only while the
// layout lives.
corridor_span_t implement_t::corridor_between(grid_no a, grid_no b,
                                              const std::vector<grid_no>& blocked) const {
    if (a == b || room_of(a) != -1 || room_of(b) != -1) return {};
    for (const auto& [key, passage] : passages_) {
        const std::vector<grid_no>& sorted = passage.sorted_path;
        // Membership is tested on the sorted copy; the positions then come from path, which alone
        // keeps the walking order.
        if (!std::binary_search(sorted.begin(), sorted.end(), a) ||
            !std::binary_search(sorted.begin(), sorted.end(), b))
            continue;
        const std::vector<grid_no>& path = passage.path;
        const auto ia = std::find(path.begin(), path.end(), a) - path.begin();
        const auto ib = std::find(path.begin(), path.end(), b) - path.begin();
        const auto lo = std::min(ia, ib) + 1;
        const auto hi = std::max(ia, ib) - 1;
        if (lo >= hi) return {false, nullptr, nullptr, true};
        bool clear = true;
        if (!blocked.empty()) {
            for (auto k = lo; k < hi && clear; ++k)
                clear = !std::binary_search(blocked.begin(), blocked.end(), path[std::size_t(k)]);
        }
        if (clear) return {ib < ia, path.data() + hi, path.data() + lo, true};
    }
    return {};
}

// The answer is a room index, not a unit standing on the cell.
std::int32_t occupant_at(const implement_t& layout, point_t point) {
    return layout.room_of(grid_index(point));
}

// The views only forward to the layout. A default-built view holds a null layout and must not be
// called.
const cell_t& cells_view_t::cell_at(point_t point) const {
    return layout_->cell_at(point);
}
std::int32_t cells_view_t::room_of(grid_no index) const {
    return layout_->room_of(index);
}
// Takes a cell index, unlike the marks view's method of the same name, which takes a point.
void cells_view_t::visit_cell(grid_no index, std::int32_t radius) const {
    layout_->visit_cell(grid_from_index(index), radius);
}
rect_t rooms_view_t::room_rect(std::int32_t room) const {
    return layout_->room_rect(room);
}
const std::vector<grid_no>& rooms_view_t::room_cells(std::int32_t room) const {
    return layout_->room_cells(room);
}
// Const covers only the view's pointer: this and the methods below can still change the layout.
void marks_view_t::visit_cell(point_t point, std::int32_t radius) const {
    layout_->visit_cell(point, radius);
}
void marks_view_t::visit_cells(std::span<const grid_no> cells) const {
    layout_->visit_cells(cells);
}
void marks_view_t::enter_room(std::int32_t room) const {
    layout_->enter_room(room);
}
void marks_view_t::clear_marks() const {
    layout_->clear_marks();
}
void marks_view_t::reveal_map() const {
    layout_->reveal_map();
}

}  // namespace vessik::stratum
