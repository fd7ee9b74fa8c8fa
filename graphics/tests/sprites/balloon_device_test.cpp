/*
 * Draws a text balloon through the real device layer and checks the recorded draws for blending.
 * The fixture starts GDI+, writes a plain white frame picture, installs the device balloons with a
 * default font and opens a scene, so the test only creates and draws. Teardown ends the scene and
 * releases balloons and fonts before GDI+ and the device go.
 */
#include "graphics/sprites/balloon_device.h"

#include <gtest/gtest.h>

#include <cstring>

#include "graphics/tests/graphics_fixture.h"
#include "graphics/text/d3d_font.h"
#include "graphics/text/gdiplus_resources.h"

namespace {

class BalloonDeviceTest : public graphics_testing::GraphicsTest {
protected:
    void SetUp() override {
        GraphicsTest::SetUp();
        ASSERT_TRUE(InitGdiplus());
        std::vector<std::uint32_t> frame(32 * 16, 0xFFFFFFFF);
        AddFile("ui\\balloon.png", Png(frame, 32, 16));
        InstallDeviceBalloons("ui\\balloon.png");
        FontDescription font;
        font.log_font.height = 12;
        font.log_font.weight = 400;
        font.log_font.char_set = text::kCharsetShiftJis;
        std::strcpy(font.log_font.face_name, "ＭＳ ゴシック");
        SetDefaultBalloonFont(font);
        ASSERT_EQ(d3d_app->device->BeginScene(), gpu::kOk);
        // Drops what the setup recorded, so the test sees its own draws only.
        backend_->ClearRecords();
    }
    void TearDown() override {
        d3d_app->device->EndScene();
        RemoveDeviceBalloons();
        ReleaseAllFonts();
        ShutdownGdiplus();
        GraphicsTest::TearDown();
    }
};

// A text balloon on the device: frame quads and glyphs are drawn blended,
// and the blending states are put back afterwards.
TEST_F(BalloonDeviceTest, TextBalloonDrawsFrameAndGlyphsBlended) {
    auto balloon = CreateTextBalloon(20, 10, "ab", nullptr, 0);
    ASSERT_NE(balloon, nullptr);
    ASSERT_TRUE(balloon->frame);
    ASSERT_TRUE(balloon->font);
    EXPECT_EQ(balloon->frame->Width(), 32);
    // 7 here and 9 below are different fillers: if neither query wrote its result, the final
    // comparison would fail instead of passing by chance.
    std::uint32_t blend = 7;
    d3d_app->device->GetRenderState(gpu::kRsAlphaBlendEnable, &blend);
    EXPECT_TRUE(balloon->Draw());
    const auto& draws = backend_->draws();
    // Frame and tail make ten draws, so a minimum of eleven demands at least one for the glyphs.
    ASSERT_GE(draws.size(), 9u + 2u);  // nine frame pieces, the tail, glyphs
    for (const gpu::RecordedDraw& draw : draws) {
        EXPECT_EQ(draw.state.render[gpu::kRsAlphaBlendEnable], 1u);
        EXPECT_EQ(draw.state.render[gpu::kRsSrcBlend], std::uint32_t(gpu::kBlendSrcAlpha));
    }
    std::uint32_t after = 9;
    d3d_app->device->GetRenderState(gpu::kRsAlphaBlendEnable, &after);
    EXPECT_EQ(after, blend);
}

}  // namespace
