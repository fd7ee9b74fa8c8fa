// What the diagnostic commands keep between steps: the save override for the
// rest of the program run, and, for the floor's driver they were set with,
// the level-key latch and the quick-exit flag.
#pragma once

namespace vessik::battle {
class main_t;
}

namespace vessik::battle::diagnostics {

// 1 lets the battle save even where the battle forbids saving; "save"
// switches it.
int& save_override();

// Set by "lvu" and "lvd": from then on "uu" and "nn" change the level
// without the Applications key. False for every new floor's driver.
bool level_keys_latched(const main_t& driver);
void latch_level_keys(const main_t& driver);

// The battle's quick exit: Escape, the right button or pad button 2 end
// the battle at once. The battle's start parameters that set it are not
// read by the battle yet, so only a caller of set_quick_exit turns it on.
bool quick_exit_enabled(const main_t& driver);
void set_quick_exit(const main_t& driver, bool enabled);

void reset_command_state_for_testing();

}  // namespace vessik::battle::diagnostics
