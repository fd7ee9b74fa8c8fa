// Test fixture of the script host: an open host whose scripts come from an
// in-memory file table, with every log write captured.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include <lua.hpp>

#include "core/log.h"
#include "platform/win/debug_output.h"
#include "script/lua_script.h"
#include "script/script_hooks.h"
#include "script/script_value_list.h"

namespace script_testing {

class ScriptFixture : public ::testing::Test {
protected:
    void SetUp() override {
        reset_log_for_testing();
        script_hooks::reset_script_hooks_for_testing();
        win::SetDebugOutputSink([this](std::wstring_view text) {
            std::string narrow;
            for (const wchar_t c : text) narrow += c < 0x80 ? static_cast<char>(c) : '?';
            writes_.push_back(narrow);
        });
        // Paths relative to the program folder, as the path tables give them
        // below their base folder.
        script_hooks::files().path = [](int category, const std::string& name) {
            const bool has_extension = name.find('.') != std::string::npos;
            if (category == script_hooks::kCategoryPicture)
                return "bmp\\" + name + (has_extension ? "" : ".png");
            return "script\\" + name + (has_extension ? "" : ".scb");
        };
        script_hooks::files().load =
            [this](const std::string& path) -> std::optional<std::vector<char>> {
            const auto found = files_.find(path);
            if (found == files_.end()) return std::nullopt;
            return std::vector<char>(found->second.begin(), found->second.end());
        };
        OpenHost();
    }

    void TearDown() override {
        DestroyScriptHost();
        win::SetDebugOutputSink({});
        script_hooks::reset_script_hooks_for_testing();
        reset_log_for_testing();
    }

    // Opens the host; the API fixture registers the API first.
    virtual void OpenHost() {
        host_ = &CreateScriptHost();
        host_->Open();
    }

    lua_State* L() const { return host_->state(); }

    void AddFile(const std::string& path, const std::string& text) { files_[path] = text; }

    // Runs a chunk under a fresh name; true when it ran without a reported error.
    bool Run(const std::string& chunk) {
        const std::string name = "chunk" + std::to_string(++chunks_);
        return host_->LoadScriptBuffer(name, chunk.data(), chunk.size());
    }

    // Evaluates an expression to a string (tostring of the value).
    std::string Eval(const std::string& expression) {
        Run("__eval = tostring(" + expression + ")");
        lua_getglobal(L(), "__eval");
        std::string value = lua_isstring(L(), -1) ? lua_tostring(L(), -1) : "<none>";
        lua_pop(L(), 1);
        return value;
    }

    // A global's text without running anything (so the error count stays).
    std::string Global(const char* name) {
        lua_getglobal(L(), name);
        std::string value = lua_isstring(L(), -1) ? lua_tostring(L(), -1) : "<none>";
        lua_pop(L(), 1);
        return value;
    }

    // The message of a failed protected call of `chunk`, or "" when it ran.
    std::string ErrorOf(const std::string& chunk) {
        const int top = lua_gettop(L());
        std::string message;
        if (luaL_loadstring(L(), chunk.c_str()) != 0 || lua_pcall(L(), 0, 0, 0) != 0) {
            message = lua_isstring(L(), -1) ? lua_tostring(L(), -1) : "<not a string>";
        }
        lua_settop(L(), top);
        return message;
    }

    std::string Log() const {
        std::string all;
        for (const std::string& write : writes_) all += write;
        return all;
    }

    std::map<std::string, std::string> files_;
    std::vector<std::string> writes_;  // one entry per log write
    CLuaScript* host_ = nullptr;
    int chunks_ = 0;
};

}  // namespace script_testing
