// The diagnostic commands' kept state.
#include "battle/diagnostics/command_state.h"

#include <memory>

#include "battle/system/system.h"

namespace vessik::battle::diagnostics {
namespace {

// A flag that belongs to one battle: it reads false once another battle
// system runs.
struct battle_flag_t {
    std::weak_ptr<const core::core_t> battle;
    bool value = false;

    bool get(system_t& system) {
        const std::weak_ptr<const core::core_t> current = system.weak_from_this();
        return value && same_battle(current);
    }
    void set(system_t& system, bool to) {
        battle = system.weak_from_this();
        value = to;
    }
    bool same_battle(const std::weak_ptr<const core::core_t>& other) const {
        return !battle.expired() && !battle.owner_before(other) && !other.owner_before(battle);
    }
};

int save_override_ = 0;
battle_flag_t level_keys_;
battle_flag_t quick_exit_;

}  // namespace

int& save_override() {
    return save_override_;
}

bool level_keys_latched(system_t& system) {
    return level_keys_.get(system);
}

void latch_level_keys(system_t& system) {
    level_keys_.set(system, true);
}

bool quick_exit_enabled(system_t& system) {
    return quick_exit_.get(system);
}

void set_quick_exit(system_t& system, bool enabled) {
    quick_exit_.set(system, enabled);
}

void reset_command_state_for_testing() {
    save_override_ = 0;
    level_keys_ = {};
    quick_exit_ = {};
}

}  // namespace vessik::battle::diagnostics
