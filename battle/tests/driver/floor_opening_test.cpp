// The floor start: the first call for a battle points the camera at the
// active player and marks again what a restored battle had marked; later
// calls, and a floor without a player, only mark the battle as started.
#include "battle/driver/floor_opening.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "battle/system/system.h"
#include "battle/tests/floor_contents_support.h"
#include "battle/units/unit_object.h"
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
// The room with a corridor leading east out of the player's sight.
const std::vector<std::string> kRoomAndCorridor = {
    "##############", "#11111########", "#11111++++++++", "#11111########", "##############",
};
constexpr std::int32_t kTrapRecord = 1014;  // a floor object of kind 3: a trap

class FloorOpeningTest : public battle_test::FloorContentsTest {
protected:
    void SetUp() override {
        FloorContentsTest::SetUp();
        vessik::Interface::unload_actor_table();
        WriteRecords(
            "table btUnit\nrecord\nid 10\nkind 1\nsize 1\nmodel_id 0x21FFFFFF\n"
            "record\nid 1014\nkind 3\nsize 1\nmodel_id 0x21FFFFFF\n");
        WriteRecords(
            "table btActor\nrecord\nid 10\nkind_letter 83\nnumber 7\nscale 1\n"
            "record\nid 1014\nkind_letter 83\nnumber 7\nscale 1\n");
    }
    void TearDown() override {
        FloorContentsTest::TearDown();
        vessik::Interface::unload_actor_table();
    }
    vessik::Interface::actor_t* ActorOf(vessik::battle::system_t& system, std::uint32_t id) {
        for (int k = 0; k < 10 && !system.ui().implement().actors().find_actor(id); ++k)
            system.advancers().call_each_sorted(interface_test::scene_passes_t::playing(0.1));
        return system.ui().implement().actors().find_actor(id).get();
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

// A restored battle holds the ids whose markers were settled when it was
// saved. The floor start marks them again before the opening view, and the
// view, which does not see the trap down the corridor, leaves its settled
// marker shown and kept for the next save.
TEST_F(FloorOpeningTest, ARestoredBattlesMarksSurviveTheOpeningView) {
    battle::system_t& system = Floor(kRoomAndCorridor);
    const auto player = AddPlayer(system, 10, 7, 2);
    const vessik::battle::unit::object_args_t args{
        &system,
        vessik::battle::unit::next_object_id(system.serial_counter),
        info::find_unitinf(kTrapRecord),
        nullptr,
        {13, 2}};
    auto trap = std::make_shared<vessik::battle::unit::lower_t>(args);
    system.lowers.add(trap);
    battle::make_unit_actor(system, *player, battle::kSetupView, vessik::Interface::role_t::setup);
    battle::make_lower_actor(system, *trap, battle::kSetupView, vessik::Interface::role_t::setup);
    // What the restore leaves: the battle's id-mark list and the screen's
    // saved set.
    system.marked_units =
        std::make_shared<std::set<std::uint32_t>>(std::set<std::uint32_t>{trap->id()});
    system.ui().implement().marked().replace(*system.marked_units);

    battle::start_floor(system);
    vessik::Interface::actor_t* trap_actor = ActorOf(system, trap->id());
    ASSERT_NE(trap_actor, nullptr);
    for (int k = 0; k < 10; ++k)
        system.advancers().call_each_sorted(interface_test::scene_passes_t::playing(0.1));
    EXPECT_TRUE(trap_actor->marker().shown) << "the restored trap's marker shows";
    EXPECT_TRUE(trap->hide_token) << "the opening view hid the trap";
    EXPECT_EQ(system.ui().implement().marked().ids(), *system.marked_units)
        << "and the next save keeps it";
}

}  // namespace
