#include "field/screen_trail.h"

#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "field/field_objects.h"
#include "graphics/device/d3d_application.h"
#include "graphics/device/d3d_texture.h"
#include "graphics/tests/graphics_fixture.h"
#include "platform/gpu/backend.h"

namespace {

using namespace ombrel;

struct QuadVertex {
    float x, y, z, rhw;
    std::uint32_t colour;
    float u, v;
};

class ScreenTrailTest : public graphics_testing::GraphicsTest {
protected:
    void TearDown() override {
        TrailClock() = 0.0;
        trail_.Release();
        graphics_testing::GraphicsTest::TearDown();
    }
    CScreenTrail trail_;
    std::uint8_t flags_ = 0;
};

TEST_F(ScreenTrailTest, StrengthZeroMakesNoCopyAndDrawsNothing) {
    // The field's own default: its update and scene leave the trail alone.
    CFieldObj field;
    EXPECT_EQ(field.trail_strength, 0.0f);
    trail_.Advance(0.5, field.trail_strength, &flags_);
    trail_.Draw(field.trail_strength, field.trail_zoom, field.trail_centre, &flags_);
    EXPECT_EQ(trail_.copy(), nullptr);
    EXPECT_EQ(flags_, 0);
    EXPECT_EQ(TrailClock(), 0.0);
    EXPECT_TRUE(backend_->draws().empty());
}

TEST_F(ScreenTrailTest, ACopyIsTakenOncePerSixtiethAndDrawnOnceZoomedAboutItsCentre) {
    // Steps of 0.01 s: the clock enters its second sixtieth (0.0167 s) at
    // the second step, and its third (0.0333 s) at the fourth.
    const bool copied_after[] = {false, true, false, true};
    for (bool copied : copied_after) {
        flags_ = 0;
        trail_.Advance(0.01, 0.5f, &flags_);
        EXPECT_EQ(flags_ & kFieldNewCopy, copied ? kFieldNewCopy : 0);
    }
    ASSERT_NE(trail_.copy(), nullptr);
    EXPECT_EQ(trail_.copy()->texture_width, 64u);  // the back buffer's size
    EXPECT_EQ(trail_.copy()->texture_height, 32u);
    const float centre[2] = {0.25f, 0.5f};
    d3d_app->device->BeginScene();
    trail_.Draw(0.5f, 1.5f, centre, &flags_);
    EXPECT_EQ(flags_ & kFieldNewCopy, 0);
    trail_.Draw(0.5f, 1.5f, centre, &flags_);  // no new copy: nothing more
    d3d_app->device->EndScene();
    ASSERT_EQ(backend_->draws().size(), 1u);
    QuadVertex v[4];
    ASSERT_EQ(backend_->draws()[0].vertices.size(), sizeof v);
    std::memcpy(v, backend_->draws()[0].vertices.data(), sizeof v);
    // 64 x 32 widened by half: 8 to the left, 24 to the right, 8 above and
    // below; screen quads sit half a pixel up and left.
    EXPECT_FLOAT_EQ(v[0].x, -8.5f);
    EXPECT_FLOAT_EQ(v[0].y, -8.5f);
    EXPECT_FLOAT_EQ(v[3].x, 87.5f);
    EXPECT_FLOAT_EQ(v[3].y, 39.5f);
    EXPECT_EQ(v[0].colour, 0x7FFFFFFFu);  // alpha trunc(0.5 x 255)
}

TEST_F(ScreenTrailTest, AStepWithoutACopySkipsAndTheNextTriesAgain) {
    backend_->set_video_memory(0);
    trail_.Advance(0.02, 1.0f, &flags_);
    EXPECT_EQ(trail_.copy(), nullptr);
    EXPECT_EQ(TrailClock(), 0.0);
    backend_->set_video_memory(256ull << 20);
    trail_.Advance(0.02, 1.0f, &flags_);
    EXPECT_NE(trail_.copy(), nullptr);
    EXPECT_EQ(flags_, kFieldNewCopy);
}

// On the OpenGL device the copy holds what the back buffer showed, and the
// full-strength trail puts it back over a newer frame.
TEST(ScreenTrailPixelTest, TheCopyShowsTheEarlierFrame) {
    std::string why;
    if (!graphics_testing::StartOpenGlDevice(16, 16, &why)) {
        gpu::SetBackendFactory({});
        GTEST_SKIP() << why;
    }
    gpu::Device* d = d3d_app->device;
    {
        CScreenTrail trail;
        std::uint8_t flags = 0;
        d->Clear(0, nullptr, gpu::kClearTarget, 0xFFFF0000u, 1.0f, 0);
        trail.Advance(0.02, 1.0f, &flags);
        d->Clear(0, nullptr, gpu::kClearTarget, 0xFF0000FFu, 1.0f, 0);
        const float centre[2] = {0.5f, 0.5f};
        d->BeginScene();
        trail.Draw(1.0f, 1.0f, centre, &flags);
        d->EndScene();
        EXPECT_EQ(graphics_testing::BackBufferPixel(8, 8), 0xFF0000u);
    }
    TrailClock() = 0.0;
    reset_d3d_application_for_testing();
    gpu::SetBackendFactory({});
}

}  // namespace
