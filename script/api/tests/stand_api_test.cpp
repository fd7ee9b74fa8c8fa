// The script functions of stand figures, faces and the animated models: their
// argument checks, the figures they place, remove and move, touch areas, the
// face and the model functions' log lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scenario/layers/picture_functions.h"
#include "scenario/layers/stand_figures.h"
#include "scenario/messages/message_face.h"
#include "scenario/messages/message_window.h"
#include "scenario/title/title_flags.h"
#include "script/api/tests/binding_cases.h"
#include "script/api/tests/scenario_api_fixture.h"

namespace {

using script_api_testing::BindingCases;
using script_api_testing::signature_t;
using script_api_testing::WithoutPosition;

// The 14 functions in registration order, with their parameters.
constexpr signature_t kStandFunctions[] = {
    {"_stand", "snnn"},     {"_stand_touch", "ssnnnn"}, {"_stand_free", "ssn"},
    {"_face", "s"},         {"_l2d_layer", "ssn"},      {"_l2d_stand", "snnn"},
    {"_l2d_motion", "ssn"}, {"_l2d_motion_memo", "ss"}, {"_l2d_express", "ss"},
    {"_l2d_speed", "ns"},   {"_l2d_lipsync", "bs"},     {"_l2d_eyes", "bs"},
    {"_l2d_touch", "ssss"}, {"_l2d_free", "nsss"},
};

// Runs on the scenario fixture with a few stand pictures on hand, so that a script line can place
// figures and the test can look up what stands in the global layer list afterwards.
class StandApiTest : public ScenarioApiTest {
protected:
    // Four opaque white pictures of 8 by 16 pixels. The last exists only as s_fc01l, with no
    // s_fc01 beside it; the case of the left-half variant depends on that gap.
    void SetUp() override {
        ScenarioApiTest::SetUp();
        for (const char* name : {"s_fa01", "s_fa02", "s_fb01", "s_fc01l"})
            AddFile(
                CPathTable::Get(path_category::kPicture, (std::string("stand\\") + name).c_str()),
                Png(std::vector<std::uint32_t>(8 * 16, 0xFFFFFFFFu), 8, 16));
    }
    // Compares the whole name, unlike _stand, which also accepts the start of a shown name.
    // Returns null when nothing stands under the name. The pointer leads into the live layer list,
    // so use it before the next script call or RemoveLayers.
    static const scenario_layer_t* Entry(const char* name) {
        for (const scenario_layer_t& entry : scenario_layers())
            if (entry.name == name) return &entry;
        return nullptr;
    }
};

TEST_F(StandApiTest, FourteenFunctionsCheckTheirArgumentsAndChangeNothingOnAnError) {
    EXPECT_EQ(std::size(kStandFunctions), 14u);
    // A marker value: _stand, _l2d_layer and _l2d_stand overwrite this name when they run, so
    // finding it unchanged at the end shows that no rejected call got as far as its work.
    scenario_functions::default_layer_name() = "kept";
    for (const signature_t& function : kStandFunctions) {
        EXPECT_EQ(Eval(std::string("type(") + function.name + ")"), "function") << function.name;
        // BindingCases derives the wrong calls and their errors from the parameter letters. The
        // script position is cut off before comparing because it is no part of the binding's own
        // text.
        for (const auto& c : BindingCases(function))
            EXPECT_EQ(WithoutPosition(ErrorOf(c.call)), c.error) << c.call;
    }
    EXPECT_EQ(scenario_functions::default_layer_name(), "kept");
    EXPECT_TRUE(scenario_layers().empty());
    EXPECT_TRUE(touch_records().empty());
}

// Each case starts from an empty scene; every time is 0 so that the result
// stands at once.
TEST_F(StandApiTest, StandPlacesMovesReplacesAndRemovesFigures) {
    struct Case {
        const char* what;
        const char* chunk;
        std::vector<std::pair<const char*, std::int32_t>> shown;  // name, position
        std::vector<const char*> gone;
    };
    // Position 1 is special in these cases: a figure already shown at 4 stays at 4, a new pose
    // takes the old pose's place, and an empty name removes every figure. That is why s_fa02 asked
    // for at 1 ends up at 4, whereas asked for at 3 beside s_fa01 at 5 it stands on its own.
    const Case cases[] = {
        {"exact name, kept position",
         "_stand('s_fa01', 4, 0, 0) _stand('s_fa01', 1, 0, 0)",
         {{"s_fa01", 4}},
         {}},
        {"exact name, new position moves",
         "_stand('s_fa01', 3, 0, 0) _stand('s_fa01', 5, 0, 0)",
         {{"s_fa01", 5}},
         {}},
        {"the start of a shown name moves it",
         "_stand('s_fa01', 3, 0, 0) _stand('s_fa0', 4, 0, 0)",
         {{"s_fa01", 4}},
         {"s_fa0"}},
        {"last digit differs: the new pose takes the place",
         "_stand('s_fa01', 4, 0, 0) _stand('s_fa02', 1, 0, 0)",
         {{"s_fa02", 4}},
         {"s_fa01"}},
        {"last digit differs at another position: both stand",
         "_stand('s_fa01', 5, 0, 0) _stand('s_fa02', 3, 0, 0)",
         {{"s_fa01", 5}, {"s_fa02", 3}},
         {}},
        {"a new figure at a taken position replaces it",
         "_stand('s_fa01', 4, 0, 0) _stand('s_fb01', 4, 0, 0)",
         {{"s_fb01", 4}},
         {"s_fa01"}},
        {"a missing picture takes its left-half variant",
         "_stand('s_fc01', 4, 0, 0)",
         {{"s_fc01", 4}},
         {}},
        {"a figure moved away is not replaced at its former place",
         "_stand('s_fa01', 4, 0, 0) _stand('s_fa01', 5, 0, 0) _stand('s_fb01', 4, 0, 0)",
         {{"s_fa01", 5}, {"s_fb01", 4}},
         {}},
        {"the empty name removes the figure at the position",
         "_stand('s_fa01', 4, 0, 0) _stand('', 4, 0, 0)",
         {},
         {"s_fa01"}},
        {"the empty name at position 1 removes every figure",
         "_stand('s_fa01', 4, 0, 0) _stand('s_fb01', 5, 0, 0) _stand(nil, 1, 0, 0)",
         {},
         {"s_fa01", "s_fb01"}},
        {"positions past the table place nothing",
         "_stand('s_fa01', 11, 0, 0) _stand('s_fb01', -1, 0, 0)",
         {},
         {"s_fa01", "s_fb01"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The layer list is global and outlives a case, so figures of the last chunk would
        // otherwise count as standing and be moved or replaced by this one.
        RemoveLayers(nullptr);
        ASSERT_TRUE(Run(c.chunk));
        for (const auto& [name, position] : c.shown) {
            const scenario_layer_t* entry = Entry(name);
            ASSERT_NE(entry, nullptr) << name;
            EXPECT_EQ(entry->layer->stand_slot, position) << name;
            // The priority has to follow the position: a figure moved from 3 to 5 must carry the
            // priority of 5, not the one it was placed with.
            EXPECT_EQ(entry->priority, StandPosition(position).priority) << name;
        }
        for (const char* name : c.gone) EXPECT_EQ(Entry(name), nullptr) << name;
    }
}

TEST_F(StandApiTest, PositionPastTheTableOnlyNamesTheDefaultLayerAndLogsOnce) {
    ASSERT_TRUE(Run("_stand('s_fa01', 11, 0.5, 0)"));
    EXPECT_EQ(scenario_functions::default_layer_name(), "s_fa01");
    EXPECT_EQ(LogCount(L"Stand(s_fa01): error. position(11)"), 1);
    EXPECT_TRUE(scenario_layers().empty());
    // The remembered name is the stand the touch areas go to.
    ASSERT_TRUE(Run("_stand_touch('', 'poke', 0.5, 0.25, 2, 40) _stand_free(nil, 'idle', 3)"));
    // The record exists under s_fa01 although no such layer was placed: the empty and nil names
    // both fall back to the default layer name that the failed _stand left behind.
    const touch_record_t* record = FindTouchRecord("s_fa01");
    ASSERT_NE(record, nullptr);
    ASSERT_EQ(record->areas.size(), 1u);
    EXPECT_EQ(record->areas[0].label, "poke");
    // Coordinates are fractions of a 1280 by 720 screen: 0.5 * 1280 = 640 and 0.25 * 720 = 180.
    // The width 2 is not scaled.
    EXPECT_EQ(record->areas[0].x, 640.0f);
    EXPECT_EQ(record->areas[0].y, 180.0f);
    EXPECT_EQ(record->areas[0].w, 2.0f) << "sizes are pixels whatever their size";
    ASSERT_EQ(record->idle_entries.size(), 1u);
    EXPECT_EQ(record->idle_entries[0].interval, 3.0);
}

TEST_F(StandApiTest, FaceShowsAndRemovesTheCurrentWindowsFace) {
    AddFile(CPathTable::Get(path_category::kPicture, "face\\fa"),
            Png(std::vector<std::uint32_t>(4 * 4, 0xFF00FF00u), 4, 4));
    message_face_t& face = message_face(current_message_window());
    ASSERT_TRUE(Run("_face('fa')"));
    EXPECT_NE(face.plane, nullptr);
    ASSERT_TRUE(Run("_face('*')"));
    EXPECT_EQ(face.plane, nullptr);
    // The face is shown again first; without that the plane would already be null and the nil call
    // would prove nothing.
    ASSERT_TRUE(Run("_face('fa') _face(nil)"));
    EXPECT_EQ(face.plane, nullptr);
    EXPECT_FALSE(Run("_face()")) << "the name is required";
}

TEST_F(StandApiTest, ModelFunctionsLogThatTheyAreAbsentAndKeepTheNames) {
    // The title's flag table knows the model's name.
    title_flags().items = {"model"};
    // Starts unseen, so that CheckFlag can return true only through the _l2d_layer calls.
    title_flags().bytes = {0};
    const std::wstring layer_line =
        L"エラー：Live2がリンクされていないため _l2d_layer は未実装です。";
    const std::wstring stand_line =
        L"エラー：Live2がリンクされていないため _l2d_stand は未実装です。";
    ASSERT_TRUE(Run("_l2d_layer('#hidden', '', 1)"));
    EXPECT_EQ(scenario_functions::default_layer_name(), "BG");
    ASSERT_TRUE(Run("_l2d_layer('model', 'L2', 1)"));
    EXPECT_EQ(scenario_functions::default_layer_name(), "L2");
    EXPECT_TRUE(CheckFlag("model")) << "the shown model counts as seen";
    EXPECT_EQ(LogCount(layer_line), 2);

    ASSERT_TRUE(Run("_l2d_stand('m1', 1, 0.5, 0)"));
    EXPECT_EQ(scenario_functions::default_layer_name(), "m1");
    ASSERT_TRUE(Run("_l2d_stand('', 1, 0, 0)"));
    EXPECT_EQ(LogCount(stand_line), 1) << "the empty name removes the model figures quietly";

    EXPECT_EQ(Eval("_l2d_motion_memo('m', 'idle')"), "");
    // select('#') counts the results: _l2d_motion returns none at all, not even nil.
    EXPECT_EQ(Eval("select('#', _l2d_motion('m', 'idle', 1))"), "0");
    ASSERT_TRUE(
        Run("_l2d_express('m', 'smile') _l2d_speed(2, 'm') _l2d_lipsync(true, 'm') "
            "_l2d_eyes(nil, 'm') _l2d_touch('a', 'b', 'c', 'd') _l2d_free(1, 'a', 'b', 'c')"));
    EXPECT_EQ(scenario_functions::default_layer_name(), "m1");
    // The flag table is global; it is emptied so that the model's entry does not reach later
    // tests.
    title_flags() = {};
}

}  // namespace
