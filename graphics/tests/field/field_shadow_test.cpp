// The shadow map pass on the recording device: the clip of the view volume,
// the targets and their formats, the passes the opaque phase runs in, the
// receivers' box and a view that misses it.
#include "graphics/field/field_shadow.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/frame_hooks.h"
#include "app/settings_values.h"
#include "app/tests/screen_fixture.h"
#include "graphics/device/d3d_application.h"
#include "graphics/field/field_map.h"
#include "graphics/field/field_material.h"
#include "graphics/field/field_pass_renderer.h"
#include "graphics/field/field_scene.h"
#include "graphics/tests/field/field_fixture.h"
#include "platform/gpu/device.h"
#include "platform/gpu/effect.h"
#include "platform/gpu/resource.h"
#include "tests/support/build_paths.h"
#include "vlib/path_table.h"

namespace {

using shadow_fit::Body;
using shadow_fit::ClipBody;
using shadow_fit::Plane;

// An effect of the technique's shape with programs that do nothing.
constexpr const char* kShadowEffect = R"(effect 1
variant CutOut = 1
parameter float4x4 mP
shader nothing_vs <<END
#version 330 core
void main() { gl_Position = vec4(0.0); }
END
shader white_fs <<END
#version 330 core
out vec4 c;
void main() { c = vec4(1.0); }
END
technique RenderShadowScene
pass Caster
vertex use nothing_vs
fragment use white_fs
pass Receiver
vertex use nothing_vs
fragment use white_fs
)";

// One triangle at z = 10 in front of the camera, a shadow receiver.
std::string TriangleX() {
    return "xof 0303txt 0032\nFrame F { Mesh M { 3; -5;0;10;, 0;5;10;, 5;0;10;; 1; 3; 0, 1, 2;; "
           "MeshMaterialList { 1; 1; 0;; Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; } } } }\n";
}

struct PhaseFlags {
    std::vector<std::uint32_t> opaque;
};
PhaseFlags* g_flags = nullptr;

int RecordOpaque(int phase, std::uint32_t flags, CFieldMap*) {
    if (phase == kPhaseOpaque) g_flags->opaque.push_back(flags);
    return 1;
}

class FieldShadowTest : public graphics_testing::FieldTest {
protected:
    void SetUp() override {
        FieldTest::SetUp();
        CPathTable::Init(L"");
        AddFile("shader\\ShadowMap.fx", {kShadowEffect, kShadowEffect + strlen(kShadowEffect)});
        const std::string plane = TriangleX();
        AddFile("mesh\\map\\plane.x", {plane.begin(), plane.end()});
        model_ = map_->Load("mesh\\map\\plane.x", nullptr, nullptr, nullptr, false, 0);
        D3D_SetView({0, 5, -5}, {0, 0, 10}, {0, 1, 0});
        gpu::Light light;
        light.type = gpu::LightType::kDirectional;
        light.direction[1] = -1;
        light.direction[2] = 0.5f;
        d3d_app->device->SetLight(0, &light);
        d3d_app->device->LightEnable(0, 1);
        environment_.shadow_map_values[0] = 0.6f;
        environment_.shadow_map_values[1] = 0.02f;
        g_flags = &flags_;
    }
    void TearDown() override {
        g_flags = nullptr;
        FieldTest::TearDown();
    }

    CModel* model_ = nullptr;
    SFieldEnvironment environment_;
    PhaseFlags flags_;
};

TEST(ShadowFitTest, ClippingAQuadByAPlaneKeepsTheInsideAndClosesTheCut) {
    // The unit cube's six faces, cut by x <= 0.5.
    const Body cube = shadow_fit::FrustumBody(gpu::MatrixIdentity());
    ASSERT_EQ(cube.size(), 6u);
    const Body cut = ClipBody(cube, Plane{{1, 0, 0}, 0.5f});
    // Five faces remain (the +x face goes whole) and the cut adds a closing
    // face of four corners.
    ASSERT_EQ(cut.size(), 6u);
    EXPECT_EQ(cut.back().size(), 4u);
    for (const auto& polygon : cut)
        for (const gpu::Vector3& p : polygon) EXPECT_LE(p.x, 0.5f + 1e-5f);
    for (const gpu::Vector3& p : cut.back()) EXPECT_NEAR(p.x, 0.5f, 1e-5f);
    // A plane with everything outside leaves nothing.
    EXPECT_TRUE(ClipBody(cube, Plane{{1, 0, 0}, -2.0f}).empty());
}

