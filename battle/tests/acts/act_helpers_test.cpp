// The act layer's helpers: random draws pinned by their rules, directions,
// rectangles, remaps, floor cells, stoppers, the defeat line, placing a unit
// for its actor and the moments of the timing kinds.
#include "battle/acts/act_helpers.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

#include "battle/acts/act_orders.h"
#include "battle/acts/act_random.h"
#include "battle/acts/act_suborders.h"
#include "battle/tests/act_test_support.h"
#include "core/random_seed.h"
#include "data/records/text_table.h"
#include "data/tests/text_document.h"

namespace {

namespace act = vessik::battle::act;
namespace core = vessik::core;
namespace stratum = vessik::stratum;

constexpr float kNaNf = std::numeric_limits<float>::quiet_NaN();

// Puts the seeding source and the act layer's engine back.
class ActRandomTest : public ::testing::Test {
protected:
    // Runs after a failed test too, so fixed seeds and a moved engine don't leak into the tests
    // that follow.
    void TearDown() override {
        set_random_source_for_testing({});
        act::reset_uniform_engine_for_testing();
    }
};

TEST_F(ActRandomTest, TheSeededEngineDrawsThirtyOneBitsFromItsSeedWord) {
    // x ^= x << 13; x ^= x >> 17; x ^= x << 5 from 1, each draw x >> 1.
    act::xorshift32_seeded engine(1);
    // First step by hand: 1 becomes 8193 after the left shift by 13, the right shift by 17 changes
    // nothing, and the left shift by 5 gives 270369. Dropping the lowest bit leaves 135184.
    for (std::uint32_t expected : {135184u, 33817344u, 1323717730u, 153799847u})
        EXPECT_EQ(engine.next(), expected);

    const auto source = [] { return std::optional<std::uint32_t>(42); };
    set_random_source_for_testing(source);
    const act::xorshift32_seeded seeded;
    // Setting the source again restarts the seeding from the same value, so the next seed word is
    // the one the default-built engine took. Without this line the comparison would see the second
    // word.
    set_random_source_for_testing(source);  // the same seeding engine again
    EXPECT_EQ(seeded.engine.x, draw_seed_word());
}

TEST_F(ActRandomTest, UniformDoubleSwapsItsBoundsAndDrawsNothingForEqualBounds) {
    act::uniform_engine().engine.x = 1;
    EXPECT_EQ(act::random_uniform_double(3.5, 3.5), 3.5);
    // Equal bounds must leave the engine's state alone, or the draws after such a call would
    // shift.
    EXPECT_EQ(act::uniform_engine().engine.x, 1u);
    // u = (135184 + 33817344 * 2^31) / 2^62 over [2, 10).
    EXPECT_DOUBLE_EQ(act::random_uniform_double(10.0, 2.0), 2.1259794235231837);
}

TEST_F(ActRandomTest, UniformFloatTakesOneDrawOfTheGivenEngine) {
    act::xorshift32_seeded engine(1);
    // The first draw is 135184, and 135184 / 2^31 times the span of 2 gives 0.0001259.
    EXPECT_FLOAT_EQ(act::random_uniform_float(engine, 0.0f, 2.0f), 0.00012589991f);
    // The engine's second value comes next, so the float used up exactly one draw.
    EXPECT_EQ(engine.next(), 33817344u);
}

class ActHelpersTest : public battle_test::ActTest {};

TEST_F(ActHelpersTest, IntegersBetweenEqualBoundsDrawNothing) {
    // A copy of the whole state, so that any draw made by the call below would show as a
    // difference.
    const core::xorshift128_t before = core::global_random_state();
    EXPECT_EQ(act::random_int_between(5, 5), 5);
    EXPECT_EQ(core::global_random_state(), before);

    // The first draw of the default state is 3701687786; 3701687786 % 3 = 2.
    core::global_random_state() = core::xorshift128_t{};
    // The bounds are reversed and both count, so there are three values from 1 to 3, and the
    // remainder 2 gives 1 + 2 = 3.
    EXPECT_EQ(act::random_int_between(3, 1), 3);
}

TEST(ActMath, DirectionsOfVectorsAndOffsets) {
    // Directions run clockwise in eighths from 0 for negative y, so y grows downwards: 2 is right,
    // 4 is down and 6 is left. A zero vector or a NaN in either part has no direction and gives
    // -1.
    const struct {
        float x, y;
        std::int32_t dir;
    } vectors[] = {
        {0, 0, -1}, {0, -1, 0}, {1, 0, 2},      {-1, -1, 7},    {1, 1, 3},     {0, 5, 4},
        {-2, 0, 6}, {1, -1, 1}, {kNaNf, 1, -1}, {1, kNaNf, -1}, {0.1f, -3, 0}, {-0.1f, -3, 0},
    };
    // The two rows with x of 0.1 and -0.1 are about 2 degrees off the vertical and still give 0,
    // so the signs of the parts alone don't decide the direction.
    for (const auto& v : vectors)
        EXPECT_EQ(act::dir8_from_vector(v.x, v.y), v.dir) << v.x << ", " << v.y;
    EXPECT_EQ(act::dir8_from_offset(0, 0), -1);
    EXPECT_EQ(act::dir8_from_offset(3, -3), 1);
    EXPECT_EQ(act::dir8_from_offset(-1, 2), 5);
}

TEST(ActMath, RemapsAndClamps) {
    // 1 lies halfway between 0 and 2, which maps to halfway between 10 and 20.
    EXPECT_EQ(act::linear_remap(1.0f, 0.0f, 2.0f, 10.0f, 20.0f), 15.0f);
    // An empty source range would mean a division by zero, so the rule takes the far end of the
    // target range whatever the input is.
    EXPECT_EQ(act::linear_remap(7.0f, 2.0f, 2.0f, 10.0f, 20.0f), 20.0f) << "a = b: t = 1";
    EXPECT_EQ(act::linear_remap(7.0f, 2.0f, 2.0f, 4.0f, 4.0f), 4.0f) << "c = d";
    EXPECT_EQ(act::clamp_float(5.0f, 0.0f, 1.0f), 1.0f);
    EXPECT_EQ(act::clamp_float(-5.0f, 0.0f, 1.0f), 0.0f);
    EXPECT_EQ(act::vector_length(3.0f, 4.0f), 5.0f);
}

TEST(ActMath, RectanglesOverlapOnlyWhenTheyShareACell) {
    // The far edges are exclusive: this rectangle covers the cells 0 and 1 on each axis, so one
    // that begins at 2 only touches it.
    const act::rect_t a{0, 0, 2, 2};
    const struct {
        act::rect_t b;
        bool overlaps;
    } cases[] = {
        {{2, 0, 3, 2}, false},  // touching on the right
        {{0, 2, 2, 3}, false},  // touching below
        {{1, 1, 3, 3}, true},   {{0, 0, 1, 1}, true},
        {{-1, -1, 5, 5}, true}, {{2, 2, 3, 3}, false},  // touching at a corner
    };
    for (const auto& c : cases) {
        EXPECT_EQ(act::rect_overlaps(a, c.b), c.overlaps) << c.b.x0 << "," << c.b.y0;
        // The answer must not depend on which rectangle is passed first.
        EXPECT_EQ(act::rect_overlaps(c.b, a), c.overlaps);
    }
}

TEST(ActFloorCells, ACellIsFreeWhenNoWallAndNothingStandsThere) {
    act::floor_cells_t floor;
    floor.width = 3;
    floor.height = 1;
    // A first value of 1 makes a cell a wall, and a second value of 1 means that something stands
    // there. So cell 0 is free, cell 1 is taken without being a wall, and cell 2 is a wall.
    floor.cells = {{2, 0}, {2, 1}, {1, 0}};
    // This record answers for every position off the 3 by 1 floor. It is a wall here, which is why
    // the positions on the left, on the right and below count as walls.
    floor.outside = {1, 0};
    const struct {
        stratum::point_t pos;
        bool free;
        bool wall;
    } cases[] = {
        {{0, 0}, true, false}, {{1, 0}, false, false}, {{2, 0}, false, true},
        {{3, 0}, false, true}, {{-1, 0}, false, true}, {{0, 1}, false, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(act::cell_is_free(floor, c.pos), c.free) << c.pos.x << "," << c.pos.y;
        EXPECT_EQ(act::cell_is_wall(floor, c.pos), c.wall) << c.pos.x << "," << c.pos.y;
    }
    // With a record that is neither wall nor occupied, a position off the floor counts as free, so
    // callers can't take such positions to be blocked.
    floor.outside = {3, -2};
    EXPECT_TRUE(act::cell_is_free(floor, {9, 9})) << "off the floor: the floor's own record";
}

TEST(ActNodes, AStopperEndsOnceItsNodeIsGone) {
    vessik::driver::container_t container;
    auto watched = std::make_shared<vessik::driver::dummy_t>();
    const auto stopper = act::make_stopper(watched);
    container.push(stopper);
    // The passes take no time, so only the state of the watched node can end the stopper.
    container.drive(0.0);
    EXPECT_FALSE(stopper->finished());
    // The test held the last strong reference. The stopper watches weakly; if it owned the node,
    // this reset would never end it.
    watched.reset();
    container.drive(0.0);
    EXPECT_TRUE(stopper->finished());

    vessik::driver::container_t other;
    const auto empty = act::make_empty_stopper();
    other.push(empty);
    // With nothing to watch, the first pass already ends it.
    other.drive(0.0);
    EXPECT_TRUE(empty->finished());
}

TEST(ActTiming, EachTimingKindTakesItsMoment) {
    act::times_t times(1.0, 2.0, 3.0, 4.0, 0);
    // release is not among the constructor's values used here and is set afterwards; timing kind 2
    // reads it.
    times.release = 0.5;
    // The index is the timing kind. Kinds 4 and 5 share the third moment, kinds 6 and 7 share the
    // fourth, and kind 8 comes 1/30 s after that.
    const double expected[] = {0.0, 1.0, 0.5, 2.0, 3.0, 3.0, 4.0, 4.0, 4.0 + 1.0 / 30.0};
    for (std::int32_t kind = 0; kind <= 8; ++kind)
        EXPECT_EQ(act::timing_delay(times, kind), expected[kind]) << kind;
    // Kinds outside 0 to 8, negative ones included, fall back to no delay instead of failing.
    EXPECT_EQ(act::timing_delay(times, 9), 0.0);
    EXPECT_EQ(act::timing_delay(times, -1), 0.0);
    EXPECT_EQ(times.after_hit, 3.0);
    EXPECT_EQ(times.follow_span, 1.0);
}

TEST_F(ActHelpersTest, TheUserMovesHalfASecondPerFiveCells) {
    act::user_t user(*Unit(), false, false);
    user.cell = {0, 0, 1, 1};
    // The corner moves by 3 and 4 cells, a straight distance of 5, which takes half a second.
    user.home = {3, 4, 4, 5};
    const act::action_t moving(nullptr, {}, 0, 0, user, false);
    EXPECT_DOUBLE_EQ(act::user_move_time(moving), 0.5);
    user.home = user.cell;
    const act::action_t still(nullptr, {}, 0, 0, user, false);
    EXPECT_EQ(act::user_move_time(still), 0.0);
}

TEST(ActRecords, SkillFlagQueriesAndTheThreeFlagByte) {
    std::array<std::uint8_t, 88> bytes{};
    // Writes the flag word into bytes 80 to 87 of the record, lowest byte first, so the result
    // does not depend on the machine's byte order.
    const auto set_word = [&](std::uint64_t word) {
        for (int i = 0; i < 8; ++i) bytes[80 + i] = static_cast<std::uint8_t>(word >> (8 * i));
    };
    // The range id fills bytes 16 to 19, also lowest byte first.
    const auto set_range = [&](std::uint32_t id) {
        for (int i = 0; i < 4; ++i) bytes[16 + i] = static_cast<std::uint8_t>(id >> (8 * i));
    };
    // The record is a view of the byte array and not a copy, so the later writes are seen without
    // building it again. The array must outlive it.
    const info::skillinf_t skill(bytes.data());
    const struct {
        std::uint64_t word;
        bool bit_39_or_6;
        std::int32_t code;
    } words[] = {
        {0, false, 0},
        {std::uint64_t{1} << 6, true, 0},
        {std::uint64_t{1} << 39, true, 0},
        {std::uint64_t{1} << 36, false, 1},
        {std::uint64_t{1} << 37, false, 2},
        {std::uint64_t{3} << 36, false, 3},
    };
    for (const auto& w : words) {
        set_word(w.word);
        EXPECT_EQ(act::skill_bit_39_or_6(skill), w.bit_39_or_6) << std::hex << w.word;
        // The code is made of bits 36 and 37 of the word, bit 36 being the lower one: both set
        // give 1 + 2 = 3.
        EXPECT_EQ(act::skill_two_bit_code(skill), w.code) << std::hex << w.word;
    }
    // The ids ending in F6, F7 and FD are read as the one ending in F0, while the one ending in
    // F5, just below them, stays as it is.
    for (const auto& [range, read] :
         {std::pair{0x220000F6u, 0x220000F0u}, std::pair{0x220000F7u, 0x220000F0u},
          std::pair{0x220000FDu, 0x220000F0u}, std::pair{0x220000F5u, 0x220000F5u}}) {
        set_range(range);
        EXPECT_EQ(act::skill_range_id(skill), read) << std::hex << range;
    }
    // Bit 0 is set in every row, the first flag goes to bit 1 and the second to bit 2, and the
    // upper bits stay. So 0xF0 with only the first flag gives 0xF0 + 1 + 2 = 0xF3.
    EXPECT_EQ(act::set_three_flags(0xF0, true, false), 0xF3);
    EXPECT_EQ(act::set_three_flags(0xFF, false, true), 0xFD);
    EXPECT_EQ(act::set_three_flags(0x00, false, false), 0x01);
}

class DefeatTextTest : public battle_test::ActTest {
protected:
    void SetUp() override {
        ActTest::SetUp();
        WriteLoose("data/btText.dat",
                   data_test::TextDocument(R"({"1": {"200": "Slime", "201": "Box", "202": "Ogre"},
                                   "2": {"141": "<unit> breaks", "244": "<unit> falls to <str>",
                                         "106": "<unit> leaves", "107": "<unit> falls"}})"));
        // Drops a table that was loaded earlier, so that the next lookup reads the file just
        // written.
        vessik::data::text_table().unload();
    }
    void TearDown() override {
        // Unloaded again before the base cleans up, so these short texts don't stay in the shared
        // table for other tests.
        vessik::data::text_table().unload();
        ActTest::TearDown();
    }

    // The entry keeps the address of the unit view, so the view must outlive it; the tests pass
    // named units and no temporaries.
    static act::fallen_t Entry(const act::unit_t& view, std::int32_t fate2) {
        act::fallen_t entry;
        entry.view = &view;
        entry.kind = view.kind;
        entry.info = view.info;
        entry.fate2 = fate2;
        return entry;
    }
};

TEST_F(DefeatTextTest, TheLineFollowsTheRecordAndTheFate) {
    // The user is of kind 202, which the texts name "Ogre". That name stands in the fate 2 line
    // when the entry has no defeater of its own.
    act::user_t user(*Unit(202), false, false);
    act::action_t action(nullptr, {}, 0, 0, user, false);
    const act::unit_t slime(*Unit(kPlainKind));
    const act::unit_t box(*Unit(kLootKind));
    const struct {
        const char* name;
        act::fallen_t entry;
        const char* text;
    } cases[] = {
        {"a loot object, whatever its fate", Entry(box, 2), "[ff8000]Box[] breaks"},
        {"fate 2 without a defeater names the user", Entry(slime, 2),
         "[ff8000]Slime[] falls to [ff8000]Ogre"},
        {"fate 3", Entry(slime, 3), "[ff8000]Slime[] leaves"},
        {"fate 7", Entry(slime, 7), "[ff8000]Slime[] leaves"},
        {"fate 1", Entry(slime, 1), "[ff8000]Slime[] falls"},
        {"no fate", Entry(slime, 0), "[ff8000]Slime[] falls"},
    };
    // The loot record is checked before the fate: the box has fate 2 and still "breaks". Fates 3
    // and 7 share the leaving line, and fates 0 and 1 the plain fall.
    for (const auto& c : cases)
        EXPECT_STREQ(act::defeat_text(c.entry, action).c_str(), c.text) << c.name;

    // In the user's own entry its defeater view names the defeating unit; a
    // party unit's colour is the lead colour.
    action.user.defeater =
        std::make_shared<act::detail::pre_unit_t>(*Unit(kPlainKind, /*flags=*/1));
    // The entry points at action.user, the object that has just received the defeater, and not at
    // the local user it was built from.
    EXPECT_STREQ(act::defeat_text(Entry(action.user, 2), action).c_str(),
                 "[ff8000]Ogre[] falls to [80ffff]Slime");
}

TEST_F(ActHelpersTest, PlacingAUnitForItsActorPutsItBackEvenWhenTheRoutineThrows) {
    const auto u = Unit(202, 0, false, 3, 4, /*facing=*/6);  // size 2
    // The order notes cell and facing when it is built, so moving the unit afterwards does not
    // change where it is placed for its actor.
    const act::add_unit_actor_t order(u);
    EXPECT_EQ(order.cell_x, 3);
    EXPECT_EQ(order.cell_y, 4);
    EXPECT_EQ(order.facing, 6);
    u->place({0, 0, 2, 2}, 1);

    bool ran = false;
    order.with_unit_placed([&](vessik::battle::unit::unit_t& placed) {
        ran = true;
        // The unit has size 2, so the noted corner 3, 4 gives an area that ends at 5, 6.
        EXPECT_EQ(placed.area(), (vessik::battle::unit::area_t{3, 4, 5, 6}));
        EXPECT_EQ(placed.direction(), 6);
        // No try block surrounds the call, so the test gets past it only if with_unit_placed keeps
        // the exception to itself and still restores the unit.
        throw std::runtime_error("no actor");
    });
    EXPECT_TRUE(ran);
    EXPECT_EQ(u->area(), (vessik::battle::unit::area_t{0, 0, 2, 2}));
    EXPECT_EQ(u->direction(), 1);

    std::weak_ptr<vessik::battle::unit::unit_t> gone;
    {
        const auto brief = Unit();
        // Only a weak pointer leaves this scope, so the order below is built from a unit that no
        // longer exists.
        gone = brief;
    }
    const act::add_unit_actor_t late(gone);
    EXPECT_EQ(late.cell_x + late.cell_y + late.facing, 0);
    // Without a unit the routine must not be called at all, since there is nothing to hand it.
    late.with_unit_placed([](vessik::battle::unit::unit_t&) { ADD_FAILURE() << "ran"; });
}

}  // namespace
