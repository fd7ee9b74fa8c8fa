// Links: the wheel, cancels, hovering and deciding entries that share a
// code, and arrow navigation.
#include "scenario/layers/links.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "app/frame_hooks.h"
#include "app/main_window.h"
#include "app/tests/shell_fakes.h"
#include "platform/win/message_queue.h"
#include "platform/win/window.h"
#include "platform/win/window_display.h"
#include "platform/win/window_keys.h"
#include "platform/win/window_messages.h"
#include "scenario/layers/scenario_layers.h"
#include "scenario/player/scenario_frame.h"
#include "scenario/player/scenario_host.h"
#include "scenario/tests/sprite_files.h"
#include "script/script_variables.h"

namespace {

// Feeds window messages and pad input straight to the link code and checks which link is hovered,
// decided or cancelled. Start fills the shared link_state directly, Send hands a message to
// LinkInput, and the outcome is read from Code, the replay records, the sounds, the sprites'
// animations and the posted keys. wait_count runs through many of the tests: a start takes one
// count, an answer gives it back, and each decided animation holds one until it ends.
class LinksTest : public SpriteFolderTest {
protected:
    void SetUp() override {
        SpriteFolderTest::SetUp();
        win::SetDisplayForTesting({1280, 720}, {});
        // The procedure ignores its messages: Send calls LinkInput itself, and this window only
        // serves as the target of posted keys.
        window_ = win::CreateWindowHandle(
            [](win::Hwnd, win::Uint, win::WParam, win::LParam) -> win::LResult { return 0; });
        win::MoveWindow(window_, {0, 0, 1280, 720});
    }
    void TearDown() override {
        ResetLinks();
        RemoveLayers(nullptr);
        script_variables().clear();
        win::DestroyWindowHandle(window_);
        win::reset_message_queue_for_testing();
        win::reset_window_display_for_testing();
        reset_scenario_host_for_testing();
        SpriteFolderTest::TearDown();
    }
    // Links as `_startlink` leaves them, one wait count taken.
    static void Start(std::vector<link_entry_t> links, bool cancel_allowed) {
        // Only these four fields are set. cancel_link, cancel_latch, hovered and wheel_rest keep
        // their earlier values, so a test that depends on them sets them itself.
        link_state_t& state = link_state();
        state.links = std::move(links);
        state.active = true;
        state.cancel_allowed = cancel_allowed;
        state.wait_count = 1;
    }
    void Send(win::Uint message, win::WParam wparam = 0, win::LParam lparam = 0) {
        LinkInput(window_, message, wparam, lparam);
    }
    // Empties the whole queue and keeps just the key presses, so the next case starts without
    // leftovers.
    std::vector<win::WParam> PostedKeys() {
        std::vector<win::WParam> keys;
        win::Msg msg;
        while (win::PeekMessage(&msg, window_, 0, 0, win::kPmRemove))
            if (msg.message == win::kWmKeyDown) keys.push_back(msg.wparam);
        return keys;
    }
    // A wheel message carries its delta in the upper 16 bits. The step through an unsigned type
    // stops the sign from spreading: -120 becomes 0xFF88 and then 0xFF880000.
    static win::WParam Wheel(std::int16_t delta) {
        return static_cast<win::WParam>(static_cast<std::uint16_t>(delta)) << 16;
    }
    // A sprite layer drawn over `rect` with its position at its centre.
    CSprite* LinkSprite(const char* name, ScreenRect rect) {
        CSprite* sprite = CreateSpriteLayer(name, "link");
        if (sprite == nullptr) return nullptr;
        sprite->drawn_rect = rect;
        sprite->position[0] = static_cast<float>(rect.left + rect.right) / 2;
        sprite->position[1] = static_cast<float>(rect.top + rect.bottom) / 2;
        return sprite;
    }

