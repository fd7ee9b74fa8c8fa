// The field arrow: where its head starts, its vertex, triangle and outline
// counts, its widths on screen, its colours, the edge order of arrows along
// z, an arrow to its own start, and its two draws in the arrow's phase.
#include "interface/shapes/field_arrow.h"

#include <gtest/gtest.h>

#include <cmath>

#include "graphics/device/d3d_application.h"
#include "graphics/sprites/scene_3d_layer.h"
#include "graphics/tests/graphics_fixture.h"
#include "platform/gpu/recording_backend.h"

namespace {

namespace Interface = vessik::Interface;
using gpu::Vector3;

// A camera above and behind the origin looking at it, on a 1280 x 720
// viewport.
struct camera_t {
    // The fields are the left and top edges, the width and height, and the depth range. The
    // projection's 16:9 aspect has to match this size, or the widths measured in pixels would be
    // stretched along one axis.
    gpu::Viewport viewport{0, 0, 1280, 720, 0.0f, 1.0f};
    // The view comes first in the product and the projection second, with a field of view of 45
    // degrees (0.7853982 radians).
    gpu::Matrix view_projection =
        gpu::MatrixMultiply(gpu::MatrixLookAtLH({0, 20, -30}, {0, 0, 0}, {0, 1, 0}),
                            gpu::MatrixPerspectiveFovLH(0.7853982f, 16.0f / 9.0f, 1.0f, 1000.0f));

