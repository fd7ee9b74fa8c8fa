// Material shading: the technique a normal-mapped subset takes, the lights
// as the effect receives them, and, on the OpenGL device, normal-mapped and
// water subsets drawn with the sample content's "NormalMap" effect.
#include "graphics/field/field_shading.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "app/settings_values.h"
#include "graphics/device/d3d_application.h"
#include "graphics/device/d3d_texture.h"
#include "graphics/field/field_map.h"
#include "graphics/field/field_material.h"
#include "graphics/field/field_mesh_preparation.h"
#include "graphics/field/field_pass_renderer.h"
#include "graphics/tests/field/field_fixture.h"
#include "platform/gpu/d3dx_mesh.h"
#include "platform/gpu/device.h"
#include "platform/gpu/effect.h"
#include "platform/gpu/vertex_declaration.h"
#include "platform/win/byte_order.h"
#include "vlib/path_table.h"

namespace {

using graphics_testing::Green;
using graphics_testing::QuadsX;
using graphics_testing::Red;
using graphics_testing::ShippedNormalMapEffect;
using graphics_testing::Upright;

// A ground square at y = 0 of one material "plate" textured "plate.png":
// u grows with x, v towards -z, faces clockwise seen from above, white and
// lit by the device's lights.
std::string GroundX(const std::string& picture = "plate.png") {
    return QuadsX(
        {{"plate", {{-1, 0, 1}, {1, 0, 1}, {-1, 0, -1}, {1, 0, -1}}, {0, 1, 0}, picture, ""}});
}

// The same square standing at z = 0, facing the camera at -z: u grows with
// x, v downwards.
std::string WallX() {
    return QuadsX({Upright("plate", -1, 1, -1, 1, 0, "plate.png", "")});
}

gpu::Light Directional(float x, float y, float z) {
    gpu::Light light;
    light.type = gpu::LightType::kDirectional;
    light.diffuse = {1, 1, 1, 1};
    light.direction[0] = x;
    light.direction[1] = y;
    light.direction[2] = z;
    return light;
}

// Word k of light i in the "LightObj" bytes.
std::uint32_t LightWord(const std::array<std::uint8_t, 8 * kLightRecordBytes>& lights, int i,
                        int k) {
    return win::ReadLe32(lights.data() + i * kLightRecordBytes + k * 4);
}
float LightFloat(const std::array<std::uint8_t, 8 * kLightRecordBytes>& lights, int i, int k) {
    return std::bit_cast<float>(LightWord(lights, i, k));
}

TEST(FieldShadingKinds, TheTechniqueFollowsWaterReflectionRefractionAndHeight) {
    constexpr std::uint32_t kWater = 0x10, kReflect = 0x20, kCube = 0x800;
    struct Case {
        const char* name;
        std::uint32_t flags;
        bool reflect_target, cube, under_target;
        float under_wave, height;
        std::uint32_t kind;
        bool pass_under;
    };
    const Case cases[] = {
        {"plain normal map", 0, true, true, false, 0.02f, 0, kMapNormal, false},
        {"height gives parallax", 0, false, false, false, 0, 0.03f, kMapParallax, false},
        {"reflect without its target", kReflect, false, false, false, 0, 0, kMapNormal, false},
        {"reflect", kReflect, true, false, true, 0.02f, 0.5f, kMapReflect, true},
        {"cube", kCube, false, true, false, 0, 0, kMapReflect, false},
        {"water never takes normal or parallax", kWater, false, false, false, 0, 0.5f, kMapWater,
         false},
        {"water under only", kWater, false, false, true, 0.02f, 0, kMapUnder, true},
        {"under wave 0 is no refraction", kWater | kReflect, true, false, true, 0, 0, kMapWater,
         false},
        {"water both", kWater | kReflect, true, false, true, 0.02f, 0, kMapWaterUnder, true},
        {"water cube and under", kWater | kCube, false, true, true, 0.02f, 0, kMapWaterUnder, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const MapChoice choice = ChooseNormalMapKind(c.flags, c.reflect_target, c.cube,
                                                     c.under_wave, c.under_target, c.height);
        EXPECT_EQ(choice.kind, c.kind);
        EXPECT_EQ(choice.pass_under, c.pass_under);
    }
    EXPECT_STREQ(MapTechniqueName(7), "WaterUnderMap");
    EXPECT_EQ(MapTechniqueName(8), nullptr);
}

// The effect keeps its alpha test only where the alpha its pixels can carry
// straddles the device's test; a test every pixel passes runs as none, one
// no pixel passes as never.
TEST(FieldShadingAlpha, TheEffectTestsAlphaOnlyWhereTheSpanMeetsTheReference) {
    constexpr std::uint32_t kAlways = gpu::kCmpAlways, kNever = gpu::kCmpNever;
    struct Case {
        const char* name;
        bool test_on;
        std::uint32_t func;
        std::int32_t low, high;
        std::uint32_t effect_func;
    };
    const Case cases[] = {
        {"off", false, gpu::kCmpGreaterEqual, 0, 255, kAlways},
        {"off, never", false, gpu::kCmpNever, 0, 255, kAlways},
        {">= 96, lowest texel 96", true, gpu::kCmpGreaterEqual, 96, 255, kAlways},
        {">= 96, one texel 95", true, gpu::kCmpGreaterEqual, 95, 255, gpu::kCmpGreaterEqual},
        {">= 96, all below", true, gpu::kCmpGreaterEqual, 0, 95, kNever},
        {"> 96 at 96", true, gpu::kCmpGreater, 96, 255, gpu::kCmpGreater},
        {"> 96 from 97", true, gpu::kCmpGreater, 97, 255, kAlways},
        {"< 96 over an opaque picture", true, gpu::kCmpLess, 96, 255, kNever},
        {"< 96 under it", true, gpu::kCmpLess, 0, 95, kAlways},
        {"<= 96 straddling", true, gpu::kCmpLessEqual, 90, 100, gpu::kCmpLessEqual},
        {"<= 96 above", true, gpu::kCmpLessEqual, 97, 255, kNever},
        {"== 96 only 96", true, gpu::kCmpEqual, 96, 96, kAlways},
        {"== 96 beside it", true, gpu::kCmpEqual, 100, 255, kNever},
        {"!= 96 beside it", true, gpu::kCmpNotEqual, 100, 255, kAlways},
        {"!= 96 only 96", true, gpu::kCmpNotEqual, 96, 96, kNever},
        {"never", true, gpu::kCmpNever, 255, 255, kNever},
        {"a function the effect lets pass", true, 0, 0, 255, kAlways},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(EffectAlphaFunc(c.test_on, c.func, 96, {c.low, c.high}), c.effect_func);
    }
}

TEST(FieldShadingAlpha, TheShadedAlphaFollowsPictureColoursMaterialAndKind) {
    struct Case {
        const char* name;
        std::uint32_t kind;
        gpu::AlphaSpan texels, vertex;
        float material;
        std::int32_t low, high;
    };
    const Case cases[] = {
        {"opaque", kMapDefault, {255, 255}, {255, 255}, 1.0f, 255, 255},
        {"the picture's own", kMapNormal, {96, 200}, {255, 255}, 1.0f, 96, 200},
        {"half-transparent vertices", kMapParallax, {255, 255}, {128, 255}, 1.0f, 128, 255},
        {"the material's alpha", kMapReflect, {255, 255}, {255, 255}, 0.25f, 64, 64},
        {"a material above one", kMapDefault, {200, 255}, {255, 255}, 2.0f, 400, 510},
        // 2 x clamp(2 x picture) x picture, the material left out.
        {"two layers", kMapDefault2, {32, 255}, {255, 255}, 0.0f, 16, 255},
        {"water keeps a quarter", kMapWater, {0, 0}, {255, 255}, 1.0f, 64, 255},
        {"under-water views are opaque", kMapUnder, {0, 0}, {0, 0}, 0.0f, 255, 255},
        {"a material alpha of no number", kMapDefault, {255, 255}, {255, 255}, NAN, -1, 256},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ShadedAlpha a = ShadedAlphaOf(c.kind, c.texels, c.vertex, c.material);
        EXPECT_EQ(a.low, c.low);
        EXPECT_EQ(a.high, c.high);
    }
}

class FieldShadingTest : public graphics_testing::FieldTest {
protected:
    void SetUp() override {
        FieldTest::SetUp();
        CPathTable::Init(L"");
        AddFile("shader\\NormalMap.fx", ShippedNormalMapEffect());
        AddFile("mesh\\map\\plate.png", Png({0xFFFFFFFFu}, 1, 1));
        // Opaque but for one texel below the alpha reference of 96.
        AddFile("mesh\\map\\cutout.png",
                Png({0xFFFFFFFFu, 0x5FFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu}, 2, 2));
        // Tilted towards +u: (0.7, 0, 0.7) as a normal-map texel.
        AddFile("mesh\\map\\tilted.png", Png({0xFFD980D9u}, 1, 1));
        AddFile("mesh\\map\\flat.png", Png({0xFF8080FFu}, 1, 1));
        settings_values().BumpEnable = 1;
    }

    CModel* LoadGround(const std::string& extension) {
        return LoadWithEntry(GroundX(), "plate", extension);
    }
};

TEST_F(FieldShadingTest, LightsReachTheEffectInObjectSpaceAndDisabledOnesAreDark) {
    gpu::Device* d = d3d_app->device;
    gpu::Light point = Directional(0, 0, 0);
    point.type = gpu::LightType::kPoint;
    point.position[0] = 5;
    point.attenuation1 = 0.5f;
    point.specular = {1, 1, 1, 1};
    gpu::Light spot = point;
    spot.type = gpu::LightType::kSpot;
    spot.direction[1] = -1;
    spot.theta = 0.2f;
    d->SetLight(0, &point);
    d->LightEnable(0, 1);
    d->SetLight(1, &spot);
    d->LightEnable(1, 1);
    d->SetLight(2, &point);  // left disabled
    const gpu::Light sun = Directional(0, -2, 0);
    d->SetLight(3, &sun);
    d->LightEnable(3, 1);

    // The subset stands 5 to the right: the point light is at its origin.
    const gpu::Matrix inverse = gpu::MatrixTranslation(-5, 0, 0);
    for (const bool lighting : {true, false}) {
        SCOPED_TRACE(lighting);
        const auto lights = PrepareLightObjects(inverse, lighting);
        EXPECT_EQ(LightWord(lights, 0, 0), 1u);
        EXPECT_FLOAT_EQ(LightFloat(lights, 0, 13), 0.0f) << "position in object space";
        EXPECT_FLOAT_EQ(LightFloat(lights, 0, 19), 1.0f) << "a point light's range";
        EXPECT_FLOAT_EQ(LightFloat(lights, 0, 22), 0.5f) << "its attenuation stays";
        EXPECT_FLOAT_EQ(LightFloat(lights, 0, 5), lighting ? 1.0f : 0.0f) << "specular";
        EXPECT_FLOAT_EQ(LightFloat(lights, 0, 1), 1.0f);
        EXPECT_EQ(LightWord(lights, 1, 0), 2u);
        EXPECT_FLOAT_EQ(LightFloat(lights, 1, 17), -1.0f) << "a spot keeps its direction";
        EXPECT_FLOAT_EQ(LightFloat(lights, 1, 22), 0.0f) << "and loses its attenuation";
        EXPECT_EQ(LightWord(lights, 2, 0), 0x7FFFFFFFu);
        EXPECT_FLOAT_EQ(LightFloat(lights, 2, 1), 0.0f);
        EXPECT_FLOAT_EQ(LightFloat(lights, 2, 21), 1.0f);
        EXPECT_EQ(LightWord(lights, 3, 0), 3u);
        EXPECT_FLOAT_EQ(LightFloat(lights, 3, 17), -1.0f) << "the direction is normalised";
        EXPECT_FLOAT_EQ(LightFloat(lights, 3, 24), lighting ? 1.0f : 0.0f) << "theta";
        EXPECT_FLOAT_EQ(LightFloat(lights, 3, 25), lighting ? 0.0f : 1.0f) << "phi";
        EXPECT_EQ(LightWord(lights, 7, 0), 0x7FFFFFFFu);
    }
}

TEST_F(FieldShadingTest, ANormalMappedSubsetGetsItsFrameAndDrawsWithItsTechnique) {
    field_render_state().options |= 0x100;
    PrepareMaterialShading(/*normal_mapping=*/true, /*shadows=*/false);
    FieldShadingRecord* shading = field_render_state().shading.get();
    ASSERT_NE(shading, nullptr);
    gpu::Effect* effect = shading->effect->effect.Get();
    EXPECT_EQ(SetMapTechnique(8), gpu::kErrFail);

    const gpu::Light sun = Directional(0, -1, 0);
    d3d_app->device->SetLight(0, &sun);
    d3d_app->device->LightEnable(0, 1);
    struct Case {
        const char* extension;
        const char* technique;
        bool tangent_frame;
    };
    const Case cases[] = {{"@normalmap tilted.png 0", "NormalMap", true},
                          {"@normalmap tilted.png 0.04", "ParallaxMap", true},
                          {"@blend copy", "DefaultMap", false}};
    // A holder keeps one model: each case loads its own in turn.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.technique);
        CModel* model = LoadGround(c.extension);
        ASSERT_NE(model, nullptr);
        bool tangents = false;
        for (const gpu::VertexElement& e : Container(model)->mesh()->GetDeclaration())
            tangents = tangents || e.usage == gpu::kDeclUsageTangent;
        EXPECT_EQ(tangents, c.tangent_frame);
        SMeshMaterial& r = Container(model)->subset_materials.at(0);
        effect->SetTechnique("WaterMap");
        d3d_app->device->BeginScene();
        backend_->ClearRecords();
        r.draw(model, nullptr, Container(model), &r, nullptr);
        d3d_app->device->EndScene();
        EXPECT_EQ(backend_->draws().size(), 1u);
        EXPECT_EQ(effect->technique(), c.technique);
        EXPECT_FALSE(MapTechniqueActive()) << "ended after the subset";
        std::uint32_t type = 0;
        std::memcpy(&type, effect->GetValues("LightObj")->data(), sizeof type);
        EXPECT_EQ(type, 3u) << "light 0 is directional";
    }
    // In the mirrored view the same subset keeps to the fixed stages.
    field_render_state().pass_flags = kFieldPassMirrored;
    effect->SetTechnique("WaterMap");
    CModel* flat = LoadGround("@normalmap tilted.png 0");
    SMeshMaterial& r = Container(flat)->subset_materials.at(0);
    r.draw(flat, nullptr, Container(flat), &r, nullptr);
    EXPECT_EQ(effect->technique(), "WaterMap");
    field_render_state().pass_flags = 0;
}

TEST_F(FieldShadingTest, EachSetOfSwitchesDrawsWithItsOwnProgramAndARepeatWithTheSame) {
    field_render_state().options |= 0x100;
    PrepareMaterialShading(/*normal_mapping=*/true, /*shadows=*/false);
    const gpu::Light sun = Directional(0, -1, 0);
    d3d_app->device->SetLight(0, &sun);
    d3d_app->device->LightEnable(0, 1);
    gpu::Effect* effect = field_render_state().shading->effect->effect.Get();
    // The program the subset of `extension` on `picture` draws with under
    // the alpha test `func` (0: off) against 96; null when nothing is drawn.
    const auto program_of = [&](const char* extension, std::uint32_t func,
                                const char* picture = "plate.png") {
        CModel* model = LoadWithEntry(GroundX(picture), "plate", extension);
        EXPECT_NE(model, nullptr);
        if (model == nullptr) return static_cast<gpu::NativeProgram*>(nullptr);
        SMeshMaterial& r = Container(model)->subset_materials.at(0);
        d3d_app->device->SetRenderState(gpu::kRsAlphaTestEnable, func != 0 ? 1 : 0);
        d3d_app->device->SetRenderState(gpu::kRsAlphaFunc, func != 0 ? func : gpu::kCmpAlways);
        d3d_app->device->SetRenderState(gpu::kRsAlphaRef, 96);
        d3d_app->device->BeginScene();
        backend_->ClearRecords();
        r.draw(model, nullptr, Container(model), &r, nullptr);
        d3d_app->device->EndScene();
        d3d_app->device->SetRenderState(gpu::kRsAlphaTestEnable, 0);
        d3d_app->device->SetRenderState(gpu::kRsAlphaFunc, gpu::kCmpAlways);
        EXPECT_LE(backend_->draws().size(), 1u);
        return backend_->draws().empty() ? nullptr : backend_->draws()[0].state.program.program;
    };
    const auto effect_func = [&] {
        return static_cast<std::uint32_t>(effect->GetValues("AlphaFunc")->at(0));
    };
    constexpr std::uint32_t kOff = 0;
    gpu::NativeProgram* normal = program_of("@normalmap tilted.png 0", kOff);
    ASSERT_NE(normal, nullptr);
    EXPECT_EQ(program_of("@normalmap flat.png 0", kOff), normal) << "another subset, same kind";
    EXPECT_NE(program_of("@normalmap tilted.png 0.04", kOff), normal) << "parallax";
    EXPECT_EQ(program_of("@normalmap tilted.png 0", kOff), normal) << "back to the first";

    // An opaque picture passes the test everywhere: no pixel is discarded.
    EXPECT_EQ(program_of("@normalmap tilted.png 0", gpu::kCmpGreaterEqual), normal);
    EXPECT_EQ(effect_func(), gpu::kCmpAlways);
    // One texel below the reference keeps the test in the program.
    EXPECT_NE(program_of("@normalmap tilted.png 0", gpu::kCmpGreaterEqual, "cutout.png"), normal);
    EXPECT_EQ(effect_func(), gpu::kCmpGreaterEqual);
    EXPECT_EQ(program_of("@normalmap tilted.png 0", kOff, "cutout.png"), normal)
        << "no test, no discard";
    // Vertex colours count too: all below the reference, no pixel passes;
    // given their alpha back, every pixel does again.
    CModel* model = LoadWithEntry(GroundX(), "plate", "@normalmap tilted.png 0");
    ASSERT_NE(model, nullptr);
    SMeshMaterial& r = Container(model)->subset_materials.at(0);
    for (const std::int32_t alpha : {0x40, 0xFF}) {
        ASSERT_EQ(D3DMesh::SetAlpha(Container(model), alpha), gpu::kOk);
        d3d_app->device->SetRenderState(gpu::kRsAlphaRef, 96);
        d3d_app->device->SetRenderState(gpu::kRsAlphaTestEnable, 1);
        d3d_app->device->SetRenderState(gpu::kRsAlphaFunc, gpu::kCmpGreaterEqual);
        r.draw(model, nullptr, Container(model), &r, nullptr);
        d3d_app->device->SetRenderState(gpu::kRsAlphaTestEnable, 0);
        d3d_app->device->SetRenderState(gpu::kRsAlphaFunc, gpu::kCmpAlways);
        EXPECT_EQ(effect_func(), alpha == 0xFF ? gpu::kCmpAlways : gpu::kCmpNever) << alpha;
    }
    // Nor does a test that only the cut-out texels pass leave anything to
    // draw of an opaque picture.
    EXPECT_EQ(program_of("@normalmap tilted.png 0", gpu::kCmpLess), nullptr);
    EXPECT_NE(program_of("@normalmap tilted.png 0", gpu::kCmpLess, "cutout.png"), nullptr);
}

TEST_F(FieldShadingTest, TheProgramFollowsHowManyLightsOfEachKindNotTheirSlots) {
    field_render_state().options |= 0x100;
    PrepareMaterialShading(/*normal_mapping=*/true, /*shadows=*/false);
    CModel* model = LoadGround("@normalmap tilted.png 0");
    ASSERT_NE(model, nullptr);
    SMeshMaterial& r = Container(model)->subset_materials.at(0);
    gpu::Device* d = d3d_app->device;
    d->SetRenderState(gpu::kRsLighting, 1);
    // The program the subset draws with under the lights, by slot.
    const auto program_under =
        [&](std::initializer_list<std::pair<std::uint32_t, gpu::Light>> lights) {
            for (std::uint32_t i = 0; i < 8; ++i) d->LightEnable(i, 0);
            for (const auto& [slot, light] : lights) {
                d->SetLight(slot, &light);
                d->LightEnable(slot, 1);
            }
            d->BeginScene();
            backend_->ClearRecords();
            r.draw(model, nullptr, Container(model), &r, nullptr);
            d->EndScene();
            return backend_->draws().empty() ? nullptr : backend_->draws()[0].state.program.program;
        };
    const gpu::Light sun = Directional(0, -1, 0);
    gpu::Light dim_sun = Directional(1, -1, 0);
    dim_sun.diffuse = {0.25f, 0.5f, 0, 1};
    gpu::Light point = Directional(0, 0, 0);
    point.type = gpu::LightType::kPoint;
    point.position[1] = 2;
    point.attenuation0 = 1;
    gpu::Light moved = point;
    moved.position[0] = 3;
    gpu::Light spot = sun;
    spot.type = gpu::LightType::kSpot;
    spot.range = 5;
    spot.phi = 1;

    gpu::NativeProgram* sun_and_point = program_under({{0, sun}, {1, point}});
    ASSERT_NE(sun_and_point, nullptr);
    EXPECT_EQ(program_under({{5, point}, {2, sun}}), sun_and_point) << "other slots";
    EXPECT_EQ(program_under({{0, dim_sun}, {7, moved}}), sun_and_point) << "other colours, places";
    EXPECT_NE(program_under({{0, sun}, {1, point}, {2, moved}}), sun_and_point) << "a third";
    EXPECT_NE(program_under({{0, sun}, {1, spot}}), sun_and_point) << "a spot for the point";
    // Unlit, no light is read: one program whatever the lights.
    d->SetRenderState(gpu::kRsLighting, 0);
    gpu::NativeProgram* unlit = program_under({{0, sun}});
    EXPECT_EQ(program_under({{3, point}, {4, spot}}), unlit);
    EXPECT_EQ(program_under({}), unlit);
}

TEST_F(FieldShadingTest, TheMaterialEffectLeavesTheCurrentShadowTechniqueBegun) {
    field_render_state().options |= 0x100;
    PrepareMaterialShading(true, false);
    AddFile("shader\\Other.fx", ShippedNormalMapEffect());
    D3DEffect* shadow = nullptr;
    ASSERT_EQ(LoadEffectByName(&shadow, "shader\\Other.fx"), gpu::kOk);
    // The shadow technique is current over the main pass's colour drawing.
    ASSERT_EQ(shadow->Begin(), gpu::kOk);
    CModel* model = LoadGround("@normalmap tilted.png 0");
    ASSERT_NE(model, nullptr);
    SMeshMaterial& r = Container(model)->subset_materials.at(0);
    r.draw(model, nullptr, Container(model), &r, nullptr);
    EXPECT_EQ(current_effect(), shadow);
    EXPECT_TRUE(shadow->effect->begun());
    EXPECT_FALSE(MapTechniqueActive());
    shadow->End();
    shadow->Release();
}

TEST_F(FieldShadingTest, FixTangentFrameGivesTheUpwardDirectionAndKeepsUOnEveryFacing) {
    const gpu::VertexElement frame[] = {{0, 0, gpu::kDeclFloat3, 0, gpu::kDeclUsagePosition, 0},
                                        {0, 12, gpu::kDeclFloat3, 0, gpu::kDeclUsageNormal, 0},
                                        {0, 24, gpu::kDeclFloat3, 0, gpu::kDeclUsageTangent, 0},
                                        {0, 36, gpu::kDeclFloat3, 0, gpu::kDeclUsageBinormal, 0},
                                        gpu::kDeclEnd};
    gpu::Ref<gpu::Mesh> mesh;
    ASSERT_EQ(gpu::Mesh::Create(1, 5, gpu::kMeshManaged, frame, d3d_app->device, mesh.Put()),
              gpu::kOk);
    // Normal and tangent (u) of each vertex: ground, a wall facing +x, the
    // ground with u along z, walls facing -z and -x. Every frame stays
    // upright: u stays u, and the picture's up is perpendicular to it.
    const float given[5][12] = {{0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0},
                                {0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0},
                                {0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0},
                                {0, 0, 0, 0, 0, -1, 1, 0, 0, 0, 0, 0},
                                {0, 0, 0, -1, 0, 0, 0, 0, -1, 0, 0, 0}};
    void* data = nullptr;
    ASSERT_EQ(mesh->LockVertexBuffer(0, &data), gpu::kOk);
    std::memcpy(data, given, sizeof given);
    mesh->UnlockVertexBuffer();
    ASSERT_EQ(FixTangentFrame(mesh.Get()), gpu::kOk);
    float fixed[5][12];
    ASSERT_EQ(mesh->LockVertexBuffer(gpu::kLockReadOnly, &data), gpu::kOk);
    std::memcpy(fixed, data, sizeof fixed);
    mesh->UnlockVertexBuffer();
    const float expected[5][6] = {{0, 0, 1, 1, 0, 0},
                                  {0, 1, 0, 0, 0, 1},
                                  {-1, 0, 0, 0, 0, 1},
                                  {0, 1, 0, 1, 0, 0},
                                  {0, 1, 0, 0, 0, -1}};
    for (int v = 0; v < 5; ++v)
        for (int i = 0; i < 6; ++i) EXPECT_NEAR(fixed[v][6 + i], expected[v][i], 1e-6f) << v;

    const gpu::VertexElement no_frame[] = {frame[0], frame[1], gpu::kDeclEnd};
    gpu::Ref<gpu::Mesh> plain;
    ASSERT_EQ(gpu::Mesh::Create(1, 3, gpu::kMeshManaged, no_frame, d3d_app->device, plain.Put()),
              gpu::kOk);
    EXPECT_EQ(FixTangentFrame(plain.Get()), gpu::kErrFail);
    EXPECT_EQ(FixTangentFrame(nullptr), gpu::kErrFail);
}

TEST_F(FieldShadingTest, ANormalMapThatCannotBeLoadedTurnsNormalMappingOffForTheSubset) {
    field_render_state().options |= 0x100;
    PrepareMaterialShading(true, false);
    CModel* model = LoadGround("@normalmap missing.png 0");
    ASSERT_NE(model, nullptr);
    SMeshMaterial& r = Container(model)->subset_materials.at(0);
    ASSERT_NE(r.flags & kExtendNormalMap, 0u);
    r.draw(model, nullptr, Container(model), &r, nullptr);
    EXPECT_EQ(r.flags & kExtendNormalMap, 0u);
}

TEST_F(FieldShadingTest, WithoutTheEffectNormalMappingIsCleared) {
    reset_path_tables_for_testing();
    CPathTable::Init(L"");
    field_render_state().options |= 0x100;
    const std::string broken = "effect 2\n";
    AddFile("shader\\NormalMap.fx", {broken.begin(), broken.end()});
    PrepareMaterialShading(true, false);
    EXPECT_EQ(field_render_state().shading, nullptr);
    EXPECT_EQ(field_render_state().options & 0x100, 0u);
    PrepareMaterialShading(false, false);
    EXPECT_EQ(field_render_state().shading, nullptr);
}

// The same subsets drawn by the OpenGL device, looking straight down.
class FieldShadingPixelTest : public FieldShadingTest {
protected:
    void SetUp() override {
        FieldShadingTest::SetUp();
        if (HasFatalFailure()) return;
        reset_d3d_application_for_testing();
        std::string why;
        if (!graphics_testing::StartOpenGlDevice(64, 64, &why)) GTEST_SKIP() << why;
        D3D_SetPerspective(0.8f, 1.0f, 1.0f, 100.0f);
        D3D_SetView({0, 4, 0}, {0, 0, 0}, {0, 0, 1});
        d3d_app->device->SetRenderState(gpu::kRsLighting, 1);
        d3d_app->device->SetRenderState(gpu::kRsAmbient, 0);
        field_render_state().options |= 0x100;
        PrepareMaterialShading(true, false);
        ASSERT_NE(field_render_state().shading, nullptr);
    }
    void TearDown() override {
        field_render_state().reflect.Reset();
        field_render_state().under.Reset();
        FieldShadingTest::TearDown();
    }

