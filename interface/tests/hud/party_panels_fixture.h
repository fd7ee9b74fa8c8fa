// The party panels' fixture: a fresh user folder whose tables and battle
// configuration a test writes, a scene core with the interface's implement
// on it, and frames that advance its advancer list.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>

#include "core/pre_shared.h"
#include "core/scene_core.h"
#include "data/rules/config.h"
#include "data/tests/data_test_support.h"
#include "interface/commands/implement.h"
#include "interface/tests/actors/actor_table_fixture.h"
#include "tools/record_recipe.h"

namespace interface_testing {

class PartyPanelsTest : public ActorTableTest {
protected:
    void TearDown() override {
        implement_.reset();
        core_.reset();
        vessik::core::reset_scene_core_for_testing();
        ActorTableTest::TearDown();
    }
    void WriteTable(const std::string& table, const std::string& records) {
        std::string error;
        const auto bytes = tools::WriteRecordRecipe("table " + table + "\n" + records, error);
        ASSERT_TRUE(bytes) << error << "\n" << records;
        WriteLoose("data/" + table + ".dat", std::string(bytes->begin(), bytes->end()));
    }
    // The configuration: the given ids hold the given elements, the rest 0.
    void Config(const std::map<std::uint32_t, std::string>& values) {
        std::uint32_t size = 0;
        for (const auto& [id, value] : values) size = std::max(size, id + 1);
        auto elements = data_test::ConfigElements(size);
        for (const auto& [id, value] : values) elements[id] = value;
        WriteConfig(elements);
        battle_config().unload();
    }
    // A deviltry whose highest rank within need 99 is `rank`.
    void Deviltry(int rank) {
        WriteTable("btSkill", "record\nid 0x10000001\nrank " + std::to_string(rank) + "\n");
        WriteTable("btDeviltry", "record\nid 0x10000001\nneed 5\ntarget 0x10000001\n");
    }
    void Pass(double dt, bool advancing = true) {
        vessik::advance_info_t info;
        info.dt = dt;
        info.running = true;
        info.advancing = advancing;
        core_->advancers().call_each(info);
    }
    vessik::Interface::cockpit_t& Cockpit() { return implement_->cockpit(); }

    std::shared_ptr<vessik::core::core_t> core_ = vessik::pre_shared::make<vessik::core::core_t>();
    std::unique_ptr<vessik::Interface::implement_t> implement_ =
        std::make_unique<vessik::Interface::implement_t>(
            vessik::Interface::services_t{.advancers = &core_->advancers(), .core = core_.get()});
};

}  // namespace interface_testing
