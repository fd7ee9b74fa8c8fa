// Thrown, scattered and popped-up objects: which flight commands a throw
// gets and how it lands, how a scattered object flies (its draws pinned for
// seeded engines), lands and sounds, and when pop-up images appear.
#include "battle/acts/action_objects.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>

#include "battle/acts/act_random.h"
#include "battle/tests/acts/timeline_test_support.h"
#include "interface/actions/horizontal_moves.h"
#include "interface/actions/vertical_moves.h"
#include "interface/actions/watched_actions.h"
#include "interface/commands/waits.h"

namespace {

using namespace timeline_test;

// Checks the commands and nodes that build_throw, build_scatter and build_popups push into a test
// interface, first by counting them and then, where timing matters, by running the timeline and
// reading start times. One fixture sets the times and makes records; a fixture derived from it
// also puts the two random engines into known states. Of and Sounds read ui.pushed, which a test
// may clear, while Count keeps its total across such clears. StartOf gives NaN until Run has
// reached the command's start, so it is read after Run.
constexpr std::uint32_t kObject = 0x30000001;

class ActionObjectsTest : public TimelineTest {
protected:
    // The release is not zero, so a start at the release (0.25) can be told from a start at the 0
    // that the tests pass to the builders.
    void SetUp() override {
        times.release = 0.25;
        times.flight = 0.5;
    }
    // The target lies three cells along x from the start, so the throw covers a real distance; a
    // test that needs a throw in place overwrites `to`.
    act::throw_record_t Throw(float arc, std::int32_t landing, double bounce = 1.0) {
        act::throw_record_t record;
        record.object = kObject;
        record.from = {1, 1};
        record.to = {4, 1};
        record.arc = arc;
        record.landing = landing;
        record.bounce = bounce;
        return record;
    }
    // The tests scatter from (2, 2): Entry(2, 2) therefore falls in place, while Entry(5, 2) lies
    // three cells away and flies.
    act::scatter_entry_t Entry(int x, int y, std::int32_t kind = 0) {
        act::scatter_entry_t entry;
        entry.object = kObject;
        entry.cell = {x, y};
        entry.kind = kind;
        return entry;
    }
};

TEST(FlightScale, AnObjectFlyingAlongAnAxisScalesLeastAndAcrossItMost) {
    EXPECT_FLOAT_EQ(act::flight_scale({0, 0}, {3, 0}), 1.125f);
    // The diagonal gives the midpoint of the two axis values: (1.125 + 1.5) / 2 = 1.3125.
    EXPECT_FLOAT_EQ(act::flight_scale({0, 0}, {2, 2}), 1.3125f);
    EXPECT_FLOAT_EQ(act::flight_scale({0, 0}, {0, -3}), 1.5f);
}

TEST_F(ActionObjectsTest, AThrowWithoutAnArcFliesFlatAndFallsWhereItStays) {
    struct case_t {
        float arc;
        std::int32_t landing;
        double bounce;
        std::size_t arcs, falls, landing_sounds, erases;
    };
    const case_t cases[] = {
        {0.01f, 0, 1.0, 0, 1, 0, 0},  // no arc: falls, stays
        {0.01f, 3, 1.0, 0, 1, 1, 1},  // no arc: falls, sounds, vanishes
        {0.01f, 1, 1.0, 0, 0, 0, 1},  // vanishes without a fall
        {2.0f, 0, 1.0, 1, 0, 0, 0},   // an arc ending on the floor
        {2.0f, 0, 0.5, 1, 1, 0, 0},   // an arc cut short: falls the rest
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(testing::Message() << c.arc << " " << c.landing << " " << c.bounce);
        ui.pushed.clear();
        // Clearing ui.pushed does not reset Count, so the tosses of earlier cases are subtracted
        // to leave this case's own.
        const std::size_t tosses = Count<Interface::toss_t>();
        act::build_throw(Throw(c.arc, c.landing, c.bounce), ui, Pair(), times, 0);
        EXPECT_EQ(Count<Interface::toss_t>() - tosses, c.arcs);
        EXPECT_EQ(Of(command_kind_t::subside).size(), c.falls);
        EXPECT_EQ(Sounds("ef093").size(), c.landing_sounds);
        EXPECT_EQ(Of(command_kind_t::erase_actor).size(), c.erases);
    }
    // The total over all the cases: a throw gets one flight whether or not it has an arc, falls or
    // vanishes.
    EXPECT_EQ(Count<Interface::fly_t>(), std::size(cases));
}

TEST_F(ActionObjectsTest, AThrowOntoItsOwnCellIsTossedWithoutAHeightScale) {
    act::throw_record_t still = Throw(2.0f, 0);
    still.to = still.from;
    act::build_throw(still, ui, Pair(), times, 0);
    EXPECT_EQ(Count<Interface::toss_t>(), 1u);
    // Checked before the second throw, since the count adds up: the same arc over three cells then
    // brings the first height scale.
    EXPECT_EQ(Count<Interface::hiscale_t>(), 0u);
    act::build_throw(Throw(2.0f, 0), ui, Pair(), times, 0);
    EXPECT_EQ(Count<Interface::hiscale_t>(), 1u);
}

TEST_F(ActionObjectsTest, TheThrowStartsAtTheReleaseAndLetsItsCarriedObjectGo) {
    act::throw_record_t record = Throw(2.0f, 0);
    auto carried = std::make_shared<int>(0);
    record.carried = carried;
    const std::weak_ptr<int> watch = carried;
    // From here the record owns the object, and once record.carried is reset below, what
    // build_throw pushed holds the last reference. An expired watch thus shows that the steps
    // themselves let go.
    carried.reset();
    act::build_throw(record, ui, Pair(), times, 0);
    record.carried.reset();
    EXPECT_FALSE(watch.expired()) << "held until the throw's first steps ran";
    const auto lifts = Of(command_kind_t::lift_actor);
    ASSERT_EQ(lifts.size(), 1u);
    EXPECT_EQ(lifts[0]->reals, std::vector<double>{3.0});
    Run(0.5);
    EXPECT_NEAR(StartOf(lifts[0]), 0.25, kSlack);
    EXPECT_TRUE(watch.expired());
}

// The act layer's uniform draws and the scatter's own, as the rules give
// them, for engines started from known states.
class ScatterDrawsTest : public ActionObjectsTest {
protected:
    // The engines are reached through references to shared state, so their old states are saved
    // first and restored in TearDown; otherwise later tests would draw from the states set here.
    void SetUp() override {
        ActionObjectsTest::SetUp();
        saved_uniform_ = act::uniform_engine();
        saved_scatter_ = act::scatter_engine();
        act::uniform_engine() = act::xorshift32_seeded(kUniformState);
        act::scatter_engine() = act::xorshift32_seeded(kScatterState);
    }
    void TearDown() override {
        act::uniform_engine() = saved_uniform_;
        act::scatter_engine() = saved_scatter_;
        ActionObjectsTest::TearDown();
    }
    // x ^= x << 13; x ^= x >> 17; x ^= x << 5; the draw is x >> 1.
    static std::uint32_t Draw(std::uint32_t& x) {
        // x is the caller's copy of the engine state and is advanced in place, so successive calls
        // follow the engine draw by draw.
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        return x >> 1;
    }
    static double U(std::uint32_t& x, double lo, double hi) {
        // Two draws form one 62-bit number, the first the low 31 bits and the second the high
        // ones. They are separate statements because their order matters, and operands of one
        // expression have no fixed order. With d1 = 0 and d2 = 2^30 the fraction is 2^61 / 2^62 =
        // 0.5, so the range 0.1 to 0.3 gives 0.2.
        const double d1 = Draw(x);
        const double d2 = Draw(x);
        return lo + (d1 + d2 * 2147483648.0) / 4611686018427387904.0 * (hi - lo);
    }
    static float V(std::uint32_t& x, float lo, float hi) {
        // A single draw over 2^31, in float arithmetic: a draw of 2^30 in the range 1 to 5 gives
        // 3.
        return lo + static_cast<float>(Draw(x)) / 2147483648.0f * (hi - lo);
    }

