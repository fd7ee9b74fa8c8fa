// The lights as the material shading takes them: grouped by kind, with each
// light's colours, ways and cone worked out from its record and the
// material by the lighting rule.
#include "graphics/field/field_light_terms.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>

#include "platform/win/byte_order.h"

namespace {

constexpr std::uint32_t kNone = 0x7FFFFFFF, kPoint = 1, kSpot = 2, kDirectional = 3;

// Records written word by word, every word 0 until set.
class Records {
public:
    Records() {
        for (std::size_t i = 0; i < kShadedLights; ++i) Type(i, kNone);
    }
    void Type(std::size_t light, std::uint32_t type) {
        win::WriteLe32(bytes_.data() + light * kLightRecordBytes, type);
    }
    // Words `first` on of `light`.
    void Words(std::size_t light, std::size_t first, std::initializer_list<float> values) {
        std::uint8_t* at = bytes_.data() + light * kLightRecordBytes + first * 4;
        for (const float v : values) {
            win::WriteLeFloat(at, v);
            at += 4;
        }
    }
    const LightRecords& bytes() const { return bytes_; }

private:
    LightRecords bytes_{};
};

// Word numbers of the record.
constexpr std::size_t kDiffuse = 1, kSpecular = 5, kAmbient = 9, kPosition = 13, kDirection = 16,
                      kRange = 19, kFalloff = 20, kAttenuation = 21, kTheta = 24;

// Floats `slot` of `slots`.
void ExpectSlot(const FieldLightTerms::Slots& slots, int slot, std::initializer_list<float> want) {
    int k = 0;
    for (const float w : want) {
        EXPECT_NEAR(slots[4 * slot + k], w, 1e-6f) << "slot " << slot << " float " << k;
        ++k;
    }
}

gpu::Material WhiteMaterial() {
    gpu::Material m;
    m.diffuse = {0.5f, 1, 1, 1};
    m.ambient = {1, 0.25f, 1, 1};
    m.specular = {1, 1, 0.5f, 1};
    m.emissive = {0.125f, 0, 0, 0};
    return m;
}

TEST(FieldLightTerms, LightsComeDirectionalThenPointsThenSpotsEachInRecordOrder) {
    Records r;
    r.Type(1, kSpot);
    r.Words(1, kPosition, {1, 2, 3});
    r.Words(1, kDirection, {0, -2, 0});
    r.Words(1, kRange, {7, 2});  // range, falloff
    r.Words(1, kTheta, {1, 2});  // theta, phi
    r.Type(2, kPoint);
    r.Words(2, kPosition, {4, 5, 6});
    r.Words(2, kAttenuation, {1, 0.5f, 0.25f});
    r.Type(3, kDirectional);
    r.Words(3, kDirection, {3, 0, -4});
    r.Type(4, kSpot);  // no axis: lights nothing
    r.Words(4, kDiffuse, {1, 1, 1});
    r.Type(5, kPoint);
    r.Words(5, kPosition, {-1, 0, 0});
    r.Type(6, 4);  // no light type
    const FieldLightTerms t = LightTermsOf(r.bytes(), WhiteMaterial(), {});
    EXPECT_EQ(t.directional, 1);
    EXPECT_EQ(t.point, 2);
    EXPECT_EQ(t.spot, 1);
    ExpectSlot(t.place, 0, {-0.6f, 0, 0.8f});  // towards the light, normalised
    ExpectSlot(t.place, 1, {4, 5, 6});
    ExpectSlot(t.falloff, 1, {1, 0.5f, 0.25f});
    ExpectSlot(t.place, 2, {-1, 0, 0});
    ExpectSlot(t.place, 3, {1, 2, 3, 7});  // the spot's range beside its place
    ExpectSlot(t.axis, 3, {0, 1, 0});      // back along its axis
    const float inner = std::cos(0.5f), outer = std::cos(1.0f);
    ExpectSlot(t.cone, 3, {inner, outer, 1 / (inner - outer), 2});
    ExpectSlot(t.place, 4, {0, 0, 0, 0});
}

TEST(FieldLightTerms, ColoursTakeTheMaterialsAndADirectionalLightItsThetaAndPhi) {
    Records r;
    r.Type(0, kPoint);
    r.Words(0, kDiffuse, {1, 0.5f, 0.25f});
    r.Words(0, kSpecular, {0.5f, 1, 1});
    r.Words(0, kAmbient, {0.5f, 0.5f, 0});
    r.Type(1, kDirectional);
    r.Words(1, kDiffuse, {1, 1, 1});
    r.Words(1, kAmbient, {0, 1, 0});
    r.Words(1, kTheta, {0.5f, 0.25f});
    const FieldLightTerms t = LightTermsOf(r.bytes(), WhiteMaterial(), {0.5f, 1, 0, 0});
    ExpectSlot(t.diffuse, 1, {0.5f, 0.5f, 0.25f});
    ExpectSlot(t.ambient, 1, {0.5f, 0.125f, 0});
    ExpectSlot(t.shine, 1, {0.5f, 1, 0.5f});
    // Diffuse x material x theta; ambient x material plus diffuse x
    // material x phi.
    ExpectSlot(t.diffuse, 0, {0.25f, 0.5f, 0.5f});
    ExpectSlot(t.ambient, 0, {0.125f, 0.25f + 0.25f, 0.25f});
    // Emissive plus the ambient light x the material's ambient.
    EXPECT_FLOAT_EQ(t.base.x, 0.125f + 0.5f);
    EXPECT_FLOAT_EQ(t.base.y, 0.25f);
    EXPECT_FLOAT_EQ(t.base.z, 0);
}

TEST(FieldLightTerms, SpecularLightNeedsPowerAndALightThatShines) {
    Records shining, dull;
    shining.Type(2, kPoint);
    shining.Words(2, kSpecular, {0, 0, 1});
    dull.Type(2, kPoint);
    dull.Words(2, kDiffuse, {1, 1, 1});
    gpu::Material m = WhiteMaterial();
    struct Case {
        const char* name;
        const Records* lights;
        float power;
        float material_blue;
        bool specular;
    };
    const Case cases[] = {
        {"power and a shining light", &shining, 8, 0.5f, true},
        {"no power", &shining, 0, 0.5f, false},
        {"power of no number", &shining, NAN, 0.5f, false},
        {"no light shines", &dull, 8, 0.5f, false},
        {"the material takes none of its colour", &shining, 8, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m.power = c.power;
        m.specular.b = c.material_blue;
        EXPECT_EQ(LightTermsOf(c.lights->bytes(), m, {}).specular, c.specular);
    }
}

}  // namespace
