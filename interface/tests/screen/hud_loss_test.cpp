// The HUD loss: the panels' fade out and back in.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "interface/hud/cockpit.h"
#include "interface/hud/hp_panels.h"
#include "interface/hud/mp_drawer.h"
#include "interface/hud/tp_drawer.h"
#include "interface/tests/hud/party_panels_fixture.h"
#include "ui/boxes.h"
#include "ui/image_text.h"

namespace {

using interface_testing::PartyPanelsTest;

// Switching the HUD loss on and off moves one level that the panels share: 1 is whole and 0 is
// gone, and the panels pass it on as the alpha of their parts. The level moves as frames pass, and
// the loss behind it is a node in the core's suicide list, so the list's size tells whether one
// was added, reused or removed.
class HudLossTest : public PartyPanelsTest {
protected:
    void SetUp() override {
        PartyPanelsTest::SetUp();
        Cockpit().setup_hud(1, 1, {10.0, 2, 5}, {20.0, 4, 9}, 1, 0);
    }
    double PlayerLevel() { return Cockpit().player_panel()->loss_level; }
};

TEST_F(HudLossTest, AnImmediateLossEndsAtTheNextFrameInBothDirections) {
    Cockpit().set_loss(true, /*immediate=*/true);
    EXPECT_EQ(PlayerLevel(), std::numeric_limits<double>::denorm_min())
        << "the smallest positive level at once";
    EXPECT_EQ(Cockpit().mp_panel()->loss_level, PlayerLevel());
    // The gauge has the new alpha before any frame has run.
    EXPECT_EQ(Cockpit().player_panel()->parts().gauge().alpha, PlayerLevel());
    Pass(1.0 / 60);
    EXPECT_EQ(PlayerLevel(), 0.0);
    EXPECT_EQ(Cockpit().tp_panel()->number().alpha, 0.0);

    // Counted while the HUD is lost, so the loss node is included; it leaves the list once the
    // panels are whole again.
    const std::size_t owned = core_->suicide_list().size();
    Cockpit().set_loss(false, /*immediate=*/true);
    EXPECT_EQ(PlayerLevel(), std::nextafter(1.0, 0.0)) << "one step short of whole";
    Pass(1.0 / 60);
    EXPECT_EQ(PlayerLevel(), 1.0);
    EXPECT_EQ(Cockpit().loss_level(), 1.0);
    EXPECT_EQ(core_->suicide_list().size(), owned - 1) << "the loss is gone";
}

TEST_F(HudLossTest, AFadeTakesHalfASecondAndASwitchBackReusesTheLoss) {
    Cockpit().set_loss(true, false);
    // 0.125 s is a quarter of the half-second fade, so 0.75 is left.
    Pass(0.125);
    EXPECT_DOUBLE_EQ(PlayerLevel(), 0.75);
    // Only 0.375 s of fade remains; the longer step must stop at exactly 0.
    Pass(0.5);
    EXPECT_EQ(PlayerLevel(), 0.0);
    Cockpit().set_loss(false, false);
    Pass(0.25);
    EXPECT_DOUBLE_EQ(PlayerLevel(), 0.5);
    const std::size_t owned = core_->suicide_list().size();
    Cockpit().set_loss(true, false);
    EXPECT_EQ(core_->suicide_list().size(), owned) << "the same loss fades out again";
    // The fade turns round from where it stood: 0.5 less a quarter is 0.25.
    Pass(0.125);
    EXPECT_DOUBLE_EQ(PlayerLevel(), 0.25);
    Cockpit().set_loss(false, false);  // nothing to switch off: no new loss
    // From 0.25 the way back takes 0.375 s, so a full second must stop at exactly 1.
    Pass(1.0);
    EXPECT_EQ(PlayerLevel(), 1.0);
    // With the loss already gone, switching off again must not add a node.
    Cockpit().set_loss(false, false);
    EXPECT_EQ(core_->suicide_list().size(), owned - 1);
}

}  // namespace
