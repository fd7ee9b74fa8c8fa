// The recording device with an empty effect list and an effect camera whose
// view-projection gives w = z: a point at depth z > 0 lies in front of the
// camera at distance z, one at z < 0 behind it. The 64 x 32 viewport's
// centre is (32, 16) and a world unit at depth 1 is 10 pixels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/random_engine.h"
#include "effect/engine/effect_camera.h"
#include "effect/engine/effect_list.h"
#include "effect/engine/vertex_mgr.h"
#include "effect/toolkit/effect_model.h"
#include "graphics/tests/graphics_fixture.h"

namespace effect_testing {

class EffectDeviceTest : public graphics_testing::GraphicsTest {
protected:
    void SetUp() override {
        GraphicsTest::SetUp();
        reset_effect_list_for_testing();
        SEffectCamera& camera = EffectCamera();
        camera.viewProj = gpu::MatrixIdentity();
        camera.viewProj.m[2][3] = 1;  // w = z
        camera.viewProj.m[3][3] = 0;
        camera.halfWidth = 32;
        camera.halfHeight = 16;
        camera.xOffset = 1;
        camera.yOffset = 1;
        camera.projScale = 10;
    }
    void TearDown() override {
        reset_effect_list_for_testing();
        EffectCamera() = {};
        GraphicsTest::TearDown();
    }
};

// The live particles of one layer, in the layer's order.
inline std::vector<CBillboard*> Particles(std::int32_t layer) {
    std::vector<CBillboard*> out;
    if (CVertexMgr* manager = g_vertexMgrs[static_cast<std::size_t>(layer)])
        for (CBillboard* b : manager->billboards())
            if (b != nullptr) out.push_back(b);
    return out;
}

inline std::size_t AllParticles() {
    std::size_t count = 0;
    for (std::size_t layer = 0; layer < g_vertexMgrs.size(); ++layer)
        count += Particles(static_cast<std::int32_t>(layer)).size();
    return count;
}

// The effects of type T in the running list, in the list's order.
template <typename T>
std::vector<T*> Listed() {
    std::vector<T*> out;
    for (CEffect* effect : g_effects)
        if (auto* found = dynamic_cast<T*>(effect)) out.push_back(found);
    return out;
}

// The listed effect models whose life is `life`, in the list's order: the
// way to tell an effect's tubes and cones apart.
inline std::vector<CEffectModel*> ModelsOfLife(double life) {
    std::vector<CEffectModel*> out;
    for (CEffectModel* model : Listed<CEffectModel>())
        if (model->life == life) out.push_back(model);
    return out;
}

// The device fixture with the process-wide random engine started from a
// pinned state, so recipes that draw replay exactly; the engine is put back
// afterwards.
class PinnedEffectTest : public EffectDeviceTest {
protected:
    explicit PinnedEffectTest(vessik::core::xorshift128_t pinned) : pinned_(pinned) {}
    void SetUp() override {
        EffectDeviceTest::SetUp();
        saved_ = vessik::core::global_random_state();
        vessik::core::global_random_state() = pinned_;
    }
    void TearDown() override {
        vessik::core::global_random_state() = saved_;
        EffectDeviceTest::TearDown();
    }

private:
    vessik::core::xorshift128_t pinned_;
    vessik::core::xorshift128_t saved_;
};

}  // namespace effect_testing
