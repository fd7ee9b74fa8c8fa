// Leaving the dungeon from the camp, after the player said yes: the battle's
// interrupt save, a notice, then the whole menu chain closes and the script
// "battle" takes over at "return_title" (menu command 41036, which restarts
// the scenario, when it cannot).
#pragma once

#include <memory>

namespace vessik::camp {

class node_t;

// Menu command posted to the main window when "return_title" cannot run.
inline constexpr int kRestartScenarioCommand = 41036;

void leave_dungeon(const std::shared_ptr<node_t>& command_menu);

}  // namespace vessik::camp