    // The viewport and the matrix go in with the arrow's ends because its widths are given in
    // pixels, so its world points depend on the camera. The scale multiplies those widths.
    Interface::arrow_geometry_t build(const Vector3& from, const Vector3& to, float height,
                                      double scale = 1.0,
                                      std::uint32_t colour = Interface::kArrowColour) const {
        return Interface::build_arrow_geometry(colour, from, to, height, viewport, view_projection,
                                               scale);
    }
    // Projects a vertex to pixels. The one matrix already holds both view and projection, so the
    // other two places take the identity.
    Vector3 screen(const Interface::arrow_geometry_t::vertex_t& v) const {
        const gpu::Matrix identity = gpu::MatrixIdentity();
        return gpu::Vec3Project({v.x, v.y, v.z}, viewport, identity, identity, view_projection);
    }
    // The screen distance between the two points of a ribbon pair.
    float pair_width(const Interface::arrow_geometry_t& g, std::size_t pair) const {
        // Pair i lies at ribbon[2i] and ribbon[2i + 1], so the 64 vertices make pairs 0 to 31. The
        // ribbon must not be empty, as nothing here checks the index.
        const Vector3 a = screen(g.ribbon[2 * pair]), b = screen(g.ribbon[2 * pair + 1]);
        return std::hypot(a.x - b.x, a.y - b.y);
    }
};

// A flat arrow of length 5 starts its head at sample 14 of 32 and one of length 25 at sample 27,
// while the sizes of all the lists stay the same.
TEST(FieldArrowGeometry, TheHeadStartsLaterOnLongerFlatArrowsAndTheCountsAreFixed) {
    const camera_t camera;
    struct case_t {
        Vector3 from, to;
        float height;
        int head_start;
    };
    const case_t cases[] = {
        {{0, 0, 0}, {5, 0, 0}, 0.0f, 14},     // one cell
        {{-10, 0, 0}, {15, 0, 0}, 0.0f, 27},  // five cells
        {{0, 0, 0}, {0, 0, 5}, 0.0f, 14},     // one cell away from the camera
    };
    for (const case_t& c : cases) {
        const Interface::arrow_geometry_t g = camera.build(c.from, c.to, c.height);
        EXPECT_EQ(g.head_start, c.head_start) << c.to.x << "," << c.to.z;
        EXPECT_EQ(g.ribbon.size(), 64u);
        EXPECT_EQ(g.back.size(), 64u);
        // 32 pairs joined without a break would make 31 quads, or 62 triangles; the arrow has one
        // quad fewer.
        EXPECT_EQ(g.indices.size(), 60u * 3) << "60 triangles";
        // The 65 points are 64 and the first one again. The check is fatal because front and back
        // may not be called on an empty list.
        ASSERT_EQ(g.outline.size(), 65u);
        EXPECT_EQ(g.outline.front().x, g.outline.back().x) << "a closed loop";
        EXPECT_EQ(g.outline.front().z, g.outline.back().z);
    }
}

// The arrow runs slantwise, away from the camera and over an arc, so its samples lie at different
// depths. Their widths in pixels must still come out as given, and double at scale 2.
TEST(FieldArrowGeometry, TheRibbonIsAConstantNumberOfPixelsWideAtEachSample) {
    const camera_t camera;
    for (const double scale : {1.0, 2.0}) {
        const Interface::arrow_geometry_t g = camera.build({-5, 0, 0}, {5, 0, 5}, 1.0f, scale);
        // The head's first sample serves as a pair index: that pair is the body's end, and the
        // next one is the head's base.
        const auto hs = static_cast<std::size_t>(g.head_start);
        const auto px = static_cast<float>(scale);
        // Half widths: 0.5 at the tail, 10 at the body's end, 30 at the
        // head's base, 0.5 at the tip.
        EXPECT_NEAR(camera.pair_width(g, 0), 1.0f * px, 0.05f * px);
        // A half width of 10 makes 20 pixels at scale 1 and 40 at scale 2. The tolerance grows
        // with the scale, so the relative error allowed stays the same.
        EXPECT_NEAR(camera.pair_width(g, hs), 20.0f * px, 0.2f * px);
        EXPECT_NEAR(camera.pair_width(g, hs + 1), 60.0f * px, 0.5f * px);
        EXPECT_NEAR(camera.pair_width(g, 31), 1.0f * px, 0.05f * px);
    }
}

// With height 2 the centre line climbs from 0 at the tail to 2 at sample 15; with height 0 it
// stays at 0 in both places.
TEST(FieldArrowGeometry, TheArcRisesByItsHeightAtTheMiddleAndIsStraightWithoutOne) {
    const camera_t camera;
    for (const float height : {0.0f, 2.0f}) {
        const Interface::arrow_geometry_t g = camera.build({-5, 0, 0}, {5, 0, 0}, height);
        // Sample 15 must belong to the body for its pair to stand for the arc's middle. If the
        // head began earlier, the check below would measure something else.
        ASSERT_GT(g.head_start, 15);
        // The middle of pair 15 (sample 15, before the head) is the arc's
        // middle point.
        const float middle_y = (g.ribbon[30].y + g.ribbon[31].y) / 2;
        EXPECT_NEAR(middle_y, height, 1e-3f) << height;
        const float tail_y = (g.ribbon[0].y + g.ribbon[1].y) / 2;
        EXPECT_NEAR(tail_y, 0.0f, 1e-3f);
    }
}

// The ribbon halves only the alpha, 0x80 to 0x40, and keeps the colour. The outline halves each
// colour channel, rounding down, so 0x11, 0x22 and 0x33 become 0x08, 0x11 and 0x19, and its alpha
// is 0xff whatever came in.
TEST(FieldArrowGeometry, TheRibbonHasHalfTheAlphaAndTheOutlineHalfTheBrightness) {
    const camera_t camera;
    struct case_t {
        std::uint32_t colour, ribbon, outline;
    };
    for (const case_t& c : {case_t{0xffff0000u, 0x7fff0000u, 0xff7f0000u},
                            case_t{0x80112233u, 0x40112233u, 0xff081119u}}) {
        const Interface::arrow_geometry_t g = camera.build({0, 0, 0}, {5, 0, 0}, 0, 1.0, c.colour);
        EXPECT_EQ(g.ribbon[0].colour, c.ribbon);
        // The back vertices carry the outline's colour, not the ribbon's.
        EXPECT_EQ(g.back[0].colour, c.outline);
        EXPECT_EQ(g.outline_colour, c.outline);
    }
}

// Seen from above along the arrow, the first point of a pair is on its left. Towards positive z
// that is the smaller x and towards negative z the larger, so the comparison turns round with dz.
// A fixed order in x would reverse the triangles' winding in one direction.
TEST(FieldArrowGeometry, ArrowsAlongZOrderEachPairByWorldXForBothDirections) {
    const camera_t camera;
    for (const float dz : {10.0f, -10.0f}) {
        const Interface::arrow_geometry_t g = camera.build({1, 0, 0}, {2, 0, dz}, 0.0f);
        // Fatal, because the loop below indexes all 64 vertices unchecked.
        ASSERT_EQ(g.ribbon.size(), 64u);
        for (std::size_t pair = 0; pair < 32; ++pair) {
            const float first = g.ribbon[2 * pair].x, second = g.ribbon[2 * pair + 1].x;
            if (dz > 0)
                EXPECT_LE(first, second) << "pair " << pair;
            else
                EXPECT_GE(first, second) << "pair " << pair;
        }
    }
}

// An arrow without length has no direction to lay its width across. The lists stay empty even with
// a height of 2, so the height alone does not make an arc.
TEST(FieldArrowGeometry, AnArrowToItsOwnStartHasNoGeometry) {
    const camera_t camera;
    const Interface::arrow_geometry_t g = camera.build({3, 1, 3}, {3, 1, 3}, 2.0f);
    EXPECT_TRUE(g.ribbon.empty());
    EXPECT_TRUE(g.indices.empty());
    EXPECT_TRUE(g.outline.empty());
}

class FieldArrowTest : public graphics_testing::GraphicsTest {};

TEST_F(FieldArrowTest, TheArrowDrawsBackThenFrontInItsPhaseOverAClearedDepth) {
    // A reference to the view that the arrow reads when it renders, shared by the whole program.
    // The test's camera is written into it, and the copy taken next puts the old values back at
    // the end.
    vessik::render::view_record_t& view = vessik::render::shared_view_record();
    const vessik::render::view_record_t saved = view;
    const camera_t camera;
    view.viewport = camera.viewport;
    view.view_projection = camera.view_projection;
    struct case_t {
        Vector3 to;
        std::size_t draws;
    };
    for (const case_t& c : {case_t{{5, 0, 0}, 2}, case_t{{0, 0, 0}, 0}}) {
        Interface::arrow_t arrow(Interface::kArrowColour, {0, 0, 0}, c.to, 1.0f);
        // The backend's records grow over the whole test, so the counts before rendering serve as
        // the base for what this arrow adds.
        const std::size_t draws = backend_->draws().size();
        const std::size_t clears = backend_->clears().size();
        vessik::render::layer_record_t layer;
        d3d_app->device->BeginScene();
        layer.layer = 6;
        arrow.render(layer);
        EXPECT_EQ(backend_->draws().size(), draws) << "only phase 7 draws";
        layer.layer = Interface::kArrowRenderPhase;
        arrow.render(layer);
        d3d_app->device->EndScene();
        // The ribbon's two draws, and the outline's line.
        ASSERT_GE(backend_->draws().size() - draws, c.draws);
        if (c.draws == 0) {
            EXPECT_EQ(backend_->draws().size(), draws) << "an arrow to its start draws nothing";
            continue;
        }
        // One clear, of the depth buffer alone: the colours already drawn stay, and the arrow is
        // tested only against depths written after the clear.
        EXPECT_EQ(backend_->clears().size(), clears + 1);
        EXPECT_EQ(backend_->clears().back().flags, gpu::kClearZBuffer);
        const gpu::RecordedDraw& back = backend_->draws()[draws];
        const gpu::RecordedDraw& front = backend_->draws()[draws + 1];
        // The two draws cull opposite windings, so between them both sides of the ribbon can
        // appear. The back is drawn first and the front over it.
        EXPECT_EQ(back.state.render[gpu::kRsCullMode], gpu::kCullCw);
        EXPECT_EQ(front.state.render[gpu::kRsCullMode], gpu::kCullCcw);
        EXPECT_EQ(back.state.fvf, gpu::kFvfXyz | gpu::kFvfDiffuse);
        // The recorded indices are counted in bytes: 60 triangles take 180 indices of two bytes,
        // or 360.
        EXPECT_EQ(back.indices.size(), 180u * 2) << "16-bit indices";
        EXPECT_EQ(back.state.render[gpu::kRsZEnable], 1u);
    }
    view = saved;
}

}  // namespace
