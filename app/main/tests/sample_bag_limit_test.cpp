// The sample game's bag and storage have count limits as a player meets them:
// the program's start, a new game and a return to the title each leave the
// bag at 30 entries and the storage at 50, never without a limit.
#include <gtest/gtest.h>

#include "app/main/tests/program_run_fixture.h"
#include "data/items/item_ops.h"
#include "script/script_hooks.h"

namespace {

namespace data = vessik::data;

class SampleBagLimitTest : public solvenk::testing::ProgramRunTest {};

TEST_F(SampleBagLimitTest, TheStartANewGameAndAFreshGameDataLimitTheBagAndTheStorage) {
    RunProgram([&] {
        EXPECT_EQ(data::DAT_GetItemLimit(), 30) << "after the start";
        EXPECT_EQ(data::DAT_GetStorageLimit(), 50) << "after the start";

        // A new game resets the game data, and the scripts hear of it.
        script_hooks::scenario().init_var(/*reset=*/true);
        EXPECT_EQ(data::DAT_GetItemLimit(), 30) << "after a new game";
        EXPECT_EQ(data::DAT_GetStorageLimit(), 50) << "after a new game";

        // A variable reset that keeps the game keeps the limits it has.
        data::DAT_SetStorageLimit(60);
        script_hooks::scenario().init_var(/*reset=*/false);
        EXPECT_EQ(data::DAT_GetStorageLimit(), 60) << "a kept game keeps its limits";
    });
}

}  // namespace