TEST_F(FieldShadowTest, TheShadowMapIsR32FWhenR16FIsRefusedAndHalvedByTheReduction) {
    d3d_app->present_parameters.back_buffer_width = 1280;
    d3d_app->present_parameters.back_buffer_height = 720;
    for (const std::int32_t reduce : {0, 1}) {
        settings_values().FieldReduce = reduce;
        field_render_state().shadow.reset();
        field_render_state().options |= 0x30000000u;
        PrepareFieldTargets(environment_, map_);
        FieldShadowRecord* shadow = field_render_state().shadow.get();
        ASSERT_NE(shadow, nullptr);
        EXPECT_EQ(shadow->shadow_map->format, gpu::kFmtR32F);
        EXPECT_EQ(shadow->shadow_map->texture_width, reduce == 0 ? 1024u : 512u);
        EXPECT_FLOAT_EQ(shadow->strength, 0.6f);
        EXPECT_FLOAT_EQ(shadow->bias, 0.02f);
    }
    // The refused format is no failure of the field's.
    for (const std::string& line : LogLines())
        EXPECT_EQ(line.find("D3DTexture::Create"), std::string::npos) << line;
    // Strength 0 turns shadows off for the field.
    environment_.shadow_map_values[0] = 0;
    PrepareFieldTargets(environment_, map_);
    EXPECT_EQ(field_render_state().shadow, nullptr);
    EXPECT_EQ(field_render_state().options & 0x30000000u, 0u);
}

TEST_F(FieldShadowTest, TheOpaquePhaseRunsOncePerShadowPassInTheMainPassOnly) {
    PrepareFieldTargets(environment_, map_);
    ASSERT_NE(field_render_state().shadow, nullptr);
    field_render_state().phase_callback = RecordOpaque;
    for (const std::uint32_t pass : {0u, kFieldPassMirrored, kFieldPassUnder}) {
        flags_ = {};
        field_render_state().pass_flags = pass;
        d3d_app->device->BeginScene();
        FieldPassRenderer(map_);
        d3d_app->device->EndScene();
        if (pass == 0)
            EXPECT_EQ(flags_.opaque, (std::vector<std::uint32_t>{0, kFieldPassShadowMap,
                                                                 kFieldPassShadowReceive}));
        else
            EXPECT_EQ(flags_.opaque, std::vector<std::uint32_t>{pass});
    }
    // The states the technique changed are back.
    std::uint32_t z_write = 0;
    d3d_app->device->GetRenderState(gpu::kRsZWriteEnable, &z_write);
    EXPECT_EQ(z_write, 0u) << "as the pass left it after group 8, not as the receivers set it";
}

TEST_F(FieldShadowTest, TheReceiversBoxGrowsToTheEyeAndNeverShrinks) {
    PrepareFieldTargets(environment_, map_);
    FieldShadowRecord* shadow = field_render_state().shadow.get();
    ASSERT_NE(shadow, nullptr);
    EXPECT_FLOAT_EQ(shadow->box_minimum.x, -5);
    EXPECT_FLOAT_EQ(shadow->box_maximum.y, 5);
    shadow->light.direction[1] = -1;
    D3D_SetView({0, 50, -80}, {0, 0, 10}, {0, 1, 0});
    EXPECT_TRUE(ComputeShadowLightMatrices(shadow));
    EXPECT_FLOAT_EQ(shadow->box_maximum.y, 50);
    EXPECT_FLOAT_EQ(shadow->box_minimum.z, -80);
    D3D_SetView({0, 5, -5}, {0, 0, 10}, {0, 1, 0});
    EXPECT_TRUE(ComputeShadowLightMatrices(shadow));
    EXPECT_FLOAT_EQ(shadow->box_maximum.y, 50);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_TRUE(std::isfinite(shadow->light_projection.m[r][c]));
}

