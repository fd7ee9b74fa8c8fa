// stratum::cell_t, one cell of a floor's raster, and the outside cell that
// every lookup outside the grid answers.
#pragma once

#include <cstdint>

namespace vessik::stratum {

enum cell_kind : std::int32_t { kWall = 1, kCorridor = 2, kRoomCell = 3 };

// Exploration marks.
inline constexpr std::uint32_t kMarkStepped = 1;
inline constexpr std::uint32_t kMarkVisited = 2;
inline constexpr std::uint32_t kMarkRevealed = 4;

struct cell_t {
    std::int32_t block = -1;  // generator block; -1 for wall
    std::int32_t kind = kWall;
    // 1-based room number for room cells; 0 for generated walls; -1 for
    // corridors.
    std::int32_t room = 0;
    std::uint8_t floor = 0;  // 1 for cells that can be stood on
    std::uint32_t marks = 0;
    bool operator==(const cell_t&) const = default;
};

// {block -1, kind 1, room -1, floor 0, marks 0}.
const cell_t& outside_cell();

}  // namespace vessik::stratum
