// The scenario player's whole-scenario operations over the script host: the
// variable reset, the reset and restart of the scenario, sub-calls from game
// code and the queries of the host's call frames, with the frame and replay
// state they return to its start. Main thread only.
#pragma once

#include <cstdint>
#include <vector>

// One choice or link decision taken since the last save point.
struct replay_record_t {
    std::int32_t index = 0;
    std::int32_t code = 0;
    bool operator==(const replay_record_t&) const = default;
};

// What brings a loaded scenario back to its saved page; saved with the slot.
struct replay_state_t {
    bool replaying = false;
    bool to_interaction = false;
    bool interaction_reached = false;
    std::uint32_t page_counter = 0;  // pages since the last save point
    std::uint32_t target = 0;
    std::vector<replay_record_t> records;
    // The next record a replayed choice takes its answer from.
    std::uint32_t choice_index = 0;
};
replay_state_t& replay_state();

// The player's frame state that the reset returns to its start.
struct scenario_frame_state_t {
    bool skip_mode = false;  // the player's skip toggle
    bool skipping = false;   // skipping this frame
    bool auto_mode = false;
    bool click_wait = false;
    std::uint32_t auto_wait = 0;        // milliseconds
    std::int32_t voice_wait_state = 0;  // -1, 0 or 1
    std::int32_t wheel_accumulator = 0;
    std::int32_t wheel_rest = 0;  // the input layer's rest value
    bool restart_requested = false;
    // The load command a script asked for, run at the end of the frame (the
    // load closes the Lua state the script runs in); 0 none.
    std::int32_t load_request = 0;
    double input_hold = 0;          // seconds while input counts as used
    double wheel_lock = 0;          // seconds while the wheel does not advance
    bool saved_click_wait = false;  // restored when auto mode ends
    bool saved_auto_wait = false;
    double page_auto_wait = 0;     // seconds, set by the text layout
    double voice_wait_end = 0;     // on the elapsed-time clock; 0 none
    double script_wait = 0;        // seconds the script asked to wait
    std::uint32_t total_ms = 0;    // sum of the whole frame milliseconds
    bool advance_pending = false;  // a wheel advance met typing text
    bool input_lock = false;       // until every input is released
    bool stick_latch = false;
    bool keep_layers = false;  // the next presentation reset keeps the layers
};
scenario_frame_state_t& scenario_frame_state();

// Sets the wheel accumulator to its rest value.
void ResetWheelAccumulator();

// The variable reset: prepares the host, empties the script variables,
// collects garbage, resets the game data for a new game that does not keep
// it, calls the script's "initialized" with `new_game`, collects again.
void InitVar(bool new_game, bool keep_game_data);

// Returns the whole scenario player to its start and rebuilds the host (its
// "reload" runs again, its "init" does not).
void ResetScenario();
// ResetScenario, then the start script "trial" at the label "restart"; false
// when no script can be entered.
bool RestartScenario();
// Enters `label` of `script` (the top frame's script when null) as a
// sub-call; false when there is no such frame, script or label.
bool CallScenarioScript(const char* script, const char* label);

// The script of the n-th call frame from the top and the top frame's label;
// null without a host or such a frame.
const char* GetFrameScriptName(int n);
const char* GetTopFrameLabel();

// Puts the frame and replay state back to their start (tests).
void reset_scenario_host_for_testing();
