// The save services' seam and its idle side.
#include "battle/system/save_services.h"

namespace vessik::battle {
namespace {

// Gives the battle one replaceable access point for saving: callers reach whatever
// set_save_services installed, and before that an idle implementation that returns 0 for a save,
// ignores snapshot requests, refuses saving outside battle and has an empty label.
class no_saves_t final : public save_services_i {
public:
    std::int32_t save_game(const char*, const char*, bool, bool, bool) override { return 0; }
    void request_snapshot_for_save() override {}
    bool saving_allowed_outside_battle() override { return false; }
    std::string auto_save_label() override { return {}; }
};

no_saves_t g_no_saves;
core::seam_t<save_services_i> g_saves{"battle save services", &g_no_saves};

}  // namespace

void set_save_services(save_services_i* services) {
    g_saves.set(services);
}

save_services_i& save_services() {
    return *g_saves.get();
}

const core::seam_base_t& save_services_seam() {
    return g_saves;
}

}  // namespace vessik::battle
