// Actors: the figure each record loads, where a unit of any size is drawn,
// its facing, the fade above the floor, the alpha swap, and the informers
// that answer for a unit after its actor is gone.
#include "interface/actors/actor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "core/random_engine.h"
#include "dungeon/grid.h"
#include "dungeon/layout.h"
#include "dungeon/layout_holder.h"
#include "figure/figure.h"
#include "figure/holder.h"
#include "graphics/sprites/scene_3d_layer.h"
#include "interface/actors/actor_registry.h"
#include "interface/actors/actor_table.h"
#include "interface/actors/load_accelerator.h"
#include "interface/tests/actors/actor_table_fixture.h"

namespace {

namespace Interface = vessik::Interface;
namespace stratum = vessik::stratum;

// Fixture over a three-record actor table that the base class writes and loads. Each test builds
// its own registry, feeds it inits made by Init, and reads the result from the actor, from its
// figure, or from the informer left once the actor is destroyed. Actors are shared: the registry
// holds one reference and a test may hold another, so several tests must both erase the unit and
// drop their pointer before the actor really dies. Tests that need other records write a new table
// and then unload the old one, in that order, before the first lookup.
class ActorTest : public interface_testing::ActorTableTest {
protected:
    void SetUp() override {
        ActorTableTest::SetUp();
        // 1: a plain sprite; 2: a record without width and height; 3: the
        // item picture.
        WriteActors(
            "record\nid 1\nkind_letter 83\nnumber 7\nscale 1\nwidth 2\nheight 3\n"
            "record\nid 2\nkind_letter 83\nnumber 8\nscale 1\nwidth nan\nheight nan\n"
            "record\nid 3\nkind_letter 83\nnumber -1\nscale 1\n");
    }
    // Sets just the unit, the record and the cell; size, direction, alpha and the rest keep the
    // defaults of the type. A test changes those on the returned object before it passes it to
    // add_actor. Each call makes a new object, so such a change never reaches another unit.
    static std::shared_ptr<Interface::unit_actor_init_t> Init(std::uint32_t unit,
                                                              std::int32_t record_id,
                                                              std::int32_t x, std::int32_t y) {
        auto init = std::make_shared<Interface::unit_actor_init_t>();
        init->unit = unit;
        init->record_id = record_id;
        init->cell = {x, y};
        return init;
    }
};

// Compares exactly, without a tolerance, so it suits positions that are copied or reached by the
// same arithmetic. The checks are not fatal: one call can report all three coordinates.
void ExpectAt(const gpu::Vector3& got, const gpu::Vector3& want) {
    EXPECT_EQ(got.x, want.x);
    EXPECT_EQ(got.y, want.y);
    EXPECT_EQ(got.z, want.z);
}

// The number picks the resource: -1 gives the item picture, and other numbers are padded to three
// digits, so 7 becomes CH007 and 123 stays CH123. The letters S and A lead to the same resource
// for number 7.
TEST_F(ActorTest, EachRecordLoadsItsSprite) {
    const struct {
        std::int32_t letter, number;
        const char* resource;
    } cases[] = {{'S', -1, "BATTLE\\ITEM"},
                 {'S', 7, "UNIT\\CH007"},
                 {'A', 7, "UNIT\\CH007"},
                 {'S', 123, "UNIT\\CH123"}};
    std::string records;
    // Ids run from 10 to 13, so that id 10 + k leads back to cases[k] in the second loop. The
    // letter is written as its character code, 83 for S and 65 for A.
    for (std::size_t k = 0; k < std::size(cases); ++k)
        records += "record\nid " + std::to_string(10 + k) + "\nkind_letter " +
                   std::to_string(cases[k].letter) + "\nnumber " + std::to_string(cases[k].number) +
                   "\n";
    WriteActors(records);
    // Drops a table that is already loaded, so that find_actorinf reads the records just written
    // and not those of SetUp.
    Interface::unload_actor_table();
    for (std::size_t k = 0; k < std::size(cases); ++k) {
        const Interface::actorinf_t record =
            Interface::find_actorinf(static_cast<std::int32_t>(10 + k));
        ASSERT_TRUE(record) << k;
        EXPECT_EQ(Interface::sprite_resource(record), cases[k].resource) << k;
    }
}

// With size 3 the drawn position lies 5 world units along x and -5 along z from the cell's own
// point, while base_position stays on that point. Code that needs the cell must therefore use
// base_position, and code that needs the picture must use position.
TEST_F(ActorTest, AUnitOfSizeThreeIsDrawnOverTheMiddleOfItsSquare) {
    Interface::actor_registry_t actors;
    auto init = Init(5, 1, 4, 6);
    init->size = 3;
    const auto actor = actors.add_actor(init);
    ASSERT_NE(actor, nullptr);
    const gpu::Vector3 cell = stratum::grid_cell_to_world({4, 6});
    ExpectAt(actor->base_position(), cell);
    ExpectAt(actor->position(), {cell.x + 5.0f, cell.y, cell.z - 5.0f});
    ASSERT_NE(actor->figure(), nullptr);
    // The figure stands at the shifted position, not at the base position.
    ExpectAt(actor->figure()->raw->base, actor->position());
}

TEST_F(ActorTest, TheRecordGivesTheFigureItsShadowAndOverlayMotion) {
    // 4: a shadow of size 2 and the overlay motion "GLOW"; 5: neither.
    WriteActors(
        "record\nid 4\nkind_letter 83\nnumber 7\nscale 1\nshadow 2\n"
        "overlay_motion[0] 71\noverlay_motion[1] 76\noverlay_motion[2] 79\n"
        "overlay_motion[3] 87\n"
        "record\nid 5\nkind_letter 83\nnumber 7\nscale 1\nshadow 0\n");
    Interface::unload_actor_table();
    vessik::core::scene_3d_t scene;
    // Declared outside the block, and weak, so that it can tell after the block whether the
    // request died with the actor. The scene is outside too, because the registry is given a
    // pointer to it and must not outlive it.
    std::weak_ptr<vessik::puppet::passive_t> overlay;
    {
        Interface::actor_registry_t actors(&scene);
        const auto shaded = actors.add_actor(Init(1, 4, 2, 2));
        const auto plain = actors.add_actor(Init(2, 5, 3, 2));
        ASSERT_NE(shaded, nullptr);
        ASSERT_NE(plain, nullptr);
        ASSERT_NE(shaded->figure(), nullptr);
        ASSERT_NE(plain->figure(), nullptr);
        EXPECT_NE(shaded->figure()->raw->shadow, nullptr);
        EXPECT_EQ(plain->figure()->raw->shadow, nullptr);
        // The figure lists its motion requests as weak pointers, so each has to be locked and
        // expired ones passed over.
        for (const auto& request : shaded->figure()->raw->passives)
            if (const auto live = request.lock(); live && live->name == "GLOW") overlay = live;
        ASSERT_FALSE(overlay.expired()) << "the overlay motion is requested";
        // The cast turns the bit pattern into the signed value -2147450881, which is what the
        // signed priority field holds.
        EXPECT_EQ(overlay.lock()->priority, static_cast<std::int32_t>(0x80007fffu));
        EXPECT_TRUE(overlay.lock()->random_start) << "the request flag";
        // Looks for the overlay's priority and not for an empty list, since a figure may have
        // other motion requests of its own.
        for (const auto& request : plain->figure()->raw->passives) {
            if (const auto live = request.lock()) {
                EXPECT_NE(live->priority, static_cast<std::int32_t>(0x80007fffu)) << live->name;
            }
        }
    }
    EXPECT_TRUE(overlay.expired()) << "the request lasts as long as the actor";
}

// Follows the figure's pointers unchecked, so callers first assert that the actor has a figure.
float FigureYaw(const Interface::actor_t& actor) {
    return actor.figure()->raw->holder->yaw;
}

// A direction from 0 to 7 counts eighths of a turn: 2 gives 90 degrees and 7 gives 315. Values
// outside that range, here 8, 9 and -1, add nothing and leave the figure at its yaw offset. The
// offset is 0 for record 1, while record 6 gets one that is checked only by its range and step.
TEST_F(ActorTest, DirectionsBelowEightTurnTheFigureAndOthersKeepItsFacing) {
    // 6: a record of fixed facing.
    WriteActors(
        "record\nid 1\nkind_letter 83\nnumber 7\nscale 1\n"
        "record\nid 6\nkind_letter 83\nnumber 7\nscale 1\nflags 8\n");
    Interface::unload_actor_table();
    Interface::actor_registry_t actors;
    constexpr float kPi = std::numbers::pi_v<float>;
    const struct {
        std::int32_t record, direction;
        float yaw;  // before the yaw offset; NaN: as the figure was made
    } cases[] = {{1, 0, 0.0f}, {1, 2, kPi / 2}, {1, 7, 7 * kPi / 4}, {1, 8, NAN},
                 {1, -1, NAN}, {6, 2, kPi / 2}, {6, 9, NAN}};
    // Starts at 1 because unit 0 gets no actor, and rises with each case because adding the same
    // unit again would replace the earlier actor.
    std::uint32_t unit = 1;
    for (const auto& c : cases) {
        auto init = Init(unit++, c.record, 1, 1);
        init->direction = c.direction;
        const auto actor = actors.add_actor(init);
        ASSERT_NE(actor, nullptr);
        ASSERT_NE(actor->figure(), nullptr);
        const float offset = actor->yaw_offset();
        if (c.record == 6) {
            // 210 to 330 degrees in steps of 10.
            const float degrees = offset * 180.0f / kPi;
            EXPECT_GE(degrees, 209.99f) << c.direction;
            EXPECT_LE(degrees, 330.01f) << c.direction;
            // A multiple of ten degrees divided by 10 is a whole number, so its distance from the
            // rounded value must be almost nothing. The margin of 0.001 there equals 0.01 degrees,
            // the same slack as in the two range checks.
            EXPECT_NEAR(degrees / 10.0f, std::round(degrees / 10.0f), 1e-3f) << c.direction;
        } else {
            EXPECT_EQ(offset, 0.0f);
        }
        // The direction is added to the offset without wrapping to one turn: an offset of 330
        // degrees with direction 2 is expected as 420, not 60.
        const float want = std::isnan(c.yaw) ? offset : offset + c.yaw;
        EXPECT_FLOAT_EQ(FigureYaw(*actor), want) << c.record << " " << c.direction;
        EXPECT_EQ(actor->yaw(), FigureYaw(*actor)) << "the actor faces as its figure";
    }
}

// The level is the maximum of the record's base height, 2, and the requests still alive. A request
// of 1 changes nothing, one of 3.5 lifts the level to 3.5, and once that one is gone the level is
// 2 again.
TEST_F(ActorTest, TheGroundLevelIsTheHighestOfTheBaseHeightAndTheLevelRequests) {
    WriteActors("record\nid 4\nkind_letter 83\nnumber 7\nscale 1\nbase_height 2\n");
    Interface::unload_actor_table();
    Interface::actor_registry_t actors;
    auto actor = actors.add_actor(Init(1, 4, 2, 2));
    ASSERT_NE(actor, nullptr);
    EXPECT_EQ(actor->ground_level(), 2.0f);
    EXPECT_EQ(actor->figure()->raw->place_extra, 0.01f);
    vessik::puppet::implement_t& figure = *actor->figure()->raw;
    auto low = std::make_shared<float>(1.0f);
    auto high = std::make_shared<float>(3.5f);
    figure.push_level(low);
    EXPECT_EQ(actor->ground_level(), 2.0f);
    figure.push_level(high);
    EXPECT_EQ(actor->ground_level(), 3.5f);
    // The test holds the only owning pointer, so the reset ends the request. This works only while
    // the figure keeps its requests weakly; an owning list would leave the level at 3.5.
    high.reset();
    figure.recompute_level();
    EXPECT_EQ(actor->ground_level(), 2.0f);

    // The residuum keeps the level the figure stood at last.
    *low = 2.5f;
    figure.recompute_level();
    // Both steps are needed: erasing removes the unit from the registry, but the actor lives until
    // the test's own pointer goes, and only then does the residuum answer. The reference to the
    // figure must not be used after this.
    actors.erase_actor(1);
    actor.reset();
    EXPECT_EQ(actors.informer(1)->ground_level(), 2.5f);
}

// Flag value 4 in the record makes the actor float. The height follows the total time of all
// passes: after π/2 it is 1.1, after π it is 2.1, and after 2π it is back at its lowest, 0.1.
TEST_F(ActorTest, AFloatingActorBobsAboveItsPlace) {
    WriteActors("record\nid 4\nkind_letter 83\nnumber 7\nscale 1\nflags 4\n");
    Interface::unload_actor_table();
    // Declared before the registry, which is given its address, so that it is destroyed after it.
    vessik::advancer::container_t advancers;
    Interface::actor_registry_t actors(nullptr, &advancers);
    const auto actor = actors.add_actor(Init(1, 4, 2, 2));
    ASSERT_NE(actor, nullptr);
    EXPECT_TRUE(actor->floating());
    const float ground = actor->base_position().y;
    vessik::advance_info_t pass;
    const struct {
        double dt;
        float height;  // above the place: 1.1 - cos(t)
    } steps[] = {
        {std::numbers::pi / 2, 1.1f}, {std::numbers::pi / 2, 2.1f}, {std::numbers::pi, 0.1f}};
    for (const auto& step : steps) {
        pass.dt = step.dt;
        advancers.call_each(pass);
        EXPECT_NEAR(actor->position().y - ground, step.height, 1e-5f) << step.dt;
        EXPECT_EQ(actor->figure()->raw->base.y, actor->position().y);
    }
    // One more second of bobbing would put the actor at 1.1 - cos(1), about 0.56, so a height
    // still at 0.1 shows that the motion has stopped.
    actor->set_floating(false);
    pass.dt = 1.0;
    advancers.call_each(pass);
    EXPECT_NEAR(actor->position().y - ground, 0.1f, 1e-5f) << "it stops where it is";
}

TEST_F(ActorTest, StandingHighFadesTheFigureOut) {
    Interface::actor_registry_t actors;
    const auto actor = actors.add_actor(Init(1, 1, 2, 2));
    ASSERT_NE(actor, nullptr);
    const gpu::Vector3 at = actor->base_position();
    EXPECT_EQ(actor->height_fade(), nullptr);
    actor->set_position({at.x, 20.0f, at.z});
    ASSERT_NE(actor->height_fade(), nullptr);
    EXPECT_EQ(*actor->height_fade(), 0.5);
    actor->set_position({at.x, 35.0f, at.z});
    ASSERT_NE(actor->height_fade(), nullptr);
    EXPECT_EQ(*actor->height_fade(), 0.0);
    // Moves sideways as well as down, to check that the figure still follows once the fade is
    // removed.
    actor->set_position({at.x + 5.0f, 5.0f, at.z});
    EXPECT_EQ(actor->height_fade(), nullptr);
    ExpectAt(actor->figure()->raw->base, actor->position());
}

// Calling modify with the same record and scale keeps the figure object and its position and
// touches the alpha alone. An alpha of 1 removes the factor altogether, leaving null and not a
// factor of 1.
TEST_F(ActorTest, ANewAlphaSwapsOnlyTheAlphaFactor) {
    Interface::actor_registry_t actors;
    auto init = Init(1, 1, 2, 2);
    init->alpha = 0.5f;
    const auto actor = actors.add_actor(init);
    ASSERT_NE(actor->alpha_factor(), nullptr);
    EXPECT_EQ(*actor->alpha_factor(), 0.5);
    const auto* figure = actor->figure();
    const gpu::Vector3 at = actor->position();
    actor->modify(1, 1.0f, 0.25f);
    EXPECT_EQ(*actor->alpha_factor(), 0.25);
    actor->modify(1, 1.0f, 1.0f);
    EXPECT_EQ(actor->alpha_factor(), nullptr);
    EXPECT_EQ(actor->figure(), figure);
    ExpectAt(actor->position(), at);
}

// Changing the record builds a new figure, which must take over what the old one had at that
// moment: place, facing, ground level and live motion requests.
TEST_F(ActorTest, AnotherRecordPutsANewFigureInTheOldOnesPlace) {
    Interface::actor_registry_t actors;
    auto init = Init(1, 1, 2, 2);
    init->direction = 2;
    const auto actor = actors.add_actor(init);
    // After the record changes, this pointer serves only for comparing addresses and is not
    // followed. Place and facing are copied beforehand for the same reason.
    const auto* old = actor->figure();
    // The figure holds motion requests weakly, so this pointer must stay alive to the end of the
    // test for there to be a request to carry over.
    auto request = old->raw->add_passive("WAVE", -1, nullptr, 7, true, false);
    auto level = std::make_shared<float>(1.5f);
    old->raw->push_level(level);
    const gpu::Vector3 at = old->raw->base;
    const float facing = old->raw->holder->yaw;

    actor->modify(99, 2.0f, 0.5f);
    EXPECT_EQ(actor->figure(), old) << "no such record: nothing changes";
    actor->modify(2, 2.0f, 0.5f);
    const auto* next = actor->figure();
    ASSERT_NE(next, old);
    EXPECT_EQ(actor->record().id(), 2);
    EXPECT_EQ(actor->current_scale(), 2.0f);
    ExpectAt(next->raw->base, at);
    EXPECT_EQ(next->raw->holder->yaw, facing);
    EXPECT_EQ(next->raw->ground_level(), 1.5f) << "the old figure's level as its base";
    EXPECT_EQ(*actor->alpha_factor(), 0.5);
    EXPECT_EQ(actor->width(), 5.0f) << "record 2 has no width";
    bool carried = false;
    for (const auto& passive : next->raw->passives)
        if (const auto live = passive.lock()) carried |= live->name == "WAVE";
    EXPECT_TRUE(carried) << "the live motion request goes on";
}

// A missing init, unit 0 and an unknown record each give null and leave the count of added actors
// at 0.
TEST_F(ActorTest, InitsThatMakeNoActor) {
    Interface::actor_registry_t actors;
    EXPECT_EQ(actors.add_actor(nullptr), nullptr);
    EXPECT_EQ(actors.add_actor(Init(0, 1, 1, 1)), nullptr) << "unit 0";
    EXPECT_EQ(actors.add_actor(Init(1, 99, 1, 1)), nullptr) << "no such record";
    EXPECT_EQ(actors.actors_added(), 0u);
}

// The registry remembers the last two actors used, and map_searches counts the lookups that this
// memory could not answer. Twenty lookups that alternate between units 3 and 2 therefore add
// nothing to the count.
TEST_F(ActorTest, TwoAlternatingUnitsAreFoundWithoutSearchingTheMap) {
    Interface::actor_registry_t actors;
    for (std::uint32_t unit : {1u, 2u, 3u}) actors.add_actor(Init(unit, 1, unit, 1));
    // The cache now holds 3 and 2; a lookup of 1 searches and evicts 2.
    const std::uint64_t before = actors.map_searches();
    for (int k = 0; k < 10; ++k) {
        EXPECT_EQ(actors.find_actor(3)->unit(), 3u);
        EXPECT_EQ(actors.find_actor(2)->unit(), 2u);
    }
    EXPECT_EQ(actors.map_searches(), before);
    // The loop ended with unit 2, so unit 1 takes the place of unit 3. The next lookup of 2 is
    // then free, and the lookup of 3 costs the second search.
    EXPECT_EQ(actors.find_actor(1)->unit(), 1u);
    EXPECT_EQ(actors.map_searches(), before + 1);
    actors.find_actor(2);  // the more recent of 3 and 2 stays
    EXPECT_EQ(actors.map_searches(), before + 1);
    actors.find_actor(3);
    EXPECT_EQ(actors.map_searches(), before + 2);
    EXPECT_EQ(actors.find_actor(0), nullptr);
    EXPECT_EQ(actors.find_actor(4), nullptr);
}

// The first actor is kept only as a weak pointer, which leaves the registry as its sole owner, so
// adding the same unit again destroys it. The count reaches 2 because it counts additions, not
// units present.
TEST_F(ActorTest, AReplacedActorDiesAndItsReplacementIsFound) {
    Interface::actor_registry_t actors;
    std::weak_ptr<Interface::actor_t> old = actors.add_actor(Init(1, 1, 1, 1));
    const auto replacement = actors.add_actor(Init(1, 1, 3, 3));
    EXPECT_TRUE(old.expired());
    EXPECT_EQ(actors.find_actor(1), replacement);
    EXPECT_EQ(actors.actors_added(), 2u);
}

// A unit passes through three states: a live actor answers, then nobody while an erased actor is
// still held, then the residuum once the last holder lets go. A later actor of the same unit takes
// precedence while it is registered, but its own end does not replace the first residuum.
TEST_F(ActorTest, AfterItsActorGoesAUnitIsAnsweredByItsFirstResiduum) {
    Interface::actor_registry_t actors;
    auto held = actors.add_actor(Init(1, 2, 2, 3));  // a command still holds it
    const gpu::Vector3 first = held->position();
    actors.erase_actor(1);
    EXPECT_EQ(actors.find_actor(1), nullptr);
    EXPECT_EQ(actors.informer(1), nullptr) << "erased, and no residuum while it lives";
    held.reset();
    const Interface::action_informer_t* residuum = actors.informer(1);
    ASSERT_NE(residuum, nullptr);
    ExpectAt(residuum->position(), first);
    EXPECT_EQ(residuum->width(), 5.0f) << "NaN width";
    EXPECT_EQ(residuum->height(), 1.0f) << "NaN height";
    // actor_position answers from live actors only and gives a default vector here, although the
    // residuum does know a position.
    ExpectAt(actors.actor_position(1), {});

    // The unit returns elsewhere: its live actor answers, then the first
    // residuum again.
    auto again = actors.add_actor(Init(1, 2, 6, 6));
    EXPECT_EQ(actors.informer(1), again.get());
    EXPECT_EQ(again->width(), 5.0f);
    EXPECT_NE(again->position().x, first.x);
    actors.erase_actor(1);
    again.reset();
    ExpectAt(actors.informer(1)->position(), first);
    EXPECT_EQ(actors.informer(0), nullptr);
}

// Record data must stay readable from an actor and from a residuum after the table is unloaded.
// Neither may depend on the table that find_actorinf would load next.
TEST_F(ActorTest, ActorsAndResiduaReadTheirRecordsPastAGameDataReset) {
    Interface::actor_registry_t actors;
    auto live = actors.add_actor(Init(1, 1, 2, 2));
    auto gone = actors.add_actor(Init(2, 1, 3, 2));
    ASSERT_NE(live, nullptr);
    ASSERT_NE(gone, nullptr);
    actors.erase_actor(2);
    gone.reset();
    // A new game unloads the tables while the battle's actors live on.
    Interface::unload_actor_table();
    const Interface::action_informer_t* residuum = actors.informer(2);
    ASSERT_NE(residuum, nullptr);
    EXPECT_EQ(live->record().id(), 1);
    EXPECT_EQ(live->record().number(), 7);
    EXPECT_EQ(residuum->record().id(), 1);
    EXPECT_EQ(residuum->record().width(), 2.0f);
    // A fresh copy of the table is loaded for the next actor.
    EXPECT_NE(actors.add_actor(Init(3, 2, 4, 2)), nullptr);
}

// Building a floor makes it the current grid and draws from the global
// engine: both are put back when the test ends.
struct FloorStateGuard {
    // Copied when the guard is constructed, so the guard has to come before anything that draws
    // random numbers.
    vessik::core::xorshift128_t engine = vessik::core::global_random_state();
    ~FloorStateGuard() {
        stratum::reset_grid_for_testing();
        vessik::core::global_random_state() = engine;
    }
};

TEST_F(ActorTest, AnActorKnowsTheRoomOfItsCell) {
    // Comes first so that it is destroyed last: the grid and the engine are put back only after
    // the registry and the floor are gone.
    const FloorStateGuard guard;
    stratum::floor_seed_t seed{1u, 2u, 3u, 4u};
    stratum::layout_holder_t floor;
    std::int32_t width = 5, height = 5;  // room cells (2..6, 2..6)
    ASSERT_TRUE(floor.create(&seed, nullptr, nullptr, stratum::fixed_room_builder{width, height}));
    Interface::actor_registry_t actors(nullptr, nullptr, &floor);
    // Cell (3, 4) lies in the only room, which has index 0, and cell (0, 0) lies in none, which
    // gives -1. The room ends at 2 + 5 - 1 = 6, so the later move to (6, 6) tests its last cell
    // and shows that set_cell looks the room up again.
    const auto inside = actors.add_actor(Init(1, 1, 3, 4));
    const auto outside = actors.add_actor(Init(2, 1, 0, 0));
    ASSERT_NE(inside, nullptr);
    ASSERT_NE(outside, nullptr);
    EXPECT_EQ(inside->room(), 0);
    EXPECT_EQ(outside->room(), -1);
    outside->set_cell({6, 6});
    EXPECT_EQ(outside->room(), 0);
    EXPECT_EQ(outside->cell().x, 6);

    // Without a floor the same cell (3, 4) that was in room 0 gives -1.
    Interface::actor_registry_t no_floor;
    EXPECT_EQ(no_floor.add_actor(Init(1, 1, 3, 4))->room(), -1);
}

// Both calls must hand out the same object, and load_accelerator must not own it, or it would
// survive the clearing of the owners.
TEST(LoadAcceleratorTest, OwnersShareOneAcceleratorUntilTheLastLetsGo) {
    std::vector<std::shared_ptr<void>> owners;
    Interface::keep_load_accelerator(owners);
    Interface::keep_load_accelerator(owners);
    ASSERT_EQ(owners.size(), 2u);
    EXPECT_EQ(owners[0], owners[1]);
    EXPECT_EQ(vessik::puppet::load_accelerator(), owners[0]);

    // Marks the old object, so that a later one that is not busy proves to be new storage. The
    // owners are void pointers, and the cast is valid only because they point to this storage
    // type.
    static_cast<vessik::puppet::load_accelerator_storage_t*>(owners[0].get())->busy = true;
    owners.clear();
    EXPECT_EQ(vessik::puppet::load_accelerator(), nullptr);
    Interface::keep_load_accelerator(owners);
    const auto* fresh = static_cast<vessik::puppet::load_accelerator_storage_t*>(owners[0].get());
    EXPECT_FALSE(fresh->busy);
    EXPECT_EQ(fresh->holder, nullptr);
}

}  // namespace