    // Both states must be nonzero, because the shifts and xors map 0 to 0 and the engine would
    // then draw nothing but zeros.
    static constexpr std::uint32_t kUniformState = 0x2545F491u;
    static constexpr std::uint32_t kScatterState = 0x9E3779B9u;
    act::xorshift32_seeded saved_uniform_{1};
    act::xorshift32_seeded saved_scatter_{1};
};

TEST_F(ScatterDrawsTest, EachFarEntryDrawsItsFlightThenItsArcInEntryOrder) {
    // These copies run on through the whole loop, so one draw too many or too few in an entry also
    // shifts the entries after it.
    std::uint32_t u = kUniformState;
    std::uint32_t v = kScatterState;
    for (const double d : {2.0, 0.5, 7.25}) {
        SCOPED_TRACE(d);
        const double spread = std::pow(d, 0.8);
        // The share is drawn before the extra time below, which makes four raw uniform draws an
        // entry, and the arc takes one from the scatter engine. At distance 2 the spread is about
        // 1.741, so the flight lies between about 0.174 and 0.722 s and the arc between about 4.48
        // and 8.48.
        const double share = U(u, 0.1, 0.3);
        const double flight = share * spread + U(u, 0.0, 0.2);
        const float arc = static_cast<float>(2.0 * spread) + V(v, 1.0f, 5.0f);
        const act::scatter_flight_t drawn = act::scatter_flight(d);
        EXPECT_NEAR(drawn.flight, flight, 1e-12);
        EXPECT_FLOAT_EQ(drawn.arc, arc);
    }
}

TEST_F(ScatterDrawsTest, AnEntryBesideTheOriginFallsInPlaceWithoutDrawing) {
    act::scatter_record_t record;
    record.origin = {2.0f, 2.0f};
    record.entries = {Entry(2, 2), Entry(5, 2)};
    act::build_scatter(record, ui, Pair(), times, 0);
    // The first lifts to 3.0 and falls; only the second flies.
    const auto lifts = Of(command_kind_t::lift_actor);
    ASSERT_EQ(lifts.size(), 1u);
    EXPECT_EQ(lifts[0]->reals, std::vector<double>{3.0});
    EXPECT_EQ(Of(command_kind_t::subside).size(), 1u);
    EXPECT_EQ(Count<Interface::fly_t>(), 1u);
    // The one flight took the first draws of both engines.
    std::uint32_t u = kUniformState;
    // Called for its effect on u alone: each call advances the state by two draws whatever its
    // range, so the two calls stand for the share and the extra time of one flight.
    U(u, 0.0, 1.0);
    U(u, 0.0, 1.0);
    EXPECT_EQ(act::uniform_engine().engine.x, u);
}

TEST_F(ActionObjectsTest, AScatteredObjectSoundsAndStaysByItsKind) {
    struct case_t {
        std::int32_t kind;
        const char* sound;
        double volume;
        bool erased;
    };
    // The sound and the vanishing are independent: kinds 1 and 2 share a sound but only 1
    // vanishes, and 7 vanishes with the sound and volume of kind 0.
    const case_t cases[] = {
        {0, "sc033", 0.75, false},
        {1, "ef093", 1.0, true},
        {2, "ef093", 1.0, false},
        {7, "sc033", 0.75, true},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.kind);
        ui.pushed.clear();
        act::scatter_record_t record;
        record.origin = {2.0f, 2.0f};
        record.entries = {Entry(2, 2, c.kind)};
        act::build_scatter(record, ui, Pair(), times, 0);
        const auto sounds = Of(command_kind_t::sound);
        ASSERT_EQ(sounds.size(), 1u);
        EXPECT_EQ(sounds[0]->text, c.sound);
        EXPECT_FLOAT_EQ(static_cast<float>(sounds[0]->reals[0]), static_cast<float>(c.volume));
        EXPECT_EQ(Of(command_kind_t::erase_actor).size(), c.erased ? 1u : 0u);
    }
}

