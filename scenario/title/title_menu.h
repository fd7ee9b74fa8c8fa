// The title's item sub-menu: for a flag item of several names, a small menu
// of one entry per name, enabled once that name was seen. The pick waits in
// the sub-menu state until the title's next update calls "_mecall".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CMenu;

struct title_menu_state_t {
    CMenu* menu = nullptr;  // owned here while open
    std::uint32_t entry_count = 0;
    std::int32_t result = -1;  // -1: no pick pending
    std::int32_t item = -1;    // the flag item of the last _MeMenu; -1 none
};
title_menu_state_t& title_menu_state();

// "_MeMenu": `labels` holds up to eight entry texts, one per name.
void MeMenu(std::int32_t index, const std::vector<std::string>& labels);
// Destroys the menu when it is still listed and clears the state.
void ResetTitleMenu();
// Whether the sub-menu is open in the menu list.
bool IsTitleMenuOpen();
