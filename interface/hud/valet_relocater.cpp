// The valet panels' stack: requests, the relocation and the panels' coming
// and going.
#include "interface/hud/valet_relocater.h"

#include <algorithm>
#include <vector>

#include "core/scene_core.h"
#include "interface/commands/implement.h"
#include "interface/hud/cockpit.h"
#include "interface/hud/dp_drawer.h"
#include "interface/hud/hp_panels.h"

namespace vessik::Interface {
namespace {

// A pending DP hide waits this long for a valet that comes back.
constexpr double kDpHideDelay = 0.1;

// A panel with its sort keys copied out. The strong pointer keeps the panel alive until
// relocate_valets() has placed it.
struct relocation_entry_t {
    std::uint32_t slot;
    bool pinned;
    std::int32_t actor_info;
    std::shared_ptr<vl_drawer_t> panel;
};

}  // namespace

void valet_relocater_t::advance(const advance_info_t&) {
    // The core's advance walk holds this node for the rest of the call.
    node_suicide(this);
}

// Clearing armed before the call makes a second notice do nothing. The immediate flag is read this
// late so that it includes what later requests merged in.
void valet_relocater_t::on_suicide(bool by_teardown) {
    if (by_teardown || !armed) return;
    armed = false;
    if (const std::shared_ptr<cockpit_t> owner = cockpit.lock()) owner->relocate_valets(immediate);
}

// Returns the panel if it is alive, active and still has an owner. One that is sliding out has
// active cleared, so it counts as gone.
std::shared_ptr<vl_drawer_t> cockpit_t::standing(const std::weak_ptr<vl_drawer_t>& panel) {
    std::shared_ptr<vl_drawer_t> live = panel.lock();
    return live && live->active && live->owner() != nullptr ? live : nullptr;
}

std::shared_ptr<vl_drawer_t> cockpit_t::valet_panel(std::uint32_t unit) const {
    const auto found = units_.find(unit);
    return found == units_.end() ? nullptr : found->second.lock();
}

// A living relocater absorbs the request: false, then true, then false before it runs gives a
// single, immediate relocation.
void cockpit_t::request_relocation(bool immediate) {
    if (const auto relocater = relocater_.lock()) {
        relocater->immediate = relocater->immediate || immediate;
        return;
    }
    core::core_t* core = implement_.core();
    if (core == nullptr) return;
    auto relocater = std::make_shared<valet_relocater_t>(weak_from_this(), immediate);
    ptr_container::push_weak(core->advancers(), std::shared_ptr<advancer::node_t>(relocater));
    // relocater_ and the advancer entry are both weak, so the suicide list is what keeps the
    // relocater alive after this returns.
    suicider::attach(core->suicide_list(), relocater);
    relocater_ = relocater;
}

// Relocates now instead of at the next advance: the request ensures that a relocater exists and is
// immediate, and node_suicide() leads to its on_suicide(). The reset lets the next request start a
// fresh one.
void cockpit_t::close_valet_cockpit() {
    request_relocation(/*immediate=*/true);
    if (const auto relocater = relocater_.lock()) node_suicide(relocater.get());
    relocater_.reset();
}

void cockpit_t::relocate_valets(bool immediate) {
    std::vector<relocation_entry_t> entries;
    // Braced initialisers run left to right, so the slot and pin are read before panel is moved
    // from. The cast turns slot -1 into 4294967295, which puts a panel without an order behind the
    // ordered ones.
    for (const auto& [id, weak] : panels_)
        if (auto panel = weak.lock())
            entries.push_back({static_cast<std::uint32_t>(panel->order_slot), panel->order_pinned,
                               id, std::move(panel)});
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
        // Unpinned panels come first: unpinned slots 2 and -1 and a pinned slot 0 are placed at 1,
        // 2 and 3, in that order.
        if (a.pinned != b.pinned) return !a.pinned;
        if (a.slot != b.slot) return a.slot < b.slot;
        if (a.actor_info != b.actor_info) return a.actor_info < b.actor_info;
        return std::less<>()(a.panel.get(), b.panel.get());
    });
    std::shared_ptr<dp_drawer_t> dp = dp_.lock();
    // With no valets left the DP panel goes too. A timer already running is not restarted, so
    // repeated requests cannot put off the hide.
    if (entries.empty()) {
        if (!dp) return;
        if (immediate)
            dp->hide(/*immediate=*/true);
        else if (!(dp->hide_timer > 0.0))
            dp->hide_timer = kDpHideDelay;
        return;
    }
    if (dp && dp->owner() != nullptr) {
        if (dp->hide_timer >= 0.0) dp->show(immediate);
    } else if (core::core_t* core = implement_.core()) {
        dp = pre_shared::make<dp_drawer_t>(*core, loss_level());
        dp_ = dp;
        dp->show(immediate);
    }
    if (dp) dp->set(dp_value_, /*immediate=*/false);
    std::int32_t slot = 1;  // the DP panel takes slot 0
    for (const relocation_entry_t& entry : entries) entry.panel->place(slot++, immediate);
}

