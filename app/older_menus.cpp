/*
 * Holds the shell's one replaceable older_menus_i in a seam that starts out with an implementation
 * doing nothing, so the accessor can return a reference before any registration.
 */
#include "app/older_menus.h"

namespace app {
namespace {

class no_menus_t final : public older_menus_i {
public:
    void on_window_message(win::Uint) override {}
    bool all_idle() override { return true; }
};

no_menus_t no_menus;
vessik::core::seam_t<older_menus_i> menus_seam{"shell older menus", &no_menus};

}  // namespace

void set_older_menus(older_menus_i* menus) {
    menus_seam.set(menus);
}

older_menus_i& older_menus() {
    return *menus_seam.get();
}

const vessik::core::seam_base_t& older_menus_seam() {
    return menus_seam;
}

}  // namespace app
