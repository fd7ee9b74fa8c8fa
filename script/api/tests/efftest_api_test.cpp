// The effect test's script functions: registration, argument checks, and
// what they answer without a scene.
#include <gtest/gtest.h>

#include <string>

#include "field/effect_test_scene.h"
#include "script/api/tests/binding_cases.h"
#include "script/api/tests/scenario_api_fixture.h"
#include "tools/x_file_models.h"

namespace {

using script_api_testing::BindingCases;
using script_api_testing::signature_t;
using script_api_testing::WithoutPosition;

constexpr signature_t kEffTestFunctions[] = {
    {"EFFTEST_SetEnable", "b"},           {"EFFTEST_Release", ""}, {"EFFTEST_Create", "ss"},
    {"_EFFTEST_AddObject", "snnnnnnnnn"}, {"EFFTEST_Capture", ""}, {"EFFTEST_Begin", ""},
};

using EffTestApiTest = ScenarioApiTest;

TEST_F(EffTestApiTest, FunctionsCheckTheirArgumentsAndAnswerFalseWithoutAScene) {
    for (const signature_t& function : kEffTestFunctions) {
        EXPECT_EQ(Eval(std::string("type(") + function.name + ")"), "function") << function.name;
        for (const auto& c : BindingCases(function))
            EXPECT_EQ(WithoutPosition(ErrorOf(c.call)), c.error) << c.call;
    }
    EXPECT_EQ(ombrel::EffTestProcess(), nullptr);
    struct case_t {
        const char* call;
        const char* result;
    };
    for (const case_t c :
         {case_t{"tostring(EFFTEST_Begin())", "false"},
          {"tostring(_EFFTEST_AddObject('m', 0, 0, 0, 1, 1, 1, 0, 0, 0))", "false"},
          {"tostring(_EFFTEST_StartEffect(164, 0, 0, 0, 1, false))", "false"},
          {"tostring(_EFFTEST_StartEffect(36, 0, 0, 0, 1, true, 1, 0, 1, 0, 0, "
           "0, 2))",
           "false"}}) {
        EXPECT_EQ(Eval(c.call), c.result) << c.call;
    }
    EXPECT_TRUE(Run("EFFTEST_SetEnable(true) EFFTEST_Capture() EFFTEST_Release()"));
    EXPECT_EQ(ombrel::EffTestProcess(), nullptr);
}

TEST_F(EffTestApiTest, SceneIsBuiltBegunFedEffectsAndReleased) {
    const std::string floor = tools::FieldWayX();
    const std::string walker = tools::WalkerModelX();
    AddFile("mesh\\map\\tiny.x", {floor.begin(), floor.end()});
    AddFile("mesh\\map\\tinywayB.x", {floor.begin(), floor.end()});
    AddFile("mesh\\enemy\\walker.x", {walker.begin(), walker.end()});
    ASSERT_EQ(Eval("tostring(EFFTEST_Create('map\\\\tiny', 'enemy\\\\walker'))"), "true");
    ombrel::CEffTestProc* process = ombrel::EffTestProcess();
    ASSERT_NE(process, nullptr);
    ombrel::CEffTest* scene = process->scene.get();
    EXPECT_TRUE(scene->collision != nullptr);
    ASSERT_NE(ombrel::FindObjectById(-10), nullptr);
    EXPECT_NE(ombrel::FindObjectById(-1), nullptr);
    EXPECT_NE(ombrel::FindObjectById(-20), nullptr);
    EXPECT_EQ(Eval("tostring(EFFTEST_Begin())"), "true");
    EXPECT_STREQ(ProcessList().back()->Name(), "EffTest");
    EXPECT_EQ(Eval("tostring(_EFFTEST_StartEffect(164, 0, 0, 0, 1, true))"), "true");
    EXPECT_EQ(Eval("tostring(_EFFTEST_AddObject('enemy\\\\walker', 1, 0, 1, 1, 1, 1, 0, 0, 0))"),
              "true");
    process->Update(1.0 / 60.0);
    EXPECT_TRUE(Run("EFFTEST_Release()"));
    EXPECT_EQ(ombrel::EffTestProcess(), nullptr);
    EXPECT_TRUE(ombrel::ObjectList().empty());
}

}  // namespace
