// Scoped lights.
#include "interface/commands/scoped_light.h"

#include <cmath>
#include <utility>

#include "graphics/sprites/scene_3d_layer.h"

namespace vessik::Interface {
namespace {

constexpr int kLightSlots = 8;

gpu::ColorValue scaled(const gpu::ColorValue& colour, double share) {
    const auto f = static_cast<float>(share);
    return {colour.r * f, colour.g * f, colour.b * f, colour.a * f};
}

// Scales from the target and not from the light's own colours, so repeated passes do not multiply
// their shares together. Type, position and the other fields stay as they are.
void scale_colours(gpu::Light& light, const gpu::Light& target, double share) {
    light.diffuse = scaled(target.diffuse, share);
    light.specular = scaled(target.specular, share);
    light.ambient = scaled(target.ambient, share);
}

}  // namespace

scoped_light_t::scoped_light_t(core::scene_3d_t& scene, std::weak_ptr<const void> owner,
                               const gpu::Light& light, double fade_in, double fade_out)
    : scene_(scene),
      slot_(scene.free_light_slot()),
      owner_(std::move(owner)),
      target_(light),
      current_(light),
      fade_in_(fade_in),
      fade_out_(fade_out),
      // Every slot in use gives -1, which is no slot either.
      has_slot_(slot_ >= 0 && slot_ < kLightSlots) {
    // A light with a fade-in starts black, so the first write below does not flash it at full
    // colour. Without one it goes straight to holding.
    if (fade_in_ > 0.0)
        scale_colours(current_, target_, 0.0);
    else
        state_ = 0;
    if (!has_slot_) return;
    // The values go in before the slot is enabled, so the slot is not switched on with an earlier
    // light's settings.
    write();
    scene_.scene().working.light_enabled[slot_] = 1;
}

void scoped_light_t::write() {
    // A point light's unset position components stand at 0.
    gpu::Light written = current_;
    if (written.type == gpu::LightType::kPoint)
        for (int k = 0; k < 3; ++k)
            if (std::isnan(target_.position[k])) written.position[k] = 0.0f;
    scene_.set_light(slot_, written);
}

void scoped_light_t::end() {
    if (has_slot_) scene_.scene().working.light_enabled[slot_] = 0;
    has_slot_ = false;
}

void scoped_light_t::advance(const advance_info_t& info) {
    if (!info.advancing || !has_slot_) return;
    if (!owner_.expired()) {
        // A holding light was already written at full colour, so there is nothing to update until
        // the owner goes.
        if (state_ >= 0) return;
        elapsed_ += info.dt;
        if (elapsed_ >= fade_in_) {
            current_ = target_;
            state_ = 0;
        } else {
            // With a fade-in of 0.5 s and 0.2 s elapsed, the colours stand at 0.4 of the target.
            scale_colours(current_, target_, elapsed_ / fade_in_);
        }
        write();
        return;
    }
    // Entered once, on the first advancing pass after the owner expired, whether the light was
    // still fading in or holding.
    if (state_ < 1) {
        // The fade-out starts from wherever the fade-in got to.
        target_ = current_;
        elapsed_ = 0.0;
        state_ = 1;
    }
    elapsed_ += info.dt;
    // Tested before the division below, so a fade-out of 0 ends the light here and never divides
    // by zero.
    if (elapsed_ >= fade_out_) {
        end();
        return;
    }
    scale_colours(current_, target_, 1.0 - elapsed_ / fade_out_);
    write();
}

}  // namespace vessik::Interface
