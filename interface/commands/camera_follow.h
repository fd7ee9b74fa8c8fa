// Camera following: the battle camera's look-at point keeps to an actor,
// locked on it once it has arrived, else gliding towards it, and while the
// actor moves it leads by 2.5 world units in the direction of the move. It
// advances after every other node of the scene's pass, so it sees where the
// actors stand at the end of the pass.
#pragma once

#include <cstdint>
#include <memory>

#include "core/node.h"
#include "platform/gpu/math.h"

namespace vessik::core {
class scene_3d_t;
}

namespace vessik::Interface {

class actor_t;
class actor_registry_t;

inline constexpr int kCameraFollowOrder = 2147483645;

class camera_follow_t final : public advancer::node_t {
public:
    // `scene` null: nothing to move (following is still kept).
    camera_follow_t(actor_registry_t& actors, core::scene_3d_t* scene);

    // Starts following the unit's actor, keeps following it when it is the
    // one followed already, or stops for a unit without an actor (0).
    void follow(std::uint32_t unit);
    void stop() { followed_.reset(); }
    bool is_following() const { return !followed_.expired(); }
    // One step: moves the camera's look-at point after the followed actor.
    void follow_step();
    void advance(const advance_info_t&) override { follow_step(); }

    // 1 locked on the actor, -1 gliding towards it, 0 undecided.
    std::int32_t follow_state() const { return follow_state_; }
    bool lead_active() const { return lead_active_; }
    const gpu::Vector3& lead_offset() const { return lead_offset_; }

private:
    void decide_state(const actor_t& actor);

    actor_registry_t& actors_;
    core::scene_3d_t* scene_;
    std::int32_t follow_state_ = 0;
    bool lead_active_ = false;
    gpu::Vector3 lead_offset_{};
    gpu::Vector3 last_position_{};
    std::weak_ptr<actor_t> followed_;
};

}  // namespace vessik::Interface
