// The AI controller made on first use and the held-item roller.
#include "battle/unit_ai.h"

#include "battle/unit_object.h"

namespace vessik::battle {

logic::ai_t& unit_ai_get(unit::unit_t& unit) {
    auto& controller = unit.controllers().ai;
    if (!controller) controller = std::make_shared<logic::ai_t>();
    return *controller;
}

engine64_t roll_held_item(const unit::unit_t& unit) {
    return unit.seeds;
}

}  // namespace vessik::battle
