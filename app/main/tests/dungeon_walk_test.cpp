// The sample cave played by the keyboard: the battle driver turns a held
// arrow key into the hero's steps through the turn logic.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "app/main/tests/sample_scene_fixture.h"
#include "battle/driver/battle_main.h"
#include "battle/logic/logic_cells.h"
#include "battle/system/system.h"
#include "battle/units/player_unit.h"
#include "battle/units/spawn_cells.h"
#include "scenario/title/title_screen.h"

namespace {

class DungeonWalkTest : public solvenk::testing::SampleSceneTest {
protected:
    // An arrow key pressed or released as the keyboard reports it.
    static void Arrow(std::int32_t direction, bool released) {
        // Up, right, down, left: make codes and virtual keys.
        static const std::uint16_t kMake[4] = {0x48, 0x4D, 0x50, 0x4B};
        static const std::uint16_t kKey[4] = {0x26, 0x27, 0x28, 0x25};
        const int k = direction / 2;
        input::RawInput report;
        report.type = input::kRimTypeKeyboard;
        report.size = input::kRawKeyboardSize;
        report.keyboard.make_code = kMake[k];
        report.keyboard.virtual_key = kKey[k];
        report.keyboard.flags =
            static_cast<std::uint16_t>(input::kRiKeyE0 | (released ? input::kRiKeyBreak : 0));
        PostRaw(report);
    }
};

TEST_F(DungeonWalkTest, TheHeroWalksByAnArrowKeyAndStopsWhenItIsReleased) {
    RunProgram([&] {
        double at = 20.0;
        FramesAt(at, 20, 0.1);
        ASSERT_NE(title_process(), nullptr) << LogText();
        ASSERT_TRUE(ClickTitleButton(4)) << "the title's dungeon button";
        vessik::battle::system_t* system = nullptr;
        const auto ready = [&] {
            system = vessik::battle::current_system();
            if (system == nullptr) return false;
            const auto driver = system->driver.lock();
            return driver && driver->player_phase();
        };
        for (int frame = 0; frame < 300 && !ready(); ++frame) RunFrameAt(at += 1.0 / 30);
        ASSERT_TRUE(ready()) << "the driver reaches the player's phase\n" << LogText();

        const auto hero = vessik::battle::active_player(*system);
        ASSERT_NE(hero, nullptr);
        std::int32_t direction = -1;
        for (const std::int32_t d : {0, 2, 4, 6})
            if (direction < 0 && vessik::battle::logic::can_step(*hero, d, 1)) direction = d;
        ASSERT_GE(direction, 0) << "the hero stands in a room";
        const vessik::battle::unit::area_t start = hero->area();

        // The key held: the hero walks.
        Arrow(direction, false);
        int frame = 0;
        const auto moved = [&] {
            return hero->area().x0 != start.x0 || hero->area().y0 != start.y0;
        };
        for (; frame < 60 && !moved(); ++frame) RunFrameAt(at += 1.0 / 60);
        ASSERT_TRUE(moved()) << "the arrow key moved the hero";
        // Steps in the direction the hero now faces (the arrow keys name
        // directions on the screen).
        const vessik::stratum::point_t offset{hero->area().x0 - start.x0,
                                              hero->area().y0 - start.y0};
        const vessik::stratum::point_t unit = vessik::stratum::dir_offset(hero->direction());
        EXPECT_EQ(offset.x * unit.y, offset.y * unit.x) << "along the facing";
        EXPECT_GT(offset.x * unit.x + offset.y * unit.y, 0) << "forward";
        const auto driver = system->driver.lock();
        ASSERT_NE(driver, nullptr);
        EXPECT_EQ(driver->last_command, vessik::battle::kCommandStep);
        Arrow(direction, true);
        for (int k = 0; k < 30; ++k) RunFrameAt(at += 1.0 / 60);
        const vessik::battle::unit::area_t after = hero->area();
        for (int k = 0; k < 30; ++k) RunFrameAt(at += 1.0 / 60);
        EXPECT_EQ(hero->area(), after) << "the released key takes no step";
        EXPECT_TRUE(Logged("loaded true")) << LogText();
    });
}

// The floor start plays the player's opening view to its end within the
// call, so the first frame shows it; after a step the main command container
// empties again within the step's time, so the driver takes the next one.
TEST_F(DungeonWalkTest, TheOpeningViewEndsAtTheStartAndTheMainContainerEmptiesAfterAStep) {
    RunProgram([&] {
        double at = 20.0;
        FramesAt(at, 20, 0.1);
        ASSERT_TRUE(ClickTitleButton(4)) << "the title's dungeon button";
        vessik::battle::system_t* system = nullptr;
        const auto ready = [&] {
            system = vessik::battle::current_system();
            if (system == nullptr) return false;
            const auto driver = system->driver.lock();
            return driver && driver->player_phase();
        };
        for (int frame = 0; frame < 300 && !ready(); ++frame) RunFrameAt(at += 1.0 / 30);
        ASSERT_TRUE(ready()) << "the driver reaches the player's phase\n" << LogText();
        EXPECT_FALSE(Logged("the opening view still runs")) << LogText();
        EXPECT_TRUE(system->ui().driver_a().empty()) << "nothing left of the opening";

        const auto hero = vessik::battle::active_player(*system);
        ASSERT_NE(hero, nullptr);
        std::int32_t direction = -1;
        for (const std::int32_t d : {0, 2, 4, 6})
            if (direction < 0 && vessik::battle::logic::can_step(*hero, d, 1)) direction = d;
        ASSERT_GE(direction, 0) << "the hero stands in a room";
        const vessik::battle::unit::area_t start = hero->area();
        Arrow(direction, false);
        for (int frame = 0; frame < 60 && hero->area() == start; ++frame)
            RunFrameAt(at += 1.0 / 60);
        Arrow(direction, true);
        ASSERT_NE(hero->area(), start) << "the arrow key moved the hero";
        // A step's walk takes a fraction of a second; two seconds of frames
        // bound the wait.
        for (int frame = 0; frame < 120 && !system->ui().driver_a().empty(); ++frame)
            RunFrameAt(at += 1.0 / 60);
        EXPECT_TRUE(system->ui().driver_a().empty()) << "the step's presentation ended";
    });
}

}  // namespace
