// The HUD's panel framework: slides of movable drawers and the shown numbers
// that chase their values.
#include "interface/hud/widgets_drawer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "core/pre_shared.h"
#include "core/scene_core.h"
#include "interface/hud/gauge_value.h"

namespace {

namespace Interface = vessik::Interface;
using Drawer = Interface::movable_widgets_drawer_t;

// Builds a running frame and feeds it straight to a drawer's advance, so a slide is checked step
// by step. For a drawer, position() is the target that move sets at once, bone holds where it is
// drawn now, and sliding() tells whether an advance still has work to do. The core's suicide list
// owns the drawers, so a removal shows as a null owner(). The gauge value at the end needs no
// core: set gives it a target and step brings the shown number closer.
vessik::advance_info_t Advancing(double dt) {
    vessik::advance_info_t info;
    info.dt = dt;
    info.running = true;
    info.advancing = true;
    return info;
}

class WidgetsDrawerTest : public ::testing::Test {
protected:
    // Releases the fixture's core before the scene core's state is reset.
    void TearDown() override {
        core_.reset();
        vessik::core::reset_scene_core_for_testing();
    }
    std::shared_ptr<Drawer> Make(Drawer::point_t at) {
        return vessik::pre_shared::make<Drawer>(*core_, at);
    }
    // The translation sits in the matrix's fourth row, x in column 0 and y in column 1.
    static float X(const Drawer& drawer) { return drawer.bone->m[3][0]; }
    static float Y(const Drawer& drawer) { return drawer.bone->m[3][1]; }

    std::shared_ptr<vessik::core::core_t> core_ = vessik::pre_shared::make<vessik::core::core_t>();
};

// The step is the square root of the distance left, times 50, times dt; as the distance shrinks,
// so does the step.
TEST_F(WidgetsDrawerTest, ASlideSlowsDownNearItsTargetAndSnapsWithinAPixel) {
    const auto drawer = Make({0.0f, 100.0f});
    EXPECT_EQ(drawer->priority_id(), Interface::kPanelDrawOrder);
    EXPECT_EQ(Y(*drawer), 100.0f);
    drawer->move({300.0f, 100.0f}, /*immediate=*/false, /*remove_on_arrival=*/false);
    EXPECT_EQ(drawer->position().x, 300.0f) << "the resting position is the target at once";
    drawer->advance(Advancing(1.0 / 60));
    EXPECT_NEAR(X(*drawer), std::sqrt(300.0) * 50.0 / 60.0, 1e-4) << "about 14.4 px";
    float last_step = X(*drawer);
    float last = X(*drawer);
    int frames = 1;
    // The frame limit ends the loop if the slide never settles, and the check after it then fails
    // instead of hanging.
    while (drawer->sliding() && frames < 1000) {
        drawer->advance(Advancing(1.0 / 60));
        if (drawer->sliding()) {
            EXPECT_LE(X(*drawer) - last, last_step + 1e-4f) << "it never speeds up";
            last_step = X(*drawer) - last;
            // Updated only while sliding, so after the loop this is the last place before the
            // snap, from which the final jump is measured.
            last = X(*drawer);
        }
        ++frames;
    }
    EXPECT_FALSE(drawer->sliding());
    EXPECT_EQ(X(*drawer), 300.0f) << "snapped onto the target";
    EXPECT_GE(300.0f - last, 0.0f);
    EXPECT_LE(300.0f - last, 1.0f) << "from within one pixel";

    // A paused frame moves nothing.
    drawer->move({0.0f, 100.0f}, false, false);
    // Has a dt but leaves advancing at its default, so time alone must not move the drawer.
    drawer->advance(vessik::advance_info_t{.dt = 1.0 / 60});
    EXPECT_EQ(X(*drawer), 300.0f);
}

TEST_F(WidgetsDrawerTest, MovesOfLessThanAPixelLeaveTheTransform) {
    const auto drawer = Make({10.0f, 10.0f});
    drawer->move({12.5f, 10.0f}, false, false);
    const auto before = drawer->bone;
    drawer->advance(Advancing(0.001));  // √2.5 × 0.05 ≈ 0.08 px
    EXPECT_EQ(drawer->bone, before);
    EXPECT_TRUE(drawer->sliding());
}

// Removal is done by advance, not by move, so a drawer already at its target has to count as
// sliding until the next advance.
TEST_F(WidgetsDrawerTest, ARemoveOnArrivalAtTheTargetRemovesTheDrawerAtTheNextAdvance) {
    std::weak_ptr<Drawer> weak;
    {
        // The block drops the test's own reference at its end, leaving the core's list as the
        // owner.
        const auto drawer = Make({50.0f, 50.0f});
        weak = drawer;
        drawer->move({50.0f, 50.0f}, false, false);
        EXPECT_FALSE(drawer->sliding()) << "already there: nothing to do";
        drawer->move({50.0f, 50.0f}, false, true);
        EXPECT_TRUE(drawer->sliding());
    }
    ASSERT_FALSE(weak.expired()) << "the core's suicide list owns it";
    weak.lock()->advance(Advancing(1.0 / 60));
    ASSERT_FALSE(weak.expired()) << "kept until the core's next pass";
    EXPECT_EQ(weak.lock()->owner(), nullptr) << "out of the suicide list";

    // An immediate move with removal arrives at once, at the next advance.
    const auto jumper = Make({0.0f, 0.0f});
    jumper->move({40.0f, 20.0f}, /*immediate=*/true, /*remove_on_arrival=*/true);
    // The jump is made inside move; the removal still waits for the advance below.
    EXPECT_EQ(X(*jumper), 40.0f);
    jumper->advance(Advancing(1.0 / 60));
    EXPECT_EQ(jumper->owner(), nullptr);
}

// set and step return true when there is a new number to show: the first set does, while a set
// that merely starts a chase does not.
TEST(GaugeValueTest, AValueChasesItsTargetSlowingDownAndSnapsWhenClose) {
    Interface::gauge_value_t value;
    EXPECT_FALSE(value.step(1.0 / 60)) << "none and NaN: nothing to show";
    EXPECT_TRUE(std::isnan(value.shown));
    EXPECT_TRUE(value.set(0, false)) << "the first value shows at once";
    EXPECT_EQ(value.shown, 0.0);
    EXPECT_FALSE(value.set(100, false));
    double elapsed = 0.0;
    while (value.moving && elapsed < 5.0) {
        value.step(1.0 / 60);
        elapsed += 1.0 / 60;
    }
    // The chase d' = -15·d^0.75 takes (100^0.25 - 1) / (15 / 4) s to come
    // within 1 of the target, where it snaps: about 0.58 s (0.84 s would be
    // the time to reach it without the snap).
    EXPECT_NEAR(elapsed, (std::pow(100.0, 0.25) - 1.0) / (15.0 / 4.0), 0.03);
    EXPECT_EQ(value.shown, 100.0);

    EXPECT_TRUE(value.set(40, /*immediate=*/true));
    EXPECT_EQ(value.shown, 40.0);
    EXPECT_TRUE(value.step(1.0 / 60)) << "the step after a jump reports it";
    EXPECT_FALSE(value.moving);

    // Closer than 1: the next step snaps.
    value.shown = 39.5;
    value.moving = true;
    EXPECT_TRUE(value.step(1.0 / 60));
    EXPECT_EQ(value.shown, 40.0);
}

}  // namespace
