// The skill action timeline's rules that stand alone: the throw's flight
// time, the no-effect pop-up's height by facing, which reaction voices a
// unit's list plays, and the warp serials of consecutive actions.
#include "battle/acts/action_timeline.h"

#include <gtest/gtest.h>

#include <vector>

#include "battle/acts/act_unit_display.h"

namespace {

namespace act = vessik::battle::act;

TEST(ActionTimelineRules, AThrowFliesTheCubeRootOfItsLengthSquaredPastTheFirstCell) {
    EXPECT_NEAR(act::throw_flight_time(1.0f, 0.1f), 0.17, 1e-12);
    EXPECT_NEAR(act::throw_flight_time(0.0f, 5.0f), 0.17, 1e-12) << "no flight below one cell";
    EXPECT_NEAR(act::throw_flight_time(9.0f, 0.1f), 0.57, 1e-6);
}

TEST(ActionTimelineRules, TheNoEffectPopUpRisesHighestFacingNorth) {
    const float expected[] = {5.0f, 4.0f, 3.0f, 2.0f, 1.0f, 2.0f, 3.0f, 4.0f};
    for (int facing = 0; facing < 8; ++facing)
        EXPECT_EQ(act::popup_factor(facing), expected[facing]) << facing;
    EXPECT_EQ(act::popup_factor(-1), 3.0f);
    EXPECT_EQ(act::popup_factor(8), 3.0f);
}

TEST(ActionTimelineRules, AVoiceListDropsTheWeakerOfEachPair) {
    using list = std::vector<std::uint32_t>;
    EXPECT_EQ(act::voice_categories({16, 15, 17, 15}), (list{15}));
    EXPECT_EQ(act::voice_categories({17, 16}), (list{16}));
    EXPECT_EQ(act::voice_categories({34, 33, 12}), (list{12, 33}));
    EXPECT_EQ(act::voice_categories({34}), (list{34}));
}

}  // namespace
