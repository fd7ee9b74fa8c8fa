// A script host with the whole script API over an empty game data store;
// the store, the configuration and the master tables are forgotten after
// each test.
#pragma once

#include <span>
#include <string>

#include "data/records/master_tables.h"
#include "data/rules/config.h"
#include "data/save/data_store.h"
#include "script/api/script_api.h"
#include "script/tests/script_fixture.h"

namespace script_testing {

class DataApiFixture : public ScriptFixture {
protected:
    void OpenHost() override {
        RegisterScriptApi();
        ScriptFixture::OpenHost();
    }
    void SetUp() override {
        ScriptFixture::SetUp();
        vessik::data::clear_data_store_for_testing();
        info::unload_master_tables();
    }
    void TearDown() override {
        ScriptFixture::TearDown();
        SetScriptApiOpen(nullptr);
        vessik::data::clear_data_store_for_testing();
        battle_config().unload();
        info::unload_master_tables();
    }

    // Each function is registered, and ten numbers (more arguments than any
    // takes, or of a wrong type) raise the binding error naming it.
    void ExpectRegisteredAndChecked(std::span<const char* const> names) {
        for (const char* name : names) {
            EXPECT_EQ(Eval(std::string("type(") + name + ")"), "function") << name;
            const std::string error = ErrorOf(std::string(name) + "(1, 1, 1, 1, 1, 1, 1, 1, 1, 1)");
            EXPECT_NE(error.find(std::string("error in function '") + name + "'."),
                      std::string::npos)
                << name << ": " << error;
        }
    }
};

}  // namespace script_testing
