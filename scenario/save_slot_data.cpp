// The save-data seam of the top-level menus, with its idle answers.
#include "scenario/save_slot_data.h"

namespace vessik {
namespace {

class no_save_slot_data_t final : public save_slot_data_i {
public:
    void UpdateSlotMenu() override {}
    void prepare_save_files() override {}
    int FindCurrentSlot() override { return -1; }
    void LoadScriptData(int) override {}
};

no_save_slot_data_t g_no_data;
core::seam_t<save_slot_data_i> g_seam{"save slot data", &g_no_data};

}  // namespace

void set_save_slot_data(save_slot_data_i* data) {
    g_seam.set(data);
}
save_slot_data_i& save_slot_data() {
    return *g_seam.get();
}
const core::seam_base_t& save_slot_data_seam() {
    return g_seam;
}

}  // namespace vessik
