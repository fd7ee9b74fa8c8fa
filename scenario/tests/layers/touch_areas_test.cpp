// Touch areas and idle calls of stand figures on a real Lua host.
#include "scenario/layers/touch_areas.h"

#include <gtest/gtest.h>

#include <lua.hpp>

#include "graphics/sprites/layer.h"
#include "graphics/tests/graphics_fixture.h"
#include "platform/win/window_keys.h"
#include "scenario/layers/scenario_layers.h"
#include "scenario/player/scenario_frame.h"
#include "script/lua_script.h"

namespace {

// Touch areas and idle entries are registered for a stand by name, and UpdateTouchAreas is fed
// made-up frames to see which Lua functions it calls. The two Lua functions append their own names
// to a global table, which Calls() reads and empties, so each check sees just the calls since the
// one before. The stand is a 200 by 400 colour layer at 100, 100. The records, the layers and the
// script host outlive a test unless TearDown removes them.
class TouchAreasTest : public graphics_testing::GraphicsTest {
protected:
    void SetUp() override {
        GraphicsTest::SetUp();
        host_ = &CreateScriptHost();
        host_->Open();
        // luaL_dostring gives 0 on success. Both functions look up the global calls each time they
        // run, so they keep working after Calls() has put a new table there.
        ASSERT_EQ(luaL_dostring(host_->state(),
                                "calls = {} "
                                "function touched() calls[#calls + 1] = 'touched' end "
                                "function idle() calls[#calls + 1] = 'idle' end"),
                  0);
        ASSERT_EQ(CreateColourLayer("Fa", 0xFFFFFFFF, 0, 200, 400), gpu::kOk);
        stand_ = FindLayer("Fa");
        ASSERT_NE(stand_, nullptr);
        stand_->position[0] = 100;
        stand_->position[1] = 100;
    }
    void TearDown() override {
        touch_records().clear();
        RemoveLayers(nullptr);
        DestroyScriptHost();
        GraphicsTest::TearDown();
    }
    // The functions called so far, in order.
    std::vector<std::string> Calls() {
        lua_State* L = host_->state();
        std::vector<std::string> calls;
        lua_getglobal(L, "calls");
        for (int i = 1;; ++i) {
            // Each turn pushes one value and pops it again, which keeps the table at the top of
            // the stack for the next lookup. Lua arrays start at 1 and the first nil ends the
            // list.
            lua_rawgeti(L, -1, i);
            if (lua_isnil(L, -1)) {
                lua_pop(L, 1);
                break;
            }
            // The text is copied before the pop, since Lua guarantees the pointer only while the
            // value is on the stack.
            calls.emplace_back(lua_tostring(L, -1));
            lua_pop(L, 1);
        }
        // Takes the table itself off, leaving the stack as it was found.
        lua_pop(L, 1);
        luaL_dostring(L, "calls = {}");
        return calls;
    }
    static frame_input_t Click(int x, int y) {
        frame_input_t input;
        input.mouse[0] = true;
        input.cursor_x = x;
        input.cursor_y = y;
        return input;
    }

