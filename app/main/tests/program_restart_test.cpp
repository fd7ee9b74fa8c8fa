// The program run twice in one test process, each run on the fixed random
// source: nothing the first run leaves in process-wide state (engines seeded
// once, counters, caches) may change what the second one draws, so the two
// lay out the sample cave's first floor alike, as two processes would.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "app/main/tests/fixed_random_seeds.h"
#include "app/main/tests/program_run_fixture.h"
#include "battle/system/system.h"
#include "data/save/game_data_reset.h"
#include "data/save/script_vars.h"

namespace {

// What a run shows of the first floor: the new game's seeds (integer
// variables 8 to 11), the floor's layout and the script's lines about it
// (the party's cell, the enemies laid, their count).
struct first_floor_t {
    std::vector<std::int32_t> seeds;
    std::vector<std::uint8_t> layout;
    std::vector<std::string> lines;
};

std::vector<std::string> DungeonLines(const std::string& log) {
    std::vector<std::string> lines;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);)
        if (line.find("dungeon: ") != std::string::npos) lines.push_back(line);
    return lines;
}

class ProgramRestartTest : public solvenk::testing::ProgramRunTest {
protected:
    // Starts the program on the fixed random source, opens the sample cave
    // from the title and reads its first floor once the party may move; the
    // game data is emptied at the end, as a new process would find it.
    first_floor_t FirstFloorOfARun() {
        first_floor_t floor;
        const solvenk::testing::FixedRandomSeeds seeds;
        RunProgram([&] {
            double at = 20.0;
            ASSERT_TRUE(OpenSampleCave(at)) << LogText();
            const vessik::battle::system_t* system = RunToPlayerPhase(at);
            ASSERT_NE(system, nullptr) << LogText();
            for (std::uint32_t var = 8; var <= 11; ++var)
                floor.seeds.push_back(vessik::data::ivalue_at(var));
            floor.layout = system->floor_holder().layout()->saved_block();
            floor.lines = DungeonLines(LogText());
            vessik::data::reset_game_data();
        });
        return floor;
    }

    // Ends the program's run as the fixture does after a test and starts the
    // next one in emptied folders: only process-wide state goes across.
    void StartAgainInFreshFolders() {
        TearDown();
        for (const auto& entry : std::filesystem::directory_iterator(solvenk::testing::TempHome()))
            std::filesystem::remove_all(entry.path());
        SetUp();
    }
};

TEST_F(ProgramRestartTest, ASecondRunInTheProcessLaysTheSameFirstFloor) {
    const first_floor_t first = FirstFloorOfARun();
    ASSERT_FALSE(HasFatalFailure());
    StartAgainInFreshFolders();
    const first_floor_t second = FirstFloorOfARun();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(second.seeds, first.seeds) << "the new game's seeds";
    EXPECT_EQ(second.layout, first.layout) << "the floor's layout";
    EXPECT_EQ(second.lines, first.lines) << "the floor's contents";
}

}  // namespace
