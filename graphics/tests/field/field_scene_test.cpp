// The field scene frame on the recording device: the target sizes for the
// settings, features dropped when a target cannot be made, the background
// clear and the mirrored camera.
#include "graphics/field/field_scene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "app/frame_hooks.h"
#include "app/settings_values.h"
#include "app/tests/screen_fixture.h"
#include "graphics/device/d3d_application.h"
#include "graphics/device/d3d_texture.h"
#include "graphics/field/field_glare.h"
#include "graphics/field/field_map.h"
#include "graphics/field/field_pass_renderer.h"
#include "graphics/field/field_view_reads.h"
#include "graphics/tests/field/field_fixture.h"
#include "platform/gpu/device.h"
#include "vlib/path_table.h"

namespace {

// Prepares and renders whole field frames on the recording device, then checks the targets,
// clears, draws and device states that result. A test sets the options, the environment and,
// through a floor's material extension, what the water asks for; PrepareFieldTargets and
// RenderFieldScene turn these into targets and passes. What holds only during a pass is caught by
// a phase callback, which copies it out through static pointers to the test's locals. Those
// settings must be in place before the frame is rendered. The last tests call the box test, the
// ground drawing and the fog factor directly.
class FieldSceneTest : public graphics_testing::FieldTest {
protected:
    void SetUp() override {
        FieldTest::SetUp();
        D3D_SetView({0, 5, -10}, {0, 0, 0}, {0, 1, 0});
    }
    // A 1280 x 720 back buffer.
    void WideBackBuffer() {
        // Only the recorded parameters change, and the target sizes are worked out from them; no
        // device is reset here.
        d3d_app->present_parameters.back_buffer_width = 1280;
        d3d_app->present_parameters.back_buffer_height = 720;
    }
    // A missing target counts as edge 0, so a comparison fails instead of dereferencing null.
    static std::uint32_t Edge(const gpu::Ref<D3DTexture>& t) { return t ? t->texture_width : 0; }
    // A level rectangle at y = 0 from x = left to right, z = -2 to 2 (in
    // sight of the camera from x = -4 to 4), its material given `extension`.
    CModel* LoadFloor(float left, float right, const std::string& extension) {
        // Both pictures are registered before the model loads: white for the surface, flat for
        // extensions that name a normal map.
        AddFile("mesh\\map\\white.png", Png({0xFFFFFFFFu}, 1, 1));
        AddFile("mesh\\map\\flat.png", Png({0xFF8080FFu}, 1, 1));
        const graphics_testing::Quad floor{
            "floor",
            {{left, 0, 2}, {right, 0, 2}, {left, 0, -2}, {right, 0, -2}},
            {0, 1, 0},
            "white.png",
            extension};
        return LoadWithEntry(graphics_testing::QuadsX({floor}), "floor", extension);
    }

