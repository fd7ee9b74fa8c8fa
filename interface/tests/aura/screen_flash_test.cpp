// The white screen flash and the flying item picture.
#include "interface/aura/screen_flash.h"

#include <gtest/gtest.h>

#include <bit>
#include <vector>

#include "interface/aura/fly_appearance.h"
#include "interface/tests/aura/presentation_fixture.h"
#include "ui/boxes.h"

namespace {

using namespace vessik::Interface;
using interface_testing::PresentationTest;

// Plays screen flashes and item flights on the scene core and looks at them frame by frame. A
// flash keeps a white box in the draw list and an entry in the suicide list until it is over, so
// the tests read the box's alpha and the length of that list. A flight gets its two ends, time and
// arc from an effect request and works out place and size from a progress of 0 to 1. Both advance
// only in a Pass in which the game does.
class ScreenFlashTest : public PresentationTest {
protected:
    // The alphas of the flash boxes alive in the core's draw list.
    std::vector<double> Alphas() {
        std::vector<double> alphas;
        // Boxes are picked by type alone, so any other solid box in the tree would be counted as a
        // flash too. The values come in the order of the walk.
        core_->draw_tree().walk([&](vessik::draw::node_t& node) {
            if (auto* box = dynamic_cast<vessik::widget::solid_box_t*>(&node))
                alphas.push_back(box->alpha);
        });
        return alphas;
    }
};

TEST_F(ScreenFlashTest, AtOnceWithoutFadeOutEndsInItsFirstFrameWithNothingWhiteLeft) {
    const std::size_t others = core_->suicide_list().size();
    playScreenFlash(*core_, kFlashAtOnce, 0.0);
    EXPECT_EQ(core_->suicide_list().size(), others + 1);
    Pass(1.0 / 60);
    EXPECT_EQ(core_->suicide_list().size(), others);
    EXPECT_TRUE(Alphas().empty());
}

TEST_F(ScreenFlashTest, FirstAdvancingFrameShowsFadeInStartOrFullWhite) {
    playScreenFlash(*core_, kFlashSlow, 0.3);
    playScreenFlash(*core_, kFlashAtOnce, 0.3);
    // Even the flash that is white at once stays at 0 until the game advances.
    Pass(0.05, /*advancing=*/false);
    EXPECT_EQ(Alphas(), (std::vector<double>{0.0, 0.0}));
    Pass(0.05);
    // The fade-in's first frame does not count its dt; at once is white.
    EXPECT_EQ(Alphas(), (std::vector<double>{0.0, 1.0}));
    Pass(0.15);
    const std::vector<double> later = Alphas();
    ASSERT_EQ(later.size(), 2u);
    // The slow flash has finished its fade-in. The other is 0.15 s into a fade-out of 0.3 s, which
    // gives 0.5; its first frame of 0.05 s was not counted either.
    EXPECT_DOUBLE_EQ(later[0], 1.0);
    EXPECT_DOUBLE_EQ(later[1], 0.5);
}

TEST_F(ScreenFlashTest, NormalFlashLastsFadeInHoldAndFadeOut) {
    const std::size_t others = core_->suicide_list().size();
    playScreenFlash(*core_, kFlashNormal, 0.3);
    // Spends the first frame, whose time does not count, so that the steps below count in full.
    Pass(0.0);
    Pass(0.1);  // faded in
    Pass(0.1);  // held
    EXPECT_EQ(Alphas(), std::vector<double>{1.0});
    // 0.25 s into a fade-out of 0.3 s leaves an alpha of about 0.17, so the flash is still listed;
    // the next 0.1 s goes past its end.
    Pass(0.25);
    EXPECT_EQ(core_->suicide_list().size(), others + 1);
    EXPECT_LT(Alphas().at(0), 0.2);
    Pass(0.1);
    EXPECT_EQ(core_->suicide_list().size(), others);
    EXPECT_TRUE(Alphas().empty());
}

TEST_F(ScreenFlashTest, BlockValueChoosesTheSpeed) {
    struct Case {
        float value;
        ScreenFlashSpeed speed;
    };
    // Both limits belong to the normal speed: exactly 0.01 and -0.01 are normal, and only values
    // beyond them choose at once or slow.
    for (const Case c : {Case{0.01f, kFlashNormal}, Case{0.0100001f, kFlashAtOnce},
                         Case{-0.0100001f, kFlashSlow}, Case{-0.01f, kFlashNormal}})
        EXPECT_EQ(flash_speed_of(c.value), c.speed) << c.value;
}

EffectRequest FlightBlock(float seconds, float arc) {
    EffectRequest block;
    // Both ends are at height 2, so a different height during the flight can come only from the
    // arc.
    block.position = {0.0f, 2.0f, 0.0f};
    block.secondPoint = {10.0f, 2.0f, 0.0f};
    // The field is an integer, so the seconds are stored as the bits of the float and not
    // converted to a whole number.
    block.value = std::bit_cast<std::uint32_t>(seconds);
    block.height = arc;
    block.scale = 1.0f;
    return block;
}

TEST_F(ScreenFlashTest, FlightGrowsAtMidFlightAndLandsAtItsEnd) {
    std::shared_ptr<fly_appearance_t> flight =
        fly_appearance_t::make(*core_, nullptr, FlightBlock(1.0f, 0.0f), "ITEM005");
    EXPECT_FLOAT_EQ(flight->scale_at(0.0f), 1.0f);
    EXPECT_FLOAT_EQ(flight->scale_at(0.5f), 1.25f);
    EXPECT_FLOAT_EQ(flight->scale_at(1.0f), 1.0f);
    // Equal heights and no arc: the picture stays at that height.
    for (const float t : {0.25f, 0.5f, 0.75f}) EXPECT_FLOAT_EQ(flight->position_at(t).y, 2.0f);
    EXPECT_FLOAT_EQ(flight->position_at(0.5f).x, 5.0f);
    ASSERT_NE(flight->figure(), nullptr);
    Pass(0.5);
    EXPECT_FLOAT_EQ(flight->figure()->raw->scale_x, 1.25f);
    Pass(0.5);
    // The second half second completes the flight, and the scene lets go of it. The test's pointer
    // is then the last owner, which is why the flight and its figure can still be read here and
    // are gone after the reset.
    EXPECT_FLOAT_EQ(flight->figure()->raw->base.x, 10.0f);
    const std::weak_ptr<fly_appearance_t> landed = flight;
    flight.reset();
    EXPECT_TRUE(landed.expired());
}

TEST_F(ScreenFlashTest, FlightWithoutTimeLandsOnTheNextAdvancingFrame) {
    // Held only weakly, so it is the scene that keeps the flight alive until it lands.
    const std::weak_ptr<fly_appearance_t> flight =
        fly_appearance_t::make(*core_, nullptr, FlightBlock(-1.0f, 3.0f), "ITEM005");
    // A negative time becomes a duration above zero, but one short enough to end within the single
    // frame of 1/60 s below.
    EXPECT_GT(flight.lock()->duration(), 0.0);
    // Halfway, the arc of 3 adds in full to the height of 2, making 5.
    EXPECT_FLOAT_EQ(flight.lock()->position_at(0.5f).y, 5.0f);  // the arc's top
    Pass(0.0, /*advancing=*/false);
    EXPECT_FALSE(flight.expired());
    Pass(1.0 / 60);
    EXPECT_TRUE(flight.expired());
}

}  // namespace
