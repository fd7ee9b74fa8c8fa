// The darkness of the 3-D scene: a negative directional light from the
// camera's eye and a lowered ambient colour, faded in over 0.75 s, held
// while wanted, faded out over 1.5 s. The cockpit keeps one wanted darkness,
// the strongest requested; each new one starts while the old one fades out.
#pragma once

#include <cstdint>
#include <memory>

#include "core/node.h"
#include "core/suicider.h"
#include "platform/gpu/types.h"

namespace vessik::core {
class core_t;
class scene_3d_t;
}  // namespace vessik::core

namespace vessik::Interface {

class dark_t : public suicider::node_t, public advancer::node_t, public suicider::has_on_suicide {
public:
    enum state_t : std::int32_t { kFadeIn = 0, kHold = 1, kFadeOut = 2, kFinished = 3 };

    // Joins the core's advancer list and its suicide list, which owns it.
    // `scene` is the 3-D host it darkens (null: nothing to darken).
    dark_t(const std::shared_ptr<dark_t>& self, core::core_t& core, core::scene_3d_t* scene,
           double target);
    ~dark_t() override;

    void advance(const advance_info_t& info) override;
    // Switches the light off and restores the ambient colour.
    void on_suicide(bool by_teardown) override;

    // One step of the fade after the elapsed time grew.
    void step();
    // Puts the current level into the host's light and ambient colour.
    void apply();

    bool wanted = true;

    std::int32_t state() const { return state_; }
    double target() const { return target_; }
    double current() const { return current_; }
    // The light slot in use, -1 for none.
    std::int32_t light_index() const { return light_index_; }
    bool applying() const { return applying_; }

private:
    std::int32_t state_ = kFadeIn;
    double target_;
    double elapsed_ = 0.0;
    double current_ = 0.0;
    std::int32_t light_index_ = -1;
    gpu::Light light_;
    bool applying_ = true;
    core::scene_3d_t* scene_;
};

// An ambient colour (ARGB) darkened by `level`: red, green and blue scaled
// by 1 - level and rounded, alpha kept.
std::uint32_t darkened_ambient(std::uint32_t ambient, double level);

}  // namespace vessik::Interface
