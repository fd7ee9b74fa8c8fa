// The growth effect: a white screen flash and two rising pillars of the
// effect engine in the lower right of the screen, played when a growth menu
// stores an improvement of a valet. The camp has no effect loop of its own:
// when it has no 3D holder, one camp_effects_t node advances and draws the
// global effect list through a fixed camera until the list runs empty.
#pragma once

#include <memory>

#include "core/node.h"
#include "core/suicider.h"
#include "platform/gpu/math.h"

namespace vessik::camp {

class system_t;

// The empty base the menus that play the growth effect share.
class buildup_effect_t {
public:
    virtual ~buildup_effect_t() = default;
};

void play_growth_effect(system_t& system);

class camp_effects_t : public advancer::node_t, public draw::node_t, public suicider::node_t {
public:
    // Draws just before the camp's menus.
    static constexpr int kDrawOrder = 0x7FFF8015;

    camp_effects_t(const std::shared_ptr<camp_effects_t>& self, system_t& system);

    // The live instance, kept running for at least `seconds`.
    static std::shared_ptr<camp_effects_t> ensure(system_t& system, double seconds);

    void advance(const advance_info_t& info) override;
    void draw(draw::context_t& context) override;

    // Seconds left before the node checks whether effects still live.
    double remaining = 0;
};

// The live instance, if any.
std::weak_ptr<camp_effects_t>& current_effects();

// The fixed camera the camp draws effects through.
struct effect_camera_points_t {
    gpu::Vector3 eye;
    gpu::Vector3 target;
};
// The points for a camera record's target, yaw and distance on a screen of
// that aspect ratio: the eye stands back by the distance, pitched by
// configuration real 71 degrees, and farther back on screens narrower than
// 16:9.
effect_camera_points_t compute_effect_camera(const gpu::Vector3& target, float yaw, float distance,
                                             float aspect);
// Configuration real 72 x 0.4, read once.
float growth_scale();

// Forgets the live instance and the computed-once scale and camera (tests).
void reset_growth_effect_for_testing();

}  // namespace vessik::camp
