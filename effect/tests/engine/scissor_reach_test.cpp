// Effect draws under a scissor rectangle on the recording device (64 x 32):
// a billboard or an effect mesh that lies wholly outside the scissor area is
// not drawn, one that crosses its edge is, and nothing is left out while the
// scissor test is off or a mesh reaches behind the eye.
#include "effect/engine/scissor_reach.h"

#include <gtest/gtest.h>

#include <vector>

#include "effect/engine/vertex_mgr.h"
#include "effect/tests/effect_fixture.h"
#include "effect/toolkit/effect_model.h"
#include "graphics/device/d3d_application.h"

namespace {

constexpr std::int32_t kLayer = 5;

class ScissorReachTest : public effect_testing::EffectDeviceTest {
protected:
    // The scissor round the right part of the screen, from x = 40.
    void ScissorRightPart(bool on) {
        const gpu::Rect right{40, 0, 64, 32};
        device()->SetScissorRect(&right);
        device()->SetRenderState(gpu::kRsScissorTestEnable, on ? 1 : 0);
    }
    static gpu::Device* device() { return d3d_app->device; }
    // A billboard of half size 1 at depth 1 (20 pixels wide on the fixture's
    // camera) centred at screen x = (x + 1) * 32.
    static void AddBillboard(float x) {
        SBillboardParam param;
        const float position[3] = {x, 0, 1};
        const float size[2] = {1, 1};
        const float rect[4] = {0, 0, 1, 1};
        SBillboardParam::Set(param, 0, position, size, 0xFFFFFFFF, rect);
        CVertexMgr::Register(new CBillboard(10, param, kLayer));
    }
    // The x of every drawn vertex, draw after draw.
    std::vector<float> DrawnXs() const {
        std::vector<float> xs;
        for (const gpu::RecordedDraw& draw : backend_->draws())
            for (std::size_t at = 0; at + sizeof(float) <= draw.vertices.size();
                 at += draw.call.vertex_stride)
                xs.push_back(*reinterpret_cast<const float*>(draw.vertices.data() + at));
        return xs;
    }
};

TEST_F(ScissorReachTest, BillboardsWhollyOutsideTheScissorAreaLeaveTheBatch) {
    struct Case {
        const char* name;
        bool scissor;
        std::vector<float> xs;  // the drawn quads' left and right edges
    };
    // Centres at 16 (6 to 26: outside), 40 (30 to 50: across the edge) and
    // 56 (46 to 66: inside).
    const Case cases[] = {
        {"scissor on", true, {30, 50, 30, 50, 46, 66, 46, 66}},
        {"scissor off", false, {6, 26, 6, 26, 30, 50, 30, 50, 46, 66, 46, 66}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset_effect_list_for_testing();
        AddBillboard(-0.5f);
        AddBillboard(0.25f);
        AddBillboard(0.75f);
        UpdateAllEffects(0);
        ScissorRightPart(c.scissor);
        backend_->ClearRecords();
        device()->BeginScene();
        g_vertexMgrs[kLayer]->Draw();
        device()->EndScene();
        ASSERT_EQ(backend_->draws().size(), 1u);
        const std::vector<float> xs = DrawnXs();
        ASSERT_EQ(xs.size(), c.xs.size());
        for (std::size_t i = 0; i < xs.size(); ++i) EXPECT_NEAR(xs[i], c.xs[i], 1e-3f) << i;
    }
}

TEST_F(ScissorReachTest, AMeshIsLeftOutOnlyWhenItLiesWhollyOutsideTheScissorArea) {
    // A thin upright tube (x and z from -0.1 to 0.1, y from 0 to 1) moved
    // to x = `x`. With the identity view and projection, x = -1 to 1 spans
    // the 64 pixels, so the scissor's edge at 40 lies at x = 0.25; the eye
    // projection puts w = z, and the tube at z = 0 reaches behind the eye.
    struct Case {
        const char* name;
        float x;
        bool scissor;
        bool eye;
        bool drawn;
    };
    const Case cases[] = {
        {"outside", -0.5f, true, false, false},
        {"across the edge", 0.25f, true, false, true},
        {"inside", 0.75f, true, false, true},
        {"outside, scissor test off", -0.5f, false, false, true},
        {"outside but reaching behind the eye", -0.5f, true, true, true},
    };
    C3DModel tube;
    ASSERT_TRUE(tube.CreateCylinder(8, 0.1f, 0.1f));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const gpu::Matrix identity = gpu::MatrixIdentity();
        gpu::Matrix projection = identity;
        if (c.eye) {
            projection.m[2][3] = 1;
            projection.m[3][3] = 0;
        }
        const gpu::Matrix world = gpu::MatrixTranslation(c.x, -0.5f, c.eye ? 0.0f : 0.5f);
        device()->SetTransform(gpu::kTsWorld, &world);
        device()->SetTransform(gpu::kTsView, &identity);
        device()->SetTransform(gpu::kTsProjection, &projection);
        ScissorRightPart(c.scissor);
        backend_->ClearRecords();
        device()->BeginScene();
        tube.Draw();
        device()->EndScene();
        EXPECT_EQ(backend_->draws().size(), c.drawn ? 1u : 0u);
    }
}

}  // namespace