    win::Hwnd window_ = nullptr;
    // played_ must stand before sound_, which keeps its address.
    std::vector<std::string> played_;
    app_testing::RecordingSound sound_{&played_};
};

TEST_F(LinksTest, TheWheelPostsOneArrowKeyPerNotchAndKeepsTheRest) {
    struct Case {
        std::vector<std::int16_t> deltas;
        std::vector<win::WParam> keys;
        std::int32_t rest;
    };
    // A notch is 120. Two messages of -60 add up to one Down, 130 gives Up and keeps 10, and 119
    // is not yet enough. -240 in one message posts a single Down and leaves nothing over. The rest
    // keeps its sign.
    const Case cases[] = {
        {{-240}, {win::kVkDown}, 0},
        {{-60, -60}, {win::kVkDown}, 0},
        {{130}, {win::kVkUp}, 10},
        {{-130}, {win::kVkDown}, -10},
        {{119}, {}, 119},
    };
    for (const Case& c : cases) {
        // The rest is carried from message to message, so it must not pass from one case to the
        // next.
        link_state().wheel_rest = 0;
        for (std::int16_t delta : c.deltas) Send(win::kWmMouseWheel, Wheel(delta));
        EXPECT_EQ(PostedKeys(), c.keys) << &c - cases;
        EXPECT_EQ(link_state().wheel_rest, c.rest) << &c - cases;
    }
}

TEST_F(LinksTest, EscapeDecidesTheCancelLinkOrAnswersMinusOne) {
    struct Case {
        const char* cancel_link;
        std::int32_t code;
        const char* sound;
        replay_record_t record;
    };
    // An existing cancel link is decided like a click: b is entry 1 with code 20. An empty or
    // unknown name falls back to the plain cancel, with -1 for both values and the other sound.
    const Case cases[] = {
        {"b", 20, "se001", {1, 20}},
        {"", -1, "se002", {-1, -1}},
        {"missing", -1, "se002", {-1, -1}},
    };
    for (const Case& c : cases) {
        Start({{"a", 10, {}}, {"b", 20, {}}}, /*cancel_allowed=*/true);
        // Set after Start, which does not touch it.
        link_state().cancel_link = c.cancel_link;
        replay_state().records.clear();
        played_.clear();
        Send(win::kWmKeyDown, win::kVkEscape);
        EXPECT_EQ(GetScriptVar("Code"), c.code) << c.cancel_link;
        EXPECT_EQ(played_, std::vector<std::string>{c.sound}) << c.cancel_link;
        EXPECT_EQ(replay_state().records, std::vector<replay_record_t>{c.record});
        EXPECT_TRUE(link_state().links.empty());
        EXPECT_FALSE(link_state().active);
        EXPECT_EQ(link_state().wait_count, 0) << "the cancel gives the start's count back";
    }
}

TEST_F(LinksTest, HeldOrLatchedCancelKeysAndRefusedCancelsDoNothing) {
    struct Case {
        win::Uint message;
        win::LParam lparam;
        bool latch;
        bool allowed;
    };
    const Case cases[] = {
        {win::kWmKeyDown, 1 << 30, false, true},  // an auto-repeated Escape
        {win::kWmKeyDown, 0, true, true},         // still held from before the start
        {win::kWmKeyDown, 0, false, false},
        {win::kWmRButtonDown, 0, false, false},
    };
    for (const Case& c : cases) {
        Start({{"a", 10, {}}}, c.allowed);
        link_state().cancel_latch = c.latch;
        // The 5 is a marker: a cancel would replace it with -1.
        SetScriptVar("Code", 5);
        Send(c.message, win::kVkEscape, c.lparam);
        EXPECT_EQ(GetScriptVar("Code"), 5) << &c - cases;
        EXPECT_TRUE(link_state().active) << &c - cases;
    }
    // The right button cancels when allowed.
    Start({{"a", 10, {}}}, true);
    // cancel_latch is still false from the last case, and Start leaves it so.
    Send(win::kWmRButtonDown);
    EXPECT_EQ(GetScriptVar("Code"), -1);
}

TEST_F(LinksTest, EntriesSharingACodeHoverAndDecideTogether) {
    AddSprite("link", {}, {"normal", "hover", "decide", "in", "out"});
    const std::map<std::int32_t, std::string> animations = {{kLinkNormal, "normal"},
                                                            {kLinkHovered, "hover"},
                                                            {kLinkDecided, "decide"},
                                                            {kLinkHoverIn, "in"},
                                                            {kLinkHoverOut, "out"}};
    CSprite* left = LinkSprite("left", {100, 100, 200, 200});
    CSprite* right = LinkSprite("right", {300, 100, 400, 200});
    CSprite* other = LinkSprite("other", {500, 100, 600, 200});
    ASSERT_NE(left, nullptr);
    ASSERT_NE(right, nullptr);
    ASSERT_NE(other, nullptr);
    // left and right share code 1 and so act as one link, while other has code 2.
    Start({{"left", 1, animations}, {"right", 1, animations}, {"other", 2, animations}}, false);

    win::SetCursorPos(150, 150);
    Send(win::kWmMouseMove);
    EXPECT_EQ(link_state().hovered, 0);
    EXPECT_EQ(left->animation_name, "in");
    EXPECT_EQ(right->animation_name, "in");
    // Start does not set the normal animation, so an untouched sprite has no animation name at
    // all.
    EXPECT_EQ(other->animation_name, "");
    // The hover-in ends: the hovered loop follows.
    left->SetAnimation("hover", ISprite::kVisible | ISprite::kPlaying | ISprite::kLoop, 0);
    win::SetCursorPos(350, 150);
    Send(win::kWmMouseMove);
    // The index follows the pointer to the second entry even though the link stays the same.
    EXPECT_EQ(link_state().hovered, 1);
    EXPECT_EQ(left->animation_name, "hover") << "moving within one link replays nothing";

    // The message carries position 0, which lies on no link, so the decision comes from the
    // hovered entry.
    Send(win::kWmLButtonDown);
    EXPECT_EQ(GetScriptVar("Code"), 1);
    EXPECT_EQ(left->animation_name, "decide");
    EXPECT_EQ(right->animation_name, "decide");
    EXPECT_EQ(other->animation_name, "");
    EXPECT_TRUE(link_state().links.empty());
    // Two decided animations wait; the start's count was given back.
    EXPECT_EQ(link_state().wait_count, 2);
    EXPECT_EQ(played_, std::vector<std::string>{"se001"});
    // The record names the entry under the pointer, right at position 1, and the code that both
    // share.
    EXPECT_EQ(replay_state().records, (std::vector<replay_record_t>{{1, 1}}));
    // Each step plays 0.1 seconds. The limit of 10 makes a count that never drops fail the test
    // instead of hanging it.
    for (int frame = 0; frame < 10 && link_state().wait_count > 0; ++frame) {
        left->Advance(0.1);
        right->Advance(0.1);
    }
    EXPECT_EQ(link_state().wait_count, 0);
}

TEST_F(LinksTest, AnArmedWaitGuardGivesItsCountBack) {
    link_state().wait_count = 2;
    {
        // The guard acts when its block ends: armed, it lowers the count from 2 to 1.
        link_wait_guard_t guard;
        guard.arm();
    }
    EXPECT_EQ(link_state().wait_count, 1);
    {
        link_wait_guard_t guard;
        guard.arm();
        // Disarmed again, the guard leaves the count at 1.
        guard.disarm();
    }
    EXPECT_EQ(link_state().wait_count, 1);
}

TEST_F(LinksTest, ArrowsMoveTheCursorToTheNearestLinkInTheirDirection) {
    AddSprite("link", {}, {"normal"});
    ASSERT_NE(LinkSprite("west", {100, 300, 200, 400}), nullptr);
    ASSERT_NE(LinkSprite("east", {900, 300, 1000, 400}), nullptr);
    ASSERT_NE(LinkSprite("south", {600, 600, 700, 700}), nullptr);
    Start({{"west", 1, {}}, {"east", 2, {}}, {"south", 3, {}}}, false);
    struct Case {
        win::Point start;
        int key;
        win::Point expected;
    };
    // The centres are west (150, 350), east (950, 350) and south (650, 650). From (640, 360),
    // Right goes to east, although south lies 10 to the right and is nearer, about 290 against
    // 310, so distance alone does not decide. Up finds west and east 10 higher, at 490 and 310,
    // and takes east. From (640, 200), east is about 344 away, south 450 and west 512.
    const Case cases[] = {
        {{640, 360}, win::kVkLeft, {150, 350}},
        {{640, 360}, win::kVkRight, {950, 350}},
        {{640, 360}, win::kVkDown, {650, 650}},
        // Up from the middle: both side links lie a little higher, the
        // nearer one wins.
        {{640, 360}, win::kVkUp, {950, 350}},
        // Nothing above and nothing hovered: the nearest link of all.
        {{640, 200}, win::kVkUp, {950, 350}},
    };
    for (const Case& c : cases) {
        // Each case places the pointer anew, because an arrow key moves the pointer itself.
        win::SetCursorPos(c.start.x, c.start.y);
        Send(win::kWmKeyDown, static_cast<win::WParam>(c.key));
        EXPECT_EQ(win::GetCursorPos().x, c.expected.x) << &c - cases;
        EXPECT_EQ(win::GetCursorPos().y, c.expected.y) << &c - cases;
    }
}

// Lives outside the test because the window procedure is a lambda without captures and cannot
// reach the test's locals.
std::vector<std::pair<win::WParam, win::LParam>> g_sent_keys;

TEST_F(LinksTest, AHeldStickSendsArrowKeysWithTheInputRepeat) {
    // The list outlives a single run of the test, so it is emptied first.
    g_sent_keys.clear();
    const win::Hwnd main = win::CreateWindowHandle(
        [](win::Hwnd, win::Uint message, win::WParam wparam, win::LParam lparam) -> win::LResult {
            if (message == win::kWmKeyDown) g_sent_keys.emplace_back(wparam, lparam);
            return 0;
        });
    app::set_main_window(main);
    Start({{"a", 1, {}}}, true);
    link_state().cancel_latch = true;
    frame_input_t up;
    up.axis_range = 1000;
    // A negative y is up, here pushed to the full range.
    up.axis_y = -1000;
    up.repeat_delay = 0.5;
    up.repeat_interval = 0.1;
    // Escape is held together with the stick, so the latch must survive this first update; it
    // clears once the keys are empty.
    up.keys[win::kVkEscape] = 0x80;
    UpdateLinkPadKeys(0.016, up);
    EXPECT_TRUE(link_state().cancel_latch) << "Escape is still held";
    up.keys = {};
    // Once at once, then after the delay, then once per interval.
    for (int frame = 0; frame < 70; ++frame) UpdateLinkPadKeys(0.01, up);
    std::vector<win::LParam> sent;
    for (const auto& [key, data] : g_sent_keys) {
        EXPECT_EQ(key, static_cast<win::WParam>(win::kVkUp));
        sent.push_back(data);
    }
    // The first press carries 0x4001 and each repeat 1, so the receiver can tell them apart. The
    // 0.7 seconds of frames hold two repeats.
    EXPECT_EQ(sent, (std::vector<win::LParam>{0x4001, 1, 1}));
    EXPECT_FALSE(link_state().cancel_latch);
    // Let go and pushed again: a new first press.
    g_sent_keys.clear();
    // An update without input ends the held press, so the next key counts as a first press again.
    UpdateLinkPadKeys(0.01, frame_input_t{});
    frame_input_t accept;
    accept.pad[0] = true;
    UpdateLinkPadKeys(0.01, accept);
    ASSERT_EQ(g_sent_keys.size(), 1u);
    EXPECT_EQ(g_sent_keys[0].first, static_cast<win::WParam>(win::kVkReturn));
    EXPECT_EQ(g_sent_keys[0].second, 0x4001);
    // TearDown does not know this window, so it is unset here before its handle is destroyed.
    app::set_main_window(nullptr);
    win::DestroyWindowHandle(main);
}

}  // namespace
