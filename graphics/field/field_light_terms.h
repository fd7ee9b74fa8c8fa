// The device lights as the material shading takes them: from the light
// records of "LightObj", grouped by kind, with what depends on a light and
// the material alone (colours times the material's, a spot's cone cosines,
// normalised ways) worked out once per draw instead of for every pixel.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/gpu/math.h"
#include "platform/gpu/types.h"

// Direct3D's light record: 26 little-endian words.
inline constexpr std::size_t kLightRecordBytes = 104;
inline constexpr std::size_t kShadedLights = 8;
using LightRecords = std::array<std::uint8_t, kShadedLights * kLightRecordBytes>;

// The lit records kind by kind: `directional` directional lights in the
// first slots, then `point` points, then `spot` spots, each kind in record
// order. Four floats a slot; the slots past the lights are zero.
struct FieldLightTerms {
    using Slots = std::array<float, 4 * kShadedLights>;
    std::int32_t directional = 0, point = 0, spot = 0;
    // Whether the material shines (power above 0) and a light has a
    // specular colour.
    bool specular = false;
    Slots place{};    // way to a directional light; point or spot position, range
    Slots axis{};     // the reverse of a spot's normalised axis
    Slots cone{};     // cos(theta / 2), cos(phi / 2), 1 / their difference, falloff
    Slots falloff{};  // the three attenuations
    Slots diffuse{};  // diffuse x material diffuse, a directional light's x theta
    Slots ambient{};  // ambient x material ambient, a directional light's plus phi's share
    Slots shine{};    // specular x material specular
    // Emissive plus ambient light x material ambient.
    gpu::Vector4 base{};
};

// From the records (types other than point 1, spot 2 and directional 3 are
// left out, and so are spots without an axis, which light nothing), the
// material and the ambient light's colour.
FieldLightTerms LightTermsOf(const LightRecords& records, const gpu::Material& material,
                             const gpu::Vector4& ambient_light);
