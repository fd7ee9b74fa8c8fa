// The commands bound to one actor and their chaining behind the nodes still
// busy with the same actors, the death fade, placement and the hide and show
// requests.
#include "interface/actions/actor_commands.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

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
namespace driver = vessik::driver;
using Interface::command_kind_t;
using Interface::role_t;
using interface_test::scene_passes_t;

// Checks actor-bound commands by pushing them to the interface's drivers and reading the actor,
// the registry or the node's finished state. Commands that nothing holds run inside the push, so
// many checks need no scene pass; waits and fades move on only when `scene_` runs one. The fixture
// writes a one-record actor table and a 10 by 10 grid, and `Actor` creates units on it through a
// real add command. Tokens are plain shared pointers owned by the test: releasing one is what ends
// a wait, a hide or a show.
constexpr double kFrame = 1.0 / 60;

// A node busy with one unit until the test finishes it.
class busy_node_t final : public driver::node_t, public Interface::has_actor_t {
public:
    // The unit id is what the push_after functions match on. `finish` opens the node's own `done`
    // to the test, so the moment it stops being busy is chosen by hand.
    explicit busy_node_t(std::uint32_t unit) : has_actor_t(unit) {}
    void finish() { done(); }
};

class ActorCommandTest : public interface_testing::ActorTableTest {
protected:
    void SetUp() override {
        ActorTableTest::SetUp();
        WriteActors("record\nid 1\nkind_letter 83\nnumber 7\nscale 1\n");
        vessik::stratum::set_grid(10, 10);
    }
    // The interface goes before the core because it was given a raw pointer to it. The global
    // scene core and grid are reset next, so that no state reaches the following test, and the
    // base fixture comes last.
    void TearDown() override {
        ui_.reset();
        core_.reset();
        vessik::core::reset_scene_core_for_testing();
        vessik::stratum::reset_grid_for_testing();
        ActorTableTest::TearDown();
    }
    // Adds the unit through the setup role and looks it up right after the push, which works
    // because the add has run by then. A second call for the same unit replaces its actor. The
    // result is null if no actor was made, so callers assert on it first.
    std::shared_ptr<Interface::actor_t> Actor(std::uint32_t unit, vessik::stratum::point_t cell) {
        auto init = std::make_shared<Interface::unit_actor_init_t>();
        init->unit = unit;
        init->record_id = 1;
        init->cell = cell;
        Interface::command_t add = Interface::actor_command(command_kind_t::add_actor, unit);
        add.data = init;
        ui_->push(role_t::setup, std::move(add));
        return ui_->implement().actors().find_actor(unit);
    }
    // A moment command of `unit` that counts its runs in `runs`.
    driver::node_ptr Counting(std::uint32_t unit, int& runs) {
        // The counter is captured by reference and must outlive the node. The node is bound to the
        // unit's id, not to an actor, so the unit can be erased while the node waits.
        return ui_->actor_callback(unit, [&runs](Interface::actor_t&) { ++runs; });
    }
    // Multiplies the factors whose owners are still alive; expired ones are skipped, and a figure
    // without a factor list counts as fully opaque, 1.0.
    double Factor(const Interface::actor_t& actor) {
        double product = 1.0;
        if (const auto& factors = actor.figure()->raw->opacity_factors)
            for (const auto& value : factors->values)
                if (const auto live = value.lock()) product *= *live;
        return product;
    }

    // Declared before the interface, which keeps the address of its advancers: members are
    // destroyed in reverse order, so the scene is still there while the interface goes.
    scene_passes_t scene_;
    std::shared_ptr<vessik::core::core_t> core_ = vessik::pre_shared::make<vessik::core::core_t>();
    std::unique_ptr<Interface::interface_t> ui_ = std::make_unique<Interface::interface_t>(
        Interface::services_t{.advancers = &scene_.advancers, .core = core_.get()});
};

