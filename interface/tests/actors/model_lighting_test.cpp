// A model figure's draw without the darkness light, on the recording device:
// what the begin switches and the end gives back.
#include "interface/actors/model_lighting.h"

#include <gtest/gtest.h>

#include "graphics/device/d3d_application.h"
#include "graphics/tests/graphics_fixture.h"

namespace {

namespace Interface = vessik::Interface;

class ModelLightingTest : public graphics_testing::GraphicsTest {
protected:
    gpu::Device& Device() { return *d3d_app->device; }
    bool Enabled(std::uint32_t index) {
        std::int32_t on = 0;
        EXPECT_EQ(Device().GetLightEnable(index, &on), gpu::kOk);
        return on != 0;
    }
    std::uint32_t Ambient() {
        std::uint32_t value = 0;
        EXPECT_EQ(Device().GetRenderState(gpu::kRsAmbient, &value), gpu::kOk);
        return value;
    }
};

TEST_F(ModelLightingTest, TheLightIsOffAndTheAmbientSetWhileTheModelDraws) {
    Device().LightEnable(3, 1);
    Device().SetRenderState(gpu::kRsAmbient, 0xFF101010u);
    Interface::model_lighting_t lighting;
    lighting.begin({true, 3, 0xFF808080u});
    EXPECT_FALSE(Enabled(3));
    EXPECT_EQ(Ambient(), 0xFF808080u);
    // A second begin (another material) must not forget what to give back.
    lighting.begin({true, 3, 0xFF808080u});
    lighting.end();
    EXPECT_TRUE(Enabled(3));
    EXPECT_EQ(Ambient(), 0xFF101010u);
}

TEST_F(ModelLightingTest, OnlyWhatWasChangedIsGivenBack) {
    struct case_t {
        const char* name;
        bool light_on;
        Interface::scene_light_t light;
    };
    const case_t cases[] = {
        {"no darkness light", true, {}},
        {"the slot is off already", false, {true, 2, 0xFF202020u}},
        {"the ambient is the scene's already", true, {true, 2, 0xFF202020u}},
    };
    for (const case_t& c : cases) {
        Device().LightEnable(2, c.light_on ? 1 : 0);
        Device().SetRenderState(gpu::kRsAmbient, 0xFF202020u);
        Interface::model_lighting_t lighting;
        lighting.begin(c.light);
        EXPECT_EQ(lighting.light_index(), c.light.valid && c.light_on ? 2 : -1) << c.name;
        // Whatever the draw did to the states it did not switch stays.
        Device().LightEnable(2, 0);
        Device().SetRenderState(gpu::kRsAmbient, 0xFF000001u);
        lighting.end();
        EXPECT_EQ(Enabled(2), c.light.valid && c.light_on) << c.name;
        EXPECT_EQ(Ambient(), 0xFF000001u) << c.name;
    }
}

}  // namespace
