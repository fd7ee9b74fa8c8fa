// The actor's fader.
#include "interface/actors/actor_fader.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "figure/figure.h"
#include "interface/actors/actor.h"

namespace vessik::Interface {
namespace {

// Paces without a duration of their own: with no request in front (or one of
// negative priority), and otherwise.
constexpr double kIdleSeconds = 0.25;
constexpr double kBusySeconds = 0.15;

bool asks_at_once(const fade_mode_t& mode) {
    if (const bool* flag = std::get_if<bool>(&mode)) return *flag;
    if (const double* seconds = std::get_if<double>(&mode))
        return !(*seconds > 0.0);  // 0 or less, or NaN
    return false;
}

// Null when the mode carries no seconds, which sends duration() on to its next choice.
const double* seconds_of(const fade_mode_t& mode) {
    return std::get_if<double>(&mode);
}

// Moves `value` towards `target` by `step` without passing it.
double approach(double value, double target, double step) {
    return value < target ? std::min(target, value + step) : std::max(target, value - step);
}

}  // namespace

// The factor starts at 1.0, so making the fader changes nothing on screen. Without a figure it
// stays empty and step() does nothing.
actor_fader_t::actor_fader_t(actor_t& actor) : actor_(actor) {
    if (puppet_t* figure = actor.figure()) factor_ = figure->raw->push_factor(1.0);
}

void actor_fader_t::push(fade_request_t request) {
    // NaN is caught apart because std::clamp would let it through.
    request.alpha = std::isnan(request.alpha) ? 0.0 : std::clamp(request.alpha, 0.0, 1.0);
    const bool now = asks_at_once(request.mode);
    queue_.push_front(std::move(request));
    // Lower priority values come first, and as the sort is stable the new request, put in at the
    // front, stays ahead of older ones of equal priority.
    std::stable_sort(
        queue_.begin(), queue_.end(),
        [](const fade_request_t& a, const fade_request_t& b) { return a.priority < b.priority; });
    while (!queue_.empty() && queue_.back().owner.expired()) queue_.pop_back();
    // The least step there is, so that the change shows in this frame.
    if (now) step(std::numeric_limits<double>::epsilon());
}

void actor_fader_t::drop_expired_front() {
    while (!queue_.empty() && queue_.front().owner.expired()) queue_.pop_front();
}

bool actor_fader_t::holds() {
    drop_expired_front();
    return !queue_.empty() && queue_.front().hold;
}

// The fader's own mode counts too: once it asks for a jump, a front request with a positive
// duration jumps as well.
bool actor_fader_t::at_once() const {
    return (!queue_.empty() && asks_at_once(queue_.front().mode)) || asks_at_once(own_mode_);
}

double actor_fader_t::duration() const {
    if (!queue_.empty())
        if (const double* seconds = seconds_of(queue_.front().mode)) return *seconds;
    // step() asks at_once() first, so the seconds it divides by are above zero here.
    if (const double* seconds = seconds_of(own_mode_)) return *seconds;
    return queue_.empty() || queue_.front().priority < 0 ? kIdleSeconds : kBusySeconds;
}

void actor_fader_t::step(double dt) {
    if (!factor_) return;
    drop_expired_front();
    double& factor = *factor_;
    if (!queue_.empty() && queue_.front().hold) {
        const double target = queue_.front().alpha;
        // The duration is that of the whole range from 0 to 1: with 0.15 seconds, a dt of 0.03
        // moves the factor by 0.2.
        if (factor != target)
            factor = at_once() ? target : approach(factor, target, dt / duration());
    } else if (factor < 1.0) {
        factor = at_once() ? 1.0 : std::min(1.0, factor + dt / duration());
        if (queue_.empty()) return;
    } else if (queue_.empty()) {
        factor_.reset();
        // The actor may drop its last handle to this fader here, so no member is touched
        // afterwards.
        actor_.release_fader(this);
        return;
    }
    // Taken after the move, the setting counts from the next step on and outlives its request, so
    // it can still pace the return to full alpha.
    if (!queue_.empty()) own_mode_ = queue_.front().setting;
}

}  // namespace vessik::Interface
