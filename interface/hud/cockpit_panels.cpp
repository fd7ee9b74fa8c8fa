// The cockpit's party panels: the floor's set-up, the commands that change
// the numbers shown, and the captions.
#include <utility>

#include "core/pre_shared.h"
#include "core/suicider.h"
#include "interface/commands/implement.h"
#include "interface/hud/caption_drawer.h"
#include "interface/hud/cockpit.h"
#include "interface/hud/dp_drawer.h"
#include "interface/hud/floor_drawer.h"
#include "interface/hud/hp_panels.h"
#include "interface/hud/mp_drawer.h"
#include "interface/hud/tp_drawer.h"

namespace vessik::Interface {

// Rebuilds the floor's panels by overwriting the shared pointers; pre_shared::make supplies the
// self pointer that the constructors take first. Without a scene core it returns before touching
// the panels held. The DP and valet panels are not made here.
void cockpit_t::setup_hud(std::int32_t actor_info, std::int32_t level, const party_values_t& values,
                          const party_values_t& maxima, std::int32_t floor,
                          std::int32_t /*unused*/) {
    core::core_t* core = implement_.core();
    if (core == nullptr) return;
    // The suicide list owns the player's panel too: the panel it replaces
    // leaves the scene with it.
    if (pc_) node_suicide(pc_.get());
    pc_ = pre_shared::make<pc_drawer_t>(*core, actor_info, level, values.hp, maxima.hp,
                                        /*visible=*/true);
    mp_ = pre_shared::make<mp_drawer_t>(*core, values.mp, maxima.mp, /*visible=*/true);
    tp_ = pre_shared::make<tp_drawer_t>(*core, values.tp, maxima.tp, /*visible=*/true);
    floor_ = pre_shared::make<floor_drawer_t>(*core, floor, /*visible=*/true);
    captions_[0] = pre_shared::make<caption_drawer_t>(*core, /*wide=*/false);
    captions_[1] = pre_shared::make<caption_drawer_t>(*core, /*wide=*/true);
    // The HUD may already be faded when a floor is set up, so the new HP, MP and TP panels take
    // over the cockpit's current level here. The comparison spares a redraw when the levels agree.
    // The casts give three different drawer types one element type for the list; the floor and
    // caption drawers have no has_update_loss_t base and stay out.
    for (has_update_loss_t* panel :
         {static_cast<has_update_loss_t*>(pc_.get()), static_cast<has_update_loss_t*>(mp_.get()),
          static_cast<has_update_loss_t*>(tp_.get())})
        if (panel->loss_level != loss_level()) {
            panel->loss_level = loss_level();
            panel->update_loss();
        }
}

void cockpit_t::show_hp(double hp, double max_hp, bool immediate) {
    // set_hp answers whether the target or the maximum changed. The frames of the chase that
    // follows are drawn from the panel's own advance.
    if (pc_ && pc_->set_hp(hp, max_hp, immediate)) pc_->refresh();
}

void cockpit_t::show_valet_hp(std::uint32_t unit, double hp, double max_hp, bool immediate) {
    if (const auto panel = valet_panel(unit); panel && panel->set_hp(hp, max_hp, immediate))
        panel->refresh();
}

void cockpit_t::show_dp(std::int32_t dp, bool immediate) {
    // Stored before the panel is looked up, so the value is kept while no DP panel lives. It is
    // held as given; the panel clamps what it shows.
    dp_value_ = dp;
    if (const auto panel = dp_.lock()) panel->set(dp, immediate);
}

void cockpit_t::show_mp(std::int32_t mp, std::int32_t capacity, bool immediate) {
    if (mp_) mp_->set(mp, capacity, immediate);
}

void cockpit_t::flash_mp(std::int32_t pip) {
    if (mp_ && implement_.core() != nullptr) mp_->mp_flash(pip, *implement_.core());
}

void cockpit_t::show_tp(std::int32_t tp, std::int32_t tp_max) {
    if (tp_) tp_->set(tp, tp_max);
}

void cockpit_t::show_player_number(std::int32_t level) {
    if (pc_) pc_->show_level(level);
}

void cockpit_t::show_player_value(std::int32_t actor_info) {
    if (pc_) pc_->show_actor(actor_info);
}

void cockpit_t::show_valet_value(std::uint32_t unit, std::int32_t level) {
    if (const auto panel = valet_panel(unit)) panel->show_level(level);
}

void cockpit_t::show_caption(std::optional<std::string> line0, std::optional<std::string> line1,
                             std::weak_ptr<const void> owner, std::int32_t drawer) {
    // Has to run before line0 is moved into the request below, because it reads the text.
    if (drawer == 1 && captions_[0] && line0) captions_[0]->expire_first_line(*line0);
    if (drawer < 0 || drawer > 1 || !captions_[drawer]) return;
    caption_request_t request;
    request.lines[0] = std::move(line0);
    request.lines[1] = std::move(line1);
    request.instant = drawer == 1;
    request.owner = std::move(owner);
    captions_[drawer]->push(std::move(request));
}

}  // namespace vessik::Interface
