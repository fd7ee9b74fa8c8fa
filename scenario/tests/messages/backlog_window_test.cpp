// The backlog window on the recording device: opening, paging at the ends
// of the history, the scroll bar's thumb, the fade, the page drawn once and
// reused, and its font cache.
#include "scenario/messages/backlog_window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/frame_hooks.h"
#include "app/game_services.h"
#include "app/settings_values.h"
#include "app/shell_sound.h"
#include "app/tests/shell_fakes.h"
#include "graphics/device/d3d_plane.h"
#include "graphics/tests/graphics_fixture.h"
#include "graphics/text/d3d_font.h"
#include "graphics/text/font_preset.h"
#include "graphics/text/gdiplus_resources.h"
#include "platform/win/window_keys.h"
#include "scenario/messages/backlog_fonts.h"
#include "scenario/messages/button_bar.h"
#include "scenario/messages/message_fade.h"
#include "scenario/messages/message_font.h"
#include "scenario/messages/message_layout.h"
#include "scenario/messages/message_window.h"
#include "scenario/messages/page_wait_mark.h"
#include "scenario/player/scenario_frame.h"
#include "scenario/player/scenario_host.h"
#include "scenario/player/scenario_services.h"
#include "scenario/player/script_process.h"
#include "scenario/player/system_flags.h"
#include "scenario/tests/sprite_files.h"
#include "script/script_hooks.h"
#include "vlib/path_table.h"

namespace {

using Sounds = std::vector<std::string>;

// The value of a message window's state while it is on the screen; SetUp puts window 0 into it,
// and closing the backlog must bring it back.
constexpr std::int32_t kShowing = 2;
// What HandleBacklogInput leaves as the frame time while the window is open: the smallest normal
// double. It is above zero, yet adding it to or taking it from a timer of ordinary size changes
// nothing.
constexpr double kTokenFrame = 2.2250738585072014e-308;

// A page waiting for the player in window 0 under a script process, with a
// scroll-bar picture and the text layer running.
class BacklogWindowTest : public graphics_testing::GraphicsTest {
protected:
    void SetUp() override {
        GraphicsTest::SetUp();
        ASSERT_TRUE(InitGdiplus());
        // Without effects closing takes no fade time. The fade test switches them back on for
        // itself.
        settings_values().AdvEffectEnable = 0;
        app::content_rect() = {};
        CPathTable::Init(L"");
        AddFile(CPathTable::Get(path_category::kPicture, "frame4"),
                Png(std::vector<std::uint32_t>(32 * 32, 0xFFFFFFFFu), 32, 32));
        process_ = std::make_unique<CScriptProcess>();
        // The state, the pending lines and the click wait together make up the waiting page on
        // which Up is pressed.
        message_window(0).state = kShowing;
        message_window(0).pending_lines = 3;
        scenario_frame_state().click_wait = true;
    }
    // All of this state is global and would reach the next test. The fonts are released before
    // GDI+ is shut down, and GDI+ before the graphics base, the reverse of SetUp.
    void TearDown() override {
        GetBacklog().ClearBacklog();
        ClearBacklogFonts();
        ReleaseMessageFonts();
        reset_backlog_window_for_testing();
        reset_button_bar_for_testing();
        process_.reset();
        app::content_rect() = {};
        reset_page_wait_mark_for_testing();
        reset_message_windows_for_testing();
        reset_scenario_host_for_testing();
        reset_system_flags_for_testing();
        message_fade_timer() = 0;
        ReleaseAllFonts();
        ShutdownGdiplus();
        GraphicsTest::TearDown();
    }

    // Record i holds the text "line i", so index 0 is the oldest. With no voice given, each record
    // has one empty voice entry.
    static void Fill(int count) {
        for (int i = 0; i < count; ++i)
            GetBacklog().RecordMessage(("line " + std::to_string(i)).c_str(), "Fa", nullptr,
                                       nullptr);
    }
    // previous_keys is left as it is by default, so the key reads as pressed in this frame and not
    // as held.
    static frame_input_t Press(int key) {
        frame_input_t input;
        input.keys[static_cast<std::size_t>(key)] = 0x80;
        return input;
    }
    // One frame of the window's input; the frame time it leaves.
    double Input(frame_input_t input, ScreenPoint cursor = {-1, -1}, bool* consumed = nullptr) {
        // The handler takes the time by reference and may replace it; the caller gets back what is
        // left for the rest of the frame.
        double dt = 0.016;
        bool busy = false;
        HandleBacklogInput(cursor, dt, consumed != nullptr ? *consumed : busy, input);
        return dt;
    }
    // The history index of the page's first record. The window is looked up on each call because
    // opening can replace it, so call this only while one exists.
    static std::size_t Top() { return BacklogWindow()->top; }
    static std::int32_t Selection() { return BacklogWindow()->selection; }

