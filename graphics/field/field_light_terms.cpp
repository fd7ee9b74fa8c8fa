/*
 * Decodes the raw little-endian light records and packs what shading needs into slots of four
 * floats, already multiplied by the material's colours. LightTermsOf walks the records once for
 * each kind, skips those that Lights turns down, and uses the same slot number in each array the
 * kind fills. The kinds' counters therefore double as offsets: the spots begin at slot directional
 * + point.
 */
#include "graphics/field/field_light_terms.h"

#include <algorithm>
#include <cmath>

#include "platform/win/byte_order.h"

namespace {

enum LightKind : std::uint32_t { kPoint = 1, kSpot = 2, kDirectional = 3 };

// A record's fields by word number.
struct Record {
    const std::uint8_t* at;
    std::uint32_t Type() const { return win::ReadLe32(at); }
    float Word(std::size_t k) const { return win::ReadLeFloat(at + 4 * k); }
    gpu::Vector3 Triple(std::size_t k) const { return {Word(k), Word(k + 1), Word(k + 2)}; }
};
// Word k lies at byte 4 * k, so kPhi, word 25, ends the record at byte 104. Colours take four
// words, and Triple leaves out the fourth.
constexpr std::size_t kDiffuse = 1, kSpecular = 5, kAmbient = 9, kPosition = 13, kDirection = 16,
                      kRange = 19, kFalloff = 20, kAttenuation = 21, kTheta = 24, kPhi = 25;

gpu::Vector3 Times(const gpu::Vector3& a, const gpu::ColorValue& b) {
    return {a.x * b.r, a.y * b.g, a.z * b.b};
}

gpu::Vector3 Normalised(const gpu::Vector3& v) {
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    // Without this a directional light with a zero direction, which Lights lets through, would put
    // NaN into its slot.
    if (length == 0) return {};
    return {v.x / length, v.y / length, v.z / length};
}

void Put(FieldLightTerms::Slots& slots, int slot, const gpu::Vector3& v, float w = 0) {
    float* at = slots.data() + 4 * slot;
    at[0] = v.x;
    at[1] = v.y;
    at[2] = v.z;
    at[3] = w;
}

bool Lights(const Record& r) {
    const std::uint32_t type = r.Type();
    if (type == kSpot) {
        const gpu::Vector3 axis = r.Triple(kDirection);
        return axis.x != 0 || axis.y != 0 || axis.z != 0;
    }
    return type == kPoint || type == kDirectional;
}

}  // namespace

FieldLightTerms LightTermsOf(const LightRecords& records, const gpu::Material& material,
                             const gpu::Vector4& ambient_light) {
    FieldLightTerms t;
    const gpu::ColorValue& md = material.diffuse;
    const gpu::ColorValue& ma = material.ambient;
    t.base = {material.emissive.r + ambient_light.x * ma.r,
              material.emissive.g + ambient_light.y * ma.g,
              material.emissive.b + ambient_light.z * ma.b, 0};
    int slot = 0;
    bool shines = false;
    // Records of the kinds spot, directional, point, directional go to slots 3, 0, 2 and 1. A
    // record has one kind, so slot stays below kShadedLights.
    for (const std::uint32_t kind : {kDirectional, kPoint, kSpot}) {
        for (std::size_t i = 0; i < kShadedLights; ++i) {
            const Record r{records.data() + i * kLightRecordBytes};
            if (r.Type() != kind || !Lights(r)) continue;
            const gpu::Vector3 diffuse = Times(r.Triple(kDiffuse), md);
            const gpu::Vector3 ambient = Times(r.Triple(kAmbient), ma);
            const gpu::Vector3 shine = Times(r.Triple(kSpecular), material.specular);
            // Tested after the multiplication, so a light's specular colour counts for nothing on
            // a material whose own is black.
            shines = shines || shine.x != 0 || shine.y != 0 || shine.z != 0;
            Put(t.shine, slot, shine);
            if (kind == kDirectional) {
                // Its diffuse weighs theta x lambert + phi.
                const gpu::Vector3 way = Normalised(r.Triple(kDirection));
                const float theta = r.Word(kTheta), phi = r.Word(kPhi);
                Put(t.place, slot, {-way.x, -way.y, -way.z});
                Put(t.diffuse, slot, {diffuse.x * theta, diffuse.y * theta, diffuse.z * theta});
                // With diffuse 0.5, theta 0.8 and phi 0.2 the slot gets diffuse 0.4, and 0.1 goes
                // on top of the ambient.
                Put(t.ambient, slot,
                    {diffuse.x * phi + ambient.x, diffuse.y * phi + ambient.y,
                     diffuse.z * phi + ambient.z});
                ++t.directional;
            } else {
                Put(t.place, slot, r.Triple(kPosition), r.Word(kRange));
                Put(t.falloff, slot, r.Triple(kAttenuation));
                Put(t.diffuse, slot, diffuse);
                Put(t.ambient, slot, ambient);
                if (kind == kSpot) {
                    const gpu::Vector3 axis = Normalised(r.Triple(kDirection));
                    Put(t.axis, slot, {-axis.x, -axis.y, -axis.z});
                    const float inner = std::cos(r.Word(kTheta) * 0.5f);
                    const float outer = std::cos(r.Word(kPhi) * 0.5f);
                    // Full angles of 60 and 90 degrees give cosines 0.866 and 0.707 and a factor
                    // of about 6.29. The floor keeps the factor finite and positive when theta
                    // equals or exceeds phi.
                    Put(t.cone, slot, {inner, outer, 1.0f / std::max(inner - outer, 1e-6f)},
                        r.Word(kFalloff));
                    ++t.spot;
                } else {
                    ++t.point;
                }
            }
            ++slot;
        }
    }
    t.specular = material.power > 0 && shines;
    return t;
}
