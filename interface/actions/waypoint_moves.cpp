// The reciprocation and the dynamic move.
#include "interface/actions/waypoint_moves.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "figure/figure.h"
#include "figure/holder.h"
#include "interface/actors/actor.h"
#include "interface/commands/implement.h"

namespace vessik::Interface {
namespace {

// Steers an actor along a timed path: each advance adds the frame's time to an elapsed total and
// computes the position from that total, not from the last position, so uneven frames do not shift
// the path. One move interpolates between three timed keys; the other follows a curve whose end
// may shift under way and is then refitted from the same start. Both land exactly on their end
// point before calling done().
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

gpu::Vector3 lerp(const gpu::Vector3& from, const gpu::Vector3& to, double t) {
    const auto f = static_cast<float>(t);
    return {from.x + (to.x - from.x) * f, from.y + (to.y - from.y) * f,
            from.z + (to.z - from.z) * f};
}

gpu::Vector3 on_floor(gpu::Vector3 point) {
    point.y = 0.0f;
    return point;
}

bool same(const gpu::Vector3& a, const gpu::Vector3& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

}  // namespace

// Key times are cumulative: t1 = 1, t2 = 0.5 and t3 = 2 give 1, 1.5 and 3.5. The first position
// stays NaN until the first advance that has an actor fills it in.
recipro_t::recipro_t(implement_t& implement, std::uint32_t unit, stratum::point_t cell,
                     stratum::float_point_t waypoint, double t1, double t2, double t3)
    : sustained_actor_command_t(implement, unit, /*attach_to_figure=*/true),
      keys_{{{kNaN, kNaN, kNaN}, t1},
            {on_floor(stratum::grid_point_to_world(waypoint)), t1 + t2},
            {on_floor(stratum::grid_cell_to_world(cell)), t1 + t2 + t3}} {}

void recipro_t::advance(const advance_info_t& info) {
    const std::shared_ptr<actor_t> actor = frame_actor(info);
    if (!actor) return;
    // The start is taken only before the first phase; read again on later frames, it would chase
    // the actor's own movement.
    if (phase_ == 0) keys_[0].position = actor->base_position();
    elapsed_ += info.dt;
    const double t1 = keys_[0].time;
    // A t1 of 0 skips this branch, so the division inside never meets zero.
    if (elapsed_ < t1) {
        phase_ = 1;
        actor->set_position(lerp(keys_[0].position, keys_[1].position, elapsed_ / t1));
    } else if (elapsed_ < keys_[1].time) {
        if (phase_ != 2) actor->set_position(keys_[1].position);
        phase_ = 2;
    } else if (elapsed_ < keys_[2].time) {
        phase_ = 3;
        // With key times 1, 1.5 and 3.5, an elapsed time of 2.5 gives (2.5 - 1.5) / 2, half-way to
        // the cell.
        const double t3 = keys_[2].time - keys_[1].time;
        actor->set_position(
            lerp(keys_[1].position, keys_[2].position, (elapsed_ - keys_[1].time) / t3));
    } else {
        if (phase_ != 4) actor->set_position(keys_[2].position);
        phase_ = 4;
        done();
    }
}

dynamic_t::dynamic_t(implement_t& implement, std::uint32_t unit, std::uint32_t other_unit,
                     const std::string& locater, float height, double duration)
    : sustained_actor_command_t(implement, unit, /*attach_to_figure=*/true),
      duration_(duration),
      height_(height) {
    const std::shared_ptr<actor_t> other = implement.actors().find_actor(other_unit);
    target_actor_ = other;
    if (other && other->figure() != nullptr)
        target_locater_ = other->figure()->raw->make_locater(locater);
}

dynamic_t::~dynamic_t() = default;

gpu::Vector3 dynamic_t::end() const {
    return {target_point_.x + offset_.x, target_point_.y + offset_.y, target_point_.z + offset_.z};
}

void dynamic_t::fit_curve() {
    // Start height 0, end height 2 and height_ 3 give a = -16, b = 18, c = 0: s = 0.5 yields -4 +
    // 9 = 5, three above the end, and s = 1 yields 2.
    const float d = end().y - start_.y;
    a_ = -2.0f * d - 4.0f * height_;
    b_ = 3.0f * d + 4.0f * height_;
    c_ = start_.y;
}

void dynamic_t::on_start(actor_t& actor) {
    start_ = actor.base_position();
    // An empty frame name tracks no frame here: the actor's reference point
    // is its own place, so the offset stays zero.
    if (actor.figure() != nullptr) own_locater_ = actor.figure()->raw->make_locater({});
    if (target_locater_) {
        target_point_ = target_locater_->position();
    } else if (const std::shared_ptr<actor_t> other = target_actor_.lock()) {
        // Without a locater this place is read once; later moves of the other actor are not
        // followed.
        target_point_ = other->base_position();
    } else {
        target_point_ = start_;
    }
    fit_curve();
}

void dynamic_t::advance(const advance_info_t& info) {
    const std::shared_ptr<actor_t> actor = frame_actor(info);
    if (!actor) return;
    bool changed = false;
    if (target_locater_) {
        const gpu::Vector3 point = target_locater_->position();
        if (!same(point, target_point_)) {
            target_point_ = point;
            changed = true;
        }
    }
    if (own_locater_) {
        const gpu::Vector3 own = own_locater_->position();
        const gpu::Vector3& at = actor->base_position();
        const gpu::Vector3 offset{at.x - own.x, at.y - own.y, at.z - own.z};
        if (!same(offset, offset_)) {
            offset_ = offset;
            changed = true;
        }
    }
    // The refit keeps start_ and elapsed_, so the move goes on at the same fraction of its time.
    if (changed) fit_curve();
    elapsed_ += info.dt;
    const gpu::Vector3 to = end();
    // A duration of 0 goes straight to the end, with no division.
    if (elapsed_ < duration_) {
        const auto s = static_cast<float>(std::min(elapsed_ / duration_, 1.0));
        actor->set_position(
            {start_.x + (to.x - start_.x) * s, curve(s), start_.z + (to.z - start_.z) * s});
        return;
    }
    actor->set_position(to);
    done();
}

}  // namespace vessik::Interface
