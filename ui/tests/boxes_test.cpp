// Gauges, gradations and the decorated boxes' pixel rectangles.
#include "ui/boxes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "graphics/device/d3d_application.h"
#include "graphics/sprites/balloon.h"
#include "menu_fixture.h"
#include "platform/gpu/recording_backend.h"
#include "ui/appearance.h"
#include "ui/line_segment.h"
#include "ui/menu_widget.h"

namespace {

using vessik::draw_state_t;
namespace widget = vessik::widget;
using widget::directional_t;
using widget::point_t;

// One row of the gauge table: a value in its range, the direction the gauge fills in, and two
// opposite corners, which are enough to fix the filled rectangle. The tests here call prepare with
// a draw state and then read the computed geometry, so most need no drawing; the line is drawn and
// checked through the recorded vertices. Boxes with a frame or balloon run on a fixture that
// installs a balloon device drawing nothing.
struct GaugeCase {
    const char* name;
    double value, minimum, maximum;
    directional_t direction;
    point_t first, third;  // corners 0 (left-top) and 2 (right-bottom)
};

// All rows use a box of 100 x 10. A gauge grows from the edge opposite its direction, so half to
// the left covers x 50 to 100 and half upwards y 5 to 10. An empty range counts as full, and a
// value below the minimum shrinks both corners to the left-top point.
const GaugeCase kGaugeCases[] = {
    {"half to the right", 0.5, 0, 1, directional_t::right, {0, 0}, {50, 10}},
    {"half upwards", 0.5, 0, 1, directional_t::up, {0, 5}, {100, 10}},
    {"half downwards", 0.5, 0, 1, directional_t::down, {0, 0}, {100, 5}},
    {"half to the left", 0.5, 0, 1, directional_t::left, {50, 0}, {100, 10}},
    {"an empty range is full", 3, 2, 2, directional_t::right, {0, 0}, {100, 10}},
    {"below the minimum collapses", -1, 0, 1, directional_t::right, {0, 0}, {0, 0}},
    {"above the maximum is full", 7, 0, 1, directional_t::right, {0, 0}, {100, 10}},
};

TEST(BoxesTest, GaugesFillTheirShareFromTheirEdge) {
    for (const GaugeCase& c : kGaugeCases) {
        // Names the table row in a failure message.
        SCOPED_TRACE(c.name);
        widget::solid_gauge_t gauge({0, 0, 100, 10}, c.direction, 0xFFFFFFFF, 1.0);
        gauge.set_range(c.minimum, c.maximum);
        gauge.set_value(c.value);
        draw_state_t context;
        // The corners are worked out here, from the range and value set above.
        gauge.prepare(context);
        EXPECT_FLOAT_EQ(gauge.corners()[0].x, c.first.x);
        EXPECT_FLOAT_EQ(gauge.corners()[0].y, c.first.y);
        EXPECT_FLOAT_EQ(gauge.corners()[2].x, c.third.x);
        EXPECT_FLOAT_EQ(gauge.corners()[2].y, c.third.y);
    }
}

TEST(BoxesTest, GradationBandsRunFromTheirEdgeForTheirLength) {
    draw_state_t context;
    // A NaN length makes the band as long as the box.
    widget::gradation_box_t whole({0, 0, 50, 100}, directional_t::up, 0xFF000000, 0xFFFFFFFF, 1.0,
                                  std::nanf(""));
    whole.prepare(context);
    // Colour B (V4, V5) on the top edge; the band reaches the bottom.
    EXPECT_FLOAT_EQ(whole.vertices()[4].y, 0);
    EXPECT_FLOAT_EQ(whole.vertices()[5].y, 0);
    EXPECT_FLOAT_EQ(whole.vertices()[0].y, 100);
    widget::gradation_box_t band({0, 0, 50, 100}, directional_t::up, 0xFF000000, 0xFFFFFFFF, 1.0,
                                 20);
    band.prepare(context);
    // The band covers y 0 to 20 from the top edge; V0 and V3 lie on its inner side, where the
    // solid part begins.
    EXPECT_FLOAT_EQ(band.vertices()[0].y, 20);  // solid colour A below top + 20
    EXPECT_FLOAT_EQ(band.vertices()[3].y, 20);
    // A length of 500 exceeds the box's width of 50, so the inner side stops at x = 50.
    widget::gradation_box_t left({0, 0, 50, 100}, directional_t::left, 0xFF000000, 0xFFFFFFFF, 1.0,
                                 500);
    left.prepare(context);
    EXPECT_FLOAT_EQ(left.vertices()[0].x, 50);  // clamped to the box
    // A negative length ends the band at its own edge, never outside the box.
    const struct {
        directional_t direction;
        float x, y;  // V0 for a band of length -30
    } negatives[] = {{directional_t::up, 50, 0},
                     {directional_t::right, 50, 100},
                     {directional_t::down, 0, 100},
                     {directional_t::left, 0, 0}};
    // The length is taken as 0, which puts the band's inner side on its starting edge. Unclamped,
    // the upward band would put V0 at y = -30 instead of 0.
    for (const auto& n : negatives) {
        widget::gradation_box_t box({0, 0, 50, 100}, n.direction, 0xFF000000, 0xFFFFFFFF, 1.0, -30);
        box.prepare(context);
        EXPECT_FLOAT_EQ(box.vertices()[0].x, n.x) << static_cast<int>(n.direction);
        EXPECT_FLOAT_EQ(box.vertices()[0].y, n.y) << static_cast<int>(n.direction);
    }
}

// Balloon pictures of 64 x 64 pixels (16-pixel borders) that draw nothing.
class QuietPicture final : public BalloonPicture {
public:
    std::int32_t Width() const override { return 64; }
    std::int32_t Height() const override { return 64; }
    void DrawQuad(const ScreenRect&, const ScreenRect&, std::uint32_t) override {}
};
// Stands in for the real balloon device, so balloons get their cell sizes without any drawing.
class QuietBalloons final : public BalloonDevice {
public:
    std::shared_ptr<BalloonPicture> LoadFramePicture() override {
        return std::make_shared<QuietPicture>();
    }
    // The balloons in these tests hold no text, so they do without a font.
    std::unique_ptr<BalloonFont> CreateFont(const FontDescription&) override { return nullptr; }
    ScreenRect ScreenArea() override { return ScreenRect{0, 0, 1280, 720}; }
    void BeginDraw() override {}
    void EndDraw() override {}
};

class DecoratedBoxTest : public menu_testing::MenuTest {
protected:
    void SetUp() override {
        MenuTest::SetUp();
        // The device is registered by address, and the fixture keeps ownership of it.
        SetBalloonDevice(&balloons_);
    }
    void TearDown() override {
        // Unregistered before the member is destroyed, so no dangling pointer stays behind.
        SetBalloonDevice(nullptr);
        MenuTest::TearDown();
    }
    QuietBalloons balloons_;
};

TEST_F(DecoratedBoxTest, ScaleAndTranslationPlaceTheBoxAndRotationIsIgnored) {
    widget::frame_box_t frame({10, 20, 110, 70});
    draw_state_t context;
    using vessik::graphic::matrix_t;
    // The rotation makes the matrix's first entry 2 x cos 0.3, about 1.91. Reading that as the
    // scale would give a width of 191, so the expected 200 shows that the rotation is left out.
    context.transform = std::make_shared<matrix_t>(
        matrix_t::scaling(2, 2, 1) * matrix_t::rotation_z(0.3f) * matrix_t::translation(5, 7, 0));
    frame.prepare(context);
    // Position and size: 10 x 2 + 5 = 25, 20 x 2 + 7 = 47, 100 x 2 = 200 and 50 x 2 = 100.
    EXPECT_EQ(frame.pixels(), (widget::pixel_rect_t{25, 47, 200, 100}));
    ASSERT_NE(frame.appearance(), nullptr);
    // The appearance's own rectangle starts at zero, so its right edge is the width and not 25 +
    // 200.
    EXPECT_EQ(frame.appearance()->GetRect().right, 200);
}

TEST_F(DecoratedBoxTest, AFrameBoxTakesTheMenusFrameStyle) {
    EXPECT_FALSE(widget::frame_box_t({0, 0, 10, 10}).appearance()->blur());
    // The box takes the style when it is constructed, as no prepare runs here, so the option must
    // be set first.
    widget::menu::options().frame_style = true;
    EXPECT_TRUE(widget::frame_box_t({0, 0, 10, 10}).appearance()->blur())
        << "the alternative style: a blurred backdrop under the frame";
    // The options are shared by the whole program; later tests expect the default.
    widget::menu::options().frame_style = false;
}

TEST_F(DecoratedBoxTest, TheBalloonSpansItsBordersAndTheBackdropFollowsTheSwitch) {
    widget::balloon_box_t box({100, 100, 300, 160});
    ASSERT_NE(box.balloon(), nullptr);
    draw_state_t context;
    box.prepare(context);
    // Expected sizes are built from the balloon's own cell size, so they don't depend on the
    // picture's dimensions.
    const std::int32_t bw = box.balloon()->CellWidth(), bh = box.balloon()->CellHeight();
    // Made with the centred flag: two border heights.
    EXPECT_EQ(box.balloon()->rect.width(), 200 + 2 * bw);
    EXPECT_EQ(box.balloon()->rect.height(), 2 * bh + 60);
    // Without the centred flag the balloon is one border height taller.
    box.balloon()->flags &= ~CBalloon::kCentred;
    // The extra pixel makes the height 61, so the check also proves that the balloon was laid out
    // anew.
    box.set_rect(100, 100, 300, 161);
    box.prepare(context);
    EXPECT_EQ(box.balloon()->rect.height(), 3 * bh + 61);

    box.set_bokeh(true);
    box.prepare(context);
    // The box's centre is x = 200; the backdrop reaches 12 pixels past the half width of 100 on
    // either side.
    EXPECT_EQ(box.bokeh_rect().left, 200 - 112);
    EXPECT_EQ(box.bokeh_rect().right, 200 + 112);
    box.set_bokeh(false);
    // Switching off drops the backdrop at once, with no prepare in between.
    EXPECT_FALSE(box.has_backdrop());
}

TEST_F(DecoratedBoxTest, ALineKeepsDrawingAcrossADeviceResetAndHidesAtAlphaZero) {
    widget::line_segment_t line({10, 10}, {50, 30}, 0xFF102030, 3, 0.5);
    ASSERT_NE(line.line(), nullptr);
    gpu::Device* device = d3d_app->device;
    // The line already exists and no scene is open, so whatever it holds on the device has to
    // survive the reset or be made again.
    ASSERT_EQ(d3d_app->Reset(nullptr), gpu::kOk);
    ASSERT_EQ(device->BeginScene(), gpu::kOk);
    backend_->ClearRecords();
    draw_state_t context;
    line.draw(context);
    ASSERT_EQ(backend_->draws().size(), 1u);
    std::uint32_t colour = 0;
    // The colour lies behind the four position floats, at byte 16.
    std::memcpy(&colour, backend_->draws()[0].vertices.data() + 16, 4);
    // 255 x 0.5 = 127.5, cut to 7F.
    EXPECT_EQ(colour, 0x7F102030u);  // the alpha byte halved
    context.alpha = 0;
    line.draw(context);
    // The count is still 1, so the second call drew nothing.
    EXPECT_EQ(backend_->draws().size(), 1u);
    device->EndScene();
}

}  // namespace
