// Script cells: the shift by the grid's border at the 32-bit ends.
#include "dungeon/script_cell.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "dungeon/grid.h"

namespace {

namespace stratum = vessik::stratum;
constexpr std::int32_t kNone = stratum::grid_none;

// None passes, and the shift never wraps past the 32-bit ends nor lands on
// none.
TEST(ScriptCellTest, ScriptCoordinatesShiftByTheBorderAndKeepNone) {
    struct {
        std::int32_t script, grid;
    } const cases[] = {
        {0, 2}, {3, 5}, {-2, 0}, {-5, -3}, {kNone, kNone}, {INT32_MAX - 2, INT32_MAX},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(stratum::grid_from_script(c.script), c.grid) << c.script;
        EXPECT_EQ(stratum::script_from_grid(c.grid), c.script) << c.grid;
    }
    EXPECT_EQ(stratum::grid_from_script(INT32_MAX), INT32_MAX);
    EXPECT_EQ(stratum::grid_from_script(INT32_MAX - 1), INT32_MAX);
    EXPECT_EQ(stratum::script_from_grid(kNone + 1), kNone + 1) << "never none";
    EXPECT_EQ(stratum::script_from_grid(kNone + 2), kNone + 1);
    EXPECT_EQ(stratum::script_from_grid(kNone + 3), kNone + 1);
}

}  // namespace
