// The billboard manager's batches on the recording device: 256 quads a draw,
// a flush at every change of texture or depth test (billboards of a kind
// gathered where the blend hides their order), nothing for billboards
// behind the camera, and the states it sets and gives back.
#include "effect/engine/vertex_mgr.h"

#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

#include "effect/tests/effect_fixture.h"

namespace {

// Registers billboards in one layer, runs a frame of zero length and reads back the draws that the
// layer's manager made on the recording device. Add fills the layer, RunAndDraw updates and draws
// it, and DrawnVertexCounts turns the records into one vertex count a draw, so a batch of n quads
// reads as 4n. The order of the Add calls is the slot order on which the expected batches rest.
// Billboards have to be added before RunAndDraw, because it goes through the layer's entry in
// g_vertexMgrs, which is null once the effects are cleared.
constexpr std::int32_t kLayer = 5;

class VertexMgrTest : public effect_testing::EffectDeviceTest {
protected:
    // Places a billboard of size 1 x 1 on the camera's axis: a positive z is in front of the
    // camera, a negative one behind it. The manager's list takes over the new billboard and
    // deletes it on clearing, so callers must not delete the returned pointer; they use it only to
    // adjust fields before the frame runs.
    CBillboard* Add(float z, D3DTexture* texture = nullptr, std::uint8_t zEnable = 1,
                    std::uint32_t colour = 0xFFFFFFFF) {
        SBillboardParam param;
        const float position[3] = {0, 0, z};
        const float size[2] = {1, 1};
        const float rect[4] = {0, 0, 1, 1};
        SBillboardParam::Set(param, 0, position, size, colour, rect);
        auto* billboard = new CBillboard(10, param, kLayer);
        billboard->texture = gpu::Ref<D3DTexture>::Share(texture);
        billboard->zEnable = zEnable;
        return CVertexMgr::Register(billboard);
    }
    // Texture a, b, a, then a twice without the depth test: a run whose
    // texture and depth-test changes each end a draw in slot order.
    void AddMixedRun(D3DTexture* a, D3DTexture* b) {
        Add(1, a);
        Add(1, b);
        Add(1, a);
        Add(1, a, /*zEnable=*/0);
        Add(1, a, /*zEnable=*/0);
    }
    // One frame to run the billboards, then the manager's draw in a scene.
    void RunAndDraw() {
        // A step of 0 runs the billboards without ageing them, so the same set can be drawn again
        // and again. The records are cleared after it, so that they hold the manager's draws
        // alone.
        UpdateAllEffects(0);
        backend_->ClearRecords();
        gpu::Device* device = d3d_app->device;
        device->BeginScene();
        g_vertexMgrs[kLayer]->Draw();
        device->EndScene();
    }
    std::vector<std::uint32_t> DrawnVertexCounts() const {
        std::vector<std::uint32_t> counts;
        for (const gpu::RecordedDraw& draw : backend_->draws()) {
            // A quad has 4 corners and 2 triangles, so the primitives are half the vertices: 8
            // vertices go with 4 triangles.
            EXPECT_EQ(draw.call.primitive_count * 2, draw.call.vertex_count);
            counts.push_back(draw.call.vertex_count);
        }
        return counts;
    }
};

TEST_F(VertexMgrTest, ThreeHundredQuadsOfOneTextureTakeTwoDraws) {
    for (int i = 0; i < 300; ++i) Add(1);
    RunAndDraw();
    // 300 quads are 1200 vertices: a full batch of 256 * 4 = 1024, then the remaining 44 * 4 =
    // 176.
    EXPECT_EQ(DrawnVertexCounts(), (std::vector<std::uint32_t>{1024, 176}));
    const gpu::RecordedDraw& first = backend_->draws()[0];
    EXPECT_EQ(first.call.fvf, CBillboard::kFvf);
    EXPECT_EQ(first.call.vertex_stride, CBillboard::kStride);
    EXPECT_EQ(first.call.type, gpu::PrimitiveType::kTriangleList);
    EXPECT_EQ(first.call.index_format, gpu::kFmtIndex16);
}

TEST_F(VertexMgrTest, EveryChangeOfTextureOrDepthTestFlushes) {
    const gpu::Ref<D3DTexture> a(new D3DTexture), b(new D3DTexture);
    AddMixedRun(a.Get(), b.Get());
    RunAndDraw();
    // The first three quads stand alone, as the texture changes after each of the first two and
    // the depth test after the third. The last two agree in both and share a draw of 8.
    EXPECT_EQ(DrawnVertexCounts(), (std::vector<std::uint32_t>{4, 4, 4, 8}));
    const auto& draws = backend_->draws();
    ASSERT_EQ(draws.size(), 4u);
    EXPECT_EQ(draws[0].state.render[gpu::kRsZEnable], 1u);
    EXPECT_EQ(draws[3].state.render[gpu::kRsZEnable], 0u);
}

TEST_F(VertexMgrTest, UnderAnAddingBlendBillboardsOfAKindJoinTheFirstOfTheirKind) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::uint32_t, std::uint32_t>> states;
        std::vector<std::uint32_t> counts;
    };
    using gpu::kBlendInvSrcAlpha, gpu::kBlendOne, gpu::kBlendSrcAlpha;
    const std::pair<std::uint32_t, std::uint32_t> adding[] = {{gpu::kRsAlphaBlendEnable, 1},
                                                              {gpu::kRsSrcBlend, kBlendSrcAlpha},
                                                              {gpu::kRsDestBlend, kBlendOne},
                                                              {gpu::kRsZWriteEnable, 0}};
    const auto with = [&](std::vector<std::pair<std::uint32_t, std::uint32_t>> more) {
        std::vector<std::pair<std::uint32_t, std::uint32_t>> states(std::begin(adding),
                                                                    std::end(adding));
        // The extra states go after the adding ones and are set in that order, so a state named
        // twice ends with the later value: "blending off" sets the blend enable to 1 and then to
        // 0.
        states.insert(states.end(), more.begin(), more.end());
        return states;
    };
    // a, b, a, then two a without depth test: the order shows unless each
    // billboard only adds to the target and writes no depth or stencil.
    const std::vector<std::uint32_t> in_slot_order{4, 4, 4, 8}, gathered{8, 4, 8};
    // Gathered, the first and third billboards share texture a with the depth test and make 8
    // vertices, b makes 4, and the two a without the depth test make the other 8.
    const Case cases[] = {
        {"adding", with({}), gathered},
        {"adding, the alpha too",
         with({{gpu::kRsSeparateAlphaBlendEnable, 1},
               {gpu::kRsSrcBlendAlpha, gpu::kBlendZero},
               {gpu::kRsDestBlendAlpha, kBlendOne}}),
         gathered},
        {"blending off", with({{gpu::kRsAlphaBlendEnable, 0}}), in_slot_order},
        {"over", with({{gpu::kRsDestBlend, kBlendInvSrcAlpha}}), in_slot_order},
        {"subtracting", with({{gpu::kRsBlendOp, gpu::kBlendOpRevSubtract}}), in_slot_order},
        {"reading the target", with({{gpu::kRsSrcBlend, gpu::kBlendDestColor}}), in_slot_order},
        {"writing depth", with({{gpu::kRsZWriteEnable, 1}}), in_slot_order},
        {"stencil", with({{gpu::kRsStencilEnable, 1}}), in_slot_order},
        {"alpha over",
         with({{gpu::kRsSeparateAlphaBlendEnable, 1}, {gpu::kRsDestBlendAlpha, kBlendInvSrcAlpha}}),
         in_slot_order},
    };
    const gpu::Ref<D3DTexture> a(new D3DTexture), b(new D3DTexture);
    AddMixedRun(a.Get(), b.Get());
    gpu::Device* device = d3d_app->device;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::pair<std::uint32_t, std::uint32_t>> kept;
        for (const auto& [state, value] : c.states) {
            std::uint32_t was = 0;
            // Read before the set, so that each entry keeps the value its own set replaces.
            device->GetRenderState(state, &was);
            kept.emplace_back(state, was);
            device->SetRenderState(state, value);
        }
        RunAndDraw();
        EXPECT_EQ(DrawnVertexCounts(), c.counts);
        // Going backwards matters when a state was set twice. With "writing depth" the kept values
        // are the original and then 0; undone in reverse, the original is written last.
        for (auto it = kept.rbegin(); it != kept.rend(); ++it)
            device->SetRenderState(it->first, it->second);
    }
}

