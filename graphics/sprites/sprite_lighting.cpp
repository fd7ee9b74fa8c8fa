// Lit sprites: one blended light for the sprite and the device state around
// its drawing.
#include "graphics/sprites/sprite_lighting.h"

#include <algorithm>
#include <vector>

#include "graphics/sprites/sprite_player.h"

namespace {

// Replaces the device's enabled lights by one directional light while a lit sprite is drawn. The
// LitSpriteScope constructor saves the device state, passes the lights of the enabled slots to
// BlendSpriteLights and puts the result in slot 0; the destructor writes the saved state back.
// Reach measures each light at the sprite's point or drops it, and the blend sorts and adds up
// what remains. Lit parts must be drawn while the scope lives, and nested scopes must end in
// reverse order.
struct CountedLight {
    gpu::Vector3 direction;  // the way the light travels, unit length
    float attenuation = 1;
    float weight = 0;
    gpu::ColorValue diffuse;
};

// The light's direction, attenuation and weight at `point`, or nothing when
// it does not reach it.
std::optional<CountedLight> Reach(const gpu::Light& light, const gpu::Vector3& point) {
    CountedLight counted;
    counted.diffuse = light.diffuse;
    if (light.type == gpu::LightType::kDirectional) {
        const gpu::Vector3 direction{light.direction[0], light.direction[1], light.direction[2]};
        // The negated comparisons in this function also turn away NaN, which a plain <= 0 test
        // would let through.
        if (!(Vec3Length(direction) > 0)) return std::nullopt;
        counted.direction = Vec3Normalize(direction);
    } else {
        const gpu::Vector3 to_point =
            point - gpu::Vector3{light.position[0], light.position[1], light.position[2]};
        const float distance = Vec3Length(to_point);
        if (!(distance <= light.range)) return std::nullopt;
        const float denominator = light.attenuation0 + light.attenuation1 * distance +
                                  light.attenuation2 * distance * distance;
        if (!(denominator > 0)) return std::nullopt;
        // A light standing on the point has no direction to give.
        if (distance == 0) return std::nullopt;
        // With attenuation0 1, attenuation1 0.5, attenuation2 0 and a distance of 2 this is 1 / (1
        // + 1) = 0.5. Directional lights keep the default 1.
        counted.attenuation = 1.0f / denominator;
        counted.direction = to_point * (1.0f / distance);
    }
    const gpu::ColorValue& c = light.diffuse;
    const float largest = std::max({c.r, c.g, c.b});
    const float smallest = std::min({c.r, c.g, c.b});
    // A diffuse of (1, 0.5, 0) at attenuation 0.5 weighs (1 + 0) / 2 * 0.5 = 0.25.
    counted.weight = (largest + smallest) / 2 * counted.attenuation;
    // Black lights end here. Every weight that gets through is above 0, so the blend can divide by
    // the strongest.
    if (!(counted.weight > 0)) return std::nullopt;
    return counted;
}

}  // namespace

std::optional<gpu::Light> BlendSpriteLights(std::span<const gpu::Light> lights,
                                            const gpu::Vector3& point) {
    std::vector<CountedLight> counted;
    for (const gpu::Light& light : lights) {
        if (auto reach = Reach(light, point)) counted.push_back(*reach);
    }
    if (counted.empty()) return std::nullopt;
    // front() must be the strongest light, as it is the divisor and the fallback direction below.
    // The sort is stable, so among equal weights the light that came first in the input stays
    // first.
    std::stable_sort(
        counted.begin(), counted.end(),
        [](const CountedLight& a, const CountedLight& b) { return a.weight > b.weight; });

    gpu::Vector3 sum;
    gpu::Light blended;
    blended.type = gpu::LightType::kDirectional;
    blended.diffuse = {0, 0, 0, 1};
    for (const CountedLight& light : counted) {
        // Weights 0.5 and 0.25 give factors 1 and 0.5: directions (1, 0, 0) and (0, 1, 0) add up
        // to (1, 0.5, 0).
        sum = sum + light.direction * (light.weight / counted.front().weight);
        blended.diffuse.r += light.diffuse.r * light.attenuation;
        blended.diffuse.g += light.diffuse.g * light.attenuation;
        blended.diffuse.b += light.diffuse.b * light.attenuation;
    }
    // Lights from opposite sides may cancel out: the strongest one decides.
    const gpu::Vector3 direction =
        Vec3Length(sum) > 1e-6f ? Vec3Normalize(sum) : counted.front().direction;
    blended.direction[0] = direction.x;
    blended.direction[1] = direction.y;
    blended.direction[2] = direction.z;
    return blended;
}