    std::vector<std::string> played_;
    // Declared after played_, whose address it keeps, so that it is destroyed first.
    app_testing::RecordingSound sound_{&played_};
    std::unique_ptr<CScriptProcess> process_;
};

TEST_F(BacklogWindowTest, AShortHistoryHasNoScrollBarAndSitsAtTheBottom) {
    Fill(1);
    OpenBacklogWindow(/*at_oldest=*/false);
    CBacklogWindow* window = BacklogWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->slots[0], nullptr);
    EXPECT_EQ(window->slots[2], nullptr);
    // The page has four slots and fills from the bottom, so a single record lands in slot 3.
    EXPECT_EQ(window->slots[3], &GetBacklog().history()[0]);
    EXPECT_EQ(Selection(), 3);
    EXPECT_FALSE(window->up_button.enabled);
    EXPECT_FALSE(window->down_button.enabled);
    EXPECT_FALSE(window->thumb.visible);
    // Controls that cannot be used get no picture at all.
    EXPECT_EQ(window->up_button.plane, nullptr);
    EXPECT_EQ(window->thumb.planes[1], nullptr);

    // Home opens at the oldest page on its first record.
    GetBacklog().ClearBacklog();
    Fill(3);
    OpenBacklogWindow(/*at_oldest=*/true);
    // Three records fill slots 1 to 3, which makes slot 1 the first one that can be selected.
    EXPECT_EQ(Selection(), 1);
}

TEST_F(BacklogWindowTest, UpOnAWaitingPageOpensTheNewestPageAndTheScenarioStandsStill) {
    Fill(6);
    const double dt = Input(Press(win::kVkUp));
    ASSERT_TRUE(GetBacklog().IsBacklogWindowOpen());
    // Six records on a page of four: the newest page starts at 6 - 4 = 2.
    EXPECT_EQ(Top(), 2u);
    EXPECT_EQ(Selection(), 3);
    EXPECT_EQ(played_, Sounds{"se001"});
    EXPECT_EQ(dt, kTokenFrame);
    EXPECT_EQ(dt, std::numeric_limits<double>::min());
    EXPECT_NE(message_window(0).state, kShowing) << "the message window hides";
    // The window remembers that message window 0 was showing, which is what it needs to restore it
    // on closing.
    EXPECT_TRUE(BacklogWindow()->saved_visibility[0]);

    // The scenario frame's timers stand still while it is open.
    scenario_frame_state().script_wait = 1.0;
    // Half a second goes in, and the script wait must still be at its full second.
    AdvanceScenarioFrame(0.5, frame_input_t{});
    EXPECT_DOUBLE_EQ(scenario_frame_state().script_wait, 1.0);
}

TEST_F(BacklogWindowTest, MovesAtTheEndsOfTheHistory) {
    Fill(6);
    OpenBacklogWindow(/*at_oldest=*/false);

    // Up by pointer on the newest page scrolls first, quietly.
    EXPECT_TRUE(BacklogMoveUp(1));
    EXPECT_EQ(Top(), 1u);
    EXPECT_EQ(Selection(), 3);
    EXPECT_TRUE(played_.empty());

    // Page Up on the oldest page from slot 1 goes to slot 0 without "se004".
    BacklogWindow()->top = 0;
    FillBacklogPage();
    BacklogWindow()->selection = 1;
    EXPECT_FALSE(BacklogMoveUp(2));
    EXPECT_EQ(Selection(), 0);
    EXPECT_TRUE(played_.empty());

    // End goes to the newest record.
    EXPECT_TRUE(BacklogMoveDown(3));
    EXPECT_EQ(Top(), 2u);
    EXPECT_EQ(Selection(), 3);
    EXPECT_EQ(played_, Sounds{"se004"});

    // Down on the last record closes the window, and the wheel rests.
    played_.clear();
    frame_input_t input = Press(win::kVkDown);
    bool consumed = false;
    Input(input, {-1, -1}, &consumed);
    EXPECT_FALSE(GetBacklog().IsBacklogWindowOpen());
    EXPECT_EQ(played_, Sounds{"se002"});
    EXPECT_EQ(scenario_frame_state().wheel_lock, 0.5);
    EXPECT_TRUE(consumed);
    EXPECT_EQ(message_window(0).state, kShowing) << "the message window comes back";
}

