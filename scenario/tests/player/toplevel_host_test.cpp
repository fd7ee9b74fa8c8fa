// The top-level menu host and the message box.
#include "scenario/player/toplevel_host.h"

#include <gtest/gtest.h>

#include <lua.hpp>

#include "app/main_window.h"
#include "graphics/sprites/balloon.h"
#include "graphics/sprites/sprite_player.h"
#include "scenario/player/message_box.h"
#include "scenario/tests/scenario_device_fixture.h"
#include "scenario/tests/toplevel_menus_fixture.h"
#include "script/lua_script.h"

namespace {

using vessik::messagebox_t;

// The listener is a plain function without captures, so it finds the vector of the running test
// through this pointer.
std::vector<std::string>* g_heard = nullptr;

// Looks for the host process at the moment of the call, which lets a test check whether the notice
// comes before the host appears or after it has gone.
void Listener(bool opened, bool finished, void*, int) {
    const bool host = FindProcess("SystemMenu") != 0;
    g_heard->push_back(std::string(opened ? "opened" : "closed") + (finished ? " finished" : "") +
                       (host ? " host" : " no host"));
}

// Runs the menu stack with a listener attached. Tests drop their own `shared_ptr`s to boxes and
// hosts where they check the end of the menus, because a held pointer can keep the host alive.
class ToplevelHostTest : public ToplevelMenusTest {
protected:
    void SetUp() override {
        ToplevelMenusTest::SetUp();
        // Set before the listener is added and cleared after the base teardown, so a notice sent
        // during either step still has a vector to write to.
        g_heard = &heard;
        vessik::add_toplevel_menu_listener(&Listener, nullptr);
    }
    void TearDown() override {
        ToplevelMenusTest::TearDown();
        g_heard = nullptr;
    }
    // Opens a box and hands it back. The callback keeps the address of `answers`, so that vector
    // has to outlive the box.
    std::shared_ptr<messagebox_t> Box(std::uint32_t type, std::vector<int>* answers,
                                      const char* text = "質問") {
        auto box = std::make_shared<messagebox_t>(true, text, nullptr, type,
                                                  [answers](int r) { answers->push_back(r); });
        vessik::push_toplevel_menu(box);
        return box;
    }
    std::vector<std::string> heard;
};

TEST_F(ToplevelHostTest, TwoMenusShareCallerAndHostAndListenersHearOpenedBeforeAndClosedAfter) {
    std::vector<int> answers;
    auto first = Box(1, &answers);
    // Only the raw pointer is kept. A stored `shared_ptr` would hold the host alive and spoil the
    // checks that it disappears.
    const vessik::toplevel_t* host = vessik::get_toplevel_host().get();
    auto second = Box(4, &answers);
    EXPECT_EQ(vessik::get_toplevel_host().get(), host);
    EXPECT_EQ(vessik::toplevel_menu_open_count(), 2);
    // `finish` delivers the answer 7, while the later `close` delivers none and only tells the
    // listener that the menus ended as finished. That is why one answer is recorded for two boxes.
    second->finish(7);
    second.reset();
    EXPECT_NE(FindProcess("SystemMenu"), 0u) << "the older menu keeps the scene frozen";
    first->close(/*argument=*/true);
    first.reset();
    EXPECT_EQ(FindProcess("SystemMenu"), 0u);
    EXPECT_EQ(vessik::toplevel_menu_open_count(), 0);
    // Opening the second box and ending it send no notice of their own: the listener hears the
    // first opening and the last closing, both without a host.
    EXPECT_EQ(heard, (std::vector<std::string>{"opened no host", "closed finished no host"}));
    EXPECT_EQ(answers, (std::vector<int>{7}));
    EXPECT_EQ(sounds, (std::vector<std::string>{"se002"}));
}

TEST_F(ToplevelHostTest, NewestHandlerSeesMessagesFirstAndOlderMenusAreDimmedUntilTheEnd) {
    CMenu older;
    CMenu::Item item;
    item.colour = 0xFF80FF40u;
    older.AddItem(item);
    std::vector<int> answers;
    auto box = Box(1, &answers);
    // Each colour channel is halved with the remainder dropped and alpha is kept: 80, FF and 40
    // become 40, 7F and 20.
    EXPECT_EQ(older.GetItem(0).colour, 0xFF407F20u);
    EXPECT_NE(older.flags & CMenu::kNoInput, 0u);

    auto host = vessik::get_toplevel_host();
    std::vector<int> order;
    // Records its number and passes the message on, or consumes it.
    struct recorder_t final : vessik::message_handler_i {
        recorder_t(std::vector<int>& order, int number, bool passes)
            : order(order), number(number), passes(passes) {}
        // A result of true lets the next handler see the message, and false ends the dispatch.
        bool on_message(win::Hwnd, win::Uint, win::WParam, win::LParam) override {
            order.push_back(number);
            return passes;
        }
        std::vector<int>& order;
        int number;
        bool passes;
    };
    // The host is given bare addresses, so both recorders must live until the host has gone; the
    // box is released inside this test for that reason.
    recorder_t passing(order, 1, true), consuming(order, 2, false);
    const int older_key = host->add_message_handler(&passing);
    host->add_message_handler(&consuming);
    EXPECT_EQ(older_key, -2);
    EXPECT_EQ(host->add_message_handler(nullptr), 0);
    // The second recorder was added last, so it is asked first. It consumes the message, and
    // recorder 1 never sees it.
    EXPECT_FALSE(host->dispatch_message(window_, 1, 0, 0));
    EXPECT_EQ(order, (std::vector<int>{2}));

    // A settings notice during the menus reaches the scene once afterwards.
    host->Input(window_, vessik::kMsgSettingsChanged, 0, 0);
    // Gives up the test's hold on the host so that ending the box can really end the menus.
    host.reset();
    // Takes out what has been posted so far, so the count below covers just the messages sent as
    // the menus end.
    Posted();
    box->finish(1);
    box.reset();
    // Doubling the dimmed colour would give FE for the FF channel, so the exact match shows that
    // the original value was kept.
    EXPECT_EQ(older.GetItem(0).colour, 0xFF80FF40u);
    EXPECT_EQ(older.flags & CMenu::kNoInput, 0u);
    const auto posted = Posted();
    EXPECT_EQ(std::count(posted.begin(), posted.end(), vessik::kMsgSettingsChanged), 1);
}

// Opening the menus must remember the state of each object and not just switch everything back on.
// One balloon is hidden beforehand and one sprite is visible without playing, and both have to
// return to just that.
TEST_F(ToplevelHostTest, BalloonsAndSpritesStayFrozenAndComeBackAsTheyWere) {
    CBalloon shown, hidden;
    hidden.flags |= CBalloon::kHidden;
    auto gone = std::make_unique<CBalloon>();
    ISprite playing, still;
    playing.play_flags = ISprite::kVisible | ISprite::kPlaying | ISprite::kLoop;
    still.play_flags = ISprite::kVisible;
    std::vector<int> answers;
    auto box = Box(0, &answers);
    EXPECT_NE(shown.flags & CBalloon::kHidden, 0u);
    // Visible and playing are cleared while loop stays set, so the sprite can go on looping after
    // the menus.
    EXPECT_EQ(playing.play_flags, ISprite::kLoop) << "hidden and stopped, other bits kept";
    gone.reset();  // destroyed while the menus are open: skipped at the end

    box->finish(1);
    box.reset();
    EXPECT_EQ(FindProcess("SystemMenu"), 0u);
    EXPECT_EQ(shown.flags & CBalloon::kHidden, 0u);
    EXPECT_NE(hidden.flags & CBalloon::kHidden, 0u) << "a hidden balloon stays hidden";
    EXPECT_EQ(playing.play_flags, ISprite::kVisible | ISprite::kPlaying | ISprite::kLoop);
    // Must not gain the playing bit, which it did not have when the box opened.
    EXPECT_EQ(still.play_flags, ISprite::kVisible);
}

TEST_F(ToplevelHostTest, ButtonsAndStartRowFollowTheType) {
    struct case_t {
        std::uint32_t type;
        std::vector<std::string> buttons;
        int start_row;  // of the rows after the one text row
    };
    // The cursor starts on the last button unless 0x100 is added, which moves it to the second.
    // Type 0x104 cannot tell these apart with two buttons, but 0x103 starts on row 1 where 0x3
    // starts on row 2. Type 0xF has no button set of its own and gets a single one; type 0 has
    // none, so -1 skips the cursor check.
    const case_t cases[] = {
        {0x0, {}, -1},
        {0x1, {"ＯＫ", "キャンセル"}, 1},
        {0x2, {"中止", "再試行", "無視"}, 2},
        {0x3, {"はい", "いいえ", "キャンセル"}, 2},
        {0x4, {"はい", "いいえ"}, 1},
        {0x104, {"はい", "いいえ"}, 1},
        {0x103, {"はい", "いいえ", "キャンセル"}, 1},
        {0x5, {"再試行", "キャンセル"}, 1},
        {0x6, {"キャンセル", "再実行", "続行"}, 2},
        {0xF, {"ＯＫ"}, 0},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.type);
        std::vector<int> answers;
        auto box = Box(c.type, &answers);
        menu2::CMenu2& menu = box->widget();
        // The default text takes one row, so the buttons start at row 1 and a box of three buttons
        // has four rows.
        ASSERT_EQ(menu.RowCount(), 1 + static_cast<int>(c.buttons.size()));
        for (std::size_t i = 0; i < c.buttons.size(); ++i)
            EXPECT_EQ(menu.RowAt(static_cast<int>(i) + 1).text, c.buttons[i]);
        if (c.start_row >= 0) {
            EXPECT_EQ(menu.GetCursor().row, 1 + c.start_row);
        }
        box->close(false);
    }
}

