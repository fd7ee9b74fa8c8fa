// Test fixture of the script host: an open host whose scripts are loose files
// in a program folder of the test's own, read through the path tables and the
// file layer, with every log write captured.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <lua.hpp>

#include "core/log.h"
#include "core/product.h"
#include "platform/win/debug_output.h"
#include "platform/win/folders.h"
#include "script/lua_script.h"
#include "script/script_hooks.h"
#include "script/script_value_list.h"
#include "script/tests/lua_chunks.h"
#include "tests/support/program_folder.h"
#include "tests/support/temp_home.h"
#include "vlib/pack.h"
#include "vlib/path_table.h"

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
        folder_.emplace();
        program_ = folder_->path();
        OpenHost();
    }

    void TearDown() override {
        DestroyScriptHost();
        win::SetDebugOutputSink({});
        script_hooks::reset_script_hooks_for_testing();
        folder_.reset();
        reset_log_for_testing();
    }

    // Opens the host; the API fixture registers the API first.
    virtual void OpenHost() {
        host_ = &CreateScriptHost();
        host_->Open();
    }

    lua_State* L() const { return host_->state(); }

    // Writes a loose file at `path` (a system path relative to the program
    // folder, with backslashes).
    void AddFile(const std::string& path, const std::string& text) {
        const std::filesystem::path host = program_ / win::ToRelativeHostPath(path);
        std::filesystem::create_directories(host.parent_path());
        std::ofstream(host, std::ios::binary) << text;
    }

    // The system path the path tables give a name of a resource category.
    static std::string PathOf(path_category category, const std::string& name) {
        return CPathTable::Get(category, name.c_str());
    }

    // Runs a chunk under a fresh name; true when it ran without a reported error.
    bool Run(const std::string& chunk) {
        return RunChunk(*host_, "chunk" + std::to_string(++chunks_), chunk);
    }

    // Evaluates an expression to a string (tostring of the value).
    std::string Eval(const std::string& expression) {
        return EvalChunk(*host_, "chunk" + std::to_string(++chunks_), expression);
    }

    // A global's text without running anything (so the error count stays).
    std::string Global(const char* name) {
        lua_getglobal(L(), name);
        std::string value = lua_isstring(L(), -1) ? lua_tostring(L(), -1) : "<none>";
        lua_pop(L(), 1);
        return value;
    }

    // The message of a failed protected call of `chunk`, or "" when it ran.
    std::string ErrorOf(const std::string& chunk) { return ErrorOfChunk(L(), chunk); }

    std::string Log() const {
        std::string all;
        for (const std::string& write : writes_) all += write;
        return all;
    }

    std::optional<solvenk::testing::ScopedProgramFolder> folder_;
    std::filesystem::path program_;
    std::vector<std::string> writes_;  // one entry per log write
    CLuaScript* host_ = nullptr;
    int chunks_ = 0;
};

}  // namespace script_testing