TEST_F(BacklogWindowTest, ADraggedThumbFollowsThePointerAndSnapsBackWhenItStraysFar) {
    Fill(20);
    OpenBacklogWindow(/*at_oldest=*/false);
    // A reference, so the rectangle and drag state read below are those after the latest input. It
    // holds as long as the window is not replaced.
    const BacklogScrollThumb& thumb = BacklogWindow()->thumb;
    ASSERT_TRUE(thumb.visible);
    // 20 records less a page of 4.
    ASSERT_EQ(Top(), 16u);
    EXPECT_TRUE(BacklogWindow()->up_button.enabled);
    EXPECT_FALSE(BacklogWindow()->down_button.enabled);
    const ScreenPoint grip{(thumb.rect.left + thumb.rect.right) / 2,
                           (thumb.rect.top + thumb.rect.bottom) / 2};
    frame_input_t held;
    // previous_mouse is still unset, which makes this the press that starts the drag; from the
    // next frame on the button counts as held.
    held.mouse[0] = true;
    Input(held, grip);
    ASSERT_NE(thumb.drag_start, BacklogScrollThumb::kNotDragging);

    held.previous_mouse[0] = true;
    // 100 pixels up from the grip carry the page from 16 back to 14.
    Input(held, {grip.x, grip.y - 100});
    EXPECT_EQ(Top(), 14u);
    // The limit lies between 425 and 427 pixels left of the thumb. Beyond it the page returns to
    // where the drag began, but the drag goes on: back within reach, the same height gives 14
    // again.
    Input(held, {thumb.rect.left - 427, grip.y - 100});
    EXPECT_EQ(Top(), 16u) << "pulled far aside the page goes back";
    Input(held, {thumb.rect.left - 425, grip.y - 100});
    EXPECT_EQ(Top(), 14u);

    // A frame without the button ends the drag.
    Input(frame_input_t{}, grip);
    EXPECT_EQ(thumb.drag_start, BacklogScrollThumb::kNotDragging);
}

TEST_F(BacklogWindowTest, AScreenTooShortForTheTrackHasNoThumb) {
    // Eight records would need a scroll bar, but 40 pixels of height leave no room for a track.
    // The buttons still work.
    app::content_rect() = {0, 0, 1280, 40};
    Fill(8);
    OpenBacklogWindow(/*at_oldest=*/false);
    EXPECT_FALSE(BacklogWindow()->thumb.visible);
    EXPECT_TRUE(BacklogWindow()->up_button.enabled);
    frame_input_t held;
    held.mouse[0] = true;
    // Presses down the right edge in steps of 4 pixels, where the scroll bar's parts would be.
    // previous_mouse stays unset, so none reads as a held button, and no press may close the
    // window.
    for (int y = 0; y < 40; y += 4) Input(held, {1275, y});
    EXPECT_TRUE(GetBacklog().IsBacklogWindowOpen());
}

TEST_F(BacklogWindowTest, TheFadeOutEndsAtADrawAndAFadingWindowIsReplaced) {
    settings_values().AdvEffectEnable = 1;
    Fill(2);
    OpenBacklogWindow(/*at_oldest=*/false);
    CloseBacklogWindow();
    // With effects on the window object outlives the close: it is no longer open but keeps the
    // whole fade time to run.
    ASSERT_NE(BacklogWindow(), nullptr);
    EXPECT_FALSE(BacklogWindow()->open);
    EXPECT_EQ(BacklogWindow()->fade, kBacklogFadeSeconds);

    OpenBacklogWindow(/*at_oldest=*/false);
    ASSERT_NE(BacklogWindow(), nullptr);
    EXPECT_TRUE(BacklogWindow()->open) << "a fresh window";

    CloseBacklogWindow();
    // A draw by itself takes no time off the fade, so the window is still there afterwards.
    DrawBacklogWindow();
    EXPECT_NE(BacklogWindow(), nullptr);
    double dt = kBacklogFadeSeconds;
    // The input is marked as already taken, and the fade must run all the same.
    bool consumed = true;
    frame_input_t input;
    // Uses up the whole fade time. The window itself goes in the draw that follows, not here.
    HandleBacklogInput({-1, -1}, dt, consumed, input);
    DrawBacklogWindow();
    EXPECT_EQ(BacklogWindow(), nullptr);
}

