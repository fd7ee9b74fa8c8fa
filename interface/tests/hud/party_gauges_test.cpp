// The party panels: HP numbers and colours, the DP bars, the MP pips and
// flash, TP and the floor number.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "data/records/master_tables.h"
#include "interface/hud/cockpit.h"
#include "interface/hud/dp_drawer.h"
#include "interface/hud/floor_drawer.h"
#include "interface/hud/hp_panels.h"
#include "interface/hud/mp_drawer.h"
#include "interface/hud/tp_drawer.h"
#include "interface/tests/hud/party_panels_fixture.h"
#include "ui/boxes.h"
#include "ui/image_text.h"
#include "ui/image_widgets.h"

namespace {

namespace Interface = vessik::Interface;
using interface_testing::PartyPanelsTest;

constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
// Infinity and NaN cannot be converted to an integer with a defined result, so the clamping has to
// deal with them before it converts.
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr std::int32_t kBiggest = std::numeric_limits<std::int32_t>::max();

TEST(HpNumbersTest, TheMaximumIsAtLeastOneAndTheHpLiesWithinIt) {
    struct Case {
        double hp, max_hp;
        std::int32_t shown, shown_max;
    };
    // The maximum is settled first, then the HP is held within 0 and that maximum, with fractions
    // cut off: 7.9 of 10.9 shows 7 / 10. A NaN maximum counts as 1 and a NaN HP as 0, and 1e300
    // stops at the largest 32-bit value.
    for (const Case& c :
         {Case{5, 0, 1, 1}, Case{-3, 10, 0, 10}, Case{15, 10, 10, 10}, Case{7.9, 10.9, 7, 10},
          Case{kNan, 10, 0, 10}, Case{5, kNan, 1, 1}, Case{1e300, 1e300, kBiggest, kBiggest},
          Case{-kInf, kInf, 0, kBiggest}, Case{kNan, kNan, 0, 1}}) {
        const Interface::hp_numbers_t numbers = Interface::clamp_hp(c.hp, c.max_hp);
        EXPECT_EQ(numbers.hp, c.shown) << c.hp << " / " << c.max_hp;
        EXPECT_EQ(numbers.max_hp, c.shown_max) << c.hp << " / " << c.max_hp;
    }
}

TEST(TpClampTest, TheMaximumCapsTpAndANegativeMaximumShowsAsItIs) {
    EXPECT_EQ(Interface::clamp_tp(50, 100), 50);
    EXPECT_EQ(Interface::clamp_tp(150, 100), 100);
    EXPECT_EQ(Interface::clamp_tp(-5, 100), 0);
    // The cap is applied after the lower bound of 0 and wins over it: 3 is above -7, so the result
    // is -7 and not 0.
    EXPECT_EQ(Interface::clamp_tp(3, -7), -7) << "TP above a negative maximum";
}

TEST_F(PartyPanelsTest, TheFloorsSetUpShowsThePlayerMpTpAndFloorPanels) {
    // The first braces hold the current HP, MP and TP, the second their maxima. The HP maximum of
    // 0 and floor 0 are chosen to exercise the lower limits of 1.
    Cockpit().setup_hud(/*actor_info=*/1, /*level=*/4, {5.0, 3, 40}, {0.0, 7, 100}, /*floor=*/0, 0);
    const Interface::pc_drawer_t* player = Cockpit().player_panel();
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->parts().hp().shown, 1.0) << "HP 5 of maximum 0 shows 1 / 1";
    EXPECT_EQ(player->parts().max_hp(), 1);
    EXPECT_EQ(player->parts().max_text().number(), 1);
    EXPECT_EQ(player->parts().hp_text().number(), 1);
    EXPECT_EQ(player->level(), 4);
    EXPECT_EQ(player->background().alpha, 1.0);
    EXPECT_EQ(player->position().x, 0.0f);
    EXPECT_EQ(player->position().y, 10.0f);

    const Interface::mp_drawer_t* mp = Cockpit().mp_panel();
    ASSERT_NE(mp, nullptr);
    // There is one pip for each point of the maximum, not of the current MP: 7 pips while the
    // number shows 3.
    ASSERT_EQ(mp->pips().size(), 7u);
    // Pips stand 11 apart starting at 109, so the last is at 109 + 6 * 11 = 175, and they
    // alternate between two rows.
    const float xs[] = {109, 120, 131, 142, 153, 164, 175};
    for (std::size_t i = 0; i < 7; ++i) {
        EXPECT_EQ(mp->pips()[i]->x, xs[i]) << i;
        EXPECT_EQ(mp->pips()[i]->y, i % 2 == 0 ? 9.0f : 21.0f) << i;
    }
    EXPECT_EQ(mp->number().number(), 3);

