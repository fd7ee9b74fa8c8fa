// The darkness: the cockpit's arbitration of requests and the light and
// ambient colour each darkness puts into the 3-D host.
#include "interface/screen/darkness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "core/numeric_helpers.h"
#include "core/pre_shared.h"
#include "core/scene_core.h"
#include "graphics/sprites/scene_3d_layer.h"
#include "interface/commands/implement.h"
#include "interface/hud/cockpit.h"
#include "interface/tests/screen/screen_frames.h"

namespace {

namespace Interface = vessik::Interface;

// These tests send darkness requests to the cockpit by key and level, run frames on the core, and
// read the result from the working scene of a 3-D host. The strongest request decides the current
// darkness, which fades its level in and out and turns it into a light in a free slot and a scaled
// ambient. The fixture gives the scene a known ambient, one occupied light slot and a fixed
// camera, so that results can be compared exactly.
class DarknessTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto& scene = host_.scene();
        scene.loaded.ambient = 0xFF80FF40u;
        // The loaded ambient keeps the undarkened colour while the working one changes, and the
        // tests expect to find it back once a darkness ends.
        scene.working.ambient = scene.loaded.ambient;
        for (auto& enabled : scene.working.light_enabled) enabled = 0;
        // With slot 0 taken, the first free slot is 1, which the tests below rely on.
        scene.working.light_enabled[0] = 1;  // the scene's own light
        scene.working.camera = {1.0f, 2.0f, 3.0f, 0.5f, 0.3f, 40.0f};
    }
    void TearDown() override {
        // The implement holds raw pointers to the core and the host, so it is released before the
        // core; host_ is declared first and therefore destroyed last.
        implement_.reset();
        core_.reset();
        vessik::core::reset_scene_core_for_testing();
    }
    void Pass(int frames = 1) { screen_test::RunFrames(*core_, frames); }
    Interface::cockpit_t& Cockpit() { return implement_->cockpit(); }

    vessik::core::scene_3d_t host_;
    std::shared_ptr<vessik::core::core_t> core_ = vessik::pre_shared::make<vessik::core::core_t>();
    std::unique_ptr<Interface::implement_t> implement_ =
        std::make_unique<Interface::implement_t>(Interface::services_t{
            .advancers = &core_->advancers(), .scene_3d = &host_, .core = core_.get()});
};

TEST(DarkenedAmbientTest, ChannelsScaleByWhatTheLevelLeavesAndAlphaStays) {
    // At level 0.5 half of each channel is left: 0x80 (128) becomes 64 or 0x40, and 0xFF (255)
    // becomes 127.5, rounded up to 0x80. The alpha 0x7F is untouched.
    EXPECT_EQ(Interface::darkened_ambient(0x7F80FF00u, 0.5), 0x7F408000u);
    EXPECT_EQ(Interface::darkened_ambient(0xFF0A0B0Cu, 0.0), 0xFF0A0B0Cu);
    EXPECT_EQ(Interface::darkened_ambient(0x12FFFFFFu, 1.0), 0x12000000u);
}

TEST_F(DarknessTest, EachStrongestRequestMakesANewDarknessAndWithdrawalsFadeThemOut) {
    Cockpit().set_darkness(1, 0.5f);
    const std::shared_ptr<Interface::dark_t> first = Cockpit().darkness();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->target(), 0.5);

    // 0.8 beats key 1's 0.5, so a new darkness replaces the first, which is no longer wanted.
    Cockpit().set_darkness(2, 0.8f);
    const std::shared_ptr<Interface::dark_t> second = Cockpit().darkness();
    ASSERT_NE(second, first);
    // The target is a double made from the float, so it is compared with 0.8f; the double 0.8 is a
    // slightly different number.
    EXPECT_DOUBLE_EQ(second->target(), 0.8f);
    EXPECT_FALSE(first->wanted);

    // A level of 0 withdraws key 2's request and leaves key 1's 0.5 as the strongest.
    Cockpit().set_darkness(2, 0.0f);
    const std::shared_ptr<Interface::dark_t> third = Cockpit().darkness();
    ASSERT_NE(third, second);
    EXPECT_EQ(third->target(), 0.5) << "key 1's request again";
    EXPECT_FALSE(second->wanted);

    // A negative level withdraws a request just as 0 does.
    Cockpit().set_darkness(1, -1.0f);
    EXPECT_EQ(Cockpit().darkness_requests(), nullptr) << "the table goes with its last entry";
    EXPECT_FALSE(third->wanted);
    EXPECT_EQ(Cockpit().darkness(), third) << "still there while it fades";
}

