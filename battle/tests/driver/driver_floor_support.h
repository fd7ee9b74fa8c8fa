// A battle driver over the open room of eight by eight cells: the driver's
// hand clock at 100 s, no saves kept from earlier tests, and a frame whose
// input is in focus, on top and accepted. `Start` lays the room with player
// character 10 at (4, 4) and makes the driver; `Stop` releases the battle.
#pragma once

#include <cstdint>
#include <memory>

#include "battle/driver/battle_main.h"
#include "battle/driver/driver_clock.h"
#include "battle/system/auto_save.h"
#include "battle/system/lifecycle.h"
#include "battle/system/system.h"
#include "battle/tests/driver/driver_test_clock.h"
#include "battle/tests/floor_contents_support.h"
#include "battle/units/player_unit.h"
#include "core/advance_info.h"
#include "core/input_info.h"
#include "data/records/master_tables.h"

namespace battle_test {

class DriverFloorTest : public FloorContentsTest {
protected:
    static constexpr std::int32_t kDriverHero = 10;

    void SetUp() override {
        FloorContentsTest::SetUp();
        g_now = 100.0;
        vessik::battle::set_driver_clock_for_testing(&DriverTestClock);
        vessik::battle::reset_saves_for_testing();
        info_.focus = true;
        info_.is_top = true;
        info_.accept_input = true;
    }
    void TearDown() override {
        Stop();
        vessik::battle::reset_saves_for_testing();
        vessik::battle::set_driver_clock_for_testing(nullptr);
        FloorContentsTest::TearDown();
    }

    vessik::battle::system_t& Start(bool with_player = true) {
        vessik::battle::system_t& system = Floor(kOpenRoom);
        if (with_player) {
            player_ = AddPlayer(system, kDriverHero, 4, 4);
            // The party's conditions outlive a floor; each case starts free.
            player_->clear_conditions();
        }
        driver_ = vessik::battle::make_battle_main(system);
        system.turn.driver_counters = {system.turn.first_counter, system.turn.second_counter};
        return system;
    }
    void Stop() {
        driver_.reset();
        player_.reset();
        vessik::battle::_BTL_Release();
    }
    vessik::inputter::state_t State() {
        return vessik::inputter::state_t{&info_,   &record_.cursor(), info_.accept_input,
                                         1.0 / 60, &record_,          {}};
    }
    void Hold(std::int32_t condition) {
        ASSERT_TRUE(player_->add_passive(info::conditioninf_by_id(condition), 99).exists);
    }

    vessik::advance_info_t info_;
    vessik::input_info::input_inf_t record_;
    std::shared_ptr<vessik::battle::unit::player_unit_t> player_;
    std::shared_ptr<vessik::battle::main_t> driver_;
};

}  // namespace battle_test
