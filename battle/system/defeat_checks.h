// What the battle answers when an enemy is defeated: whether it yields a
// kotodama (a collectable word), a youkon (a soul) or youriki, whether it was the
// last living member of its family, how large a configured reward is, and
// whether any boss is still alive; and the two script functions that pop a
// kotodama or a youkon up at the player. The checks only decide; the
// callers issue the drops, popups and log lines.
#pragma once

#include <cstdint>
#include <set>

namespace vessik::battle {

class system_t;
namespace unit {
class unit_t;
}

// Gates of the defeat checks (indices into system_t::defeat_gates).
enum defeat_gate_t : std::size_t {
    kKotodamaGate = 0,  // + 1 for special enemies
    kYoukonGate = 2,
    kYourikiGate = 4,
};

// The group of a record id: its last decimal digit set to 0.
std::int32_t group_of(std::int32_t id);
// 0x08000000 | (variant & 0xF) << 20 | group of base; 0 when base, variant
// or the group is 0.
std::int32_t kotodama_id(std::int32_t base, std::int32_t variant);

// True while the last boss made still lives; dead and expired bosses are
// dropped from the back of the list first.
bool any_boss_alive(system_t& system);
// The kotodama id an enemy yields, or 0.
std::int32_t kotodama_check(system_t& system, std::int32_t base_id, bool special);
// 0 none, 1 normal, 2 special.
std::int32_t youkon_check(system_t& system, bool special, bool second);
std::int32_t youkon_amount(system_t& system, std::int32_t kind);
// Whether the enemy of `record_id` yields youriki (a companion's power) to
// `unit`'s killer: 0 none, 1 normal, 2 special (a mutant or marked enemy,
// or the last of its boss family, counted in the system's youriki groups).
std::int32_t youriki_check(system_t& system, std::int32_t record_id, const unit::unit_t& unit,
                           bool second);
// True when the unit is the last living member of its boss family; marks
// the family as counted in `counted`.
bool last_of_group(system_t& system, std::set<std::int32_t>& counted, const unit::unit_t& unit);
std::int32_t reward_amount(system_t& system, std::int32_t amount, bool boss_factor);
std::int32_t reward_for_config(system_t& system, std::int32_t config_id);
std::int32_t base_reward(system_t& system);

// The script functions.
bool _BTL_ZakoKotodamaCanceller();
bool _BTL_ZakoYoukonCanceller();
bool _BTL_ZakoYourikiCanceller();
bool _BTL_BossGrabCanceller();
void _BTL_PopupKotodama(std::int32_t base, std::int32_t variant, bool show_log);
void _BTL_PopupYoukon(std::int32_t count, bool show_log);

}  // namespace vessik::battle
