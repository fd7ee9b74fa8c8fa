// The action base's reads and writes of a target's values by kind.
#include "battle/ai/ai_traits.h"
#include "battle/resolver/logic_action.h"
#include "battle/resolver/value_lookup.h"
#include "battle/units/player_unit.h"
#include "core/rounding.h"

namespace vessik::battle::logic {
namespace {

// Not a value in itself: with this kind, value_cap takes the value to be capped from the sub kind.
constexpr std::int32_t kBoundKind = 27;
constexpr std::int32_t kHpKind = 23;
constexpr std::int32_t kMpKind = 24;
constexpr std::int32_t kTpKind = 25;
constexpr std::int32_t kDpKind = 26;

}  // namespace

// The user goes first and the target second, so kinds 23 to 26 reach the target through the
// exchange in value_lookup. Kind 23, for example, becomes kind 10 read on the target, its current
// HP.
double action_t::value_of(participant_t& target, std::int32_t kind) {
    return value_lookup(*user, target, kind, 0.0);
}

// Any kind but 27 is itself the cap, read as an ordinary value. For 27, HP is capped by the
// target's own copy of its maximum, while MP, TP and DP have a maximum only for a party unit and
// otherwise give the fallback.
double action_t::value_cap(participant_t& target, std::int32_t kind, std::int32_t sub_kind,
                           double fallback) {
    if (kind != kBoundKind) return value_of(target, kind);
    const bool player = is_player_unit(*target.unit);
    switch (sub_kind) {
        case kHpKind:
            return target.hp_ceiling;
        case kMpKind:
            return player ? unit::player_mp_max() : fallback;
        case kTpKind:
            return player ? unit::player_tp_max() : fallback;
        case kDpKind:
            return player ? static_cast<double>(unit::player_dp_max()) : fallback;
        default:
            return fallback;
    }
}

// True is returned for HP alone, even when another kind was written. MP and TP lose their fraction
// toward zero, so 12.9 is stored as 12, while DP keeps it as a float.
bool action_t::set_value(participant_t& target, std::int32_t kind, double value) {
    const unit::unit_t& unit = *target.unit;
    switch (kind) {
        case kHpKind:
            target.apply_hp(value);
            return true;
        case kMpKind:
            // The MP store belongs to the party, so a write aimed at another unit must be dropped
            // or it would change the party's MP.
            if (is_player_unit(unit)) unit::set_player_mp(truncate_to_int32(value));
            return false;
        case kTpKind:
            // The party shares its TP with the companions.
            if (is_player_unit(unit) || is_companion(unit))
                unit::set_player_tp(truncate_to_int32(value));
            return false;
        case kDpKind:
            if (is_player_unit(unit)) unit::set_player_dp(static_cast<float>(value));
            return false;
        default:
            return false;
    }
}

}  // namespace vessik::battle::logic
