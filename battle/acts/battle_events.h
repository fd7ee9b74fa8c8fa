// The running battle's scenario-event queue, registered by the battle system
// for its lifetime: the defeat presentation queues the script's "kill" and
// "seize" labels on it.
#pragma once

namespace vessik::core {
class script_requests_t;
}

namespace vessik::battle::act {

// Null clears it.
void set_battle_events(core::script_requests_t* events);
// Null while no battle runs.
core::script_requests_t* battle_events();

}  // namespace vessik::battle::act
