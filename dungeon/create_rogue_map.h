// The builder that generates a floor: the rank's room-table record (or the
// defaults) gives the fourteen parameters; the global engine is set to the
// floor's seed and draws the block plan and then the cell raster.
#pragma once

#include <array>
#include <cstdint>

#include "dungeon/rogue_map.h"

namespace vessik::stratum {

// The floor's 16-byte seed as the four words of a 128-bit engine.
using floor_seed_t = std::array<std::uint32_t, 4>;

}  // namespace vessik::stratum

namespace vessik::ROGUE {

// The parameters used when the room table has no record for the rank.
inline constexpr std::array<std::int32_t, 14> kDefaultRoomParameters = {
    /*block columns, rows=*/5,       5,  /*least room w, h (blocks)=*/1, 1,
    /*most room w, h (blocks)=*/2,   2,  /*least, most rooms=*/9,        9,
    /*least block w, h (cells)=*/10, 10, /*most block w, h (cells)=*/13, 13,
    /*least room w, h (cells)=*/6,   6};

// Fills `map`. Logs "CreateRogueMap: SplitRect error." (or SetPass, SetTip)
// and throws std::domain_error("rouge map error.") when a step fails; the
// map is then left as the failed step left it.
void CreateRogueMap(CRogueMap& map, std::uint32_t rank, const stratum::floor_seed_t& seed);

// The same with the parameters given (tests and the generator itself).
void CreateRogueMapWith(CRogueMap& map, const std::array<std::int32_t, 14>& parameters,
                        const stratum::floor_seed_t& seed);

// A builder callable over a map, keeping references to the rank and seed.
struct rogue_map_builder_t {
    const std::uint32_t& rank;
    const stratum::floor_seed_t& seed;
    void operator()(CRogueMap& map) const { CreateRogueMap(map, rank, seed); }
};

}  // namespace vessik::ROGUE