TEST_F(VertexMgrTest, BillboardsBehindTheCameraTakeNoRoom) {
    Add(1);
    Add(-1);
    Add(2);
    RunAndDraw();
    // Two quads in front of the camera give 8 vertices; the one between them leaves no gap in the
    // batch.
    EXPECT_EQ(DrawnVertexCounts(), (std::vector<std::uint32_t>{8}));

    reset_effect_list_for_testing();
    Add(-1);
    RunAndDraw();
    // With nothing in front of the camera no draw is made at all, not even an empty one.
    EXPECT_TRUE(backend_->draws().empty());
}

TEST_F(VertexMgrTest, DrawSetsWrapNoDepthNoLightingIdentityWorldAndGivesThemBack) {
    gpu::Device* device = d3d_app->device;
    // Each state starts at a value other than the one the manager draws with, so that both the
    // change and its undoing can be seen.
    device->SetSamplerState(0, gpu::kSampAddressU, gpu::kTAddressClamp);
    device->SetRenderState(gpu::kRsLighting, 1);
    device->SetRenderState(gpu::kRsZEnable, 1);
    gpu::Matrix moved = gpu::MatrixIdentity();
    moved.m[3][0] = 5;
    device->SetTransform(gpu::kTsWorld, &moved);
    Add(1, nullptr, /*zEnable=*/0);
    RunAndDraw();
    ASSERT_EQ(backend_->draws().size(), 1u);
    // The record holds the device state as it was at the draw, while the Get calls below read what
    // is left after it.
    const gpu::DeviceState& during = backend_->draws()[0].state;
    EXPECT_EQ(during.sampler[0][gpu::kSampAddressU], gpu::kTAddressWrap);
    EXPECT_EQ(during.sampler[0][gpu::kSampAddressV], gpu::kTAddressWrap);
    EXPECT_EQ(during.render[gpu::kRsLighting], 0u);
    std::uint32_t value = 0;
    device->GetSamplerState(0, gpu::kSampAddressU, &value);
    EXPECT_EQ(value, gpu::kTAddressClamp);
    device->GetRenderState(gpu::kRsLighting, &value);
    EXPECT_EQ(value, 1u);
    device->GetRenderState(gpu::kRsZEnable, &value);
    EXPECT_EQ(value, 1u);
    gpu::Matrix world;
    device->GetTransform(gpu::kTsWorld, &world);
    EXPECT_EQ(world.m[3][0], 0.0f) << "the manager leaves the identity world";
    EXPECT_EQ(d3d_app->world.m[3][0], 0.0f);
}

