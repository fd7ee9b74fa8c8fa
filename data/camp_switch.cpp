// The camp's switch seam and its idle side.
#include "data/camp_switch.h"

namespace vessik::data {
namespace {

class no_camp_t final : public camp_switch_i {
public:
    bool camp_running() override { return false; }
    void player_switched(std::int32_t) override {}
};

no_camp_t g_no_camp;
core::seam_t<camp_switch_i> g_camp{"battle camp switch", &g_no_camp};

}  // namespace

void set_camp_switch(camp_switch_i* camp) {
    g_camp.set(camp);
}

camp_switch_i& camp_switch() {
    return *g_camp.get();
}

const core::seam_base_t& camp_switch_seam() {
    return g_camp;
}

}  // namespace vessik::data
