// The flying item picture.
#include "interface/aura/fly_appearance.h"

#include <bit>
#include <limits>

#include "core/pre_shared.h"
#include "core/scene_core.h"

namespace vessik::Interface {
namespace {

// Carries a sprite from a request's position to its second point along an arc, swelling it midway,
// and then ends itself. The constructor turns the request into a duration and two parabolas, one
// for height and one for scale, and registers the object with the core; each advance then places
// the sprite from the elapsed share of the duration.
constexpr float kGrowth = 1.25f;

gpu::Vector3 vector_of(const std::array<float, 3>& v) {
    return {v[0], v[1], v[2]};
}

}  // namespace

float parabola_t::operator()(float t) const {
    const float x = t + shift;
    return a * x * x + b * x + c;
}

parabola_t parabola_t::through(float y0, float y_half, float y1) {
    // y(x) = a x^2 + b x + c with y(0) = y0, y(0.5) = y_half, y(1) = y1.
    parabola_t curve;
    curve.c = y0;
    // Solved from the three points. For the scale 1, 1.25, 1 this gives a = 4 - 5 = -1, b = 1 and
    // c = 1, so the middle is -0.25 + 0.5 + 1 = 1.25.
    curve.a = 2.0f * (y1 + y0) - 4.0f * y_half;
    // Needs `a` first, since y1 - y0 = a + b.
    curve.b = y1 - y0 - curve.a;
    return curve;
}

std::shared_ptr<fly_appearance_t> fly_appearance_t::make(core::core_t& core,
                                                         core::scene_3d_t* scene,
                                                         const EffectRequest& block,
                                                         const std::string& motion) {
    // The constructor registers the object by shared pointer, so it must receive `self` while
    // still being built.
    return pre_shared::make<fly_appearance_t>(core, scene, block, motion);
}

fly_appearance_t::fly_appearance_t(const std::shared_ptr<fly_appearance_t>& self,
                                   core::core_t& core, core::scene_3d_t* scene,
                                   const EffectRequest& block, const std::string& motion)
    : from_(vector_of(block.position)), to_(vector_of(block.secondPoint)) {
    const float seconds = std::bit_cast<float>(block.value);
    // The smallest positive normal float keeps the later division by the duration defined.
    const float least = std::numeric_limits<float>::min();
    // A NaN flight time counts as none, as one below the least does.
    duration_ = seconds >= least ? seconds : least;
    const float mean = from_.y == to_.y ? from_.y : (from_.y + to_.y) * 0.5f;
    // block.height is the rise above the ends' mean: from 0 to 10 with a rise of 4, the middle is
    // at 9.
    height_ = parabola_t::through(from_.y, mean + block.height, to_.y);
    scale_ = parabola_t::through(1.0f, kGrowth, 1.0f);
    sprite_ = puppet::make_sprite_figure(scene, "BATTLE\\ITEM", block.scale, motion);
    place(from_, scale_(0.0f));
    ptr_container::push_weak(core.advancers(), std::shared_ptr<advancer::node_t>(self));
    suicider::attach(core.suicide_list(), self);
}

gpu::Vector3 fly_appearance_t::position_at(float t) const {
    // With identical ends the arc is skipped and the sprite stays put, though its scale still
    // changes.
    if (from_.x == to_.x && from_.y == to_.y && from_.z == to_.z) return from_;
    return {from_.x + (to_.x - from_.x) * t, height_(t), from_.z + (to_.z - from_.z) * t};
}

void fly_appearance_t::place(const gpu::Vector3& position, float scale) {
    if (!sprite_.figure) return;
    puppet::implement_t& figure = *sprite_.figure->raw;
    figure.base = position;
    figure.scale_x = scale;
    figure.scale_y = scale;
}

void fly_appearance_t::advance(const advance_info_t& info) {
    // Time that passes while not advancing isn't counted.
    if (!info.advancing) return;
    elapsed_ += info.dt;
    if (elapsed_ < duration_) {
        const float t = duration_ == 0.0 ? 1.0f : static_cast<float>(elapsed_ / duration_);
        place(position_at(t), scale_(t));
        return;
    }
    // Uses the exact end, since a long last step would carry t beyond 1.
    place(to_, scale_(1.0f));
    node_suicide(this);
}

}  // namespace vessik::Interface
