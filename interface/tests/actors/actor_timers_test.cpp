// Timed alpha and scale changes of an actor, and the scale multipliers
// applied to its figure.
#include <gtest/gtest.h>

#include <memory>

#include "core/advance_info.h"
#include "figure/figure.h"
#include "interface/actors/actor.h"
#include "interface/actors/actor_registry.h"
#include "interface/tests/actors/actor_table_fixture.h"

namespace {

namespace Interface = vessik::Interface;

// Runs timed changes on the single actor of the base fixture by stepping time with Pass, then
// reads the outcome from the figure and not from the actor, so a change that never reaches the
// figure fails.
class ActorTimersTest : public interface_testing::OneActorTest {
protected:
    // A fatal failure here keeps the test body from running, so the helpers below can follow the
    // figure pointer unchecked.
    void SetUp() override {
        OneActorTest::SetUp();
        ASSERT_NE(actor_->figure(), nullptr);
    }
    // The product of the figure's live alpha factors.
    double Alpha() const {
        // Starting from 1 makes a figure with no factors, or only expired ones, count as opaque.
        double alpha = 1.0;
        if (const auto& factors = actor_->figure()->raw->opacity_factors)
            for (const auto& factor : factors->values)
                if (const auto live = factor.lock()) alpha *= *live;
        return alpha;
    }
    float Scale() const { return actor_->figure()->raw->scale_x; }
};

// The total includes both fades. In the first case the fade-out starts at 1.5 - 0.5 = 1.0 s, so
// 1.25 s gives 0.75. In the third it would start at 0.25 s, but the fade-in runs on to 0.5 s
// first.
TEST_F(ActorTimersTest, ATimedAlphaFadesInHoldsAndFadesOut) {
    const struct {
        double fade_in, fade_out, total;
        std::vector<double> alphas;  // after each pass of 0.25 s
    } cases[] = {
        {0.5, 0.5, 1.5, {0.75, 0.5, 0.5, 0.5, 0.75, 1.0, 1.0}},
        {0.0, 0.25, 0.5, {0.5, 1.0, 1.0}},        // the target at once
        {0.5, 0.5, 0.75, {0.75, 0.5, 1.0, 1.0}},  // too short to hold
    };
    for (const auto& c : cases) {
        actor_->time_alpha(0.5, c.total, c.fade_in, c.fade_out);
        for (std::size_t k = 0; k < c.alphas.size(); ++k) {
            Pass(0.25);
            EXPECT_DOUBLE_EQ(Alpha(), c.alphas[k]) << c.total << " pass " << k;
        }
        Pass(0.25);
        EXPECT_EQ(Alpha(), 1.0);
    }
}

TEST_F(ActorTimersTest, ATimedScaleMovesTheAnimatedScaleAndMultipliersApply) {
    actor_->scale(2.0f, 1.0);
    Pass(0.5);
    EXPECT_FLOAT_EQ(Scale(), 1.5f);
    Pass(0.5);
    EXPECT_FLOAT_EQ(Scale(), 2.0f);
    Pass(0.5);
    EXPECT_FLOAT_EQ(Scale(), 2.0f) << "ended at its target";

    // Multipliers are held weakly and take effect through apply_scale: 2 × 0.5 × 3 = 3, and 2 × 3
    // = 6 once the half is gone.
    auto half = std::make_shared<float>(0.5f);
    auto third = std::make_shared<float>(3.0f);
    actor_->push_scale(half);
    actor_->push_scale(third);
    actor_->apply_scale();
    EXPECT_FLOAT_EQ(Scale(), 3.0f);
    EXPECT_FLOAT_EQ(actor_->figure_scale()[1], 3.0f);
    half.reset();
    actor_->apply_scale();
    EXPECT_FLOAT_EQ(Scale(), 6.0f);
}

}  // namespace
