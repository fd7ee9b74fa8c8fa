// The save, load and quit flows: when they ask, what a refusal and a failure
// report, which notices they leave, and the window commands routed through
// them.
#include "scenario/saves/save_flows.h"

#include <gtest/gtest.h>

#include <lua.hpp>

#include "app/main_window.h"
#include "app/tests/screen_fixture.h"
#include "app/tests/shell_fakes.h"
#include "core/toplevel_menu.h"
#include "platform/win/message_queue.h"
#include "platform/win/window_display.h"
#include "platform/win/window_messages.h"
#include "scenario/player/message_box.h"
#include "scenario/player/toplevel_host.h"
#include "scenario/player/toplevel_services.h"
#include "scenario/tests/save_game_fixture.h"

namespace {

using vessik::messagebox_t;

// Answers handed to a box's finish(); they equal the Win32 results IDNO and IDYES.
constexpr int kNo = 7;
constexpr int kYes = 6;

bool Exists(int slot) {
    return win::GetFileAttributes(SaveSlotPath(slot, L".dat")) != win::kInvalidFileAttributes;
}

class SaveFlowsTest : public SaveGameFixture {
protected:
    // The window gets a procedure that ignores everything. It is made the main window so that
    // messages the flows post to the main window can be read back by Posted().
    void SetUp() override {
        SaveGameFixture::SetUp();
        window_ = win::CreateWindowHandle(
            [](win::Hwnd, win::Uint, win::WParam, win::LParam) { return win::LResult{0}; });
        app::set_main_window(window_);
    }
    // Open boxes are closed first, while the window and the scenario's services still exist. The
    // queue, display and window tables are reset after the base teardown, and the main window
    // handle is dropped at the end.
    void TearDown() override {
        vessik::close_all_toplevel_menus();
        vessik::reset_toplevel_menus_for_testing();
        SaveGameFixture::TearDown();
        win::reset_message_queue_for_testing();
        win::reset_window_display_for_testing();
        win::reset_windows_for_testing();
        app::set_main_window(nullptr);
    }

    // Writes `slot` with the caption and makes the table know it.
    static void Saved(int slot, const char* caption) {
        // SaveGame fills the main save object and SaveGameData writes it to the slot, so the
        // script name has to be set between the two. A failed ASSERT leaves this helper, not the
        // calling test.
        ASSERT_EQ(SaveGame(caption, "restart", false, true, false), 0);
        main_save_data().header.script = "trial";  // saved from no script here
        ASSERT_EQ(SaveGameData(kSaveCommandBase + slot, true), 0);
        RefreshSaveSlots(true);
    }
    // The open message box on top, or null.
    static messagebox_t* TopBox() {
        // The front of the stack is the top. A menu of another type on top also gives null, so a
        // null result means "no message box on top" and not "no menu open".
        auto& stack = vessik::toplevel_menu_stack();
        return stack.empty() ? nullptr : dynamic_cast<messagebox_t*>(stack.front().get());
    }
    // The box's text rows, joined by "|".
    static std::string Text(messagebox_t& box) {
        std::string text;
        // Button rows carry the flag 0x10000 and follow the text, so the first one ends the loop.
        // The separator is put before the second and later rows.
        for (std::int32_t row = 0; row < box.widget().RowCount(); ++row) {
            if (box.widget().RowAt(row).flags == 0x10000) break;  // the buttons
            text += (row > 0 ? "|" : "") + box.widget().RowAt(row).text;
        }
        return text;
    }
    // Removes what it reads. Calling it and dropping the result therefore empties the queue before
    // the step whose messages are to be counted.
    std::vector<win::Msg> Posted() {
        std::vector<win::Msg> messages;
        win::Msg msg{};
        while (win::PeekMessage(&msg, window_, 0, 0, win::kPmRemove)) messages.push_back(msg);
        return messages;
    }

