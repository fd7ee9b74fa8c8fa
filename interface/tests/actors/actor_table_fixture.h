// A fresh user folder whose "btActor" table the test writes from a recipe;
// the loaded table is dropped before and after each test; and a fixture
// with one sprite actor on it.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/advance_info.h"
#include "core/node.h"
#include "data/tests/data_test_support.h"
#include "interface/actors/actor.h"
#include "interface/actors/actor_registry.h"
#include "interface/actors/actor_table.h"
#include "interface/actors/unit_actor_init.h"
#include "tools/record_recipe.h"

namespace interface_testing {

class ActorTableTest : public data_test::DataTest {
protected:
    void SetUp() override {
        DataTest::SetUp();
        vessik::Interface::unload_actor_table();
    }
    void TearDown() override {
        vessik::Interface::unload_actor_table();
        DataTest::TearDown();
    }
    // Writes "btActor" from a recipe body (the records after the table line).
    void WriteActors(const std::string& records) {
        std::string error;
        const auto bytes = tools::WriteRecordRecipe("table btActor\n" + records, error);
        ASSERT_TRUE(bytes) << error << "\n" << records;
        WriteLoose("data/btActor.dat", std::string(bytes->begin(), bytes->end()));
    }
};

// One sprite actor, unit 1 on cell (2, 2), whose moving parts advance in
// the test's own advancer list.
class OneActorTest : public ActorTableTest {
protected:
    void SetUp() override {
        ActorTableTest::SetUp();
        WriteActors("record\nid 1\nkind_letter 83\nnumber 7\nscale 1\n");
        auto init = std::make_shared<vessik::Interface::unit_actor_init_t>();
        init->unit = 1;
        init->record_id = 1;
        init->cell = {2, 2};
        actor_ = actors_.add_actor(init);
        ASSERT_NE(actor_, nullptr);
    }
    void Pass(double dt) {
        vessik::advance_info_t info;
        info.dt = dt;
        advancers_.call_each(info);
    }

    vessik::advancer::container_t advancers_;
    vessik::Interface::actor_registry_t actors_{nullptr, &advancers_};
    std::shared_ptr<vessik::Interface::actor_t> actor_;
};

}  // namespace interface_testing
