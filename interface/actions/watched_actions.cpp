// The high scale and the unit wait.
#include "interface/actions/watched_actions.h"

#include <algorithm>
#include <cmath>

#include "interface/actors/actor.h"

namespace vessik::Interface {

// Runs two per-frame commands that hold only a weak pointer to a watched object and finish through
// done() once it has expired. One also sizes its actor from the square root of its height on each
// advance; the other does nothing but wait. Neither keeps the watched object alive.
hiscale_t::hiscale_t(implement_t& implement, std::uint32_t unit, std::weak_ptr<const void> watched,
                     float reference_height, float peak)
    : sustained_actor_command_t(implement, unit, /*attach_to_figure=*/true),
      watched_(std::move(watched)),
      reference_(std::sqrt(std::max(reference_height, 0.0f))),
      peak_(peak) {}

void hiscale_t::advance(const advance_info_t& info) {
    const std::shared_ptr<actor_t> actor = frame_actor(info);
    if (!actor) return;
    if (watched_.expired()) {
        if (actor->animated_scale() != 1.0f) {
            actor->set_animated_scale(1.0f);
            actor->apply_scale();
        }
        done();
        return;
    }
    // Below the floor the actor counts as standing on it.
    const float height = std::max(actor->base_position().y, 0.0f);
    // With reference height 4 and peak 1.5, reference_ is 2, so height 1 gives f = 0.5 and scale
    // 1.25. Heights past the reference are not capped; a zero reference gives f = 1 instead of a
    // division by zero.
    const float f = reference_ == 0.0f ? 1.0f : std::sqrt(height) / reference_;
    const float scale = peak_ == 1.0f ? 1.0f : 1.0f + (peak_ - 1.0f) * f;
    if (scale != actor->animated_scale()) {
        actor->set_animated_scale(scale);
        actor->apply_scale();
    }
}

unit_wait_t::unit_wait_t(implement_t& implement, std::uint32_t unit,
                         std::weak_ptr<const void> watched)
    : sustained_actor_command_t(implement, unit, /*attach_to_figure=*/false),
      watched_(std::move(watched)) {}

void unit_wait_t::advance(const advance_info_t&) {
    if (!finished() && watched_.expired()) done();
}

}  // namespace vessik::Interface
