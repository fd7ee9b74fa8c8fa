// The step back, the step and move2.
#include "interface/actions/steps.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>
#include <numbers>
#include <utility>

#include "effect/engine/effect_list.h"
#include "effect/fire/fire_and_smoke.h"
#include "interface/actions/warp.h"
#include "interface/actors/actor.h"

namespace vessik::Interface {
namespace {

// Moves an actor along timed paths: a hop to a cell, a lunge out and back, and a slide with smoke
// or a hop. The constructors turn grid cells and points into world positions at height 0 and
// settle odd times and heights. The first advance that finds the actor records where it stands, so
// the path begins at its place then, not when the command was built. Later frames blend between
// the ends and add a parabola to the height. The final frame sets the exact end position before
// done(), so no rounding or frame length shows in the result.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kHalfPi = std::numbers::pi_v<float> / 2;
// A step's times and hold below this (or NaN) become it.
constexpr double kLeastTime = DBL_MIN;
constexpr double kDefaultBackTime = 0.1;
constexpr float kBackHeightShare = 0.75f;
constexpr double kSmokeInterval = 0.025;
constexpr float kSmokeStrength = 6.0f;

// The hop through (0, 0), (0.5, h) and (1, 0).
double hop(double h, double s) {
    // The factor 4 makes the peak equal h: at s = 0.5 the product s × (1 - s) is 0.25. At both
    // ends the result is 0, so adding it never moves the end points.
    return 4.0 * h * s * (1.0 - s);
}

// from + (to - from) × t on each axis, in float.
gpu::Vector3 between(const gpu::Vector3& from, const gpu::Vector3& to, double t) {
    const auto f = static_cast<float>(t);
    return {from.x + (to.x - from.x) * f, from.y + (to.y - from.y) * f,
            from.z + (to.z - from.z) * f};
}

gpu::Vector3 on_floor(const gpu::Vector3& world) {
    return {world.x, 0.0f, world.z};
}

double least_time(double t) {
    // NaN needs its own test because every comparison with it is false. The result is always above
    // 0, so step_t can divide by its durations.
    return std::isnan(t) || t < kLeastTime ? kLeastTime : t;
}

// Two smoke puffs of `strength` in the effects' held update group, as the
// presentation's other effects.
void spawn_smoke(const gpu::Vector3& position, float strength) {
    // The old hold value is put back afterwards, so a caller that already held the group keeps its
    // state.
    const std::uint8_t held = std::exchange(g_effectHold, std::uint8_t{1});
    const float point[3] = {position.x, position.y, position.z};
    SpawnSmokePuffsDefault(point, strength);
    g_effectHold = held;
}

}  // namespace

// The quarter turn added to atan2 makes (0, -1) yaw 0: -π/2 + π/2. The result is not wrapped:
// direction 6 gives 3π/2 and direction 7 gives -π/4.
float direction_yaw(std::int32_t direction) {
    static constexpr int kSteps[8][2] = {{0, -1}, {1, -1}, {1, 0},  {1, 1},
                                         {0, 1},  {-1, 1}, {-1, 0}, {-1, -1}};
    if (direction < 0 || direction > 7) return kNaN;
    return std::atan2(static_cast<float>(kSteps[direction][1]),
                      static_cast<float>(kSteps[direction][0])) +
           kHalfPi;
}

stepback_t::stepback_t(implement_t& implement, std::uint32_t unit, stratum::point_t cell,
                       std::int32_t direction, float hop, double duration)
    : sustained_actor_command_t(implement, unit, /*attach_to_figure=*/true),
      start_{kNaN, kNaN, kNaN},
      target_(on_floor(stratum::grid_cell_to_world(cell))),
      final_yaw_(direction_yaw(direction)),
      hop_(hop),
      duration_(duration) {}

void stepback_t::advance(const advance_info_t& info) {
    const std::shared_ptr<actor_t> actor = frame_actor(info);
    if (!actor) return;
    // A NaN x marks that no frame has run yet; base_position() overwrites it once.
    if (std::isnan(start_.x)) {
        start_ = actor->base_position();
        // Faces away from where it goes.
        const bool in_place = start_.x == target_.x && start_.z == target_.z;
        actor->set_yaw(in_place ? kNaN
                                : std::atan2(target_.z - start_.z, start_.x - target_.x) + kHalfPi);
    }
    elapsed_ += info.dt;
    // A duration of 0 fails this test in the first frame, so the division below is never reached
    // with it and the actor goes straight to the target.
    if (elapsed_ < duration_) {
        const double t = elapsed_ / duration_;
        gpu::Vector3 position = between(start_, target_, t);
        // The hop comes on top of the blended height, so a start above the floor sinks to 0 while
        // the arc is added.
        position.y += static_cast<float>(hop(hop_, t));
        actor->set_position(position);
        return;
    }
    actor->set_position(target_);
    actor->set_yaw(final_yaw_);
    done();
}

// A NaN out time becomes the least time, but a NaN back time becomes 0.1 s. A NaN back height
// takes 0.75 of the settled out height, so heights of 40 and NaN give 40 and 30. height_back_
// reads height_out_, which must therefore stay declared before it in the class.
step_t::step_t(implement_t& implement, std::uint32_t unit, const step_args_t& args)
    : sustained_actor_command_t(implement, unit, /*attach_to_figure=*/true),
      warp_(args.warp),
      has_home_(args.has_home),
      home_(args.home),
      home_direction_(args.home_direction),
      start_{kNaN, kNaN, kNaN},
      out_duration_(least_time(args.times[0])),
      back_duration_(std::isnan(args.times[1]) ? kDefaultBackTime : least_time(args.times[1])),
      hold_(least_time(args.hold)),
      height_out_(std::isnan(args.heights[0]) || args.heights[0] < 0.0f ? 0.0f : args.heights[0]),
      height_back_(std::isnan(args.heights[1]) ? kBackHeightShare * height_out_
                   : args.heights[1] < 0.0f    ? 0.0f
                                               : args.heights[1]) {
    stratum::float_point_t point = args.target;
    if (!args.has_target) {
        // Undoes the quarter turn of direction_yaw: yaw 0 with distance 2 gives the angle -π/2 and
        // the point (centre.x, centre.y - 2).
        const float angle = args.yaw - kHalfPi;
        point = {args.centre.x + args.distance * std::cos(angle),
                 args.centre.y + args.distance * std::sin(angle)};
    }
    target_ = on_floor(stratum::grid_point_to_world(point));
    return_point_ = on_floor(stratum::grid_point_to_world(args.centre));
}

void step_t::on_start(actor_t& actor) {
    // The executor may be null, for instance when the warp belongs to another unit; the step then
    // runs its path without one.
    if (warp_) executor_ = warp_->get_executor(implement(), actor);
}

void step_t::advance(const advance_info_t& info) {
    const std::shared_ptr<actor_t> actor = frame_actor(info);
    if (!actor) return;
    if (std::isnan(start_.x)) {
        start_ = actor->base_position();
        // The lunge ends at half the starting height, as return_point_.y is 0: a start at height 2
        // gives a target at height 1.
        target_.y = start_.y + (return_point_.y - start_.y) * 0.5f;
        if (has_home_) return_point_ = on_floor(stratum::grid_cell_to_world(home_));
    }
    // The hold runs from the first frame and includes the way out: a hold of 0.3 s with an out
    // time of 0.1 s leaves about 0.2 s of waiting at the target.
    hold_ -= info.dt;
    if (hold_ > 0.0) {
        // Out, then waiting at the target.
        if (out_elapsed_ < out_duration_) {
            out_elapsed_ += info.dt;
            if (out_elapsed_ < out_duration_) {
                // The square root makes the lunge quick at first: after a quarter of the time f is
                // 0.5, halfway along and at the top of the hop.
                const double f = std::sqrt(out_elapsed_ / out_duration_);
                gpu::Vector3 position = between(start_, target_, f);
                position.y += static_cast<float>(hop(height_out_, f));
                actor->set_position(position);
            } else {
                actor->set_position(target_);
            }
        }
        return;
    }
    back_elapsed_ += info.dt;
    if (back_elapsed_ < back_duration_) {
        const double s = back_elapsed_ / back_duration_;
        // This expands to 3s² - 2s³, slow at both ends: s = 0.25 gives 0.15625. The hop below
        // takes the plain s, so its top still comes at half the time.
        const double eased = s * (1.0 - (1.0 - s) * (1.0 - s)) + s * s * (1.0 - s);
        gpu::Vector3 position = between(target_, return_point_, eased);
        position.y += static_cast<float>(hop(height_back_, s));
        actor->set_position(position);
        return;
    }
    actor->set_position(return_point_);
    // Without a home, or with a home direction of -1, the actor keeps the yaw it has.
    if (has_home_ && home_direction_ != -1) actor->set_yaw(direction_yaw(home_direction_));
    done();
}

move2_t::move2_t(implement_t& implement, std::uint32_t unit, stratum::point_t cell,
                 std::int32_t direction, double duration, bool smoke, float hop)
    : sustained_actor_command_t(implement, unit, /*attach_to_figure=*/true),
      start_{kNaN, kNaN, kNaN},
      target_(on_floor(stratum::grid_cell_to_world(cell))),
      duration_(duration),
      hop_(hop),
      has_hop_(hop > 0.0f),
      smoke_(smoke),
      smoke_accumulated_(kSmokeInterval),
      direction_(direction) {}

void move2_t::advance(const advance_info_t& info) {
    const std::shared_ptr<actor_t> actor = frame_actor(info);
    if (!actor) return;
    if (std::isnan(start_.x)) {
        start_ = actor->base_position();
        // With a hop, smoke appears only at take-off and landing; without one, the branch below
        // leaves a trail instead.
        if (smoke_ && has_hop_) spawn_smoke(start_, kSmokeStrength);
    }
    elapsed_ += info.dt;
    if (elapsed_ < duration_) {
        // t is kept from going below 0, where the square root in the smoke strength would give
        // NaN.
        const double t = duration_ == 0.0 ? 1.0 : std::max(0.0, elapsed_ / duration_);
        gpu::Vector3 position = between(start_, target_, t);
        if (has_hop_) {
            position.y += static_cast<float>(hop(hop_, t));
        } else if (smoke_) {
            smoke_accumulated_ += info.dt;
            // One interval is taken off per frame, so a frame spawns smoke at most once and the
            // surplus carries over. With frames of 0.01 s the store reads 0.035 (smoke), 0.02
            // (none), then 0.03 (smoke).
            if (smoke_accumulated_ > kSmokeInterval) {
                smoke_accumulated_ -= kSmokeInterval;
                // The trail thins as the move goes on: strength 6 at the start, 3.5 at t = 0.25
                // and close to 1 at the end.
                spawn_smoke(position, kSmokeStrength - 5.0f * static_cast<float>(std::sqrt(t)));
            }
        }
        actor->set_position(position);
        return;
    }
    if (smoke_ && has_hop_) spawn_smoke(target_, kSmokeStrength);
    actor->set_position(target_);
    if (direction_ != -1) actor->set_yaw(direction_yaw(direction_));
    done();
}

}  // namespace vessik::Interface
