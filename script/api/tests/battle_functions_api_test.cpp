// The battle's and camp's plain Lua functions that the game data serves:
// defaults of missing arguments, several results and tables.
#include <gtest/gtest.h>

#include <string>

#include "data/tests/data_test_support.h"
#include "data/tests/item_test_support.h"
#include "script/api/script_api.h"
#include "script/api/tests/data_api_fixture.h"
#include "script/script_hooks.h"

namespace {

constexpr std::int32_t kSlime = 0x01000101;
constexpr std::int32_t kFox = 0x01000102;

class BattleFunctionsApiTest : public script_testing::DataApiFixture {
protected:
    void SetUp() override {
        DataApiFixture::SetUp();
        AddFile("data\\btUnit.dat", data_test::Fld1(76, item_test::Unit(kSlime, 1).bytes() +
                                                            item_test::Unit(kFox, 1).bytes()));
        battle_functions().register_functions(L());
    }
};

TEST_F(BattleFunctionsApiTest, FunctionsGiveTheirResultsAndDefaults) {
    const std::string slime = std::to_string(kSlime);
    const std::string fox = std::to_string(kFox);
    struct Case {
        std::string chunk;
        std::string expression;
        std::string value;
    };
    const Case cases[] = {
        {"a, b = BTL_GetZakoLevel('x', {})", "a .. ',' .. b", "0,0"},
        {"a, b = _BTL_GetDungeonReminiscences()", "a .. ',' .. b", "0,0"},
        {"t = _BTL_GetReminiscenceNumbers(1)", "type(t) .. #t", "table0"},
        {"", "select('#', BTL_ResetDisableZako(1)) .. select('#', BTL_GetCannotImportItems())",
         "00"},
        {"", "#BTL_GetValets()", "0"},
        {"a, b = BTL_AddValet(0)", "a .. tostring(b)", "0false"},
        {"a, b = BTL_AddValet('x')", "a .. tostring(b)", "0false"},
        {"a, b = BTL_AddValet(7)", "a .. tostring(b)", "0false"},  // no master record
        {"a, b = BTL_AddValet(" + fox + ")", "a .. tostring(b)", fox + "true"},
        {"a, b = BTL_AddValet(" + slime + ")", "a .. tostring(b)", slime + "true"},
        {"a, b = BTL_AddValet(" + slime + ")", "a .. tostring(b)", slime + "false"},
        {"", "table.concat(BTL_GetValets(nil), ',')", slime + "," + fox},
        {"", "table.concat(BTL_GetValets(" + fox + "), ',') .. #BTL_GetValets(9)", fox + "0"},
        {"", "table.concat({BTL_TryAddValetYourikiRank(0)}, ',')", "0,0,0,0"},
        {"", "table.concat({BTL_TrySetValetYourikiRank()}, ',')", "0,0,0,0"},
        {"", "#BTL_GetBuildUpCost() .. #BTL_GetBuildUpCost(9, true)", "00"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(Run(c.chunk)) << c.chunk;
        EXPECT_EQ(Eval(c.expression), c.value) << c.chunk;
    }
}

// An optional integer that is given but no number raises Lua's own argument
// error.
TEST_F(BattleFunctionsApiTest, AnOptionalArgumentOfTheWrongTypeIsAnError) {
    for (const char* call :
         {"BTL_GetValets('x')", "BTL_GetBuildUpCost(true)", "BTL_TrySetValetYourikiRank(1, {})",
          "BTL_TryAddValetYourikiRank({})"}) {
        const std::string error = ErrorOf(call);
        EXPECT_NE(error.find("bad argument #"), std::string::npos) << call << ": " << error;
        EXPECT_NE(error.find("number expected"), std::string::npos) << call << ": " << error;
    }
}

}  // namespace
