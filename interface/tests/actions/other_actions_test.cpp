// The after-image trail, the high scale, the reciprocation, the dynamic move
// and the unit wait over frames of a test clock.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "core/pre_shared.h"
#include "core/scene_core.h"
#include "dungeon/grid.h"
#include "figure/figure.h"
#include "interface/actions/blur.h"
#include "interface/actors/unit_actor_init.h"
#include "interface/commands/interface.h"
#include "interface/tests/actors/actor_table_fixture.h"
#include "interface/tests/commands/scene_passes.h"

namespace {

namespace Interface = vessik::Interface;
using Interface::command_kind_t;
using Interface::role_t;
using vessik::stratum::grid_cell_to_world;
using vessik::stratum::grid_point_to_world;

constexpr std::uint32_t kUnit = 5;
constexpr std::uint32_t kOther = 6;

// Fixture in which the interface uses the scene core's own advancer list, so one Pass() steps the
// figures, the actions and the after-images alike. Several actions here take a watch, a shared
// pointer whose value doesn't matter: the action goes on for as long as the object exists, and a
// test ends it by resetting its pointer.
class OtherActionsTest : public interface_testing::ActorTableTest {
protected:
    void SetUp() override {
        ActorTableTest::SetUp();
        WriteActors("record\nid 1\nkind_letter 83\nnumber 7\nscale 1\n");
        actor_ = Actor(kUnit, {2, 2});
        // A fatal failure in SetUp makes googletest skip the test body, so the tests may use
        // actor_ without checking it again.
        ASSERT_NE(actor_, nullptr);
    }
    void TearDown() override {
        // The test's own reference to the actor is dropped before the interface and the core it
        // was made with.
        actor_.reset();
        ui_.reset();
        core_.reset();
        vessik::core::reset_scene_core_for_testing();
        ActorTableTest::TearDown();
    }
    // The unit's actor on `cell`, its figure advancing in the scene's list.
    std::shared_ptr<Interface::actor_t> Actor(std::uint32_t unit, vessik::stratum::point_t cell) {
        auto init = std::make_shared<Interface::unit_actor_init_t>();
        init->unit = unit;
        init->record_id = 1;
        init->cell = cell;
        Interface::command_t add = Interface::actor_command(command_kind_t::add_actor, unit);
        add.data = init;
        ui_->push(role_t::setup, std::move(add));
        auto actor = ui_->implement().actors().find_actor(unit);
        // The figure goes into the core's list, the same one Pass() calls, so actions that run on
        // the figure are stepped too.
        if (actor && actor->figure() != nullptr)
            vessik::ptr_container::push_weak(core_->advancers(), actor->figure()->implement);
        return actor;
    }
    std::shared_ptr<vessik::driver::node_t> Start(std::shared_ptr<vessik::driver::node_t> action) {
        return ui_->driver_a().push(std::move(action));
    }
    void Pass(double dt) { core_->advancers().call_each_sorted(scene_passes_t::playing(dt)); }
    // The after-images alive in the scene core's suicide list.
    std::vector<Interface::blur_t::fadeout_t*> Images() {
        // The pointers don't own the images. An image leaves the suicide list by itself when it
        // has faded, so the result should be used before the next Pass() and fetched again
        // afterwards.
        std::vector<Interface::blur_t::fadeout_t*> images;
        for (const auto& node : core_->suicide_list())
            if (auto* image = dynamic_cast<Interface::blur_t::fadeout_t*>(node.get()))
                images.push_back(image);
        return images;
    }

