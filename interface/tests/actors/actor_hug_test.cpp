// Hugs: the hugger's figure holds on beside the hugged actor, at a distance
// that grows with the hugged figure's size, faces back and tilts, and hops
// back to its own place when let go.
#include "interface/actors/actor_hug.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>

#include "core/advance_info.h"
#include "figure/figure.h"
#include "figure/holder.h"
#include "interface/actors/actor.h"
#include "interface/actors/actor_registry.h"
#include "interface/tests/actors/actor_table_fixture.h"

namespace {

namespace Interface = vessik::Interface;
// Checks where a hugging actor's figure stands from the start of the hug to its release. Add puts
// the hugged and the hugging actor on a diagonal of the grid, begin_hug starts the hug, and Frame
// advances time and then lets the hug place the figure through prepare. The tests compare the
// figure's base with the hold point beside the hugged actor, while the hugger's own position stays
// as it was and is where the figure goes back to.
constexpr float kPi = std::numbers::pi_v<float>;

class ActorHugTest : public interface_testing::ActorTableTest {
protected:
    void SetUp() override {
        ActorTableTest::SetUp();
        // 1: the hugger; 2: held at 1 cell, 0.2 cells up, tilting 10
        // degrees, no second distance.
        WriteActors(
            "record\nid 1\nkind_letter 83\nnumber 7\nscale 1\n"
            "record\nid 2\nkind_letter 83\nnumber 8\nscale 1\nhold_distance 1\n"
            "hold_height 0.2\nhold_distance2 nan\nhold_height2 nan\nhold_tilt 10\n");
    }
    std::shared_ptr<Interface::actor_t> Add(std::uint32_t unit, std::int32_t record, std::int32_t x,
                                            float scale) {
        auto init = std::make_shared<Interface::unit_actor_init_t>();
        init->unit = unit;
        init->record_id = record;
        // The same number serves for both coordinates, so actors on different cells differ in x
        // and in z, and a figure that moved along one axis only would be noticed.
        init->cell = {x, x};
        init->direction = 2;  // east
        init->scale = scale;
        return actors_.add_actor(init);
    }
    void Frame(double dt, Interface::actor_t& hugger) {
        vessik::advance_info_t info;
        info.dt = dt;
        info.running = true;
        // Time moves first and the figure is placed afterwards, as in a rendered frame. The
        // advance may end the hug, hence the check before prepare.
        advancers_.call_each(info);
        if (hugger.hug()) hugger.hug()->prepare(nullptr);
    }
    static const gpu::Vector3& Figure(const Interface::actor_t& actor) {
        return actor.figure()->raw->base;
    }