TEST_F(ActorCommandTest, ACommandWhoseActorWasErasedFinishesAndItsChainGoesOnInThePass) {
    ASSERT_NE(Actor(5, {1, 1}), nullptr);
    int runs = 0;
    auto hold = std::make_shared<int>(0);
    auto wait = ui_->driver_a().push(ui_->wait_watch(hold));
    auto command = wait->push(Counting(5, runs));
    int after = 0;
    command->push(ui_->callback([&after] { ++after; }));
    // The erase goes through the other driver, so it does not queue behind the wait in driver A.
    // When the token is released and the command's turn comes, unit 5 is already gone.
    ui_->driver_b().push(ui_->erase_actor(5));
    hold.reset();
    scene_.pass(kFrame);
    EXPECT_EQ(runs, 0) << "no actor: the payload is not called";
    EXPECT_TRUE(command->finished());
    EXPECT_EQ(after, 1) << "the chain went on in the same pass";
}

TEST_F(ActorCommandTest, ChainingWaitsForBusyNodesOfTheSameUnitsOnly) {
    const auto busy = std::make_shared<busy_node_t>(5);
    ui_->driver_a().push(busy);
    struct case_t {
        const char* name;
        std::function<driver::node_ptr(driver::node_ptr)> push;
        bool waits;
    };
    const case_t cases[] = {
        {"another unit", [&](auto n) { return ui_->push_after_actor(n, 6); }, false},
        {"the busy unit", [&](auto n) { return ui_->push_after_actor(n, 5); }, true},
        {"a pair with it", [&](auto n) { return ui_->push_after_pair(n, 6, 5); }, true},
        {"a list with it",
         [&](auto n) {
             return ui_->push_after_actors(n, {7, 5});
         },
         true},
        {"a list without it",
         [&](auto n) {
             return ui_->push_after_actors(n, {6, 7});
         },
         false},
    };
    std::vector<std::pair<const char*, driver::node_ptr>> pushed;
    for (const case_t& c : cases) {
        pushed.emplace_back(c.name, c.push(ui_->callback([] {})));
        // An empty callback finishes in its push unless it was chained, so the finished state
        // right after the push tells whether the helper found the busy node.
        EXPECT_EQ(pushed.back().second->finished(), !c.waits) << c.name;
    }
    busy->finish();
    scene_.pass(kFrame);
    for (const auto& [name, node] : pushed) EXPECT_TRUE(node->finished()) << name;

    // A finished node attracts nothing, even of the same unit.
    EXPECT_TRUE(ui_->push_after_actor(ui_->callback([] {}), 5)->finished());
}

TEST_F(ActorCommandTest, APairWithAZeroIdIsTheSingleUnitAndAnOddWaitHoldsEveryUnit) {
    const auto busy_zero = std::make_shared<busy_node_t>(0);
    ui_->driver_a().push(busy_zero);
    // A pair treats 0 as no second unit, so the node busy with unit 0 does not hold it. The vector
    // form below takes its ids as they are, and there the same busy node does.
    EXPECT_TRUE(ui_->push_after_pair(ui_->callback([] {}), 5, 0)->finished())
        << "0 is not in the pair's list";
    EXPECT_FALSE(ui_->push_after_actors(ui_->callback([] {}), {5, 0})->finished())
        << "a vector keeps its zero ids";
    // Unit 0 is released first, so that the next part is held by the odd wait alone.
    busy_zero->finish();

    auto token = std::make_shared<int>(0);
    ui_->driver_a().push(ui_->odd(token));
    const auto held = ui_->push_after_actor(ui_->callback([] {}), 9);
    EXPECT_FALSE(held->finished()) << "a pending odd wait holds any actor's command";
    token.reset();
    scene_.pass(kFrame);
    scene_.pass(kFrame);
    EXPECT_TRUE(held->finished());
}

