// The effect test's script functions: registration, argument checks, and
// what they answer without a scene.
#include <gtest/gtest.h>

#include <string>

#include "effect/ice_wind_stone/ice_needles.h"
#include "field/effect_test_scene.h"
#include "script/api/tests/binding_cases.h"
#include "script/api/tests/scenario_api_fixture.h"
#include "tools/x_file_models.h"

namespace {

using script_api_testing::BindingCases;
using script_api_testing::signature_t;
using script_api_testing::WithoutPosition;

// `_EFFTEST_StartEffect` is left out on purpose: its trailing arguments are optional, while
// `BindingCases` expects an error as soon as the last one is missing. It is checked by calls of
// its own in the tests below.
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
    // `EFFTEST_Create` was called with wrong arguments only, and none of those calls may have left
    // a process behind.
    EXPECT_EQ(ombrel::EffTestProcess(), nullptr);
    struct case_t {
        const char* call;
        const char* result;
    };
    // Valid calls without a scene answer false instead of raising an error. The last one passes
    // all thirteen arguments, the first StartEffect call just the six in front.
    for (const case_t c :
         {case_t{"tostring(EFFTEST_Begin())", "false"},
          {"tostring(_EFFTEST_AddObject('m', 0, 0, 0, 1, 1, 1, 0, 0, 0))", "false"},
          {"tostring(_EFFTEST_StartEffect(164, 0, 0, 0, 1, false))", "false"},
          {"tostring(_EFFTEST_StartEffect(36, 0, 0, 0, 1, true, 1, 0, 1, 0, 0, "
           "0, 2))",
           "false"}}) {
        EXPECT_EQ(Eval(c.call), c.result) << c.call;
    }
    // These three have nothing to work on yet and must still run without an error; enabling the
    // test does not create a scene by itself.
    EXPECT_TRUE(Run("EFFTEST_SetEnable(true) EFFTEST_Capture() EFFTEST_Release()"));
    EXPECT_EQ(ombrel::EffTestProcess(), nullptr);
}

TEST_F(EffTestApiTest, SceneIsBuiltBegunFedEffectsAndReleased) {
    const std::string floor = tools::FieldWayX();
    const std::string walker = tools::WalkerModelX();
    AddFile("mesh\\map\\tiny.x", {floor.begin(), floor.end()});
    // A scene can be made without this second file, as the next test does. It is supplied here
    // because this test also expects the scene to have a collision.
    AddFile("mesh\\map\\tinywayB.x", {floor.begin(), floor.end()});
    AddFile("mesh\\enemy\\walker.x", {walker.begin(), walker.end()});
    // The names are relative to the mesh folder and have no extension: 'map\tiny' finds
    // `mesh\map\tiny.x`. The backslashes are doubled twice, once for C++ and once for Lua.
    ASSERT_EQ(Eval("tostring(EFFTEST_Create('map\\\\tiny', 'enemy\\\\walker'))"), "true");
    ombrel::CEffTestProc* process = ombrel::EffTestProcess();
    ASSERT_NE(process, nullptr);
    // Borrowed from the process, which owns the scene, so neither pointer may be used once
    // `EFFTEST_Release` has run.
    ombrel::CEffTest* scene = process->scene.get();
    EXPECT_TRUE(scene->collision != nullptr);
    // `EFFTEST_Create` registers these objects itself, under fixed negative ids; nothing has been
    // added by the script at this point.
    ASSERT_NE(ombrel::FindObjectById(-10), nullptr);
    EXPECT_NE(ombrel::FindObjectById(-1), nullptr);
    EXPECT_NE(ombrel::FindObjectById(-20), nullptr);
    EXPECT_EQ(Eval("tostring(EFFTEST_Begin())"), "true");
    // Beginning the test puts its process at the end of the process list.
    EXPECT_STREQ(ProcessList().back()->Name(), "EffTest");
    EXPECT_EQ(Eval("tostring(_EFFTEST_StartEffect(164, 0, 0, 0, 1, true))"), "true");
    EXPECT_EQ(Eval("tostring(_EFFTEST_AddObject('enemy\\\\walker', 1, 0, 1, 1, 1, 1, 0, 0, 0))"),
              "true");
    // Runs one frame with an effect and an added object in place, so the release that follows has
    // to clean up a scene in use.
    process->Update(1.0 / 60.0);
    EXPECT_TRUE(Run("EFFTEST_Release()"));
    EXPECT_EQ(ombrel::EffTestProcess(), nullptr);
    // The release must take out the objects made by `EFFTEST_Create` as well as the one added by
    // the script.
    EXPECT_TRUE(ombrel::ObjectList().empty());
}

