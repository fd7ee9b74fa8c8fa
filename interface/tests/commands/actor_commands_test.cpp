// The actor commands the battle pushes as it creates and removes units and
// prepares their figures: an actor appears when its add command starts, an
// erase hides it and leaves its residuum, and a preload keeps one figure per
// actor table id.
#include <gtest/gtest.h>

#include <memory>

#include "dungeon/grid.h"
#include "figure/figure.h"
#include "interface/actors/unit_actor_init.h"
#include "interface/commands/interface.h"
#include "interface/tests/actors/actor_table_fixture.h"
#include "interface/tests/commands/scene_passes.h"

namespace {

namespace Interface = vessik::Interface;
using Interface::command_kind_t;
using Interface::role_t;
using interface_test::scene_passes_t;

class ActorCommandsTest : public interface_testing::ActorTableTest {
protected:
    void SetUp() override {
        ActorTableTest::SetUp();
        WriteActors("record\nid 1\nkind_letter 83\nnumber 7\nscale 1\n");
    }
    static Interface::command_t Add(std::uint32_t unit, std::int32_t record_id,
                                    vessik::stratum::point_t cell) {
        auto init = std::make_shared<Interface::unit_actor_init_t>();
        init->unit = unit;
        init->record_id = record_id;
        init->cell = cell;
        Interface::command_t add = Interface::actor_command(command_kind_t::add_actor, unit);
        add.data = init;
        return add;
    }
    static Interface::command_t Preload(std::vector<std::int32_t> ids) {
        Interface::command_t preload;
        preload.kind = command_kind_t::preload;
        preload.ints = std::move(ids);
        return preload;
    }

    scene_passes_t scene_;
    Interface::interface_t ui_{scene_.services()};
};

TEST_F(ActorCommandsTest, AnActorAppearsWhenItsAddCommandStartsAndAnEraseLeavesItsResiduum) {
    Interface::actor_registry_t& actors = ui_.implement().actors();
    auto wait = ui_.push(role_t::command, Interface::wait_command(0.5));
    ui_.push(role_t::command, Add(5, 1, {2, 3}), wait);
    wait.reset();
    scene_.pass(0.25);
    EXPECT_EQ(actors.find_actor(5), nullptr) << "the add command has not started";
    scene_.pass(0.25);
    auto actor = actors.find_actor(5);
    ASSERT_NE(actor, nullptr);
    const gpu::Vector3 cell = vessik::stratum::grid_cell_to_world({2, 3});
    EXPECT_EQ(actor->base_position().x, cell.x);
    EXPECT_EQ(actor->base_position().z, cell.z);

    ui_.push(role_t::command, Interface::actor_command(command_kind_t::erase_actor, 5));
    scene_.pass(0.1);
    EXPECT_EQ(actors.find_actor(5), nullptr);
    EXPECT_EQ(actors.informer(5), nullptr) << "out of the map, and no residuum while held";
    actor.reset();
    const Interface::action_informer_t* residuum = actors.informer(5);
    ASSERT_NE(residuum, nullptr);
    EXPECT_EQ(residuum->base_position().x, cell.x);
}

TEST_F(ActorCommandsTest, AnAddCommandWithoutARecordOrOfAnUnknownRecordMakesNoActor) {
    Interface::command_t bare = Interface::actor_command(command_kind_t::add_actor, 6);
    ui_.push(role_t::setup, std::move(bare));
    ui_.push(role_t::setup, Add(7, 99, {1, 1}));
    scene_.pass(0.1);
    EXPECT_EQ(ui_.implement().actors().actors_added(), 0u);
    EXPECT_TRUE(ui_.driver_b().empty()) << "both commands finished";
}

TEST_F(ActorCommandsTest, APreloadKeepsOneFigurePerIdBelowTheFloorAndTriesAMissingIdAgain) {
    const Interface::preloaded_figures_t& preloaded = ui_.implement().preloaded();
    ui_.push(role_t::setup, Preload({1, 2}));
    scene_.pass(0.1);
    const vessik::puppet_t* first = preloaded.figure(1);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->raw->base.y, -1000.0f);
    EXPECT_EQ(preloaded.figure(2), nullptr) << "the table has no record 2";

    WriteActors(
        "record\nid 1\nkind_letter 83\nnumber 7\nscale 1\n"
        "record\nid 2\nkind_letter 83\nnumber 8\nscale 1\n");
    Interface::unload_actor_table();
    ui_.push(role_t::setup, Preload({1, 2}));
    scene_.pass(0.1);
    EXPECT_EQ(preloaded.figure(1), first) << "a kept figure is not made again";
    EXPECT_NE(preloaded.figure(2), nullptr) << "the missing id was tried again";
}

}  // namespace
