#include "graphics/text/overlay_font.h"

#include <gtest/gtest.h>

#include <cstring>

#include "graphics/tests/graphics_fixture.h"
#include "graphics/text/d3d_font.h"
#include "graphics/text/font_preset.h"
#include "graphics/text/gdiplus_resources.h"

namespace {

class OverlayFontTest : public graphics_testing::GraphicsTest {
protected:
    void SetUp() override {
        GraphicsTest::SetUp();
        ASSERT_TRUE(InitGdiplus());
        BuildFontPresets();
        ASSERT_EQ(d3d_app->device->BeginScene(), gpu::kOk);
        backend_->ClearRecords();
    }
    void TearDown() override {
        d3d_app->device->EndScene();
        ReleaseOverlayFont();
        ReleaseAllFonts();
        ShutdownGdiplus();
        reset_font_presets_for_testing();
        GraphicsTest::TearDown();
    }
    // Colour and top-left corner of a recorded glyph quad.
    static std::uint32_t Colour(const gpu::RecordedDraw& draw) {
        std::uint32_t c = 0;
        std::memcpy(&c, draw.vertices.data() + 16, 4);
        return c;
    }
    static float Coordinate(const gpu::RecordedDraw& draw, int index) {
        float value = 0;
        std::memcpy(&value, draw.vertices.data() + 4 * index, 4);
        return value;
    }
};

// The shadow then the text, as the overlay draws them: one font serves both,
// the glyphs carry each pass's colour and the shadow sits two pixels right
// and down.
TEST_F(OverlayFontTest, ShadowThenGreenTextWithOneFont) {
    ASSERT_TRUE(DrawOverlayFontText(13, 12, 22, "A", 0xFF000000u));
    ASSERT_TRUE(DrawOverlayFontText(13, 10, 20, "A", 0xFF00FF00u));
    EXPECT_EQ(font_list_size(), 1u);
    const auto& draws = backend_->draws();
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(Colour(draws[0]), 0xFF000000u);
    EXPECT_EQ(Colour(draws[1]), 0xFF00FF00u);
    EXPECT_FLOAT_EQ(Coordinate(draws[0], 0) - Coordinate(draws[1], 0), 2.0f);
    EXPECT_FLOAT_EQ(Coordinate(draws[0], 1) - Coordinate(draws[1], 1), 2.0f);
    ReleaseOverlayFont();
    EXPECT_EQ(font_list_size(), 0u);
}

}  // namespace
