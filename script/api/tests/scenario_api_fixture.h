// Script API tests of the scenario's functions: an open script host with the
// API registered, over the recording device on a 1280 x 720 design screen;
// what the scenario player keeps is put back afterwards.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include <lua.hpp>

#include "app/settings_values.h"
#include "scenario/backlog.h"
#include "scenario/layer_command.h"
#include "scenario/links.h"
#include "scenario/message_face.h"
#include "scenario/message_font.h"
#include "scenario/message_layout.h"
#include "scenario/message_line.h"
#include "scenario/message_text_layer.h"
#include "scenario/message_window.h"
#include "scenario/page_functions.h"
#include "scenario/page_wait_mark.h"
#include "scenario/picture_functions.h"
#include "scenario/system_flags.h"
#include "scenario/tests/scenario_device_fixture.h"
#include "script/api/script_api.h"
#include "script/lua_script.h"
#include "script/script_hooks.h"
#include "script/script_variables.h"

class ScenarioApiTest : public ScenarioDeviceTest {
protected:
    void SetUp() override {
        ScenarioDeviceTest::SetUp();
        RegisterScriptApi();
        host_ = &CreateScriptHost();
        host_->Open();
    }
    void TearDown() override {
        DestroyScriptHost();
        SetScriptApiOpen(nullptr);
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
        reset_system_flags_for_testing();
        reset_script_variables_for_testing();
        script_hooks::reset_script_hooks_for_testing();
        settings_values() = {};
        ScenarioDeviceTest::TearDown();
    }

    // Runs a chunk; true when it ran without a reported error.
    bool Run(const std::string& chunk) {
        const std::string name = "chunk" + std::to_string(++chunks_);
        return host_->LoadScriptBuffer(name, chunk.data(), chunk.size());
    }
    // The value of an expression as tostring gives it.
    std::string Eval(const std::string& expression) {
        Run("__eval = tostring(" + expression + ")");
        lua_getglobal(host_->state(), "__eval");
        const char* text = lua_tostring(host_->state(), -1);
        std::string value = text != nullptr ? text : "<none>";
        lua_pop(host_->state(), 1);
        return value;
    }
    // The message of the error a chunk raises, or "" when it ran.
    std::string ErrorOf(const std::string& chunk) {
        lua_State* L = host_->state();
        const int top = lua_gettop(L);
        std::string message;
        if (luaL_loadstring(L, chunk.c_str()) != 0 || lua_pcall(L, 0, 0, 0) != 0)
            message = lua_isstring(L, -1) ? lua_tostring(L, -1) : "<not a string>";
        lua_settop(L, top);
        return message;
    }

    CLuaScript* host_ = nullptr;
    int chunks_ = 0;
};
