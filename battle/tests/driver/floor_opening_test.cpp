// The floor start: the first call for a battle points the camera at the
// active player; later calls, and a floor without a player, only mark the
// battle as started.
#include "battle/driver/floor_opening.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "battle/system/system.h"
#include "battle/tests/floor_contents_support.h"
#include "battle/units/unit_view.h"
#include "interface/actors/actor.h"
#include "interface/actors/actor_table.h"
#include "interface/commands/implement.h"
#include "interface/tests/commands/scene_passes.h"

namespace {

namespace battle = vessik::battle;
using vessik::Interface::command_kind_t;

const std::vector<std::string> kRoom = {
    "#######", "#11111#", "#11111#", "#11111#", "#######",
};

class FloorOpeningTest : public battle_test::FloorContentsTest {
protected:
    void SetUp() override {
        FloorContentsTest::SetUp();
        vessik::Interface::unload_actor_table();
        WriteRecords("table btUnit\nrecord\nid 10\nkind 1\nsize 1\nmodel_id 0x21FFFFFF\n");
        WriteRecords("table btActor\nrecord\nid 10\nkind_letter 83\nnumber 7\nscale 1\n");
    }
    void TearDown() override {
        FloorContentsTest::TearDown();
        vessik::Interface::unload_actor_table();
    }
    // The camera commands that took a unit's actor.
    std::vector<std::uint32_t> Tracked() const {
        std::vector<std::uint32_t> units;
        for (const battle_test::pushed_t& p : pushed_)
            if (p.kind == command_kind_t::tracked_actor) units.push_back(p.actor);
        return units;
    }
};

TEST_F(FloorOpeningTest, TheFirstStartPointsTheCameraAtThePlayerOnce) {
    battle::system_t& system = Floor(kRoom);
    const auto player = AddPlayer(system, 10, 2, 2);
    battle::make_unit_actor(system, *player, battle::kSetupView, vessik::Interface::role_t::setup);
    for (int k = 0; k < 10 && !system.ui().implement().actors().find_actor(player->id()); ++k)
        system.advancers().call_each_sorted(interface_test::scene_passes_t::playing(0.1));
    ASSERT_TRUE(system.ui().implement().actors().find_actor(player->id()));
    pushed_.clear();

    battle::start_floor(system);
    EXPECT_EQ(Tracked(), (std::vector<std::uint32_t>{player->id()}));
    EXPECT_TRUE(system.ui().implement().is_following()) << "the camera took the player's actor";
    EXPECT_FALSE(system.setup_cell) << "the start token is released";
    EXPECT_EQ(system.started[1], 1);

    // A second call only marks the battle as started again.
    system.started[1] = 0;
    system.ui().implement().stop_follow();
    pushed_.clear();
    battle::start_floor(system);
    EXPECT_TRUE(Tracked().empty());
    EXPECT_FALSE(system.ui().implement().is_following());
    EXPECT_EQ(system.started[1], 1);
}

TEST_F(FloorOpeningTest, AFloorWithoutAPlayerOnlyConsumesTheTokenAndStarts) {
    battle::system_t& system = Floor(kRoom);
    AddUnit(system, 10, 2, 2);
    pushed_.clear();
    battle::start_floor(system);
    EXPECT_TRUE(pushed_.empty()) << "no camera and no opening view";
    EXPECT_FALSE(system.setup_cell);
    EXPECT_EQ(system.started[1], 1);
}

}  // namespace