// The scene's effect starter: the yaw is the request's first angle, every
// trailing argument may be left out, and the numbered cut-in takes its
// picture number as an integer, as the pop-up numbers take theirs.
TEST_F(EffTestApiTest, StartEffectHandsOnTheYawAndTakesAnyNumberOfTrailingArguments) {
    const std::string floor = tools::FieldWayX();
    const std::string walker = tools::WalkerModelX();
    AddFile("mesh\\map\\tiny.x", {floor.begin(), floor.end()});
    AddFile("mesh\\enemy\\walker.x", {walker.begin(), walker.end()});
    ASSERT_EQ(Eval("tostring(EFFTEST_Create('map\\\\tiny', 'enemy\\\\walker'))"), "true");
    ombrel::CEffTest* scene = ombrel::EffTestScene();
    ASSERT_NE(scene, nullptr);

    // Ice needles (99) lean by the yaw; value 3 lights three of them.
    ASSERT_EQ(Eval("tostring(_EFFTEST_StartEffect(99, 0, 0, 0, 1, false, 0, 0, 0, 0.5, 0, 3, 0))"),
              "true");
    // Stops the test here if no effect was started, since `back()` on an empty list is undefined.
    ASSERT_FALSE(scene->effects.empty());
    // The cast gives null if number 99 started another kind of effect.
    const auto* needles = dynamic_cast<const efEffect::CIceNeedle*>(scene->effects.back().effect);
    ASSERT_NE(needles, nullptr);
    // The yaw is the tenth argument, the 0.5 in the call above.
    EXPECT_FLOAT_EQ(needles->lean, 0.5f);

    // The calls pass seven, nine, eleven and ten arguments. In the last one nil stands for the
    // seventh to ninth, so that the yaw can be given without them.
    for (const char* call : {"_EFFTEST_StartEffect(164, 0, 0, 0, 1, false, 1)",
                             "_EFFTEST_StartEffect(164, 0, 0, 0, 1, false, 1, 0, 1)",
                             "_EFFTEST_StartEffect(164, 0, 0, 0, 1, false, 1, 0, 1, 0.5, 2)",
                             "_EFFTEST_StartEffect(164, 0, 0, 0, 1, false, nil, nil, nil, 1)"})
        EXPECT_EQ(Eval(std::string("tostring(") + call + ")"), "true") << call;
    EXPECT_NE(ErrorOf("_EFFTEST_StartEffect(164, 0, 0, 0, 1, false, 0, 0, 0, 0, 0, 0, 0, 0)"), "")
        << "fourteen arguments are too many";

    // The sample has no cut-in pictures: the one asked for is named in the
    // log line of the missing file.
    log_.clear();
    ASSERT_EQ(Eval("tostring(_EFFTEST_StartEffect(559, 0, 0, 0, 1, false, 0, 0, 0, 0, 0, 10, 0))"),
              "true");
    // The twelfth argument, 10, ends up in the file name as three digits, "010", which shows that
    // it arrived as a whole number.
    EXPECT_NE(log_.find(L"cut010"), std::wstring::npos) << std::string(log_.begin(), log_.end());
    EXPECT_TRUE(Run("EFFTEST_Release()"));
}

}  // namespace
