// The sword hits' shared flashes: three impact flashes along a slash in the
// plane facing the scene camera, largest first and 0.025 s apart.
#include "effect/sword_hits.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "effect/tests/effect_fixture.h"
#include "graphics/d3d_application.h"

namespace {

using effect_testing::Particles;

constexpr float kAt[3] = {1, 2, 10};
constexpr float kQuarter = 1.5707964f;
constexpr float kFifth = 1.2566371f;  // the slash's clock angle lags the flash angle by this

class SwordHitsTest : public effect_testing::PinnedEffectTest {
protected:
    SwordHitsTest() : PinnedEffectTest(vessik::core::xorshift128_t::seed({2, 7, 1, 8})) {}

    void SetUp() override {
        PinnedEffectTest::SetUp();
        ASSERT_NE(d3d_app, nullptr);
        savedView_ = d3d_app->view_direction;
        savedUp_ = d3d_app->up;
        d3d_app->up = {0, 1, 0};
    }
    void TearDown() override {
        d3d_app->view_direction = savedView_;
        d3d_app->up = savedUp_;
        PinnedEffectTest::TearDown();
    }

private:
    gpu::Vector3 savedView_, savedUp_;
};

// The flashes' core streaks (the only particles in the core colour), in the
// order they were made.
std::vector<CBillboard*> CoreStreaks(std::uint32_t core) {
    std::vector<CBillboard*> out;
    for (CBillboard* b : Particles(5))
        if (b->colour == core) out.push_back(b);
    return out;
}

TEST_F(SwordHitsTest, TripleFlashLiesAlongTheSlashInThePlaneFacingTheCamera) {
    struct Case {
        const char* name;
        gpu::Vector3 view;
        float angle;
        std::array<float, 3> along;  // unit slash direction
    };
    const float tilt = std::sqrt(0.5f);
    const Case cases[] = {
        {"across, camera on +z", {0, 0, 1}, kFifth + kQuarter, {1, 0, 0}},
        {"upright, camera on +z", {0, 0, 1}, kFifth, {0, 1, 0}},
        {"tilt ignored", {0, -tilt, tilt}, kFifth + kQuarter, {1, 0, 0}},
        {"camera on +x", {1, 0, 0}, kFifth + kQuarter, {0, 0, -1}},
        {"camera on -z", {0, 0, -1}, kFifth + kQuarter, {-1, 0, 0}},
        // Straight down there is no horizontal view: the slash is not turned.
        {"camera straight down", {0, -1, 0}, kFifth + kQuarter, {1, 0, 0}},
    };
    const std::uint32_t core = 0x8c123456;
    const float size = 5;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset_effect_list_for_testing();
        d3d_app->view_direction = c.view;
        EXPECT_DOUBLE_EQ(SpawnTripleImpactFlash(kAt, core, size, c.angle, 0xc8654321), 0.025);
        const auto streaks = CoreStreaks(core);
        ASSERT_EQ(streaks.size(), 3u);
        const float offsets[] = {-3, 0, 3};  // 0.6 x size along the slash
        const float sizes[] = {1.1f, 0.8f, 0.6f};
        const double delays[] = {0, 0.025, 0.05};
        for (std::size_t i = 0; i < 3; ++i) {
            const CBillboard& s = *streaks[i];
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(s.param.position[k], kAt[k] + offsets[i] * c.along[k], 1e-4) << i;
            EXPECT_NEAR(s.param.halfSize[0], 0.3f * sizes[i] * size, 1e-5) << i;
            EXPECT_DOUBLE_EQ(s.time, -delays[i]) << i;
        }
    }
}

}  // namespace
