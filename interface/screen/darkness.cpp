// The darkness's fade and its light.
#include "interface/screen/darkness.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "core/numeric_helpers.h"
#include "core/scene_core.h"
#include "graphics/sprites/scene_3d_layer.h"

namespace vessik::Interface {
namespace {

constexpr double kFadeInSeconds = 0.75;
constexpr double kFadeOutSeconds = 1.5;

bool same_colour(const gpu::ColorValue& a, const gpu::ColorValue& b) {
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

}  // namespace

// Adding 0.5 before the cut rounds to the nearest: 0xFF804020 at level 0.25 gives 0xFF603018, as
// 128, 64 and 32 become 96, 48 and 24. The clamp keeps a level above 1 from casting a negative
// number to unsigned.
std::uint32_t darkened_ambient(std::uint32_t ambient, double level) {
    std::uint32_t result = ambient & 0xFF000000u;
    for (const int shift : {16, 8, 0}) {
        const double channel = static_cast<double>((ambient >> shift) & 0xFFu);
        const double scaled = std::clamp(std::trunc((1.0 - level) * channel + 0.5), 0.0, 255.0);
        result |= static_cast<std::uint32_t>(scaled) << shift;
    }
    return result;
}

dark_t::dark_t(const std::shared_ptr<dark_t>& self, core::core_t& core, core::scene_3d_t* scene,
               double target)
    : target_(target), scene_(scene) {
    light_.type = gpu::LightType::kDirectional;
    // Both pointers share ownership with self and differ only in the base they point to. The
    // advancer list holds its one weakly, so leaving the suicide list can end the node.
    ptr_container::push_weak(core.advancers(), std::shared_ptr<advancer::node_t>(
                                                   self, static_cast<advancer::node_t*>(this)));
    suicider::attach(core.suicide_list(),
                     std::shared_ptr<suicider::node_t>(self, static_cast<suicider::node_t*>(this)));
}

dark_t::~dark_t() = default;

void dark_t::advance(const advance_info_t& info) {
    // The fade stands still while the scene does not advance.
    if (!info.advancing) return;
    elapsed_ += info.dt;
    step();
}

void dark_t::step() {
    if (state_ == kFadeIn) {
        if (!wanted) {
            elapsed_ = 0.0;
            state_ = kFadeOut;
        } else {
            if (elapsed_ >= kFadeInSeconds) {
                current_ = target_;
                elapsed_ = 0.0;
                state_ = kHold;
            } else {
                // Linear in time: a target of 0.6 stands at 0.2 after 0.25 s. On the way out it is
                // at 0.4 after 0.5 s.
                current_ = target_ * elapsed_ / kFadeInSeconds;
            }
            apply();
            return;
        }
    }
    if (state_ == kHold) {
        if (wanted) {
            apply();
            return;
        }
        // Falls through to the fade-out in the same step with the time at 0, so this step still
        // applies the full target.
        elapsed_ = 0.0;
        state_ = kFadeOut;
    }
    if (state_ == kFadeOut) {
        if (elapsed_ >= kFadeOutSeconds) {
            elapsed_ = 0.0;
            current_ = 0.0;
            // This step puts the light out through apply; the next one finds no state to handle
            // and removes the node.
            state_ = kFinished;
        } else {
            current_ = target_ * (1.0 - elapsed_ / kFadeOutSeconds);
        }
        apply();
        return;
    }
    // The core's advance walk holds this node for the rest of the call.
    node_suicide(this);
}

void dark_t::on_suicide(bool) {
    current_ = 0.0;
    // Must come before applying_ is cleared, since apply returns at once without it and the light
    // would stay on.
    apply();
    applying_ = false;
}

void dark_t::apply() {
    if (!applying_ || scene_ == nullptr) return;
    core::scene_record_t& scene = scene_->scene();
    auto& enabled = scene.working.light_enabled;
    if (current_ <= 0.0) {
        if (light_index_ >= 0 && light_index_ < static_cast<std::int32_t>(std::size(enabled)))
            enabled[light_index_] = 0;
        light_index_ = -1;
        // Goes back to the loaded colour, the one that apply leaves untouched.
        scene.working.ambient = scene.loaded.ambient;
        return;
    }
    // The slot is taken only once the level is above 0. When none is free the index stays
    // negative, the ambient is still lowered, and the next step asks again.
    if (light_index_ < 0) light_index_ = scene_->free_light_slot();
    if (light_index_ >= 0) {
        const auto& camera = scene.working.camera;
        // Worked out anew in each step, so that the light follows the camera during the hold too.
        const gpu::Vector3 direction = core::vec3_transform_by(camera[3], camera[4], -camera[5]);
        const bool turned = light_.direction[0] != direction.x ||
                            light_.direction[1] != direction.y ||
                            light_.direction[2] != direction.z;
        light_.direction[0] = direction.x;
        light_.direction[1] = direction.y;
        light_.direction[2] = direction.z;
        // A negative colour takes light away: level 0.5 gives -0.5 for red, green and blue.
        const auto level = static_cast<float>(-current_);
        const gpu::ColorValue colour{level, level, level, 0.0f};
        const bool recoloured = !same_colour(light_.diffuse, colour);
        light_.diffuse = colour;
        light_.ambient = colour;
        // The host gets the light again only when its direction or colour changed.
        if (turned || recoloured) scene_->set_light(light_index_, light_);
        enabled[light_index_] = 1;
    }
    // Starts from the loaded colour, not the working one; otherwise each step would darken the
    // last result further.
    scene.working.ambient = darkened_ambient(scene.loaded.ambient, current_);
}

}  // namespace vessik::Interface
