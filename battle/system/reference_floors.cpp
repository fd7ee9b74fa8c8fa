// Reference floors: the floor offsets of the difficulty turned into btFloor
// records of the same dungeon, cached in the battle.
#include "battle/system/reference_floors.h"

#include "battle/system/floor_records.h"
#include "battle/system/system.h"
#include "data/records/master_tables.h"

namespace vessik::battle {
namespace {

// Resolves the floors that stand in for the current one by reading a signed offset from the
// difficulty and walking back from there to the nearest existing record. Each lookup goes through
// cached, which keeps its answer in the battle under its own slot, so a later change of floor or
// difficulty data does not show while that slot stays marked as resolved.
enum lookup_t : std::size_t { kItemFloor = 0, kTrapFloor = 1, kThirdFloor = 2, kFourthFloor = 3 };

template <typename Resolve>
info::floorinf_t cached(system_t& system, lookup_t slot, Resolve&& resolve) {
    // A separate flag is needed because a null record is a valid answer and would otherwise be
    // resolved again on each call.
    if (!system.floor_lookups_resolved[slot]) {
        system.floor_lookups[slot] = resolve();
        system.floor_lookups_resolved[slot] = true;
    }
    return system.floor_lookups[slot];
}

// Offset `selector` of the group at bytes 112 + 4 * group.
std::int32_t group_offset(const system_t& system, std::uint32_t group) {
    const auto word = static_cast<std::uint32_t>(system.difficulty.floor_offset(group));
    // Each byte of the word is a signed offset. With the word 0x0000FE03, selector 0 gives 3 and
    // selector 1 gives -2.
    return static_cast<std::int8_t>(word >> (8 * serial_selector(system)));
}

}  // namespace

std::uint32_t serial_selector(const system_t& system) {
    const info::floorinf_t& record = system.floor_desc.record;
    if (!record) return 0;
    return static_cast<std::uint32_t>(dungeon_rank_of(record.serial()));
}

info::floorinf_t floor_at_offset(const system_t& system, std::int32_t n) {
    const info::floorinf_t current = system.floor_desc.record;
    if (n == 0) return current;
    const std::int32_t base = system.floor_desc.serial;
    const std::int32_t step = n > 0 ? -1 : 1;
    // From base 5003, n = 3 tries 5006, 5005 and 5004. With n = -4 it starts at 4999, which is
    // refused even if it exists, as it belongs to another thousand.
    for (std::int32_t k = n; k != 0; k += step) {
        const info::floorinf_t found = info::floorinf_by_id(base + k);
        if (found && found.id() / 1000 == base / 1000) return found;
    }
    return current;
}

info::floorinf_t item_floor(system_t& system) {
    return cached(system, kItemFloor, [&system] {
        const info::difficultyinf_t& difficulty = system.difficulty;
        const std::int32_t number = static_cast<std::int32_t>(system.floor_desc.word & 0xFFFFu);
        std::int32_t offset = 0;
        // Limits must ascend, and 0 ends them. With limits 5, 10, 0, floor 7 uses band 1, while
        // floor 12 keeps offset 0.
        for (std::uint32_t band = 0; band < 6; ++band) {
            const std::int16_t limit = difficulty.band_limit(band);
            if (limit == 0) break;
            if (number <= limit) {
                offset = difficulty.band_offset(band, serial_selector(system));
                break;
            }
        }
        return floor_at_offset(system, offset);
    });
}

info::floorinf_t trap_floor(system_t& system) {
    return cached(system, kTrapFloor,
                  [&system] { return floor_at_offset(system, group_offset(system, 0)); });
}

info::floorinf_t reference_floor_3(system_t& system) {
    return cached(system, kThirdFloor,
                  [&system] { return floor_at_offset(system, group_offset(system, 1)); });
}

info::floorinf_t reference_floor_4(system_t& system) {
    return cached(system, kFourthFloor,
                  [&system] { return floor_at_offset(system, group_offset(system, 2)); });
}

}  // namespace vessik::battle
