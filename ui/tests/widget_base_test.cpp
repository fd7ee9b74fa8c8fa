// The widget base: change counters, lazy layout, opacity and vertex placement.
#include "ui/widget_base.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <limits>

#include "core/draw_state.h"
#include "core/node.h"
#include "graphics/tests/graphics_fixture.h"

namespace {

using namespace vessik;

// A solid box as the widget library builds one: rectangle and colour
// properties, laid out in prepare, drawn as a fan of four vertices.
class box_t : public draw::node_t,
              public widget::writable_rect_t<box_t>,
              public widget::writable_color_t<box_t> {
public:
    // The bases are built before the members, so the change counters already exist when the watch
    // receives the box.
    box_t() : watch_(*this) {}
    void prepare(draw::context_t& context) override {
        // Only geometry asks for a new layout. A colour change can be left out because draw reads
        // the colour itself. The first take succeeds even on a box that was never changed.
        if (!watch_.take(*this, /*geometry=*/true, false, false)) return;
        ++layouts;
        // The corners are rebuilt from the rectangle each time because place_points changes them
        // in place; placing the old ones again would add a second shift. They run around the box
        // from the top left, the order a fan needs.
        corners = {{{left, top}, {right, top}, {right, bottom}, {left, bottom}}};
        widget::place_points(context, corners);
    }
    void draw(draw::context_t& context) override {
        // The context's opacity is applied here and not in prepare, so it may change between the
        // two without a new layout. The corners, however, must come from an earlier prepare.
        const std::uint32_t c = widget::modulate_colour(colour, alpha, context.alpha);
        if (!widget::visible_colour(c)) return;
        std::array<widget::colour_vertex_t, 4> v;
        for (std::size_t i = 0; i < 4; ++i) v[i] = {corners[i].x, corners[i].y, 0, 1, c};
        widget::draw_fan(v);
    }
    int layouts = 0;
    std::array<widget::point_t, 4> corners;

private:
    widget::serial_watch_t watch_;
};

TEST(WidgetBaseTest, SettersCountOnlyEffectiveChanges) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    box_t box;
    // Four new edges set in one call count as one geometry change, not four.
    box.set_rect(1, 2, 3, 4).set_color(0xFF102030);
    EXPECT_EQ(box.geometry_serial, 1);
    EXPECT_EQ(box.colour_serial, 1);
    // Equal values change nothing.
    box.set_rect(1, 2, 3, 4).set_color(0xFF102030).set_alpha(1.0);
    EXPECT_EQ(box.geometry_serial, 1);
    EXPECT_EQ(box.colour_serial, 1);
    // NaN never equals itself, so setting it again still counts.
    box.set_rect(nan, 2, 3, 4).set_rect(nan, 2, 3, 4);
    // One change from before plus two NaN calls makes 3. Alpha has no counter of its own: its two
    // NaN calls below raise the colour counter from 1 to 3.
    EXPECT_EQ(box.geometry_serial, 3);
    box.set_alpha(std::nan("")).set_alpha(std::nan(""));
    EXPECT_EQ(box.colour_serial, 3);
    EXPECT_EQ(box.content_serial, 0);
}

TEST(WidgetBaseTest, FirstPrepareLaysOutAndLaterOnesOnlyAfterAChange) {
    box_t box;
    draw_state_t context;
    box.prepare(context);
    box.prepare(context);
    EXPECT_EQ(box.layouts, 1);
    box.set_color(0xFF000000);  // colour is read at draw time only
    box.prepare(context);
    EXPECT_EQ(box.layouts, 1);
    box.set_rect(0, 0, 5, 5);
    box.prepare(context);
    EXPECT_EQ(box.layouts, 2);
}

TEST(WidgetBaseTest, OpacityScalesTheAlphaByte) {
    // The alpha byte is multiplied by both opacities and the fraction dropped: 255 * 0.5 = 127.5
    // gives 0x7F, and 255 * 0.5 * 0.5 = 63.75 gives 0x3F. A product above 255 stops at 0xFF, and
    // NaN counts as 0. The colour bytes stay as they are.
    struct Case {
        std::uint32_t colour;
        double widget, context;
        std::uint32_t expected;
    } cases[] = {
        {0x80112233, 1.0, 1.0, 0x80112233},  // exactly 1: unchanged
        {0xFF112233, 0.5, 1.0, 0x7F112233},  // truncated
        {0xFF112233, 0.5, 0.5, 0x3F112233}, {0xFF112233, 2.0, 1.0, 0xFF112233},  // clamped
        {0xFF112233, 0.0, 1.0, 0x00112233}, {0xFF112233, std::nan(""), 1.0, 0x00112233},
    };
    for (const Case& c : cases)
        EXPECT_EQ(widget::modulate_colour(c.colour, c.widget, c.context), c.expected)
            << std::hex << c.colour << " " << c.widget << " " << c.context;
    // Only the alpha byte decides: white with alpha 0 is invisible, black with alpha 1 is visible.
    EXPECT_FALSE(widget::visible_colour(0x00FFFFFF));
    EXPECT_TRUE(widget::visible_colour(0x01000000));
}

