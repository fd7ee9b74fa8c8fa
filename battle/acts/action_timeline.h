// The skill action timeline: one resolved skill use laid out as screen
// interface commands at play time. The user's motion and its timed steps
// from "btMotion" run on two timing sequences started where the builder
// lets the action begin; the camera, facing, charge-up, sounds, reactions,
// sub-orders and fallen units hang after the shared waits of their moments;
// the holds the next order waits on are left in the builder.
#pragma once

#include <memory>

#include "battle/acts/act_action.h"
#include "battle/acts/act_builder.h"

namespace vessik::battle::act {

// Builds the action's commands; returns the first sequence's last base.
driver::node_ptr build_action_timeline(action_t& action, act_builder_t& builder);

// The throw's flight time over `distance` cells: (max(0, distance - 1))^(2/3)
// * speed + 0.17 s.
double throw_flight_time(float distance, float speed);

}  // namespace vessik::battle::act
