// The launch, the falls and the toss.
#include "interface/actions/vertical_moves.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "figure/figure.h"
#include "interface/actors/actor.h"

namespace vessik::Interface {
namespace {

// Changes only an actor's height, frame by frame, through at_height, which keeps the current x and
// z. The launch and the toss compute the height from elapsed time alone, so they ignore the height
// the actor had before. The falls instead read the actor's height each frame and step down from
// it. Each move places the actor before calling done().
constexpr float kLaunchTop = 60.0f;
constexpr double kLaunchDuration = 0.1549193338482967;  // √0.024
constexpr double kGravity = 9.80665;
constexpr double kFallSteps = 120.0;  // per second of scaled time
constexpr float kDropFloor = -52.5f;

// The actor's place with its height replaced.
gpu::Vector3 at_height(const actor_t& actor, float height) {
    gpu::Vector3 position = actor.base_position();
    position.y = height;
    return position;
}

}  // namespace

launch_t::launch_t(implement_t& implement, std::uint32_t unit, double speed)
    : sustained_actor_command_t(implement, unit, /*attach_to_figure=*/true), speed_(speed) {}

void launch_t::advance(const advance_info_t& info) {
    const std::shared_ptr<actor_t> actor = frame_actor(info);
    if (!actor) return;
    elapsed_ += speed_ * info.dt;
    // Capping at 1 makes the last frame land exactly on 60, however long that frame is.
    const double p = std::min(elapsed_ / kLaunchDuration, 1.0);
    actor->set_position(at_height(*actor, static_cast<float>(kLaunchTop * p)));
    if (elapsed_ >= kLaunchDuration) done();
}

void fall_t::advance(const advance_info_t& info) {
    const std::shared_ptr<actor_t> actor = frame_actor(info);
    if (!actor) return;
    const double step = speed_ / kFallSteps;
    // Both the step and the added time scale with speed_, so the step rate stays 120 per real
    // second; speed_ changes how much velocity each step gains. What is left after the loop
    // carries over to the next frame.
    accumulated_ += speed_ * info.dt;
    float y = actor->base_position().y;
    bool landed = false;
    while (accumulated_ >= step) {
        accumulated_ -= step;
        velocity_ += step * kGravity;
        // At speed 1 each step adds about 0.082 to the velocity, so the first two steps drop the
        // height by 0.082 and 0.163.
        y = static_cast<float>(y - velocity_);
        if (y <= floor_) {
            y = floor_;
            landed = true;
            break;
        }
    }
    actor->set_position(at_height(*actor, y));
    on_height(*actor, y);
    if (landed) done();
}

subside_t::subside_t(implement_t& implement, std::uint32_t unit, double speed)
    : fall_t(implement, unit, /*attach_to_figure=*/false, /*floor=*/0.0f, speed) {}

drop_t::drop_t(implement_t& implement, std::uint32_t unit, double speed)
    : fall_t(implement, unit, /*attach_to_figure=*/false, kDropFloor, speed) {}

void drop_t::on_height(actor_t& actor, float height) {
    // The handle doubles as the mark that the request was already made, so later frames below 0 do
    // not push another.
    if (height > 0.0f || level_handle_ || actor.figure() == nullptr) return;
    puppet::implement_t& figure = *actor.figure()->raw;
    figure.level_cut = std::numeric_limits<float>::quiet_NaN();
    level_handle_ = std::make_shared<float>(0.0f);
    figure.push_level(level_handle_);
}

void drop_t::on_end(actor_t*) {
    level_handle_.reset();
}

toss_t::toss_t(implement_t& implement, std::uint32_t unit, float height, double duration,
               double fraction)
    : sustained_actor_command_t(implement, unit, /*attach_to_figure=*/true),
      duration_(duration),
      fraction_(fraction),
      height_(height) {}

void toss_t::advance(const advance_info_t& info) {
    const std::shared_ptr<actor_t> actor = frame_actor(info);
    if (!actor) return;
    elapsed_ += info.dt;
    // A duration of 0 or less goes straight to the arc's end and finishes in the same frame. With
    // height 10 and fraction 0.5 that end is s = 0.5, height 10.
    const double t = duration_ > 0.0 ? std::min(elapsed_ / duration_, 1.0) : 1.0;
    const double s = fraction_ * t;
    actor->set_position(at_height(*actor, static_cast<float>(4.0 * height_ * s * (1.0 - s))));
    if (elapsed_ >= duration_) done();
}

}  // namespace vessik::Interface