TEST(WidgetBaseTest, PointsAreTransformedSnappedAndMovedToPixelCentres) {
    draw_state_t context;
    std::array<widget::point_t, 2> points{{{10.5f, 20.5f}, {1.5f, 2.25f}}};
    context.pixel_aligned = true;
    // Snapping comes first, then half a pixel is taken off: 20.5 rounds to the even 20 and ends at
    // 19.5, 2.25 rounds to 2 and ends at 1.5.
    widget::place_points(context, points);
    EXPECT_FLOAT_EQ(points[0].x, 9.5f);  // 10.5 rounds to even 10
    EXPECT_FLOAT_EQ(points[0].y, 19.5f);
    EXPECT_FLOAT_EQ(points[1].x, 1.5f);  // 1.5 rounds to 2
    EXPECT_FLOAT_EQ(points[1].y, 1.5f);
    // Image widgets snap only with their own round flag.
    std::array<widget::point_t, 1> kept{{{10.5f, 20.5f}}};
    widget::place_points(context, kept, /*snap=*/false);
    // Without snapping the half pixel is still taken off, so 10.5 becomes 10.0.
    EXPECT_FLOAT_EQ(kept[0].x, 10.0f);
    // A real transform moves the points.
    context.pixel_aligned = false;
    // The scaling applies before the translation: x is 10 * 2 + 100 = 120 and y is 20 * 2 + 50 =
    // 90, each then less 0.5. The other order would give 220 for x.
    context.transform = std::make_shared<graphic::matrix_t>(
        graphic::matrix_t::scaling(2, 2, 1) * graphic::matrix_t::translation(100, 50, 0));
    std::array<widget::point_t, 1> moved{{{10, 20}}};
    widget::place_points(context, moved);
    EXPECT_FLOAT_EQ(moved[0].x, 119.5f);
    EXPECT_FLOAT_EQ(moved[0].y, 89.5f);
}

class WidgetDrawTest : public graphics_testing::GraphicsTest {};

TEST_F(WidgetDrawTest, BoxDrawsAtHalfPixelOffsetAndRestoresTheDeviceStates) {
    gpu::Device* device = d3d_app->device;
    // This differs from the format the box draws with, so the check after the draw can tell a
    // restored format from one left behind.
    device->SetFVF(0x102);
    box_t box;
    box.set_rect(10, 20, 30, 40).set_color(0xFF00FF00);
    draw_state_t context;
    box.prepare(context);
    ASSERT_EQ(device->BeginScene(), gpu::kOk);
    // Clearing the records right before the draw makes entry 0 the box's own draw and the later
    // count of 1 exact.
    backend_->ClearRecords();
    box.draw(context);
    ASSERT_EQ(backend_->draws().size(), 1u);
    const gpu::RecordedDraw& draw = backend_->draws()[0];
    EXPECT_EQ(draw.state.fvf, gpu::kFvfXyzRhw | gpu::kFvfDiffuse);
    // The size must be asserted before the copy below, which takes its length from the recorded
    // bytes and would otherwise overrun the four vertices.
    ASSERT_EQ(draw.vertices.size(), 4 * sizeof(widget::colour_vertex_t));
    std::array<widget::colour_vertex_t, 4> v;
    std::memcpy(v.data(), draw.vertices.data(), draw.vertices.size());
    EXPECT_FLOAT_EQ(v[0].x, 9.5f);
    EXPECT_FLOAT_EQ(v[0].y, 19.5f);
    // Vertex 2 is the bottom right corner, (30, 40) less half a pixel.
    EXPECT_FLOAT_EQ(v[2].x, 29.5f);
    EXPECT_FLOAT_EQ(v[2].y, 39.5f);
    EXPECT_EQ(v[0].colour, 0xFF00FF00u);
    std::uint32_t fvf = 0;
    device->GetFVF(&fvf);
    EXPECT_EQ(fvf, 0x102u);

    // Alpha 0, from the widget or the context, draws nothing but still
    // prepares.
    box.set_alpha(0.0).set_rect(0, 0, 4, 4);
    box.prepare(context);
    EXPECT_EQ(box.layouts, 2);
    box.draw(context);
    // The widget is made opaque again so that only the context's opacity can suppress the next
    // draw.
    box.set_alpha(1.0);
    context.alpha = 0.0;
    box.draw(context);
    EXPECT_EQ(backend_->draws().size(), 1u);
    device->EndScene();
}

}  // namespace
