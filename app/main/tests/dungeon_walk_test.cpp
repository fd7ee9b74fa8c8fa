// The sample cave played by the keyboard: the battle driver turns a held
// arrow key into the hero's steps through the turn logic.
#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <set>

#include "app/main/tests/sample_scene_fixture.h"
#include "battle/driver/battle_main.h"
#include "battle/logic/logic_cells.h"
#include "battle/system/system.h"
#include "battle/units/player_unit.h"
#include "battle/units/spawn_cells.h"
#include "battle/units/unit_object.h"
#include "data/save/data_store.h"
#include "dungeon/grid.h"
#include "dungeon/layout.h"
#include "interface/commands/implement.h"
#include "interface/hud/cockpit.h"
#include "interface/screen/scope.h"
#include "scenario/title/title_screen.h"
#include "ui/widgets.h"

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

    // The first direction (0, 2, 4 or 6) the hero can step in; -1 when
    // there is none.
    static std::int32_t OpenDirection(const vessik::battle::unit::unit_t& hero) {
        for (const std::int32_t d : {0, 2, 4, 6})
            if (vessik::battle::logic::can_step(hero, d, 1)) return d;
        return -1;
    }

    // The first step (a direction 0, 2, 4 or 6) of a shortest walk over
    // free floor cells from the hero's cell to the nearest cell that
    // `goal(cell, free)` accepts; -1 when none is reachable, 8 when the hero
    // stands on one. Cells with a unit or a floor object (an item, a trap,
    // the stairs) are not free: the walk passes over none, though the goal
    // may be one.
    template <class Goal>
    static std::int32_t StepTowards(const vessik::battle::system_t& system,
                                    const vessik::battle::unit::unit_t& hero, Goal goal) {
        namespace stratum = vessik::stratum;
        const stratum::implement_t& layout = *system.floor_holder().layout();
        std::set<stratum::grid_no> taken;
        for (const auto& [cell, object] : system.lowers)
            taken.insert(stratum::grid_index({object->cell().x, object->cell().y}));
        for (const auto& [id, object] : system.units)
            if (const auto* unit = dynamic_cast<const vessik::battle::unit::unit_t*>(object.get());
                unit != nullptr && unit != &hero)
                taken.insert(stratum::grid_index({unit->area().x0, unit->area().y0}));
        const auto reached = [&](stratum::point_t p) {
            return goal(p, !taken.contains(stratum::grid_index(p)));
        };
        const stratum::point_t from{hero.area().x0, hero.area().y0};
        if (reached(from)) return 8;
        // Each reached cell keeps the first step of the walk that reached it.
        std::map<stratum::grid_no, std::int32_t> first;
        std::deque<std::pair<stratum::point_t, std::int32_t>> queue{{from, -1}};
        first[stratum::grid_index(from)] = -1;
        while (!queue.empty()) {
            const auto [cell, step] = queue.front();
            queue.pop_front();
            for (const std::int32_t d : {0, 2, 4, 6}) {
                const stratum::point_t o = stratum::dir_offset(d);
                const stratum::point_t next{cell.x + o.x, cell.y + o.y};
                if (layout.cell_at(next).floor != 1) continue;
                if (reached(next)) return step < 0 ? d : step;
                if (taken.contains(stratum::grid_index(next))) continue;
                if (!first.emplace(stratum::grid_index(next), step < 0 ? d : step).second) continue;
                queue.emplace_back(next, step < 0 ? d : step);
            }
        }
        return -1;
    }

    // Walks the hero by the arrow keys along a shortest walk to the nearest
    // cell `goal` accepts (as StepTowards reads it), for at most `steps`
    // steps: each arrow is held until the hero's cell changes, then released
    // while frames run until the driver is ready for the next step, unless
    // the hero has arrived. The arrows name directions on the screen; each
    // step shows which way of the floor the pressed one leads. Returns the
    // last StepTowards answer: 8 once the hero stands on the goal.
    template <class Goal>
    std::int32_t WalkTowards(vessik::battle::system_t& system,
                             const vessik::battle::unit::unit_t& hero, double& at, int steps,
                             Goal goal) {
        std::int32_t turn = 0;
        for (int step = 0; step < steps; ++step) {
            const std::int32_t toward = StepTowards(system, hero, goal);
            if (toward < 0 || toward == 8) return toward;
            const std::int32_t arrow = ((toward - turn) & 7) / 2 * 2;
            const vessik::battle::unit::area_t from = hero.area();
            Arrow(arrow, false);
            for (int frame = 0; frame < 30 && hero.area() == from; ++frame)
                RunFrameAt(at += 1.0 / 30);
            Arrow(arrow, true);
            if (hero.area() == from) {
                ADD_FAILURE() << "the arrow " << arrow << " moved the hero from (" << from.x0 << ","
                              << from.y0 << ") towards " << toward << "\n"
                              << LogText();
                return -1;
            }
            for (std::int32_t d = 0; d < 8; ++d)
                if (vessik::stratum::dir_offset(d) ==
                    vessik::stratum::point_t{hero.area().x0 - from.x0, hero.area().y0 - from.y0})
                    turn = (d - arrow) & 7;
            if (StepTowards(system, hero, goal) == 8) return 8;
            const auto driver = system.driver.lock();
            if (driver == nullptr) {
                ADD_FAILURE() << "the driver ended during the walk";
                return -1;
            }
            for (int frame = 0; frame < 60 && !driver->is_ready(); ++frame)
                RunFrameAt(at += 1.0 / 30);
        }
        return StepTowards(system, hero, goal);
    }

    // Clicks the title's dungeon button and runs frames from clock time
    // `at` on until the driver reaches the player's phase; the battle, or
    // null when it did not.
    vessik::battle::system_t* EnterCave(double& at) {
        FramesAt(at, 20, 0.1);
        if (!ClickTitleButton(4)) return nullptr;
        return RunToPlayerPhase(at);
    }
};

