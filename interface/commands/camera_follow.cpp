// Camera following.
#include "interface/commands/camera_follow.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "graphics/sprites/scene_3d_layer.h"
#include "interface/actors/actor_registry.h"

namespace vessik::Interface {
namespace {

// Closer than this the camera counts as on the actor.
constexpr float kArrived = 0.001f;
// From this distance on the camera eases at its default pace; closer it
// eases faster, down to a quarter of the default smoothing.
constexpr float kGlideDistance = 5.0f;
constexpr float kLeastGlide = 0.25f;
constexpr float kLeadDistance = 2.5f;

std::array<float, 3> look_at_point(core::scene_3d_t& scene) {
    const auto& camera = scene.scene().working.camera;
    return {camera[0], camera[1], camera[2]};
}

float distance(const gpu::Vector3& a, const std::array<float, 3>& b) {
    const float dx = a.x - b[0], dy = a.y - b[1], dz = a.z - b[2];
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// Exact comparison, with no tolerance: the smallest change of position counts as a move.
bool same(const gpu::Vector3& a, const gpu::Vector3& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

}  // namespace

camera_follow_t::camera_follow_t(actor_registry_t& actors, core::scene_3d_t* scene)
    : actors_(actors), scene_(scene) {
    priority = kCameraFollowOrder;
}

// Measures from the look-at point to the actor's own position, without the lead. With no scene the
// state stays as it was.
void camera_follow_t::decide_state(const actor_t& actor) {
    if (scene_ == nullptr) return;
    follow_state_ = distance(actor.position(), look_at_point(*scene_)) < kArrived ? 1 : -1;
}

void camera_follow_t::follow(std::uint32_t unit) {
    const std::shared_ptr<actor_t> actor = actors_.find_actor(unit);
    if (!actor) {
        followed_.reset();
        return;
    }
    // A different actor starts afresh: its present position becomes the base for the first
    // heading, so the jump from the previous actor is not taken for a move.
    if (actor != followed_.lock()) {
        followed_ = actor;
        last_position_ = actor->position();
        lead_offset_ = {};
        lead_active_ = false;
        follow_state_ = 0;
    } else if (follow_state_ > 0) {
        // A lock on the same actor is kept however far the camera is. A glide is measured again
        // here, and only here: the step decides state 0 alone, so it takes another call to turn -1
        // into 1.
        return;
    }
    decide_state(*actor);
}

void camera_follow_t::follow_step() {
    const std::shared_ptr<actor_t> actor = followed_.lock();
    if (!actor || scene_ == nullptr) return;
    if (follow_state_ == 0) decide_state(*actor);

    const gpu::Vector3& position = actor->position();
    gpu::Vector3 target = position;
    // A reference, so the pruning shortens the actor's own list. An expired token beneath a live
    // one stays, which is harmless as only emptiness is tested.
    auto& tokens = actor->movement_tokens();
    while (!tokens.empty() && tokens.back().expired()) tokens.pop_back();
    if (tokens.empty()) {
        if (lead_active_) {
            lead_offset_ = {};
            lead_active_ = false;
            last_position_ = position;
        }
    } else if (!same(position, last_position_) || lead_active_) {
        // The lead begins with the first change of position, then holds through pauses until the
        // tokens run out.
        if (!same(position, last_position_)) {
            const float dx = position.x - last_position_.x;
            const float dz = position.z - last_position_.z;
            last_position_ = position;
            // A move straight up or down keeps the lead it had.
            if (dx != 0.0f || dz != 0.0f) {
                // (0, 0, 2.5) turned about the vertical axis to the move's
                // heading.
                const float yaw = std::atan2(-dz, dx) + std::numbers::pi_v<float> / 2.0f;
                // A move along +x gives a yaw of pi/2 and a lead of (2.5, 0, 0); along +z the yaw
                // is 0 and the lead (0, 0, 2.5).
                lead_offset_ = {kLeadDistance * std::sin(yaw), 0.0f, kLeadDistance * std::cos(yaw)};
            }
        }
        lead_active_ = true;
        target = {target.x + lead_offset_.x, target.y + lead_offset_.y, target.z + lead_offset_.z};
    }

    const std::array<float, 3> point{target.x, target.y, target.z};
    if (follow_state_ >= 1) {
        // Locked: the look-at point is the target in this very pass.
        auto& camera = scene_->scene().working.camera;
        std::copy(point.begin(), point.end(), camera.begin());
        scene_->set_look_at(point, 0.0f);
        return;
    }
    const std::array<float, 3> at = look_at_point(*scene_);
    if (at == point) return;
    const float d = distance(target, at);
    const auto& smoothing = scene_->scene().loaded.camera_smoothing;
    // The distance includes the lead. At 5 or more the factor is 1, at 1.25 it is 0.5, and from
    // 0.3125 down it stays 0.25, until below 0.001 it drops to 0, the same zero smoothing as when
    // locked.
    const float factor = d < kArrived ? 0.0f
                         : d >= kGlideDistance
                             ? 1.0f
                             : std::max(kLeastGlide, std::sqrt(d / kGlideDistance));
    scene_->set_look_at(point,
                        {smoothing[0] * factor, smoothing[1] * factor, smoothing[2] * factor});
}

}  // namespace vessik::Interface
