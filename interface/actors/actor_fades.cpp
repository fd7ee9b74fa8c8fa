// The fade effect of an actor: a factor on its figure that a fade moves to 0
// (hide) or back to 1 (show) at 2 per second, or that is set or dropped at
// once. Only actors made with the fades flag (floor objects that can hide)
// are hidden.
#include <memory>
#include <utility>

#include "figure/figure.h"
#include "interface/actors/actor.h"

namespace vessik::Interface {
namespace {

constexpr double kFadeRate = 2.0;

}  // namespace

// Moves a shared value to 1 (a fade-in) or 0 (a fade-out) at a rate per
// second, then lets it go and leaves the actor.
class actor_t::fade_t final : public advancer::node_t {
public:
    fade_t(actor_t& actor, std::shared_ptr<double> value, double rate)
        : actor_(actor), value_(std::move(value)), rate_(rate) {}

    void advance(const advance_info_t& info) override {
        if (value_) {
            double& value = *value_;
            value += info.dt * rate_;
            if (rate_ > 0.0 ? value < 1.0 : value > 0.0) return;
            value = rate_ > 0.0 ? 1.0 : 0.0;
        }
        stop();
    }
    // Lets the value go and leaves the actor.
    void stop() {
        value_.reset();
        actor_.end_fade(this);
    }
    const std::shared_ptr<double>& value() const { return value_; }

private:
    actor_t& actor_;
    std::shared_ptr<double> value_;
    double rate_;
};

void actor_t::fade_effect(bool show, bool at_once) {
    if (!show) {
        if (!fades_ || !figure_) return;
        if (at_once) {
            fade_factor_ = figure_->raw->push_factor(0.0);
            return;
        }
        std::shared_ptr<double> factor = std::move(fade_factor_);
        if (!factor) factor = figure_->raw->push_factor(1.0);
        stop_fade();
        fade_factor_ = factor;
        start_fade(std::move(factor), -kFadeRate);
        return;
    }
    if (!fade_factor_) return;
    if (at_once) {
        // A running fade-out keeps the factor until it reaches 0.
        fade_factor_.reset();
        return;
    }
    stop_fade();
    start_fade(std::move(fade_factor_), kFadeRate);
}

void actor_t::start_fade(std::shared_ptr<double> value, double rate) {
    if (advancers_ == nullptr) return;
    fade_ = ptr_container::push_weak(*advancers_,
                                     std::make_shared<fade_t>(*this, std::move(value), rate));
}

void actor_t::stop_fade() {
    if (const std::shared_ptr<fade_t> running = fade_) running->stop();
}

void actor_t::end_fade(const fade_t* fade) {
    // The advancer walk holds the fade for the rest of its call.
    if (fade_.get() == fade) fade_.reset();
}

}  // namespace vessik::Interface