    SFieldEnvironment environment_;
};

TEST_F(FieldSceneTest, TargetEdgesFollowTheBackBufferAndTheSettings) {
    // The edges are powers of two and do not drop to the size of a tiny back buffer: 64 x 32 still
    // gets 256.
    EXPECT_EQ(FieldTargetBaseEdge(1280, 720), 1024u);
    EXPECT_EQ(FieldTargetBaseEdge(64, 32), 256u);
    EXPECT_EQ(FieldTargetBaseEdge(2560, 1440), 2048u);
    // With the base edge of 1024, reflect level 1 gives 1024 / 4 = 256 for the reflection, twice
    // that for the view under the water and 1024 / 8 = 128 for the glare. Each reduce step halves
    // all three, so 99, held at 4, gives 256 / 16 = 16. Each further reflect level doubles the
    // first two but leaves the glare alone: 99, held at 4, gives 256 * 8 = 2048.
    struct Case {
        std::int32_t reduce, reflect_level;
        std::uint32_t reflect, under, glare;
    };
    // Powers beyond 4 are held at 4 rather than overflowing the edges.
    for (const Case c :
         {Case{0, 1, 256, 512, 128}, Case{1, 1, 128, 256, 64}, Case{0, 2, 512, 1024, 128},
          Case{99, 1, 16, 32, 8}, Case{0, 99, 2048, 4096, 128}}) {
        SCOPED_TRACE(testing::Message() << c.reduce << " " << c.reflect_level);
        WideBackBuffer();
        settings_values().FieldReduce = c.reduce;
        settings_values().ReflectLevel = c.reflect_level;
        // Set afresh for each case, because preparing the targets can clear option bits, as the
        // next test shows.
        field_render_state().options = 0x0C000020 | kFieldMapBaseOptions;
        environment_.glare_integers[0] = 4;
        environment_.glare_integers[1] = 2;
        PrepareFieldTargets(environment_, map_);
        const FieldRenderState& s = field_render_state();
        EXPECT_EQ(Edge(s.reflect), c.reflect);
        EXPECT_EQ(Edge(s.under), c.under);
        EXPECT_EQ(Edge(s.glare), c.glare);
        // The scene target takes the back buffer's own width, whatever the two settings say.
        EXPECT_EQ(Edge(s.scene), 1280u);
        // The glare copies' sum: two samples to a "GLARE" texel each way.
        ASSERT_TRUE(glare_sum_target());
        EXPECT_EQ(glare_sum_target()->texture_width, 2 * c.glare);
        EXPECT_EQ(glare_sum_target()->texture_height, 2 * c.glare);
        // Holds even in the case with FieldReduce at 99: the setting shrinks the targets, not this
        // divisor.
        EXPECT_EQ(TextureReduceDivisor, 1u);
    }
    ASSERT_TRUE(field_render_state().reflect);
    EXPECT_EQ(field_render_state().reflect->name, "REFLECT");
}

TEST_F(FieldSceneTest, ATargetThatCannotBeMadeClearsItsFeature) {
    WideBackBuffer();
    field_render_state().options = 0x0C000020 | kFieldMapBaseOptions;
    environment_.glare_integers[0] = 1;
    environment_.glare_integers[1] = 1;
    // With no video memory left, creating a target fails. This comes after the options are set, so
    // the features are asked for and then refused.
    backend_->set_video_memory(0);
    PrepareFieldTargets(environment_, map_);
    const FieldRenderState& s = field_render_state();
    // The bits must go along with the targets, so that code testing an option does not go on to
    // use a null target.
    EXPECT_EQ(s.options & 0x0C000020u, 0u);
    EXPECT_FALSE(s.reflect || s.under || s.scene || s.glare || glare_sum_target());
    // Shadows and the shading effect are not made: their bits go too.
    EXPECT_EQ(s.options & 0x30000100u, 0u);
}

TEST_F(FieldSceneTest, BackgroundZeroClearsBlackOrTheFogColour) {
    // A background of 0 means that no colour was given: the fog colour stands in when fog is on,
    // opaque black when it is off. In the third case fog is on too, but the given colour wins.
    struct Case {
        std::uint32_t fog, background;
        gpu::Color cleared;
    };
    for (const Case c :
         {Case{0, 0, 0xFF000000u}, Case{1, 0, 0xFF336699u}, Case{1, 0xFF102030u, 0xFF102030u}}) {
        d3d_app->device->SetRenderState(gpu::kRsFogEnable, c.fog);
        d3d_app->device->SetRenderState(gpu::kRsFogColor, 0xFF336699u);
        environment_.background_colour = c.background;
        backend_->ClearRecords();
        RenderFieldScene(nullptr, &environment_, nullptr, map_);
        // One clear for the frame, as the empty map has no water that would call for another view.
        ASSERT_EQ(backend_->clears().size(), 1u);
        EXPECT_EQ(backend_->clears()[0].color, c.cleared);
        EXPECT_NE(backend_->clears()[0].flags & gpu::kClearTarget, 0u);
    }
}

TEST_F(FieldSceneTest, PhasesOfEachPassThenTheOverlayRunWithTheirPassFlags) {
    // A lambda converts to a function pointer only if it captures nothing, so it reaches the local
    // vector through this static. The pointer is set again on every run and is good only while the
    // test runs.
    static std::vector<std::uint32_t>* flags_seen;
    std::vector<std::uint32_t> seen;
    flags_seen = &seen;
    field_render_state().phase_callback = [](int phase, std::uint32_t flags, CFieldMap*) {
        // One entry for the start of each pass and one for the overlay, which makes four:
        // mirrored, under, main and overlay, the last two with flags 0.
        if (phase == kPhaseStart || phase == kPhaseOverlay) flags_seen->push_back(flags);
        return 1;
    };
    WideBackBuffer();
    ASSERT_NE(LoadFloor(-2, 2, "@water 0.06 0.02 @reflect @normalmap flat.png 0"), nullptr);
    field_render_state().options = 0x04000020 | kFieldMapBaseOptions;
    field_render_state().water_normal = {0, 1, 0};
    RenderFieldScene(nullptr, &environment_, nullptr, map_);
    EXPECT_EQ(seen, (std::vector<std::uint32_t>{kFieldPassMirrored, kFieldPassUnder, 0, 0}));
    // Starts at 1, so the check passes only if the device really reports 0 after the passes.
    std::uint32_t clip = 1;
    d3d_app->device->GetRenderState(gpu::kRsClipPlaneEnable, &clip);
    EXPECT_EQ(clip, 0u);
}

TEST_F(FieldSceneTest, TheMirroredPassSeesTheCameraMirroredInAFlatWaterPlane) {
    static gpu::Matrix* seen_view;
    static gpu::Matrix* seen_projection;
    gpu::Matrix view, projection;
    seen_view = &view;
    seen_projection = &projection;
    field_render_state().phase_callback = [](int phase, std::uint32_t flags, CFieldMap*) {
        // The main pass also reports its start; without the flag test it would overwrite the
        // matrices being checked.
        if (phase == kPhaseStart && flags == kFieldPassMirrored) {
            d3d_app->device->GetTransform(gpu::kTsView, seen_view);
            d3d_app->device->GetTransform(gpu::kTsProjection, seen_projection);
        }
        return 1;
    };
    ASSERT_NE(LoadFloor(-2, 2, "@water 0.06 0 @reflect"), nullptr);
    field_render_state().options = 0x20 | kFieldMapBaseOptions;
    field_render_state().water_normal = {0, 1, 0};
    // The plane is 0x + 1y + 0z - 0.5 = 0.
    field_render_state().water_plane = {0, 1, 0, -0.5f};  // y = 0.5
    // Copied before the frame, which changes the application's projection for the mirrored pass
    // and must put it back.
    const gpu::Matrix kept = d3d_app->projection;
    RenderFieldScene(nullptr, &environment_, nullptr, map_);
    // The eye (0, 5, -10) and the target (0, 0, 0) mirrored in y = 0.5; a
    // flat plane keeps the up vector.
    const gpu::Matrix expected = gpu::MatrixLookAtLH({0, -4, -10}, {0, 1, 0}, {0, 1, 0});
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(view.m[r][c], expected.m[r][c], 1e-5f);
    // A look-at from the mirrored eye with the up vector kept has its y axis opposite to that of a
    // true reflection. Negating the y scale puts the image where the main camera sees it in the
    // water. It also reverses the winding, which is why the mirrored pass culls the other way.
    EXPECT_FLOAT_EQ(projection.m[1][1], -kept.m[1][1]);
    // The main pass has the camera back.
    EXPECT_EQ(std::memcmp(&d3d_app->projection, &kept, sizeof kept), 0);
}

TEST_F(FieldSceneTest, TheViewsBelowAreDrawnOnlyWhenSomethingInSightReadsThem) {
    static std::vector<std::uint32_t>* flags_seen;
    struct Case {
        const char* extension;
        float left, right;
        std::vector<std::uint32_t> passes;
    };
    const std::vector<std::uint32_t> both{kFieldPassMirrored, kFieldPassUnder, 0};
    // A reflection or water in sight calls for the mirrored pass. The view under the water needs
    // more: a normal map together with a second water number above 0, so 0.02 without a map, or a
    // map with 0, leaves it out. The last case asks for both views, but its floor spans x = 30 to
    // 40, far outside the 4 units in sight, so only the main pass runs.
    for (const Case& c : {
             Case{"@blend copy", -2, 2, {0}},
             Case{"@reflect", -2, 2, {kFieldPassMirrored, 0}},
             Case{"@water 0.06 0.02 @reflect", -2, 2, {kFieldPassMirrored, 0}},
             Case{"@water 0.06 0 @normalmap flat.png 0", -2, 2, {kFieldPassMirrored, 0}},
             Case{"@water 0.06 0.02 @normalmap flat.png 0", -2, 2, both},
             Case{"@water 0.06 0.02 @reflect @normalmap flat.png 0", 30, 40, {0}},
         }) {
        SCOPED_TRACE(c.extension);
        map_->Release();
        // A new map for each case, so that an earlier floor cannot ask for a view.
        map_ = new CFieldMap;
        std::vector<std::uint32_t> seen;
        // The vector belongs to this round of the loop, so the static is aimed at the new one
        // before anything renders.
        flags_seen = &seen;
        field_render_state().phase_callback = [](int phase, std::uint32_t flags, CFieldMap*) {
            if (phase == kPhaseStart) flags_seen->push_back(flags);
            return 1;
        };
        ASSERT_NE(LoadFloor(c.left, c.right, c.extension), nullptr);
        field_render_state().options |= 0x04000020 | kFieldMapBaseOptions;
        field_render_state().water_normal = {0, 1, 0};
        RenderFieldScene(nullptr, &environment_, nullptr, map_);
        // Skipping a pass does not drop its target: water coming back into sight finds it already
        // made.
        EXPECT_TRUE(field_render_state().reflect && field_render_state().under)
            << "the targets stay made for the settings";
        EXPECT_EQ(seen, c.passes);
    }
}

TEST_F(FieldSceneTest, TheMirroredPassDrawsOnlyWhereTheWaterLiesOnTheScreen) {
    static gpu::Rect* seen_rect;
    static std::uint32_t* seen_scissor;
    gpu::Rect rect{};
    // Stays 0 if the mirrored pass never starts, so a skipped pass fails the test too.
    std::uint32_t scissor = 0;
    seen_rect = &rect;
    seen_scissor = &scissor;
    field_render_state().phase_callback = [](int phase, std::uint32_t flags, CFieldMap*) {
        if (phase == kPhaseStart && flags == kFieldPassMirrored) {
            // Read inside the pass, since the scissor test is switched off again before the frame
            // ends.
            d3d_app->device->GetScissorRect(seen_rect);
            d3d_app->device->GetRenderState(gpu::kRsScissorTestEnable, seen_scissor);
        }
        return 1;
    };
    // Water on the right of the view only, from its centre to beyond its
    // edge; nothing rippled.
    ASSERT_NE(LoadFloor(0.5f, 9, "@water 0 0 @reflect"), nullptr);
    field_render_state().options = 0x20 | kFieldMapBaseOptions;
    field_render_state().water_normal = {0, 1, 0};
    RenderFieldScene(nullptr, &environment_, nullptr, map_);
    ASSERT_TRUE(field_render_state().reflect);
    // The rectangle is in pixels of the reflection target, not of the back buffer, so half of this
    // edge is the middle of the view.
    const auto edge = static_cast<std::int32_t>(field_render_state().reflect->texture_width);
    EXPECT_EQ(scissor, 1u);
    // Sight reaches about x = 4 at the floor's near side, so x = 0.5 lies an eighth of a
    // half-width right of the middle, near 0.56 of the edge. The bounds of a half and three
    // quarters leave room for a small margin.
    EXPECT_GT(rect.left, edge / 2) << "the left half is not read";
    EXPECT_LT(rect.left, edge * 3 / 4);
    // The floor runs on to x = 9, beyond the view, so the rectangle is cut off at the target's
    // edge.
    EXPECT_EQ(rect.right, edge);
    EXPECT_GT(rect.top, 0);
    EXPECT_LT(rect.bottom, edge) << "the water lies between the top and bottom of the view";
    std::uint32_t after = 1;
    d3d_app->device->GetRenderState(gpu::kRsScissorTestEnable, &after);
    EXPECT_EQ(after, 0u) << "the scissor test is off again for the main pass";
}

TEST_F(FieldSceneTest, ABoxDrawsNothingWhollyBehindTheClipPlaneOrOutsideTheScissor) {
    // A 100 x 100 viewport seen through identity matrices, so that pixel x is
    // (x + 1) * 50 and pixel y is (1 - y) * 50; with `w_is_z` the projection
    // divides by z instead. The scissor keeps pixels 40 to 60 each way; the
    // clip plane keeps y >= 1.
    struct Case {
        // The corners `low` and `high` span the box; `scissor` and `clip` switch those tests on,
        // `w_is_z` picks the dividing projection, and `nothing` is the expected answer.
        const char* what;
        gpu::Vector3 low, high;
        bool scissor, clip, w_is_z, nothing;
    };
    // A true answer lets the caller leave the box out, so it must be certain, and doubtful cases
    // answer false. A box ending at pixel 39.5 is kept, being within a pixel of the scissor's edge
    // at 40; so is one whose top at 0.999 misses the plane by 0.001, less than the margin of
    // 0.003. With w = z = -1 the division flips signs: x = -2 would land at pixel 150 instead of
    // on the left, so that box is kept as well.
    const Case cases[] = {
        {"left of the scissor: pixels 0 to 25",
         {-1, -0.1f, 0.5f},
         {-0.5f, 0.1f, 0.5f},
         true,
         false,
         false,
         true},
        {"within a pixel of its left edge: 35 to 39.5",
         {-0.3f, -0.1f, 0.5f},
         {-0.21f, 0.1f, 0.5f},
         true,
         false,
         false,
         false},
        {"right of it: 65 to 80",
         {0.3f, -0.1f, 0.5f},
         {0.6f, 0.1f, 0.5f},
         true,
         false,
         false,
         true},
        {"above it: rows 5 to 25",
         {-0.1f, 0.5f, 0.5f},
         {0.1f, 0.9f, 0.5f},
         true,
         false,
         false,
         true},
        {"inside it", {-0.1f, -0.1f, 0.5f}, {0.1f, 0.1f, 0.5f}, true, false, false, false},
        {"left of it with the scissor off",
         {-1, -0.1f, 0.5f},
         {-0.5f, 0.1f, 0.5f},
         false,
         false,
         false,
         false},
        {"left of it in front of the eye: pixels -50 to 0",
         {-2, -0.1f, 1},
         {-1, 0.1f, 1},
         true,
         false,
         true,
         true},
        {"behind the eye, where its projection says nothing",
         {-2, -0.1f, -1},
         {-1, 0.1f, -1},
         true,
         false,
         true,
         false},
        {"below the plane by 0.5 at most",
         {-0.1f, -1, 0.5f},
         {0.1f, 0.5f, 0.5f},
         false,
         true,
         false,
         true},
        {"reaching the plane", {-0.1f, 0.5f, 0.5f}, {0.1f, 1, 0.5f}, false, true, false, false},
        {"below it by less than the margin (a thousandth of 3)",
         {-0.1f, 0.5f, 0.5f},
         {0.1f, 0.999f, 0.5f},
         false,
         true,
         false,
         false},
    };
    gpu::Device* d = d3d_app->device;
    gpu::Viewport viewport;
    viewport.width = viewport.height = 100;
    d->SetViewport(&viewport);
    const gpu::Rect scissor{40, 40, 60, 60};
    d->SetScissorRect(&scissor);
    // Keeps points with y - 1 >= 0. A box whose top is at 0.5 reaches only -0.5 and is wholly cut
    // away.
    const float plane[4] = {0, 1, 0, -1};
    d->SetClipPlane(0, plane);
    const gpu::Matrix identity = gpu::MatrixIdentity();
    gpu::Matrix divide_by_z = identity;
    // With row vectors the fourth column makes w: this entry adds z to it, and clearing the one
    // below removes the constant 1, leaving w = z.
    divide_by_z.m[2][3] = 1;
    divide_by_z.m[3][3] = 0;
    d->SetTransform(gpu::kTsView, &identity);
    for (const Case& c : cases) {
        d->SetRenderState(gpu::kRsScissorTestEnable, c.scissor ? 1 : 0);
        d->SetRenderState(gpu::kRsClipPlaneEnable, c.clip ? 1 : 0);
        d->SetTransform(gpu::kTsProjection, c.w_is_z ? &divide_by_z : &identity);
        // The box test takes only the corners and a matrix as arguments; viewport, scissor, clip
        // plane and transforms come from the device, so all of them are set before the call.
        EXPECT_EQ(BoxDrawsNothing(c.low, c.high, identity, *d), c.nothing) << c.what;
    }
    d->SetRenderState(gpu::kRsScissorTestEnable, 0);
    d->SetRenderState(gpu::kRsClipPlaneEnable, 0);
}

TEST_F(FieldSceneTest, ABackgroundPictureIsDrawnOverTheViewportAfterADepthClear) {
    AddFile("mesh\\map\\back.png", Png(std::vector<std::uint32_t>(16, 0xFF102030u), 4, 4));
    CPathTable::Init(L"");
    environment_.background_image = "back.png";
    environment_.background_values[0] = environment_.background_values[1] = 1.0f;
    field_render_state().options = kFieldMapBaseOptions;
    // Passed to the frame as its viewport, 64 x 32.
    const gpu::Rect rect{0, 0, 64, 32};
    d3d_app->device->BeginScene();
    backend_->ClearRecords();
    RenderFieldScene(nullptr, &environment_, &rect, map_);
    d3d_app->device->EndScene();
    ASSERT_TRUE(field_render_state().background);
    ASSERT_EQ(backend_->clears().size(), 1u);
    // The picture covers the colour, so the single clear leaves the colour target alone.
    EXPECT_EQ(backend_->clears()[0].flags & gpu::kClearTarget, 0u);
    ASSERT_EQ(backend_->draws().size(), 1u);
    const gpu::DeviceState& s = backend_->draws()[0].state;
    // Clamping keeps filtering at the picture's border from blending in texels of the opposite
    // side.
    EXPECT_EQ(s.sampler[0][gpu::kSampAddressU], gpu::kTAddressClamp);
    // With the depth test off nothing is written to the depth buffer either, so the picture cannot
    // hide the field drawn after it.
    EXPECT_EQ(s.render[gpu::kRsZEnable], 0u);
    // Wrapping again for the field.
    std::uint32_t address = 0;
    d3d_app->device->GetSamplerState(0, gpu::kSampAddressU, &address);
    EXPECT_EQ(address, gpu::kTAddressWrap);
}

// The endless ground starts at the horizon's row: the view direction pitched
// by p meets the horizon tan(p) / tan(fov / 2) half-heights off the middle.
// A horizon at or below the bottom draws nothing, however far up the camera
// looks.
TEST_F(FieldSceneTest, TheGroundStartsAtTheHorizonAndVanishesBelowIt) {
    AddFile("mesh\\map\\back.png", Png(std::vector<std::uint32_t>(16, 0xFF102030u), 4, 4));
    CPathTable::Init(L"");
    environment_.background_image = "back.png";
    environment_.background_values[0] = environment_.background_values[1] = 1.0f;
    environment_.background_form = 3;
    field_render_state().options = kFieldMapBaseOptions;
    // The ground is drawn by a direct call below, without a whole frame, so its picture has to be
    // loaded here first.
    PrepareFieldTargets(environment_, map_);
    ASSERT_TRUE(field_render_state().background);
    // Must equal the angle the projection was set up with, since the expected row is computed from
    // it.
    constexpr float kFov = 0.8f;  // the fixture's projection
    const gpu::Rect rect{0, 0, 64, 32};
    struct Case {
        float pitch_down;  // degrees
        bool drawn;
    };
    // Half the field of view is 0.4 radians, about 22.9 degrees, and the cases close in on it.
    // Looking up by 22 degrees puts the horizon at row 16 * (1 + 0.404 / 0.423), about 31.3, still
    // inside the 32 rows. At 24 degrees it is about 32.8, and nothing is drawn. Looking down by 30
    // puts it near -5.9, above the view, so the ground starts at row 0.
    for (const Case c : {Case{30, true}, Case{10, true}, Case{0, true}, Case{-10, true},
                         Case{-22, true}, Case{-24, false}, Case{-30, false}, Case{-60, false}}) {
        SCOPED_TRACE(c.pitch_down);
        const float p = c.pitch_down * 0.017453292f;
        const gpu::Vector3 eye{3, 5, -2};
        // The target lies 10 units along the pitched direction, lower for a positive angle. The
        // eye is off the origin on purpose: the horizon depends on the direction alone.
        D3D_SetView(eye, {eye.x, eye.y - 10 * std::sin(p), eye.z + 10 * std::cos(p)}, {0, 1, 0});
        backend_->ClearRecords();
        d3d_app->device->BeginScene();
        DrawFieldGround(rect, 0xFFFFFFFFu, environment_);
        d3d_app->device->EndScene();
        ASSERT_EQ(backend_->draws().size(), c.drawn ? 1u : 0u);
        if (!c.drawn) continue;
        float top_left[2];
        // The first recorded vertex is the top left corner and begins with its screen x and y.
        std::memcpy(top_left, backend_->draws()[0].vertices.data(), sizeof top_left);
        const float horizon = 16 * (1 - std::tan(p) / std::tan(kFov / 2));
        // The recorded corner sits half a pixel above its row, so the half is added back before
        // comparing.
        EXPECT_NEAR(top_left[1] + 0.5f, std::max(0.0f, horizon), 0.01f);
    }
}

TEST_F(FieldSceneTest, FogFactorFollowsTheDeviceFogMode) {
    gpu::Device* d = d3d_app->device;
    // Render states are 32-bit integers, so a float is handed over as its bit pattern and not as a
    // converted number.
    const auto bits = [](float f) {
        std::uint32_t b;
        std::memcpy(&b, &f, sizeof b);
        return b;
    };
    d->SetRenderState(gpu::kRsFogStart, bits(10));
    d->SetRenderState(gpu::kRsFogEnd, bits(20));
    d->SetRenderState(gpu::kRsFogDensity, bits(0.1f));
    struct Case {
        std::uint32_t table, vertex;
        float distance, factor;
    };
    // Linear fog from 10 to 20 gives (20 - 15) / 10 = 0.5 at distance 15; at 30 the result of -1
    // is held at 0, and at 5 the result of 1.5 is held at 1. For both exponential modes density
    // times distance is 0.1 * 10 = 1, and its square is 1 too, so each gives e^-1, about 0.368.
    // The third case shows the vertex mode used when the table mode is off; with both off the
    // factor is 1, no fog at all.
    for (const Case c : {Case{gpu::kFogLinear, 0, 15, 0.5f}, Case{gpu::kFogLinear, 0, 30, 0.0f},
                         Case{0, gpu::kFogLinear, 5, 1.0f}, Case{gpu::kFogExp, 0, 10, 0.36787944f},
                         Case{gpu::kFogExp2, 0, 10, 0.36787944f}, Case{0, 0, 50, 1.0f}}) {
        d->SetRenderState(gpu::kRsFogTableMode, c.table);
        d->SetRenderState(gpu::kRsFogVertexMode, c.vertex);
        EXPECT_NEAR(DeviceFogFactor(c.distance), c.factor, 1e-5f) << c.table << " " << c.distance;
    }
}

}  // namespace
