// What the battle holds for its driver: the uses the scripts and the logic
// queued for the player's unit, the marks the driver's step answers once
// (the first view, the condition icons of a turn), the switches
// that decide how a battle ends and the battle's scenario-event queue. The
// battle system makes its record when it is made and drops it when it goes
// (one battle system exists at a time); none of it is saved.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <utility>
#include <vector>

namespace vessik::core {
class script_requests_t;
}

namespace vessik::battle {

class system_t;

// A use a script queued: the skill id and its flag.
struct scripted_use_t {
    std::int32_t use_id = 0;
    bool flag = false;
};

// A forced or deferred use: the skill id (0: dropped when met) with the two
// context values it is run with.
struct queued_use_t {
    std::int32_t param_a = 0;
    std::int32_t use_id = 0;
    std::int32_t param_b = 0;
};

struct driver_requests_t {
    // Worked off by the driver before it takes input, in this order; the
    // scheduled skills (the timed uses) sit between the first two. No
    // script function or turn routine queues uses here yet, so in play the
    // three stay empty.
    std::deque<scripted_use_t> scripted_uses;
    std::deque<queued_use_t> forced_uses;
    std::deque<queued_use_t> deferred_uses;
    // The driver registers its key guide with the input layer while set.
    bool key_flag = true;
    // Events the driver noticed during a step; emptied after the script
    // events and by the exclamation. Nothing notes an event here yet.
    std::vector<std::int32_t> noticed_events;
    // The first player phase of the floor asks the computer units to look
    // at the player once.
    bool first_view = true;
    // The floor shows its start notice (text 6) when the driver is made.
    // The floor set-up does not set it yet: the floor records carry no
    // notice byte.
    bool start_notice = false;
    // The turn whose condition icons are due, and the battle time since it
    // began (minus infinity once shown).
    std::int32_t icon_turn = -1;
    double icon_timer = 0.0;
    // While above 0 the driver checks for a cleared floor in the player's
    // phase: the first phase of a floor or every phase while above 1; it
    // drops to 0 once "win_event" was raised.
    std::int32_t clear_checks = 0;
    // The battle ends without the loss message, and the floor's clearing
    // ends the driver as its win event starts.
    bool quiet_end = false;
    // The captures a defeat left for the driver's "capture" events: {id,
    // cell}; the driver drains them within its step.
    std::vector<std::pair<std::int32_t, std::int32_t>> captures;
    // What the driver noticed for the screen (the loss adds an empty entry).
    std::vector<std::shared_ptr<const void>> notices;
    // The player's cell when the floor objects under it were last handled
    // (-1 none): the moving pick-up and the driver's after-move collection
    // take a cell once until the player reaches another.
    std::int32_t last_handled_cell = -1;
    // Objects kept until the battle ends (the token of a player leaving
    // through a fall).
    std::vector<std::shared_ptr<const void>> kept_objects;
    // The battle's scenario-event queue: the named script events wait here.
    core::script_requests_t* script_events = nullptr;
};

// The record of `system`, which the system makes with its event queue and
// keeps for its life.
driver_requests_t& driver_requests(const system_t& system);

}  // namespace vessik::battle