TEST_F(DarknessTest, ADarknessFadesInHoldsAndFadesOutThroughTheLightAndTheAmbient) {
    Cockpit().set_darkness(7, 0.5f);
    const std::shared_ptr<Interface::dark_t> dark = Cockpit().darkness();
    // The 24 frames are half of the fade-in, so the level is half of the 0.5 target.
    Pass(24);  // 0.375 s of 0.75
    EXPECT_DOUBLE_EQ(dark->current(), 0.25);
    Pass(24);
    EXPECT_EQ(dark->state(), Interface::dark_t::kHold);
    EXPECT_EQ(dark->current(), 0.5);

    const auto& scene = host_.scene().working;
    ASSERT_EQ(dark->light_index(), 1) << "the first slot the scene left free";
    EXPECT_EQ(scene.light_enabled[1], 1);
    const gpu::Light& light = scene.lights[1];
    // The light carries the level negated, -0.5 for 0.5, so it takes light away from what it
    // reaches.
    EXPECT_EQ(light.diffuse.r, -0.5f);
    EXPECT_EQ(light.ambient.g, -0.5f);
    EXPECT_EQ(light.diffuse.a, 0.0f);
    // The eye seen from the look-at point.
    const gpu::Vector3 eye = vessik::core::vec3_transform_by(0.5f, 0.3f, -40.0f);
    // The angles 0.5 and 0.3 and the distance 40 are the camera values from SetUp, with the
    // distance negated.
    EXPECT_EQ(light.direction[0], eye.x);
    EXPECT_EQ(light.direction[2], eye.z);
    EXPECT_EQ(scene.ambient, 0xFF408020u) << "128 -> 64, 255 -> 128, alpha kept";

    // The withdrawal is seen at the next frame, which starts the fade out.
    Cockpit().set_darkness(7, 0.0f);
    // One frame notices the withdrawal and 48 frames fade, which is half of the fade-out and
    // leaves 0.25 of 0.5.
    Pass(49);  // 0.75 s of 1.5
    EXPECT_DOUBLE_EQ(dark->current(), 0.25);
    Pass(48);
    EXPECT_EQ(dark->state(), Interface::dark_t::kFinished);
    EXPECT_EQ(scene.light_enabled[1], 0) << "the slot is free again";
    EXPECT_EQ(scene.ambient, 0xFF80FF40u);
    // The darkness finishes in one frame and leaves its owner in the next, so one more pass is
    // needed.
    Pass();
    EXPECT_EQ(dark->owner(), nullptr);
    EXPECT_FALSE(dark->applying());
}

TEST_F(DarknessTest, WithoutAFreeSlotOnlyTheAmbientDarkens) {
    for (auto& enabled : host_.scene().working.light_enabled) enabled = 1;
    Cockpit().set_darkness(1, 1.0f);
    Pass(48);
    EXPECT_EQ(Cockpit().darkness()->light_index(), -1);
    // Level 1 leaves nothing of the colour channels, and only the alpha 0xFF remains.
    EXPECT_EQ(host_.scene().working.ambient, 0xFF000000u);
}

TEST_F(DarknessTest, TheSceneEndingSwitchesTheLightOffAndRestoresTheAmbient) {
    Cockpit().set_darkness(1, 0.5f);
    Pass(48);
    ASSERT_EQ(host_.scene().working.light_enabled[1], 1);
    // Teardown comes while the darkness holds at full level, so the light and the ambient must be
    // put back at once, without a fade-out.
    vessik::suicider::teardown(core_->suicide_list());
    EXPECT_EQ(host_.scene().working.light_enabled[1], 0);
    EXPECT_EQ(host_.scene().working.ambient, 0xFF80FF40u);
}

TEST_F(DarknessTest, TheSceneLightIsTheDarknessSlotWhileItApplies) {
    EXPECT_FALSE(Cockpit().scene_light().valid) << "no darkness";
    Cockpit().set_darkness(4, 0.5f);
    // One frame is enough to take a slot and move the ambient: the level is then 0.5 / 48, about
    // 0.01.
    Pass();
    const std::shared_ptr<Interface::dark_t> dark = Cockpit().darkness();
    ASSERT_NE(dark, nullptr);
    ASSERT_NE(dark->light_index(), -1);
    const Interface::scene_light_t light = Cockpit().scene_light();
    EXPECT_TRUE(light.valid);
    EXPECT_EQ(light.index, dark->light_index());
    EXPECT_EQ(light.ambient, host_.scene().working.ambient) << "the scene's current ambient";
    EXPECT_NE(light.ambient, host_.scene().loaded.ambient) << "darkened by now";

    // The test still holds the darkness, yet after this call the scene light must be reported as
    // invalid, with index -1 and ambient 0.
    dark->on_suicide(/*by_teardown=*/false);
    const Interface::scene_light_t gone = Cockpit().scene_light();
    EXPECT_FALSE(gone.valid);
    EXPECT_EQ(gone.index, -1);
    EXPECT_EQ(gone.ambient, 0u);
}

}  // namespace
