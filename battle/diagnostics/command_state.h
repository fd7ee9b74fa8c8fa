// What the diagnostic commands keep between steps: the save override for the
// rest of the program run, and, for the battle they were set in, the
// level-key latch and the quick-exit flag.
#pragma once

namespace vessik::battle {
class system_t;
}

namespace vessik::battle::diagnostics {

// 1 lets the battle save even where the battle forbids saving; "save"
// switches it.
int& save_override();

// Set by "lvu" and "lvd": from then on "uu" and "nn" change the level
// without the Applications key. False at the start of every battle.
bool level_keys_latched(system_t& system);
void latch_level_keys(system_t& system);

// The battle's quick exit: Escape, the right button or pad button 2 end
// the battle at once. Taken from the battle's start parameters.
bool quick_exit_enabled(system_t& system);
void set_quick_exit(system_t& system, bool enabled);

void reset_command_state_for_testing();

}  // namespace vessik::battle::diagnostics