    // Declared before the registry, which is given its address and is therefore destroyed first.
    vessik::advancer::container_t advancers_;
    Interface::actor_registry_t actors_{nullptr, &advancers_};
};

TEST_F(ActorHugTest, AHugAtOnceHoldsOnAtTheHoldPointOnTheFirstRender) {
    const auto hugged = Add(1, 2, 3, 1.0f);
    const auto hugger = Add(2, 1, 6, 1.0f);
    const gpu::Vector3 own = hugger->position();
    hugger->begin_hug(hugged, /*at_once=*/true);
    ASSERT_TRUE(hugger->is_hugging());
    hugger->hug()->prepare(nullptr);
    EXPECT_EQ(hugger->hug()->phase(), Interface::actor_hug_t::phase_t::hold);
    // One cell east of the hugged actor, 0.2 cells up.
    const gpu::Vector3 at = hugged->position();
    // A cell is 5 world units wide: a hold distance of 1 gives 5 units, and a hold height of 0.2
    // gives 1.
    EXPECT_NEAR(Figure(*hugger).x, at.x + 5.0f, 1e-4f);
    EXPECT_NEAR(Figure(*hugger).y, at.y + 1.0f, 1e-4f);
    EXPECT_NEAR(Figure(*hugger).z, at.z, 1e-4f);
    // The hugged actor faces east, a yaw of pi / 2, and the hugger takes the opposite one.
    EXPECT_NEAR(hugger->figure()->raw->holder->yaw, -kPi / 2, 1e-5f) << "facing back west";
    EXPECT_NEAR(hugger->figure()->raw->tilt, -10.0f * kPi / 180.0f, 1e-6f);
    EXPECT_EQ(hugger->position().x, own.x) << "the actor itself stays";
    EXPECT_EQ(hugger->hug()->pin()->x, Figure(*hugger).x);

    // Let go: the figure hops back over 0.3 s, 3 units high half-way.
    hugger->hug()->release(/*immediate=*/false);
    // Read after release but before a frame, as the start of the hop; own is its end.
    const gpu::Vector3 from = Figure(*hugger);
    Frame(0.15, *hugger);
    EXPECT_NEAR(Figure(*hugger).x, (from.x + own.x) / 2, 1e-4f);
    // Half-way the height is the mean of both ends plus the full 3 units of the hop.
    EXPECT_NEAR(Figure(*hugger).y, (from.y + own.y) / 2 + 3.0f, 1e-4f);
    Frame(0.15, *hugger);
    // The hop is over after 0.3 s; a further frame of no length runs before the hug is expected to
    // be gone.
    Frame(0.0, *hugger);
    EXPECT_FALSE(hugger->is_hugging());
    EXPECT_EQ(Figure(*hugger).x, own.x);
    EXPECT_EQ(Figure(*hugger).z, own.z);
}

TEST_F(ActorHugTest, ATwiceAsLargeHuggedFigureWithoutSecondDistanceHoldsAtRootTwo) {
    const auto hugged = Add(1, 2, 3, 2.0f);
    const auto hugger = Add(2, 1, 6, 1.0f);
    hugger->begin_hug(hugged, /*at_once=*/true);
    hugger->hug()->prepare(nullptr);
    const gpu::Vector3 at = hugged->position();
    // At scale 2 the distance grows with the square root, 5 * 1.414 = 7.07 units, while the height
    // grows in proportion, from 1 to 2.
    EXPECT_NEAR(Figure(*hugger).x, at.x + std::numbers::sqrt2_v<float> * 5.0f, 1e-4f);
    EXPECT_NEAR(Figure(*hugger).y, at.y + 2.0f, 1e-4f) << "the height doubles";
}

TEST_F(ActorHugTest, AnApproachHopsOverAndTheHuggedActorMayGoFirst) {
    auto hugged = Add(1, 2, 3, 1.0f);
    const auto hugger = Add(2, 1, 6, 1.0f);
    hugger->begin_hug(hugged, /*at_once=*/false);
    const gpu::Vector3 hold = hugger->hug()->hold_point();
    // A frame of no length is enough to enter the approach; the 0.3 s after it cover the whole hop
    // and end in the hold.
    Frame(0.0, *hugger);
    EXPECT_EQ(hugger->hug()->phase(), Interface::actor_hug_t::phase_t::approach);
    Frame(0.3, *hugger);
    EXPECT_EQ(hugger->hug()->phase(), Interface::actor_hug_t::phase_t::hold);
    EXPECT_NEAR(Figure(*hugger).x, hold.x, 1e-4f);

    // Both the registry and the test own the hugged actor, so both have to let go before it is
    // destroyed. The hugger then stays at the last hold point.
    actors_.erase_actor(1);
    hugged.reset();
    Frame(0.1, *hugger);
    EXPECT_NEAR(Figure(*hugger).x, hold.x, 1e-4f) << "where it last stood";
    // Started while the old hug still holds, without a release in between.
    hugger->begin_hug(Add(3, 2, 1, 1.0f), /*at_once=*/true);
    EXPECT_TRUE(hugger->is_hugging()) << "a new hug replaces the old at once";
}

}  // namespace
