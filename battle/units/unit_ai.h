// A unit's controllers as the turn logic asks for them, each made on first
// request; the generator records of target ranges; and the player-moved
// mark every enemy receives.
#pragma once

#include <cstdint>

#include "battle/system/seeding.h"
#include "battle/units/unit_controllers.h"

namespace vessik::battle {

class system_t;

namespace unit {
class unit_t;
}

// The unit's player controller, made with initial values when its slot is
// empty.
logic::pc_t& unit_pc_get(unit::unit_t& unit);
// The unit's AI controller, made from the unit's seed and side flags when
// its slot is empty.
logic::ai_t& unit_ai_get(unit::unit_t& unit);
// A computer unit's AI controller, the player unit's player controller, and
// for any other unit its plain log (made on first request, never saved).
logic::log_t& unit_log_get(unit::unit_t& unit);

namespace logic {

// The record a skill use hands to the target computation: the target range
// id and the generator of its random shapes, whose state 0 means none.
struct range_generator_t {
    std::int32_t range_id = 0;
    engine64_t generator = engine_of(0);

    bool has_generator() const { return generator.value() != 0; }
    // Without a unit: a non-zero id gets the fixed state 0x0139408DCBBF7A44,
    // id 0 no generator.
    static range_generator_t make_optional(std::int32_t range_id);
};

// The random target ranges draw a fresh generator state for each use.
inline constexpr std::int32_t kRandomRangeFirst = 0x220000F6;
inline constexpr std::int32_t kRandomRangeSecond = 0x220000F7;

// For the random target ranges, a state in [1, 2^64 - 1] drawn from the
// unit's range engine (made on first use from the unit's seed advanced 4
// steps), so each use by one unit gets a new, reproducible state; any other
// id as make_optional.
range_generator_t range_generator_for(std::int32_t range_id, unit::unit_t& unit);

// Sets the player-moved flag of every enemy's AI controller.
void mark_player_moved(system_t& system);

}  // namespace logic
}  // namespace vessik::battle
