// stratum::implement_t, the battle's model of the current floor. Its build
// takes a filled ROGUE::CRogueMap, publishes the grid dimensions and derives
// which room a cell belongs to, each room's rectangle and exits, the
// corridors between rooms and the route graph; it also keeps the stage
// record, the exploration marks and the saved layout block.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "core/node.h"
#include "data/records/field_record.h"
#include "dungeon/create_rogue_map.h"
#include "dungeon/rogue_map.h"
#include "dungeon/routes.h"

namespace vessik::stratum {

// A corridor between rooms (0-based room indexes; room b -1 for a blind
// end). Room a is never above room b; for a = b, cell a is the end whose
// point (y, then x) is lower.
struct passage_t {
    std::int32_t room_a = -1;
    std::int32_t room_b = -1;
    grid_no cell_a = -1;
    grid_no cell_b = -1;
    std::vector<grid_no> path;         // cell a to cell b, both included
    std::vector<grid_no> sorted_path;  // the same, ascending
};

// The passages' order: room b, then room a, both unsigned.
struct passage_key_less {
    bool operator()(const std::pair<std::int32_t, std::int32_t>& a,
                    const std::pair<std::int32_t, std::int32_t>& b) const {
        const auto ua = std::pair<std::uint32_t, std::uint32_t>(std::uint32_t(a.second),
                                                                std::uint32_t(a.first));
        const auto ub = std::pair<std::uint32_t, std::uint32_t>(std::uint32_t(b.second),
                                                                std::uint32_t(b.first));
        return ua < ub;
    }
};
using passage_map_t =
    std::multimap<std::pair<std::int32_t, std::int32_t>, passage_t, passage_key_less>;

// The part of a passage's path between two of its cells.
struct corridor_span_t {
    bool reverse = false;
    const grid_no* first = nullptr;  // null: none
    const grid_no* last = nullptr;
    bool found = false;
};

// Fills the map of a layout under construction: the generator (with its room
// table key and seed) or the fixed-room builder (with its size). A callable
// handed down with the call that builds the layout, carrying its own
// parameters, not a hook registered at start-up; an empty one makes the
// construction throw std::bad_function_call, which the holder turns into a
// failed create.
using layout_builder_t = std::function<void(ROGUE::CRogueMap&)>;

class implement_t;
struct field_work_t;

// The cell queries and the cell visit.
class cells_view_t {
public:
    cells_view_t() = default;
    explicit cells_view_t(implement_t* layout) : layout_(layout) {}
    const cell_t& cell_at(point_t point) const;
    std::int32_t room_of(grid_no index) const;
    void visit_cell(grid_no index, std::int32_t radius) const;

private:
    implement_t* layout_ = nullptr;
};

// The room queries.
class rooms_view_t {
public:
    rooms_view_t() = default;
    explicit rooms_view_t(implement_t* layout) : layout_(layout) {}
    rect_t room_rect(std::int32_t room) const;
    const std::vector<grid_no>& room_cells(std::int32_t room) const;

private:
    implement_t* layout_ = nullptr;
};

// The exploration marks.
class marks_view_t {
public:
    marks_view_t() = default;
    explicit marks_view_t(implement_t* layout) : layout_(layout) {}
    void visit_cell(point_t point, std::int32_t radius) const;
    void visit_cells(std::span<const grid_no> cells) const;
    void enter_room(std::int32_t room) const;
    void clear_marks() const;
    void reveal_map() const;

private:
    implement_t* layout_ = nullptr;
};

class implement_t {
public:
    // Builds the layout: the builder fills the map, then the grid is
    // published and the rooms, exits, passages, route graph and radar are
    // derived. Throws what the builder throws, and std::bad_function_call
    // for an empty builder.
    implement_t(const floor_seed_t* seed, advancer::container_t* advancers,
                draw::container_t* draws, const layout_builder_t& builder);
    implement_t(const implement_t&) = delete;
    implement_t& operator=(const implement_t&) = delete;

    // The cell at a point; the outside cell outside the layout.
    const cell_t& cell_at(point_t point) const;
    // Room number - 1 of a room cell; -1 otherwise and outside.
    std::int32_t room_of(grid_no index) const;
    // {0, 0, 0, 0} for an index not below the room count.
    rect_t room_rect(std::int32_t room) const;
    // The room's exit cells, sorted; a shared empty list out of range.
    const std::vector<grid_no>& room_cells(std::int32_t room) const;
    // The cells between a and b on the first passage holding both whose
    // cells in between avoid `blocked` (sorted).
    corridor_span_t corridor_between(grid_no a, grid_no b,
                                     const std::vector<grid_no>& blocked) const;
    // The waypoints from a to b, avoiding corridors that hold a cell of
    // `avoid`; empty when there is none.
    std::vector<grid_no> route(grid_no a, grid_no b, const std::vector<grid_no>& avoid) const;

    // Exploration marks.
    void visit_cell(point_t point, std::int32_t radius);
    void visit_cells(std::span<const grid_no> cells);
    void enter_room(std::int32_t room);
    void clear_marks();
    void reveal_map();
    // Takes the revealed mark off every cell; visited cells stay open.
    void conceal_map();

    // Reads a saved layout block over the regenerated map. A block that is
    // short, has bad counts, or whose dimensions differ from the map's
    // leaves the map as it is and logs one error line.
    void restore_layout(std::span<const std::uint8_t> block);
    // The bytes for a battle save: written again when the marks changed
    // since the last save.
    const std::vector<std::uint8_t>& saved_block();

