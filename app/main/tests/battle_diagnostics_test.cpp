// The sample cave's diagnostic words: with the Applications key held, words
// typed into the main window reach the battle driver's step.
#include <gtest/gtest.h>

#include <string>

#include "app/main/tests/program_run_fixture.h"
#include "battle/driver/battle_main.h"
#include "battle/system/system.h"
#include "interface/commands/implement.h"

namespace {

// Drives the sample cave to the player's phase, then types two words with the Applications key
// down and watches what each does to the battle state and the log. Frames advance on one
// hand-stepped clock, so every effect is polled for while frames run.
class BattleDiagnosticsTest : public solvenk::testing::ProgramRunTest {};

TEST_F(BattleDiagnosticsTest, TypedWordsOpenTheMapAndDumpTheBattleToTheLog) {
    RunProgram([&] {
        double at = 20.0;
        ASSERT_TRUE(OpenSampleCave(at)) << LogText();
        vessik::battle::system_t* system = RunToPlayerPhase(at);
        ASSERT_NE(system, nullptr) << "the driver reaches the player's phase\n" << LogText();

        // The key stays down across both words, until the matching call with true at the end.
        AppsKey(false);
        RunFrameAt(at += 1.0 / 60);
        TypeText("opm");
        const auto opened = [&] { return system->floor_state.words[4] != 0; };
        for (int frame = 0; frame < 60 && !opened(); ++frame) RunFrameAt(at += 1.0 / 60);
        ASSERT_TRUE(opened()) << "opm switched the reveals on\n" << LogText();
        // Polled apart from the floor word, since the interface's bit 0 may follow it some frames
        // later.
        const auto shown = [&] { return (system->ui().implement().highlight & 1u) != 0; };
        for (int frame = 0; frame < 60 && !shown(); ++frame) RunFrameAt(at += 1.0 / 60);
        EXPECT_TRUE(shown()) << "the open map follows the reveal";
        EXPECT_TRUE(Logged("@opm on ")) << LogText();

        TypeText("log");
        // Up to sixty frames, one second of program time, may pass before the dump's dashes
        // appear.
        for (int frame = 0; frame < 60 && !Logged("-------------------------"); ++frame)
            RunFrameAt(at += 1.0 / 60);
        const std::string log = LogText();
        EXPECT_NE(log.find("@LOG\tserial:"), std::string::npos) << log;
        EXPECT_NE(log.find(" Money:"), std::string::npos) << "the player's line\n" << log;
        AppsKey(true);
        for (int k = 0; k < 5; ++k) RunFrameAt(at += 1.0 / 60);
    });
}

}  // namespace
