// Test fixture of saving and loading game data: the scenario's services and
// the game-data writer over a program folder holding the scripts "_global"
// and "trial", and every save slot, snapshot, variable and flag put back
// afterwards.
#pragma once

#include "core/process.h"
#include "data/save/data_store.h"
#include "platform/win/file.h"
#include "scenario/player/scenario_host.h"
#include "scenario/player/scenario_services.h"
#include "scenario/player/system_flags.h"
#include "scenario/saves/save_game.h"
#include "scenario/saves/save_slot_file.h"
#include "scenario/saves/save_snapshot.h"
#include "scenario/saves/slot_table.h"
#include "script/prepare_script.h"
#include "script/script_variables.h"
#include "script/tests/script_fixture.h"

class SaveGameFixture : public script_testing::ScriptFixture {
protected:
    void OpenHost() override {}
    void SetUp() override {
        ScriptFixture::SetUp();
        reset_prepare_script_for_testing();
        register_scenario_services();
        set_data_save_writer(&vessik::data::data_store_save_writer());
        AddFile("script\\_global.scb", "function initialized() end\n");
        AddFile("script\\trial.scb",
                "function _trial_jump_(label) entered = label end\n"
                "function load_init() loaded = (loaded or 0) + 1 end\n");
    }
    void TearDown() override {
        // A load's script entry pushes the script process.
        while (!ProcessList().empty()) ReleaseProcess(ProcessList().back());
        win::SetFileFaultForTesting(win::FileCall::kMove, 0);
        set_data_save_writer(nullptr);
        unregister_scenario_services();
        ScriptFixture::TearDown();
        reset_save_game_for_testing();
        reset_slot_table_for_testing();
        reset_save_slots_for_testing();
        release_save_snapshot();
        reset_scenario_host_for_testing();
        reset_script_variables_for_testing();
        reset_system_flags_for_testing();
        vessik::data::clear_data_store_for_testing();
    }
};
