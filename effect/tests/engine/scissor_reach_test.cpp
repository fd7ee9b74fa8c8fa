// Effect draws under a scissor rectangle on the recording device (64 x 32):
// a billboard, an effect mesh or a loaded model (the arrow of the shots)
// that lies wholly outside the scissor area is not drawn, one that crosses
// its edge is, and nothing is left out while the scissor test is off, a mesh
// reaches behind the eye or a model is skinned.
#include "effect/engine/scissor_reach.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "effect/engine/effect_resources.h"
#include "effect/engine/vertex_mgr.h"
#include "effect/tests/effect_fixture.h"
#include "effect/toolkit/effect_model.h"
#include "graphics/device/d3d_application.h"
#include "graphics/device/d3d_object.h"
#include "tools/x_file_models.h"
#include "vlib/path_table.h"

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
    // Identity view, and a projection that is the identity too or, with
    // `eye`, puts w = z, so that a point at z <= 0 lies at or behind the eye.
    static void LookStraight(bool eye) {
        const gpu::Matrix identity = gpu::MatrixIdentity();
        gpu::Matrix projection = identity;
        if (eye) {
            projection.m[2][3] = 1;
            projection.m[3][3] = 0;
        }
        device()->SetTransform(gpu::kTsView, &identity);
        device()->SetTransform(gpu::kTsProjection, &projection);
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
        const gpu::Matrix world = gpu::MatrixTranslation(c.x, -0.5f, c.eye ? 0.0f : 0.5f);
        device()->SetTransform(gpu::kTsWorld, &world);
        LookStraight(c.eye);
        ScissorRightPart(c.scissor);
        backend_->ClearRecords();
        device()->BeginScene();
        tube.Draw();
        device()->EndScene();
        EXPECT_EQ(backend_->draws().size(), c.drawn ? 1u : 0u);
    }
}

TEST_F(ScissorReachTest, AModelIsLeftOutOnlyWhenEveryMeshLiesWhollyOutsideTheScissorArea) {
    // The arrow (x and z within 0.3 of its axis, y from -2.9 to its point
    // at 0.08) and the skinned walker, each a fifth of their size, moved to
    // x = `x` and placed by their frames as drawing places them; the device's
    // world, far to the left, is not theirs. The scissor's edge at 40 lies at
    // x = 0.25.
    struct Case {
        const char* name;
        const char* model;
        float x;
        bool scissor;
        bool eye;
        bool drawn;
    };
    const Case cases[] = {
        {"outside", "arrow01", -0.5f, true, false, false},
        {"across the edge", "arrow01", 0.25f, true, false, true},
        {"inside", "arrow01", 0.75f, true, false, true},
        {"outside, scissor test off", "arrow01", -0.5f, false, false, true},
        {"outside but reaching behind the eye", "arrow01", -0.5f, true, true, true},
        {"skinned, outside", "walker", -0.7f, true, false, true},
    };
    CPathTable::Init(L"");
    const std::string arrow = tools::ArrowModelX(), walker = tools::WalkerModelX();
    AddFile("mesh\\obj\\arrow01.x", std::vector<std::uint8_t>(arrow.begin(), arrow.end()));
    AddFile("mesh\\obj\\walker.x", std::vector<std::uint8_t>(walker.begin(), walker.end()));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        D3DObject* model = nullptr;
        ASSERT_TRUE(GetEffectObject(model, c.model, nullptr));
        model->root_transform =
            gpu::MatrixMultiply(gpu::MatrixScaling(0.2f, 0.2f, 0.2f),
                                gpu::MatrixTranslation(c.x, 0.2f, c.eye ? 0.0f : 0.5f));
        model->flags &= ~kObjectRebuildRoot;
        model->Update(0);
        UpdateFrameMatrices(model->frame_root, model->root_transform);
        const gpu::Matrix far_left = gpu::MatrixTranslation(-5, 0, 0);
        device()->SetTransform(gpu::kTsWorld, &far_left);
        LookStraight(c.eye);
        ScissorRightPart(c.scissor);
        backend_->ClearRecords();
        device()->BeginScene();
        if (ScissorReach().MayShow(*model)) model->Render();
        device()->EndScene();
        EXPECT_EQ(!backend_->draws().empty(), c.drawn);
        ReleaseD3DObject(model);
    }
}

}  // namespace
