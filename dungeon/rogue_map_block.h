// The saved layout block of a floor: the plan, the raster and the room
// rectangles of a ROGUE::CRogueMap as little-endian bytes, and its reader,
// which checks every count and size against the bytes it is given.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "dungeon/rogue_map.h"

namespace vessik::ROGUE {

// The parts of a saved block, read whole before any is used.
struct layout_block_t {
    std::int32_t columns = 0;
    std::int32_t rows = 0;
    std::vector<CRogueMap::Block> blocks;
    std::vector<CRogueMap::Rect> rooms;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<stratum::cell_t> cells;
    std::vector<CRogueMap::Rect> room_rects;
};

// Reads a saved block. False with `why` (a short text for the log) when a
// count is negative or runs past the bytes, when the block count is not
// columns x rows, the cell count not width x height or the rectangle count
// not the room count; `out` is then unspecified.
bool ReadLayoutBlock(std::span<const std::uint8_t> bytes, layout_block_t& out, std::string& why);

}  // namespace vessik::ROGUE