void cockpit_t::add_valet_cockpit(std::int32_t actor_info, std::int32_t level, bool immediate,
                                  double hp, double max_hp) {
    if (actor_info == 0) return;
    // operator[] adds an empty entry for a new actor. Without a core it stays empty, and
    // relocate_valets() skips it because it cannot be locked.
    std::weak_ptr<vl_drawer_t>& entry = panels_[actor_info];
    if (const auto panel = standing(entry)) {
        panel->show_level(level);
        if (panel->set_hp(hp, max_hp, immediate)) panel->refresh();
        return;
    }
    core::core_t* core = implement_.core();
    if (core == nullptr) return;
    auto panel = pre_shared::make<vl_drawer_t>(*core, actor_info, level, hp, max_hp,
                                               /*visible=*/true);
    panel->loss_level = loss_level();
    entry = panel;
    request_relocation(immediate);
}

// actor_info works both ways: non-zero ties the unit to that actor's panel; zero unties the unit
// and receives the panel's actor, or stays 0 when the unit had no live panel.
void cockpit_t::set_valet_order(std::uint32_t unit, valet_order_t order, std::int32_t& actor_info,
                                bool immediate) {
    if (unit == 0) return;
    if (actor_info != 0) {
        const auto found = panels_.find(actor_info);
        if (found == panels_.end()) return;
        const auto panel = standing(found->second);
        if (!panel) {
            panels_.erase(found);
            return;
        }
        panel->order_slot = order.slot;
        panel->order_pinned = order.pinned;
        std::weak_ptr<vl_drawer_t>& pointed = units_[unit];
        // The slot and pin are stored either way, but a relocation is requested only when the unit
        // now points at another panel.
        if (pointed.lock() != panel) {
            pointed = panel;
            request_relocation(immediate);
        }
        return;
    }
    const auto found = units_.find(unit);
    if (found == units_.end()) return;
    if (const auto panel = found->second.lock()) {
        actor_info = panel->actor_info();
        panel->order_slot = -1;
        panel->order_pinned = false;
    }
    units_.erase(found);
    request_relocation(immediate);
}

void cockpit_t::remove_valet_cockpit(std::uint32_t unit, bool immediate) {
    std::int32_t actor_info = 0;
    set_valet_order(unit, {}, actor_info, immediate);
    if (actor_info == 0) return;
    const auto found = panels_.find(actor_info);
    if (found == panels_.end()) return;
    if (const auto panel = found->second.lock()) {
        if (panel->active && panel->owner() != nullptr) {
            panel->active = false;
            panel->move({vl_drawer_t::kHiddenX, panel->position().y}, immediate,
                        /*remove_on_arrival=*/true);
        }
        // Several units can point at one panel, so the other links to it are dropped as well.
        std::erase_if(units_, [&](const auto& pair) { return pair.second.lock() == panel; });
    }
    // Forgetting the panel now keeps the coming relocation from placing it while it slides out;
    // adding the same actor again makes a new panel.
    panels_.erase(found);
    request_relocation(immediate);
}

}  // namespace vessik::Interface
