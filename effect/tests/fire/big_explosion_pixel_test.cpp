// A big explosion's domes drawn by the effect passes on the OpenGL back end
// off-screen: they show round the centre up to their radius in the
// palette's colours, and nothing shows past them.
#include <gtest/gtest.h>

#include <cstdint>

#include "effect/engine/effect_pass.h"
#include "effect/fire/big_explosion.h"
#include "effect/tests/effect_fixture.h"
#include "effect/tests/effect_pixel_fixture.h"
#include "effect/toolkit/effect_model.h"
#include "graphics/device/d3d_application.h"

namespace {

class BigExplosionPixelTest : public effect_testing::EffectPixelTest {
protected:
    static int Red(std::uint32_t rgb) { return int(rgb >> 16 & 0xff); }
    static int Blue(std::uint32_t rgb) { return int(rgb & 0xff); }
    static bool Lit(std::uint32_t rgb) {
        return Red(rgb) > 0x18 || int(rgb >> 8 & 0xff) > 0x18 || Blue(rgb) > 0x18;
    }
    // An explosion of size 8 at (0, -3, 10) built, then its domes run to
    // 0.375 s, a quarter of their life: they have grown to half the size
    // (radius 4) at full alpha. The explosion itself is dropped after
    // building so that no wind swirl covers the picture. The passes draw
    // with alpha blending on.
    static void DrawExplosion(std::int32_t palette) {
        const float at[3] = {0, -3, 10};
        auto* explosion = new efEffect::CExplosion(at, 8, 0, 0, palette);
        UpdateAllEffects(0);
        delete explosion;
        // The domes alone: the bands stand wider than the domes and the ring
        // lies flat below them.
        for (CEffectModel* model : effect_testing::Listed<CEffectModel>())
            if (model->mesh.rings != 16) delete model;
        for (CBillboard* particle : effect_testing::Particles(5))
            particle->time = particle->life;  // ends at its next update
        UpdateAllEffects(0);                  // the domes' first update
        UpdateAllEffects(0.375);
        gpu::Device* device = d3d_app->device;
        device->Clear(0, nullptr, gpu::kClearTarget | gpu::kClearZBuffer, 0xFF000000u, 1.0f, 0);
        device->SetRenderState(gpu::kRsAlphaBlendEnable, 1);
        device->SetRenderState(gpu::kRsSrcBlend, gpu::kBlendSrcAlpha);
        device->SetRenderState(gpu::kRsDestBlend, gpu::kBlendInvSrcAlpha);
        device->BeginScene();
        DrawEffectPass(2, 0xFFFFFFFFu);
        DrawEffectPass(5, 0xFFFFFFFFu);
        device->EndScene();
    }
};

// The centre shows at row 32 + 3 x 3.2 = 41.6, and the domes' outline,
// seen from the origin, reaches about 13 pixels either side of it and up to
// row 29.
TEST_F(BigExplosionPixelTest, TheDomesShowRoundTheCentreInThePalettesColours) {
    struct Case {
        std::int32_t palette;
        bool redder;  // palette 1 burns red, palette 7 blue
    };
    struct Point {
        int x, y;
        bool lit;
        const char* where;
    };
    const Point points[] = {
        {32, 31, true, "near the top"},          {22, 42, true, "left of the centre"},
        {42, 42, true, "right of the centre"},   {39, 34, true, "up and aside"},
        {32, 23, false, "above the domes"},      {14, 42, false, "left of the outline"},
        {50, 42, false, "right of the outline"}, {32, 60, false, "below the rim"},
    };
    for (const Case& c : {Case{1, true}, Case{7, false}}) {
        SCOPED_TRACE(c.palette);
        reset_effect_list_for_testing();
        DrawExplosion(c.palette);
        for (const Point& p : points) EXPECT_EQ(Lit(Pixel(p.x, p.y)), p.lit) << p.where;
        const std::uint32_t top = Pixel(32, 31);
        EXPECT_EQ(Red(top) > Blue(top), c.redder) << std::hex << top;
    }
}

}  // namespace
