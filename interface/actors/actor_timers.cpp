// Timed alpha and scale changes of an actor, and the scale multipliers its
// figure takes.
#include "interface/actors/actor.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "figure/figure.h"

namespace vessik::Interface {

// A timed alpha: fades in to its target, holds, and fades back out, then
// lets its factor go.
class actor_t::alpha_timer_t final : public advancer::node_t {
public:
    // The hold ends `fade_out` before `total`: with total 10, fade_in 2 and fade_out 4, the factor
    // reaches its target at 2, holds until 6 and is back at 1 by 10.
    alpha_timer_t(actor_t& actor, std::shared_ptr<double> factor, double to, double total,
                  double fade_in, double fade_out)
        : actor_(actor),
          factor_(std::move(factor)),
          to_(to),
          total_(total),
          fade_in_(fade_in),
          hold_end_(total - fade_out) {}

    void advance(const advance_info_t& info) override {
        // The negated test also turns away a NaN step, which would otherwise stay in `elapsed_`
        // for good.
        if (!(info.dt > 0.0)) return;
        if (elapsed_ < fade_in_) {
            // Time is added before the factor is computed, so a step can run past `fade_in_` and
            // needs the clamp. With a target of 0.25 and a fade-in of 2, an elapsed time of 1
            // gives 1 - 0.75 x 1 / 2 = 0.625.
            elapsed_ += info.dt;
            *factor_ = clamped(kFrom + (to_ - kFrom) * elapsed_ / fade_in_, kFrom, to_);
        } else if (elapsed_ < hold_end_) {
            elapsed_ += info.dt;
            *factor_ = to_;
        } else if (elapsed_ < total_) {
            elapsed_ += info.dt;
            *factor_ = clamped(to_ + (1.0 - to_) * (elapsed_ - hold_end_) / (total_ - hold_end_),
                               to_, 1.0);
        } else {
            factor_.reset();
            actor_.end_timer(this);
        }
    }

private:
    static constexpr double kFrom = 1.0;
    // std::clamp needs its bounds in order, and the target may lie on either side of 1.
    static double clamped(double value, double a, double b) {
        return std::clamp(value, std::min(a, b), std::max(a, b));
    }

    actor_t& actor_;
    std::shared_ptr<double> factor_;
    double to_;
    double total_;
    double fade_in_;
    double hold_end_;
    double elapsed_ = 0.0;
};

// A timed scale: moves the actor's animated scale to its target.
class actor_t::scaler_t final : public advancer::node_t {
public:
    scaler_t(actor_t& actor, float from, float to, double duration)
        : actor_(actor), from_(from), to_(to), duration_(duration) {}

    void advance(const advance_info_t& info) override {
        elapsed_ += info.dt;
        // The target is taken as it is once time is up, so no rounding is left over, and a zero
        // duration jumps there without a division.
        const float scale = elapsed_ < duration_
                                ? from_ + (to_ - from_) * static_cast<float>(elapsed_ / duration_)
                                : to_;
        if (scale != actor_.animated_scale_) {
            actor_.animated_scale_ = scale;
            actor_.apply_scale();
        }
        if (!(elapsed_ < duration_)) actor_.end_timer(this);
    }

private:
    actor_t& actor_;
    float from_;
    float to_;
    double duration_;
    double elapsed_ = 0.0;
};

// `timers_` keeps the timer until end_timer drops it. Without an advancer list the timer is
// discarded and never steps.
void actor_t::run_timer(std::shared_ptr<advancer::node_t> timer) {
    if (advancers_ == nullptr) return;
    timers_.push_back(ptr_container::push_weak(*advancers_, std::move(timer)));
}

void actor_t::end_timer(const advancer::node_t* timer) {
    // The advancer walk holds the timer for the rest of its call.
    std::erase_if(timers_, [timer](const auto& running) { return running.get() == timer; });
}

void actor_t::time_alpha(double to, double total, double fade_in, double fade_out) {
    if (!figure_) return;
    // The factor starts at 1, so nothing changes before the first step. Each call pushes a factor
    // of its own, so timers that overlap do not write over each other.
    run_timer(std::make_shared<alpha_timer_t>(*this, figure_->raw->push_factor(1.0), to, total,
                                              fade_in, fade_out));
}

void actor_t::scale(float to, double duration) {
    // From the scale apply_scale last gave the figure.
    const float from = figure_ ? figure_->raw->scale_x : 1.0f;
    run_timer(std::make_shared<scaler_t>(*this, from, to, duration));
}

// Only a weak reference is kept: the caller must hold the factor for as long as it should count,
// and it takes effect at the next apply_scale.
void actor_t::push_scale(const std::shared_ptr<float>& factor) {
    if (factor) scale_multipliers_.push_back(factor);
}

std::shared_ptr<float> actor_t::push_scale(float value) {
    auto factor = std::make_shared<float>(value);
    scale_multipliers_.push_back(factor);
    // A factor of 1 leaves the product as it was, so the figure needs no update.
    if (value != 1.0f) apply_scale();
    return factor;
}

// The figure's scale is the animated scale times every live multiplier: 2.0 with factors 0.5 and
// 1.5 gives 1.5. Expired factors are dropped even when there is no figure.
void actor_t::apply_scale() {
    float scale = animated_scale_;
    std::erase_if(scale_multipliers_, [](const auto& factor) { return factor.expired(); });
    for (const auto& factor : scale_multipliers_)
        if (const auto live = factor.lock()) scale *= *live;
    if (!figure_) return;
    figure_->raw->scale_x = scale;
    figure_->raw->scale_y = scale;
}

}  // namespace vessik::Interface