TEST_F(BacklogWindowTest, RecordsWithAVoiceCarryAMark) {
    AddSpriteFile(program_, "voice", {}, {"VOICE"});
    // Three records sit in slots 1 to 3, in the order they are recorded.
    GetBacklog().RecordMessage("voiced", "Fa", "Fa00001", nullptr);
    GetBacklog().RecordMessage("silent", "Fa", nullptr, nullptr);
    // The leading asterisk makes the difference here: the voice is recorded but cannot be played
    // from the window.
    GetBacklog().RecordMessage("hidden speaker", "Fa", "*Fa00002", nullptr);
    OpenBacklogWindow(/*at_oldest=*/false);
    EXPECT_TRUE(SlotHasPlayableVoice(1));
    EXPECT_FALSE(SlotHasPlayableVoice(2)) << "an empty voice entry";
    EXPECT_FALSE(SlotHasPlayableVoice(3)) << "a speaker without volume";
    ASSERT_EQ(d3d_app->device->BeginScene(), gpu::kOk);
    DrawBacklogWindow();
    d3d_app->device->EndScene();
    // The marks are looked at after the draw, and only the slot with a playable voice may have
    // one.
    const auto& marks = BacklogWindow()->voice_marks;
    EXPECT_NE(marks[1], nullptr);
    EXPECT_EQ(marks[2], nullptr);
    EXPECT_EQ(marks[3], nullptr);
}

// A measuring font (full-width characters one 27-pixel cell wide) that
// keeps where each text was drawn.
class PlacingFont final : public message_font_i {
public:
    // Counts in Shift-JIS: a byte from 81 to 9F or from E0 up opens a two-byte character of 27
    // pixels, anything else is 13. The bytes 82 A0 followed by "a" thus measure 27 + 13 = 40.
    std::int32_t Width(std::string_view text) override {
        std::int32_t width = 0;
        for (std::size_t at = 0; at < text.size(); ++at) {
            const auto byte = static_cast<unsigned char>(text[at]);
            const bool wide = (byte >= 0x81 && byte <= 0x9F) || byte >= 0xE0;
            width += wide ? 27 : 13;
            if (wide) ++at;
        }
        return width;
    }
    std::int32_t PixelSize() override { return 27; }
    std::int32_t BaselineOffset() override { return 20; }
    // The font lives on the test's stack, so counting references must not delete it.
    void AddRef() override {}
    void Release() override {}
    // Where the first glyph that is not an ideographic space lands.
    void Draw(float x, float, const float*, std::uint32_t, std::uint32_t, std::uint32_t*,
              std::string_view text) override {
        while (text.substr(0, 2) == "\x81\x40") {
            x += 27;
            text.remove_prefix(2);
        }
        // Text made up of spaces alone leaves no glyph and so does not count. Over several calls
        // the leftmost glyph is kept.
        if (!text.empty()) left = std::min(left, x);
    }
    // Starts far to the right of any real position, so the first glyph drawn replaces it.
    float left = 1e9f;
};

// Message lines are indented by one ideographic space, as in the message
// window, so that their first glyph stands clear of the voice mark; a line
// opening with a bracket, or with its own ideographic space, brings its own.
TEST_F(BacklogWindowTest, MessageLinesAreIndentedAsInTheMessageWindow) {
    // Three two-byte Shift-JIS characters, each one 27-pixel cell wide.
    const std::string space = "\x81\x40", bracket = "\x81\x75", a = "\x82\xA0";
    struct Case {
        std::string text;
        bool indented;
        float left;  // where the first glyph is drawn
    };
    const Case cases[] = {
        {a, true, 127},            // one cell of indentation
        {bracket + a, true, 100},  // the bracket stands in the indentation
        {space + a, true, 154},    // a space of its own follows the indentation
        {a, false, 100},           // a name is not indented
    };
    for (const Case& c : cases) {
        // A new font for each case, since left only ever gets smaller.
        PlacingFont font;
        // Drawing starts at x 100, so one cell of indentation gives 127 and two give 154.
        DrawBacklogText(100, 0, 40, &font, 0xFFFFFFFFu, c.text, c.indented);
        EXPECT_EQ(font.left, c.left) << &c - cases;
    }
}

TEST_F(BacklogWindowTest, ThePageIsDrawnOnceAndThenReused) {
    Fill(6);
    OpenBacklogWindow(/*at_oldest=*/false);
    ASSERT_EQ(d3d_app->device->BeginScene(), gpu::kOk);
    DrawBacklogWindow();
    // The first draw also fills the page plane, so its count includes all the text.
    const std::size_t first = backend_->draws().size();
    ASSERT_TRUE(BacklogWindow()->page_cached);
    ASSERT_NE(BacklogWindow()->page_plane, nullptr);
    DrawBacklogWindow();
    const std::size_t again = backend_->draws().size() - first;
    // Later draws put up the finished plane, which has to cost less than half as many draw calls.
    EXPECT_LT(again, first / 2) << "the text is not drawn again";

    // A scroll fills the page anew, which is drawn at the next frame.
    EXPECT_TRUE(BacklogMoveUp(1));
    // The scroll merely marks the page as out of date; the plane is renewed by the next
    // DrawBacklogWindow.
    EXPECT_FALSE(BacklogWindow()->page_cached);
    DrawBacklogWindow();
    EXPECT_TRUE(BacklogWindow()->page_cached);
    d3d_app->device->EndScene();
}

