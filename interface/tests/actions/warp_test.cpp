// The warp of an actor: the move to the target with a shrinking ghost and a
// growing actor, one executor per record, and the return once every holder
// has let the executor go.
#include "interface/actions/warp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>

#include "core/pre_shared.h"
#include "core/scene_core.h"
#include "dungeon/grid.h"
#include "figure/figure.h"
#include "interface/actors/unit_actor_init.h"
#include "interface/commands/implement.h"
#include "interface/commands/interface.h"
#include "interface/tests/actors/actor_table_fixture.h"
#include "interface/tests/commands/scene_passes.h"

namespace {

namespace Interface = vessik::Interface;
using Interface::command_kind_t;
using Interface::role_t;
using interface_test::scene_passes_t;
using vessik::stratum::grid_cell_to_world;

// Checks a warp from its command to its end: pushed on driver_a, the command puts the actor on the
// target cell at once, and the token given with it keeps the record's executor alive. The fixture
// supplies the table, the grid, the core and one actor, Record makes the data of a warp, and
// Passes runs the frames that growth and return need. The tests read the actor's place, yaw,
// figure scale and base height. They also watch record->executor, which expires once its last
// holder has gone.
constexpr std::uint32_t kUnit = 5;
constexpr double kFrame = 1.0 / 60;
// The lowest 32-bit integer; as a target coordinate it means that there is no cell.
constexpr std::int32_t kNone = static_cast<std::int32_t>(0x80000000u);

class WarpTest : public interface_testing::ActorTableTest {
protected:
    void SetUp() override {
        ActorTableTest::SetUp();
        WriteActors("record\nid 1\nkind_letter 83\nnumber 7\nscale 1\nbase_height 1\n");
        // Both cells that Record names, (1, 1) and (6, 3), lie inside this 10 by 10 grid.
        vessik::stratum::set_grid(10, 10);
        auto init = std::make_shared<Interface::unit_actor_init_t>();
        init->unit = kUnit;
        init->record_id = 1;
        init->cell = {1, 1};
        init->direction = 4;
        Interface::command_t add = Interface::actor_command(command_kind_t::add_actor, kUnit);
        add.data = init;
        ui_->push(role_t::setup, std::move(add));
        actor_ = ui_->implement().actors().find_actor(kUnit);
        // A fatal failure in SetUp keeps the test body from running, so the tests can use actor_
        // and its figure without checking them again.
        ASSERT_NE(actor_, nullptr);
        ASSERT_NE(actor_->figure(), nullptr);
        // The figure advances in the scene's list, as the 3-D host has it, so
        // that the steps attached to it run.
        vessik::ptr_container::push_weak(scene_.advancers, actor_->figure()->implement);
        // Counted once the actor exists, so that nodes already in the list are not taken for
        // animations of a warp.
        core_nodes_ = core_->suicide_list().size();
    }
    void TearDown() override {
        // The order matters: ui_ was given a raw pointer to the core and so goes before core_, and
        // the actor and ui_ both go before the base class unloads the table.
        actor_.reset();
        ui_.reset();
        core_.reset();
        vessik::core::reset_scene_core_for_testing();
        vessik::stratum::reset_grid_for_testing();
        ActorTableTest::TearDown();
    }
    // A record of `unit` from cell (1, 1) facing 4 to (6, 3) facing 2.
    static std::shared_ptr<Interface::warp_t> Record(std::uint32_t unit, std::uint8_t returns = 1,
                                                     std::int32_t target_direction = 2) {
        auto record = std::make_shared<Interface::warp_t>();
        record->unit = unit;
        record->returns = returns;
        record->description = std::make_shared<Interface::warp_description_t>(
            Interface::warp_description_t{.source_x = 1,
                                          .source_y = 1,
                                          .source_direction = 4,
                                          .target_x = 6,
                                          .target_y = 3,
                                          .target_direction = target_direction});
        return record;
    }
    bool OnCell(vessik::stratum::point_t cell) const {
        // Compares exactly, so the actor has to stand on the very point the grid conversion gives.
        // Only x and z count; the lift is checked apart, through the figure's base_height.
        const gpu::Vector3 world = grid_cell_to_world(cell);
        return actor_->base_position().x == world.x && actor_->base_position().z == world.z;
    }
    float FigureScale() const { return actor_->figure()->raw->scale_x; }
    // The self-removing nodes the warps added to the scene core's list.
    std::size_t Animations() const { return core_->suicide_list().size() - core_nodes_; }
    void Passes(int count) {
        for (int k = 0; k < count; ++k) scene_.pass(kFrame);
    }

