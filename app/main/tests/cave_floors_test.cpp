// The sample cave played through from the title: its stairs lead from floor
// to floor, the cave lord's fall on the last floor plays the ending scene,
// the staff roll and the title, and any other way out brings the party to
// the camp with what it carries. The developer's words (typed with the
// Applications key held) stand in for the fights: "win" takes a floor's
// stairs, or defeats every enemy on a floor without stairs; "esc" escapes.
#include <gtest/gtest.h>

#include <cfloat>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/main/tests/fixed_random_seeds.h"
#include "app/main/tests/sample_scene_fixture.h"
#include "battle/driver/battle_main.h"
#include "battle/system/system.h"
#include "battle/units/enemy_unit.h"
#include "battle/units/player_unit.h"
#include "battle/units/spawn_cells.h"
#include "battle/units/unit_object.h"
#include "data/save/data_store.h"
#include "data/save/game_data_reset.h"
#include "data/save/script_vars.h"
#include "scenario/layers/select_menu.h"
#include "scenario/title/staff_roll.h"
#include "scenario/title/title_screen.h"

namespace {

namespace battle = vessik::battle;

constexpr std::int32_t kCaveRat = 0x01000104;
constexpr std::int32_t kCaveSlime = 0x01000108;
constexpr std::int32_t kCaveJelly = 0x01000120;
constexpr std::int32_t kRedWisp = 0x01000140;
constexpr std::int32_t kCaveLord = 0x01000130;
constexpr std::int32_t kStairs = 0x01000194;
constexpr std::int32_t kImp = 0x01000160;
constexpr std::int32_t kSleepTrap = 0x01000193;

// What a floor holds: the kinds of its enemies, its boss count, whether the
// stairs lie on it, its traps and floor items.
struct floor_contents_t {
    std::multiset<std::int32_t> enemies;
    std::size_t bosses = 0;
    bool stairs = false;
    std::size_t traps = 0;
    std::multiset<std::int32_t> trap_kinds;
    std::size_t items = 0;
};

floor_contents_t ContentsOf(const battle::system_t& system) {
    floor_contents_t contents;
    for (const auto& [id, object] : system.units) {
        const auto enemy = std::dynamic_pointer_cast<battle::unit::enemy_unit_t>(object);
        if (enemy != nullptr) contents.enemies.insert(object->base_record().id());
    }
    for (const auto& boss : system.bosses) contents.bosses += boss.expired() ? 0 : 1;
    for (const auto& [cell, object] : system.lowers) {
        if (const auto* trap = dynamic_cast<const battle::unit::ltrap_t*>(object.get())) {
            if (trap->current_record().id() == kStairs) {
                contents.stairs = true;
            } else {
                ++contents.traps;
                contents.trap_kinds.insert(trap->current_record().id());
            }
        }
        if (dynamic_cast<const battle::unit::litem_t*>(object.get()) != nullptr) ++contents.items;
    }
    return contents;
}

class CaveFloorsTest : public solvenk::testing::SampleSceneTest {
protected:
    void TearDown() override {
        set_staff_music_clock_for_testing(nullptr);
        SampleSceneTest::TearDown();
    }

