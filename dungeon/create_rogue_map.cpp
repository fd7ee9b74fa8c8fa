// Floor generation from a room-table rank and the floor's seed.
#include "dungeon/create_rogue_map.h"

#include <algorithm>
#include <stdexcept>

#include "core/log.h"
#include "core/random_uniform_int.h"
#include "dungeon/room_tables.h"

namespace vessik::ROGUE {

// Turns fourteen parameters and a seed into a floor in three steps, each run only if the one
// before succeeded. The global engine is seeded just before the first step, so earlier draws
// elsewhere do not change the floor. CreateRogueMap first picks the parameters with a local engine
// of the same seed, then hands over to this function.
void CreateRogueMapWith(CRogueMap& map, const std::array<std::int32_t, 14>& p,
                        const stratum::floor_seed_t& seed) {
    core::global_random_state() = core::xorshift128_t::seed(seed);
    const char* failed = nullptr;
    if (!map.SplitRect(p[6], p[7], p[0], p[1], p[2], p[3], p[4], p[5]))
        failed = "CreateRogueMap: SplitRect error.";
    else if (!map.SetPass())
        failed = "CreateRogueMap: SetPass error.";
    else if (!map.SetTip(p[8], p[9], p[10], p[11], p[12], p[13]))
        failed = "CreateRogueMap: SetTip error.";
    if (failed) {
        log_printf("%s", failed);
        throw std::domain_error("rouge map error.");
    }
}

void CreateRogueMap(CRogueMap& map, std::uint32_t rank, const stratum::floor_seed_t& seed) {
    core::xorshift128_t local = core::xorshift128_t::seed(seed);
    std::array<std::int32_t, 14> parameters = kDefaultRoomParameters;
    if (const stratum::roominf_t record = stratum::find_roominf(rank, local)) {
        for (int k = 0; k < stratum::roominf_t::kParameters; ++k)
            parameters[std::size_t(k)] = record.parameter(k);
        if (parameters[6] != parameters[7]) {
            // The ends are ordered first, so a record holding 9 and 6 draws from the same range as
            // 6 and 9.
            const std::int32_t count = core::random_uniform_int(
                local,
                {std::min(parameters[6], parameters[7]), std::max(parameters[6], parameters[7])});
            // Both ends take the drawn count, so SplitRect receives one fixed number of rooms.
            parameters[6] = parameters[7] = count;
        }
    }
    CreateRogueMapWith(map, parameters, seed);
}

}  // namespace vessik::ROGUE
