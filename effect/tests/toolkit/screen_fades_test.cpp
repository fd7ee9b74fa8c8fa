/*
 * Runs full-screen colour fades and field fades through the effect list with hand-picked frame
 * times and checks their alpha, render states and end. The screen fade is drawn by calling Draw
 * directly, and its result is read back from the fill that the recording back end kept. Whether a
 * fade still lives is asked by serial number, because the list destroys finished effects itself.
 */
#include "effect/toolkit/screen_fades.h"

#include <gtest/gtest.h>

#include <cstring>
#include <utility>

#include "effect/tests/effect_fixture.h"

namespace {

using efEffect::CFieldFade;
using efEffect::CScreenFade;

class ScreenFadesTest : public effect_testing::EffectDeviceTest {
protected:
    // The base fixture comes first because it sets up the device used here. The scene stays open
    // for the whole test, since the tests call Draw themselves without a frame around it.
    void SetUp() override {
        EffectDeviceTest::SetUp();
        d3d_app->device->BeginScene();
    }
    void TearDown() override {
        d3d_app->device->EndScene();
        EffectDeviceTest::TearDown();
    }
    // The serial has to be copied while the fade is alive. Afterwards the pointer serves as a key
    // and is not dereferenced, and a later effect at the same address would carry another serial.
    static bool Alive(const CEffect* effect, std::uint64_t serial) {
        return live_effect_serial(effect) == serial;
    }
    // The colour of the last fill drawn (the diffuse after x, y, z, rhw).
    std::uint32_t LastFillColour() const {
        if (backend_->draws().empty()) return 0;
        const gpu::RecordedDraw& draw = backend_->draws().back();
        std::uint32_t colour = 0;
        // Four floats of 4 bytes precede the diffuse, hence byte 16 of the first vertex.
        std::memcpy(&colour, draw.vertices.data() + 16, sizeof colour);
        return colour;
    }
};

// The peak alpha is 0xc0 = 192, the rise ends at 0.2 s and the fall starts at 0.8 s of 1.0 s. At
// 0.1 s half the rise gives 96, and at 0.9 s half the fall gives 96 again.
TEST_F(ScreenFadesTest, AScreenFadeRisesHoldsAndFallsThenEnds) {
    CScreenFade* fade = CScreenFade::Create(0xc0ffffff, 1.0, 0.2, 0.8);
    const std::uint64_t serial = fade->serial;
    EXPECT_EQ(fade->layer, 8);
    struct Step {
        double dt;
        std::uint32_t alpha;
    };
    // Times 0, 0.1, 0.2, 0.5, 0.8, 0.9.
    for (const Step& step : {Step{0, 0}, Step{0.1, 96}, Step{0.1, 192}, Step{0.3, 192},
                             Step{0.3, 192}, Step{0.1, 96}}) {
        UpdateAllEffects(step.dt);
        ASSERT_TRUE(Alive(fade, serial)) << fade->time;
        ASSERT_TRUE(fade->Draw());
        EXPECT_EQ(LastFillColour(), (step.alpha << 24) | 0xffffffu) << "at " << fade->time;
    }
    UpdateAllEffects(0.1);
    EXPECT_FALSE(Alive(fade, serial)) << "gone once time reaches the duration";
}

TEST_F(ScreenFadesTest, AFadeWithoutRiseStartsAtItsPeakAndRestoresTheStates) {
    gpu::Device& device = *d3d_app->device;
    // These values differ from the ones the fade draws with, so a state left unrestored shows up
    // in the second half of the test.
    device.SetRenderState(gpu::kRsZEnable, 1);
    device.SetRenderState(gpu::kRsZWriteEnable, 1);
    device.SetRenderState(gpu::kRsSrcBlend, gpu::kBlendOne);
    device.SetRenderState(gpu::kRsDestBlend, gpu::kBlendOne);
    device.SetTextureStageState(0, gpu::kTssColorOp, gpu::kTopSelectArg1);
    CScreenFade* fade = CScreenFade::Create(0x80102030, 2.0, 0.0, 0.5);
    UpdateAllEffects(0);
    ASSERT_TRUE(fade->Draw());
    EXPECT_EQ(LastFillColour(), 0x80102030u);
    // The recorded state is the one in force at the draw call; the getters below read what remains
    // after Draw has returned.
    const gpu::DeviceState& drawn = backend_->draws().back().state;
    EXPECT_EQ(drawn.render[gpu::kRsZEnable], 0u);
    EXPECT_EQ(drawn.render[gpu::kRsSrcBlend], std::uint32_t{gpu::kBlendSrcAlpha});
    EXPECT_EQ(drawn.render[gpu::kRsDestBlend], std::uint32_t{gpu::kBlendInvSrcAlpha});
    EXPECT_EQ(drawn.stage[0][gpu::kTssColorOp], std::uint32_t{gpu::kTopModulate});
    std::uint32_t value = 0;
    for (const auto& [state, old] : {std::pair{gpu::kRsZEnable, 1u},
                                     {gpu::kRsZWriteEnable, 1u},
                                     {gpu::kRsSrcBlend, std::uint32_t{gpu::kBlendOne}},
                                     {gpu::kRsDestBlend, std::uint32_t{gpu::kBlendOne}}}) {
        device.GetRenderState(state, &value);
        EXPECT_EQ(value, old) << "render state " << state;
    }
    device.GetTextureStageState(0, gpu::kTssColorOp, &value);
    EXPECT_EQ(value, std::uint32_t{gpu::kTopSelectArg1});
}

TEST_F(ScreenFadesTest, FieldFadesLiveForTheirHoldAndDuration) {
    // With neither duration nor hold there is nothing to show, and no fade is made.
    EXPECT_EQ(CFieldFade::Create(0, 0.3f, 0), nullptr);
    struct Case {
        double duration, hold;
        double aliveAt, goneAt;
    };
    // Three splits of the same 0.5 s total: hold alone, duration alone, and 0.25 + 0.25. Each must
    // outlast aliveAt and be gone at 0.5 s.
    for (const Case& c :
         {Case{0, 0.5, 0.4, 0.5}, Case{0.5, 0, 0.4, 0.5}, Case{0.25, 0.25, 0.45, 0.5}}) {
        reset_effect_list_for_testing();
        CFieldFade* fade = CFieldFade::Create(c.duration, 0.3f, c.hold);
        ASSERT_NE(fade, nullptr);
        const std::uint64_t serial = fade->serial;
        EXPECT_EQ(fade->layer, 16);
        EXPECT_EQ(fade->startValue, 1.0f);
        UpdateAllEffects(0);
        UpdateAllEffects(c.aliveAt);
        EXPECT_TRUE(Alive(fade, serial)) << c.duration << " " << c.hold;
        UpdateAllEffects(c.goneAt - c.aliveAt);
        EXPECT_FALSE(Alive(fade, serial)) << c.duration << " " << c.hold;
    }
}

}  // namespace
