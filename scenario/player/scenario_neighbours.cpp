// The seams of the scenario reset's unbuilt neighbours, with their idle answers.
#include "scenario/player/scenario_neighbours.h"

namespace scenario {
namespace {

class no_slot_menus_t final : public slot_menus_i {
public:
    void open_save_menu() override {}
    void open_load_menu() override {}
};

no_slot_menus_t g_no_slot_menus;
vessik::core::seam_t<slot_menus_i> g_slot_menus_seam{"scenario slot menus", &g_no_slot_menus};

vessik::core::seam_t<interface_items_i> g_interface_items_seam{"scenario interface items"};

}  // namespace

void set_interface_items(interface_items_i* items) {
    g_interface_items_seam.set(items);
}
interface_items_i* interface_items() {
    return g_interface_items_seam.get();
}
const vessik::core::seam_base_t& interface_items_seam() {
    return g_interface_items_seam;
}

void set_slot_menus(slot_menus_i* menus) {
    g_slot_menus_seam.set(menus);
}
// Dereferences without a check, so the seam must hold a menus object whenever this is called.
slot_menus_i& slot_menus() {
    return *g_slot_menus_seam.get();
}
const vessik::core::seam_base_t& slot_menus_seam() {
    return g_slot_menus_seam;
}

}  // namespace scenario
