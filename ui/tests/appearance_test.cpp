// Frame styles, buttons, the shared frame pictures and metrics, and the clip
// guard.
#include "ui/appearance.h"

#include <gtest/gtest.h>

#include <vector>

#include "graphics/device/d3d_texture.h"
#include "menu_fixture.h"
#include "ui/device_guards.h"
#include "ui/frame_menu.h"
#include "ui/frame_resources.h"

namespace {

using menu2::CStandardFrameAppearance;
using menu2::DrawParameter;

// Puts numbered frame pictures and a metrics file into the test's file set, so each test chooses
// what the styles load. The tests then read back margins, insets, vertex batches and recorded
// draws, with sizes picked so that every source of a value gives a different number. Pictures and
// metrics are shared between frames, so a test that swaps the metrics file midway resets the
// shared resources first.
class AppearanceTest : public menu_testing::MenuTest {
protected:
    // The picture is plain opaque grey because the tests only depend on its size.
    void Picture(int index, std::uint32_t width, std::uint32_t height) {
        AddFile("bmp\\frame" + std::to_string(index) + ".png",
                Png(std::vector<std::uint32_t>(width * height, 0xFF808080u), width, height));
    }
    void Metrics(std::vector<std::uint8_t> bytes) { AddFile("data\\mainFrame.dat", bytes); }
    // Writes the value as four little-endian bytes, so 7 becomes 07 00 00 00. The vector must
    // already reach offset + 4, as nothing here grows it.
    static void Put(std::vector<std::uint8_t>& bytes, std::size_t offset, std::int32_t value) {
        for (int i = 0; i < 4; ++i)
            bytes[offset + i] = std::uint8_t(std::uint32_t(value) >> (8 * i));
    }
};

TEST_F(AppearanceTest, MarginsComeFromTheCornerPictureWhenTheMetricsAreZero) {
    Picture(0, 16, 16);
    Picture(1, 10, 16);
    Picture(2, 16, 6);
    // Picture 3 is the corner picture: half of 24 x 20 gives the margins 12 and 10. The other
    // three have different sizes, so a margin taken from one of them would show.
    Picture(3, 24, 20);
    // 64 bytes is the size the reader accepts, so these zeros count as real metrics that leave the
    // choice to the picture.
    Metrics(std::vector<std::uint8_t>(64, 0));
    CStandardFrameAppearance frame;
    frame.SetScale(1);
    EXPECT_FLOAT_EQ(frame.MarginX(), 12);
    EXPECT_FLOAT_EQ(frame.MarginY(), 10);
    // Metrics win over the pictures, overrides over the metrics.
    menu2::reset_frame_resources_for_testing();
    std::vector<std::uint8_t> bytes(64, 0);
    // Only the x margin is set. The y metric stays 0, so MarginY still comes from the picture as
    // 20 / 2 = 10.
    Put(bytes, 0, 7);
    Put(bytes, 8, 2);  // left inset
    Metrics(bytes);
    CStandardFrameAppearance with_metrics;
    with_metrics.SetScale(1);
    EXPECT_FLOAT_EQ(with_metrics.MarginX(), 7);
    EXPECT_FLOAT_EQ(with_metrics.MarginY(), 10);
    // The left side loses its inset of 2 and one more pixel, 7 - 2 - 1 = 4, while the right side
    // with inset 0 keeps the full margin of 7.
    EXPECT_FLOAT_EQ(with_metrics.OuterInsets().left, (7 - 2) - 1);
    EXPECT_FLOAT_EQ(with_metrics.OuterInsets().right, 7);
    // kNotSet leaves y without an override, so only x changes, from the metric's 7 to 3.
    with_metrics.SetMarginOverride(3, CStandardFrameAppearance::kNotSet);
    EXPECT_FLOAT_EQ(with_metrics.MarginX(), 3);
}

TEST_F(AppearanceTest, BorderMetricsRebuildTheFrameOnlyWhenAValueChanges) {
    Picture(3, 24, 20);
    constexpr std::int32_t kUnset = CStandardFrameAppearance::kNotSet;
    // Entries 0 and 1 are the margins, 2 to 5 the insets in the argument order of
    // SetInsetOverride.
    const CStandardFrameAppearance::border_metrics_t metrics{18,     18,     kUnset,
                                                             kUnset, kUnset, kUnset};
    CStandardFrameAppearance frame;
    frame.SetScale(1);
    DrawParameter parameter;
    ASSERT_EQ(d3d_app->device->BeginScene(), gpu::kOk);
    // Rendering builds the frame and clears the dirty flag, which the checks below need as their
    // starting point.
    menu2::Render(frame, parameter);
    ASSERT_FALSE(frame.dirty());
    frame.SetBorderMetrics(metrics);
    EXPECT_TRUE(frame.dirty());
    EXPECT_EQ(frame.BorderMetrics(), metrics);
    EXPECT_FLOAT_EQ(frame.MarginY(), 18) << "set over the corner picture's half";
    // Clears the flag again, so that the repeated setters below would be caught if they raised it.
    menu2::Render(frame, parameter);
    // The same values again, whole or in parts, change nothing.
    frame.SetBorderMetrics(metrics);
    frame.SetMarginOverride(18, 18);
    frame.SetInsetOverride(kUnset, kUnset, kUnset, kUnset);
    EXPECT_FALSE(frame.dirty());
    // The second inset argument lands in entry 3 of the border metrics.
    frame.SetInsetOverride(kUnset, 2, kUnset, kUnset);
    EXPECT_TRUE(frame.dirty());
    EXPECT_EQ(frame.BorderMetrics()[3], 2);
    EXPECT_EQ(frame.BorderMetrics()[0], 18) << "the borders stay";
    // Unset again, the borders fall back to the picture.
    frame.SetBorderMetrics({kUnset, kUnset, kUnset, kUnset, kUnset, kUnset});
    // Half of the corner picture's height again, 20 / 2.
    EXPECT_FLOAT_EQ(frame.MarginY(), 10);
    d3d_app->device->EndScene();
}

TEST_F(AppearanceTest, AFrameOfInnerSizeZeroStillDrawsEdgesAndCorners) {
    for (int i = 0; i < 4; ++i) Picture(i, 16, 16);
    CStandardFrameAppearance frame;
    frame.SetScale(1);
    frame.SetSize(0, 0);
    DrawParameter parameter(100, 50);
    ASSERT_EQ(d3d_app->device->BeginScene(), gpu::kOk);
    // Forgets earlier draws, so the count below covers this one render.
    backend_->ClearRecords();
    menu2::Render(frame, parameter);
    d3d_app->device->EndScene();
    // Batches 1 and 2 are the edges, two quads of four vertices each; batch 3 holds the four
    // corners, 4 x 4 = 16 vertices.
    EXPECT_EQ(frame.batches()[1].vertices.size(), 8u);
    EXPECT_EQ(frame.batches()[2].vertices.size(), 8u);
    EXPECT_EQ(frame.batches()[3].vertices.size(), 16u);
    // Background (the insets reach beyond the empty inner area), edges and
    // corners: four indexed draws.
    ASSERT_EQ(backend_->draws().size(), 4u);
    // Indices are recorded as bytes: four corner quads of six 16-bit indices make 24 indices, or
    // 48 bytes.
    EXPECT_EQ(backend_->draws()[3].indices.size(), 24 * sizeof(std::uint16_t));
    const menu2::rect_f outer = frame.GetOuterRect(parameter);
    // The margin is 16 / 2 = 8. The left side gives up one pixel of it and the right side does
    // not, so an empty frame at x = 100 spans 93 to 108.
    EXPECT_FLOAT_EQ(outer.left, 100 - 7);
    EXPECT_FLOAT_EQ(outer.right, 100 + 8);
}

TEST_F(AppearanceTest, AWrongSizedMetricsFileIsLoggedOnceAndReadAsZero) {
    std::vector<std::uint8_t> bytes(63, 0);
    // A value that would show up as 9 if the short file were read after all.
    Put(bytes, 0, 9);
    Metrics(bytes);
    EXPECT_EQ(menu2::MetricAt(menu2::FrameMetrics(), 0), 0);
    // The second read must give the same zero without logging again, which the count at the end
    // proves.
    EXPECT_EQ(menu2::MetricAt(menu2::FrameMetrics(), 0), 0);
    // The frame menus read the same file and ignore it without a word.
    reset_frame_menus_for_testing();
    {
        CMenu menu;
        menu.CalcRect();
        EXPECT_EQ(menu.edge_width, 0);
    }
    int logged = 0;
    // Each match adds 1, so the sum is the number of log lines with this message.
    for (const std::string& line : LogLines())
        logged += line.find("error: mainFrame size error. 64 != 63") != std::string::npos;
    EXPECT_EQ(logged, 1);
    // Keeps what the frame menus took from this file from reaching later tests.
    reset_frame_menus_for_testing();
}

TEST_F(AppearanceTest, AFramePictureLivesWhileAStyleHoldsIt) {
    Picture(3, 8, 8);
    // A weak pointer watches the picture without keeping it alive.
    std::weak_ptr<D3DTexture> seen;
    {
        const std::shared_ptr<D3DTexture> first = menu2::GetFrameImage(3);
        ASSERT_NE(first, nullptr);
        // While one holder exists, a second request returns the same object instead of loading
        // another.
        EXPECT_EQ(menu2::GetFrameImage(3), first);
        seen = first;
    }
    // The last holder went out of scope, so nothing behind GetFrameImage may still own the
    // picture.
    EXPECT_TRUE(seen.expired());
    const std::shared_ptr<D3DTexture> again = menu2::GetFrameImage(3);
    ASSERT_NE(again, nullptr);
    // The next request loads the picture afresh from the file.
    EXPECT_EQ(again->image_width, 8u);
    EXPECT_EQ(menu2::GetFrameImage(4), nullptr);  // no such picture
}

TEST_F(AppearanceTest, ButtonsCentreTheirStatePicturesOnThePosition) {
    Picture(4, 32, 32);
    Picture(5, 20, 10);
    menu2::CStandardButtonAppearance button;
    // Each kind's cell one pixel in on every side: a 16 x 16 quarter cell of
    // picture 4 or a 10 x 10 half of picture 5, so 14 x 14 or 8 x 8.
    const struct {
        int kind;
        float width, height;
    } kinds[] = {{0, 14, 14}, {2, 14, 14}, {1, 8, 8}, {3, 8, 8}};
    for (const auto& k : kinds) {
        // The same button goes through all kinds, so a size left over from the previous kind would
        // fail the next row.
        button.SetKind(k.kind);
        button.SetPosition(100, 50);
        const menu2::rect_f r = button.GetRect();
        EXPECT_FLOAT_EQ(r.left, 100 - k.width / 2) << k.kind;
        EXPECT_FLOAT_EQ(r.top, 50 - k.height / 2) << k.kind;
        EXPECT_FLOAT_EQ(r.right, 100 + k.width / 2) << k.kind;
        EXPECT_FLOAT_EQ(r.bottom, 50 + k.height / 2) << k.kind;
    }
    button.SetKind(0);
    button.SetPosition(100, 50);
    // At kind 0 the rectangle runs from 93 to 107 and 43 to 57. The left and top edges belong to
    // the button, the right edge does not.
    EXPECT_TRUE(button.HitTest(93, 43));
    EXPECT_FALSE(button.HitTest(107, 50));
}

TEST_F(AppearanceTest, TheClipGuardFallsBackToAViewportTheDeviceTakes) {
    // Clears the scissor-test capability bit, so the guard has to clip by narrowing the viewport
    // instead.
    d3d_app->caps.raster_caps &= ~0x01000000u;
    gpu::Viewport before;
    d3d_app->device->GetViewport(&before);
    {
        menu2::CClipGuard clip;
        // The rectangle is given by its edges: 20 - 4 = 16 wide and 12 - 2 = 10 high.
        clip.Set({4, 2, 20, 12});
        gpu::Viewport viewport;
        d3d_app->device->GetViewport(&viewport);
        EXPECT_EQ(viewport.x, 4u);
        EXPECT_EQ(viewport.width, 16u);
        EXPECT_EQ(viewport.height, 10u);
        // The narrowed viewport must still span the full depth range.
        EXPECT_FLOAT_EQ(viewport.min_z, 0.0f);
        EXPECT_FLOAT_EQ(viewport.max_z, 1.0f);
    }
    // The guard's scope has ended, and its destructor must have put the old viewport back.
    gpu::Viewport after;
    d3d_app->device->GetViewport(&after);
    EXPECT_EQ(after.width, before.width);
}

}  // namespace
