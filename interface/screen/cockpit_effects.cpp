// The cockpit's screen effects: the HUD loss and the miasma.
#include "core/pre_shared.h"
#include "interface/commands/implement.h"
#include "interface/hud/cockpit.h"
#include "interface/hud/dp_drawer.h"
#include "interface/hud/hp_panels.h"
#include "interface/hud/mp_drawer.h"
#include "interface/hud/tp_drawer.h"
#include "interface/screen/hud_loss.h"
#include "interface/screen/miasma.h"

namespace vessik::Interface {
namespace {

// The loss still in the scene, or null (a removed one counts as none).
std::shared_ptr<loss_t> live_loss(std::weak_ptr<loss_t>& reference) {
    std::shared_ptr<loss_t> loss = reference.lock();
    if (loss && loss->owner() == nullptr) {
        reference.reset();
        loss.reset();
    }
    return loss;
}

void push_to(has_update_loss_t* panel, double level) {
    if (panel == nullptr || panel->loss_level == level) return;
    panel->loss_level = level;
    panel->update_loss();
}

}  // namespace

void cockpit_t::set_loss(bool on, bool immediate) {
    std::shared_ptr<loss_t> loss = live_loss(loss_);
    if (on) {
        core::core_t* core = implement_.core();
        if (!loss && core != nullptr) {
            loss = pre_shared::make<loss_t>(*core, weak_from_this());
            loss_ = loss;
        }
        if (loss) loss->set(/*stop=*/false, immediate);
    } else if (loss) {
        loss->set(/*stop=*/true, immediate);
    }
}

void cockpit_t::set_miasma(std::uint32_t index, bool immediate) {
    std::shared_ptr<miasma_t> miasma = miasma_.lock();
    if (!miasma) {
        core::core_t* core = implement_.core();
        if (core == nullptr) return;
        miasma = pre_shared::make<miasma_t>(*core);
        miasma_ = miasma;
    }
    miasma->set_level(index, immediate);
}

double cockpit_t::loss_level() const {
    const std::shared_ptr<loss_t> loss = loss_.lock();
    return loss && loss->owner() != nullptr ? loss->level() : 1.0;
}

void cockpit_t::push_loss_level(double level) {
    push_to(pc_.get(), level);
    push_to(mp_.get(), level);
    push_to(tp_.get(), level);
    push_to(dp_.lock().get(), level);
    for (const auto& [id, panel] : panels_) push_to(panel.lock().get(), level);
}

}  // namespace vessik::Interface
