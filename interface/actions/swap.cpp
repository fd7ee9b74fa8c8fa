// The swing and fade of a character switch.
#include "interface/actions/swap.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <numbers>

#include "figure/figure.h"
#include "interface/actors/actor.h"
#include "interface/commands/implement.h"

namespace vessik::Interface {
namespace {

// Swings a unit's figure along a half circle while a factor pushed on the figure fades it in or
// out. Nothing happens until the watched object is gone; the next advancing frame then looks up
// the actor, pushes the factor and starts the clock. Each frame writes the figure's base directly
// and leaves the actor's position alone. A missing actor or figure does not stop the clock, so the
// command still ends on time.
constexpr float kPi = std::numbers::pi_v<float>;
// The swing's circle: centred this many cells up the grid from the point.
constexpr float kSwingRadius = 0.2f;

}  // namespace

swap_t::swap_t(implement_t& implement, std::uint32_t unit, bool fade_in,
               stratum::float_point_t point, std::weak_ptr<const void> waited, double duration)
    : sustained_command_t(implement),
      waited_(std::move(waited)),
      unit_(unit),
      radius_(kSwingRadius),
      point_(point),
      centre_{point.x, point.y - kSwingRadius},
      duration_(std::max(duration, DBL_MIN)),
      fade_from_(fade_in ? 0.0 : 1.0),
      fade_to_(fade_in ? 1.0 : 0.0) {
    // The angle of the point seen from the centre, in [-π, π).
    const float a = stratum::wrap_positive(
                        std::atan2(point_.y - centre_.y, point_.x - centre_.x) + kPi, 2 * kPi) -
                    kPi;
    // The point lies straight down the grid from the centre, so a is π/2. Fading in runs from
    // 3π/2, 0.4 cells up the grid, to π/2; fading out runs from π/2 to -π/2. Both angles fall, so
    // the two figures pass on opposite sides of the centre.
    angle_from_ = fade_in ? a + kPi : a;
    angle_to_ = fade_in ? a : a - kPi;
}

void swap_t::place_figure(stratum::float_point_t at) {
    const std::shared_ptr<actor_t> actor = actor_.lock();
    if (!actor || actor->figure() == nullptr) return;
    puppet::implement_t& figure = *actor->figure()->raw;
    const gpu::Vector3 world = stratum::grid_point_to_world(at);
    // The centring offset is added because this bypasses the actor's own placement.
    figure.base = {world.x + actor->centring_offset().x, figure.base.y,
                   world.z + actor->centring_offset().z};
}

void swap_t::advance(const advance_info_t& info) {
    if (!info.advancing || finished()) return;
    // Time does not run while the swing waits.
    if (!waited_.expired()) return;
    if (first_frame_) {
        first_frame_ = false;
        const std::shared_ptr<actor_t> actor = implement().actors().find_actor(unit_);
        actor_ = actor;
        if (actor && actor->figure() != nullptr) {
            fade_handle_ = actor->figure()->raw->push_factor(fade_from_);
        }
    }
    elapsed_ += info.dt;
    if (elapsed_ < duration_) {
        const double t = elapsed_ / duration_;
        if (fade_handle_ && fade_from_ != fade_to_)
            *fade_handle_ = fade_from_ + (fade_to_ - fade_from_) * t;
        const float angle = angle_from_ + (angle_to_ - angle_from_) * static_cast<float>(t);
        place_figure(
            {centre_.x + radius_ * std::cos(angle), centre_.y + radius_ * std::sin(angle)});
        return;
    }
    // The last blended value falls short of the end, so the exact factor is set here. A leaving
    // figure is also put back on its point, by then with factor 0.
    if (fade_handle_) *fade_handle_ = fade_to_;
    place_figure(point_);
    done();
}

}  // namespace vessik::Interface