    // Types `word` with the Applications key held while the driver waits for
    // the player.
    void TypeDeveloperWord(double& at, const char* word) {
        AppsKey(false);
        RunFrameAt(at += 1.0 / 30);
        TypeText(word);
        RunFrameAt(at += 1.0 / 30);
        AppsKey(true);
    }
    // Runs frames until `done` holds, at most ten seconds of play.
    bool RunUntil(double& at, const std::function<bool()>& done) {
        for (int frame = 0; frame < 300 && !done(); ++frame) RunFrameAt(at += 1.0 / 30);
        return done();
    }
    // Takes the current floor's stairs ("win" on a floor with stairs) and
    // runs until the next floor's battle waits for the player: that battle,
    // or null.
    battle::system_t* TakeStairs(double& at, std::int32_t next_floor) {
        TypeDeveloperWord(at, "win");
        const std::string down = "dungeon: down to " + std::to_string(next_floor);
        if (!RunUntil(at, [&] { return Logged(down); })) return nullptr;
        battle::system_t* system = RunToPlayerPhase(at);
        return system != nullptr && system->floor_desc.serial == next_floor ? system : nullptr;
    }
    // From the title down to the cave's last floor; its battle at the
    // player's phase, or null.
    battle::system_t* DescendToTheLord(double& at) {
        if (!OpenSampleCave(at) || RunToPlayerPhase(at) == nullptr) return nullptr;
        if (TakeStairs(at, 2) == nullptr) return nullptr;
        return TakeStairs(at, 3);
    }
};

// With the program's random source fixed, as the plays run, the floors of a
// new game entered from the title show the capturable imp on the second
// floor and a sleep trap above the third.
TEST_F(CaveFloorsTest, TheStairsLeadFromFloorToFloorEachWithItsOwnEnemies) {
    const solvenk::testing::FixedRandomSeeds seeds;
    RunProgram([&] {
        double at = 20.0;
        ASSERT_TRUE(OpenSampleCave(at)) << LogText();
        battle::system_t* system = RunToPlayerPhase(at);
        ASSERT_NE(system, nullptr) << LogText();
        ASSERT_EQ(system->floor_desc.serial, 1);
        const floor_contents_t first = ContentsOf(*system);
        EXPECT_TRUE(first.stairs);
        EXPECT_GE(first.traps, 1u);
        EXPECT_GE(first.items, 1u);
        EXPECT_EQ(first.bosses, 0u);
        for (const std::int32_t kind : first.enemies) EXPECT_EQ(kind, kCaveRat) << std::hex << kind;
        const std::vector<std::uint8_t> first_layout =
            system->floor_holder().layout()->saved_block();

        // Floor 2: rats, cave slimes and imps, three to five, with the imp
        // the label lays beside the party, and stairs again, laid away from
        // the party's room.
        system = TakeStairs(at, 2);
        ASSERT_NE(system, nullptr) << LogText();
        EXPECT_TRUE(Logged("dungeon: left with result 4, 0x80000001")) << LogText();
        EXPECT_EQ(system->floor_desc.level, 2);
        const floor_contents_t second = ContentsOf(*system);
        EXPECT_GE(second.enemies.size(), 3u);
        EXPECT_LE(second.enemies.size(), 6u);
        for (const std::int32_t kind : second.enemies)
            EXPECT_TRUE(kind == kCaveRat || kind == kCaveSlime || kind == kImp) << std::hex << kind;
        EXPECT_GE(second.enemies.count(kImp), 1u) << "an imp to capture";
        EXPECT_GE(first.trap_kinds.count(kSleepTrap) + second.trap_kinds.count(kSleepTrap), 1u)
            << "a sleep trap on the first or the second floor";
        EXPECT_TRUE(second.stairs);
        EXPECT_GE(second.traps, 2u);
        EXPECT_GE(second.items, 1u);
        EXPECT_EQ(second.bosses, 0u);
        EXPECT_NE(system->floor_holder().layout()->saved_block(), first_layout)
            << "each floor is laid out from the game's seeds and its own serial";
        ASSERT_NE(battle::active_player(*system), nullptr) << "the party came down";

        // Floor 3, the last: the cave lord's room with jellies and wisps,
        // and no stairs.
        system = TakeStairs(at, 3);
        ASSERT_NE(system, nullptr) << LogText();
        EXPECT_EQ(system->floor_desc.level, 3);
        const floor_contents_t third = ContentsOf(*system);
        EXPECT_EQ(third.enemies.count(kCaveLord), 1u);
        EXPECT_EQ(third.bosses, 1u);
        EXPECT_FALSE(third.stairs);
        EXPECT_GE(third.traps, 1u);
        EXPECT_GE(third.items, 1u);
        EXPECT_EQ(third.trap_kinds.count(kSleepTrap), 0u) << "sleep traps lie above";
        for (const std::int32_t kind : third.enemies)
            EXPECT_TRUE(kind == kCaveLord || kind == kCaveJelly || kind == kRedWisp ||
                        kind == kRedWisp + 1)
                << std::hex << kind;
        EXPECT_GE(third.enemies.size(), 3u) << "the lord and two or three others";
        EXPECT_FALSE(Logged("out of the cave")) << LogText();
        vessik::data::reset_game_data();
    });
}

TEST_F(CaveFloorsTest, TheLordsFallPlaysTheEndingTheStaffRollAndTheTitle) {
    RunProgram([&] {
        double at = 20.0;
        battle::system_t* system = DescendToTheLord(at);
        ASSERT_NE(system, nullptr) << LogText();

        // Every enemy falls; the lord's fall clears the room and ends the
        // battle.
        TypeDeveloperWord(at, "win");
        ASSERT_TRUE(RunUntil(at, [] { return Logged("trial: ending"); })) << LogText();
        EXPECT_TRUE(Logged("dungeon: kill 0x01000130")) << LogText();
        EXPECT_TRUE(Logged("dungeon: the cave lord fell")) << LogText();
        EXPECT_EQ(battle::current_system(), nullptr) << "the battle was released";

        // Fa's two pages, read by clicks, then the staff roll on the music's
        // clock.
        static std::uint32_t music = 0;
        music = 0;
        set_staff_music_clock_for_testing([] { return music; });
        ASSERT_TRUE(PlayUntil(
            at, [] { return staff_state().process != nullptr; }, 10))
            << LogText();
        EXPECT_EQ(vessik::data::ivalue_at(40), 1) << "the ending flag";
        music = 21000;
        ASSERT_TRUE(PlayUntil(
            at, [] { return title_process() != nullptr; }, 0))
            << LogText();
        EXPECT_TRUE(Logged(" ending true")) << "the title reads the ending as seen\n" << LogText();
        EXPECT_FALSE(Logged("out of the cave")) << LogText();
        vessik::data::reset_game_data();
    });
}

TEST_F(CaveFloorsTest, AnEscapeBringsThePartyToTheCampWithWhatItCarries) {
    RunProgram([&] {
        double at = 20.0;
        ASSERT_TRUE(OpenSampleCave(at)) << LogText();
        ASSERT_NE(RunToPlayerPhase(at), nullptr) << LogText();
        battle::system_t* system = TakeStairs(at, 2);
        ASSERT_NE(system, nullptr) << LogText();
        const auto bag = vessik::data::sections().items.get().items;
        ASSERT_FALSE(bag.empty()) << "the herbs, the stones and the ring";

        TypeDeveloperWord(at, "esc");
        ASSERT_TRUE(RunUntil(at, [] { return choice_state().active; })) << LogText();
        EXPECT_TRUE(Logged("dungeon: left with result 1")) << LogText();
        EXPECT_TRUE(Logged("dungeon: out of the cave")) << LogText();
        EXPECT_EQ(battle::current_system(), nullptr) << "the battle was released";
        const auto kept = vessik::data::sections().items.get().items;
        ASSERT_EQ(kept.size(), bag.size());
        for (std::size_t i = 0; i < bag.size(); ++i) {
            EXPECT_EQ(kept[i].id, bag[i].id) << i;
            EXPECT_EQ(kept[i].count_or_owner, bag[i].count_or_owner) << i;
        }
        vessik::data::reset_game_data();
    });
}

// The developer's floor jump takes the cave's floor numbers: "3f" typed on
// the first floor leaves it for the cave lord's room.
TEST_F(CaveFloorsTest, TheFloorJumpLeavesTheFirstFloorForTheLordsRoom) {
    RunProgram([&] {
        double at = 20.0;
        ASSERT_TRUE(OpenSampleCave(at)) << LogText();
        ASSERT_NE(RunToPlayerPhase(at), nullptr) << LogText();
        TypeDeveloperWord(at, "3f");
        ASSERT_TRUE(RunUntil(at, [] { return Logged("dungeon: down to 3"); })) << LogText();
        EXPECT_TRUE(Logged("@3F")) << LogText();
        battle::system_t* system = RunToPlayerPhase(at);
        ASSERT_NE(system, nullptr) << LogText();
        EXPECT_EQ(system->floor_desc.serial, 3);
        EXPECT_EQ(ContentsOf(*system).bosses, 1u) << "the cave lord";
        vessik::data::reset_game_data();
    });
}

// A party that falls reaches the camp recovered: its HP and MP read full
// again (the status starts afresh).
TEST_F(CaveFloorsTest, AFallenPartyReachesTheCampWithItsHpAndMpAfresh) {
    RunProgram([&] {
        double at = 20.0;
        ASSERT_TRUE(OpenSampleCave(at)) << LogText();
        battle::system_t* system = RunToPlayerPhase(at);
        ASSERT_NE(system, nullptr) << LogText();
        battle::unit::set_player_hp(3.0);
        battle::unit::set_player_mp(0);

        TypeDeveloperWord(at, "lose");
        ASSERT_TRUE(RunUntil(at, [] { return choice_state().active; })) << LogText();
        EXPECT_TRUE(Logged("dungeon: left with result 3")) << LogText();
        EXPECT_TRUE(Logged("dungeon: out of the cave")) << LogText();
        const auto& status = vessik::data::status_instance().get();
        EXPECT_EQ(status.hp, DBL_MAX) << "full HP";
        EXPECT_EQ(status.first, 2147483647) << "full MP";
        vessik::data::reset_game_data();
    });
}

}  // namespace