TEST_F(ToplevelHostTest, CancelAnswersByTypeAndTextLinesDropEmptyOnes) {
    struct case_t {
        std::uint32_t type;
        std::vector<int> answers;
    };
    // Cancel answers 1 for a box without buttons, 2 for types 1 and 6, and 7 for types 3 and 4.
    // Types 2 and 9 have no cancel answer, so the callback must not be called for them.
    const case_t cases[] = {{0x0, {1}}, {0x1, {2}}, {0x2, {}}, {0x3, {7}},
                            {0x4, {7}}, {0x6, {2}}, {0x9, {}}};
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.type);
        std::vector<int> answers;
        auto box = Box(c.type, &answers, "一行目\r\n\r\n二行目");
        // The text holds three lines, the middle one empty. Dropping that line puts the second
        // text line at row 1; otherwise it would be at row 2.
        EXPECT_EQ(box->widget().RowAt(1).text, "二行目");
        // Calls the menu's selection callback directly with `decide` false, which is how a cancel
        // arrives.
        box->widget().on_select(box->widget(), /*decide=*/false, nullptr, false);
        EXPECT_EQ(answers, c.answers);
        box->close(false);
    }
}

TEST_F(ToplevelHostTest, ShortcutAnswersAndSpaceHeldAtOpeningAnswersNothing) {
    std::vector<int> answers;
    // Space goes down before the box exists. Neither holding it over two frames nor letting it go
    // afterwards may count, since an answer needs a press that began while the box was open.
    Key(' ', true);
    auto box = Box(vessik::kMessageBoxSilent | 0x4, &answers);
    Frame(1.0);
    Frame(1.1);
    EXPECT_TRUE(answers.empty()) << "Space was down before the box opened";
    Key(' ', false);
    Frame(1.2);
    EXPECT_TRUE(answers.empty());
    Key('Y', true);
    Frame(1.3);
    // The shortcut answers on the press, without waiting for the release, and 6 is the "はい"
    // button.
    EXPECT_EQ(answers, (std::vector<int>{6}));
    // The box leaves the stack by itself once answered, although this test still holds it.
    EXPECT_TRUE(vessik::toplevel_menu_stack().empty());
    Key('Y', false);

    // Space pressed and released on the same row answers that row ("いいえ").
    auto silent_no = Box(vessik::kMessageBoxSilent | 0x4, &answers);
    Frame(2.0);
    Key(' ', true);
    Frame(2.1);
    Key(' ', false);
    Frame(2.2);
    // The cursor of type 4 starts on its second button, so pressing and releasing Space without
    // moving adds 7.
    EXPECT_EQ(answers, (std::vector<int>{6, 7}));
    EXPECT_TRUE(sounds.empty()) << "the silent flag keeps the box quiet";
}