    CLuaScript* host_ = nullptr;
    CLayer* stand_ = nullptr;
};

TEST_F(TouchAreasTest, AClickInsideAnAreaOfAVisibleStandCallsItsFunction) {
    // x 0.5 is half the design width: the centre lies 640 pixels right.
    _stand_touch("Fa", "touched", 0.5f, 50, 40, 20);
    ASSERT_NE(FindTouchRecord("Fa"), nullptr);
    EXPECT_FLOAT_EQ(FindTouchRecord("Fa")->areas[0].x, 640);
    struct Case {
        int x, y;
        std::uint32_t colour;
        std::vector<std::string> calls;
    };
    // The centre is 100 + 640 = 740 across and 100 + 50 = 150 down. With a size of 40 by 20 the
    // area spans 720 to 760 and 140 to 160, so 759, 159 is just inside and 770 is outside.
    const Case cases[] = {
        {740, 150, 0xFFFFFFFF, {"touched"}},
        {759, 159, 0xFFFFFFFF, {"touched"}},
        {770, 150, 0xFFFFFFFF, {}},
        {740, 150, 0x80FFFFFF, {}},  // a stand still fading in
    };
    for (const Case& c : cases) {
        stand_->colour = c.colour;
        UpdateTouchAreas(0.016, Click(c.x, c.y));
        EXPECT_EQ(Calls(), c.calls) << &c - cases;
    }
}

TEST_F(TouchAreasTest, AnIdleEntryRepeatsUntilThePlayerIsBack) {
    _stand_free("Fa", "idle", 5.0);
    const frame_input_t none;
    // Four seconds are one short of the interval; the next update completes it.
    for (int second = 0; second < 4; ++second) UpdateTouchAreas(1.0, none);
    EXPECT_TRUE(Calls().empty());
    UpdateTouchAreas(1.0, none);
    EXPECT_EQ(Calls(), std::vector<std::string>{"idle"});
    for (int second = 0; second < 5; ++second) UpdateTouchAreas(1.0, none);
    EXPECT_EQ(Calls(), std::vector<std::string>{"idle"}) << "every 5 s";

    struct Case {
        const char* what;
        frame_input_t input;
        bool restarts;
    };
    // The point is far from the stand, so the click counts purely as a sign of the player.
    frame_input_t click = Click(5000, 5000);
    frame_input_t arrow;  // pressed or repeated in this poll
    arrow.keys[win::kVkDown] = 0x80;
    arrow.direction_fired = true;
    frame_input_t held_arrow;  // held, between two repeats
    held_arrow.keys[win::kVkDown] = 0x80;
    held_arrow.previous_keys[win::kVkDown] = 0x80;
    frame_input_t moved;
    // The mouse has to move along both axes in one frame; the sideways case below moves along one
    // and does not count.
    moved.mouse_dx = 3;
    moved.mouse_dy = -2;
    frame_input_t sideways;
    sideways.mouse_dx = 3;
    frame_input_t enter;
    enter.keys[win::kVkReturn] = 0x80;
    frame_input_t stick;
    stick.axis_range = 1000;
    stick.axis_x = -950;
    stick.direction_fired = true;
    // The deflection is unchanged, so direction_fired alone decides whether the stick counts.
    frame_input_t held_stick = stick;
    held_stick.direction_fired = false;
    const Case cases[] = {
        {"click", click, true},
        {"arrow", arrow, true},
        {"held arrow", held_arrow, false},
        {"both axes", moved, true},
        {"one axis", sideways, false},
        {"Enter", enter, false},
        {"stick", stick, true},
        {"held stick", held_stick, false},
    };
    for (const Case& c : cases) {
        // Four seconds before the input and 1.1 from it on make 5.1, enough for the idle call. If
        // the input restarts the wait, at most 1.1 seconds have run and nothing is called.
        for (int second = 0; second < 4; ++second) UpdateTouchAreas(1.0, none);
        UpdateTouchAreas(0.5, c.input);
        UpdateTouchAreas(0.6, none);
        EXPECT_EQ(Calls().empty(), c.restarts) << c.what;
        // Some cases leave a partly used wait behind, so each next one is given the full 5 seconds
        // again.
        FindTouchRecord("Fa")->idle_entries[0].remaining = 5.0;
    }
}

TEST_F(TouchAreasTest, RecordsOfStandsThatAreGoneAreRemoved) {
    _stand_touch("Fa", "touched", 0, 0, 10, 10);
    // No layer is named Gone. Registering still makes a record, and the next update drops it.
    _stand_touch("Gone", "touched", 0, 0, 10, 10);
    EXPECT_EQ(touch_records().size(), 2u);
    UpdateTouchAreas(0.016, frame_input_t{});
    ASSERT_EQ(touch_records().size(), 1u);
    EXPECT_EQ(touch_records()[0].stand, "Fa");
}

}  // namespace
