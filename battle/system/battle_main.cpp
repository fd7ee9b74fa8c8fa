// The battle driver's least body.
#include "battle/system/battle_main.h"

#include <algorithm>
#include <utility>

#include "battle/system/miasma.h"
#include "battle/system/system.h"

namespace vessik::battle {

main_t::main_t(system_t& system, std::shared_ptr<unit::object_t> party_unit)
    : system_(system), party_unit_(std::move(party_unit)) {}

void main_t::advance(const advance_info_t&) {
    // The counts differ once player turns have passed since the last check; restore_record sets
    // them equal, so a restored battle waits for its next turn.
    if (system_.miasma.turns_checked != system_.miasma.player_turns) check_miasma(system_, false);
}

bool main_t::hold_open(const driver::node_ptr& node) {
    if (!node) return false;
    // Kept as a weak pointer, so holding a node open does not prolong its life.
    open_.push_back(node);
    return true;
}

bool main_t::is_busy() {
    std::erase_if(open_, [](const std::weak_ptr<driver::node_t>& node) { return node.expired(); });
    return !open_.empty();
}

}  // namespace vessik::battle
