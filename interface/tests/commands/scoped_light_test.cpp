// Scoped lights: a slot of the scene's eight while the owner lives, fading in
// from black and out from wherever the light got to; a ninth light does
// nothing.
#include "interface/commands/scoped_light.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

#include "graphics/sprites/scene_3d_layer.h"
#include "interface/commands/implement.h"
#include "interface/tests/commands/scene_passes.h"

namespace {

namespace Interface = vessik::Interface;
using interface_test::scene_passes_t;

// The fixture joins a 3D scene and an advancer list through one services record. implement_ is
// declared last and so destroyed first, while the scene and the list that the record points at
// still exist.
class ScopedLightTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A nonzero entry marks a slot as taken. Clearing them all makes the tests' slot numbers
        // predictable, with slot 0 the first one handed out.
        auto& working = scene_3d_.scene().working;
        for (auto& enabled : working.light_enabled) enabled = 0;
        services_ = passes_.services();
        // The pass helper fills in only the advancer list, so the 3D scene has to be added before
        // implement_ is constructed from the record.
        services_.scene_3d = &scene_3d_;
        implement_ = std::make_unique<Interface::implement_t>(services_);
    }

    static gpu::Light White() {
        gpu::Light light;
        light.type = gpu::LightType::kPoint;
        light.diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
        light.position[0] = 3.0f;
        // NaN marks a coordinate as unset. The fade-in test expects it to reach the slot as 0,
        // while the set coordinates pass through unchanged.
        light.position[1] = std::numeric_limits<float>::quiet_NaN();
        light.position[2] = 4.0f;
        return light;
    }
    std::int32_t* Enabled() { return scene_3d_.scene().working.light_enabled; }
    gpu::Light& Slot(int k) { return scene_3d_.scene().working.lights[k]; }

    vessik::core::scene_3d_t scene_3d_;
    scene_passes_t passes_;
    Interface::services_t services_;
    std::unique_ptr<Interface::implement_t> implement_;
};

TEST_F(ScopedLightTest, ALightFadesInWhileItsOwnerLivesAndOutAfterwards) {
    Enabled()[0] = 1;  // taken by the floor
    auto owner = std::make_shared<int>(0);
    implement_->light(owner, White(), /*fade_in=*/1.0, /*fade_out=*/1.0);
    ASSERT_EQ(Enabled()[1], 1) << "the first free slot";
    EXPECT_EQ(Slot(1).diffuse.r, 0.0f) << "from black";
    EXPECT_EQ(Slot(1).position[1], 0.0f) << "an unset position stands at 0";
    EXPECT_EQ(Slot(1).position[2], 4.0f);

    // Half of the 1.0 s fade-in has passed, so a white channel stands at 0.5.
    passes_.pass(0.5);
    EXPECT_FLOAT_EQ(Slot(1).diffuse.g, 0.5f);
    passes_.pass_with(scene_passes_t::paused(0.25));
    EXPECT_FLOAT_EQ(Slot(1).diffuse.g, 0.5f) << "paused";

    // Released half-way: it fades out from half, not from full.
    owner.reset();
    // The fade-out scales the brightness reached at release: 0.25 of 1.0 s leaves 0.5 * 0.75 =
    // 0.375. At 0.75 s it is 0.125 with the slot still held, and at 1.0 s the slot is given back.
    passes_.pass(0.25);
    EXPECT_FLOAT_EQ(Slot(1).diffuse.g, 0.5f * 0.75f);
    passes_.pass(0.5);
    EXPECT_FLOAT_EQ(Slot(1).diffuse.g, 0.5f * 0.25f);
    EXPECT_EQ(Enabled()[1], 1);
    passes_.pass(0.25);
    EXPECT_EQ(Enabled()[1], 0) << "faded out: the slot is free";
    EXPECT_EQ(Enabled()[0], 1);
}

TEST_F(ScopedLightTest, ALightWithoutFadeInIsFullAtOnce) {
    auto owner = std::make_shared<int>(0);
    implement_->light(owner, White(), 0.0, 0.5);
    EXPECT_EQ(Slot(0).diffuse.r, 1.0f);
    passes_.pass(0.1);
    EXPECT_EQ(Slot(0).diffuse.r, 1.0f);
}

TEST_F(ScopedLightTest, ANinthLightChangesNothing) {
    for (int k = 0; k < 8; ++k) Enabled()[k] = 1;
    // The snapshot is compared byte for byte, so the test does not depend on what the slots held
    // beforehand.
    gpu::Light before[8];
    std::memcpy(before, scene_3d_.scene().working.lights, sizeof before);
    // What lies just before the slot table, where slot -1 would write.
    const auto projection = scene_3d_.scene().working.projection;
    auto owner = std::make_shared<int>(0);
    // Without a fade-in an accepted light would stand at full brightness at once, so a wrongly
    // written slot would show in the comparison.
    implement_->light(owner, White(), 0.0, 0.0);
    passes_.pass(0.1);
    EXPECT_EQ(std::memcmp(before, scene_3d_.scene().working.lights, sizeof before), 0);
    for (int k = 0; k < 8; ++k) EXPECT_EQ(Enabled()[k], 1);
    EXPECT_EQ(scene_3d_.scene().working.projection, projection);
}

}  // namespace
