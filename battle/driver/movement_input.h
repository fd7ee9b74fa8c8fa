// The driver's two direction handlers. The movement handler gives one
// command per step from the confirm latch, the confirm and act bindings and a
// held direction; the facing handler gives a direction to face without
// moving: a held direction with the turn-in-place input, a direction that did
// not step, or the nearest target on the turn-to-next-target input.
#pragma once

#include <array>
#include <cstdint>

#include "battle/driver/battle_main.h"

namespace vessik::battle {

// Time a held direction waits before its first step, past the frame time.
inline constexpr double kHoldDelay = 0.05;
// Keyboard directions wait this long after an automatic plan step.
inline constexpr double kAfterPlanStep = 0.1;

movement_t poll_movement(main_t& driver, const inputter::state_t& state);

struct facing_t {
    std::int32_t direction = -1;
    bool from_pointer = false;
};
facing_t poll_facing(main_t& driver, const inputter::state_t& state);

// The next target's direction: for the scan kinds 8, 7, then 1, the eight
// directions from one step clockwise of `facing` on; the first kind that
// finds any target decides: its first direction with one, or the nearest
// when all eight have one (the first of equal distances). `distances` holds,
// for each scan kind in that order and each direction, the distance of the
// target the kind finds there, NaN for none. -1 when no kind found any.
inline constexpr std::array<std::int32_t, 3> kNextTargetKinds = {8, 7, 1};
using target_distances_t = std::array<std::array<double, 8>, kNextTargetKinds.size()>;
std::int32_t next_target_direction(std::int32_t facing, const target_distances_t& distances);

}  // namespace vessik::battle