TEST_F(FieldShadowTest, BillboardCastersTurnInTheShadowMapToo) {
    // An upright caster that turns about Y towards the camera, which looks
    // at it from the side along +x.
    CModel* post = LoadWithEntry(
        graphics_testing::QuadsX({graphics_testing::Upright("post", -1, 1, 0, 4, 10, "", "")}),
        "post", "@caster 1 @trace 0 1 0");
    ASSERT_NE(post, nullptr);
    PrepareFieldTargets(environment_, map_);
    ASSERT_NE(field_render_state().shadow, nullptr);
    D3D_SetView({-10, 2, 10}, {0, 2, 10}, {0, 1, 0});
    D3DMesh* container = Container(post);
    field_render_state().pass_flags = kFieldPassShadowMap;
    d3d_app->device->BeginScene();
    backend_->ClearRecords();
    DrawFieldSubset(post, nullptr, container, &container->subset_materials.at(0), nullptr);
    d3d_app->device->EndScene();
    field_render_state().pass_flags = 0;
    ASSERT_EQ(backend_->draws().size(), 1u);
    // A quarter turn about Y: the plate's x axis now runs along -z.
    const gpu::Matrix& world = backend_->draws()[0].state.world;
    EXPECT_NEAR(world.m[0][0], 0.0f, 1e-5f);
    EXPECT_NEAR(world.m[0][2], -1.0f, 1e-5f);
    gpu::Matrix after;
    d3d_app->device->GetTransform(gpu::kTsWorld, &after);
    EXPECT_FLOAT_EQ(after.m[0][0], 1.0f);
}

// Both shadow passes cut out texels below 96: a picture without such texels
// draws with the programs that cut nothing, one of nothing else draws not at
// all.
TEST_F(FieldShadowTest, CastersAndReceiversCutOutOnlyWherePicturesHaveCutOutTexels) {
    AddFile("mesh\\map\\solid.png", Png({0x60FFFFFFu}, 1, 1));
    AddFile("mesh\\map\\fringed.png", Png({0xFFFFFFFFu, 0x5FFFFFFFu}, 2, 1));
    AddFile("mesh\\map\\hollow.png", Png({0x5FFFFFFFu}, 1, 1));
    PrepareFieldTargets(environment_, map_);
    ASSERT_NE(field_render_state().shadow, nullptr);
    gpu::Effect* effect = field_render_state().shadow->effect->effect.Get();
    struct Case {
        const char* picture;
        std::size_t draws;
        float cut_out;
    };
    const Case cases[] = {{"solid.png", 1, 0}, {"fringed.png", 1, 1}, {"hollow.png", 0, 1}};
    for (const Case& c : cases) {
        CModel* plate = LoadWithEntry(graphics_testing::QuadsX({graphics_testing::Upright(
                                          "plate", -1, 1, 0, 2, 10, c.picture, "")}),
                                      "plate", "@caster 1 @receiver 1");
        ASSERT_NE(plate, nullptr);
        D3DMesh* container = Container(plate);
        for (const std::uint32_t pass : {kFieldPassShadowMap, kFieldPassShadowReceive}) {
            SCOPED_TRACE(std::string(c.picture) +
                         (pass == kFieldPassShadowMap ? " caster" : " receiver"));
            effect->SetInt("CutOut", 1);
            field_render_state().pass_flags = pass;
            d3d_app->device->BeginScene();
            backend_->ClearRecords();
            DrawFieldSubset(plate, nullptr, container, &container->subset_materials.at(0), nullptr);
            d3d_app->device->EndScene();
            field_render_state().pass_flags = 0;
            EXPECT_EQ(backend_->draws().size(), c.draws);
            if (c.draws != 0) {
                EXPECT_EQ(effect->GetValues("CutOut")->at(0), c.cut_out);
            }
        }
    }
}

TEST_F(FieldShadowTest, AViewMissingTheBoxOrAlongTheLightStaysFinite) {
    const auto finite = [](const FieldShadowRecord& r) {
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                if (!std::isfinite(r.light_projection.m[i][j]) ||
                    !std::isfinite(r.light_view.m[i][j]))
                    return false;
        return true;
    };
    FieldShadowRecord record;
    record.box_minimum = {-10, -10, -10};
    record.box_maximum = {10, 10, 10};
    record.light.direction[1] = -1;
    // Looking straight down the light: no angle to warp along.
    D3D_SetView({0, 5, 0}, {0, -5, 0}, {0, 0, 1});
    EXPECT_TRUE(ComputeShadowLightMatrices(&record));
    EXPECT_TRUE(finite(record));
    // A box wholly behind the camera (even widened to the eye): nothing to
    // fit, and the shadow passes are skipped.
    FieldShadowRecord behind;
    behind.box_minimum = {-1, -1, -100};
    behind.box_maximum = {1, 1, -98};
    behind.light.direction[1] = -1;
    D3D_SetPerspective(0.8f, 1.0f, 1.0f, 10.0f);
    D3D_SetView({0, 0, 0}, {0, 0, 1}, {0, 1, 0});
    EXPECT_FALSE(ComputeShadowLightMatrices(&behind));
    EXPECT_TRUE(finite(behind));
}

