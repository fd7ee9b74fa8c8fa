// The diagnostic commands' kept state.
#include "battle/diagnostics/command_state.h"

#include <memory>

#include "battle/driver/battle_main.h"

namespace vessik::battle::diagnostics {
namespace {

// A flag that belongs to one driver: it reads false once another runs.
struct driver_flag_t {
    std::weak_ptr<const main_t> owner;
    bool value = false;

    bool get(const main_t& driver) const {
        const std::shared_ptr<const main_t> kept = owner.lock();
        return value && kept.get() == &driver;
    }
    void set(const main_t& driver, bool to) {
        owner = driver.weak_from_this();
        value = to;
    }
};

int save_override_ = 0;
driver_flag_t level_keys_;
driver_flag_t quick_exit_;

}  // namespace

int& save_override() {
    return save_override_;
}

bool level_keys_latched(const main_t& driver) {
    return level_keys_.get(driver);
}

void latch_level_keys(const main_t& driver) {
    level_keys_.set(driver, true);
}

bool quick_exit_enabled(const main_t& driver) {
    return quick_exit_.get(driver);
}

void set_quick_exit(const main_t& driver, bool enabled) {
    quick_exit_.set(driver, enabled);
}

void reset_command_state_for_testing() {
    save_override_ = 0;
    level_keys_ = {};
    quick_exit_ = {};
}

}  // namespace vessik::battle::diagnostics
