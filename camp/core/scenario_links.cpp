// The camp's seams towards the scenario player.
#include "camp/core/scenario_links.h"

namespace vessik::camp {
namespace {

// Without a scenario no flag is set and there is no wheel reference.
class no_scenario_t final : public scenario_links_i {
public:
    bool system_flag(int) override { return false; }
    void reset_wheel_reference() override {}
};

// Without a box the notice is dismissed at once and no question is asked.
class no_box_t final : public notice_box_i {
public:
    void notice(const char*, std::function<void()> closed) override {
        if (closed) closed();
    }
    bool query(const char*, const char*, std::function<void(bool)>) override { return false; }
};

no_scenario_t g_no_scenario;
core::seam_t<scenario_links_i> g_links{"camp scenario links", &g_no_scenario};
no_box_t g_no_box;
core::seam_t<notice_box_i> g_box{"camp notice box", &g_no_box};

}  // namespace

void set_scenario_links(scenario_links_i* links) {
    g_links.set(links);
}

scenario_links_i& scenario_links() {
    return *g_links.get();
}

const core::seam_base_t& scenario_links_seam() {
    return g_links;
}

void set_notice_box(notice_box_i* box) {
    g_box.set(box);
}

notice_box_i& notice_box() {
    return *g_box.get();
}

const core::seam_base_t& notice_box_seam() {
    return g_box;
}

}  // namespace vessik::camp
