// _setlink and _startlink: a sprite made a link, links started for the
// player, answered by a replay, and the hover following a link sprite that
// moves under a still pointer.
#include "scenario/layers/link_functions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/main_window.h"
#include "app/mouse_cursor.h"
#include "platform/win/message_queue.h"
#include "platform/win/window.h"
#include "platform/win/window_display.h"
#include "platform/win/window_messages.h"
#include "scenario/layers/layer_command.h"
#include "scenario/layers/layer_player.h"
#include "scenario/layers/links.h"
#include "scenario/layers/picture_functions.h"
#include "scenario/layers/scenario_layers.h"
#include "scenario/messages/backlog.h"
#include "scenario/messages/backlog_window.h"
#include "scenario/messages/message_fade.h"
#include "scenario/messages/message_window.h"
#include "scenario/messages/page_functions.h"
#include "scenario/messages/page_wait_mark.h"
#include "scenario/player/scenario_frame.h"
#include "scenario/player/scenario_host.h"
#include "scenario/tests/log_capture.h"
#include "scenario/tests/sprite_files.h"
#include "script/script_variables.h"

namespace {

// Takes sprites through their life as links. setlink attaches a code and animation names to a
// sprite, and startlink then opens the links to input or lets a replay answer them at once. The
// tests read the shared link_state, the sprite's current animation and the variable Code. The
// fixture installs a main window whose procedure passes its messages to LinkInput. Links, layers,
// window and replay state are global, so TearDown resets them, with the links going before the
// layers they name.
constexpr std::int32_t kPageWaitVisible = 2;

class LinkFunctionsTest : public SpriteFolderTest {
protected:
    // The base fixture comes first, as AddSprite writes the animation files that LinkSprite needs.
    void SetUp() override {
        SpriteFolderTest::SetUp();
        win::SetDisplayForTesting({1280, 720}, {});
        // The main window hands its messages to the links, as the scenario
        // process's input does.
        window_ =
            win::CreateWindowHandle([](win::Hwnd window, win::Uint message, win::WParam wparam,
                                       win::LParam lparam) -> win::LResult {
                return LinkInput(window, message, wparam, lparam);
            });
        win::MoveWindow(window_, {0, 0, 1280, 720});
        app::set_main_window(window_);
        app::main_window_state().active = true;
        AddSprite("link", {}, {"normal", "hover", "decide"});
    }
    void TearDown() override {
        ResetLinks();
        RemoveLayers(nullptr);
        script_variables().clear();
        scenario_functions::reset_picture_functions_for_testing();
        reset_page_wait_mark_for_testing();
        ResetPageFunctions();
        message_fade_timer() = 0;
        reset_message_windows_for_testing();
        app::reset_mouse_cursor_for_testing();
        app::main_window_state() = {};
        // The main window is unset before its handle is destroyed, so that no dead handle is left
        // behind as the main window.
        app::set_main_window(nullptr);
        win::DestroyWindowHandle(window_);
        win::reset_message_queue_for_testing();
        win::reset_window_display_for_testing();
        reset_scenario_host_for_testing();
        SpriteFolderTest::TearDown();
    }
    // A link sprite drawn over (100, 100)-(200, 200).
    static CSprite* LinkSprite(const char* name) {
        CSprite* sprite = CreateSpriteLayer(name, "link");
        // No frame is drawn in these tests, so the rectangle that hovering is tested against is
        // filled in by hand.
        if (sprite != nullptr) sprite->drawn_rect = {100, 100, 200, 200};
        return sprite;
    }