// The font cache over fonts of the text layer.
class BacklogFontsTest : public graphics_testing::GraphicsTest {
protected:
    void SetUp() override {
        GraphicsTest::SetUp();
        ASSERT_TRUE(InitGdiplus());
    }
    void TearDown() override {
        ClearBacklogFonts();
        ReleaseMessageFonts();
        ReleaseAllFonts();
        ShutdownGdiplus();
        GraphicsTest::TearDown();
    }
    // The message font with another weight, which is enough to make it a different font unless the
    // weight is the window's own.
    static FontDescription Weighted(std::int32_t weight) {
        FontDescription description = MessageFontDescription();
        description.log_font.height = 0;
        description.log_font.weight = weight;
        return description;
    }
};

TEST_F(BacklogFontsTest, AWindowFontServesRecordsOfItsDescriptionAndOthersAreCached) {
    // The window font has to exist first, or there would be nothing for the record's description
    // to match.
    D3DFont* window = MessageWindowFont(0);
    ASSERT_NE(window, nullptr);
    // Height 0 stands for the window font's height.
    const FontDescription same = Weighted(MessageFontDescription().log_font.weight);
    EXPECT_TRUE(SameFontDescription(same, window->shared->description));
    // Null means that a window font already serves this description. BacklogRecordFont then
    // returns that font and leaves the cache empty.
    EXPECT_EQ(FontForDescription(same), nullptr);
    EXPECT_EQ(BacklogRecordFont(same), window);
    EXPECT_EQ(backlog_font_count(), 0u);

    D3DFont* bold = BacklogRecordFont(Weighted(700));
    ASSERT_NE(bold, nullptr);
    // Bold does not match the window's font, so a font of its own is made. The second request
    // finds it, and the count stays at 1.
    EXPECT_NE(bold, window);
    EXPECT_EQ(BacklogRecordFont(Weighted(700)), bold) << "found again";
    EXPECT_EQ(backlog_font_count(), 1u);
    ClearBacklogFonts();
    EXPECT_EQ(backlog_font_count(), 0u);
}

TEST_F(BacklogFontsTest, AMessageFontChangeRebuildsTheWindowsFonts) {
    // A copy to put back at the end, because the description is global and the fixture does not
    // restore it.
    const FontDescription saved = MessageFontDescription();
    register_scenario_services();
    // Builds the font before the change, so that the weight of 700 read below proves a rebuild and
    // not a first creation.
    ASSERT_NE(MessageWindowFont(0), nullptr);
    message_font_t font;
    font.log_font = saved.log_font;
    font.log_font.weight = 700;
    app::scenario().set_message_font(font);
    ASSERT_NE(MessageWindowFont(0), nullptr);
    EXPECT_EQ(MessageWindowFont(0)->shared->description.log_font.weight, 700);
    EXPECT_EQ(MessageFontDescription().log_font.weight, 700);
    unregister_scenario_services();
    SetMessageFontDescription(saved);
}

TEST_F(BacklogFontsTest, SixCachedFontsAreTrimmedToTheFourUsedLast) {
    ASSERT_NE(MessageWindowFont(0), nullptr);
    // The time of last use for each font. The two smallest, both 1, belong to the second and
    // fourth font, so those two are dropped and 5, 4, 6 and 3 remain.
    const double uses[] = {5, 1, 4, 1, 6, 3};
    std::vector<D3DFont*> fonts;
    for (int i = 0; i < 6; ++i) {
        // Weights 100 to 600 give six different descriptions. None may match the window's font,
        // for which null would come back.
        D3DFont* font = FontForDescription(Weighted(100 * (i + 1)));
        ASSERT_NE(font, nullptr);
        fonts.push_back(font);
        AddBacklogFont(font, uses[i]);
    }
    TrimBacklogFonts();
    EXPECT_EQ(backlog_font_count(), 4u);
    const bool kept[] = {true, false, true, false, true, true};
    for (std::size_t i = 0; i < fonts.size(); ++i)
        EXPECT_EQ(backlog_font_cached(fonts[i]), kept[i]) << i;
}

}  // namespace
