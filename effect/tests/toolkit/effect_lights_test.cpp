/*
 * Runs point lights through simulated time and checks their reach, their lifetime and the device
 * slot each one gets. CreatePointLight returns a timer that points at its light. UpdateAllEffects
 * moves both on by the seconds passed to it, and the timer ends before the light does. Binding to
 * the device is a separate step, made through update_effect_camera or CLight::ApplyAll. Serials
 * and light pointers are taken while the timer still exists, since either object may be gone by
 * the time of the check.
 */
#include "effect/toolkit/effect_lights.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "effect/engine/effect_engine.h"
#include "effect/tests/effect_fixture.h"

namespace {

using efEffect::CAutoLight;
using efEffect::CLight;
using efEffect::CreatePointLight;

constexpr float kRed[4] = {1, 0, 0, 1};
constexpr float kAt[3] = {1, 2, 3};

class EffectLightsTest : public effect_testing::EffectDeviceTest {
protected:
    // The reset must come first: ending the remaining effects is what has to empty the shared
    // light list, so a light that stays listed after its end shows up here.
    void TearDown() override {
        reset_effect_list_for_testing();
        EXPECT_TRUE(efEffect::g_effectLights.empty());
        EffectDeviceTest::TearDown();
    }
    // Compares serials, not just pointers, so that a newer effect at a reused address does not
    // pass for the old one.
    static bool Alive(const CEffect* effect, std::uint64_t serial) {
        return live_effect_serial(effect) == serial;
    }
    // A failed query counts as off.
    static bool Enabled(std::uint32_t index) {
        std::int32_t on = 0;
        return gpu::Succeeded(d3d_app->device->GetLightEnable(index, &on)) && on != 0;
    }
};

TEST_F(EffectLightsTest, APointLightGrowsHoldsFadesAndEnds) {
    CAutoLight* timer = CreatePointLight(kAt, kRed, 4.0f, 0.5, 1.0, 0.5);
    CLight* light = timer->light;
    const std::uint64_t lightSerial = light->serial, timerSerial = timer->serial;
    EXPECT_EQ(light->light.type, gpu::LightType::kPoint);
    EXPECT_EQ(light->light.position[2], 3.0f);
    EXPECT_EQ(light->light.diffuse.r, 1.0f);
    EXPECT_EQ(light->light.range, 0.0f) << "reaches nothing yet";
    // Frames of 1/16 s; the reach is read after each. A frame's change of
    // reach (0.5) is the tolerance, as the fade starts within the frame that
    // reaches the trigger.
    constexpr double kFrame = 0.0625;
    struct Sample {
        double at;
        float reach;
    };
    // Reach 4 with 0.5 s to grow, 1 s to hold and 0.5 s to fade: 0.25 s is half grown (2), and
    // 1.75 s is half faded (2). Times must ascend, as the clock only runs forward.
    const Sample samples[] = {{0, 0},      {0.25, 2}, {0.5, 4},   {1.0, 4},
                              {1.4375, 4}, {1.75, 2}, {1.9375, 0}};
    double now = 0;
    UpdateAllEffects(0);
    for (const Sample& s : samples) {
        // 1/16 has an exact binary form, so the summed clock lands exactly on each sample time.
        for (; now < s.at; now += kFrame) UpdateAllEffects(kFrame);
        ASSERT_TRUE(Alive(light, lightSerial)) << "at " << now;
        EXPECT_NEAR(light->light.range / 9.869605f, s.reach, 0.5) << "at " << now;
        // Skips the attenuation check at reach 0, where the formula would divide by zero. At reach
        // 4 it gives 6.2831855 / 16, about 0.393.
        if (light->light.range != 0) {
            const float reach = light->light.range / 9.869605f;
            EXPECT_EQ(light->light.attenuation0, 1.0f);
            EXPECT_NEAR(light->light.attenuation1, 6.2831855f / (reach * reach), 1e-4);
            EXPECT_EQ(light->light.attenuation2, light->light.attenuation1);
        }
        EXPECT_EQ(Alive(timer, timerSerial), now < 1.5) << "the timer ends at grow + hold";
    }
    for (; now < 2.0625; now += kFrame) UpdateAllEffects(kFrame);
    EXPECT_FALSE(Alive(light, lightSerial)) << "gone after about 2 s";
}

TEST_F(EffectLightsTest, LightsWithoutGrowOrFadeTimeEndAfterTheirHold) {
    for (const auto& [grow, fade] : {std::pair{0.0, 0.5}, {0.5, 0.0}, {0.0, 0.0}}) {
        CAutoLight* timer = CreatePointLight(kAt, kRed, 4.0f, grow, 1.0, fade);
        const std::uint64_t serial = timer->light->serial;
        CLight* light = timer->light;
        // Steps of 0, 0.5, 0.5 and 0.5 s add up to 1.5 s, the longest grow + hold + fade of the
        // three cases.
        for (int frame = 0; frame < 4; ++frame) UpdateAllEffects(frame == 0 ? 0 : 0.5);
        EXPECT_FALSE(Alive(light, serial)) << "grow " << grow << " fade " << fade;
        reset_effect_list_for_testing();
    }
}

TEST_F(EffectLightsTest, LiveLightsTakeFreeDeviceIndicesFromOne) {
    // Without a hold this light lasts 0.5 + 0.1 s, while the second one holds for 10 s and
    // outlives the test's 1.5 s.
    CAutoLight* first = CreatePointLight(kAt, kRed, 1.0f, 0.5, 0, 0.1);
    CAutoLight* second = CreatePointLight(kAt, kRed, 1.0f, 0.5, 10, 0.1);
    CLight* firstLight = first->light;
    CLight* secondLight = second->light;
    effect_engine().update_effect_camera();
    EXPECT_EQ(firstLight->deviceIndex, 1);
    EXPECT_EQ(secondLight->deviceIndex, 2);
    EXPECT_FALSE(Enabled(0)) << "index 0 is the scene's own light";
    gpu::Light bound;
    ASSERT_TRUE(gpu::Succeeded(d3d_app->device->GetLight(2, &bound)));
    EXPECT_EQ(bound.type, gpu::LightType::kPoint);

    for (int frame = 0; frame < 4; ++frame) UpdateAllEffects(frame == 0 ? 0 : 0.5);
    EXPECT_FALSE(Enabled(1)) << "the first light ended and disabled its index";
    EXPECT_TRUE(Enabled(2));
    // Takes index 1, which the first light gave up; the second light keeps 2 and is not moved
    // down.
    CAutoLight* third = CreatePointLight(kAt, kRed, 1.0f, 0.5, 10, 0.1);
    effect_engine().update_effect_camera();
    EXPECT_EQ(third->light->deviceIndex, 1);
    EXPECT_EQ(secondLight->deviceIndex, 2);
}

TEST_F(EffectLightsTest, LightsBeyondTheFreeIndicesWaitUnbound) {
    std::vector<CLight*> lights;
    for (int i = 0; i < 8; ++i) lights.push_back(CreatePointLight(kAt, kRed, 1, 1, 1, 1)->light);
    CLight::ApplyAll();
    for (int i = 0; i < 7; ++i) EXPECT_EQ(lights[static_cast<std::size_t>(i)]->deviceIndex, i + 1);
    EXPECT_EQ(lights.back()->deviceIndex, -1) << "indices 1 to 7 only";
    // Deleting a light turns its index off at once, before the next ApplyAll hands that index to
    // the waiting light.
    delete lights.front();
    EXPECT_FALSE(Enabled(1));
    CLight::ApplyAll();
    EXPECT_EQ(lights.back()->deviceIndex, 1) << "retried the next frame";
}

}  // namespace