    scene_passes_t scene_;
    std::shared_ptr<vessik::core::core_t> core_ = vessik::pre_shared::make<vessik::core::core_t>();
    // Takes the addresses of scene_.advancers and of the core, so both members have to be declared
    // above this one: members are built in declaration order and destroyed in reverse.
    std::unique_ptr<Interface::interface_t> ui_ = std::make_unique<Interface::interface_t>(
        Interface::services_t{.advancers = &scene_.advancers, .core = core_.get()});
    std::shared_ptr<Interface::actor_t> actor_;
    std::size_t core_nodes_ = 0;
};

TEST_F(WarpTest, TheActorStandsLiftedOnTheTargetGrowingWhileItsGhostShrinks) {
    auto token = std::make_shared<int>(0);
    const auto record = Record(kUnit);
    ui_->driver_a().push(ui_->warp(kUnit, record, token));
    // No frame has run yet, so the move, the lift and the scale of 0 all come from the push
    // itself.
    EXPECT_TRUE(OnCell({6, 3}));
    EXPECT_FLOAT_EQ(actor_->figure()->raw->base_height, 3.0f) << "lift 2 over base height 1";
    EXPECT_EQ(FigureScale(), 0.0f) << "grown from nothing";
    EXPECT_EQ(Animations(), 2u) << "the ghost's shrink and the growth";
    // The growth lasts 0.2 s: half of it gives a scale of 0.5, and the next 0.1 s brings it to 1.
    scene_.pass(0.1);
    EXPECT_NEAR(FigureScale(), 0.5f, 1e-6);
    scene_.pass(0.1);
    EXPECT_EQ(FigureScale(), 1.0f);
    EXPECT_EQ(Animations(), 0u) << "both animations removed themselves";

    // A second command of the record reuses the live executor: no second move.
    ui_->driver_a().push(ui_->warp(kUnit, record, token));
    // A second move would have put the scale back to 0 and added two more animations.
    EXPECT_EQ(Animations(), 0u);
    EXPECT_EQ(FigureScale(), 1.0f);

    // The token was what kept the executor alive. Once it is gone, a few frames are enough for the
    // executor to expire and the actor to return.
    token.reset();
    Passes(3);
    EXPECT_TRUE(record->executor.expired());
    EXPECT_TRUE(OnCell({1, 1})) << "returned to the source";
    EXPECT_FLOAT_EQ(actor_->figure()->raw->base_height, 1.0f) << "at its own base height";
}

TEST_F(WarpTest, ARecordOfAnotherUnitOrNoRecordDoesNothing) {
    auto token = std::make_shared<int>(0);
    // The record names unit 6 while the command is for unit 5, and this mismatch is ignored just
    // as the null record below is.
    ui_->driver_a().push(ui_->warp(kUnit, Record(kUnit + 1), token));
    ui_->driver_a().push(ui_->warp(kUnit, nullptr, token));
    EXPECT_TRUE(OnCell({1, 1}));
    EXPECT_EQ(Animations(), 0u);
    EXPECT_TRUE(ui_->driver_b().empty()) << "no watch on the token";
}

TEST_F(WarpTest, WithoutTheReturnFlagTheActorStaysLiftedOnTheTarget) {
    auto token = std::make_shared<int>(0);
    const auto record = Record(kUnit, /*returns=*/0, /*target_direction=*/4);
    ui_->driver_a().push(ui_->warp(kUnit, record, token));
    record->returns = 1;  // a live executor keeps the flag it was made with
    token.reset();
    // 15 frames are 0.25 s, longer than the 0.2 s of growth, so the actor is seen after the whole
    // warp and not in the middle of it.
    Passes(15);
    EXPECT_TRUE(record->executor.expired());
    EXPECT_TRUE(OnCell({6, 3}));
    EXPECT_FLOAT_EQ(actor_->figure()->raw->base_height, 1.5f) << "lift 0.5 facing south";
}

TEST_F(WarpTest, TheReturnWaitsForAMovementStepThatHoldsTheWarp) {
    auto token = std::make_shared<int>(0);
    const auto record = Record(kUnit);
    ui_->driver_a().push(ui_->warp(kUnit, record, token));
    Interface::step_args_t args;
    args.centre = {6.0f, 3.0f};
    args.distance = 1.0f;
    args.times[0] = 0.1;
    args.times[1] = 0.1;
    args.hold = 0.5;
    args.warp = record;
    const auto step = ui_->driver_a().push(ui_->step(kUnit, args));
    // Dropped only after the step is pushed, so that over the next six frames, 0.1 s, the step is
    // what keeps the executor alive.
    token.reset();
    Passes(6);
    EXPECT_FALSE(record->executor.expired()) << "the step still holds it";
    // The limit of 120 frames, 2 s, lies well above the 0.7 s that the step's times and hold add
    // up to. A step that never finishes then fails the assertion below instead of looping forever.
    for (int k = 0; k < 120 && !step->finished(); ++k) scene_.pass(kFrame);
    ASSERT_TRUE(step->finished());
    EXPECT_TRUE(record->executor.expired());
    EXPECT_TRUE(OnCell({1, 1})) << "returned once the step let go";
}

TEST_F(WarpTest, DirectionsTurnTheActorAndOthersOrNoneCellsLeaveItAlone) {
    // A direction counts eighths of a turn, so the yaw is direction * pi / 4, brought into the
    // half turn either side of 0: 7 gives 7 pi / 4, which is -pi / 4.
    const struct {
        std::int32_t direction;
        float yaw;
    } cases[] = {
        {0, 0.0f}, {2, std::numbers::pi_v<float> / 2}, {7, -std::numbers::pi_v<float> / 4}};
    for (const auto& c : cases) {
        auto token = std::make_shared<int>(0);
        // With returns at 0, the end of one case's warp does not send the actor back and disturb
        // the next case.
        ui_->driver_a().push(ui_->warp(kUnit, Record(kUnit, 0, c.direction), token));
        EXPECT_NEAR(actor_->yaw(), c.yaw, 1e-6) << c.direction;
    }

    const float yaw = actor_->yaw();
    const gpu::Vector3 before = actor_->base_position();
    auto record = Record(kUnit, 0, 9);
    // Only x is none while target_y stays 3, so one missing coordinate is enough to leave the
    // actor where it is.
    record->description->target_x = kNone;
    auto token = std::make_shared<int>(0);
    ui_->driver_a().push(ui_->warp(kUnit, record, token));
    EXPECT_EQ(actor_->yaw(), yaw) << "direction 9 keeps the facing";
    EXPECT_EQ(actor_->base_position().x, before.x) << "a none cell is not placed";
    EXPECT_EQ(actor_->base_position().z, before.z);
}

TEST_F(WarpTest, AHiddenActorIsShownDuringTheWarpAndHiddenAgainAfter) {
    auto hidden = std::make_shared<int>(0);
    // This hide request lasts as long as `hidden`, which outlives the warp, so it is there to
    // decide again when the warp's own request goes.
    ui_->driver_a().push(ui_->make_hides_command(kUnit, {.watched = hidden, .mode = true}));
    ASSERT_TRUE(ui_->is_actor_hidden(kUnit));
    auto token = std::make_shared<int>(0);
    const auto record = Record(kUnit);
    ui_->driver_a().push(ui_->warp(kUnit, record, token));
    EXPECT_FALSE(ui_->is_actor_hidden(kUnit)) << "the warp's show request is in front";
    token.reset();
    Passes(3);
    EXPECT_TRUE(record->executor.expired());
    EXPECT_TRUE(ui_->is_actor_hidden(kUnit)) << "back to the requests that remain";
}

}  // namespace