    ASSERT_NE(Cockpit().tp_panel(), nullptr);
    EXPECT_EQ(Cockpit().tp_panel()->value().shown, 40.0);
    EXPECT_EQ(Cockpit().tp_panel()->number().number(), 40);
    ASSERT_NE(Cockpit().floor_panel(), nullptr);
    EXPECT_EQ(Cockpit().floor_panel()->floor(), 1) << "floor 0 shows as 1";
    EXPECT_EQ(Cockpit().floor_panel()->number().number(), 1);
    EXPECT_EQ(Cockpit().floor_panel()->image().alpha, 1.0);

    // A second floor's set-up replaces the player's panel in the scene.
    const std::size_t owned = core_->suicide_list().size();
    Cockpit().setup_hud(1, 5, {20.0, 3, 40}, {30.0, 7, 100}, 2, 0);
    // The new panel adds one entry to the scene's list, so an unchanged size means that the old
    // one was removed.
    EXPECT_EQ(core_->suicide_list().size(), owned) << "the old panel left the scene";
    EXPECT_EQ(Cockpit().floor_panel()->floor(), 2);
}

TEST_F(PartyPanelsTest, TheHpGaugeTurnsLowUnderTheConfiguredShareAndChasesTheHp) {
    // Entry 26 is the share of the maximum under which the gauge takes its low colour, here one
    // half.
    Config({{26, data_test::Single(0.5f)}});
    Cockpit().setup_hud(1, 1, {100.0, 0, 0}, {100.0, 0, 0}, 1, 0);
    // This reference holds only until the next setup_hud, which replaces the panel; show_hp
    // changes the panel in place.
    const Interface::pc_drawer_t& player = *Cockpit().player_panel();
    EXPECT_EQ(player.parts().gauge().colour, Interface::kPlayerHpLayout.colour_normal);
    EXPECT_EQ(player.parts().gauge().maximum, 100.0);

    Cockpit().show_hp(40.0, 100.0, /*immediate=*/false);
    EXPECT_EQ(player.parts().hp().shown, 100.0) << "the shown HP chases";
    // The limit of 600 frames, ten seconds, turns a chase that never settles into a failed check
    // instead of an endless loop.
    for (int frame = 0; frame < 600 && player.parts().hp().moving; ++frame) Pass(1.0 / 60);
    EXPECT_EQ(player.parts().hp().shown, 40.0);
    EXPECT_EQ(player.parts().hp_text().number(), 40);
    EXPECT_EQ(player.parts().gauge().value, 40.0);
    EXPECT_EQ(player.parts().gauge().colour, Interface::kPlayerHpLayout.colour_low)
        << "40 % is under half";

    // 50 of 100 is exactly the 0.5 share. The comparison is strict, so the normal colour comes
    // back; the pass with dt 0 updates the panel without moving time.
    Cockpit().show_hp(50.0, 100.0, /*immediate=*/true);
    Pass(0.0);
    EXPECT_EQ(player.parts().gauge().colour, Interface::kPlayerHpLayout.colour_normal)
        << "exactly half is not under it";
}

TEST_F(PartyPanelsTest, TheDpPanelFillsTheBarOfTheDpShown) {
    Deviltry(300);
    auto dp = vessik::pre_shared::make<Interface::dp_drawer_t>(*core_, 1.0);
    // The highest rank of 300 is split over three bars, 100 each.
    EXPECT_EQ(dp->per_bar(), 100);
    struct Case {
        std::int32_t dp, bar;
    };
    // A bar's upper end still belongs to it: 100 fills bar 0 and 101 opens bar 1. DP above the
    // highest rank is held to it, so 900 counts as 300 and stays in bar 2, and 0 still gives bar
    // 0.
    for (const Case& c : {Case{250, 2}, Case{100, 0}, Case{101, 1}, Case{0, 0}, Case{900, 2}}) {
        dp->set(c.dp, /*immediate=*/true);
        EXPECT_EQ(dp->filled_bar(), c.bar) << c.dp;
        for (std::size_t bar = 0; bar < 3; ++bar) {
            const double alpha = static_cast<std::int32_t>(bar) <= c.bar ? 1.0 : 0.0;
            EXPECT_EQ(dp->bar(bar).alpha, alpha) << c.dp << " bar " << bar;
            // Segments are numbered through all the bars, three to a bar, so bar * 3 is a bar's
            // first segment, and it is shown and hidden together with its bar.
            EXPECT_EQ(dp->segment(bar * 3).alpha, alpha) << c.dp << " bar " << bar;
        }
        // A segment receives the whole DP value, not its own part. Its minimum and maximum decide
        // how much of it appears filled.
        EXPECT_EQ(dp->segment(8).value, std::min(c.dp, 300)) << c.dp;
        EXPECT_EQ(dp->percent().number(), std::min(c.dp, 300)) << "of base 100";
    }
    // Bar 1's first segment starts where bar 0 ends.
    EXPECT_EQ(dp->segment(3).minimum, 100.0);
    // A third of 100 is cut to a whole 33, so the segment runs from 100 to 133.
    EXPECT_EQ(dp->segment(3).maximum, 133.0);
    // With three bars the front bar is the last one, the others step back.
    dp->set(250, true);
    EXPECT_EQ(dp->bar(0).x, 65.0f + 26.0f);
    EXPECT_EQ(dp->bar(0).sx, 0.8f);
    EXPECT_EQ(dp->bar(2).y, 16.0f - 5.0f);
}