// The shipped receiver program over a 2 x 2 shadow map whose top-left texel
// holds a caster at depth 0 and the others none (depth 1), drawn over the
// whole 64 x 64 frame at depth 0.5 with the map's point the frame's: each of
// the four samples half a texel round a pixel's point that misses the
// caster lets a quarter of the light from the ambient share 0.2 to 1.
class ShadowReceiverPixelTest : public graphics_testing::FieldTest {
protected:
    void SetUp() override {
        FieldTest::SetUp();
        if (HasFatalFailure()) return;
        reset_d3d_application_for_testing();
        std::string why;
        if (!graphics_testing::StartOpenGlDevice(64, 64, &why)) GTEST_SKIP() << why;
    }
};

TEST_F(ShadowReceiverPixelTest, FourSamplesRoundEachPointSoftenTheShadowsEdge) {
    gpu::Device* d = d3d_app->device;
    std::ifstream in(solvenk::testing::source_path("content/pack/shader/ShadowMap.fx"),
                     std::ios::binary);
    const std::string source{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    gpu::Effect* made = nullptr;
    std::string errors;
    ASSERT_EQ(gpu::Effect::Create(d, source.data(), static_cast<std::uint32_t>(source.size()),
                                  "ShadowMap.fx", 0, &made, &errors),
              gpu::kOk)
        << errors;
    const gpu::Ref<gpu::Effect> effect(made);
    gpu::Texture* texture = nullptr;
    ASSERT_EQ(d->CreateTexture(2, 2, 1, 0, gpu::kFmtR32F, gpu::Pool::kManaged, &texture), gpu::kOk);
    const gpu::Ref<gpu::Texture> map(texture);
    gpu::LockedRect locked;
    ASSERT_EQ(map->LockRect(0, &locked, nullptr, 0), gpu::kOk);
    const float depths[2][2] = {{0, 1}, {1, 1}};
    for (int row = 0; row < 2; ++row)
        std::memcpy(static_cast<std::uint8_t*>(locked.bits) + row * locked.pitch, depths[row],
                    sizeof depths[row]);
    map->UnlockRect(0);

    const gpu::Matrix identity = gpu::MatrixIdentity();
    for (const char* m : {"mP", "mWV", "mLVP", "mTex0"}) effect->SetMatrix(m, &identity);
    effect->SetTexture("ShadowTex", map.Get());
    effect->SetFloat("TexSize", 2);
    effect->SetFloat("Bias", 0);
    effect->SetFloat("LightAmbient", 0.2f);
    // An opaque picture: the program reads no picture, only the map.
    effect->SetInt("CutOut", 0);
    ASSERT_EQ(effect->SetTechnique("RenderShadowScene"), gpu::kOk);
    struct Vertex {
        float x, y, z, u, v;
    };
    const Vertex frame[] = {
        {-1, 1, 0.5f, 0, 0}, {1, 1, 0.5f, 1, 0}, {-1, -1, 0.5f, 0, 1}, {1, -1, 0.5f, 1, 1}};
    // Pictures filter smoothly: the map must not.
    d->SetSamplerState(0, gpu::kSampMinFilter, gpu::kTexFLinear);
    d->SetSamplerState(0, gpu::kSampMagFilter, gpu::kTexFLinear);
    d->SetRenderState(gpu::kRsCullMode, gpu::kCullNone);
    d->SetFVF(gpu::kFvfXyz | gpu::kFvfTex1);
    d->BeginScene();
    d->Clear(0, nullptr, gpu::kClearTarget | gpu::kClearZBuffer, 0xFF000000u, 1.0f, 0);
    effect->Begin(nullptr, 0);
    effect->BeginPass(1);
    d->DrawPrimitiveUP(gpu::PrimitiveType::kTriangleStrip, 2, frame, sizeof(Vertex));
    effect->EndPass();
    effect->End();
    d->EndScene();

    struct Case {
        const char* name;
        int x, y;
        int grey;
    };
    // A pixel's point is a 64th of the map's width from its texel; samples
    // at 0.25 round it, held at the map's edges.
    const Case cases[] = {
        {"every sample on the caster", 6, 6, 51},
        {"right of the caster: half", 25, 6, 153},
        {"below it: half", 6, 25, 153},
        {"on its corner: three quarters", 25, 25, 204},
        {"clear of it", 58, 40, 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(graphics_testing::Red(graphics_testing::BackBufferPixel(c.x, c.y)), c.grey, 1);
    }
}

}  // namespace