TEST_F(VertexMgrTest, DelayedAndOtherGroupBillboardsAreNotDrawn) {
    // A negative time means the billboard has not started yet. The next one is in group 2, which
    // shares no bit with the draw mask of 1 set below, so only the third is drawn.
    Add(1)->time = -1;
    Add(1)->drawMask = 2;
    Add(1);
    UpdateAllEffects(0);
    g_drawMask = 1;
    RunAndDraw();
    EXPECT_EQ(DrawnVertexCounts(), (std::vector<std::uint32_t>{4}));
}

TEST_F(VertexMgrTest, ClearingTheListDeletesBillboardsButNotKeptOnes) {
    Add(1);
    CBillboard kept(10, {}, kLayer);
    // Set before the clearing, because this billboard lives on the stack and must not be deleted
    // by the list.
    kept.flags |= CBillboard::kKept;
    CVertexMgr::Register(&kept);
    ClearAllEffects();
    EXPECT_EQ(g_vertexMgrs[kLayer], nullptr);
    EXPECT_EQ(kept.flags & CBillboard::kRegistered, 0u) << "free to join a new manager";
}

TEST_F(VertexMgrTest, GatheredKindsKeepTheOrderOfTheirFirstBillboardAndTheirOwnOrder) {
    gpu::Device* device = d3d_app->device;
    device->SetRenderState(gpu::kRsAlphaBlendEnable, 1);
    device->SetRenderState(gpu::kRsSrcBlend, gpu::kBlendSrcAlpha);
    device->SetRenderState(gpu::kRsDestBlend, gpu::kBlendOne);
    device->SetRenderState(gpu::kRsZWriteEnable, 0);
    const gpu::Ref<D3DTexture> a(new D3DTexture), b(new D3DTexture), c(new D3DTexture);
    // Slot order a1 b1 c1 b2 a2 c2 a3, each billboard told by its colour.
    const std::pair<D3DTexture*, std::uint32_t> slots[] = {
        {a.Get(), 0xFF0000A1}, {b.Get(), 0xFF0000B1}, {c.Get(), 0xFF0000C1}, {b.Get(), 0xFF0000B2},
        {a.Get(), 0xFF0000A2}, {c.Get(), 0xFF0000C2}, {a.Get(), 0xFF0000A3}};
    for (const auto& [texture, colour] : slots) Add(1, texture, /*zEnable=*/1, colour);
    RunAndDraw();

    std::vector<std::vector<std::uint32_t>> drawn;
    for (const gpu::RecordedDraw& draw : backend_->draws()) {
        std::vector<std::uint32_t>& colours = drawn.emplace_back();
        // Steps over 4 vertices at a time and reads just the first corner, which gives one colour
        // for each quad.
        for (std::size_t at = 0; at + sizeof(SBatchVertex) <= draw.vertices.size();
             at += 4 * sizeof(SBatchVertex)) {
            SBatchVertex corner;
            std::memcpy(&corner, draw.vertices.data() + at, sizeof corner);
            colours.push_back(corner.diffuse);
        }
    }
    // Kinds come out as a, b, c, the order in which each first appears, although b2 stands before
    // a2 in the slots. Within a kind the slot order holds.
    EXPECT_EQ(drawn, (std::vector<std::vector<std::uint32_t>>{{0xFF0000A1, 0xFF0000A2, 0xFF0000A3},
                                                              {0xFF0000B1, 0xFF0000B2},
                                                              {0xFF0000C1, 0xFF0000C2}}));
}

}  // namespace
