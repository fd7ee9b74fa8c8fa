// The seams of the scenario reset's unbuilt neighbours, with their idle answers.
#include "scenario/scenario_neighbours.h"

namespace scenario {
namespace {

// Callers reach the game data and the slot menus through two global seams, each built with a
// do-nothing object, so a reset or menu request made before an owner registers simply has no
// effect.
class no_game_data_t final : public game_data_i {
public:
    void reset_game_data() override {}
};

no_game_data_t g_no_game_data;
vessik::core::seam_t<game_data_i> g_game_data_seam{"scenario game data", &g_no_game_data};

class no_slot_menus_t final : public slot_menus_i {
public:
    void open_save_menu() override {}
    void open_load_menu() override {}
};

no_slot_menus_t g_no_slot_menus;
vessik::core::seam_t<slot_menus_i> g_slot_menus_seam{"scenario slot menus", &g_no_slot_menus};

}  // namespace

void set_game_data(game_data_i* data) {
    g_game_data_seam.set(data);
}
game_data_i& game_data() {
    // The reference names the object held at this call; one kept across a later set_game_data may
    // still name the earlier object.
    return *g_game_data_seam.get();
}
const vessik::core::seam_base_t& game_data_seam() {
    return g_game_data_seam;
}

void set_slot_menus(slot_menus_i* menus) {
    g_slot_menus_seam.set(menus);
}
slot_menus_i& slot_menus() {
    return *g_slot_menus_seam.get();
}
const vessik::core::seam_base_t& slot_menus_seam() {
    return g_slot_menus_seam;
}

}  // namespace scenario
