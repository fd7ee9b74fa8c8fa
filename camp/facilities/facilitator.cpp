// The facilities' shared operations and their reports.
#include "camp/facilities/facilitator.h"

#include "audio_input/sound_by_name.h"
#include "script/script_variables.h"

namespace vessik::camp {

// The status, money and balloon viewers are not built yet: every facility
// supplies none, and the camp shows no viewer.
std::shared_ptr<const void> facilitator_t::make_status_viewer(system_t&) {
    return nullptr;
}

std::shared_ptr<const void> facilitator_t::make_money_viewer(system_t&) {
    return nullptr;
}

std::shared_ptr<const void> facilitator_t::make_balloon_viewer(system_t&) {
    return nullptr;
}

// The command menu is not built yet: it cannot be made, so the opening
// buzzes and the camp, left without a node, ends in its first draw.
void command_facilitator_t::open_first_menu(system_t&) {
    PlaySoundByName("se003");
}

// The command lists come with the command menu.
void command_facilitator_t::list_commands(io_t&, const row_callback_t&) {}

// The shortcut list is not built yet: the same as a menu that cannot be
// made.
void shortcut_t::open_first_menu(system_t&) {
    PlaySoundByName("se003");
}

camp_t::~camp_t() {
    if (opened_by_script) SetScriptVar("Result", pending_request);
}

command_facilitator_t::floor_lists_t* camp_t::floor_lists() {
    return floor.first.empty() && floor.second.empty() ? nullptr : &floor;
}

void camp_t::reset_floor_lists() {
    floor.first.clear();
    floor.second.clear();
}

shop_t::~shop_t() {
    SetScriptVar("Result", (bought ? 2 : 0) + (sold ? 1 : 0));
}

refinery_t::~refinery_t() {
    SetScriptVar("Result", used ? 1 : 0);
}

}  // namespace vessik::camp
