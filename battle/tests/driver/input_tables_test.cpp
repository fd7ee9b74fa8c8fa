// The driver's small input rules: the pad's shortcut slots, the radar mode
// cycle, the direction names and the choice of the next target.
#include "battle/driver/input_tables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <set>
#include <utility>

#include "battle/driver/movement_input.h"

namespace battle = vessik::battle;

namespace {

// Modifier 1 gives slots 1 to 5 and modifier 2 adds five, so button 4 gives 4 or 9. Buttons 5 and
// 6 share the fifth slot. Slot 0 means no shortcut: no modifier, modifier 3, or button 7.
TEST(DriverInputTablesTest, PadButtonsUnderAModifierGiveShortcutSlots) {
    struct case_t {
        unsigned modifier;
        int button;
        std::int32_t slot;
    };
    const case_t cases[] = {
        {1, 1, 1},  {1, 4, 4},  {1, 5, 5}, {1, 6, 5}, {2, 1, 6}, {2, 4, 9},
        {2, 5, 10}, {2, 6, 10}, {0, 1, 0}, {3, 1, 0}, {1, 7, 0},
    };
    for (const case_t& c : cases) {
        // The table numbers buttons from 1 but the function takes a bit mask, so button 4 is
        // passed as 0x8.
        EXPECT_EQ(battle::pad_shortcut_slot(c.modifier, 1u << (c.button - 1)), c.slot)
            << "modifier " << c.modifier << " button " << c.button;
    }
}

TEST(DriverInputTablesTest, TheRadarModeCyclesForwardAndBackward) {
    struct case_t {
        std::int32_t mode;
        int step;
        std::int32_t next;
    };
    const case_t cases[] = {
        {1, 1, 2},  {2, 1, 3},  {3, 1, 1}, {1, -1, 3},
        {3, -1, 2}, {2, -1, 1}, {0, 1, 3}, {0, -1, 1},  // unset reads as 2
    };
    for (const case_t& c : cases)
        EXPECT_EQ(battle::next_radar_mode(c.mode, c.step), c.next) << c.mode << " by " << c.step;
}

// Directions run clockwise from north at 0. Outside 0 to 7, -1 has a name of its own and 8 comes
// back as its digits.
TEST(DriverInputTablesTest, DirectionNames) {
    const std::pair<std::int32_t, const char*> cases[] = {
        {-1, "Unknown"}, {0, "North"}, {1, "NE"},   {2, "East"}, {3, "SE"},
        {4, "South"},    {5, "SW"},    {6, "West"}, {7, "NW"},   {8, "8"},
    };
    for (const auto& [direction, name] : cases) EXPECT_EQ(battle::direction_name(direction), name);
}

// Targets as {kind, direction} -> distance.
using targets_t = std::map<std::pair<std::int32_t, std::int32_t>, double>;

// Row k of the distances belongs to kNextTargetKinds[k], so the rows follow the driver's own order
// of kinds. A target whose kind is not in that array is silently left out.
std::int32_t NextTarget(std::int32_t facing, const targets_t& targets) {
    battle::target_distances_t distances;
    for (std::size_t k = 0; k < battle::kNextTargetKinds.size(); ++k)
        for (std::int32_t direction = 0; direction < 8; ++direction) {
            const auto found = targets.find({battle::kNextTargetKinds[k], direction});
            // NaN marks a direction without a target; 0 would read as a distance.
            distances[k][static_cast<std::size_t>(direction)] =
                found != targets.end() ? found->second : std::numeric_limits<double>::quiet_NaN();
        }
    return battle::next_target_direction(facing, distances);
}

TEST(DriverInputTablesTest, TheNextTargetIsScannedClockwiseFromTheFacingByKind) {
    // Facing south (4): the scan starts at south-west (5) and wraps round.
    EXPECT_EQ(NextTarget(4, {{{8, 2}, 1.0}, {{8, 6}, 9.0}}), 6);
    // From facing 4 the order is 5, 6, 7, 0, 1, 2, 3, 4, so 2 is reached before 4. Distance plays
    // no part while some direction is empty: above, 6 at 9.0 beats 2 at 1.0.
    EXPECT_EQ(NextTarget(4, {{{8, 2}, 1.0}, {{8, 4}, 1.0}}), 2);
    EXPECT_EQ(NextTarget(4, {{{8, 4}, 1.0}}), 4) << "the facing itself comes last";
    // Kind 8 before 7 before 1.
    EXPECT_EQ(NextTarget(0, {{{7, 1}, 1.0}, {{8, 5}, 5.0}, {{1, 2}, 1.0}}), 5);
    // Kind outranks scan order: direction 2 comes first from facing 0, but its target is only of
    // kind 1.
    EXPECT_EQ(NextTarget(0, {{{7, 6}, 1.0}, {{1, 2}, 1.0}}), 6);
    EXPECT_EQ(NextTarget(0, {}), -1);
}

TEST(DriverInputTablesTest, WithATargetInEveryDirectionTheNearestWinsAndTheFirstOfEquals) {
    targets_t all;
    // All eight directions of one kind must be filled, or the scan order would decide instead of
    // the distance.
    for (std::int32_t d = 0; d < 8; ++d) all[{8, d}] = 3.0;
    all[{8, 6}] = 2.0;
    EXPECT_EQ(NextTarget(0, all), 6);
    all[{8, 3}] = 2.0;
    EXPECT_EQ(NextTarget(0, all), 3) << "the first of equals in the clockwise order";
    // Directions 3 and 6 still tie at 2.0, but from facing 4 the scan meets 6 second and 3 only
    // seventh.
    EXPECT_EQ(NextTarget(4, all), 6);
}

}  // namespace
