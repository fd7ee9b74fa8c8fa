// The flying item picture: an item sprite that flies along an arc from the
// request's position to its second point, growing to 1.25 of its size at
// mid-flight, and removes itself when it lands.
#pragma once

#include <memory>
#include <string>

#include "core/node.h"
#include "core/suicider.h"
#include "effect/engine/effect_dispatcher.h"
#include "figure/sprite_figure.h"
#include "platform/gpu/math.h"

namespace vessik::core {
class core_t;
class scene_3d_t;
}  // namespace vessik::core

namespace vessik::Interface {

// A parabola a x^2 + b x + c of x = t + shift.
struct parabola_t {
    float a = 0.0f, b = 0.0f, c = 0.0f, shift = 0.0f;
    float operator()(float t) const;
    // Through (0, y0), (0.5, y_half) and (1, y1).
    static parabola_t through(float y0, float y_half, float y1);
};

class fly_appearance_t final : public suicider::node_t, public advancer::node_t {
public:
    // The item picture "BATTLE\ITEM" of `scene` at the request's scale plays
    // `motion`; the flight lasts the request's value (as a float) in
    // seconds, at least the smallest positive float, and rises by its
    // height word above the mean of the two ends at mid-flight.
    static std::shared_ptr<fly_appearance_t> make(core::core_t& core, core::scene_3d_t* scene,
                                                  const EffectRequest& block,
                                                  const std::string& motion);

    fly_appearance_t(const std::shared_ptr<fly_appearance_t>& self, core::core_t& core,
                     core::scene_3d_t* scene, const EffectRequest& block,
                     const std::string& motion);

    void advance(const advance_info_t& info) override;

    // Where the picture is and how large, t from 0 (start) to 1 (landing).
    gpu::Vector3 position_at(float t) const;
    float scale_at(float t) const { return scale_(t); }
    double duration() const { return duration_; }
    puppet_t* figure() const { return sprite_.figure.get(); }

private:
    void place(const gpu::Vector3& position, float scale);

    gpu::Vector3 from_, to_;
    double duration_;
    parabola_t height_;
    parabola_t scale_;
    double elapsed_ = 0.0;
    puppet::sprite_figure_t sprite_;
};

}  // namespace vessik::Interface
