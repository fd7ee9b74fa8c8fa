// The scenario's script functions on the recording device: a script host
// with the whole script API over the scenario of a 1280 x 720 design
// screen, the log read back as written, and what the scenario player keeps
// put back afterwards.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include <lua.hpp>

#include "app/settings_values.h"
#include "scenario/layers/layer_command.h"
#include "scenario/layers/links.h"
#include "scenario/layers/picture_functions.h"
#include "scenario/layers/select_menu.h"
#include "scenario/layers/touch_areas.h"
#include "scenario/messages/back_voices.h"
#include "scenario/messages/backlog.h"
#include "scenario/messages/message_face.h"
#include "scenario/messages/message_font.h"
#include "scenario/messages/message_layout.h"
#include "scenario/messages/message_line.h"
#include "scenario/messages/message_text_layer.h"
#include "scenario/messages/message_window.h"
#include "scenario/messages/music_functions.h"
#include "scenario/messages/page_functions.h"
#include "scenario/messages/page_wait_mark.h"
#include "scenario/player/random_lots.h"
#include "scenario/player/system_flags.h"
#include "scenario/saves/save_game.h"
#include "scenario/saves/save_point.h"
#include "scenario/saves/save_slot_file.h"
#include "scenario/saves/save_snapshot.h"
#include "scenario/tests/scenario_device_fixture.h"
#include "script/api/script_api.h"
#include "script/lua_script.h"
#include "script/script_hooks.h"
#include "script/script_variables.h"
#include "script/tests/lua_chunks.h"
#include "ui/frame_menu.h"

class ScenarioApiTest : public ScenarioDeviceTest {
protected:
    void SetUp() override {
        ScenarioDeviceTest::SetUp();
        script_hooks::reset_script_hooks_for_testing();
        RegisterScriptApi();
        host_ = &CreateScriptHost();
        host_->Open();
    }
    void TearDown() override {
        DestroyScriptHost();
        SetScriptApiOpen(nullptr);
        ResetChoiceMenus();
        reset_frame_menus_for_testing();
        ResetLinks();
        ResetPageFunctions();
        ClearTypingQueue();
        message_page() = {};
        GetBacklog().ClearBacklog();
        reset_page_wait_mark_for_testing();
        ReleaseMessageFaces();
        ReleaseMessageTextLayers();
        ReleaseMessageFonts();
        reset_message_windows_for_testing();
        _clearlot();
        reset_save_game_for_testing();
        ResetSaveSnapshot();
        main_save_data() = {};
        ClearBackVoiceChannels();
        reset_music_functions_for_testing();
        reset_system_flags_for_testing();
        touch_records().clear();
        reset_script_variables_for_testing();
        script_hooks::reset_script_hooks_for_testing();
        settings_values() = {};
        ScenarioDeviceTest::TearDown();
    }

    lua_State* L() const { return host_->state(); }

    // Runs a chunk under a fresh name; true when no error was reported.
    bool Run(const std::string& chunk) {
        return script_testing::RunChunk(*host_, "chunk" + std::to_string(++chunks_), chunk);
    }
    // The expression's value as text (tostring).
    std::string Eval(const std::string& expression) {
        return script_testing::EvalChunk(*host_, "chunk" + std::to_string(++chunks_), expression);
    }
    // The message of a failed protected call of `chunk`, or "" when it ran.
    std::string ErrorOf(const std::string& chunk) {
        return script_testing::ErrorOfChunk(L(), chunk);
    }

    // How often the log holds `line` (a whole line).
    int LogCount(const std::wstring& line) const {
        int count = 0;
        for (std::size_t at = log_.find(line + L"\r\n"); at != std::wstring::npos;
             at = log_.find(line + L"\r\n", at + 1))
            ++count;
        return count;
    }

    CLuaScript* host_ = nullptr;
    int chunks_ = 0;
};
