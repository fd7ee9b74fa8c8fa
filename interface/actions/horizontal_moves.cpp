// The fly and the run.
#include "interface/actions/horizontal_moves.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/keep_alive.h"
#include "core/scene_core.h"
#include "figure/figure.h"
#include "interface/actors/actor.h"
#include "interface/actors/actor_motion.h"
#include "interface/commands/implement.h"

namespace vessik::Interface {
namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();
// The most carried time a glide takes at its start.
constexpr double kMostCarried = 1.0 / 30.0;
// The booster is asked for the rest of the glide and this much more.
constexpr double kBoostMargin = 0.2;
// A glide asks for the booster this long before its end, at the latest
// half-way.
constexpr double kBoostLead = 0.1;
// The run's motion outlasts the run by this long.
constexpr double kRunMotionGrace = 0.1;
constexpr std::uint32_t kRunMotion = 110;

// (to - from) × p + from in double, or `from` exactly when both are equal.
float lerp_exact(float from, float to, double p) {
    if (from == to) return from;
    return static_cast<float>((static_cast<double>(to) - from) * p + from);
}

}  // namespace

horizontal_move_t::horizontal_move_t(implement_t& implement, std::uint32_t unit,
                                     stratum::point_t cell, double duration, double exponent)
    : sustained_actor_command_t(implement, unit, /*attach_to_figure=*/true),
      target_cell_(cell),
      target_(stratum::grid_cell_to_world(cell)),
      boost_at_(std::abs(duration) * 0.5),
      duration_(duration),
      exponent_(exponent) {
    target_.y = 0.0f;
}

void horizontal_move_t::on_start(actor_t& actor) {
    token_ = std::make_shared<int>(0);
    actor.add_movement_token(token_);
    if (actor.target_cell != target_cell_) actor.target_cell = target_cell_;
    start_ = actor.base_position();
    if (duration_ < 0.0) {
        const double dx = static_cast<double>(target_.x) - start_.x;
        const double dz = static_cast<double>(target_.z) - start_.z;
        duration_ = -duration_ * (std::sqrt(dx * dx + dz * dz) / kCellWorld);
    }
    boost_at_ = std::min(std::max(duration_ - kBoostLead, duration_ * 0.5),
                         std::nextafter(duration_, -kInfinity));
    if (actor.carry_time > 0.0) {
        const double carried = std::exchange(actor.carry_time, 0.0);
        step(actor, std::min(kMostCarried, carried));
        if (core::core_t* core = implement().core()) core->redo = true;
    }
}

void horizontal_move_t::on_end(actor_t*) {
    token_.reset();
}

void horizontal_move_t::advance(const advance_info_t& info) {
    if (const std::shared_ptr<actor_t> actor = frame_actor(info)) step(*actor, info.dt);
}

void horizontal_move_t::step(actor_t& actor, double dt) {
    if (finished()) return;
    elapsed_ += dt;
    const double overshoot = elapsed_ - duration_;
    // A glide of no duration is at its end at once.
    const double t = duration_ > 0.0 ? std::min(elapsed_ / duration_, 1.0) : 1.0;
    const double p = std::pow(t, exponent_);
    actor.set_position({lerp_exact(start_.x, target_.x, p), actor.base_position().y,
                        lerp_exact(start_.z, target_.z, p)});
    if (elapsed_ >= boost_at_) {
        if (core::core_t* core = implement().core())
            core->boost_advance(std::max(0.0, duration_ - elapsed_) + kBoostMargin);
        boost_at_ = kInfinity;
    }
    if (overshoot >= 0.0) {
        actor.carry_time = std::max(actor.carry_time, overshoot);
        done();
    }
}

fly_t::fly_t(implement_t& implement, std::uint32_t unit, stratum::point_t cell, double duration)
    : horizontal_move_t(implement, unit, cell, std::max(0.0, duration), /*exponent=*/1.0) {}

run_t::run_t(implement_t& implement, std::uint32_t unit, stratum::point_t cell,
             double seconds_per_cell)
    : horizontal_move_t(implement, unit, cell, -std::max(0.0, seconds_per_cell),
                        /*exponent=*/1.0) {}

void run_t::on_start(actor_t& actor) {
    horizontal_move_t::on_start(actor);
    if (actor.figure() == nullptr || finished()) return;
    // The figure has no timed transitions, so the run always requests its
    // motion (the record's quick-transition flag has nothing to act on).
    const actor_motion_t& motion = actor_motion(kRunMotion);
    motion_handle_ = actor.figure()->raw->add_passive(motion.name, motion.mode, nullptr,
                                                      static_cast<std::int32_t>(kRunMotion),
                                                      /*flag=*/false, /*force=*/false);
}

void run_t::on_end(actor_t* actor) {
    if (motion_handle_) {
        if (core::core_t* core = implement().core())
            general::make_unsell(*core, kRunMotionGrace, {std::move(motion_handle_)});
        motion_handle_.reset();
    }
    horizontal_move_t::on_end(actor);
}

}  // namespace vessik::Interface
