// The actor commands the battle pushes as it creates and removes units and
// prepares their figures: an actor appears when its add command starts, an
// erase hides it and leaves its residuum, and a preload keeps one figure per
// actor table id.
#include <gtest/gtest.h>

#include <memory>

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

// Each test pushes commands into ui_ and then reads the actor registry or the preloaded figures
// behind implement(). A command without a predecessor takes effect inside the push itself, while
// one chained behind a wait needs scene_.pass to count the seconds. The table written in SetUp
// holds record 1 alone, so the tests can use any other id as a missing record.
class ActorCommandsTest : public interface_testing::ActorTableTest {
protected:
    void SetUp() override {
        ActorTableTest::SetUp();
        WriteActors("record\nid 1\nkind_letter 83\nnumber 7\nscale 1\n");
    }
    // Builds an add command whose record travels in `data`, with the unit set both on the command
    // and in the record. The record id is not checked here, which lets a test hand over an id the
    // table lacks.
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
    // A preload belongs to no unit, so the command is filled in by hand, with the actor table ids
    // in its ints.
    static Interface::command_t Preload(std::vector<std::int32_t> ids) {
        Interface::command_t preload;
        preload.kind = command_kind_t::preload;
        preload.ints = std::move(ids);
        return preload;
    }

    // Has to stay declared before ui_, whose initializer calls scene_.services(); members are
    // built in order of declaration and destroyed in reverse.
    scene_passes_t scene_;
    Interface::interface_t ui_{scene_.services()};
};

TEST_F(ActorCommandsTest, AnActorAppearsWhenItsAddCommandStartsAndAnEraseLeavesItsResiduum) {
    Interface::actor_registry_t& actors = ui_.implement().actors();
    auto wait = ui_.push(role_t::command, Interface::wait_command(0.5));
    ui_.push(role_t::command, Add(5, 1, {2, 3}), wait);
    wait.reset();
    // Counts 0.25 of the wait's 0.5 seconds, so the chained add is still pending. The second pass
    // reaches 0.5 and the add runs within that same pass.
    scene_.pass(0.25);
    EXPECT_EQ(actors.find_actor(5), nullptr) << "the add command has not started";
    scene_.pass(0.25);
    // A shared pointer, held across the erase on purpose: the actor leaves the map at once but
    // lives on until this pointer is reset, and only then does informer(5) find a residuum.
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
    // The residuum stands in for the destroyed actor and still reports the world position of cell
    // {2, 3}.
    ASSERT_NE(residuum, nullptr);
    EXPECT_EQ(residuum->base_position().x, cell.x);
}

TEST_F(ActorCommandsTest, AnAddCommandWithoutARecordOrOfAnUnknownRecordMakesNoActor) {
    // Carries no unit_actor_init_t at all, whereas the next command has one that names record 99,
    // which the table does not hold.
    Interface::command_t bare = Interface::actor_command(command_kind_t::add_actor, 6);
    ui_.push(role_t::setup, std::move(bare));
    ui_.push(role_t::setup, Add(7, 99, {1, 1}));
    scene_.pass(0.1);
    EXPECT_EQ(ui_.implement().actors().actors_added(), 0u);
    EXPECT_TRUE(ui_.driver_b().empty()) << "both commands finished";
}

TEST_F(ActorCommandsTest, APreloadKeepsOneFigurePerIdBelowTheFloorAndTriesAMissingIdAgain) {
    const Interface::preloaded_figures_t& preloaded = ui_.implement().preloaded();
    // Id 2 is missing from the table at this point; the preload still has to make the figure for
    // id 1.
    ui_.push(role_t::setup, Preload({1, 2}));
    scene_.pass(0.1);
    const vessik::puppet_t* first = preloaded.figure(1);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->raw->base.y, -1000.0f);
    EXPECT_EQ(preloaded.figure(2), nullptr) << "the table has no record 2";

    WriteActors(
        "record\nid 1\nkind_letter 83\nnumber 7\nscale 1\n"
        "record\nid 2\nkind_letter 83\nnumber 8\nscale 1\n");
    // The table is loaded from the earlier text by now. Unloading it makes the second preload read
    // the new text, without which record 2 would stay unknown.
    Interface::unload_actor_table();
    ui_.push(role_t::setup, Preload({1, 2}));
    scene_.pass(0.1);
    // Compares addresses: the same puppet must come back, so pointers handed out after the first
    // preload stay valid through a second one.
    EXPECT_EQ(preloaded.figure(1), first) << "a kept figure is not made again";
    EXPECT_NE(preloaded.figure(2), nullptr) << "the missing id was tried again";
}

