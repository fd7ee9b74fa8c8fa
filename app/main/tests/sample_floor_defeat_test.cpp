// The battle driver's "defeat every enemy" on the sample cave's first floor,
// started from the title as a player starts it: every cave rat falls with
// its dying figure and the order that takes it off the field, and the party
// stays on the floor.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/main/tests/program_run_fixture.h"
#include "battle/acts/act_builder.h"
#include "battle/acts/act_orders.h"
#include "battle/acts/presentation_builders.h"
#include "battle/system/system.h"
#include "battle/units/enemy_unit.h"
#include "data/save/game_data_reset.h"
#include "scenario/title/title_screen.h"

namespace {

namespace battle = vessik::battle;
namespace act = vessik::battle::act;

// The sample units: the hero and the two companions that start with him,
// and the cave rat that the first floor's race column draws.
constexpr std::int32_t kHero = 0x01000001;
constexpr std::int32_t kFox = 0x01000002;
constexpr std::int32_t kSlime = 0x01000101;
constexpr std::int32_t kCaveRat = 0x01000104;

class SampleFloorDefeatTest : public solvenk::testing::ProgramRunTest {
protected:
    // Clicks the title's "dungeon" and plays a second of frames; the battle
    // then holds the cave's first floor.
    battle::system_t* EnterCave() {
        double at = 20.0;
        if (!OpenSampleCave(at)) return nullptr;
        battle::system_t* system = battle::current_system();
        return system != nullptr && system->floor_ready() ? system : nullptr;
    }
};

TEST_F(SampleFloorDefeatTest, EveryCaveRatFallsWithItsOrdersAndThePartyStays) {
    RunProgram([&] {
        battle::system_t* system = EnterCave();
        ASSERT_NE(system, nullptr) << LogText();
        ASSERT_EQ(system->floor_desc.serial, 1);

        std::vector<std::uint32_t> rats;
        std::map<std::int32_t, std::uint32_t> party;
        for (const auto& [id, object] : system->units) {
            const std::int32_t kind = object->base_record().id();
            if (kind == kCaveRat) rats.push_back(id);
            if (kind == kHero || kind == kFox || kind == kSlime) party[kind] = id;
        }
        // The first floor draws two to four enemies, all of the rat column,
        // and has no boss.
        ASSERT_GE(rats.size(), 2u);
        ASSERT_LE(rats.size(), 4u);
        ASSERT_EQ(party.size(), 3u);
        EXPECT_TRUE(system->bosses.empty());

        const act::act_list_t acts = battle::logic::defeat_all_enemies(*system);

        std::set<std::uint32_t> left;
        for (const auto& [id, object] : system->units) {
            left.insert(id);
            EXPECT_EQ(std::dynamic_pointer_cast<battle::unit::enemy_unit_t>(object), nullptr)
                << std::hex << "an enemy stayed: " << object->base_record().id();
        }
        for (const std::uint32_t rat : rats) EXPECT_EQ(left.count(rat), 0u) << std::hex << rat;
        for (const auto& [kind, id] : party) EXPECT_EQ(left.count(id), 1u) << std::hex << kind;

        // Each rat: one dying figure, then (after its defeat's own lines)
        // the one order that takes it off the field, before the next rat's
        // figure; the rats fall in unit-map order.
        std::vector<std::uint32_t> figures, hidden;
        for (const auto& order : acts) {
            if (const auto* anime = dynamic_cast<const act::dead_anime_t*>(order.get())) {
                EXPECT_EQ(figures.size(), hidden.size()) << "a figure before the last one's hide";
                figures.push_back(anime->target);
            }
            if (const auto* hide = dynamic_cast<const act::dead_to_hide_t*>(order.get())) {
                ASSERT_EQ(hidden.size() + 1, figures.size()) << "a hide without its figure";
                EXPECT_EQ(hide->target, figures.back());
                EXPECT_EQ(hide->kind, kCaveRat);
                hidden.push_back(hide->target);
            }
        }
        EXPECT_EQ(figures, rats);
        EXPECT_EQ(hidden, rats);

        // Nothing left to defeat: a second call orders no figure.
        for (const auto& order : battle::logic::defeat_all_enemies(*system))
            EXPECT_EQ(dynamic_cast<const act::dead_anime_t*>(order.get()), nullptr);
        vessik::data::reset_game_data();
    });
}

TEST_F(SampleFloorDefeatTest, APlayedDefeatCallsTheScriptsKillLabelWithTheRatsRecord) {
    RunProgram([&] {
        battle::system_t* system = EnterCave();
        ASSERT_NE(system, nullptr) << LogText();
        act::play_orders(system->ui(), battle::logic::defeat_all_enemies(*system));
        double at = 30.0;
        for (int frame = 0; frame < 240; ++frame) RunFrameAt(at += 1.0 / 30);
        EXPECT_NE(LogText().find("dungeon: kill 0x01000104 result "), std::string::npos)
            << LogText();
        vessik::data::reset_game_data();
    });
}

}  // namespace