TEST_F(ActorCommandTest, DeathFadesOverHalfASecondOfSceneTimeThenErases) {
    const auto actor = Actor(5, {1, 1});
    ASSERT_NE(actor, nullptr);
    const auto dead = ui_->driver_a().push(ui_->dead(5, false));
    scene_.pass(0.1);
    EXPECT_NEAR(Factor(*actor), 0.8, 1e-9);
    scene_.pass_with(scene_passes_t::paused(0.1));
    EXPECT_NEAR(Factor(*actor), 0.8, 1e-9) << "paused: the factor holds";
    scene_.pass(0.3);
    EXPECT_FALSE(dead->finished()) << "0.4 s in";
    EXPECT_NE(ui_->implement().actors().find_actor(5), nullptr);
    // The extra 0.0001 s takes the sum of 0.1, 0.3 and 0.1001 clearly past the half second, so the
    // result does not hang on how the steps round. The paused 0.1 s is not part of the sum.
    scene_.pass(0.1001);
    EXPECT_TRUE(dead->finished()) << "0.5 s in";
    EXPECT_EQ(ui_->implement().actors().find_actor(5), nullptr);

    // Frozen: the first advance erases; no actor: it finishes at its start.
    ASSERT_NE(Actor(6, {2, 2}), nullptr);
    const auto frozen = ui_->driver_a().push(ui_->dead(6, true));
    scene_.pass(kFrame);
    EXPECT_TRUE(frozen->finished());
    EXPECT_EQ(ui_->implement().actors().find_actor(6), nullptr);
    EXPECT_TRUE(ui_->driver_a().push(ui_->dead(7, false))->finished());
}

// The lookup cache answers two recent units; an erase clears every entry of
// its unit, whether the map still had an actor for it or not.
TEST_F(ActorCommandTest, AnEraseClearsEveryCacheEntryOfItsUnitAndSparesTheOthers) {
    Interface::actor_registry_t& actors = ui_->implement().actors();
    const auto older = Actor(5, {1, 1});
    // Both cache entries now belong to unit 5, the older one to an actor already replaced. If the
    // erase cleared only one of them, the other could still answer the lookup with a dead actor.
    const auto newer = Actor(5, {2, 2});  // replaces it; both are cached
    ASSERT_NE(older, nullptr);
    ASSERT_NE(newer, older);
    ui_->driver_a().push(ui_->erase_actor(7));  // no actor
    const auto searches = actors.map_searches();
    EXPECT_EQ(actors.find_actor(5), newer);
    EXPECT_EQ(actors.map_searches(), searches) << "still answered from the cache";

    ui_->driver_a().push(ui_->erase_actor(5));
    EXPECT_EQ(actors.find_actor(5), nullptr) << "neither entry answers for the erased unit";
    // The count rises by exactly one over the erase and the lookup together, which shows that the
    // lookup went past the cache to the map.
    EXPECT_EQ(actors.map_searches(), searches + 1);
    ui_->driver_a().push(ui_->erase_actor(5));  // the map has none now
    EXPECT_EQ(actors.find_actor(5), nullptr);
}

TEST_F(ActorCommandTest, PlacementsRoundHalfToEvenAndANaNMovesNothing) {
    const auto actor = Actor(5, {1, 1});
    ASSERT_NE(actor, nullptr);
    ui_->driver_a().push(ui_->place_actor_between(5, 2.5f, 3.5f, 4.0f));
    // 2.5 goes down to 2 and 3.5 up to 4, the even neighbour each time; rounding halves up would
    // give 3 for the first. Only the cell is rounded: the base position keeps the fractional
    // point.
    EXPECT_EQ(actor->cell(), (vessik::stratum::point_t{2, 4}));
    const gpu::Vector3 between = vessik::stratum::grid_point_to_world({2.5f, 3.5f});
    EXPECT_EQ(actor->base_position().x, between.x);
    EXPECT_EQ(actor->base_position().y, 4.0f);
    EXPECT_EQ(actor->base_position().z, between.z);

    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Neither a NaN coordinate nor the none point names a cell. The valid placement before them
    // gives the actor values that a wrong move would visibly change.
    ui_->driver_a().push(ui_->place_actor_between(5, nan, 1.0f, 0.0f));
    ui_->driver_a().push(ui_->place_actor(5, vessik::stratum::kNonePoint));
    EXPECT_EQ(actor->cell(), (vessik::stratum::point_t{2, 4})) << "nothing moved";
    EXPECT_EQ(actor->base_position().x, between.x);

    ui_->driver_a().push(ui_->place_actor(5, {6, 7}));
    EXPECT_EQ(actor->cell(), (vessik::stratum::point_t{6, 7}));
    EXPECT_EQ(actor->base_position().y, 4.0f) << "at its height";
    EXPECT_EQ(actor->base_position().x, vessik::stratum::grid_cell_to_world({6, 7}).x);
}

