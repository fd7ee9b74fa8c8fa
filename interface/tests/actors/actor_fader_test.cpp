// The actor's fader: hold requests keep the actor at their alpha, show
// requests let it return, the front request (lowest priority, newest first)
// decides, and once the last request is gone the actor returns to full
// alpha at the pace the last front request set and the fader goes.
#include "interface/actors/actor_fader.h"

#include <gtest/gtest.h>

#include <memory>

#include "core/advance_info.h"
#include "interface/actors/actor.h"
#include "interface/actors/actor_registry.h"
#include "interface/tests/actors/actor_table_fixture.h"

namespace {

namespace Interface = vessik::Interface;
using Interface::fade_mode_t;
using Interface::fade_request_t;

class ActorFaderTest : public interface_testing::OneActorTest {
protected:
    static fade_request_t Hide(const std::shared_ptr<int>& owner, std::int32_t priority,
                               double alpha, fade_mode_t mode, fade_mode_t setting = false) {
        return {owner, priority, /*hold=*/true, alpha, mode, setting};
    }
    double Alpha() const { return actor_->fader() ? actor_->fader()->alpha() : 1.0; }
};

TEST_F(ActorFaderTest, AnInstantHideToZeroHidesTheActorInTheFrameItIsPushed) {
    auto owner = std::make_shared<int>(0);
    actor_->push_fade(Hide(owner, 0, 0.0, true));
    EXPECT_EQ(Alpha(), 0.0);
    auto nan = std::make_shared<int>(0);
    actor_->push_fade(Hide(nan, -1, std::numeric_limits<double>::quiet_NaN(), 0.0));
    EXPECT_EQ(Alpha(), 0.0) << "NaN holds at 0, and a duration of 0 is at once";
}

TEST_F(ActorFaderTest, OfTwoRequestsOfOnePriorityTheNewerDecides) {
    auto first = std::make_shared<int>(0);
    auto second = std::make_shared<int>(0);
    actor_->push_fade(Hide(first, 2, 0.2, true));
    actor_->push_fade(Hide(second, 2, 0.6, true));
    EXPECT_DOUBLE_EQ(Alpha(), 0.6);
    second.reset();
    Pass(0.0);
    EXPECT_DOUBLE_EQ(Alpha(), 0.2) << "the older one is in front again";
}

TEST_F(ActorFaderTest, AShowRequestInFrontReturnsTheActorAtItsOwnPace) {
    auto hold = std::make_shared<int>(0);
    auto show = std::make_shared<int>(0);
    actor_->push_fade(Hide(hold, 5, 0.0, true));
    ASSERT_EQ(Alpha(), 0.0);
    actor_->fade(show, /*mode=*/1.0, /*setting=*/false, /*priority=*/1);
    Pass(0.25);
    EXPECT_DOUBLE_EQ(Alpha(), 0.25) << "a second to full alpha";
    Pass(0.5);
    EXPECT_DOUBLE_EQ(Alpha(), 0.75);
    Pass(0.5);
    EXPECT_DOUBLE_EQ(Alpha(), 1.0);
    EXPECT_NE(actor_->fader(), nullptr) << "the hold behind it still lives";
}

TEST_F(ActorFaderTest, AfterTheLastRequestTheActorReturnsAtTheLastSettingsPaceAndTheFaderGoes) {
    const struct {
        fade_mode_t setting;
        double after_eighth;               // the alpha 0.125 s after the request went
    } cases[] = {{std::monostate{}, 0.5},  // neither: 0.25 s with no request
                 {1.0, 0.125},             // a second
                 {true, 1.0}};             // at once
    for (const auto& c : cases) {
        auto owner = std::make_shared<int>(0);
        actor_->push_fade(Hide(owner, 0, 0.0, true, c.setting));
        ASSERT_EQ(Alpha(), 0.0);
        owner.reset();
        Pass(0.125);
        EXPECT_DOUBLE_EQ(Alpha(), c.after_eighth) << c.setting.index();
        for (int k = 0; k < 10 && actor_->fader(); ++k) Pass(0.125);
        EXPECT_EQ(actor_->fader(), nullptr) << c.setting.index();
    }
}

TEST_F(ActorFaderTest, AShowRequestOfAnExpiredOwnerMakesNoFader) {
    auto gone = std::make_shared<int>(0);
    std::weak_ptr<const void> owner = gone;
    gone.reset();
    actor_->fade(owner, true, true, 0);
    EXPECT_EQ(actor_->fader(), nullptr);
}

}  // namespace
