/*
 * Maps a numeric kind to a value of one of two participants or of the party. Kinds of the second
 * participant are answered by calling the lookup again with the pair exchanged, so each value is
 * read in one place.
 */
#include "battle/resolver/value_lookup.h"

#include "battle/units/player_unit.h"
#include "battle/units/spawn_cells.h"
#include "battle/units/unit_object.h"

namespace vessik::battle::logic {
namespace {

constexpr std::int32_t kSeenFromOther = 13;
constexpr std::int32_t kLevelKind = 28;

// The unit may belong to no battle system, which counts as having no active player.
bool has_active_player(const participant_t& a) {
    system_t* system = a.unit->system();
    return system != nullptr && active_player(*system) != nullptr;
}

}  // namespace

double value_lookup(const participant_t& a, const participant_t& b, std::int32_t kind,
                    double fallback) {
    switch (kind) {
        case 1:
        case 2:
        case 3:
        case 4:
            // Kinds 1 to 4 map to the indexes 0 to 3 of the stats copied into the participant.
            return a.stats[static_cast<std::size_t>(kind - 1)];
        case 5:
            return a.unit->max_hp();
        case 6:
            return a.hp_ceiling;
        case 7:
            return unit::player_mp_max();
        case 8:
            return unit::player_tp_max();
        case 9:
            return has_active_player(a) ? static_cast<double>(unit::player_dp_max()) : 0.0;
        case 10:
            return a.current_hp();
        case 11:
            return unit::player_mp();
        case 12:
            return unit::player_tp();
        case 13:
            return has_active_player(a)
                       ? static_cast<double>(unit::clamp_to_player_dp(unit::player_dp_max()))
                       : 0.0;
        case kLevelKind:
            return a.unit->level();
        default:
            break;
    }
    // Kind 14 becomes 1 and 26 becomes 13, all handled above, so the call never nests deeper than
    // one level. Kind 27 falls outside the range and gives the fallback, and level has no
    // exchanged kind.
    if (kind > kSeenFromOther && kind <= 2 * kSeenFromOther)
        return value_lookup(b, a, kind - kSeenFromOther, fallback);
    return fallback;
}

double pair_value(const participant_t& a, const participant_t& b, std::int32_t kind) {
    return value_lookup(a, b, kind, 0.0);
}

}  // namespace vessik::battle::logic
