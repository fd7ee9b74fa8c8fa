// Reaching the camp as a player does: the sample title's "camp" button asks
// which facility opens, and a digit key picks it (1 the camp proper, 2 the
// village shop, 3 the exchange, 4 the storage, 5 the delivery counter, 6 the
// barn, 7 the refinery, 8 back to the title).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>

#include "app/main/tests/program_run_fixture.h"
#include "scenario/layers/select_menu.h"
#include "scenario/title/title_screen.h"
#include "ui/frame_menu.h"

namespace solvenk::testing {

class CampProgramTest : public ProgramRunTest {
protected:
    static constexpr std::size_t kFacilityChoices = 8;

    // Presses and releases a key over two frames.
    void Press(double& at, std::uint16_t make_code, std::uint16_t virtual_key) {
        for (const bool released : {false, true}) {
            RawKey(make_code, virtual_key, released);
            RunFrameAt(at += 1.0 / 30);
        }
    }
    // Presses the digit key `digit` ('1' to '9').
    void PressDigit(double& at, char digit) {
        Press(at, static_cast<std::uint16_t>(0x02 + (digit - '1')),
              static_cast<std::uint16_t>(digit));
    }
    void Frames(double& at, int count) {
        for (int i = 0; i < count; ++i) RunFrameAt(at += 1.0 / 30);
    }
    // Runs frames until `done` holds, at most four seconds of play.
    bool RunUntil(double& at, const std::function<bool()>& done) {
        for (int i = 0; i < 120 && !done(); ++i) RunFrameAt(at += 1.0 / 30);
        return done();
    }
    // Waits for the facility choice, answers it with the digit `key` and
    // runs a second of frames.
    void ChooseFacility(double& at, char key) {
        ASSERT_TRUE(RunUntil(at, [] { return choice_state().active; })) << LogText();
        ASSERT_NE(CMenu::Active(), nullptr);
        EXPECT_EQ(CMenu::Active()->items().size(), kFacilityChoices)
            << "camp, shop, exchange, storage, delivery, barn, refinery, back";
        RunFrameAt(at += 1.0 / 30);
        PressDigit(at, key);
        Frames(at, 30);
    }
    // The title's "dungeon", then frames until the battle's driver waits
    // for the player's input.
    void EnterSampleCave(double& at) {
        ASSERT_TRUE(OpenSampleCave(at)) << LogText();
        ASSERT_NE(RunToPlayerPhase(at), nullptr) << "the driver reaches the player's phase\n"
                                                 << LogText();
        Frames(at, 5);
    }
    // Clicks the title's "camp" button and answers the choice with `key`.
    void OpenCampFromTitle(double& at, char key = '1') {
        for (int i = 0; i < 40 && title_screen() == nullptr; ++i) RunFrameAt(at += 0.1);
        ASSERT_TRUE(ClickTitleButton(6)) << "the sample title has a camp button\n" << LogText();
        ChooseFacility(at, key);
    }
};

}  // namespace solvenk::testing