    win::Hwnd window_ = nullptr;
    std::vector<std::string> sounds;
    // Declared after `sounds` because it is given that vector's address; members are built in
    // order and destroyed in reverse.
    app_testing::RecordingSound recorder{&sounds};
    std::vector<int> results;
    // Appends instead of overwriting, so comparing the whole vector also proves how often the
    // callback ran.
    saveload_callback_t record = [this](int result) { results.push_back(result); };
};

TEST_F(SaveFlowsTest, SavesAskOnlyBeforeOverwritingANormalSlot) {
    Saved(0, "old");
    Saved(7, "old");
    Saved(103, "old");
    // `ask` is the fourth argument of SaveAndNotify. Slot 7 shows the question because it is a
    // used normal slot and `ask` is 0; slot 103 is used too and has `ask` 1, but as an automatic
    // slot it is overwritten without one.
    struct case_t {
        int slot;
        int ask;
        bool asks;
    };
    // Quick save (ask -1) into a used slot 0; a menu save (ask 0) into a
    // used slot, an empty one and an automatic one.
    for (const case_t c :
         {case_t{0, -1, false}, case_t{7, 0, true}, case_t{8, 0, false}, case_t{103, 1, false}}) {
        SCOPED_TRACE(c.slot);
        results.clear();
        SaveAndNotify(c.slot, 0, true, c.ask, -1, record);
        EXPECT_EQ(TopBox() != nullptr, c.asks);
        if (c.asks) {
            // While the question is open nothing has been reported; the callback runs from
            // finish().
            EXPECT_TRUE(results.empty());
            TopBox()->finish(kYes);
        }
        EXPECT_EQ(results, std::vector<int>{0});
        EXPECT_TRUE(Exists(c.slot));
        EXPECT_EQ(TopBox(), nullptr) << "threshold -1 shows no notice";
    }
}

TEST_F(SaveFlowsTest, NoToTheOverwriteQuestionReportsMinusOneAndRefusesOnce) {
    Saved(4, "old one");
    // Changes the prepared save object but not slot 4, which is why the question can show both
    // captions. The slot appears as 005, because the text counts from one and pads to three
    // digits.
    ASSERT_EQ(SaveGame("new one", "restart", false, true, false), 0);
    sounds.clear();
    SaveAndNotify(4, 0, true, 0, 0, record);
    messagebox_t* box = TopBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(Text(*box), "   『new one』を|005『old one』に|上書き保存します。よろしいですか？");
    box->finish(kNo);
    // A single -1: the refusal reaches the callback once. The two sounds cover asking and refusing
    // together, so a refusal handled twice would add a third.
    EXPECT_EQ(results, std::vector<int>{-1});
    EXPECT_EQ(sounds, (std::vector<std::string>{"se001", "se002"}));
    EXPECT_EQ(TopBox(), nullptr);
    EXPECT_EQ(slot_table()[4].header.caption, "old one");

    // Yes saves and leaves the notice (threshold 0).
    SaveAndNotify(4, 0, true, 0, 0, record);
    TopBox()->finish(kYes);
    // `results` was not cleared, so the -1 of the refusal still stands in front of the 0 for the
    // finished save.
    EXPECT_EQ(results, (std::vector<int>{-1, 0}));
    ASSERT_NE(TopBox(), nullptr);
    EXPECT_EQ(Text(*TopBox()), "ゲームデータを保存しました。");
    RefreshSaveSlots(true);
    EXPECT_EQ(slot_table()[4].header.caption, "new one");
}

TEST_F(SaveFlowsTest, LoadsShowTheirNoticeOnlyAboveThresholdZero) {
    Saved(2, "two");
    struct case_t {
        int threshold;
        bool notice;
    };
    // With `ask` -1 the load runs at once, and only the notice threshold varies. At threshold 0 a
    // successful load stays silent, whereas a successful save already leaves its notice there.
    for (const case_t c : {case_t{-1, false}, case_t{0, false}, case_t{1, true}}) {
        SCOPED_TRACE(c.threshold);
        results.clear();
        LoadAndNotify(2, 0, true, -1, c.threshold, record);
        EXPECT_EQ(results, std::vector<int>{0});
        EXPECT_EQ(TopBox() != nullptr, c.notice);
        if (c.notice) {
            EXPECT_EQ(Text(*TopBox()), "ゲームデータをロードしました。");
        }
        vessik::close_all_toplevel_menus();
    }
    // A load question is asked for an empty normal slot too, never for an
    // automatic one.
    LoadAndNotify(9, 0, true, 0, 0, record);
    ASSERT_NE(TopBox(), nullptr);
    // Slot 9 has no caption, so the brackets in the question are empty.
    EXPECT_EQ(Text(*TopBox()), "『』を|ロードします。よろしいですか？");
    vessik::close_all_toplevel_menus();
    results.clear();
    LoadAndNotify(104, 0, true, 0, 0, record);
    EXPECT_EQ(results, std::vector<int>{kLoadReadFailed}) << "asked nothing, the file is missing";
}

TEST_F(SaveFlowsTest, AFailedLoadWarnsAndItsAnswerRestartsTheScenario) {
    sounds.clear();
    // Slot 5 was never written. The warning appears at threshold 0, where a successful load would
    // show nothing.
    LoadAndNotify(5, 0, true, -1, 0, record);
    EXPECT_EQ(results, std::vector<int>{kLoadReadFailed});
    EXPECT_EQ(sounds, std::vector<std::string>{"se003"});
    ASSERT_NE(TopBox(), nullptr);
    EXPECT_EQ(Text(*TopBox()), "ゲームデータのロードに失敗しました。");
    // Drops whatever the failed load itself posted, so that the single message counted below
    // belongs to the answer.
    Posted();
    TopBox()->finish(1);
    const std::vector<win::Msg> posted = Posted();
    ASSERT_EQ(posted.size(), 1u);
    // The restart is not carried out inside finish(): it is posted to the main window as a command
    // and waits for the message loop.
    EXPECT_EQ(posted[0].message, win::kWmCommand);
    EXPECT_EQ(posted[0].wparam, 41036u);
}

TEST_F(SaveFlowsTest, WindowCommandsRouteThroughTheFlows) {
    Saved(0, "quick");
    sounds.clear();
    // Quick save: no question, no notice.
    EXPECT_FALSE(SaveLoadByCommand(kSaveCommandBase, -1, -1));
    EXPECT_EQ(TopBox(), nullptr);
    EXPECT_EQ(sounds, std::vector<std::string>{"se001"}) << "the post-save fallback";
    // Quick load asks.
    EXPECT_TRUE(SaveLoadByCommand(kLoadCommandBase, 1, -1));
    ASSERT_NE(TopBox(), nullptr);
    EXPECT_EQ(Text(*TopBox()), "『quick』を|ロードします。よろしいですか？");
    vessik::close_all_toplevel_menus();
    // A menu's save item asks before overwriting.
    EXPECT_FALSE(SaveLoadByCommand(kSaveCommandBase, 0, 0));
    EXPECT_NE(TopBox(), nullptr);
    vessik::close_all_toplevel_menus();
    sounds.clear();
    // An id that is neither a save nor a load command does nothing but sound se003, the sound of a
    // failed load.
    EXPECT_FALSE(SaveLoadByCommand(41999, 0, 0));
    EXPECT_EQ(sounds, std::vector<std::string>{"se003"});
}

TEST_F(SaveFlowsTest, ASecondCloseRequestOpensNoSecondQuestion) {
    vessik::AskQuit();
    vessik::AskQuit();
    // The first question is still unanswered when the second request arrives, so the stack must
    // not grow to two.
    EXPECT_EQ(vessik::toplevel_menu_stack().size(), 1u);
    EXPECT_TRUE(vessik::is_quit_question_open());
}

TEST_F(SaveFlowsTest, AVoicedQuitHidesTheWindowThroughAOnePixelRegion) {
    FakeFrameDevice device;
    app::set_frame_device(&device);
    // The quit flow looks for `system_voice` in this host's Lua state, so the host has to be open
    // before the cases set the table.
    CLuaScript& host = CreateScriptHost();
    host.Open();
    struct case_t {
        const char* table;
        bool region;
    };
    for (const case_t c :
         {case_t{"system_voice = { post_quit = function() return true end }", true},
          case_t{"system_voice = {}", false}}) {
        SCOPED_TRACE(c.table);
        ASSERT_EQ(luaL_dostring(host.state(), c.table), 0);
        // A null region removes the one set by the previous case; without this the second case
        // would find the 1 by 1 region of the first.
        win::SetWindowRgn(window_, nullptr, 1);
        Posted();
        vessik::AskQuit();
        TopBox()->finish(kYes);
        win::Rect region;
        // Succeeds only when the window has a region, so one comparison covers both cases.
        EXPECT_EQ(win::GetWindowRgnBox(window_, &region), c.region);
        if (c.region) {
            EXPECT_EQ(region, (win::Rect{0, 0, 1, 1}));
        }
        std::vector<win::Uint> messages;
        for (const win::Msg& msg : Posted()) messages.push_back(msg.message);
        // The order counts: with a voice the wait message must come before the quit message, and
        // without one the quit message stands alone.
        const std::vector<win::Uint> expected =
            c.region ? std::vector<win::Uint>{app::kMsgWait, app::kMsgQuit}
                     : std::vector<win::Uint>{app::kMsgQuit};
        EXPECT_EQ(messages, expected);
    }
    DestroyScriptHost();
    // `device` is a local object, so its pointer must be withdrawn before the test returns.
    app::set_frame_device(nullptr);
}

}  // namespace
