// The cockpit's screen effects: the HUD loss, the miasma, the signs and the
// darkness and the scope.
#include "core/pre_shared.h"
#include "graphics/sprites/scene_3d_layer.h"
#include "interface/commands/implement.h"
#include "interface/hud/cockpit.h"
#include "interface/hud/dp_drawer.h"
#include "interface/hud/hp_panels.h"
#include "interface/hud/mp_drawer.h"
#include "interface/hud/tp_drawer.h"
#include "interface/screen/darkness.h"
#include "interface/screen/hud_loss.h"
#include "interface/screen/miasma.h"
#include "interface/screen/scope.h"
#include "interface/screen/signs.h"

namespace vessik::Interface {
namespace {

// The loss still in the scene, or null (a removed one counts as none).
std::shared_ptr<loss_t> live_loss(std::weak_ptr<loss_t>& reference) {
    // Another holder can keep the object alive after it left the suicide list, so a successful
    // lock alone does not prove that the loss still stands.
    std::shared_ptr<loss_t> loss = reference.lock();
    if (loss && loss->owner() == nullptr) {
        reference.reset();
        loss.reset();
    }
    return loss;
}

// A node still in the scene: live and attached to its suicide list.
template <class Node>
std::shared_ptr<Node> attached(const std::weak_ptr<Node>& reference) {
    std::shared_ptr<Node> node = reference.lock();
    return node && node->owner() != nullptr ? node : nullptr;
}

// Switches a sign on, made by `make` when none stands, or off.
void switch_sign(std::weak_ptr<override_image_t>& slot, core::core_t* core, bool on,
                 std::shared_ptr<override_image_t> (*make)(core::core_t&)) {
    std::shared_ptr<override_image_t> sign = attached(slot);
    if (!on) {
        if (sign) {
            // The slot is kept, so switching on again while the sign is still attached starts the
            // same one. Switching off needs no core.
            sign->on = false;
            sign->stop();
        }
        return;
    }
    if (core == nullptr) return;
    if (!sign) {
        sign = make(*core);
        slot = sign;
    }
    // A repeated on must not restart a sign that is already running.
    if (sign->on) return;
    sign->on = true;
    sign->start(*core);
}

// Skips a missing panel and one already at exactly this level, so update_loss runs only for a
// change.
void push_to(has_update_loss_t* panel, double level) {
    if (panel == nullptr || panel->loss_level == level) return;
    panel->loss_level = level;
    panel->update_loss();
}

}  // namespace

// A loss that is still fading back is reused: set gives it a new token, and its level turns down
// again from where it stands unless immediate is set.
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
        // Only starts the way back: the loss raises its level to 1 at 2 per second and then
        // removes itself, so loss_ is not cleared here.
        loss->set(/*stop=*/true, immediate);
    }
}

// The miasma is made when none lives, whatever the index; otherwise the call just changes the
// level of the living one.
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

void cockpit_t::show_alert(bool on) {
    switch_sign(alert_, implement_.core(), on, make_alert);
}

void cockpit_t::show_silence(bool on) {
    switch_sign(silence_, implement_.core(), on, make_anacoustic);
}

// Keeps one level per key and shows the largest. With key 1 at 0.3 and key 2 at 0.6 the darkness
// is 0.6; a level of 0 for key 2 drops that request, the 0.6 darkness fades out and a new one
// fades in to 0.3.
void cockpit_t::set_darkness(std::uint32_t key, float level) {
    if (level <= 0.0f) {
        if (darkness_requests_) {
            darkness_requests_->erase(key);
            if (darkness_requests_->empty()) darkness_requests_.reset();
        }
    } else {
        if (!darkness_requests_)
            darkness_requests_ = std::make_unique<std::unordered_map<std::uint32_t, float>>();
        (*darkness_requests_)[key] = level;
    }
    // The first of equal levels met wins.
    float best = 0.0f;
    if (darkness_requests_)
        for (const auto& [request, wanted] : *darkness_requests_)
            if (wanted > best) best = wanted;
    std::shared_ptr<dark_t> live = attached(dark_);
    // Done before the returns below, so the old darkness fades out even when no request or no core
    // is left.
    if (live) live->wanted = false;
    if (best <= 0.0f) return;
    core::core_t* core = implement_.core();
    if (core == nullptr) return;
    dark_ = pre_shared::make<dark_t>(*core, implement_.scene_3d(), static_cast<double>(best));
}

std::shared_ptr<dark_t> cockpit_t::darkness() const {
    return attached(dark_);
}

scene_light_t cockpit_t::scene_light() const {
    const std::shared_ptr<dark_t> dark = darkness();
    core::scene_3d_t* scene = implement_.scene_3d();
    // Empty until the darkness has taken a light slot and again once it gave the slot back. The
    // ambient handed out is the working one, which the darkness has already lowered.
    if (!dark || !dark->applying() || dark->light_index() == -1 || scene == nullptr) return {};
    return {true, dark->light_index(), scene->scene().working.ambient};
}

void cockpit_t::show_scope(std::int32_t size_class, std::weak_ptr<const void> holder,
                           bool instant) {
    std::shared_ptr<scope_t> scope = scope_.lock();
    if (scope && scope->size_class() == size_class) {
        // A scope of the same size class just gains a holder; instant counts only for a scope made
        // below.
        scope->add_holder(std::move(holder));
        return;
    }
    // Another size class: the live scope fades out while the new one comes.
    if (scope) scope->release_holders();
    // Cleared before the core check, so that without a core the released scope is not picked up by
    // the next call.
    scope_.reset();
    core::core_t* core = implement_.core();
    if (core == nullptr) return;
    scope = pre_shared::make<scope_t>(*core, weak_from_this(), size_class, instant);
    scope_ = scope;
    scope->add_holder(std::move(holder));
}

double cockpit_t::loss_level() const {
    const std::shared_ptr<loss_t> loss = loss_.lock();
    // 1 is the full HUD and 0 the lost one, so a missing or detached loss reads as 1.
    return loss && loss->owner() != nullptr ? loss->level() : 1.0;
}

// Called by the loss from its push_level. Each pointer from lock() lives to the end of its
// statement, so the raw pointer stays valid through push_to, and a panel that is gone arrives as
// null.
void cockpit_t::push_loss_level(double level) {
    push_to(pc_.get(), level);
    push_to(mp_.get(), level);
    push_to(tp_.get(), level);
    push_to(dp_.lock().get(), level);
    for (const auto& [id, panel] : panels_) push_to(panel.lock().get(), level);
}

}  // namespace vessik::Interface