TEST_F(ActorCommandsTest, TheShapeCheckPassesWhileTheNewestLiveColourRequestIsFlagged) {
    EXPECT_FALSE(ui_.actor_shape_check(5)) << "no actor";
    ui_.push(role_t::command, Add(5, 1, {2, 3}));
    const auto actor = ui_.implement().actors().find_actor(5);
    ASSERT_NE(actor, nullptr);
    ASSERT_NE(actor->figure(), nullptr);
    EXPECT_FALSE(ui_.actor_shape_check(5)) << "no request";
    // The bool in each cell is the flag the check reads, and the cell's lifetime is the request's
    // lifetime. With halt (true) alone the check passes; recolour (false) pushed after it makes it
    // fail; once recolour has expired halt is the newest live one again and it passes; with both
    // gone it fails.
    auto halt = std::make_shared<bool>(true);
    auto recolour = std::make_shared<bool>(false);
    actor->figure()->raw->push_invert(halt);
    EXPECT_TRUE(ui_.actor_shape_check(5));
    actor->figure()->raw->push_invert(recolour);
    EXPECT_FALSE(ui_.actor_shape_check(5)) << "the newest live request decides";
    recolour.reset();
    EXPECT_TRUE(ui_.actor_shape_check(5));
    halt.reset();
    EXPECT_FALSE(ui_.actor_shape_check(5));
}

// The actor kinds as the battle records them (battle/units/unit_view.cpp
// and its neighbours): each acts as the builder its row names, with the
// values decoded from the recorded ints, reals, seconds and watch.
TEST_F(ActorCommandsTest, RecordedActorKindsActAsTheirBuilders) {
    // Record 2 is added because modify_actor below switches the actor from record 1 to it.
    WriteActors(
        "record\nid 1\nkind_letter 83\nnumber 7\nscale 1\n"
        "record\nid 2\nkind_letter 83\nnumber 8\nscale 1\n");
    Interface::actor_registry_t& actors = ui_.implement().actors();
    ui_.push(role_t::setup, Add(5, 1, {2, 3}));
    // A second actor from the same record, needed as the partner in the hug commands and as the
    // one erased at the end.
    ui_.push(role_t::setup, Add(6, 1, {3, 3}));
    const auto actor = actors.find_actor(5);
    ASSERT_NE(actor, nullptr);
    // Only builds the command, in spite of its name; each use still has to go through ui_.push
    // with a role.
    const auto Push = [&](command_kind_t kind, std::uint32_t unit, std::vector<std::int32_t> ints,
                          std::vector<double> reals = {}) {
        Interface::command_t command = Interface::actor_command(kind, unit);
        command.ints = std::move(ints);
        command.reals = std::move(reals);
        return command;
    };

    // Kept alive to the end of the test, so the show below wins over the hide by its priority and
    // not because the hide's watch has expired.
    auto hold = std::make_shared<int>(0);
    Interface::command_t hide = Push(command_kind_t::hide_actors, 5, {1, 0, 0, 0, -1});
    hide.seconds = 0.25;  // the alpha it holds
    hide.watch = hold;
    ui_.push(role_t::command, std::move(hide));
    ASSERT_NE(actor->fader(), nullptr);
    EXPECT_TRUE(ui_.is_actor_hidden(5));
    EXPECT_EQ(actor->fader()->alpha(), 0.25) << "mode {1, 0}: a flag set, at once";

    auto source = std::make_shared<int>(0);
    // The last int is the priority and the lower number goes first: -2 here against -1 for the
    // hide, so the actor counts as shown while the hide is still held.
    Interface::command_t show = Push(command_kind_t::show_actors, 5, {1, 0, 1, 0, -2});
    show.watch = source;
    ui_.push(role_t::command, std::move(show));
    EXPECT_FALSE(ui_.is_actor_hidden(5)) << "priority -2 goes in front of -1";
    EXPECT_EQ(actor->fader()->alpha(), 1.0);

    // The first int is the new record id; the reals are the scale, 1.5, and then the alpha factor,
    // 0.5.
    ui_.push(role_t::command, Push(command_kind_t::modify_actor, 5, {2, 0, 0}, {1.5, 0.5}));
    EXPECT_EQ(actor->record_id(), 2);
    EXPECT_EQ(actor->current_scale(), 1.5f);
    ASSERT_NE(actor->alpha_factor(), nullptr);
    EXPECT_EQ(*actor->alpha_factor(), 0.5);

    Interface::command_t begin = Push(command_kind_t::begin_hug, 5, {6});
    begin.flag = true;
    ui_.push(role_t::setup, std::move(begin));
    EXPECT_TRUE(actor->is_hugging()) << "the command's actor hugs the unit of its int";
    ui_.push(role_t::command, Push(command_kind_t::end_hug, 5, {5}));
    // Here the pair comes from the ints, {6, 5}, so it is actor 6 that must be hugging, after the
    // hug begun by actor 5 was ended.
    ui_.push(role_t::command, Push(command_kind_t::hug_restart, 6, {6, 5}));
    EXPECT_TRUE(actors.find_actor(6)->is_hugging()) << "the first int hugs the second";

    auto leaving = std::make_shared<int>(0);
    const std::weak_ptr<int> watched = leaving;
    Interface::command_t erase = Push(command_kind_t::erase_actor, 6, {});
    // Moved, not copied, so the command is the sole owner and the weak pointer expires as soon as
    // the command lets go of its data.
    erase.data = std::move(leaving);
    ui_.push(role_t::command, std::move(erase));
    EXPECT_EQ(actors.find_actor(6), nullptr);
    EXPECT_TRUE(watched.expired()) << "what the erase was handed goes once it ran";
}

}  // namespace