TEST_F(ToplevelHostTest, DuringShutdownTheSystemBoxAnswersOnceThroughItsMessage) {
    // The shutdown flag is the main window's quitting state.
    app::main_window_state().quitting = true;
    std::vector<int> answers;
    auto box = Box(0x4, &answers);
    // Switched back before the box is checked, so the fallback mode must have been chosen while it
    // was opened and then kept.
    app::main_window_state().quitting = false;
    EXPECT_TRUE(box->fallback_mode());
    const auto posted = Posted();
    ASSERT_EQ(std::count(posted.begin(), posted.end(), vessik::kMsgFallbackAnswer), 1);
    auto host = vessik::get_toplevel_host();
    // The answer is produced while this message is handled, not when the box opens. A result of
    // false means the host consumed the message.
    EXPECT_FALSE(host->Input(window_, vessik::kMsgFallbackAnswer, 0, 0));
    host.reset();
    box.reset();
    // Without a display the system box answers its default button.
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0], 6);
}

// Events are looked up by name in the Lua table `system_voice`. Only a function that returns true
// suppresses the fallback sound; a false result, an error, a value that is no function and a
// missing entry each play it.
TEST_F(ToplevelHostTest, SystemVoiceFallsBackUnlessTheFunctionReturnsTrue) {
    CLuaScript& host = CreateScriptHost();
    host.Open();
    ASSERT_EQ(luaL_dostring(host.state(),
                            "system_voice = { yes = function() return true end, "
                            "no = function() return false end, "
                            "bad = function() error('x') end, text = 'hello' }"),
              0);
    struct case_t {
        const char* event;
        bool spoke;
    };
    for (const case_t& c : {case_t{"yes", true}, case_t{"no", false}, case_t{"bad", false},
                            case_t{"text", false}, case_t{"missing", false}}) {
        SCOPED_TRACE(c.event);
        // The sounds are counted per event, so those of the previous one must go first.
        sounds.clear();
        EXPECT_EQ(vessik::play_system_voice(c.event, "se001"), c.spoke);
        EXPECT_EQ(sounds.size(), c.spoke ? 0u : 1u);
    }
    // Checked after all five events, including the one that raises an error: none may leave a
    // value on the Lua stack.
    EXPECT_EQ(lua_gettop(host.state()), 0);
    // The `host` reference is dead from here on, so the stack check has to come before it.
    DestroyScriptHost();
}

