// A fresh user folder whose "btActor" table the test writes from a recipe;
// the loaded table is dropped before and after each test.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "data/tests/data_test_support.h"
#include "interface/actors/actor_table.h"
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

}  // namespace interface_testing
