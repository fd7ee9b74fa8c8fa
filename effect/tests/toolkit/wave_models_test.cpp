/*
 * Spawns a wave model in its two variants and checks the placement flags, texture repeat, flat
 * scale and the colours written into its mesh. The on-top variant differs by facing the camera and
 * ignoring depth; both must build the same rings.
 */
#include "effect/toolkit/wave_models.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "effect/tests/effect_fixture.h"

namespace {

class WaveModelsTest : public effect_testing::EffectDeviceTest {};

// The diffuse of vertex `index` of the model's mesh.
std::uint32_t VertexColour(const CEffectModel& model, std::uint32_t index) {
    void* data = nullptr;
    // The vertex is copied out before Unlock, since the locked pointer may not be used afterwards.
    model.mesh.buffers->vertices->Lock(0, 0, &data, 0);
    SModelVertex vertex;
    std::memcpy(&vertex, static_cast<const std::uint8_t*>(data) + index * sizeof vertex,
                sizeof vertex);
    model.mesh.buffers->vertices->Unlock();
    return vertex.diffuse;
}

TEST_F(WaveModelsTest, AWaveWidensFlatFromInnerToOuterColour) {
    const float at[3] = {1, 2, 3};
    for (const bool onTop : {true, false}) {
        CEffectModel* wave = onTop ? SpawnWaveModelOnTop(at, 0xff0000ff, 4, 0x00ff0000, 2, 0.7)
                                   : SpawnWaveModel(at, 0xff0000ff, 4, 0x00ff0000, 2, 0.7);
        ASSERT_NE(wave, nullptr);
        EXPECT_EQ(wave->layer, 5);
        EXPECT_EQ(wave->faceCamera, onTop ? 1 : 0);
        EXPECT_EQ(wave->zEnable, onTop ? 0 : 1);
        EXPECT_EQ(wave->param.uvRect, (std::array<float, 4>{0, 0, 8, 2}));
        EXPECT_EQ(wave->mesh.segments, 32u);
        EXPECT_EQ(wave->scaleChannel.argA[1], 0.0f) << "flat";
        EXPECT_EQ(wave->scaleChannel.argA[0], 4.0f);
        EXPECT_EQ(VertexColour(*wave, 0), 0xff0000ffu) << "first ring inner";
        // A ring of 32 segments takes 33 vertices, the seam being doubled, so index 33 starts the
        // next row.
        EXPECT_EQ(VertexColour(*wave, 33), 0x00ff0000u) << "last ring outer";
    }
}

}  // namespace
