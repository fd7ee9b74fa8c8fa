// The valet panels' stack under the DP panel, and the caption banners.
#include <gtest/gtest.h>

#include <memory>

#include "interface/hud/caption_drawer.h"
#include "interface/hud/cockpit.h"
#include "interface/hud/dp_drawer.h"
#include "interface/hud/hp_panels.h"
#include "interface/hud/valet_relocater.h"
#include "interface/tests/hud/party_panels_fixture.h"
#include "ui/font_text.h"

namespace {

namespace Interface = vessik::Interface;
using interface_testing::PartyPanelsTest;

// Gives the cockpit orders, lets frames pass and reads where the DP panel and the valet panels
// below it come to rest. Adding or removing a valet leaves a relocater on the core's suicide list,
// and the next frame's relocation stacks the panels, so tests call Pass before reading positions
// unless they take an immediate path. The caption tests at the end use the base fixture: there
// each drawer keeps a queue of captions and follows the lifetime of their owner objects.
class ValetPanelsTest : public PartyPanelsTest {
protected:
    // The suicide list mixes node types, so the relocaters are picked out by dynamic_cast, each
    // match adding 1.
    std::size_t Relocaters() const {
        std::size_t count = 0;
        for (const auto& node : core_->suicide_list())
            count += dynamic_cast<const Interface::valet_relocater_t*>(node.get()) != nullptr;
        return count;
    }
    // Adds the valet `actor_info` for `unit` in slot `slot`, as the valet
    // command does.
    void AddValet(std::uint32_t unit, std::int32_t actor_info, std::int32_t slot) {
        // The panel is first added under its actor_info; the order call then ties it to the unit,
        // under which valet_panel finds it.
        Cockpit().add_valet_cockpit(actor_info, 3, false, 10.0, 20.0);
        std::int32_t id = actor_info;
        Cockpit().set_valet_order(unit, {slot, false}, id, false);
    }
    // Out of the scene (the core may still park its last reference).
    static bool Gone(const std::weak_ptr<Interface::dp_drawer_t>& dp) {
        const auto live = dp.lock();
        return !live || live->owner() == nullptr;
    }
    // Frames until every slide has settled.
    void Settle() {
        // Ten seconds of frames, far longer than the slides and the hide delay of these tests.
        for (int frame = 0; frame < 600; ++frame) Pass(1.0 / 60);
    }
};

// The valets are added in the reverse of their slot order, so a stack built in order of arrival
// would fail.
TEST_F(ValetPanelsTest, TwoValetsInOneFrameStackOnceUnderTheDpPanel) {
    Deviltry(300);
    Cockpit().show_dp(120, true);
    AddValet(/*unit=*/11, /*actor_info=*/2, /*slot=*/1);
    AddValet(12, 3, 0);
    EXPECT_EQ(Relocaters(), 1u) << "one relocation for both";
    Pass(1.0 / 60);
    EXPECT_EQ(Relocaters(), 0u);
    const auto dp = Cockpit().dp_panel();
    ASSERT_NE(dp, nullptr);
    // position() is the resting place, not the sliding one, so a single frame is enough. The first
    // valet lies 28 pixels below the DP panel at 78, the next 26 further at 104.
    EXPECT_EQ(dp->position().y, 50.0f);
    EXPECT_EQ(dp->position().x, 0.0f);
    EXPECT_EQ(dp->value().target, 120) << "the cockpit's DP";
    // Slot 0 before slot 1: the second valet first.
    EXPECT_EQ(Cockpit().valet_panel(12)->position().y, 78.0f);
    EXPECT_EQ(Cockpit().valet_panel(11)->position().y, 104.0f);
    // A pinned panel goes after the others whatever its slot.
    std::int32_t id = 3;
    // Unit 12 keeps slot 0, which would still put it first, so the swap below comes from the
    // pinned flag alone.
    Cockpit().set_valet_order(12, {0, true}, id, false);
    Cockpit().request_relocation(false);
    Pass(1.0 / 60);
    EXPECT_EQ(Cockpit().valet_panel(11)->position().y, 78.0f);
    EXPECT_EQ(Cockpit().valet_panel(12)->position().y, 104.0f);
}

// Follows hide_timer through a cancelled and a completed hide. The relocation sets it to 0.1,
// later frames count it down, and a negative value means that no hide is pending.
TEST_F(ValetPanelsTest, TheLastValetLeavingHidesTheDpPanelATenthOfASecondLater) {
    AddValet(11, 2, 0);
    Pass(1.0 / 60);
    Settle();
    // Held weakly, so that the test itself does not keep the panel alive and Gone can see it
    // leave.
    const std::weak_ptr<Interface::dp_drawer_t> dp = Cockpit().dp_panel();
    ASSERT_FALSE(dp.expired());

    // Removed and added back within the tenth: the DP panel stays.
    Cockpit().remove_valet_cockpit(11, false);
    EXPECT_TRUE(Cockpit().valet_panels().empty());
    Pass(0.05);  // relocation: the hide is pending
    EXPECT_NEAR(dp.lock()->hide_timer, 0.1, 1e-12);
    AddValet(13, 4, 0);
    Pass(0.02);
    EXPECT_EQ(dp.lock()->position().x, 0.0f);
    EXPECT_LT(dp.lock()->hide_timer, 0.0) << "the hide is called off";
    Settle();
    ASSERT_FALSE(dp.expired());

    // Removed for good: gone after the tenth and the slide out.
    Cockpit().remove_valet_cockpit(13, false);
    // This frame runs the relocation and starts the timer at 0.1 without counting its own 0.05 s.
    // The next leaves 0.05, and the 0.06 after it passes zero, which sends the panel to its hidden
    // place.
    Pass(0.05);
    Pass(0.05);
    EXPECT_EQ(dp.lock()->position().x, 0.0f) << "not yet";
    Pass(0.06);
    EXPECT_EQ(dp.lock()->position().x, Interface::dp_drawer_t::kHiddenX);
    Settle();
    EXPECT_TRUE(Gone(dp)) << "removed at the end of its slide";
}

// The two frames last a thirtieth of a second together, less than the tenth, so the panel can be
// gone by then only if the delay and the slide were skipped.
TEST_F(ValetPanelsTest, AnImmediateRemovalHidesTheDpPanelAtOnce) {
    AddValet(11, 2, 0);
    Cockpit().close_valet_cockpit();
    const std::weak_ptr<Interface::dp_drawer_t> dp = Cockpit().dp_panel();
    ASSERT_FALSE(dp.expired()) << "the relocation ran at once";
    Cockpit().remove_valet_cockpit(11, /*immediate=*/true);
    Pass(1.0 / 60);
    Pass(1.0 / 60);
    EXPECT_TRUE(Gone(dp));
}

// Actor info 2 already has a panel, so adding it again updates level 3 to 7 and HP 10 to 5 in
// place, with no new set_valet_order call.
TEST_F(ValetPanelsTest, AValetAddedAgainKeepsItsPanelAndTakesTheNewNumbers) {
    AddValet(11, 2, 0);
    const auto panel = Cockpit().valet_panel(11);
    Cockpit().add_valet_cockpit(2, 7, false, 5.0, 20.0);
    EXPECT_EQ(Cockpit().valet_panel(11), panel);
    EXPECT_EQ(panel->level(), 7);
    EXPECT_EQ(panel->parts().hp().target, 5);
    Cockpit().add_valet_cockpit(0, 1, false, 1.0, 1.0);
    EXPECT_EQ(Cockpit().valet_panels().size(), 1u) << "id 0 adds nothing";
}

// Drawer 0 is the narrow one, drawer 1 the wide one. Both captions share one owner, so a single
// reset shows how differently the two end.
TEST_F(PartyPanelsTest, ANarrowCaptionFadesOutAfterItsOwnerAndAWideOneVanishes) {
    Cockpit().setup_hud(1, 1, {1.0, 0, 0}, {1.0, 0, 0}, 1, 0);
    Interface::caption_drawer_t& narrow = *Cockpit().caption_drawer(0);
    Interface::caption_drawer_t& wide = *Cockpit().caption_drawer(1);
    auto owner = std::make_shared<int>(0);
    Cockpit().show_caption("Cave", "Floor one", owner, 0);
    Cockpit().show_caption("Item", "Potion", owner, 1);
    EXPECT_EQ(narrow.state(), Interface::caption_drawer_t::fading_in);
    EXPECT_EQ(narrow.group().alpha, 0.0);
    EXPECT_EQ(wide.group().alpha, 1.0) << "wide captions cut in";
    ASSERT_NE(narrow.line(0), nullptr);
    EXPECT_EQ(narrow.line(0)->text(), "Cave");
    EXPECT_EQ(narrow.line(1), nullptr) << "a narrow caption never shows line 1";
    ASSERT_NE(wide.line(1), nullptr);
    EXPECT_EQ(wide.line(1)->text(), "Potion");
    // The fade runs at 2 a second: a quarter of a second gives 0.5, and half a second the full
    // alpha.
    Pass(0.25);
    EXPECT_DOUBLE_EQ(narrow.group().alpha, 0.5);
    Pass(0.25);
    EXPECT_EQ(narrow.state(), Interface::caption_drawer_t::shown);

    owner.reset();
    // A frame of zero length lets the drawers notice the lost owner without moving the fade, so
    // the narrow one starts down from full alpha.
    Pass(0.0);
    EXPECT_EQ(wide.group().alpha, 0.0) << "the wide caption vanishes at once";
    EXPECT_EQ(narrow.state(), Interface::caption_drawer_t::fading_out);
    Pass(0.25);
    EXPECT_DOUBLE_EQ(narrow.group().alpha, 0.5);
    Pass(0.25);
    EXPECT_EQ(narrow.state(), Interface::caption_drawer_t::idle);
    EXPECT_EQ(narrow.line(0), nullptr) << "the widgets are released";
    EXPECT_EQ(narrow.banner(0), nullptr);

    Cockpit().show_caption(std::nullopt, std::nullopt, owner, 0);
    EXPECT_EQ(narrow.state(), Interface::caption_drawer_t::idle) << "no line changes nothing";
}

// The first caption's owner stays alive throughout, so its queue entry can expire only through the
// wide caption with the same first line.
TEST_F(PartyPanelsTest, AWideCaptionExpiresTheNarrowOneOfTheSameFirstLine) {
    Cockpit().setup_hud(1, 1, {1.0, 0, 0}, {1.0, 0, 0}, 1, 0);
    Interface::caption_drawer_t& narrow = *Cockpit().caption_drawer(0);
    auto first = std::make_shared<int>(0);
    auto second = std::make_shared<int>(0);
    Cockpit().show_caption("Trap", std::nullopt, first, 0);
    Cockpit().show_caption("Other", std::nullopt, second, 0);
    Cockpit().show_caption("Trap", std::nullopt, second, 1);
    // The expired entry stays in the queue until a later frame, hence two entries here.
    ASSERT_EQ(narrow.queue().size(), 2u);
    EXPECT_TRUE(narrow.queue()[0].owner.expired()) << "the same first line expires";
    EXPECT_FALSE(narrow.queue()[1].owner.expired());
    // A newer caption of a living owner replaces the shown one without a fade.
    Pass(0.5);
    EXPECT_EQ(narrow.line(0)->text(), "Other");
    second.reset();
    Pass(0.0);
    EXPECT_EQ(narrow.state(), Interface::caption_drawer_t::fading_out);
    // The fade out goes on without a queue entry, since the drawer still holds the widgets it
    // shows.
    EXPECT_TRUE(narrow.queue().empty());
}

}  // namespace
