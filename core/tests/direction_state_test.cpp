// Directions from keys and sticks, with press and repeat events.
#include "core/direction_state.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

namespace {

using vessik::direction_keys_t;
using vessik::direction_state_t;
using vessik::repeat_timing_t;

// Checks how keys and stick positions become a direction and a press or repeat event. Each update
// takes the current and the previous input together with the timing from At, and the state itself
// keeps the last direction and the time of the next repeat. The repeat field reads 2 for a new
// press, 1 for a timed repeat, -1 for held without an event and 0 for a release.
repeat_timing_t At(double now) {
    // The first repeat is due 0.5 s after the press and later ones 0.04 s after the last repeat.
    return repeat_timing_t{now, 0.5, 0.04};
}

direction_keys_t Arrows(bool up, bool right, bool down, bool left) {
    direction_keys_t keys;
    keys.up = up ? 0x80 : 0;
    keys.right = right ? 0x80 : 0;
    keys.down = down ? 0x80 : 0;
    keys.left = left ? 0x80 : 0;
    return keys;
}

TEST(DirectionState, ClearedValue) {
    const direction_state_t state;
    EXPECT_EQ(state.active, -1);
    EXPECT_EQ(state.dir8, -1);
    EXPECT_TRUE(std::isnan(state.angle));
    // With an infinite repeat time no clock value can trigger a repeat before a press has set one.
    EXPECT_TRUE(std::isinf(state.next_repeat));
}

TEST(DirectionState, ArrowCombinations) {
    struct Case {
        bool up, right, down, left;
        int dir8, dir4;
    };
    // The eight directions count clockwise from up in steps of 45 degrees, and the four-way value
    // uses the same numbers. With two arrows held the vertical one wins: up and right give 1 but
    // four-way 0, down and right give 3 but four-way 4.
    const Case cases[] = {
        {true, false, false, false, 0, 0}, {true, true, false, false, 1, 0},
        {false, true, false, false, 2, 2}, {false, true, true, false, 3, 4},
        {false, false, true, false, 4, 4}, {false, false, true, true, 5, 4},
        {false, false, false, true, 6, 6}, {true, false, false, true, 7, 0},
    };
    for (const Case& c : cases) {
        direction_state_t state;
        state.update_from_keys(Arrows(c.up, c.right, c.down, c.left), direction_keys_t{}, At(0));
        EXPECT_EQ(state.dir8, c.dir8);
        EXPECT_EQ(state.dir4, c.dir4);
        EXPECT_FLOAT_EQ(state.angle, static_cast<float>(c.dir8 * std::numbers::pi / 4));
        EXPECT_EQ(state.active, 1);
        EXPECT_EQ(state.magnitude, 1.0f);
    }
}

TEST(DirectionState, EightWayKeysAndTheirFourWayDirection) {
    direction_keys_t keys;
    keys.eight[1] = 0x80;  // up-right (keypad 9)
    direction_state_t state;
    state.update_from_keys(keys, direction_keys_t{}, At(0));
    EXPECT_EQ(state.dir8, 1);
    // A single up-right key gives four-way 2, right, while the up and right arrows together give
    // 0.
    EXPECT_EQ(state.dir4, 2);
}

TEST(DirectionState, KeyRepeatsOnTheClock) {
    direction_state_t state;
    const direction_keys_t up = Arrows(true, false, false, false);
    const direction_keys_t none;
    state.update_from_keys(up, none, At(10.0));
    EXPECT_EQ(state.repeat, 2);
    state.update_from_keys(up, up, At(10.3));
    EXPECT_EQ(state.repeat, -1);
    state.update_from_keys(up, up, At(10.5));  // not later than the repeat time yet
    EXPECT_EQ(state.repeat, -1);
    // The press at 10.0 set the repeat time to 10.5, and 10.51 is the first update past it. The
    // next repeat is then due at 10.55, which is why 10.53 stays silent and 10.56 fires.
    state.update_from_keys(up, up, At(10.51));
    EXPECT_EQ(state.repeat, 1);
    state.update_from_keys(up, up, At(10.53));
    EXPECT_EQ(state.repeat, -1);
    state.update_from_keys(up, up, At(10.56));
    EXPECT_EQ(state.repeat, 1);
    state.update_from_keys(none, up, At(10.6));
    EXPECT_EQ(state.repeat, 0);
    EXPECT_EQ(state.active, -1);
    EXPECT_EQ(state.dir8, 0);  // kept
}

TEST(DirectionState, StickSectorsAndDeadZone) {
    const auto degrees = [](double d) { return d * std::numbers::pi / 180.0; };
    struct Case {
        double angle_degrees;
        int dir8, dir4;
    };
    // The angles sit on both sides of the sector limits: 21.9 is still up, 22 is up-right, and 337
    // is up again. The four-way value splits the diagonals in its own way, so 44 gives right and
    // 314 gives up.
    const Case cases[] = {
        {0, 0, 0},   {21.9, 0, 0}, {22, 1, 0},  {44, 1, 2},  {67, 2, 2},    {90, 2, 2},
        {180, 4, 4}, {270, 6, 6},  {314, 7, 0}, {337, 0, 0}, {359.9, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.angle_degrees);
        direction_state_t state;
        // Sine for x and cosine for z put angle 0 on positive z and let it grow towards positive
        // x.
        const float x = static_cast<float>(std::sin(degrees(c.angle_degrees)));
        const float z = static_cast<float>(std::cos(degrees(c.angle_degrees)));
        state.update_from_stick(x, z, 0, 0, At(0));
        EXPECT_EQ(state.active, 2);
        EXPECT_EQ(state.dir8, c.dir8);
        EXPECT_EQ(state.dir4, c.dir4);
        EXPECT_EQ(state.repeat, 2);
    }
    direction_state_t state;
    state.update_from_stick(0.4f, 0.0f, 0, 0, At(0));  // exactly the dead zone
    EXPECT_EQ(state.active, -1);
    EXPECT_EQ(state.magnitude, 0.0f);
    // The dead zone only decides whether the stick counts; the magnitude isn't rescaled and stays
    // 0.41.
    state.update_from_stick(0.0f, -0.41f, 0, 0, At(0));
    EXPECT_EQ(state.active, 2);
    EXPECT_FLOAT_EQ(state.magnitude, 0.41f);
}

TEST(DirectionState, NotANumberIsAtRest) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    direction_state_t state;
    state.update_from_stick(1.0f, 0.0f, 0, 0, At(0));
    ASSERT_EQ(state.dir8, 2);
    // One coordinate that isn't a number is enough for rest, even with the other at 1. The
    // previous position was deflected, so this counts as a release, and the last direction stays.
    state.update_from_stick(nan, 1.0f, 1.0f, 0.0f, At(1));
    EXPECT_EQ(state.active, -1);
    EXPECT_EQ(state.repeat, 0);
    EXPECT_EQ(state.dir8, 2);
    state.update_from_stick(0.0f, 1.0f, nan, nan, At(2));  // previous unknown: a new press
    EXPECT_EQ(state.repeat, 2);
}

TEST(DirectionState, StickRepeats) {
    direction_state_t state;
    state.update_from_stick(0.0f, 1.0f, 0.0f, 0.0f, At(1.0));
    EXPECT_EQ(state.repeat, 2);
    // The caller passes the previous position, and a deflected one turns this update into a hold
    // instead of a new press.
    state.update_from_stick(0.0f, 1.0f, 0.0f, 1.0f, At(1.2));
    EXPECT_EQ(state.repeat, -1);
    state.update_from_stick(0.0f, 1.0f, 0.0f, 1.0f, At(1.6));
    EXPECT_EQ(state.repeat, 1);
    // The next repeat counts from the current time, 1.6 + 0.04, and not from the 1.5 at which this
    // one was due.
    EXPECT_DOUBLE_EQ(state.next_repeat, 1.64);
}

}  // namespace
