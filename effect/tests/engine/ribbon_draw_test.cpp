// Ribbon strips in an effect pass on the recording device: ribbons drawn one
// after another share one strip joined by triangles without area, another
// effect's draw keeps its place between them, texture and depth-test changes
// end a run unless the blend hides the order, and a ribbon drawn inside
// another effect's draw goes out at once.
#include "effect/engine/ribbon_draw.h"

#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

#include "effect/tests/effect_fixture.h"
#include "effect/tests/effect_pass_drawing.h"

namespace {

constexpr std::int32_t kLayer = 5;

// A strip of `pairs` ribbon points starting at x = `x`; vertex 2k and
// 2k + 1 lie at (x + k, 0) and (x + k, 1).
std::vector<SBatchVertex> Strip(float x, int pairs) {
    std::vector<SBatchVertex> strip;
    for (int k = 0; k < pairs; ++k)
        for (float y : {0.0f, 1.0f})
            strip.push_back({x + float(k), y, 0.5f, 1, 0xFFFFFFFF, 0, 0, 0});
    return strip;
}

// An effect that draws one ribbon.
class RibbonProbe : public CEffect {
public:
    RibbonProbe(std::vector<SBatchVertex> strip, D3DTexture* texture, std::uint8_t zEnable)
        : CEffect(kLayer, 1, 1, 0, /*mode=*/3),
          strip_(std::move(strip)),
          texture_(texture),
          zEnable_(zEnable) {}
    bool Update(double) override { return true; }
    bool Draw() override {
        RibbonDraw ribbon(texture_, zEnable_);
        ribbon.Strip(strip_);
        return true;
    }
    bool GathersRibbons() const override { return true; }

private:
    std::vector<SBatchVertex> strip_;
    D3DTexture* texture_;
    std::uint8_t zEnable_;
};

// An effect that draws one triangle list, with a ribbon of its own in
// between when given one.
class PlainProbe : public CEffect {
public:
    explicit PlainProbe(std::vector<SBatchVertex> inner = {})
        : CEffect(kLayer, 1, 1, 0, /*mode=*/3), inner_(std::move(inner)) {}
    bool Update(double) override { return true; }
    bool Draw() override {
        const std::vector<SBatchVertex> triangle = Strip(0, 2);
        gpu::Device* device = d3d_app->device;
        device->SetFVF(CBillboard::kFvf);
        device->DrawPrimitiveUP(gpu::PrimitiveType::kTriangleList, 1, triangle.data(),
                                CBillboard::kStride);
        if (!inner_.empty()) {
            RibbonDraw ribbon(nullptr, 1);
            ribbon.Strip(inner_);
            device->DrawPrimitiveUP(gpu::PrimitiveType::kTriangleList, 1, triangle.data(),
                                    CBillboard::kStride);
        }
        return true;
    }

private:
    std::vector<SBatchVertex> inner_;
};

class RibbonDrawTest : public effect_testing::EffectDeviceTest {
protected:
    void DrawPass() { effect_testing::DrawLayerPass(kLayer, *backend_); }
    // Each draw's primitive type and vertex count, in the order drawn.
    std::vector<std::pair<gpu::PrimitiveType, std::uint32_t>> Drawn() const {
        std::vector<std::pair<gpu::PrimitiveType, std::uint32_t>> out;
        for (const gpu::RecordedDraw& draw : backend_->draws())
            out.emplace_back(draw.call.type, draw.call.vertex_count);
        return out;
    }
    static std::vector<SBatchVertex> Vertices(const gpu::RecordedDraw& draw) {
        std::vector<SBatchVertex> out(draw.vertices.size() / sizeof(SBatchVertex));
        std::memcpy(out.data(), draw.vertices.data(), out.size() * sizeof(SBatchVertex));
        return out;
    }
};

constexpr auto kStrip = gpu::PrimitiveType::kTriangleStrip;
constexpr auto kList = gpu::PrimitiveType::kTriangleList;

bool SamePosition(const SBatchVertex& a, const SBatchVertex& b) {
    return a.x == b.x && a.y == b.y;
}

TEST_F(RibbonDrawTest, RibbonsOneAfterAnotherShareOneStripJoinedByTrianglesWithoutArea) {
    const gpu::Ref<D3DTexture> texture(new D3DTexture);
    const std::vector<SBatchVertex> first = Strip(0, 2), second = Strip(10, 3),
                                    third = Strip(20, 2);
    new RibbonProbe(first, texture.Get(), 1);
    new RibbonProbe(second, texture.Get(), 1);
    new RibbonProbe(third, texture.Get(), 1);
    DrawPass();
    // 4 + 6 + 4 vertices and two repeated at each of the two joins.
    ASSERT_EQ(Drawn(), (std::vector<std::pair<gpu::PrimitiveType, std::uint32_t>>{{kStrip, 18}}));
    const gpu::RecordedDraw& draw = backend_->draws()[0];
    EXPECT_EQ(draw.call.primitive_count, 16u);
    EXPECT_EQ(draw.call.fvf, CBillboard::kFvf);
    const std::vector<SBatchVertex> drawn = Vertices(draw);
    ASSERT_EQ(drawn.size(), 18u);
    // Each ribbon starts at an even vertex, so its triangles keep their
    // facing, and the triangles of each join have two equal corners.
    const std::pair<const std::vector<SBatchVertex>*, std::size_t> placed[] = {
        {&first, 0}, {&second, 6}, {&third, 14}};
    for (const auto& [strip, at] : placed)
        for (std::size_t i = 0; i < strip->size(); ++i)
            EXPECT_TRUE(SamePosition(drawn[at + i], (*strip)[i])) << at + i;
    for (std::size_t join : {4u, 12u}) {
        EXPECT_TRUE(SamePosition(drawn[join], drawn[join - 1])) << join;
        EXPECT_TRUE(SamePosition(drawn[join + 1], drawn[join + 2])) << join;
    }
}

TEST_F(RibbonDrawTest, AnotherEffectsDrawKeepsItsPlaceBetweenRibbons) {
    new RibbonProbe(Strip(0, 2), nullptr, 1);
    new PlainProbe;
    new RibbonProbe(Strip(10, 2), nullptr, 1);
    new RibbonProbe(Strip(20, 2), nullptr, 1);
    DrawPass();
    EXPECT_EQ(Drawn(), (std::vector<std::pair<gpu::PrimitiveType, std::uint32_t>>{
                           {kStrip, 4}, {kList, 3}, {kStrip, 10}}));
}

TEST_F(RibbonDrawTest, ARibbonInsideAnotherEffectsDrawGoesOutAtOnce) {
    new RibbonProbe(Strip(0, 2), nullptr, 1);
    new PlainProbe(Strip(10, 3));
    DrawPass();
    EXPECT_EQ(Drawn(), (std::vector<std::pair<gpu::PrimitiveType, std::uint32_t>>{
                           {kStrip, 4}, {kList, 3}, {kStrip, 6}, {kList, 3}}));
}

TEST_F(RibbonDrawTest, TextureOrDepthTestChangesEndARunUnlessTheBlendHidesTheOrder) {
    struct Case {
        const char* name;
        std::uint32_t destBlend;
        std::vector<std::uint32_t> counts;  // vertices of each draw
        std::vector<std::uint32_t> zEnable;
    };
    // Ribbons of texture a, b, a, then a without the depth test.
    const Case cases[] = {
        {"adding", gpu::kBlendOne, {10, 4, 4}, {1, 1, 0}},
        {"over", gpu::kBlendInvSrcAlpha, {4, 4, 4, 4}, {1, 1, 1, 0}},
    };
    const gpu::Ref<D3DTexture> a(new D3DTexture), b(new D3DTexture);
    new RibbonProbe(Strip(0, 2), a.Get(), 1);
    new RibbonProbe(Strip(10, 2), b.Get(), 1);
    new RibbonProbe(Strip(20, 2), a.Get(), 1);
    new RibbonProbe(Strip(30, 2), a.Get(), 0);
    gpu::Device* device = d3d_app->device;
    const std::pair<std::uint32_t, std::uint32_t> blend[] = {
        {gpu::kRsAlphaBlendEnable, 1},
        {gpu::kRsSrcBlend, gpu::kBlendSrcAlpha},
        {gpu::kRsZWriteEnable, 0}};
    for (const auto& [state, value] : blend) device->SetRenderState(state, value);
    device->SetRenderState(gpu::kRsZEnable, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        device->SetRenderState(gpu::kRsDestBlend, c.destBlend);
        DrawPass();
        std::vector<std::uint32_t> counts, zEnable;
        for (const gpu::RecordedDraw& draw : backend_->draws()) {
            counts.push_back(draw.call.vertex_count);
            zEnable.push_back(draw.state.render[gpu::kRsZEnable]);
        }
        EXPECT_EQ(counts, c.counts);
        EXPECT_EQ(zEnable, c.zEnable);
        // The depth test each draw set is given back.
        std::uint32_t after = 0;
        device->GetRenderState(gpu::kRsZEnable, &after);
        EXPECT_EQ(after, 1u);
    }
}

}  // namespace