TEST_F(DungeonWalkTest, TheHeroWalksByAnArrowKeyAndStopsWhenItIsReleased) {
    RunProgram([&] {
        double at = 20.0;
        vessik::battle::system_t* system = EnterCave(at);
        ASSERT_NE(system, nullptr) << "the driver reaches the player's phase\n" << LogText();

        const auto hero = vessik::battle::active_player(*system);
        ASSERT_NE(hero, nullptr);
        const std::int32_t direction = OpenDirection(*hero);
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
        vessik::battle::system_t* system = EnterCave(at);
        ASSERT_NE(system, nullptr) << "the driver reaches the player's phase\n" << LogText();
        EXPECT_FALSE(Logged("the opening view still runs")) << LogText();
        EXPECT_TRUE(system->ui().driver_a().empty()) << "nothing left of the opening";

        const auto hero = vessik::battle::active_player(*system);
        ASSERT_NE(hero, nullptr);
        const std::int32_t direction = OpenDirection(*hero);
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

// Out of the rooms the hero sees only what is near: stepping into a
// corridor by the arrow keys darkens the view around a hole over the hero,
// which fades in within a third of a second.
TEST_F(DungeonWalkTest, AStepIntoACorridorShowsTheScopeOverTheHero) {
    RunProgram([&] {
        double at = 20.0;
        vessik::battle::system_t* system = EnterCave(at);
        ASSERT_NE(system, nullptr) << "the driver reaches the player's phase\n" << LogText();
        const auto hero = vessik::battle::active_player(*system);
        ASSERT_NE(hero, nullptr);
        ASSERT_NE(system->floor_holder().layout(), nullptr);
        vessik::Interface::cockpit_t& cockpit = system->ui().implement().cockpit();
        ASSERT_EQ(cockpit.scope(), nullptr) << "the hero starts in a room";

        // The nearest corridor cell with nothing on it.
        const vessik::stratum::implement_t& layout = *system->floor_holder().layout();
        const auto corridor = [&](vessik::stratum::point_t p, bool free) {
            return free && layout.cell_at(p).floor == 1 &&
                   layout.room_of(vessik::stratum::grid_index(p)) == -1;
        };
        const std::int32_t toward = WalkTowards(*system, *hero, at, 40, corridor);
        ASSERT_EQ(toward, 8) << "the hero stands in a corridor\n" << LogText();

        const auto scope = [&] { return cockpit.scope(); };
        for (int frame = 0; frame < 30 && (!scope() || scope()->visibility() < 1.0); ++frame)
            RunFrameAt(at += 1.0 / 30);
        ASSERT_NE(scope(), nullptr) << "the corridor shows the scope\n" << LogText();
        EXPECT_EQ(scope()->visibility(), 1.0) << "faded in within a second";
        EXPECT_EQ(scope()->unit(), hero->id()) << "the hole keeps over the hero";
    });
}

// The stairs down the "dungeon" label lays beside the hero: the hero walks
// onto them by the arrow keys, the exit's yes/no box opens over the cave and
// waits, and its yes leaves the floor with result 4 and the stairs'
// destination, which the label logs once the battle has ended; the party
// then stands on the next floor.
TEST_F(DungeonWalkTest, TheHeroTakesTheStairsDownToTheNextFloor) {
    RunProgram([&] {
        double at = 20.0;
        vessik::battle::system_t* system = EnterCave(at);
        ASSERT_NE(system, nullptr) << "the driver reaches the player's phase\n" << LogText();
        ASSERT_TRUE(Logged("dungeon: stairs 0x")) << LogText();
        const auto hero = vessik::battle::active_player(*system);
        ASSERT_NE(hero, nullptr);
        vessik::stratum::point_t stairs = vessik::stratum::kNonePoint;
        for (const auto& [cell, object] : system->lowers) {
            const auto* trap = dynamic_cast<const vessik::battle::unit::ltrap_t*>(object.get());
            if (trap != nullptr && trap->current_record().id() == 0x01000194)
                stairs = {trap->cell().x, trap->cell().y};
        }
        ASSERT_NE(stairs, vessik::stratum::kNonePoint) << "the stairs lie on the floor";
        EXPECT_EQ(vessik::data::sections().result.get().result, -1) << "no battle result yet";

        const auto on_stairs = [&] {
            return hero->area().x0 == stairs.x && hero->area().y0 == stairs.y;
        };
        const auto box_open = [] { return menu2::CWidgets::GetInstance().Top() != nullptr; };
        ASSERT_FALSE(box_open()) << "nothing over the cave yet";
        const auto at_stairs = [&](vessik::stratum::point_t p, bool /*free*/) {
            return p == stairs;
        };
        WalkTowards(*system, *hero, at, 8, at_stairs);
        ASSERT_TRUE(on_stairs()) << LogText();

        // The after-move phases find the stairs under the hero and ask.
        for (int frame = 0; frame < 60 && !box_open(); ++frame) RunFrameAt(at += 1.0 / 30);
        ASSERT_TRUE(box_open()) << "the exit's box opens over the cave\n" << LogText();
        // The box holds the battle: a second later it still asks.
        for (int frame = 0; frame < 10; ++frame) RunFrameAt(at += 0.1);
        ASSERT_TRUE(box_open());
        EXPECT_NE(system->driver.lock(), nullptr) << "the driver waits for the answer";
        EXPECT_EQ(vessik::data::sections().result.get().result, -1);

        const std::weak_ptr<vessik::battle::main_t> driver_of_first_floor = system->driver;
        // The cursor starts on "no": up to "yes", and Enter decides.
        for (const bool released : {false, true}) {
            Arrow(0, released);
            RunFrameAt(at += 1.0 / 30);
        }
        for (const bool released : {false, true}) {
            RawKey(/*make_code=*/0x1C, /*virtual_key=*/0x0D, released);
            RunFrameAt(at += 1.0 / 30);
        }
        const auto left = [&] { return Logged("dungeon: left with result"); };
        for (int frame = 0; frame < 300 && !left(); ++frame) RunFrameAt(at += 1.0 / 30);
        EXPECT_TRUE(Logged("dungeon: left with result 4, 0x80000001")) << LogText();
        EXPECT_TRUE(driver_of_first_floor.expired()) << "the first floor's driver has ended";
        const vessik::battle::system_t* below = RunToPlayerPhase(at);
        ASSERT_NE(below, nullptr) << "the next floor's battle\n" << LogText();
        EXPECT_EQ(below->floor_desc.serial, 2);
    });
}

}  // namespace