    // Loads the floor's 3D stage into the work (floor_stage.cpp): reads the
    // stage's environment (or sets the default one), copies the stage's
    // field record into stage(), and appends a model per inner cell, the
    // filler band and the water tiles to the work's list. Variants are drawn
    // from a private engine over `seed` (the global engine is untouched), by
    // the rule of `version` (the floor load passes 2). True when the
    // environment and every chosen piece loaded; a failure never stops the
    // load.
    bool load_stage(const field_work_t& work, const floor_seed_t& seed, std::int32_t version,
                    std::string_view stage_name);
    // Writes the block plan and the cell raster to the log.
    void dump_grid();

    // Grid overlays (grid_lines.h, grid_boxes.h). Each request answers the
    // live object of an equal earlier request, else a new one; the caller's
    // reference is the only strong one, and the overlay shows while it is
    // held.
    template <int K>
    class base_line_t;
    class grid_line_t;
    class raw_grid_pts_t;
    class raw_grid_dir_t;
    class grid_dir_t;
    class grid_oblique_t;
    class base_box_n;
    class base_box_t;
    class raw_grid_box_t;
    class grid_enclosed_t;
    using segment_t = std::array<gpu::Vector3, 2>;

    // The edges of the walkable cells, in white.
    std::shared_ptr<grid_line_t> get_grid_line();
    // Square outlines around the cells in the colour (ARGB). A new object
    // takes the list over (left empty); a reused one leaves it alone.
    std::shared_ptr<raw_grid_pts_t> get_raw_grid_pts(std::vector<point_t>& cells,
                                                     std::uint32_t colour);
    // The outlined cells from the one after start in the direction (0 to 7)
    // up to the first wall or the grid's edge.
    std::shared_ptr<raw_grid_dir_t> get_raw_grid_dir(point_t start, std::int32_t direction,
                                                     std::uint32_t colour);
    // Rays in the direction from the rectangle's side (or corner) facing it.
    std::shared_ptr<grid_dir_t> get_grid_dir(const rect_t& rect, std::int32_t direction);
    // The four diagonal rays from the rectangle's corners.
    std::shared_ptr<grid_oblique_t> get_grid_oblique(const rect_t& rect);
    // Pulsing translucent squares over the cells; takes the list over as
    // get_raw_grid_pts does.
    std::shared_ptr<raw_grid_box_t> get_raw_grid_box(std::vector<point_t>& cells);
    // The textured frame around the rectangle's cells.
    std::shared_ptr<grid_enclosed_t> get_grid_enclosed(const rect_t& rect);

    ROGUE::CRogueMap& map() { return *map_; }
    const ROGUE::CRogueMap& map() const { return *map_; }
    std::int32_t width() const { return width_; }
    std::int32_t height() const { return height_; }
    std::int32_t count() const { return count_; }
    std::int32_t room_count() const { return room_count_; }
    const passage_map_t& passages() const { return passages_; }
    const route_graph_t& route_graph() const { return graph_; }
    std::int32_t current_room() const { return current_room_; }
    bool saved_block_stale() const { return stale_; }
    fieldinf_t& stage() { return stage_; }
    advancer::container_t* advancers() const { return advancers_; }
    draw::container_t* draws() const { return draws_; }
    const cells_view_t& cells_view() const { return cells_view_; }
    const rooms_view_t& rooms_view() const { return rooms_view_; }
    const marks_view_t& marks_view() const { return marks_view_; }

private:
    void find_exits();
    void find_passages();
    void build_route_graph();
    void add_query(route_graph_t& graph, grid_no q) const;

    std::unique_ptr<ROGUE::CRogueMap> map_;
    fieldinf_t stage_{};
    std::int32_t width_ = 0, height_ = 0, count_ = 0;
    std::int32_t room_count_ = 0;
    std::vector<rect_t> room_rects_;
    std::vector<std::vector<grid_no>> room_exits_;
    passage_map_t passages_;
    route_graph_t graph_;
    std::int32_t current_room_ = -1;
    bool stale_ = true;
    std::vector<std::uint8_t> saved_block_;
    const floor_seed_t* seed_ = nullptr;
    advancer::container_t* advancers_ = nullptr;
    draw::container_t* draws_ = nullptr;
    cells_view_t cells_view_;
    rooms_view_t rooms_view_;
    marks_view_t marks_view_;

    struct rect_less {
        bool operator()(const rect_t& a, const rect_t& b) const {
            return std::array{a.x0, a.y0, a.x1, a.y1} < std::array{b.x0, b.y0, b.x1, b.y1};
        }
    };
    // The overlays' caches: weak references, an expired one erased when a
    // lookup walks over it (the enclosures when a new one is made).
    std::shared_ptr<const std::vector<segment_t>> grid_segments_;
    std::weak_ptr<grid_line_t> grid_line_;
    std::vector<std::weak_ptr<grid_oblique_t>> obliques_;
    std::vector<std::weak_ptr<raw_grid_pts_t>> outlines_;
    std::vector<std::weak_ptr<raw_grid_box_t>> boxes_;
    std::vector<std::weak_ptr<raw_grid_dir_t>> rays_;
    std::vector<std::weak_ptr<grid_dir_t>> fans_;
    std::map<rect_t, std::weak_ptr<grid_enclosed_t>, rect_less> enclosures_;
};

// The room index of the cell at a point of the current grid, or -1: the
// cell form of room_of.
std::int32_t occupant_at(const implement_t& layout, point_t point);

}  // namespace vessik::stratum