LitSpriteScope::LitSpriteScope(gpu::Device& device, const ISprite& sprite,
                               const gpu::Vector3& point, const gpu::Vector3& view_direction)
    : device_(device) {
    gpu::Material saved_material;
    // Only what the device could report is kept; an empty optional tells the destructor to leave
    // that state alone.
    if (gpu::Succeeded(device.GetMaterial(&saved_material))) material_ = saved_material;
    std::vector<gpu::Light> enabled;
    for (std::uint32_t slot = 0; slot < kSpriteLightSlots; ++slot) {
        SavedLight& saved = lights_[slot];
        saved.present = gpu::Succeeded(device.GetLight(slot, &saved.light)) &&
                        gpu::Succeeded(device.GetLightEnable(slot, &saved.enabled));
        if (saved.present && saved.enabled) enabled.push_back(saved.light);
    }
    gpu::Matrix saved_world;
    if (gpu::Succeeded(device.GetTransform(gpu::kTsWorld, &saved_world))) world_ = saved_world;
    std::uint32_t saved_lighting = 0;
    if (gpu::Succeeded(device.GetRenderState(gpu::kRsLighting, &saved_lighting)))
        lighting_ = saved_lighting;

    // Dividing by 255 takes the colour bytes to 0..1, and brightness scales them; alpha ignores
    // brightness. At brightness 1, 0x80FF8040 gives about (1, 0.5, 0.25) with alpha 0.5.
    const float scale = sprite.brightness / 255.0f;
    const gpu::ColorValue colour{static_cast<float>((sprite.color >> 16) & 0xFF) * scale,
                                 static_cast<float>((sprite.color >> 8) & 0xFF) * scale,
                                 static_cast<float>(sprite.color & 0xFF) * scale,
                                 static_cast<float>(sprite.color >> 24) / 255.0f};
    gpu::Material material;
    material.diffuse = colour;
    material.ambient = colour;
    device.SetMaterial(&material);

    // Runs after the enabled lights were copied, and keeps them from adding to the blended one.
    for (std::uint32_t slot = 0; slot < kSpriteLightSlots; ++slot) {
        if (lights_[slot].present && lights_[slot].enabled) device.LightEnable(slot, 0);
    }
    if (const auto blended = BlendSpriteLights(enabled, point)) {
        device.SetLight(0, &*blended);
        device.LightEnable(0, 1);
        slot0_set_ = true;
        normal_ = {-blended->direction[0], -blended->direction[1], -blended->direction[2]};
    } else {
        normal_ = view_direction * -1.0f;
    }
    const gpu::Matrix identity = gpu::MatrixIdentity();
    device.SetTransform(gpu::kTsWorld, &identity);
    device.SetRenderState(gpu::kRsLighting, 1);
}

LitSpriteScope::~LitSpriteScope() {
    if (material_) device_.SetMaterial(&*material_);
    for (std::uint32_t slot = 0; slot < kSpriteLightSlots; ++slot) {
        const SavedLight& saved = lights_[slot];
        if (saved.present) {
            // Slot 0 may hold the blended light, so the saved values go back as well as the on/off
            // state.
            device_.SetLight(slot, &saved.light);
            device_.LightEnable(slot, saved.enabled);
        }
    }
    // Slot 0 was never set before the sprite used it: leave it off.
    if (slot0_set_ && !lights_[0].present) device_.LightEnable(0, 0);
    if (world_) device_.SetTransform(gpu::kTsWorld, &*world_);
    if (lighting_) device_.SetRenderState(gpu::kRsLighting, *lighting_);
}
