// Effect meshes and effect models on the recording device: the cylinder and
// sphere grids, the colour and alpha gradients an effect model writes, its
// end, and the states its draw sets and gives back.
#include "effect/toolkit/effect_model.h"

#include <gtest/gtest.h>

#include <vector>

#include "effect/engine/effect_camera.h"
#include "effect/tests/effect_fixture.h"
#include "effect/tests/mesh_caller_states.h"
#include "graphics/device/d3d_application.h"

namespace {

// Reads meshes back out of their vertex buffers, so the tests check the data a draw uses and not
// only the fields of the model.
class EffectModelTest : public effect_testing::EffectDeviceTest {
protected:
    // Returns a copy, so callers can go on using the vertices after the buffer is unlocked. The
    // lock is read-only because a lock with flags 0 counts as a write and makes the next draw send
    // the buffers again.
    static std::vector<SModelVertex> Vertices(const C3DModel& model) {
        void* data = nullptr;
        EXPECT_TRUE(gpu::Succeeded(model.buffers->vertices->Lock(0, 0, &data, gpu::kLockReadOnly)));
        const auto* first = static_cast<const SModelVertex*>(data);
        std::vector<SModelVertex> out(first, first + model.buffers->vertexCount);
        model.buffers->vertices->Unlock();
        return out;
    }
    // The diffuse of the first vertex of every ring.
    static std::vector<std::uint32_t> RingColours(const C3DModel& model) {
        // Vertices lie ring after ring, segments + 1 to a ring, and there are rings + 1 of them.
        // With 4 segments, ring 1 starts at vertex 5. Each vertex is compared with the first of
        // its ring, so one colour can stand for the whole ring.
        const std::vector<SModelVertex> vertices = Vertices(model);
        std::vector<std::uint32_t> out;
        for (std::uint32_t k = 0; k <= model.rings; ++k) {
            const std::uint32_t ring = vertices[k * (model.segments + 1)].diffuse;
            for (std::uint32_t j = 0; j <= model.segments; ++j)
                EXPECT_EQ(vertices[k * (model.segments + 1) + j].diffuse, ring);
            out.push_back(ring);
        }
        return out;
    }
    // Colours are ARGB with alpha in the top byte: 0xC8FFFFFF is white with alpha 200.
    static SEffectModelParam Param(std::uint32_t top, std::uint32_t bottom) {
        SEffectModelParam param;
        param.scale = {1, 1, 1};
        param.topColour = top;
        param.bottomColour = bottom;
        param.uvRect = {0, 0, 1, 1};
        return param;
    }
};

TEST_F(EffectModelTest, CylinderOfThirtyTwoSegmentsHasTwoRingsWithTheTopAtHeightOne) {
    C3DModel model;
    ASSERT_TRUE(model.CreateCylinder(32, 0.5f, 1.0f));
    // Each of the two rings has 33 vertices, one more than the segments, to close the circle: 2 *
    // 33 = 66. Each of the 32 quads takes two triangles, so 32 * 6 = 192 indices.
    EXPECT_EQ(model.buffers->vertexCount, 66u);
    EXPECT_EQ(model.buffers->indexCount, 192u);
    const std::vector<SModelVertex> vertices = Vertices(model);
    for (int j = 0; j <= 32; ++j) {
        EXPECT_FLOAT_EQ(vertices[j].y, 1.0f);
        EXPECT_FLOAT_EQ(vertices[j].v, 0.0f);
        EXPECT_FLOAT_EQ(vertices[33 + j].y, 0.0f);
    }
    // Segment 0 starts at angle -pi/2: (0, -radius) on the XZ plane.
    EXPECT_NEAR(vertices[0].x, 0.0f, 1e-6f);
    // The first radius (0.5) belongs to the top ring and the second (1.0) to the bottom one, which
    // starts at vertex 33.
    EXPECT_FLOAT_EQ(vertices[0].z, -0.5f);
    EXPECT_FLOAT_EQ(vertices[33].z, -1.0f);
    // The first quad: a, a + 1, b, a + 1, b + 1, b.
    void* data = nullptr;
    ASSERT_TRUE(gpu::Succeeded(model.buffers->indices->Lock(0, 0, &data, gpu::kLockReadOnly)));
    const auto* index = static_cast<const std::uint16_t*>(data);
    EXPECT_EQ(std::vector<std::uint16_t>(index, index + 6),
              (std::vector<std::uint16_t>{0, 1, 33, 1, 34, 33}));
    model.buffers->indices->Unlock();
}

TEST_F(EffectModelTest, WholeSphereStartsAtTheUpperPoleAndEndsAtTheLower) {
    C3DModel model;
    // The two angles count from the upper pole: 0 puts the first ring at y = 1, and pi puts the
    // last at y = -1.
    ASSERT_TRUE(model.CreateSphere(16, 8, 0.0f, 3.14159265f));
    const std::vector<SModelVertex> vertices = Vertices(model);
    // Asserted, not just expected, because the loop below indexes up to vertex 8 * 17 + 16 = 152,
    // the last of 153.
    ASSERT_EQ(vertices.size(), 17u * 9u);
    // At a pole the ring shrinks to a point but still has all of its 17 vertices.
    for (int i = 0; i <= 16; ++i) {
        EXPECT_NEAR(vertices[i].x, 0.0f, 1e-6f);
        EXPECT_FLOAT_EQ(vertices[i].y, 1.0f);
        EXPECT_NEAR(vertices[i].z, 0.0f, 1e-6f);
        EXPECT_FLOAT_EQ(vertices[8 * 17 + i].y, -1.0f);
    }
}

TEST_F(EffectModelTest, AlphaFactorHalfOnTwoHundredAndOneHundredGivesRingAlphasHundredToFifty) {
    auto* model = new CEffectModel(10, Param(0xC8FFFFFF, 0x64FFFFFF), 5);
    ASSERT_TRUE(model->mesh.CreateCylinder(4, 1, 1));
    model->alphaChannel.tween = TweenFloatTo;
    model->alphaChannel.curve = EaseLinear;
    model->alphaChannel.argA[0] = 0.0f;  // 1 -> 0 over the life of 10 s
    // Sets the clock straight to half of the 10 s life, and Update(0) then evaluates the channel
    // there without adding time. The factor is 0.5, so alpha 0xC8 (200) becomes 0x64 (100) and
    // 0x64 (100) becomes 0x32 (50).
    model->time = 5.0;
    model->Update(0);
    EXPECT_EQ(RingColours(model->mesh), (std::vector<std::uint32_t>{0x64FFFFFF, 0x32FFFFFF}));
    EXPECT_EQ(model->topColour >> 24, 100u);
    EXPECT_EQ(model->bottomColour >> 24, 50u);
}

TEST_F(EffectModelTest, EqualColourTweensWriteOneColourAndUnequalOnesAGradient) {
    struct Case {
        std::array<float, 4> top, bottom;  // r, g, b, a the tweens reach
        std::vector<std::uint32_t> rings;  // four rings of a sphere band
    };
    // In the second case blue rises by a third of 255 from ring to ring: 0, 85 (0x55), 170 (0xAA),
    // 255.
    const Case cases[] = {
        {{1, 0, 0, 1}, {1, 0, 0, 1}, {0xFFFF0000, 0xFFFF0000, 0xFFFF0000, 0xFFFF0000}},
        {{0, 0, 0, 1}, {0, 0, 1, 1}, {0xFF000000, 0xFF000055, 0xFF0000AA, 0xFF0000FF}},
    };
    for (const Case& c : cases) {
        auto* model = new CEffectModel(1, Param(0xFFFFFFFF, 0xFFFFFFFF), 5);
        // Three bands between angles 0 and 1 make four rings of vertices, one for each colour
        // listed in a case.
        ASSERT_TRUE(model->mesh.CreateSphere(4, 3, 0, 1));
        for (BillboardChannel* channel : {&model->topColourChannel, &model->bottomColourChannel}) {
            channel->tween = TweenVec4To;
            channel->curve = EaseLinear;
        }
        model->topColourChannel.argA = c.top;
        model->bottomColourChannel.argA = c.bottom;
        // Just short of the 1 s life: the tweens are at their targets to within rounding, but the
        // model has not yet reached its end.
        model->time = 1.0 - 1e-9;
        model->Update(0);
        EXPECT_EQ(RingColours(model->mesh), c.rings);
        delete model;
    }
}

TEST_F(EffectModelTest, ModelWithoutEndRoutineIsDeletedWhenItsLifeIsOver) {
    auto* model = new CEffectModel(0.5, Param(0xFFFFFFFF, 0xFFFFFFFF), 5);
    // Taken while the model exists; after the last update the pointer may no longer be
    // dereferenced.
    const std::uint64_t serial = model->serial;
    UpdateAllEffects(0);
    UpdateAllEffects(0.3);
    EXPECT_TRUE(effects_alive(model, serial));
    // Brings the age to 0.6 s, past the life of 0.5 s; at 0.3 s the model was still alive.
    UpdateAllEffects(0.3);
    EXPECT_FALSE(effects_alive(model, serial));
}

TEST_F(EffectModelTest, DrawSetsItsStatesForTheMeshAndRestoresEveryOne) {
    gpu::Device* device = d3d_app->device;
    // Gives the device known caller states before the draw, for the last check to compare against.
    effect_testing::SetMeshCallerStates(*device);
    CEffectModel model(1, Param(0xFFFFFFFF, 0xFFFFFFFF), 5);
    ASSERT_TRUE(model.mesh.CreateCylinder(8, 1, 1));
    // The effect list deletes a model whose life is over, so one on the stack must be taken off
    // the list.
    model.Unregister();
    model.uvRect = {0.25f, 0.5f, 2.25f, 1.5f};
    model.zEnable = 0;
    model.cullCCW = 1;
    model.clipEnable = 1;
    // Drops earlier records, so that the single draw counted below is this model's.
    backend_->ClearRecords();
    device->BeginScene();
    model.Draw();
    device->EndScene();
    ASSERT_EQ(backend_->draws().size(), 1u);
    // The record keeps the states as they were at the draw, so they can still be checked after the
    // model has given the caller's back.
    const gpu::RecordedDraw& draw = backend_->draws()[0];
    EXPECT_EQ(draw.call.fvf, C3DModelBuffers::kFvf);
    // 8 segments with two triangles each.
    EXPECT_EQ(draw.call.primitive_count, 16u);
    EXPECT_EQ(draw.state.render[gpu::kRsCullMode], std::uint32_t(gpu::kCullCcw));
    EXPECT_EQ(draw.state.render[gpu::kRsZEnable], 0u);
    EXPECT_EQ(draw.state.render[gpu::kRsLighting], 0u);
    EXPECT_EQ(draw.state.render[gpu::kRsClipPlaneEnable], 1u);

    effect_testing::ExpectMeshCallerStatesGivenBack(*device);
}

TEST_F(EffectModelTest, AMeshSendsItsBuffersAgainOnlyAfterAWriteAndFreesThemWhenGone) {
    gpu::Device* device = d3d_app->device;
    std::uint64_t id = 0;
    {
        // The inner scope ends the mesh before the last check, which needs only the id saved from
        // it.
        C3DModel model;
        ASSERT_TRUE(model.CreateCylinder(8, 1, 1));
        id = model.buffers->residentId;
        // Returns the running total of uploads, so a draw that sends nothing leaves the number
        // unchanged.
        const auto drawUploads = [&] {
            device->BeginScene();
            model.Draw();
            device->EndScene();
            return backend_->resident_uploads();
        };
        const std::uint32_t before = backend_->resident_uploads();
        EXPECT_EQ(drawUploads(), before + 1);
        EXPECT_EQ(drawUploads(), before + 1);  // unchanged: kept
        // Writes the vertices, so the next draw has to send the buffers once more.
        model.FillAlpha(0x80);
        EXPECT_EQ(drawUploads(), before + 2);
        // A write by another hand, straight into the buffer, counts too.
        void* data = nullptr;
        // Locking with flags 0 and unlocking is enough to count as a write, even though no index
        // is changed.
        ASSERT_TRUE(gpu::Succeeded(model.buffers->indices->Lock(0, 0, &data, 0)));
        model.buffers->indices->Unlock();
        EXPECT_EQ(drawUploads(), before + 3);
        EXPECT_EQ(backend_->draws().back().resident_id, id);
        // The stream and indices stay set as after a draw from them.
        gpu::VertexBuffer* stream = nullptr;
        std::uint32_t offset = 0, stride = 0;
        ASSERT_TRUE(gpu::Succeeded(device->GetStreamSource(0, &stream, &offset, &stride)));
        EXPECT_EQ(stream, model.buffers->vertices.Get());
        EXPECT_EQ(stride, C3DModelBuffers::kStride);
        // GetStreamSource hands out a reference of its own, which must be released; otherwise the
        // buffer would outlive the mesh.
        if (stream != nullptr) stream->Release();
        gpu::IndexBuffer* indices = nullptr;
        ASSERT_TRUE(gpu::Succeeded(device->GetIndices(&indices)));
        EXPECT_EQ(indices, model.buffers->indices.Get());
        if (indices != nullptr) indices->Release();
        EXPECT_TRUE(backend_->holds_resident(id));
    }
    EXPECT_FALSE(backend_->holds_resident(id));
}

TEST_F(EffectModelTest, WorldMatrixTurnsTheLocalYAxisOntoTheAxisOrTowardsTheCamera) {
    struct Case {
        const char* name;
        std::array<float, 3> axis;
        std::uint8_t lieAcrossAxis, faceCamera;
        gpu::Vector3 y;  // where the local Y axis ends (scale 2, at (1, 2, 3))
    };
    // The camera looks along +z, so facing it turns the local Y axis to -z.
    EffectCamera().viewDir = {0, 0, 1};
    // The local point (0, 1, 0) is scaled to length 2, turned, then moved by (1, 2, 3). By default
    // it ends at (1, 2 + 2, 3), across the x axis at (1 + 2, 2, 3), and facing the camera at (1,
    // 2, 3 - 2), where the view direction decides and not the axis.
    const Case cases[] = {
        {"default", {0, 1, 0}, 0, 0, {1, 4, 3}},
        {"across the x axis", {1, 0, 0}, 1, 0, {3, 2, 3}},
        {"towards the camera", {0, 1, 0}, 0, 1, {1, 2, 1}},
    };
    for (const Case& c : cases) {
        CEffectModel model(1, Param(0xFFFFFFFF, 0xFFFFFFFF), 5);
        // Off the effect list, as this model too lives on the stack and ends with each pass of the
        // loop.
        model.Unregister();
        model.position = {1, 2, 3};
        model.scale = {2, 2, 2};
        model.axis = c.axis;
        model.lieAcrossAxis = c.lieAcrossAxis;
        model.faceCamera = c.faceCamera;
        const gpu::Vector3 y = gpu::Vec3TransformCoord({0, 1, 0}, model.WorldMatrix());
        EXPECT_NEAR(y.x, c.y.x, 1e-5f) << c.name;
        EXPECT_NEAR(y.y, c.y.y, 1e-5f) << c.name;
        EXPECT_NEAR(y.z, c.y.z, 1e-5f) << c.name;
    }
}

}  // namespace
