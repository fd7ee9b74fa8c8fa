// An actor's motion handles and its held motion requests.
#include "figure/figure.h"
#include "interface/actors/actor.h"
#include "interface/actors/actor_motion.h"

namespace vessik::Interface {

void actor_t::replace_motion_handles(std::shared_ptr<const void> object) {
    motion_handles_.clear();
    if (object) motion_handles_.push_back(std::move(object));
}

void actor_t::hold_motion(bool on, std::shared_ptr<void>& slot, std::uint32_t motion) {
    if (!on) {
        slot.reset();
        return;
    }
    // One request per slot, however often it is asked for.
    if (slot) return;
    motion_handles_.clear();
    if (!figure_) return;
    const actor_motion_t& entry = actor_motion(motion);
    slot = figure_->raw->hold_motion(entry.name, entry.mode, static_cast<std::int32_t>(motion),
                                     /*restart=*/true, /*fresh=*/false);
}

}  // namespace vessik::Interface
