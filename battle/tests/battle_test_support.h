// Fixtures of the battle tests: a program folder of the test's own with the
// game data reset before and after, the battle released at the end, and a
// screen interface that records what the battle pushes.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "battle/system/lifecycle.h"
#include "battle/system/log_sequence.h"
#include "battle/system/system.h"
#include "battle/units/unit_object.h"
#include "core/process.h"
#include "core/scene_core.h"
#include "data/records/master_tables.h"
#include "data/records/text_table.h"
#include "data/rules/config.h"
#include "data/rules/game_style.h"
#include "data/rules/unit_passives.h"
#include "data/save/data_store.h"
#include "dungeon/tests/dungeon_test_support.h"
#include "interface/commands/interface.h"
#include "script/script_variables.h"

namespace battle_test {

// One push into the interface: the container it went to ("a" or "b"), the
// command's kind and arguments, and the index of the record it was pushed
// after (-1: none).
struct pushed_t {
    std::string container;
    vessik::Interface::command_kind_t kind;
    std::string text;
    double seconds = 0.0;
    int after = -1;
    // The second chain a joined push waits for (-1: none).
    int after_also = -1;
    std::uint32_t actor = 0;
    bool flag = false;
    std::vector<std::int32_t> ints;
    std::vector<double> reals;
    std::shared_ptr<const void> data;
    std::weak_ptr<const void> watch;
};

// Records every push, then pushes as the plain interface does.
class recording_interface_t final : public vessik::Interface::interface_t {
public:
    recording_interface_t(
        const vessik::Interface::services_t& services, std::vector<pushed_t>& records,
        const std::map<std::uint32_t, double>& dead_times,
        std::map<std::uint32_t, std::vector<std::shared_ptr<const void>>>& attached)
        : interface_t(services), records_(records), dead_times_(dead_times), attached_(attached) {}

    // Records what an object hands its actor (empty objects are not kept),
    // then attaches it as the plain interface does.
    vessik::driver::node_ptr attach_to_actor(std::uint32_t unit,
                                             std::shared_ptr<const void> object) override {
        if (object) attached_[unit].push_back(object);
        return interface_t::attach_to_actor(unit, std::move(object));
    }

    // The "DEAD" times the test set by actor id; 0.0 for the others.
    using interface_t::motion_length;
    double motion_length(std::uint32_t actor, const std::string& motion) const override {
        const auto found = dead_times_.find(actor);
        return motion == "DEAD" && found != dead_times_.end() ? found->second : 0.0;
    }

    vessik::driver::node_ptr push(vessik::Interface::role_t role,
                                  vessik::Interface::command_t command,
                                  const vessik::driver::node_ptr& after) override {
        pushed_t record{&container(role) == &driver_a() ? "a" : "b",
                        command.kind,
                        command.text,
                        command.seconds,
                        -1,
                        -1,
                        command.actor,
                        command.flag,
                        command.ints,
                        command.reals,
                        command.data,
                        command.watch};
        if (after) {
            const auto found = index_.find(after.get());
            record.after = found != index_.end() ? found->second : -1;
        }
        auto node = interface_t::push(role, std::move(command), after);
        index_[node.get()] = static_cast<int>(records_.size());
        records_.push_back(record);
        return node;
    }

    vessik::driver::node_ptr push_after_both(vessik::Interface::role_t role,
                                             vessik::Interface::command_t command,
                                             const vessik::driver::node_ptr& first,
                                             const vessik::driver::node_ptr& second) override {
        pushed_t record{&container(role) == &driver_a() ? "a" : "b",
                        command.kind,
                        command.text,
                        command.seconds,
                        IndexOf(first),
                        IndexOf(second),
                        command.actor,
                        command.flag,
                        command.ints,
                        command.reals,
                        command.data,
                        command.watch};
        auto node = interface_t::push_after_both(role, std::move(command), first, second);
        index_[node.get()] = static_cast<int>(records_.size());
        records_.push_back(record);
        return node;
    }

private:
    int IndexOf(const vessik::driver::node_ptr& node) const {
        const auto found = index_.find(node.get());
        return found != index_.end() ? found->second : -1;
    }

    std::vector<pushed_t>& records_;
    const std::map<std::uint32_t, double>& dead_times_;
    std::map<std::uint32_t, std::vector<std::shared_ptr<const void>>>& attached_;
    std::map<const vessik::driver::node_t*, int> index_;
};

class BattleTest : public dungeon_test::DungeonTest {
protected:
    void SetUp() override {
        DungeonTest::SetUp();
        Forget();
        // A new battle restarts the show-log counter; put it back at the end.
        saved_log_sequence_ = vessik::battle::log_sequence();
        old_factory_ = vessik::Interface::set_interface_factory(&recording_factory_);
    }
    void TearDown() override {
        vessik::battle::_BTL_Release();
        vessik::Interface::set_interface_factory(old_factory_);
        Forget();
        vessik::battle::set_log_sequence_for_testing(saved_log_sequence_);
        DungeonTest::TearDown();
    }

    static void Forget() {
        vessik::data::clear_data_store_for_testing();
        vessik::data::reset_game_style();
        vessik::data::text_table().unload();
        reset_script_variables_for_testing();
        vessik::core::reset_scene_core_for_testing();
    }

    std::vector<pushed_t> pushed_;
    // "DEAD" motion times by actor id, answered by the recording interface.
    std::map<std::uint32_t, double> dead_times_;
    // What objects handed their actors, by unit, kept for the test.
    std::map<std::uint32_t, std::vector<std::shared_ptr<const void>>> attached_;
    std::size_t AttachedCount(std::uint32_t unit) const {
        const auto found = attached_.find(unit);
        return found != attached_.end() ? found->second.size() : 0;
    }

private:
    // Makes the recording interface over this test's records.
    struct recording_factory_t final : vessik::Interface::factory_i {
        explicit recording_factory_t(BattleTest& test) : test(test) {}
        std::shared_ptr<vessik::Interface::interface_t> make(
            const vessik::Interface::services_t& services) override {
            return std::make_shared<recording_interface_t>(services, test.pushed_, test.dead_times_,
                                                           test.attached_);
        }
        BattleTest& test;
    };
    recording_factory_t recording_factory_{*this};
    vessik::Interface::factory_i* old_factory_ = nullptr;
    std::uint64_t saved_log_sequence_ = 0;
};

// A battle test that writes its own unit, passive and configuration
// records: the tables, the caches built from them and the floor's appended
// conditions start empty and are dropped again at the end.
class UnitTablesTest : public BattleTest {
protected:
    void SetUp() override {
        BattleTest::SetUp();
        UnloadUnitTables();
    }
    void TearDown() override {
        UnloadUnitTables();
        BattleTest::TearDown();
    }

    static void UnloadUnitTables() {
        vessik::data::release_passive_caches();
        info::unload_master_tables();
        battle_config().unload();
        vessik::battle::unit::append_conditions_reset();
    }
};

}  // namespace battle_test
