// The battle's named script events. The defeats of a turn leave youkon
// pick-ups and kotodama words in the floor state and captures with the
// battle; the driver
// drains each kind into the interface's command chain as a chain of events
// "youkon", "kotodama" and "capture". When the chain reaches an event it
// shows its line or pop-up, stores its arguments in "BtlArg0" and "BtlArg1"
// and asks the scenario script for the label of the event's name.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "core/driver.h"
#include "dungeon/grid.h"

namespace vessik::battle {

class system_t;

// A named-event command: when reached, `before` runs and the label `name`
// of the battle's script is requested from the scenario-event queue (the
// queue runs it when the battle is on top).
driver::node_ptr make_script_event(system_t& system, std::string name,
                                   std::function<void()> before);

// The position of a floor cell index; both coordinates none (0x80000000) for
// a negative index or one at or above the floor's cell count.
stratum::point_t event_cell_position(std::int32_t cell);

// The drains. Each empties its queue in one call and answers whether it
// held anything; an empty one pushes nothing. A youkon cell met several
// times is one event counting its repeats; a repeated word or capture is
// dropped. The events keep the order of first occurrence; a live driver
// waits on the batch until every event of it has run.
bool post_youkon_events(system_t& system);
bool post_kotodama_events(system_t& system);
bool post_capture_events(system_t& system);

}  // namespace vessik::battle
