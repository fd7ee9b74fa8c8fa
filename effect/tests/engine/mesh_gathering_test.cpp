// Effect model meshes in an effect pass on the recording device: meshes
// drawn one after another go out as one triangle list placed in world space
// with their texture coordinates moved, another effect's draw and a clipped
// mesh keep their places, a change of texture or depth test ends a run
// unless the blend hides the order, and the states the gathered draw sets
// are given back.
#include "effect/engine/mesh_gathering.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "effect/tests/effect_fixture.h"
#include "effect/tests/effect_pass_drawing.h"
#include "effect/tests/mesh_caller_states.h"
#include "effect/toolkit/effect_model.h"
#include "graphics/device/d3d_application.h"

namespace {

constexpr std::int32_t kLayer = 5;

// A cylinder of 4 segments (two rings of 5 vertices, 8 triangles) of scale
// `scale` standing at `position`, its texture rectangle `uvRect`.
CEffectModel* Model(const std::array<float, 3>& position, const std::array<float, 3>& scale,
                    D3DTexture* texture = nullptr, std::uint8_t zEnable = 1,
                    std::array<float, 4> uvRect = {0, 0, 1, 1}) {
    SEffectModelParam param;
    param.position = position;
    param.scale = scale;
    param.topColour = param.bottomColour = 0xFFFFFFFF;
    param.uvRect = uvRect;
    auto* model = new CEffectModel(10, param, kLayer);
    EXPECT_TRUE(model->mesh.CreateCylinder(4, 1, 1));
    model->texture = gpu::Ref<D3DTexture>::Share(texture);
    model->zEnable = zEnable;
    return model;
}

// An effect that draws one triangle.
class PlainProbe : public CEffect {
public:
    PlainProbe() : CEffect(kLayer, 1, 1, 0, /*mode=*/3) {}
    bool Update(double) override { return true; }
    bool Draw() override {
        const SBatchVertex triangle[3] = {{0, 0, 0.5f, 1, 0xFFFFFFFF, 0, 0, 0},
                                          {1, 0, 0.5f, 1, 0xFFFFFFFF, 0, 0, 0},
                                          {0, 1, 0.5f, 1, 0xFFFFFFFF, 0, 0, 0}};
        d3d_app->device->SetFVF(CBillboard::kFvf);
        d3d_app->device->DrawPrimitiveUP(gpu::PrimitiveType::kTriangleList, 1, triangle,
                                         CBillboard::kStride);
        return true;
    }
};

class MeshGatheringTest : public effect_testing::EffectDeviceTest {
protected:
    void SetUp() override {
        EffectDeviceTest::SetUp();
        gpu::Device* device = d3d_app->device;
        device->SetRenderState(gpu::kRsZEnable, 1);
        device->SetRenderState(gpu::kRsZWriteEnable, 0);
        device->SetRenderState(gpu::kRsAlphaBlendEnable, 1);
        device->SetRenderState(gpu::kRsSrcBlend, gpu::kBlendSrcAlpha);
        device->SetRenderState(gpu::kRsDestBlend, gpu::kBlendInvSrcAlpha);
    }
    void DrawPass() { effect_testing::DrawLayerPass(kLayer, *backend_); }
    // The triangles of each draw, in the order drawn.
    std::vector<std::uint32_t> Triangles() const {
        std::vector<std::uint32_t> out;
        for (const gpu::RecordedDraw& draw : backend_->draws())
            out.push_back(draw.call.primitive_count);
        return out;
    }
    static std::vector<SModelVertex> Vertices(const gpu::RecordedDraw& draw) {
        std::vector<SModelVertex> out(draw.vertices.size() / sizeof(SModelVertex));
        std::memcpy(out.data(), draw.vertices.data(), out.size() * sizeof(SModelVertex));
        return out;
    }
};

TEST_F(MeshGatheringTest, MeshesOneAfterAnotherGoOutAsOneListPlacedInWorldSpace) {
    // Unrotated cylinders: local x and z on the unit circle, y from 0 to 1;
    // the first doubled and moved, the second as it is with its texture
    // rectangle from (0.25, 0.5) to (2.25, 1.5).
    Model({10, 20, 30}, {2, 3, 4});
    Model({0, 0, 0}, {1, 1, 1}, nullptr, 1, {0.25f, 0.5f, 2.25f, 1.5f});
    DrawPass();
    ASSERT_EQ(Triangles(), (std::vector<std::uint32_t>{16}));
    const gpu::RecordedDraw& draw = backend_->draws()[0];
    EXPECT_EQ(draw.call.fvf, C3DModelBuffers::kFvf);
    EXPECT_EQ(draw.state.render[gpu::kRsLighting], 0u);
    EXPECT_TRUE(gpu::MatrixIsIdentity(draw.state.world));
    EXPECT_TRUE(gpu::MatrixIsIdentity(draw.state.texture_transform[0]));
    const std::vector<SModelVertex> drawn = Vertices(draw);
    ASSERT_EQ(drawn.size(), 20u);
    for (std::size_t i = 0; i < 10; ++i) {
        const SModelVertex& a = drawn[i];
        EXPECT_NEAR(std::hypot((a.x - 10) / 2, (a.z - 30) / 4), 1.0f, 1e-5f) << i;
        EXPECT_TRUE(a.y == 20 || a.y == 23) << i;
        const SModelVertex& b = drawn[10 + i];
        EXPECT_NEAR(std::hypot(b.x, b.z), 1.0f, 1e-5f) << i;
        // Moved as the texture transform moves it: u in 0.25..2.25, v in 0.5..1.5.
        EXPECT_FLOAT_EQ(b.u, a.u * 2 + 0.25f) << i;
        EXPECT_FLOAT_EQ(b.v, a.v + 0.5f) << i;
    }
    // Each mesh's triangles index its own vertices.
    std::vector<std::uint32_t> indices(draw.indices.size() / 4);
    std::memcpy(indices.data(), draw.indices.data(), indices.size() * 4);
    ASSERT_EQ(indices.size(), 48u);
    for (std::size_t i = 0; i < 48; ++i) EXPECT_EQ(indices[i] >= 10, i >= 24) << i;
}

TEST_F(MeshGatheringTest, AnotherEffectAndAClippedMeshKeepTheirPlaces) {
    Model({0, 0, 0}, {1, 1, 1});
    new PlainProbe;
    Model({0, 0, 0}, {1, 1, 1});
    Model({0, 0, 0}, {1, 1, 1})->clipEnable = 1;
    Model({0, 0, 0}, {1, 1, 1});
    Model({0, 0, 0}, {1, 1, 1});
    DrawPass();
    EXPECT_EQ(Triangles(), (std::vector<std::uint32_t>{8, 1, 8, 8, 16}));
    EXPECT_EQ(backend_->draws()[3].state.render[gpu::kRsClipPlaneEnable], 1u);
}

TEST_F(MeshGatheringTest, TextureOrDepthTestChangesEndARunUnlessTheBlendHidesTheOrder) {
    struct Case {
        const char* name;
        std::uint32_t destBlend;
        std::vector<std::uint32_t> triangles;
        std::vector<std::uint32_t> zEnable;
    };
    // Meshes of texture a, b, a, then a without the depth test.
    const Case cases[] = {
        {"adding", gpu::kBlendOne, {16, 8, 8}, {1, 1, 0}},
        {"over", gpu::kBlendInvSrcAlpha, {8, 8, 8, 8}, {1, 1, 1, 0}},
    };
    const gpu::Ref<D3DTexture> a(new D3DTexture), b(new D3DTexture);
    Model({0, 0, 0}, {1, 1, 1}, a.Get());
    Model({0, 0, 0}, {1, 1, 1}, b.Get());
    Model({0, 0, 0}, {1, 1, 1}, a.Get());
    Model({0, 0, 0}, {1, 1, 1}, a.Get(), 0);
    gpu::Device* device = d3d_app->device;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        device->SetRenderState(gpu::kRsDestBlend, c.destBlend);
        DrawPass();
        std::vector<std::uint32_t> zEnable;
        for (const gpu::RecordedDraw& draw : backend_->draws())
            zEnable.push_back(draw.state.render[gpu::kRsZEnable]);
        EXPECT_EQ(Triangles(), c.triangles);
        EXPECT_EQ(zEnable, c.zEnable);
    }
}

TEST_F(MeshGatheringTest, TheGatheredDrawGivesBackEveryStateItSets) {
    gpu::Device* device = d3d_app->device;
    effect_testing::SetMeshCallerStates(*device);
    const gpu::Ref<D3DTexture> texture(new D3DTexture);
    CEffectModel* model = Model({1, 2, 3}, {1, 1, 1}, texture.Get(), 0);
    model->cullCCW = 1;
    model->addressMode = 2;
    DrawPass();
    ASSERT_EQ(backend_->draws().size(), 1u);
    const gpu::DeviceState& drawn = backend_->draws()[0].state;
    EXPECT_EQ(drawn.render[gpu::kRsCullMode], std::uint32_t(gpu::kCullCcw));
    EXPECT_EQ(drawn.render[gpu::kRsZEnable], 0u);
    EXPECT_EQ(drawn.sampler[0][gpu::kSampAddressU], 2u);
    EXPECT_EQ(drawn.stage[0][gpu::kTssTextureTransformFlags], 2u);
    EXPECT_EQ(drawn.textures[0], texture->texture.Get());

    effect_testing::ExpectMeshCallerStatesGivenBack(*device);
}

}  // namespace
