// ROGUE::CRogueMap, the generated floor: a plan of blocks (each empty, a
// passage or part of a room, with a link per side) and the cell raster laid
// out from it, plus the radar and open-map textures drawn from the raster
// and the exploration marks. CreateRogueMap fills it from a rank of the room
// table and the floor's seed; every draw comes from the global engine, so
// the same seed and table give the same floor.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "dungeon/cell.h"
#include "dungeon/grid.h"

class D3DTexture;

namespace vessik::ROGUE {

class CRogueMap {
public:
    struct Rect {
        std::int32_t x = 0, y = 0, w = 0, h = 0;
        bool operator==(const Rect&) const = default;
    };
    struct Tip {
        std::int32_t x = -1, y = -1;
        bool operator==(const Tip&) const = default;
    };
    // Sides in link order.
    enum side_t { kWest = 0, kNorth = 1, kEast = 2, kSouth = 3 };
    // Block kinds.
    enum block_kind_t : std::int32_t { kUnset = 0, kEmpty = 1, kPassage = 2, kRoom = 3 };
    // Link values: 1 to 3 open (the other block's kind), 9 closed, 10 opened
    // from the other side, 0 undecided.
    static constexpr std::int32_t kUndecided = 0;
    static constexpr std::int32_t kClosed = 9;
    static constexpr std::int32_t kOpenedFromOther = 10;

    struct Block {
        std::int32_t kind = kUnset;
        std::int32_t room = 0;  // 0 unset, -1 none, n >= 1 the room number
        std::int32_t mark = 0;  // scratch of the searches
        std::int32_t links[4] = {0, 0, 0, 0};
        Tip tips[4];
        bool operator==(const Block&) const = default;
    };

    CRogueMap();
    ~CRogueMap();
    CRogueMap(const CRogueMap&) = delete;
    CRogueMap& operator=(const CRogueMap&) = delete;

    // Block plan (all in blocks). Each returns false on failure; SplitRect
    // also when its tries of placing the least rooms run out (logged).
    bool SplitRect(std::int32_t least_rooms, std::int32_t most_rooms, std::int32_t columns,
                   std::int32_t rows, std::int32_t least_w, std::int32_t least_h,
                   std::int32_t most_w, std::int32_t most_h);
    bool SetPass();
    // Cell raster (all in cells).
    bool SetTip(std::int32_t least_block_w, std::int32_t least_block_h, std::int32_t most_block_w,
                std::int32_t most_block_h, std::int32_t least_room_w, std::int32_t least_room_h);
    // Writes the plan to the log.
    void Dump();

    std::int32_t CountGroups();
    bool IsDeadEnd(std::int32_t index);
    std::int32_t Distance(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2);

    // The inclusive bounding box of the cells of a room number; false (x0 and
    // y0 INT32_MAX, x1 and y1 -1) when it has none.
    bool RoomBounds(std::int32_t room, std::int32_t& x0, std::int32_t& y0, std::int32_t& x1,
                    std::int32_t& y1) const;
    // Appends the door points of the room's open sides.
    void RoomDoors(std::int32_t room, std::vector<stratum::point_t>& out) const;
    // Writes x0..x1, y0..y1 (inclusive, each pair ordered) to `cell`.
    void FillCells(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
                   const stratum::cell_t& cell);

    // Appends the saved layout block.
    void Save(std::vector<std::uint8_t>& out) const;

    // Radar (see rogue_radar.cpp).
    bool CreateRadar(std::int32_t cell_size, bool open_map_wanted);
    void DrawRadar(float cell_pixels, std::uint8_t placement);
    void RedrawOpenMap();
    void MarkVisited(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1);
    static void OnDeviceLost(int phase, int success, void* map);
    // Fills the open-map texture with 0 when there is one.
    void ClearOpenMap();

    // The radar's textures, or null.
    D3DTexture* radar_texture() const { return radar_; }
    D3DTexture* open_map_texture() const { return open_map_; }

    // Radar state.
    std::int32_t radar_cell_size = 0;
    bool open_map_wanted = false;
    std::uint8_t placement = 0;
    float scale = 0.0f;
    float drawn_width = 0.0f, drawn_height = 0.0f;

    // Plan.
    std::int32_t columns = 0;
    std::int32_t rows = 0;
    std::vector<Block> blocks;
    std::vector<Rect> rooms;
    // Raster.
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<stratum::cell_t> cells;
    std::vector<Rect> room_rects;

private:
    Block& at(std::int32_t x, std::int32_t y) { return blocks[x + y * columns]; }
    void FloodGroup(std::int32_t x, std::int32_t y, std::int32_t group);
    void InitLinks();
    bool FixDeadEnds();
    void FindPaths(std::int32_t x, std::int32_t y, std::int32_t depth, bool flag,
                   std::vector<std::vector<std::int32_t>>& out);
    void SearchPaths(std::int32_t x, std::int32_t y, std::int32_t depth, bool flag,
                     std::vector<std::int32_t>& path, std::vector<std::vector<std::int32_t>>& out);
    void RelaxDistance(std::int32_t x, std::int32_t y, std::int32_t d);
    std::int32_t CountRoomLinks(std::int32_t room, std::int32_t value) const;
    bool IsRoomDeadEnd(std::int32_t room) const;
    bool IsBlockDeadEnd(const Block& block) const;
    bool IsDeadEndAt(std::int32_t x, std::int32_t y);
    bool IsDeadEndBlock(std::int32_t index) const;
    void ReleaseTextures();
    void PaintOpenMapCell(std::int32_t x, std::int32_t y);

    D3DTexture* radar_ = nullptr;
    D3DTexture* open_map_ = nullptr;
};

}  // namespace vessik::ROGUE
