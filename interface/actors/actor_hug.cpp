// Hugs.
#include "interface/actors/actor_hug.h"

#include <cmath>
#include <numbers>

#include "data/rules/config.h"
#include "figure/figure.h"
#include "figure/holder.h"
#include "interface/actors/actor.h"
#include "interface/actors/actor_record_flags.h"

namespace vessik::Interface {
namespace {

// Runs the hugger's figure through approach, hold and return. The constructor reads the hold
// geometry, requests the hug motion and pins the hugger's position. From then on advance() adds up
// the elapsed time and prepare() turns it into a placement; prepare() also makes the timed phase
// changes, so without renders neither approach nor return comes to its end. release() starts the
// return or ends the hug at once, and a finished return is cleaned up by the next advance().
constexpr float kCell = 5.0f;
constexpr float kPi = std::numbers::pi_v<float>;
// The hugger's request for its hug motion.
constexpr std::int32_t kHugPattern = 5;
constexpr std::int32_t kHugPriority = 4;
// A hug at once starts this far into its approach, which has then ended.
constexpr double kAtOnceElapsed = 10.0;
// The hop between the hugger's place and the hold point: 3 world units high
// half-way.
constexpr float kHop = 12.0f;
// The configuration's paces of the approach and the return (seconds), and
// the hugger's second hug setting.
constexpr std::int32_t kApproachSeconds = 231;
constexpr std::int32_t kReturnSeconds = 232;
constexpr std::int32_t kLean = 233;

// The hop term is zero at u 0 and 1, so the path meets both end points exactly; at u 0.25 it adds
// 12 * 0.25 * 0.75 = 2.25 to the height.
gpu::Vector3 lerp_hop(const gpu::Vector3& from, const gpu::Vector3& to, float u) {
    return {from.x + (to.x - from.x) * u, from.y + (to.y - from.y) * u + kHop * u * (1.0f - u),
            from.z + (to.z - from.z) * u};
}

}  // namespace

actor_hug_t::actor_hug_t(const std::shared_ptr<actor_t>& hugged, actor_t& hugger, bool at_once)
    : hugged_(hugged),
      hugger_(hugger),
      elapsed_(at_once ? kAtOnceElapsed : 0.0),
      approach_seconds_(::battle_config().get_real(kApproachSeconds, 0.3)),
      return_seconds_(::battle_config().get_real(kReturnSeconds, 0.3)),
      lean_(::battle_config().get_float(kLean, 0.0f)) {
    const actorinf_t record = hugged->record();
    // The hold geometry is read once here, while the hugged actor's place, size and facing are
    // taken anew by each snapshot.
    distance_ = record.hold_distance();
    height_ = record.hold_height();
    distance2_ = record.hold_distance2();
    height2_ = record.hold_height2();
    tilt_ = record.hold_tilt();
    take_snapshot();
    if (const std::shared_ptr<puppet_t>& figure = hugger.figure_handle()) {
        figure_ = figure;
        hug_request_ = figure->raw->add_passive("HUG", kHugPattern, nullptr, kHugPriority,
                                                /*flag=*/true, /*force=*/false);
        // The approach starts from height 0 whatever the figure's own height; release() takes the
        // whole base as its start instead.
        start_ = {figure->raw->base.x, 0.0f, figure->raw->base.z};
    }
    pin_ = std::make_shared<gpu::Vector3>(hugger.position());
    auto& pins = hugger.position_pins();
    while (!pins.empty() && pins.back().expired()) pins.pop_back();
    // The hug owns the pin and the hugger's list only watches it, so resetting pin_ is what makes
    // this entry expire. Expired entries at the back are dropped first.
    pins.push_back(pin_);
}

void actor_hug_t::take_snapshot() {
    const std::shared_ptr<actor_t> hugged = hugged_.lock();
    if (!hugged) return;
    snapshot_.base = hugged->base_position();
    snapshot_.offset = hugged->centring_offset();
    const actorinf_t record = hugged->record();
    const float multiplier = record.scale();
    if (const puppet_t* figure = hugged->figure()) {
        // Size relative to the record's own scale: a figure at 3.0 whose record says 1.5 gives a
        // shape factor of 2. With no figure the factors stay as they were, 1 at first.
        snapshot_.sx = figure->raw->scale / multiplier;
        snapshot_.sy = figure->raw->scale / multiplier;
    }
    // place() turns the holder of a hugging figure, so for a hugged actor that hugs someone itself
    // the holder's yaw is not its own facing; the actor's yaw is used then.
    const bool own_facing = (record.flags() & kActorFixedFacing) != 0 || hugged->is_hugging();
    const puppet_t* figure = hugged->figure();
    snapshot_.facing = own_facing || figure == nullptr || !figure->raw->holder
                           ? hugged->yaw()
                           : figure->raw->holder->yaw - hugged->yaw_offset();
}

gpu::Vector3 actor_hug_t::hold_point() const {
    // A record without second values (NaN) gets defaults for shape factor 2: the distance grows by
    // the square root of 2, the height doubles.
    const float far2 =
        std::isnan(distance2_) ? distance_ * std::numbers::sqrt2_v<float> : distance2_;
    const float high2 = std::isnan(height2_) ? height_ * 2.0f : height2_;
    // Linear through the values at factors 1 and 2, and beyond them too. With distance 1, no
    // second distance and factor 1.5 this gives 1 + 0.414 * 0.5 = 1.207 cells, about 6.04 world
    // units.
    const float distance =
        snapshot_.sx == 1.0f ? distance_ : distance_ + (far2 - distance_) * (snapshot_.sx - 1.0f);
    const float height =
        snapshot_.sy == 1.0f ? height_ : height_ + (high2 - height_) * (snapshot_.sy - 1.0f);
    // Out from the hugged actor along its facing, past the half of its
    // square the centring offset spans.
    const float reach = distance * kCell + std::fabs(snapshot_.offset.x);
    // Facing 0 points along +z, and a quarter turn along +x.
    return {snapshot_.base.x + snapshot_.offset.x + reach * std::sin(snapshot_.facing),
            snapshot_.base.y + snapshot_.offset.y + height * kCell,
            snapshot_.base.z + snapshot_.offset.z + reach * std::cos(snapshot_.facing)};
}

void actor_hug_t::place(const gpu::Vector3& position, float tilt, bool turn) {
    const std::shared_ptr<puppet_t> figure = figure_.lock();
    if (!figure) return;
    puppet::implement_t& raw = *figure->raw;
    raw.base = position;
    if (turn && raw.holder) {
        // The hugger faces back at the one it holds.
        const float facing = snapshot_.facing;
        // Half a turn, its sign chosen so that a facing within one full turn either way ends up
        // between -pi and pi: pi/2 becomes -pi/2, and -pi/2 becomes pi/2.
        raw.holder->yaw = facing < 0.0f ? facing + kPi : facing - kPi;
    }
    raw.tilt = tilt;
    raw.tilt_pivot = -lean_;
}

void actor_hug_t::prepare(const render::view_record_t*) {
    const float tilt = -tilt_ * kPi / 180.0f;
    switch (phase_) {
        case phase_t::approach:
        case phase_t::hold: {
            // Taken every frame, so the hugger follows a hugged actor that moves, turns or changes
            // size.
            take_snapshot();
            const gpu::Vector3 hold = hold_point();
            gpu::Vector3 position = hold;
            float leaning = tilt;
            if (phase_ == phase_t::approach) {
                float u = 1.0f;
                // With a pace of 0.3 and 0.15 seconds elapsed u is 0.5, half the way and half the
                // tilt. A pace of 0 or less fails the test and gives u 1, so there is no division
                // by zero.
                if (elapsed_ < approach_seconds_)
                    u = static_cast<float>(elapsed_ / approach_seconds_);
                else
                    phase_ = phase_t::hold;
                position = lerp_hop(start_, hold, u);
                leaning = u * tilt;
            }
            place(position, leaning, /*turn=*/true);
            // The pin follows the figure, so whoever reads it sees the place drawn this frame.
            if (pin_) *pin_ = position;
            break;
        }
        case phase_t::back: {
            float u = 1.0f;
            if (elapsed_ < return_seconds_) {
                u = static_cast<float>(elapsed_ / return_seconds_);
            } else {
                // The last step of the return still places the figure below, at u 1 and without
                // tilt; the pin is let go before the hugger's position is read for it.
                phase_ = phase_t::done;
                pin_.reset();
            }
            // The yaw is left alone during the hop back; advance() restores it once the phase is
            // done.
            place(lerp_hop(start_, hugger_.position(), u), (1.0f - u) * tilt, /*turn=*/false);
            break;
        }
        case phase_t::done:
            break;
    }
}

void actor_hug_t::advance(const advance_info_t& info) {
    // Time stands still while the advancer isn't running, but a finished hug is still cleaned up.
    if (info.running) elapsed_ += info.dt;
    if (phase_ != phase_t::done) return;
    if (const std::shared_ptr<puppet_t> figure = figure_.lock()) {
        // The hugger's figure stands at its own place again.
        puppet::implement_t& raw = *figure->raw;
        raw.base = hugger_.position();
        if (raw.holder) raw.holder->yaw = hugger_.yaw();
        // The placement settings are given anew along with place and yaw, as the hug moved the
        // figure by writing to its base directly.
        raw.place_extra = kActorPlaceExtra;
        raw.set_base_height(hugger_.record().base_height());
    }
    finish();
}

void actor_hug_t::release(bool immediate) {
    if (immediate) {
        pin_.reset();
        phase_ = phase_t::done;
        finish();
        return;
    }
    // A second release during the return is ignored, so the hop doesn't start over; an immediate
    // one has been handled above and cuts the return short.
    if (phase_ == phase_t::back || phase_ == phase_t::done) return;
    const std::shared_ptr<puppet_t> figure = figure_.lock();
    if (figure) {
        figure->raw->play("HUG_OFF", kHugPattern, 0.0);
        // The hop back starts where the figure stands now, even part-way through the approach. If
        // the figure is gone, the phases still run on, so the hug comes to its end.
        start_ = figure->raw->base;
    }
    phase_ = phase_t::back;
    elapsed_ = 0.0;
    hug_request_.reset();
}

void actor_hug_t::finish() {
    figure_.reset();
    hug_request_.reset();
    // Kept last: the hugger owns this hug and may let it go in this call, so no member should be
    // used after it.
    hugger_.end_hug(this);
}

}  // namespace vessik::Interface
