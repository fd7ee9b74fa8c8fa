// The fixed-function stages as the OpenGL back end's shader variants draw
// them: texture stage operations, alpha test, lighting, specular and fog,
// against colours computed by hand; and the variant key's normalisation.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/gpu/gl_fixed_function.h"
#include "platform/gpu/tests/gl_pixel_fixture.h"

namespace gpu {
namespace {

// Colours are packed as alpha, red, green, blue from the top byte down, so this texel has alpha
// 0x80, red 0x40, green 0x80 and blue 0xC0. The four inputs differ in each channel the cases rely
// on, which lets a mixed-up argument show in the result.
constexpr Color kTexel = 0x804080C0;
constexpr Color kDiffuse = 0xC0804020;
constexpr Color kFactor = 0x402060A0;
constexpr Color kConstant = 0x10804080;
constexpr std::uint32_t kTex = kTaTexture, kDif = kTaDiffuse, kFac = kTaTFactor, kCur = kTaCurrent;

// One row of the table: the operation and two arguments for colour, the same for alpha, and the
// result worked out by hand. In "Modulate", red is 0x40 * 0x80 / 255 = 0x20 and alpha is 0x80 *
// 0xC0 / 255 = 0x60. In "AddSmooth", red is 64 + 128 - 64 * 128 / 255 = 160, or 0xA0.
struct StageCase {
    const char* name;
    std::uint32_t color_op, color_arg1, color_arg2;
    std::uint32_t alpha_op, alpha_arg1, alpha_arg2;
    Color expected;
};

// Texel 0x804080C0, diffuse 0xC0804020, texture factor 0x402060A0, stage
// constant 0x10804080; one stage.
const StageCase kStageCases[] = {
    // name, colour op and arguments, alpha op and arguments, expected
    {"Modulate", kTopModulate, kTex, kDif, kTopModulate, kTex, kDif, 0x60202018},
    {"Modulate2x", kTopModulate2x, kTex, kDif, kTopSelectArg1, kTex, kDif, 0x80404030},
    {"Modulate4x", kTopModulate4x, kTex, kDif, kTopSelectArg1, kDif, kTex, 0xC0818160},
    {"Add", kTopAdd, kTex, kDif, kTopSelectArg2, kTex, kFac, 0x40C0C0E0},
    {"AddSigned", kTopAddSigned, kTex, kDif, kTopAdd, kTex, kFac, 0xC0414161},
    {"AddSigned2x", kTopAddSigned2x, kTex, kDif, kTopSelectArg1, kTex, kDif, 0x808181C1},
    {"Subtract", kTopSubtract, kTex, kDif, kTopSubtract, kDif, kTex, 0x400040A0},
    {"AddSmooth", kTopAddSmooth, kTex, kDif, kTopSelectArg1, kTex, kDif, 0x80A0A0C8},
    {"BlendTextureAlpha", kTopBlendTextureAlpha, kFac, kDif, kTopSelectArg1, kTex, kDif,
     0x80505060},
    {"BlendDiffuseAlpha", kTopBlendDiffuseAlpha, kTex, kFac, kTopSelectArg1, kTex, kDif,
     0x803878B8},
    {"BlendFactorAlpha", kTopBlendFactorAlpha, kTex, kDif, kTopSelectArg1, kTex, kDif, 0x80705048},
    {"Complement", kTopSelectArg1, kTex | kTaComplement, kDif, kTopSelectArg1, kDif | kTaComplement,
     kTex, 0x3FBF7F3F},
    {"AlphaReplicate", kTopModulate, kTex | kTaAlphaReplicate, kDif, kTopSelectArg1, kTex, kDif,
     0x80402010},
    {"DotProduct3", kTopDotProduct3, kTex, kFac, kTopSelectArg1, kTex, kDif, 0x80808080},
    {"ModulateAlphaAddColor", kTopModulateAlphaAddColor, kTex, kDif, kTopSelectArg1, kTex, kDif,
     0x8080A0D0},
    {"StageConstant", kTopModulate, kTaConstant, kDif, kTopSelectArg1, kTaConstant, kDif,
     0x10401010},
    {"AlphaDisabledKeepsTheDiffuseAlpha", kTopSelectArg1, kTex, kDif, kTopDisable, kTex, kDif,
     0xC04080C0},
};

// GlPixelTest already is a gtest Test, so the parameter comes in through WithParamInterface;
// TestWithParam would bring in a second Test base.
class GlStageTest : public GlPixelTest, public ::testing::WithParamInterface<StageCase> {};

TEST_P(GlStageTest, OneStageGivesTheComputedColour) {
    const StageCase& c = GetParam();
    // With a single texel the texture coordinates do not matter, so the result depends on the
    // stage alone.
    Ref<Texture> texture = MakeTexture(1, 1, &kTexel);
    device_->SetTexture(0, texture.Get());
    device_->SetRenderState(kRsTextureFactor, kFactor);
    device_->SetTextureStageState(0, kTssConstant, kConstant);
    device_->SetTextureStageState(0, kTssColorOp, c.color_op);
    device_->SetTextureStageState(0, kTssColorArg1, c.color_arg1);
    device_->SetTextureStageState(0, kTssColorArg2, c.color_arg2);
    device_->SetTextureStageState(0, kTssAlphaOp, c.alpha_op);
    device_->SetTextureStageState(0, kTssAlphaArg1, c.alpha_arg1);
    device_->SetTextureStageState(0, kTssAlphaArg2, c.alpha_arg2);
    device_->Clear(0, nullptr, kClearTarget | kClearZBuffer, 0xFF000000, 1.0f, 0);
    DrawQuad(0, 0, 16, 16, kDiffuse);
    // The expected values are rounded to whole steps by hand, while the shader works in fractions,
    // hence the tolerance of 2.
    ExpectNear(Pixel(8, 8), c.expected, 2);
}

// The case name becomes part of the test name, so names in the table must be unique and free of
// spaces.
INSTANTIATE_TEST_SUITE_P(Operations, GlStageTest, ::testing::ValuesIn(kStageCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The left half is drawn with one setup of stage 1 and the right half with another, and both are
// read at the end. On the left, texel times factor gives red 0x40 * 0x20 / 255 = 0x08 and alpha
// 0x80 * 0x40 / 255 = 0x20.
TEST_F(GlPixelTest, SecondStageWorksOnTheFirstStagesResult) {
    Ref<Texture> texture = MakeTexture(1, 1, &kTexel);
    device_->SetTexture(0, texture.Get());
    device_->SetRenderState(kRsTextureFactor, kFactor);
    device_->SetTextureStageState(0, kTssColorOp, kTopSelectArg1);
    device_->SetTextureStageState(0, kTssColorArg1, kTex);
    device_->SetTextureStageState(0, kTssAlphaOp, kTopSelectArg1);
    device_->SetTextureStageState(0, kTssAlphaArg1, kTex);
    device_->SetTextureStageState(1, kTssColorOp, kTopModulate);
    device_->SetTextureStageState(1, kTssColorArg1, kCur);
    device_->SetTextureStageState(1, kTssColorArg2, kFac);
    device_->SetTextureStageState(1, kTssAlphaOp, kTopModulate);
    device_->SetTextureStageState(1, kTssAlphaArg1, kCur);
    device_->SetTextureStageState(1, kTssAlphaArg2, kFac);
    device_->Clear(0, nullptr, kClearTarget | kClearZBuffer, 0xFF000000, 1.0f, 0);
    DrawQuad(0, 0, 8, 16, kDiffuse);
    // The current alpha (the texel's) now blends the factor with the diffuse.
    device_->SetTextureStageState(1, kTssColorOp, kTopBlendCurrentAlpha);
    device_->SetTextureStageState(1, kTssColorArg2, kDif);
    // The first argument is weighted by the current alpha and the second by the rest. Red is 0x20
    // * 0.502 + 0x80 * 0.498 = 80, or 0x50.
    device_->SetTextureStageState(1, kTssColorArg1, kFac);
    // The first alpha argument is still the current value, so the texel's 0x80 passes through.
    device_->SetTextureStageState(1, kTssAlphaOp, kTopSelectArg1);
    DrawQuad(8, 0, 16, 16, kDiffuse);
    ExpectNear(Pixel(4, 8), 0x20083078, 2);
    ExpectNear(Pixel(12, 8), 0x80505060, 2);
}

// Both operations select the texture, yet only the colour turns white: the expected alpha 0xC0 is
// that of kDiffuse.
TEST_F(GlPixelTest, WithoutATextureTheTextureReadsWhiteAndTheAlphaStaysTheVertexs) {
    device_->SetTexture(0, nullptr);
    device_->SetTextureStageState(0, kTssColorOp, kTopSelectArg1);
    device_->SetTextureStageState(0, kTssColorArg1, kTex);
    device_->SetTextureStageState(0, kTssAlphaOp, kTopSelectArg1);
    device_->SetTextureStageState(0, kTssAlphaArg1, kTex);
    device_->Clear(0, nullptr, kClearTarget | kClearZBuffer, 0xFF000000, 1.0f, 0);
    DrawQuad(0, 0, 16, 16, kDiffuse);
    ExpectNear(Pixel(8, 8), 0xC0FFFFFF);
}

TEST_F(GlPixelTest, StagesReadTheirCoordinateSetAndCubeTexturesTheirFace) {
    // Two sets: set 0 reads the left (red) texel, set 1 the right (green) one.
    struct Vertex {
        // The members must follow the order in which the vertex format lays them out: position,
        // then coordinate set 0, then set 1.
        float x, y, z, rhw;
        float u0, v0, u1, v1;
    };
    const std::uint32_t texels[2] = {0xFFFF0000, 0xFF00FF00};
    Ref<Texture> texture = MakeTexture(2, 1, texels);
    device_->SetTexture(0, texture.Get());
    device_->SetTextureStageState(0, kTssColorOp, kTopSelectArg1);
    device_->SetTextureStageState(0, kTssColorArg1, kTex);
    // Stage 0 would read set 0 by its own number; this sends it to set 1, whose u of 0.75 is the
    // centre of the green texel.
    device_->SetTextureStageState(0, kTssTexCoordIndex, 1);
    // Direct3D 9 puts pixel centres at whole coordinates, so a quad from -0.5 to 15.5 covers
    // pixels 0 to 15 exactly.
    const Vertex quad[4] = {{-0.5f, -0.5f, 0, 1, 0.25f, 0.5f, 0.75f, 0.5f},
                            {15.5f, -0.5f, 0, 1, 0.25f, 0.5f, 0.75f, 0.5f},
                            {-0.5f, 15.5f, 0, 1, 0.25f, 0.5f, 0.75f, 0.5f},
                            {15.5f, 15.5f, 0, 1, 0.25f, 0.5f, 0.75f, 0.5f}};
    device_->Clear(0, nullptr, kClearTarget | kClearZBuffer, 0xFF000000, 1.0f, 0);
    device_->SetFVF(kFvfXyzRhw | kFvfTex2);
    device_->BeginScene();
    device_->DrawPrimitiveUP(PrimitiveType::kTriangleStrip, 2, quad, sizeof(Vertex));
    device_->EndScene();
    EXPECT_EQ(Pixel(8, 8), 0xFF00FF00u);

    // A cube texture read along +y shows its +y face.
    Ref<CubeTexture> cube;
    ASSERT_EQ(device_->CreateCubeTexture(1, 1, 0, kFmtA8R8G8B8, Pool::kManaged, cube.Put()), kOk);
    // Only the +y face is blue and the other five are white, so picking any wrong face shows at
    // once. A face is one pixel, so four bytes fill it.
    for (std::uint32_t face = 0; face < 6; ++face) {
        LockedRect locked;
        ASSERT_EQ(cube->LockRect(CubeFace(face), 0, &locked, nullptr, 0), kOk);
        const Color colour = face == std::uint32_t(CubeFace::kPositiveY) ? 0xFF0000FF : 0xFFFFFFFF;
        std::memcpy(locked.bits, &colour, 4);
        cube->UnlockRect(CubeFace(face), 0);
    }
    struct CubeVertex {
        float x, y, z, rhw;
        float s, t, r;
    };
    // The direction is the same at all four corners, so interpolation cannot move it off the +y
    // face.
    const CubeVertex up[4] = {{-0.5f, -0.5f, 0, 1, 0, 1, 0},
                              {15.5f, -0.5f, 0, 1, 0, 1, 0},
                              {-0.5f, 15.5f, 0, 1, 0, 1, 0},
                              {15.5f, 15.5f, 0, 1, 0, 1, 0}};
    device_->SetTexture(0, cube.Get());
    // These vertices carry one coordinate set, so the index must go back from 1 to 0.
    device_->SetTextureStageState(0, kTssTexCoordIndex, 0);
    // A coordinate set is two floats unless the format says otherwise. The size of three makes the
    // format match CubeVertex.
    device_->SetFVF(kFvfXyzRhw | kFvfTex1 | FvfTexCoordSize(0, 3));
    device_->BeginScene();
    device_->DrawPrimitiveUP(PrimitiveType::kTriangleStrip, 2, up, sizeof(CubeVertex));
    device_->EndScene();
    EXPECT_EQ(Pixel(8, 8), 0xFF0000FFu);
}

struct AlphaTestCase {
    std::uint32_t func, ref;
    bool passes;  // of an alpha of 0x80
};

TEST_F(GlPixelTest, AlphaTestComparesTheAlphaWithTheReference) {
    // Most references sit at 0x80 or one step beside it, so a comparison that is off by one, or
    // that treats equality wrongly, fails. For example, Less passes with 0x81 and fails with 0x80.
    const AlphaTestCase cases[] = {
        // comparison, reference, whether 0x80 passes
        {kCmpNever, 0x00, false},        {kCmpLess, 0x81, true},
        {kCmpLess, 0x80, false},         {kCmpEqual, 0x80, true},
        {kCmpEqual, 0x7F, false},        {kCmpLessEqual, 0x80, true},
        {kCmpGreater, 0x80, false},      {kCmpGreater, 0x7F, true},
        {kCmpNotEqual, 0x80, false},     {kCmpGreaterEqual, 0x80, true},
        {kCmpGreaterEqual, 0x81, false}, {kCmpAlways, 0xFF, true},
    };
    device_->SetTexture(0, nullptr);
    device_->SetRenderState(kRsAlphaTestEnable, 1);
    for (const AlphaTestCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "func " << c.func << " ref " << c.ref);
        device_->SetRenderState(kRsAlphaFunc, c.func);
        device_->SetRenderState(kRsAlphaRef, c.ref);
        // A rejected pixel leaves the target as it was, so without this clear the green of an
        // earlier case would look like a pass.
        device_->Clear(0, nullptr, kClearTarget | kClearZBuffer, 0xFF000000, 1.0f, 0);
        DrawQuad(0, 0, 16, 16, 0x8000FF00);
        EXPECT_EQ(Pixel(8, 8), c.passes ? 0x8000FF00u : 0xFF000000u);
    }
}

// A quad facing the camera through identity transforms, with normals toward
// the viewer (Direct3D looks along +z) and a diffuse colour.
struct LitVertex {
    // The member order matches kLitFvf: position, normal, diffuse colour.
    float x, y, z;
    float nx, ny, nz;
    Color colour;
};
constexpr std::uint32_t kLitFvf = kFvfXyz | kFvfNormal | kFvfDiffuse;

// With identity transforms, left and right are clip-space positions, and -1 to 1 spans the whole
// viewport. The corners run clockwise on screen, the winding that Direct3D's default culling
// keeps.
void DrawLitQuad(Device& device, float left, float right, Color colour) {
    const LitVertex quad[4] = {{left, 1, 0.5f, 0, 0, -1, colour},
                               {right, 1, 0.5f, 0, 0, -1, colour},
                               {left, -1, 0.5f, 0, 0, -1, colour},
                               {right, -1, 0.5f, 0, 0, -1, colour}};
    device.SetFVF(kLitFvf);
    device.BeginScene();
    device.DrawPrimitiveUP(PrimitiveType::kTriangleStrip, 2, quad, sizeof(LitVertex));
    device.EndScene();
}

Light Directional(ColorValue diffuse) {
    Light light;
    light.type = LightType::kDirectional;
    light.diffuse = diffuse;
    // The quad's normals point along -z, straight against this direction, so the light's cosine
    // factor is 1 and its diffuse colour counts in full.
    light.direction[2] = 1;  // away from the viewer, onto the quad
    return light;
}

// The two states choose where the diffuse colour comes from, the material or the vertex.
struct LightingCase {
    const char* name;
    std::uint32_t colour_vertex, diffuse_source;
    Color expected;
};

// Each channel is ambient plus light times diffuse. For the material, red is 0x40 + 255 * 0.5 *
// 0.5 = 128, or 0x80, and green reaches 0xFF. For the vertex colour, red is 0x40 + 0xC0 * 0.5 =
// 0xA0. Alpha is that of the diffuse source, 0x80 or 0x40, and lighting does not change it.
TEST_F(GlPixelTest, LightingAddsAmbientToTheLitMaterialOrVertexColour) {
    const LightingCase cases[] = {
        // name, colour vertex, diffuse material source, expected
        {"material", 0, 0, 0x8080FF40},
        {"vertex diffuse", 1, 1, 0x40A0A080},
    };
    Material material;
    material.diffuse = {0.5f, 1.0f, 0.0f, 0.5f};
    // A white ambient material lets the ambient render state through unchanged, which is why each
    // channel starts from 0x40.
    material.ambient = {1, 1, 1, 1};
    device_->SetMaterial(&material);
    const Light light = Directional({0.5f, 0.75f, 1, 1});
    device_->SetLight(0, &light);
    device_->LightEnable(0, 1);
    device_->SetRenderState(kRsLighting, 1);
    device_->SetRenderState(kRsAmbient, 0xFF404040);
    device_->SetTexture(0, nullptr);
    for (const LightingCase& c : cases) {
        SCOPED_TRACE(c.name);
        device_->SetRenderState(kRsColorVertex, c.colour_vertex);
        device_->SetRenderState(kRsDiffuseMaterialSource, c.diffuse_source);
        device_->Clear(0, nullptr, kClearTarget | kClearZBuffer, 0xFF000000, 1.0f, 0);
        DrawLitQuad(*device_, -1, 1, 0x40C08040);
        ExpectNear(Pixel(8, 8), c.expected, 2);
    }
}

TEST_F(GlPixelTest, SpecularColourIsAddedWhenEnabled) {
    struct Vertex {
        float x, y, z, rhw;
        Color diffuse, specular;
    };
    // Both draws use the same vertices, so the render state set between them is the only
    // difference. Red goes from 0x20 to 0x20 + 0x40 = 0x60 and blue from 0x80 to 0x90.
    auto draw = [&] {
        const Vertex quad[4] = {{-0.5f, -0.5f, 0, 1, 0xFF204080, 0x00402010},
                                {15.5f, -0.5f, 0, 1, 0xFF204080, 0x00402010},
                                {-0.5f, 15.5f, 0, 1, 0xFF204080, 0x00402010},
                                {15.5f, 15.5f, 0, 1, 0xFF204080, 0x00402010}};
        device_->SetFVF(kFvfXyzRhw | kFvfDiffuse | kFvfSpecular);
        device_->BeginScene();
        device_->DrawPrimitiveUP(PrimitiveType::kTriangleStrip, 2, quad, sizeof(Vertex));
        device_->EndScene();
    };
    device_->SetTexture(0, nullptr);
    draw();
    EXPECT_EQ(Pixel(8, 8), 0xFF204080u);
    device_->SetRenderState(kRsSpecularEnable, 1);
    draw();
    EXPECT_EQ(Pixel(8, 8), 0xFF606090u);
}

// Render states are 32-bit words, and Direct3D takes the float ones as raw bits: 1.0f is passed as
// 0x3F800000, not as 1.
std::uint32_t Bits(float f) {
    std::uint32_t bits;
    std::memcpy(&bits, &f, 4);
    return bits;
}

// Fog is chosen by the table mode or the vertex mode, and range switches from depth to distance.
// The fraction is how much of the quad's own colour remains.
struct FogCase {
    const char* name;
    std::uint32_t table_mode, vertex_mode, range;
    float fraction_of_colour;  // at eye depth 0.5
};

TEST_F(GlPixelTest, FogMixesTheFogColourByDepth) {
    const FogCase cases[] = {
        // name, table mode, vertex mode, range fog, share of the colour left
        {"linear vertex", kFogNone, kFogLinear, 0, 0.75f},
        {"linear table", kFogLinear, kFogNone, 0, 0.75f},
        {"exp vertex", kFogNone, kFogExp, 0, std::exp(-0.5f)},
        {"exp2 table", kFogExp2, kFogNone, 0, std::exp(-0.25f)},
        // Range fog takes each corner's distance, 1.5, and spreads it.
        {"linear range", kFogNone, kFogLinear, 1, 0.25f},
        {"fog modes off", kFogNone, kFogNone, 0, 1.0f},
    };
    device_->SetTexture(0, nullptr);
    device_->SetRenderState(kRsFogEnable, 1);
    device_->SetRenderState(kRsFogColor, 0xFF0000FF);
    device_->SetRenderState(kRsFogStart, Bits(0.0f));
    device_->SetRenderState(kRsFogEnd, Bits(2.0f));
    device_->SetRenderState(kRsFogDensity, Bits(1.0f));
    for (const FogCase& c : cases) {
        SCOPED_TRACE(c.name);
        // All three fog states are set in each round, so no case inherits a mode from the one
        // before.
        device_->SetRenderState(kRsFogTableMode, c.table_mode);
        device_->SetRenderState(kRsFogVertexMode, c.vertex_mode);
        device_->SetRenderState(kRsRangeFogEnable, c.range);
        device_->Clear(0, nullptr, kClearTarget | kClearZBuffer, 0xFF000000, 1.0f, 0);
        // Identity transforms: the centre pixel lies at eye depth 0.5, and
        // at distance 0.5 too (range fog).
        DrawLitQuad(*device_, -1, 1, 0xFFFF0000);
        // The quad is pure red and the fog pure blue, so the two shares add up to 255. A fraction
        // of 0.75 gives red 191 and blue 64.
        const auto red = std::uint32_t(255 * c.fraction_of_colour + 0.5f);
        ExpectNear(Pixel(8, 8), ColorArgb(255, red, 0, 255 - red), 3);
    }
}

TEST_F(GlPixelTest, PretransformedVerticesCarryTheirFogInTheSpecularAlpha) {
    struct Vertex {
        float x, y, z, rhw;
        Color diffuse, specular;
    };
    // The colour part of the specular value is zero, so only its alpha, 0x40, can matter: it is
    // the share of the vertex colour that remains.
    const Vertex quad[4] = {{-0.5f, -0.5f, 0, 1, 0xFFFF0000, 0x40000000},
                            {15.5f, -0.5f, 0, 1, 0xFFFF0000, 0x40000000},
                            {-0.5f, 15.5f, 0, 1, 0xFFFF0000, 0x40000000},
                            {15.5f, 15.5f, 0, 1, 0xFFFF0000, 0x40000000}};
    device_->SetTexture(0, nullptr);
    device_->SetRenderState(kRsFogEnable, 1);
    device_->SetRenderState(kRsFogColor, 0xFF0000FF);
    device_->Clear(0, nullptr, kClearTarget | kClearZBuffer, 0xFF000000, 1.0f, 0);
    device_->SetFVF(kFvfXyzRhw | kFvfDiffuse | kFvfSpecular);
    device_->BeginScene();
    device_->DrawPrimitiveUP(PrimitiveType::kTriangleStrip, 2, quad, sizeof(Vertex));
    device_->EndScene();
    // No fog mode was set, so the factor comes from the vertices: red 0x40 and blue 255 - 64 =
    // 191, or 0xBF.
    ExpectNear(Pixel(8, 8), 0xFF4000BF);
}

// Works on hand-made states without a device. Equal keys mean the same shader variant, so a state
// that cannot change the picture must not change the key, while one that can must.
TEST(FixedFunctionKey, StatesWithoutEffectDoNotSplitVariants) {
    DeviceState state;
    state.stage[0][kTssColorOp] = kTopModulate;
    state.stage[0][kTssColorArg1] = kTaTexture;
    state.stage[0][kTssColorArg2] = kTaDiffuse;
    state.stage[0][kTssAlphaOp] = kTopSelectArg1;
    state.stage[0][kTssAlphaArg1] = kTaTexture;
    state.stage[1][kTssColorOp] = kTopDisable;
    state.stage[0][kTssTexCoordIndex] = 0;
    const FvfLayout layout = DecodeFvf(kFvfXyzRhw | kFvfDiffuse | kFvfTex1);
    const StageTextures plain{{1, 0}};
    const FixedFunctionKey base = FixedKeyOf(state, layout, plain, {});

    // The changes pile up on one copy and are compared once, so each of them has to be without
    // effect for the keys to match.
    DeviceState other = state;
    other.stage[0][kTssAlphaArg2] = kTaTFactor;   // not read by SelectArg1
    other.stage[1][kTssColorArg1] = kTaSpecular;  // stage 1 is off
    other.stage[2][kTssColorOp] = kTopModulate;   // beyond the first disabled stage
    other.render[kRsDiffuseMaterialSource] = 2;   // lighting is off
    other.render[kRsAlphaFunc] = kCmpLess;        // the alpha test is off
    other.render[kRsFogVertexMode] = kFogLinear;  // fog is off
    other.render[kRsTextureFactor] = 0x12345678;  // a uniform, not a variant
    EXPECT_EQ(FixedKeyOf(other, layout, plain, {}), base);

    // Switching the alpha test on also brings the comparison set above into play.
    other.render[kRsAlphaTestEnable] = 1;
    EXPECT_NE(FixedKeyOf(other, layout, plain, {}), base);
    // This uses the untouched state, so the first stage's texture entry, 2 instead of 1, is the
    // only difference from base.
    EXPECT_NE(FixedKeyOf(state, layout, StageTextures{{2, 0}}, {}), base);
}

}  // namespace
}  // namespace gpu
