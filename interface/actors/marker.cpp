// Refreshing and resetting markers, and the watcher of their hides.
#include "interface/actors/marker.h"

#include "core/scene_core.h"
#include "interface/actors/actor.h"
#include "interface/actors/actor_host.h"

namespace vessik::Interface {
namespace {

constexpr std::int32_t kAlwaysShownType = 13;

// The bit of the highlight word's low byte that shows a marker of `type`.
bool highlight_shows(std::uint32_t highlight, std::int32_t type) {
    // Types without a bit, such as 0 and 13, keep -1 and never show by the highlight word. Type 5
    // tests bit 6, the mask 0x40.
    int bit = -1;
    switch (type) {
        case 1:
            bit = 2;
            break;
        case 2:
            bit = 5;
            break;
        case 3:
            bit = 4;
            break;
        case 4:
            bit = 3;
            break;
        case 5:
        case 6:
            bit = 6;
            break;
        default:
            if (type >= 7 && type <= 12) bit = 1;
            break;
    }
    return bit >= 0 && (highlight & 0xFFu & (1u << bit)) != 0;
}

}  // namespace

bool& marker_blind() {
    static bool blind = false;
    return blind;
}

// An expired entry below a live one stays until the live one goes, so true means that no hide is
// left.
bool marker_t::drop_lapsed_hides() {
    while (!hide_list.empty() && hide_list.back().expired()) hide_list.pop_back();
    return hide_list.empty();
}

void marker_t::add_hide(const std::weak_ptr<const void>& token) {
    drop_lapsed_hides();
    if (!token.expired()) hide_list.push_back(token);
}

// The first rule that applies decides: no type, always shown or settled, marked with no hides
// left, and last the highlight word.
void marker_t::refresh(actor_host_i& host) {
    if (type == 0) {
        shown = false;
        return;
    }
    if (type == kAlwaysShownType || settled) {
        shown = true;
        return;
    }
    if (marked) {
        if (!marker_blind() && drop_lapsed_hides()) {
            shown = true;
            // Types 7 to 12 show here without settling, so a later hide can still take them off.
            if (type >= 1 && type <= 6) {
                settled = true;
                host.settle_marker(key);
            }
            return;
        }
        core::core_t* core = host.core();
        // The weak `watcher` allows one watcher at a time, and a new one once the last has gone.
        if (core != nullptr && !context.expired() && watcher.expired()) {
            auto node = std::make_shared<watcher_t>(context, *this, host);
            watcher = node;
            ptr_container::push_weak(core->advancers(), std::shared_ptr<advancer::node_t>(node));
            suicider::attach(core->suicide_list(), std::shared_ptr<suicider::node_t>(node));
        }
    }
    const std::uint32_t* highlight = host.highlight_word();
    shown = highlight != nullptr && *highlight != 0 && highlight_shows(*highlight, type);
}

void marker_t::reset(actor_host_i& host) {
    shown = false;
    if (type == kAlwaysShownType) {
        settled = true;
        return;
    }
    // The host hears of an unsettling only after a settling, so its two calls stay paired.
    if (settled) {
        settled = false;
        host.unsettle_marker(key);
    }
}

void marker_t::watcher_t::advance(const advance_info_t&) {
    if (owner() == nullptr) return;
    // The marker lives inside the actor, so the lock must be held for as long as `marker_` is
    // used.
    const std::shared_ptr<actor_t> actor = context_.lock();
    if (!actor) {
        node_suicide(this);
        return;
    }
    if (!marker_->drop_lapsed_hides()) return;
    bool& blind = marker_blind();
    const bool was_blind = blind;
    // With the flag set, refresh would skip the marked branch and fall back to the highlight word.
    // The old value is put back afterwards for other markers.
    blind = false;
    marker_->refresh(*host_);
    blind = was_blind;
    node_suicide(this);
}

}  // namespace vessik::Interface
