// The fade effect of an actor: a floor object that can hide fades out over
// half a second and stays out, fades back in the same way, and a unit never
// hides.
#include <gtest/gtest.h>

#include <memory>

#include "figure/figure.h"
#include "interface/actors/actor.h"
#include "interface/actors/actor_registry.h"
#include "interface/actors/unit_actor_init.h"
#include "interface/tests/actors/actor_table_fixture.h"

namespace {

namespace Interface = vessik::Interface;

// Checks how an actor's fade effect shows in the opacity factors of its figure. Actor adds a unit
// that may or may not fade, fade_effect starts a change, and Pass advances the list that the
// registry was given. The figure holds its factors weakly, so Alpha and LiveFactors see just those
// that something else still keeps alive. That may be the actor, through fade_factor, or a fade
// that is still running.
class ActorFadesTest : public interface_testing::ActorTableTest {
protected:
    void SetUp() override {
        ActorTableTest::SetUp();
        WriteActors("record\nid 1\nkind_letter 83\nnumber 7\nscale 1\n");
    }
    std::shared_ptr<Interface::actor_t> Actor(std::uint32_t unit, bool fades) {
        auto init = std::make_shared<Interface::unit_actor_init_t>();
        init->unit = unit;
        init->record_id = 1;
        init->cell = {2, 2};
        init->fades = fades ? 1 : 0;
        auto actor = actors_.add_actor(init);
        // EXPECT and not ASSERT, because the fatal macros return without a value and cannot stand
        // in a function that returns one.
        EXPECT_NE(actor, nullptr);
        EXPECT_NE(actor->figure(), nullptr);
        return actor;
    }
    void Pass(double dt) {
        vessik::advance_info_t info;
        info.dt = dt;
        info.advancing = true;
        advancers_.call_each(info);
    }
    // The product of the figure's live opacity factors, and their count.
    static double Alpha(const Interface::actor_t& actor) {
        double product = 1.0;
        // An expired factor is skipped and so counts as 1; a figure without live factors has an
        // alpha of 1.
        for (const auto& value : Factors(actor))
            if (const auto live = value.lock()) product *= *live;
        return product;
    }
    static std::size_t LiveFactors(const Interface::actor_t& actor) {
        std::size_t count = 0;
        for (const auto& value : Factors(actor)) count += value.expired() ? 0 : 1;
        return count;
    }
    static const std::vector<std::weak_ptr<double>>& Factors(const Interface::actor_t& actor) {
        // Static, so that the reference returned for a figure without a factor list stays valid
        // after the call.
        static const std::vector<std::weak_ptr<double>> kNone;
        const auto& factors = actor.figure()->raw->opacity_factors;
        return factors ? factors->values : kNone;
    }

    vessik::advancer::container_t advancers_;
    Interface::actor_registry_t actors_{nullptr, &advancers_};
};

TEST_F(ActorFadesTest, AGradualHideTakesHalfASecondAndAUnitNeverHides) {
    const auto unit = Actor(1, /*fades=*/false);
    unit->fade_effect(/*show=*/false, /*at_once=*/false);
    unit->fade_effect(false, true);
    EXPECT_EQ(unit->fade_factor(), nullptr);
    EXPECT_EQ(LiveFactors(*unit), 0u);

    const auto pit = Actor(2, /*fades=*/true);
    pit->fade_effect(false, false);
    Pass(0.25);
    EXPECT_NEAR(Alpha(*pit), 0.5, 1e-9);
    Pass(0.25);
    EXPECT_EQ(Alpha(*pit), 0.0);
    Pass(0.25);
    EXPECT_EQ(Alpha(*pit), 0.0) << "it stays hidden";
    // The actor keeps the factor at 0 after the fade has ended; without a holder it would expire
    // and the figure would show again.
    ASSERT_NE(pit->fade_factor(), nullptr);

    // Shown again: back to 1 in half a second, then the factor leaves.
    pit->fade_effect(true, false);
    // The actor gives up its factor at once, yet the figure still has a live one until the fade-in
    // ends.
    EXPECT_EQ(pit->fade_factor(), nullptr);
    Pass(0.25);
    EXPECT_NEAR(Alpha(*pit), 0.5, 1e-9);
    Pass(0.25);
    EXPECT_EQ(LiveFactors(*pit), 0u);
}

TEST_F(ActorFadesTest, AShowStopsAFadeOutWhereItIsUnlessItIsImmediate) {
    const auto pit = Actor(2, true);
    pit->fade_effect(false, false);
    Pass(0.2);
    // 0.2 s of a 0.5 s fade takes away 0.4, which leaves 0.6.
    EXPECT_NEAR(Alpha(*pit), 0.6, 1e-9);
    pit->fade_effect(true, false);
    Pass(0.1);
    EXPECT_NEAR(Alpha(*pit), 0.8, 1e-9) << "back up from 0.6";
    // The way from 0.6 to 1 takes 0.2 s; the extra 0.0001 s keeps rounding from leaving the fade
    // just short of its end.
    Pass(0.1001);
    EXPECT_EQ(LiveFactors(*pit), 0u) << "at 1 after 0.2 s, and gone";

    pit->fade_effect(false, false);
    Pass(0.2);
    // An immediate show only drops the actor's hold on the factor. The running fade-out keeps it
    // alive, goes on to 0 and then lets it expire.
    pit->fade_effect(true, true);
    EXPECT_EQ(pit->fade_factor(), nullptr);
    EXPECT_NEAR(Alpha(*pit), 0.6, 1e-9) << "the fade-out still runs";
    Pass(0.2);
    EXPECT_NEAR(Alpha(*pit), 0.2, 1e-9);
    Pass(0.1001);
    EXPECT_EQ(LiveFactors(*pit), 0u) << "it ended at 0 and let the factor go";

    pit->fade_effect(false, true);
    EXPECT_EQ(Alpha(*pit), 0.0) << "an immediate hide";
    // No fade is running this time, so the factor expires within the call and no frame is needed.
    pit->fade_effect(true, true);
    EXPECT_EQ(LiveFactors(*pit), 0u) << "an immediate show";
}

}  // namespace