TEST_F(ActionObjectsTest, AnEntryWaitsForItsWatchedObjectOnlyWhileItLives) {
    auto live = std::make_shared<int>(0);
    act::scatter_record_t record;
    record.origin = {2.0f, 2.0f};
    record.entries = {Entry(2, 2), Entry(2, 2)};
    record.entries[0].watch = live;
    // The temporary pointer is the sole owner and dies at the end of this statement, so the entry
    // has nothing left to wait for when the scatter is built.
    record.entries[1].watch = std::make_shared<int>(0);  // already gone
    act::build_scatter(record, ui, Pair(), times, 0);
    EXPECT_EQ(Count<Interface::wait_watch_t>(), 1u);
    const auto lifts = Of(command_kind_t::lift_actor);
    ASSERT_EQ(lifts.size(), 2u);
    Run(0.5);
    EXPECT_TRUE(std::isnan(StartOf(lifts[0]))) << "still waiting for its watched object";
    EXPECT_NEAR(StartOf(lifts[1]), 0.25, kSlack) << "starts at the release";
    // Drops the last owner, which ends the wait; the short run after it is enough for the first
    // lift to start.
    live.reset();
    Run(0.125);
    EXPECT_FALSE(std::isnan(StartOf(lifts[0])));
}

TEST_F(ActionObjectsTest, PopUpImagesAppearHalfASecondApartFromTheirStart) {
    act::build_popups({0x01000104, 0x01000105, 0x01000106}, ui, Pair(), {1, 1, 2, 2}, false);
    const auto pops = Of(command_kind_t::pop_any);
    ASSERT_EQ(pops.size(), 3u);
    // Runs past the last start, since 0.2 + 2 x 0.5 = 1.2.
    Run(1.5);
    EXPECT_NEAR(StartOf(pops[0]), 0.2, kSlack);
    EXPECT_NEAR(StartOf(pops[1]), 0.7, kSlack);
    EXPECT_NEAR(StartOf(pops[2]), 1.2, kSlack);
}

TEST_F(ActionObjectsTest, LatePopUpsStartAt035AndAnEmptyListPushesNoImage) {
    // The empty list goes first, while no image has been pushed that could hide a wrong one.
    act::build_popups({}, ui, Pair(), {1, 1, 2, 2}, true);
    EXPECT_TRUE(Of(command_kind_t::pop_any).empty());
    act::build_popups({0x01000104, 0x01000105}, ui, Pair(), {1, 1, 2, 2}, true);
    const auto pops = Of(command_kind_t::pop_any);
    ASSERT_EQ(pops.size(), 2u);
    Run(1.0);
    EXPECT_NEAR(StartOf(pops[0]), 0.35, kSlack);
    EXPECT_NEAR(StartOf(pops[1]), 0.85, kSlack);
}

}  // namespace