TEST_F(ActorCommandTest, OrientTurnsByDirectionAndKeepsTheFacingOutsideTheEight) {
    const auto actor = Actor(5, {1, 1});
    ASSERT_NE(actor, nullptr);
    ui_->driver_a().push(ui_->orient_actor(5, 2, false, true));
    EXPECT_FLOAT_EQ(actor->yaw(), static_cast<float>(M_PI / 2));
    // The values just outside 0..7 on either side. The yaw is a quarter turn from the push before,
    // so falling back to a yaw of zero would be noticed too.
    for (const std::int32_t direction : {8, -1}) {
        ui_->driver_a().push(ui_->orient_actor(5, direction, false, true));
        EXPECT_FLOAT_EQ(actor->yaw(), static_cast<float>(M_PI / 2)) << direction;
    }
}

TEST_F(ActorCommandTest, AHideHoldsWhileItsTokenLivesAndAnExpiredTokenChangesNothing) {
    const auto actor = Actor(5, {1, 1});
    ASSERT_NE(actor, nullptr);
    auto gone = std::make_shared<int>(0);
    const std::weak_ptr<const void> expired = gone;
    gone.reset();
    ui_->driver_a().push(ui_->make_hides_command(5, {.watched = expired, .mode = true}));
    EXPECT_EQ(actor->fader(), nullptr) << "an expired token asks nothing";
    EXPECT_FALSE(ui_->is_actor_hidden(5));

    // From here on the hidden state is read straight after each token is released, with no pass in
    // between, so a request must stop counting as soon as its token is gone.
    auto token = std::make_shared<int>(0);
    ui_->driver_a().push(
        ui_->make_hides_command(5, {.watched = token, .mode = true, .alpha = 0.0}));
    EXPECT_TRUE(ui_->is_actor_hidden(5));
    EXPECT_EQ(actor->fader()->alpha(), 0.0) << "an immediate hide applies in the push";
    auto shown = std::make_shared<int>(0);
    ui_->driver_a().push(ui_->show_actors(5, shown, true, true, -2));
    EXPECT_FALSE(ui_->is_actor_hidden(5)) << "the show of lower priority is in front";
    // Releasing the show uncovers the hide, which is still in place because its own token lives.
    shown.reset();
    EXPECT_TRUE(ui_->is_actor_hidden(5));
    token.reset();
    EXPECT_FALSE(ui_->is_actor_hidden(5));
    EXPECT_FALSE(ui_->is_actor_hidden(9)) << "no actor";
}

TEST_F(ActorCommandTest, AnAttachmentLivesAsLongAsItsActor) {
    auto actor = Actor(5, {1, 1});
    ASSERT_NE(actor, nullptr);
    auto object = std::make_shared<int>(1);
    const std::weak_ptr<int> watched = object;
    // The object is moved in, so the test keeps only a weak pointer and `watched` reports when the
    // actor lets go.
    ui_->attach_to_actor(5, std::move(object));
    ui_->attach_to_actor(5, nullptr);
    EXPECT_EQ(actor->attached_count(), 1u) << "pushed and run at once; an empty one is not kept";
    // The erase removes the actor from the registry, but the local pointer keeps it alive; the
    // attachment must go with the object, not with the registry entry.
    ui_->driver_a().push(ui_->erase_actor(5));
    EXPECT_FALSE(watched.expired()) << "the actor still lives here";
    actor.reset();
    EXPECT_TRUE(watched.expired());
}

}  // namespace