    using scene_passes_t = interface_test::scene_passes_t;
    std::shared_ptr<vessik::core::core_t> core_ = vessik::pre_shared::make<vessik::core::core_t>();
    // Takes the address of the core and of its list, so it has to be declared after core_.
    std::unique_ptr<Interface::interface_t> ui_ = std::make_unique<Interface::interface_t>(
        Interface::services_t{.advancers = &core_->advancers(), .core = core_.get()});
    std::shared_ptr<Interface::actor_t> actor_;
};

TEST_F(OtherActionsTest, ABlurWhoseWatchIsGoneEndsAtOnceWithoutAnImage) {
    auto watched = std::make_shared<int>(0);
    const auto blur = Start(ui_->blur(kUnit, watched));
    // The reset has to leave no owner for the watch to count as gone, so the blur may only observe
    // it and not share it. It goes before the first pass, hence no image at all.
    watched.reset();
    Pass(1.0 / 60);
    EXPECT_TRUE(blur->finished());
    EXPECT_TRUE(Images().empty());
}

TEST_F(OtherActionsTest, ABlurLeavesAnImageEvery25MsThatFadesOutBluishOver300Ms) {
    auto watched = std::make_shared<int>(0);
    const auto blur = Start(ui_->blur(kUnit, watched));
    Pass(0.001);
    ASSERT_EQ(Images().size(), 1u) << "the first image comes in the first frame";
    // Valid only until the image removes itself, so it is read before any further pass.
    const Interface::blur_t::fadeout_t& first = *Images().front();
    // Fresh: it may have taken its first step in the pass that made it.
    EXPECT_NEAR(first.factor(), 0.75, 0.003);
    // The red starts at 128 and loses 80 over 300 ms, about 0.27 in a 1 ms pass, and the factor
    // loses 0.0025 of its 0.75. Both tolerances leave room for that one step.
    EXPECT_NEAR(first.colour().r * 255, 128.0, 1.01);
    EXPECT_FLOAT_EQ(first.colour().b, 1.0f);
    // 0.1 s of watch in 5 ms frames: one image per 0.025 s.
    for (int k = 0; k < 19; ++k) Pass(0.005);
    // The watch has lasted 1 + 19 x 5 = 96 ms. One image per 25 ms gives those at about 0, 25, 50
    // and 75 ms, and the frame grid decides whether there is a fifth; none is old enough to have
    // gone.
    watched.reset();
    Pass(0.005);
    Pass(0.005);
    EXPECT_TRUE(blur->finished());
    const std::size_t images = Images().size();
    EXPECT_GE(images, 4u);
    EXPECT_LE(images, 5u);
    // 60 passes of 5 ms are 0.3 s, a full lifetime even for the youngest image.
    for (int k = 0; k < 60; ++k) Pass(0.005);
    EXPECT_TRUE(Images().empty()) << "every image removed itself after 0.3 s";
}

TEST_F(OtherActionsTest, AnImageEndsAtFactorZeroAndTheDarkestShade) {
    // The image works on a clone, so its fading changes the copy's factors and not those of the
    // actor's figure.
    auto copy = actor_->figure_handle()->clone();
    ASSERT_NE(copy, nullptr);
    auto image = std::make_shared<Interface::blur_t::fadeout_t>(copy);
    // An image needs both lists: the advancers give it its time, and the suicide list is the one
    // it leaves when it is done. The test also holds it, so owner() can still be asked after that.
    vessik::ptr_container::push_weak(core_->advancers(),
                                     std::shared_ptr<vessik::advancer::node_t>(image));
    vessik::suicider::attach(core_->suicide_list(),
                             std::shared_ptr<vessik::suicider::node_t>(image));
    const auto& factors = copy->raw->opacity_factors->values;
    // The last factor and colour in the copy's lists are the image's. Locking them keeps both
    // values readable after the image has finished.
    const std::shared_ptr<double> factor = factors.back().lock();
    const std::shared_ptr<gpu::ColorValue> colour = copy->raw->color_factors->values.back().lock();
    Pass(0.15);
    // Half of the 0.3 s leaves half of the starting factor: 0.75 x 0.5.
    EXPECT_NEAR(*factor, 0.375, 1e-9);
    EXPECT_FLOAT_EQ(colour->r, 88.0f / 255) << "128 - 80 × 0.5";
    Pass(0.15);
    EXPECT_EQ(*factor, 0.0);
    // The full time takes off all of the 80: 128 - 80 = 48.
    EXPECT_FLOAT_EQ(colour->g, 48.0f / 255);
    EXPECT_EQ(image->owner(), nullptr) << "removed itself";
}

TEST_F(OtherActionsTest, HighScaleFollowsTheSquareRootOfTheHeightAndReturnsToOne) {
    auto watched = std::make_shared<int>(0);
    const auto hiscale = Start(ui_->hiscale(kUnit, watched, /*reference_height=*/16.0f,
                                            /*peak=*/2.0f));
    // The expected scale is 1 + (peak - 1) x sqrt(height / reference). Height 4 gives 1 +
    // sqrt(4/16) = 1.5, and 64 gives 1 + sqrt(4) = 3, so the peak belongs to the reference height
    // and is not an upper limit.
    struct {
        float height, scale;
    } const cases[] = {{4.0f, 1.5f},
                       {16.0f, 2.0f},
                       {0.0f, 1.0f},
                       {64.0f, 3.0f},
                       {-9.0f, 1.0f}};  // below the floor: no NaN
    for (const auto& c : cases) {
        gpu::Vector3 at = actor_->base_position();
        at.y = c.height;
        actor_->set_position(at);
        Pass(1.0 / 60);
        EXPECT_FLOAT_EQ(actor_->animated_scale(), c.scale) << "height " << c.height;
    }
    // Losing the watch sets the scale back to exactly 1 in the same pass that ends the action,
    // whatever height came last.
    watched.reset();
    Pass(1.0 / 60);
    EXPECT_EQ(actor_->animated_scale(), 1.0f);
    EXPECT_TRUE(hiscale->finished());
}

TEST_F(OtherActionsTest, ReciprocationGoesOutPausesAndGoesOn) {
    const gpu::Vector3 start = actor_->base_position();
    const gpu::Vector3 waypoint = grid_point_to_world({4.0f, 2.0f});
    const gpu::Vector3 cell = grid_cell_to_world({6, 2});
    // 0.2 s out, 0.1 s pause and 0.2 s on, 0.5 s altogether. The passes below stop at 0.1
    // (half-way out), 0.25 (in the pause), 0.4 (half-way on) and 0.5 (the end).
    const auto move = Start(ui_->recipro(kUnit, {6, 2}, {4.0f, 2.0f}, 0.2, 0.1, 0.2));
    Pass(0.1);
    EXPECT_FLOAT_EQ(actor_->base_position().x, (start.x + waypoint.x) / 2);
    // This pass crosses from the way out into the pause, so time left over from one leg has to
    // count for the next.
    Pass(0.15);
    EXPECT_FLOAT_EQ(actor_->base_position().x, waypoint.x) << "pausing at the waypoint";
    Pass(0.15);
    EXPECT_FLOAT_EQ(actor_->base_position().x, (waypoint.x + cell.x) / 2);
    Pass(0.1);
    EXPECT_FLOAT_EQ(actor_->base_position().x, cell.x);
    EXPECT_TRUE(move->finished());
}

TEST_F(OtherActionsTest, ReciprocationWithoutAPauseOrAWayOut) {
    const gpu::Vector3 waypoint = grid_point_to_world({4.0f, 2.0f});
    const gpu::Vector3 cell = grid_cell_to_world({6, 2});
    // No pause: straight on from the waypoint.
    Start(ui_->recipro(kUnit, {6, 2}, {4.0f, 2.0f}, 0.2, 0.0, 0.2));
    // 0.2 s go to the way out and the remaining 0.1 s to half of the second leg, all within one
    // pass.
    Pass(0.3);
    EXPECT_FLOAT_EQ(actor_->base_position().x, (waypoint.x + cell.x) / 2);
    // Brings the total to the full 0.4 s, so the first action is over before the next one moves
    // the same actor.
    Pass(0.2);
    // No way out: at the waypoint in the first frame.
    const auto jump = Start(ui_->recipro(kUnit, {2, 2}, {4.0f, 2.0f}, 0.0, 0.1, 0.1));
    Pass(0.01);
    EXPECT_FLOAT_EQ(actor_->base_position().x, waypoint.x);
    // 0.21 s in all, just past the 0.1 s pause and the 0.1 s way to the cell.
    Pass(0.2);
    EXPECT_TRUE(jump->finished());
    EXPECT_FLOAT_EQ(actor_->base_position().x, grid_cell_to_world({2, 2}).x);
}

TEST_F(OtherActionsTest, ADynamicMoveArcsOntoTheOtherActorAndFollowsIt) {
    const std::shared_ptr<Interface::actor_t> other = Actor(kOther, {6, 2});
    ASSERT_NE(other, nullptr);
    const gpu::Vector3 start = actor_->base_position();
    const auto move = Start(ui_->dynamic(kUnit, kOther, /*locater=*/"", /*height=*/10.0f, 0.4));
    // Half of the 0.4 s: x is midway between the two actors, and y is at the arc's full height of
    // 10.
    Pass(0.2);
    const gpu::Vector3 target = other->base_position();
    EXPECT_FLOAT_EQ(actor_->base_position().x, (start.x + target.x) / 2);
    EXPECT_FLOAT_EQ(actor_->base_position().y, 10.0f) << "the arc's height at half-way";
    // The total of 0.6 s goes beyond the end; the actor has to stop on the target and not run past
    // it.
    Pass(0.4);
    EXPECT_TRUE(move->finished());
    EXPECT_FLOAT_EQ(actor_->base_position().x, target.x);
    EXPECT_FLOAT_EQ(actor_->base_position().y, 0.0f);
}

TEST_F(OtherActionsTest, AUnitWaitHoldsItsChainUntilTheWatchIsGone) {
    auto watched = std::make_shared<int>(0);
    const auto wait = Start(ui_->unit_wait(kUnit, watched));
    Pass(1.0);
    EXPECT_FALSE(wait->finished());
    watched.reset();
    // A pass of no time is enough, because the wait depends on the watch and not on a clock, but a
    // pass is still needed for it to look.
    Pass(0.0);
    EXPECT_TRUE(wait->finished());
    // Without an actor it ends at once.
    auto again = std::make_shared<int>(0);
    // The watch is still alive here, so only the missing actor can have ended the wait, and it
    // does so at the start, without a pass.
    EXPECT_TRUE(Start(ui_->unit_wait(/*unit=*/99, again))->finished());
}

}  // namespace