    // The pixel at (x, 32), by default the centre, of the model drawn under
    // one light.
    std::uint32_t DrawnUnder(CModel* model, const gpu::Light& light, int x = 32) {
        d3d_app->device->SetLight(0, &light);
        d3d_app->device->LightEnable(0, 1);
        return Drawn(model, x);
    }
    // The same under the lights the device has.
    std::uint32_t Drawn(CModel* model, int x = 32) {
        gpu::Device* d = d3d_app->device;
        d->BeginScene();
        d->Clear(0, nullptr, gpu::kClearTarget | gpu::kClearZBuffer, 0xFF000000u, 1.0f, 0);
        SMeshMaterial& r = Container(model)->subset_materials.at(0);
        r.draw(model, nullptr, Container(model), &r, nullptr);
        d->EndScene();
        return graphics_testing::BackBufferPixel(x, 32);
    }
};

TEST_F(FieldShadingPixelTest, ANormalMappedGroundLitFromEitherSideDiffers) {
    const float s = std::sqrt(0.5f);
    const gpu::Light from_right = Directional(-s, -s, 0), from_left = Directional(s, -s, 0);
    CModel* mapped = LoadGround("@normalmap tilted.png 0");
    ASSERT_NE(mapped, nullptr);
    const int right = Red(DrawnUnder(mapped, from_right));
    const int left = Red(DrawnUnder(mapped, from_left));
    EXPECT_GT(right, 220) << "the tilted normals face the right-hand light";
    EXPECT_LT(left, 40);
    // Without the map both lights meet the ground alike.
    CModel* plain = LoadGround("@blend copy");
    ASSERT_NE(plain, nullptr);
    const int plain_right = Red(DrawnUnder(plain, from_right));
    EXPECT_NEAR(plain_right, Red(DrawnUnder(plain, from_left)), 2);
    EXPECT_NEAR(plain_right, 180, 8);
}

TEST_F(FieldShadingPixelTest, ANormalMappedWallFacingTheCameraKeepsItsSidewaysBumps) {
    D3D_SetView({0, 0, -4}, {0, 0, 0}, {0, 1, 0});
    CModel* wall = LoadWithEntry(WallX(), "plate", "@normalmap tilted.png 0");
    ASSERT_NE(wall, nullptr);
    const float s = std::sqrt(0.5f);
    // The map tilts the wall's normals towards +u, the right.
    EXPECT_GT(Red(DrawnUnder(wall, Directional(-s, 0, s))), 220) << "lit from the right";
    EXPECT_LT(Red(DrawnUnder(wall, Directional(s, 0, s))), 40) << "lit from the left";
}

TEST_F(FieldShadingPixelTest, ASpotLightShinesOnlyWithinItsCone) {
    CModel* ground = LoadGround("@blend copy");
    ASSERT_NE(ground, nullptr);
    // Two above the ground, pointing down; the outer cone meets the ground
    // about 0.4 from the centre, 8 pixels.
    gpu::Light spot = Directional(0, -1, 0);
    spot.type = gpu::LightType::kSpot;
    spot.position[1] = 2;
    spot.range = 10;
    spot.falloff = 1;
    spot.attenuation0 = 1;
    spot.theta = 0.3f;
    spot.phi = 0.4f;
    gpu::Light point = spot;
    point.type = gpu::LightType::kPoint;
    EXPECT_GT(Red(DrawnUnder(ground, spot)), 200) << "under the spot";
    EXPECT_LT(Red(DrawnUnder(ground, spot, 44)), 8) << "outside its cone";
    EXPECT_GT(Red(DrawnUnder(ground, point, 44)), 150) << "a point light reaches there";
    spot.range = 1.5f;
    EXPECT_LT(Red(DrawnUnder(ground, spot)), 8) << "beyond its range";
}

// A light of each kind in scattered slots, each in a channel of its own,
// against the lighting rule at the centre of the white ground seen from
// above, where the normal points straight up.
TEST_F(FieldShadingPixelTest, EachKindOfLightInAnySlotAddsItsShareByTheRule) {
    CModel* ground = LoadGround("@blend copy");
    ASSERT_NE(ground, nullptr);
    // Red, from 0.6 above the horizon: lambert 0.6, 0.6 x 255 = 153.
    gpu::Light sun = Directional(0.8f, -0.6f, 0);
    sun.diffuse = {1, 0, 0, 1};
    // Green 0.8, two above, fading by the distance squared: 0.8 / 4 x 255 = 51.
    gpu::Light point;
    point.type = gpu::LightType::kPoint;
    point.diffuse = {0, 0.8f, 0, 1};
    point.position[1] = 2;
    point.attenuation2 = 1;
    // Blue 0.8, twenty above, its axis 60 degrees off the vertical, with no
    // inner cone and an outer one half a turn wide: rho = cos 60 = 0.5 of
    // the way from the outer cosine (0) to the inner (1), to the power of
    // its falloff 2: 0.8 x 0.25 x 255 = 51.
    gpu::Light spot;
    spot.type = gpu::LightType::kSpot;
    spot.diffuse = {0, 0, 0.8f, 1};
    spot.position[1] = 20;
    spot.direction[0] = std::sqrt(0.75f);
    spot.direction[1] = -0.5f;
    spot.range = 30;
    spot.falloff = 2;
    spot.theta = 0;
    spot.phi = 3.14159265f;

    gpu::Device* d = d3d_app->device;
    d->SetLight(1, &point);
    d->LightEnable(1, 1);
    d->SetLight(3, &sun);
    d->LightEnable(3, 1);
    d->SetLight(6, &spot);
    d->LightEnable(6, 1);
    const std::uint32_t seen = Drawn(ground);
    EXPECT_NEAR(Red(seen), 153, 2) << "directional";
    EXPECT_NEAR(Green(seen), 51, 2) << "point";
    EXPECT_NEAR(graphics_testing::Blue(seen), 51, 2) << "spot";
}

TEST_F(FieldShadingPixelTest, WaterShowsTheMirroredView) {
    D3DTexture* reflect = nullptr;
    ASSERT_EQ(CreateEmptyTexture(&reflect, 64, 64, gpu::kUsageRenderTarget, gpu::kFmtA8R8G8B8,
                                 gpu::Pool::kDefault),
              gpu::kOk);
    field_render_state().reflect = gpu::Ref<D3DTexture>(reflect);
    CModel* water = LoadGround("@blend copy @water 0.06 0.02 @reflect @normalmap flat.png 0");
    ASSERT_NE(water, nullptr);
    const gpu::Light sun = Directional(0, -1, 0);
    for (const std::uint32_t mirrored : {0xFFFF0000u, 0xFF00FF00u}) {
        SCOPED_TRACE(mirrored);
        ASSERT_EQ(reflect->ColorFill(nullptr, mirrored), gpu::kOk);
        const std::uint32_t seen = DrawnUnder(water, sun);
        // Half the white surface, half the mirrored colour.
        if (mirrored == 0xFFFF0000u) {
            EXPECT_GT(Red(seen), 240);
            EXPECT_NEAR(Green(seen), 128, 16);
        } else {
            EXPECT_GT(Green(seen), 240);
            EXPECT_NEAR(Red(seen), 128, 16);
        }
    }
}

// Water that shows both the mirror and the view below reads the view below
// fourth; rippled past the screen's right edge it keeps that edge's colour
// rather than wrapping round to the left one.
TEST_F(FieldShadingPixelTest, WaterRippledPastTheEdgeHoldsTheViewBelowAtThatEdge) {
    const auto target = [](int edge) {
        D3DTexture* t = nullptr;
        EXPECT_EQ(CreateEmptyTexture(&t, edge, edge, gpu::kUsageRenderTarget, gpu::kFmtA8R8G8B8,
                                     gpu::Pool::kDefault),
                  gpu::kOk);
        return gpu::Ref<D3DTexture>(t);
    };
    field_render_state().reflect = target(64);
    field_render_state().under = target(64);
    ASSERT_EQ(field_render_state().reflect->ColorFill(nullptr, 0xFF000000u), gpu::kOk);
    // The view below: red on its left half, blue on its right.
    const gpu::Rect left{0, 0, 32, 64}, right{32, 0, 64, 64};
    ASSERT_EQ(field_render_state().under->ColorFill(&left, 0xFFFF0000u), gpu::kOk);
    ASSERT_EQ(field_render_state().under->ColorFill(&right, 0xFF0000FFu), gpu::kOk);
    // The tilted map's bump (0.7 along x) under a wave of 0.2 moves the view
    // below to the right, past the screen's edge for its last columns; the
    // pond is wider than the view.
    const std::string pond = QuadsX(
        {{"plate", {{-3, 0, 3}, {3, 0, 3}, {-3, 0, -3}, {3, 0, -3}}, {0, 1, 0}, "plate.png", ""}});
    CModel* water = LoadWithEntry(pond, "plate",
                                  "@blend copy @water 0.06 0.2 @reflect @normalmap tilted.png 0");
    ASSERT_NE(water, nullptr);
    const std::uint32_t seen = DrawnUnder(water, Directional(0, -1, 0), 63);
    EXPECT_GT(graphics_testing::Blue(seen), Red(seen) + 60) << std::hex << seen;
}

}  // namespace
