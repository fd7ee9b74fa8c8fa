// The message page through a scripted player: the typing sample on a test
// clock, the automatic-advance slider, the background density, the font
// chooser, the vertical-offset dialog and the reset.
#include "app/message_page.h"

#include <gtest/gtest.h>

#include <bit>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/dialog_box_mode.h"
#include "app/font_chooser.h"
#include "app/font_offset_dialog.h"
#include "app/message_font.h"
#include "app/settings_dialog.h"
#include "app/settings_values.h"
#include "app/tests/settings_page_fixture.h"
#include "app/tests/shell_fakes.h"
#include "core/font_offsets.h"
#include "core/registry_values.h"
#include "platform/text/gdiplus.h"
#include "platform/ui/dialog_input.h"
#include "platform/win/clock.h"
#include "platform/win/code_page.h"
#include "platform/win/message_queue.h"
#include "platform/win/window_messages.h"

namespace {

// A tick counter the test moves.
class TestClock final : public win::ClockSource {
public:
    // The clock is in use for as long as this object lives, so a test creates it before opening
    // the page.
    TestClock() { win::SetClockSourceForTesting(this); }
    ~TestClock() override { win::SetClockSourceForTesting(nullptr); }
    // With 1000 counts a second the counter runs in milliseconds, so both ways of reading the time
    // give the same number.
    bool QueryFrequency(std::int64_t* frequency) override {
        *frequency = 1000;
        return true;
    }
    bool QueryCounter(std::int64_t* count) override {
        *count = ticks;
        return true;
    }
    win::Dword Ticks() override { return ticks; }
    win::Dword ticks = 5000;
};

using namespace app_testing;

// The rows of a picture that are red all across.
std::vector<int> RedRows(const win::IconPicture& picture) {
    // Rows are collected from top to bottom, so a test can compare them with a fixed list.
    std::vector<int> rows;
    for (int y = 0; y < picture.height; ++y) {
        bool red = true;
        // The scan of a row stops at its first pixel of another colour; a line that is broken
        // anywhere does not count.
        for (int x = 0; x < picture.width && red; ++x)
            red = picture.argb[static_cast<std::size_t>(y) * picture.width + x] ==
                  app::kPreviewLineColour;
        if (red) rows.push_back(y);
    }
    return rows;
}

// Opens the settings on the message page and runs the script there. The map gives scripts for
// dialogs opened from the page, keyed by dialog id. The returned player tells what happened on the
// way, such as the number of beeps.
class MessagePageTest : public SettingsPageTest {
protected:
    static Player OnPage(const std::function<void(win::Hwnd)>& script,
                         std::map<int, std::function<void(win::Hwnd)>> others = {}) {
        return SettingsPageTest::OnPage(app::kCommandConfigMessage, script, std::move(others));
    }
    app_testing::FakeScenario scenario;
};

TEST_F(MessagePageTest, TypingSampleFollowsTheSpeedAndRestartsAfterAPause) {
    // Declared before the page opens, so the page takes its very first time from the test clock.
    TestClock clock;
    settings_values().TextSpeed = 0;
    OnPage([&](win::Hwnd page) {
        // Moves the clock and sends the timer message itself, so no real time has to pass. The
        // result is the number of characters then shown.
        const auto tick = [&](win::Dword ms) {
            clock.ticks += ms;
            win::SendMessage(page, win::kWmTimer, app::kTypingSampleTimer, 0);
            return Text(page, 1255).size();
        };
        // The page's first step shows nothing; each 0.115 s adds a character.
        EXPECT_EQ(Text(page, 1255).size(), 0u);
        // One millisecond short of the 115 shows nothing; the next one brings the first character.
        EXPECT_EQ(tick(114), 0u);
        EXPECT_EQ(tick(1), 1u);
        // Fourteen more steps, 1610 ms, complete the fifteen characters in a single tick: the
        // sample follows the time passed, not the number of timer messages.
        EXPECT_EQ(tick(115 * 14), 15u);
        EXPECT_EQ(Text(page, 1255), Wide("メッセージ表示のサンプルです。"));
        // The full text stays for 500 ms and then starts again from nothing, so 499 ms still shows
        // all of it.
        EXPECT_EQ(tick(499), 15u);
        EXPECT_EQ(tick(1), 0u);
        // At the fastest speed the whole text shows at once.
        win::UserMoveSlider(Item(page, 1253), 12);
        EXPECT_EQ(tick(10), 15u);
    });
    // The slider position is the setting itself, and it is still in force after the page has
    // closed.
    EXPECT_EQ(settings_values().TextSpeed, 12);
}

TEST_F(MessagePageTest, AutomaticAdvanceSliderShowsTheFirstRowNotSlower) {
    // The rows' units fall as the position rises, and the first row whose unit is not above the
    // given one is taken: 60 gives 2, while 50 is just too small for that row and gives 3.
    // Anything from 100 up gives 0. The unit 5 is below all rows and falls back to position 2.
    const struct {
        std::int32_t unit;
        int position;
    } cases[] = {{50, 3}, {5, 2}, {100, 0}, {60, 2}, {35, 3}, {10, 4}, {1000, 0}};
    for (const auto& c : cases) EXPECT_EQ(app::AutoAdvancePosition(c.unit), c.position) << c.unit;

    // The unit 50 belongs to position 3, so the page opens with the label of that position.
    settings_values().MsgAutoUnit = 50;
    OnPage([](win::Hwnd page) {
        EXPECT_EQ(Text(page, 1259), Wide("速度(高速)"));
        win::UserMoveSlider(Item(page, 1260), 0);
        EXPECT_EQ(Text(page, 1259), Wide("速度(鈍速)"));
    });
    // The slider sets two values together: position 0 gives the unit 100 and the interval 2000.
    EXPECT_EQ(settings_values().MsgAutoUnit, 100);
    EXPECT_EQ(settings_values().MsgAutoInterval, 2000);
}

TEST_F(MessagePageTest, DensityActsAtOnceAndIsStoredOnClosing) {
    OnPage([&](win::Hwnd page) {
        win::UserMoveSlider(Item(page, 1325), 200);
        EXPECT_EQ(Text(page, 1251), L"200");
        // The slider takes effect while the page is still open: the colour in use, the setting and
        // the scenario have all followed before anything is stored.
        EXPECT_EQ(current_window_colour_hsv().fourth, 200);
        // The density is the top byte of the colour, 200 being 0xC8; the white below it stays as
        // it was.
        EXPECT_EQ(static_cast<std::uint32_t>(settings_values().WndColor), 0xC8FFFFFFu);
        EXPECT_EQ(scenario.calls.back(), "frame alpha");
        // The edit takes digits; a number above 255 means 255.
        win::UserReplaceText(Item(page, 1251), L"999");
        // The edit and the slider follow each other, so the limited number arrives at the slider
        // as its position.
        EXPECT_EQ(win::RecordOf(Item(page, 1325)).position, 255);
    });
    // The last density, 255, is the one that closing stores. As a signed number the colour is -1,
    // hence the cast for the comparison.
    std::int32_t colour = 0;
    ASSERT_TRUE(read_setting_dword("WndColor", &colour));
    EXPECT_EQ(static_cast<std::uint32_t>(colour), 0xFFFFFFFFu);
    EXPECT_TRUE(Stored("WndColorHSV"));
}

TEST_F(MessagePageTest, ClosingUnchangedStoresNothingAndTheBoxesStoreTheirSettings) {
    // A visit without any action must leave no value behind, so that settings nobody touched keep
    // following their defaults.
    OnPage([](win::Hwnd) {});
    for (const char* name : {"MsgSkipUnseen", "MsgUseRuby", "TextSpeed", "MsgAutoUnit", "WndColor",
                             "WndColorHSV", "MessageFont"})
        EXPECT_FALSE(Stored(name)) << name;
    OnPage([](win::Hwnd page) {
        // Both boxes start from their defaults, so one click on each gives the opposite value:
        // ruby goes off and skipping unseen text goes on.
        win::UserClick(Item(page, 1262));
        win::UserClick(Item(page, 1257));
    });
    EXPECT_EQ(settings_values().MsgUseRuby, 0);
    EXPECT_EQ(settings_values().MsgSkipUnseen, 1);
    EXPECT_TRUE(Stored("MsgUseRuby"));
    EXPECT_TRUE(Stored("MsgSkipUnseen"));
}

// The chooser lists installed faces: the text layer runs for these tests.
class MessagePageFontTest : public MessagePageTest {
protected:
    // The text layer must run before the chooser can list faces. The default font is shared by the
    // whole program, so the one in use is saved before the test's own replaces it.
    void SetUp() override {
        MessagePageTest::SetUp();
        ASSERT_EQ(text::Startup(), text::Status::kOk);
        message_font_t defaults;
        std::snprintf(defaults.log_font.face_name, sizeof defaults.log_font.face_name, "%s",
                      "IPAGothic");
        defaults.log_font.weight = 400;
        saved_default_ = default_message_font();
        set_default_message_font(defaults);
    }
    // Undoes SetUp in reverse order, with the base class last.
    void TearDown() override {
        set_default_message_font(saved_default_);
        text::Shutdown();
        MessagePageTest::TearDown();
    }
    // Chooses the face and the style in the chooser.
    static std::function<void(win::Hwnd)> Choose(const char* face, const char* style) {
        // The script runs long after Choose has returned, so the face and style are captured by
        // value. Both are pointers and must stay valid until then, as string literals do.
        return [=](win::Hwnd chooser) {
            const std::vector<std::wstring> faces =
                win::RecordOf(Item(chooser, app::kFontChooserFaces)).items;
            const auto at = std::find(faces.begin(), faces.end(), Wide(face));
            // Stops the script before the end of the list could be turned into an index.
            ASSERT_NE(at, faces.end()) << face;
            win::UserSelectItem(Item(chooser, app::kFontChooserFaces),
                                static_cast<int>(at - faces.begin()));
            // Read after the face has been selected, so the search runs over the styles offered
            // for that face.
            const std::vector<std::wstring> styles =
                win::RecordOf(Item(chooser, app::kFontChooserStyles)).items;
            // The chooser must not offer slanted styles for any face chosen here. The check takes
            // a narrow name, hence the conversion to Shift-JIS.
            for (const std::wstring& name : styles)
                EXPECT_FALSE(app::IsSlantedStyleName(win::ToNarrow(win::kCodePageShiftJis, name)));
            const auto s = std::find(styles.begin(), styles.end(), Wide(style));
            ASSERT_NE(s, styles.end()) << style;
            win::UserSelectItem(Item(chooser, app::kFontChooserStyles),
                                static_cast<int>(s - styles.begin()));
        };
    }
    // Holds the default font from before the test until TearDown puts it back.
    message_font_t saved_default_;
};

TEST_F(MessagePageFontTest, OffsetShowsTheFactorInWholeHundredths) {
    // 0.29 is 0.28999... as a float: the page rounds rather than cuts.
    const win::Dword bits = std::bit_cast<win::Dword>(0.29f);
    // The offset of a face is kept as the bits of a float in a dword under the face's name, apart
    // from the font record itself.
    write_registry_value(L"v1_font", kRegistryRootCommon, "IPAGothic", win::kRegDword, &bits, 4);
    const auto stored = SerializeLogFontA(default_message_font().log_font);
    // The stored record is the default font, so the page shows a font that was read from the
    // registry and whose face has the offset above.
    write_registry_value(L"main", win::kHkeyCurrentUser, "MessageFont", win::kRegBinary,
                         stored.data(), kLogFontBytes);
    OnPage([](win::Hwnd page) { EXPECT_EQ(Text(page, 1348), L"29"); });
}

TEST_F(MessagePageFontTest, ChoosingAFaceStoresItAndTheDefaultFaceDeletesIt) {
    // The button on the page opens the chooser, and the chooser's script only selects; closing the
    // dialog afterwards is the player's part.
    OnPage([](win::Hwnd page) { win::UserClick(Item(page, 1339)); },
           {{app::kDialogFontChooser, Choose("IPAMincho", "Regular")}});
    // The buffer is larger than a record, so a value that is too long shows up as a wrong size.
    std::uint8_t bytes[64] = {};
    win::Dword size = 0;
    ASSERT_TRUE(read_registry_value(L"main", win::kHkeyCurrentUser, "MessageFont", bytes,
                                    sizeof bytes, &size));
    ASSERT_EQ(size, kLogFontBytes);
    const std::optional<text::LogFontA> font = ParseLogFontA({bytes, size});
    ASSERT_TRUE(font);
    EXPECT_STREQ(font->face_name, "IPAMincho");
    // The stored record carries the height 22, although the message font made from such a record
    // has a height of zero.
    EXPECT_EQ(font->height, 22);
    EXPECT_EQ(font->weight, 400);
    // The scenario hears of the new font last, after the choice has been made.
    EXPECT_EQ(scenario.calls.back(), "message font");

    OnPage(
        [](win::Hwnd page) {
            // The second visit starts from the stored face, which shows that the page reads back
            // what the first one wrote.
            EXPECT_EQ(Text(page, 1340), L"IPAMincho");
            win::UserClick(Item(page, 1339));
            EXPECT_EQ(Text(page, 1340), L"IPAGothic");
        },
        {{app::kDialogFontChooser, Choose("IPAGothic", "Regular")}});
    // Without the value the default font applies, so choosing the default face removes the record
    // rather than storing a copy of it.
    EXPECT_FALSE(Stored("MessageFont"));
}

TEST_F(MessagePageFontTest, OffsetEditRefusesNonNumbersAndOkStoresHundredths) {
    Player player = OnPage([](win::Hwnd page) { win::UserClick(Item(page, 1347)); },
                           {{app::kDialogFontOffset, [](win::Hwnd dialog) {
                                 // The edit holds the offset in hundredths of the font size, so 12
                                 // stands for 0.12.
                                 const win::Hwnd edit = Item(dialog, 1341);
                                 EXPECT_EQ(Text(dialog, 1268), L"IPAGothic");
                                 // The preview is 427 pixels wide at scale 1.
                                 const win::Rect preview = win::RecordOf(Item(dialog, 1345)).rect;
                                 EXPECT_EQ(preview.right - preview.left, 427);
                                 // Emptied first, so that the typing below starts at the first
                                 // character.
                                 win::UserReplaceText(edit, L"");
                                 // The digit is accepted and the minus after it is refused, since
                                 // a minus may only come first. The refusal is the one beep
                                 // counted at the end.
                                 EXPECT_FALSE(win::UserType(edit, L"1-"));
                                 EXPECT_EQ(win::GetWindowTextW(edit), L"1");
                                 // The same sign is accepted in front, so negative offsets can be
                                 // entered.
                                 win::UserReplaceText(edit, L"-12");
                                 EXPECT_EQ(win::GetWindowTextW(edit), L"-12");
                                 // The preview was drawn: two red lines.
                                 const auto picture = win::RecordOf(Item(dialog, 1345)).picture;
                                 ASSERT_NE(picture, nullptr);
                                 // The two lines are there for a negative offset too.
                                 EXPECT_EQ(RedRows(*picture).size(), 2u);
                             }}});
    EXPECT_EQ(player.beeps, 1);
    // With true the stored offset of the face counts; with false, as used further down, the
    // built-in one is given.
    EXPECT_FLOAT_EQ(font_baseline_adjust("IPAGothic", true), -0.12f);
    win::Dword bits = 0;
    ASSERT_TRUE(read_registry_dword(L"v1_font", kRegistryRootCommon, "IPAGothic", &bits));
    // Compared as bits, because the dword holds the float itself and not a number of hundredths.
    EXPECT_EQ(bits, std::bit_cast<win::Dword>(-0.12f));

    // The built-in value deletes the face's value; the up-down stops at 999.
    OnPage([](win::Hwnd page) { win::UserClick(Item(page, 1347)); },
           {{app::kDialogFontOffset, [](win::Hwnd dialog) {
                 // One step reaches 999 and the second one must change nothing.
                 win::UserReplaceText(Item(dialog, 1341), L"998");
                 win::UserStep(Item(dialog, 1342), 1);
                 win::UserStep(Item(dialog, 1342), 1);
                 EXPECT_EQ(Text(dialog, 1341), L"999");
                 // Three characters at most: "-99", then steps down to the bound.
                 win::UserReplaceText(Item(dialog, 1341), L"-998");
                 EXPECT_EQ(Text(dialog, 1341), L"-99");
                 // The steps are not held to the three characters that typing allows, so the text
                 // may become -999, which is the lower bound.
                 win::UserStep(Item(dialog, 1342), -2000);
                 EXPECT_EQ(Text(dialog, 1341), L"-999");
                 // Turned into hundredths with rounding, so the typed number matches the built-in
                 // factor even when the float lies slightly below it.
                 const int built_in =
                     static_cast<int>(std::lround(font_baseline_adjust("IPAGothic", false) * 100));
                 win::UserReplaceText(Item(dialog, 1341), std::to_wstring(built_in));
             }}});
    // An offset equal to the built-in one needs no value of its own, so the one left by the first
    // visit must be gone.
    EXPECT_EQ(read_registry_dword(L"v1_font", kRegistryRootCommon, "IPAGothic", &bits), false);
}

TEST_F(MessagePageFontTest, TheDefaultFacesOffsetTakesEffectAndShows) {
    // No "MessageFont": the message font is the default record.
    OnPage(
        [](win::Hwnd page) {
            // Nothing is stored for the face yet, so the page shows its built-in offset; the new
            // one must appear as soon as the dialog closes, with the page still open.
            EXPECT_EQ(Text(page, 1348), L"0");
            win::UserClick(Item(page, 1347));
            EXPECT_EQ(Text(page, 1348), L"-12");
        },
        {{app::kDialogFontOffset,
          [](win::Hwnd dialog) { win::UserReplaceText(Item(dialog, 1341), L"-12"); }}});
    // The offset belongs to the face, not to the font record, so changing it must not turn the
    // default font into a stored one.
    EXPECT_FALSE(Stored("MessageFont"));
    // Loading afresh must find the new offset too, although the font itself comes from the default
    // record.
    EXPECT_FLOAT_EQ(load_message_font().offset_factor, -0.12f);
}

TEST_F(MessagePageFontTest, PreviewMovesTheTextByTheOffsetBetweenTheLines) {
    text::LogFontA font = default_message_font().log_font;
    // Gives the topmost row with a dark pixel in the left half of the preview, leaving out the
    // rows of the two lines, or -1 if there is none.
    const auto left_top = [&](float offset) {
        const win::IconPicture picture = app::DrawOffsetPreview(400, 80, font, offset, font, 0);
        const std::vector<int> lines = RedRows(picture);
        // The lines stay on the same rows for each offset; only the text moves between them.
        EXPECT_EQ(lines, (std::vector<int>{26, 51}));
        for (int y = 0; y < picture.height; ++y)
            for (int x = 0; x < picture.width / 2; ++x)
                if (y != 26 && y != 51 && (picture.argb[y * picture.width + x] & 0xFF) < 0x80)
                    return y;
        return -1;
    };
    const int at_zero = left_top(0);
    // Without this check a preview with no text would give -1 and make the difference below
    // meaningless.
    ASSERT_GE(at_zero, 0);
    // The offset is a share of the font size and a positive one moves the text down, so 0.5 moves
    // it by half the size in pixels.
    EXPECT_EQ(left_top(0.5f) - at_zero, app::kPreviewFontSize / 2);
}

TEST_F(MessagePageFontTest, OkWithoutANumberBeepsAndStaysOpen) {
    Player player = OnPage([](win::Hwnd page) { win::UserClick(Item(page, 1347)); },
                           {{app::kDialogFontOffset, [](win::Hwnd dialog) {
                                 // A lone minus may be typed, as the start of a negative number,
                                 // so it gets past the edit and only OK can refuse it.
                                 win::UserReplaceText(Item(dialog, 1341), L"-");
                                 win::UserClick(Item(dialog, win::kIdOkButton));
                                 EXPECT_TRUE(win::IsWindow(dialog));
                                 // OK has left the dialog open, so the script closes it with
                                 // Cancel.
                                 win::UserClick(Item(dialog, win::kIdCancelButton));
                             }}});
    // The one beep comes from OK; entering the minus made none.
    EXPECT_EQ(player.beeps, 1);
    EXPECT_EQ(registry_value_exists(L"v1_font", "IPAGothic"), 0);
}

TEST_F(MessagePageFontTest, TheResetDeletesTheFontAndTheElevenValues) {
    // The first visit changes the font and several settings, so that the reset has stored values
    // to delete.
    OnPage(
        [](win::Hwnd page) {
            win::UserClick(Item(page, 1339));
            win::UserMoveSlider(Item(page, 1325), 10);
            win::UserMoveSlider(Item(page, 1253), 3);
            win::UserClick(Item(page, 1263));
        },
        {{app::kDialogFontChooser, Choose("IPAMincho", "Regular")}});
    // Makes sure that values exist before the reset; otherwise their absence at the end would
    // prove nothing.
    ASSERT_TRUE(Stored("MessageFont"));
    ASSERT_TRUE(Stored("TextSpeed"));
    // Answers the question that the reset asks. It has to exist before the button is clicked.
    app_testing::ScriptedAnswers yes;
    yes.answer = win::kIdYesAnswer;
    OnPage([](win::Hwnd page) {
        win::UserClick(Item(page, 1265));
        // The controls show the defaults at once, while the page is still open.
        EXPECT_EQ(Text(page, 1340), L"IPAGothic");
        EXPECT_EQ(Text(page, 1251), L"153");
    });
    // The reset asks exactly once.
    EXPECT_EQ(yes.captions, (std::vector<std::string>{"確認"}));
    // Checked after the page has closed, so closing must not store the defaults that the reset has
    // just put into the controls.
    for (const char* name : {"MessageFont", "MsgSkipUnseen", "MsgSkipLowCancel", "MsgUseRuby",
                             "TextSpeed", "MsgAutoInterval", "MsgAutoUnit", "MsgAutoNoVoiceToSkip",
                             "MsgAlreadyColor", "MsgBtnAutoHide", "WndColor", "WndColorHSV"})
        EXPECT_FALSE(Stored(name)) << name;
    // The colour in use goes back as well, not just the stored value.
    EXPECT_EQ(current_window_colour_hsv(), kDefaultWindowColourHsv);
}

}  // namespace
