// The screen settle's seam and the command that runs it.
#include "battle/system/screen_settle.h"

#include "battle/system/system.h"

namespace vessik::battle {
namespace {

class no_settle_t final : public screen_settle_i {
public:
    void settle(double, int) override {}
};

no_settle_t g_no_settle;
core::seam_t<screen_settle_i> g_settle{"battle screen settle", &g_no_settle};

constexpr double kSettleStep = 1.0 / 30.0;
constexpr int kSettleSteps = 30;

}  // namespace

void set_screen_settle(screen_settle_i* settle) {
    g_settle.set(settle);
}

screen_settle_i& screen_settle() {
    return *g_settle.get();
}

const core::seam_base_t& screen_settle_seam() {
    return g_settle;
}

void settle_screen(system_t& system) {
    system.ui().push(Interface::role_t::command, Interface::callback_command([] {
                         screen_settle().settle(kSettleStep, kSettleSteps);
                     }));
}

}  // namespace vessik::battle