// The host's picture of the frozen scene on the recording device.
class ToplevelBackgroundTest : public ScenarioDeviceTest {
protected:
    // The menus go before the device because the host holds a picture made on it. The screen scale
    // is shared and is put back for later tests.
    void TearDown() override {
        vessik::reset_toplevel_menus_for_testing();
        app::screen_scale() = 1.0;
        ScenarioDeviceTest::TearDown();
    }
    // The first vertex's position of a recorded draw.
    static std::pair<float, float> Corner(const gpu::RecordedDraw& draw) {
        // The vertices are raw bytes. Copying the first two floats out avoids reading them through
        // a wrongly typed pointer.
        float xy[2];
        std::memcpy(xy, draw.vertices.data(), sizeof xy);
        return {xy[0], xy[1]};
    }
};

TEST_F(ToplevelBackgroundTest, TheCaptureIsDrawnFiveTimesFaintlyAndTheStatesComeBack) {
    app::screen_scale() = 1.0;
    std::shared_ptr<vessik::toplevel_t> host = vessik::get_toplevel_host();
    gpu::Device& device = *d3d_app->device;
    // Sets a known depth comparison that `Draw` has to put back; it is read again once the copies
    // have been checked.
    device.SetRenderState(gpu::kRsZFunc, gpu::kCmpLessEqual);
    // Dropped after the host is created, so the counts below cover `Draw` and not the making of
    // the capture.
    backend_->ClearRecords();
    host->Draw();
    ASSERT_EQ(backend_->clears().size(), 1u);
    EXPECT_EQ(backend_->clears()[0].color, 0xFF000000u);
    const auto& draws = backend_->draws();
    ASSERT_EQ(draws.size(), 5u);
    // Half-size capture scaled to the screen, shifted by 1.25 x 1.5 pixels.
    const float d = 1.875f;
    const std::pair<float, float> centre = Corner(draws[0]);
    EXPECT_FLOAT_EQ(centre.first, -0.5f);
    EXPECT_FLOAT_EQ(centre.second, -0.5f);
    // After the centre copy come the shifts by +y, -y, +x and -x. The centre is the reference, so
    // a scaling fault and a shifting fault show up separately.
    const std::pair<float, float> shifted[4] = {{centre.first, centre.second + d},
                                                {centre.first, centre.second - d},
                                                {centre.first + d, centre.second},
                                                {centre.first - d, centre.second}};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(Corner(draws[i + 1]).first, shifted[i].first) << i;
        EXPECT_FLOAT_EQ(Corner(draws[i + 1]).second, shifted[i].second) << i;
    }
    // The position takes four floats, or 16 bytes, and the colour follows with alpha as its fourth
    // byte: 16 + 3 = 19. A value of 32 out of 255 makes each copy about one eighth opaque.
    for (const gpu::RecordedDraw& draw : draws) EXPECT_EQ(draw.vertices[19], 32) << "alpha";
    std::uint32_t z_func = 0;
    device.GetRenderState(gpu::kRsZFunc, &z_func);
    EXPECT_EQ(z_func, gpu::kCmpLessEqual);
    // The next frame draws the same faint copies, not brighter ones.
    backend_->ClearRecords();
    // Drawing again from the same capture must give the same alpha and position; feeding the drawn
    // picture back into the capture would change the result from frame to frame.
    host->Draw();
    ASSERT_EQ(backend_->draws().size(), 5u);
    EXPECT_EQ(backend_->draws()[0].vertices[19], 32);
    EXPECT_EQ(Corner(backend_->draws()[0]), centre);
}

TEST_F(ToplevelBackgroundTest, WithoutACaptureTheHostDrawsOnlyTheBlackClear) {
    // Sets the limit to exactly what is in use, so the capture made with the host finds no memory
    // left.
    backend_->set_video_memory(backend_->video_memory_used());
    std::shared_ptr<vessik::toplevel_t> host = vessik::get_toplevel_host();
    // The limit is lifted again before drawing, so the missing draws can come only from the
    // capture that failed when the host was created.
    backend_->set_video_memory(~std::uint64_t{0});
    backend_->ClearRecords();
    host->Draw();
    EXPECT_EQ(backend_->clears().size(), 1u);
    EXPECT_TRUE(backend_->draws().empty());
}

}  // namespace