    win::Hwnd window_ = nullptr;
};

TEST_F(LinkFunctionsTest, SetlinkMakesASpriteALinkAndStartlinkLetsItTakeInput) {
    CSprite* sprite = LinkSprite("a");
    ASSERT_NE(sprite, nullptr);
    scenario_functions::setlink("missing", 1, {"normal", "", "", "", ""});
    EXPECT_EQ(LinkCount(), 0) << "no sprite, no link";

    // Set beforehand to show that adding a link turns input off again.
    link_state().active = true;
    // The third name is empty, so "in" and "out" behind it are not taken.
    scenario_functions::setlink("a", 7, {"normal", "hover", "", "in", "out"});
    ASSERT_EQ(LinkCount(), 1);
    const link_entry_t& entry = link_state().links.front();
    EXPECT_EQ(entry.code, 7);
    EXPECT_EQ(entry.animations, (std::map<std::int32_t, std::string>{{kLinkNormal, "normal"},
                                                                     {kLinkHovered, "hover"}}))
        << "the names stop at the first empty one";
    EXPECT_FALSE(link_state().active) << "a new link waits for _startlink";
    EXPECT_EQ(sprite->animation_name, "normal");
    EXPECT_EQ(sprite->play_flags & (ISprite::kVisible | ISprite::kPlaying | ISprite::kLoop),
              ISprite::kVisible | ISprite::kPlaying | ISprite::kLoop);

    // The page wait mark is made visible first, so that the check at the end shows startlink
    // hiding it.
    page_wait_flags() |= kPageWaitVisible;
    scenario_functions::startlink(/*cancel_allowed=*/true, "", "a");
    const link_state_t& links = link_state();
    EXPECT_TRUE(links.active);
    EXPECT_TRUE(links.cancel_allowed);
    EXPECT_TRUE(links.cancel_latch) << "a cancel key held from before does not cancel";
    EXPECT_EQ(links.cancel_link, "a");
    EXPECT_EQ(links.hovered, -1);
    EXPECT_EQ(links.wait_count, 1);
    EXPECT_EQ(page_wait_flags() & kPageWaitVisible, 0);
}

TEST_F(LinkFunctionsTest, AReplayAnswersStartlinkFromTheRecordedDecisions) {
    struct Case {
        std::vector<replay_record_t> records;
        bool cancel_allowed;
        std::int32_t code;  // "Code" afterwards
        bool links_kept;
        bool logged;
    };
    // A record holds a position and a code. {0, 30} answers with code 30 and drops the links. {-1,
    // -1} is a cancel, which keeps them only if cancelling is allowed. With no record left, Code
    // keeps its 99 and an error is logged.
    const Case cases[] = {
        {{{0, 30}}, true, 30, false, false},
        {{{-1, -1}}, true, -1, true, false},  // a cancel keeps the links to ask again
        {{{-1, -1}}, false, -1, false, false},
        {{}, true, 99, false, true},
    };
    for (const Case& c : cases) {
        LogCapture log;
        ASSERT_NE(LinkSprite("a"), nullptr);
        scenario_functions::setlink("a", 30, {"normal", "", "", "", ""});
        SetScriptVar("Code", 99);
        replay_state_t& replay = replay_state();
        // A fresh state sets choice_index back to 0, so each case must end at 1, even the one
        // without a record.
        replay = {};
        replay.replaying = true;
        replay.records = c.records;
        scenario_functions::startlink(c.cancel_allowed, "", "");
        EXPECT_EQ(GetScriptVar("Code"), c.code) << &c - cases;
        EXPECT_EQ(LinkCount(), c.links_kept ? 1 : 0) << &c - cases;
        EXPECT_FALSE(link_state().active) << &c - cases;
        EXPECT_EQ(link_state().wait_count, 0) << "a replay waits for nobody";
        EXPECT_EQ(replay.choice_index, 1u);
        EXPECT_EQ(log.text().find("Script Loading Error. startlink") != std::string::npos, c.logged)
            << &c - cases;
        // The cancel case keeps its link, which would otherwise be counted in the next case.
        ResetLinks();
    }
    // Running to the next interaction stops at the links and starts them.
    replay_state() = {};
    replay_state().replaying = replay_state().to_interaction = true;
    ASSERT_NE(LinkSprite("a"), nullptr);
    scenario_functions::setlink("a", 30, {"normal", "", "", "", ""});
    // setlink alone already marks the interaction as reached, before startlink is called.
    EXPECT_TRUE(replay_state().interaction_reached);
    scenario_functions::startlink(true, "", "");
    EXPECT_TRUE(link_state().active);
    replay_state() = {};
}

TEST_F(LinkFunctionsTest, ALinkSpriteMovingUnderAStillPointerIsHovered) {
    CSprite* sprite = LinkSprite("a");
    ASSERT_NE(sprite, nullptr);
    // Only the position is far away. The drawn rectangle stays at (100, 100)-(200, 200), so the
    // pointer at 150 is inside it all along, but the hover is not found until the layer moves.
    sprite->position[0] = sprite->position[1] = 600;
    scenario_functions::setlink("a", 1, {"normal", "hover", "", "", ""});
    scenario_functions::startlink(false, "", "");
    win::SetCursorPos(150, 150);
    EXPECT_EQ(link_state().hovered, -1) << "no mouse move came yet";

    // With duration 0 the move ends on its first run, so the single frame below is enough.
    sprite->commands.push_back(MakeEasedTweenCommand(layer_command_kind::kMove, /*ease=*/0,
                                                     /*duration=*/0, {.real = 150}, {.real = 150}));
    AdvanceLayers(0.016);
    EXPECT_EQ(link_state().hovered, 0);
    EXPECT_EQ(sprite->animation_name, "hover");

    // The history covering the links ends the hover; closing it finds the
    // link under the pointer again.
    OpenBacklogWindow(/*at_oldest=*/false);
    // The pointer has not moved, so the hover ends because of the history window alone, and the
    // sprite goes back to its normal animation.
    EXPECT_EQ(link_state().hovered, -1);
    EXPECT_EQ(sprite->animation_name, "normal");
    CloseBacklogWindow();
    EXPECT_EQ(link_state().hovered, 0);
    GetBacklog().set_window(nullptr);
    scenario_frame_state() = {};
}

}  // namespace
