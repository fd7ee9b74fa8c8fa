// The light a lit sprite is drawn under in the 3D scene: the device's
// enabled lights that reach the sprite's world point, weighed by their
// brightness and attenuation and blended into one directional light; and the
// device state a lit sprite changes (material, lights, world transform,
// lighting), saved and restored around its drawing.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "platform/gpu/device.h"
#include "platform/gpu/math.h"

class ISprite;

inline constexpr std::uint32_t kSpriteLightSlots = 8;

// One directional light standing for `lights` (all taken as enabled) at
// `point`: point and spot lights count only within their range and with a
// positive attenuation 1 / (a0 + a1 d + a2 d^2); each counted light weighs
// the mean of its largest and smallest diffuse component times its
// attenuation. The direction is the lights' directions (toward the point for
// point and spot lights) blended from the strongest down by their weights
// relative to the strongest; the diffuse colour is the sum of the counted
// lights' attenuated colours. Nothing when no light counts.
std::optional<gpu::Light> BlendSpriteLights(std::span<const gpu::Light> lights,
                                            const gpu::Vector3& point);

// Sets the device up for a lit sprite and puts everything back when it ends:
// the material becomes the sprite's colour times its brightness (diffuse and
// ambient), slot 0 holds the blended light of the enabled slots with the
// other slots off, the world transform is the identity (lit parts are drawn
// in world coordinates) and lighting is on.
class LitSpriteScope {
public:
    LitSpriteScope(gpu::Device& device, const ISprite& sprite, const gpu::Vector3& point,
                   const gpu::Vector3& view_direction);
    ~LitSpriteScope();
    LitSpriteScope(const LitSpriteScope&) = delete;
    LitSpriteScope& operator=(const LitSpriteScope&) = delete;

    // The normal of lit quads: facing the blended light, or the camera when
    // no light reaches the sprite.
    const gpu::Vector3& normal() const { return normal_; }

private:
    struct SavedLight {
        bool present = false;  // the slot was ever set
        gpu::Light light;
        std::int32_t enabled = 0;
    };
    gpu::Device& device_;
    std::optional<gpu::Material> material_;
    std::array<SavedLight, kSpriteLightSlots> lights_;
    std::optional<gpu::Matrix> world_;
    std::optional<std::uint32_t> lighting_;
    bool slot0_set_ = false;
    gpu::Vector3 normal_;
};
