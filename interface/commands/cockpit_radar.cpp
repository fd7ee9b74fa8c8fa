// The cockpit's radar operation: made for the implement's actors and floor
// holder on first use, registered with the scene core.
#include "core/scene_core.h"
#include "interface/commands/implement.h"
#include "interface/hud/cockpit.h"
#include "interface/hud/radar.h"

namespace vessik::Interface {

void cockpit_t::radar(int mode) {
    if (!radar_) {
        radar_ = std::make_shared<radar_t>(implement_.actors(), implement_.floor());
        if (core::core_t* core = implement_.core()) {
            ptr_container::push_weak(core->advancers(), std::shared_ptr<advancer::node_t>(radar_));
            core->draw_tree().add(std::shared_ptr<draw::node_t>(radar_));
        }
    }
    radar_->set_mode(mode);
}

int cockpit_t::radar_mode() const {
    return radar_ ? radar_->mode() : 1;
}

}  // namespace vessik::Interface