TEST_F(PartyPanelsTest, ADpPanelWithoutBarsOrBaseShowsNothingFilled) {
    struct Case {
        int rank;  // the deviltry's highest rank, 0 for no tables
        std::int32_t base;
    };
    // Rank 0 has no tables and rank 2 gives a bar size of 2 / 3, cut to 0, so neither may be used
    // as a divisor. The last two cases keep a valid bar size but make the percentage's base zero
    // or negative, which must show 0.
    for (const Case& c : {Case{0, 100}, Case{2, 100}, Case{300, 0}, Case{300, -50}}) {
        if (c.rank > 0) Deviltry(c.rank);
        // Entry 42 is the base of the percentage: DP 2 of base 100 shows 2.
        Config({{42, data_test::Int(c.base)}});
        auto dp = vessik::pre_shared::make<Interface::dp_drawer_t>(*core_, 1.0);
        dp->set(2, /*immediate=*/true);
        EXPECT_EQ(dp->filled_bar(), 0) << c.rank;
        if (c.rank < 3) {
            EXPECT_EQ(dp->segment(0).value, 0.0) << "no bar size: empty segments";
        }
        // DP 2 held within the highest rank, as a share of the base.
        EXPECT_EQ(dp->percent().number(), c.base > 0 ? std::min(2, c.rank) : 0)
            << c.rank << " " << c.base;
        // The master tables are global, so they are unloaded to keep one case's ranks out of the
        // next case and out of later tests.
        info::unload_master_tables();
    }
}

TEST_F(PartyPanelsTest, AnMpFlashSwellsAndFadesOverThreeQuartersOfASecond) {
    Cockpit().setup_hud(1, 1, {1.0, 2, 0}, {1.0, 4, 0}, 1, 0);
    Interface::mp_drawer_t& mp = *Cockpit().mp_panel();
    Cockpit().flash_mp(1);
    // This pointer owns nothing: it is made from an empty shared_ptr and a raw address, so it
    // neither keeps the flash alive nor deletes it. It must not be read once the flash has ended.
    std::shared_ptr<vessik::widget::image_box_t> flash;
    mp.children.walk([&](vessik::draw::node_t& node) {
        if (auto* box = dynamic_cast<vessik::widget::image_box_t*>(&node))
            flash = std::shared_ptr<vessik::widget::image_box_t>(std::shared_ptr<void>(), box);
    });
    ASSERT_NE(flash, nullptr);
    // Pip 1 is the second one, at 109 + 11 = 120 in the lower row, and the flash is laid over it.
    EXPECT_EQ(flash->x, 120.0f);
    EXPECT_EQ(flash->y, 21.0f);
    const std::size_t owned = core_->suicide_list().size();
    // Half of the 0.75 s has passed, and the progress is eased by a square root: sqrt(0.5) is
    // about 0.707, so the scale is 1 + 3 * 0.707 and the alpha 1 - 0.707.
    Pass(0.375);
    EXPECT_NEAR(flash->sx, 1.0 + 3.0 * std::sqrt(0.5), 1e-5) << "about 3.12";
    EXPECT_NEAR(flash->alpha, 1.0 - std::sqrt(0.5), 1e-9) << "about 0.29";
    Pass(0.375);
    // One entry fewer in the scene's list shows that the flash removed itself after its full time.
    EXPECT_EQ(core_->suicide_list().size(), owned - 1) << "the flash ends";
}

TEST_F(PartyPanelsTest, MpChangesRebuildThePipsWithinTheCapacity) {
    Cockpit().setup_hud(1, 1, {1.0, 2, 0}, {1.0, 4, 0}, 1, 0);
    Interface::mp_drawer_t& mp = *Cockpit().mp_panel();
    Cockpit().show_mp(9, 5, /*immediate=*/true);
    EXPECT_EQ(mp.capacity(), 5);
    EXPECT_EQ(mp.mp(), 5) << "within the capacity";
    ASSERT_EQ(mp.pips().size(), 5u);
    // A negative capacity is raised to 0 and the MP is then held within it, so 3 becomes 0 and no
    // pips are left.
    Cockpit().show_mp(3, -2, true);
    EXPECT_EQ(mp.capacity(), 0);
    EXPECT_EQ(mp.mp(), 0);
    EXPECT_TRUE(mp.pips().empty());
}

}  // namespace
