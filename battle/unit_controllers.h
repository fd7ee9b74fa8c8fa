// The turn controllers a unit holds: its plain logic controller, the AI
// controller of a computer unit and the player's controller. A unit made to
// replace another takes over its three controllers.
//
// Only the state that the units read is here: the AI controller's hidden
// mark, which the hide emission of the turn logic sets, and the roller of
// an enemy's held item. The turn logic's own
// state (speed toggle, AI list, floor counter, scan set) and the saved "ai"
// and "pc" records are not built yet.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "battle/seeding.h"

namespace vessik::battle::logic {

class log_t {
public:
    virtual ~log_t() = default;
};

class ai_t : public log_t {
public:
    // The unit is hidden from the player.
    bool hidden = false;
    // The roller of the unit's held item, made on first use.
    std::optional<engine64_t> held_item_roller;
    // The btUnit id the unit is disguised as while it holds its item
    // (condition 0x24000019); 0 for none.
    std::int32_t disguise_id = 0;
    // Set: the unit's defeat takes no capture step and no second drops.
    std::uint8_t capture_suppressed = 0;
};

class pc_t : public log_t {};

}  // namespace vessik::battle::logic

namespace vessik::battle::unit {

struct unit_controllers_t {
    std::shared_ptr<logic::log_t> log;
    std::shared_ptr<logic::ai_t> ai;
    std::shared_ptr<logic::pc_t> pc;
};

}  // namespace vessik::battle::unit
