// The sample game played through the program's own input path as a player
// meets it: what a save slot keeps of the page, the return to the title, the
// staff roll's length, the gallery's part menu and the save menu opened over
// the scene.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "app/game_services.h"
#include "app/main/tests/sample_scene_fixture.h"
#include "app/main_window.h"
#include "app/settings_values.h"
#include "platform/input/raw_input.h"
#include "platform/win/message_queue.h"
#include "platform/win/window_keys.h"
#include "platform/win/window_messages.h"
#include "scenario/messages/button_bar.h"
#include "scenario/player/read_flags.h"
#include "scenario/player/scenario_host.h"
#include "scenario/player/system_flags.h"
#include "scenario/player/toplevel_host.h"
#include "scenario/saves/save_load_menu.h"
#include "scenario/saves/save_slot_file.h"
#include "scenario/saves/slot_table.h"
#include "scenario/title/staff_roll.h"
#include "scenario/title/title_flags.h"
#include "scenario/title/title_menu.h"
#include "scenario/title/title_screen.h"
#include "script/script_hooks.h"
#include "ui/frame_menu.h"
#include "ui/grid_menu.h"

namespace {

class SamplePlayTest : public solvenk::testing::SampleSceneTest {
protected:
    // Frames from `at` on until the scene waits on page `page` for a click,
    // clicking the message window now and then.
    bool PlayToPage(double& at, std::uint32_t page) {
        return PlayUntil(
            at,
            [page] {
                return replay_state().page_counter == page && scenario_frame_state().click_wait;
            },
            10);
    }
    // A key pressed and released as the keyboard sends it: the raw report and
    // the key message, a frame after each, as the message loop runs one when
    // the input changed.
    void PressKey(double& at, std::uint16_t make_code, int virtual_key) {
        for (const bool released : {false, true}) {
            RawKey(make_code, static_cast<std::uint16_t>(virtual_key), released);
            RunFrameAt(at += 1.0 / 30);
            win::PostMessage(
                app::main_window(), released ? win::kWmKeyUp : win::kWmKeyDown,
                static_cast<win::WParam>(virtual_key),
                static_cast<win::LParam>(1 | make_code << 16 | (released ? 0xC0000000u : 0u)));
            DispatchPending();
            RunFrameAt(at += 1.0 / 30);
        }
    }
    // The save menu opened from the system menu over the scene, a few frames
    // on; null when it did not open.
    std::shared_ptr<vessik::save_load_menu_t> OpenSaveMenuOverScene(double& at) {
        if (!OpenSystemMenuOverScene(at)) return nullptr;
        for (int i = 0; i < 3; ++i) RunFrameAt(at += 0.05);
        auto system = vessik::toplevel_menu_stack().front();
        const menu2::GridT save_row{0, 0};
        system->widget().on_select(system->widget(), /*decide=*/true, &save_row, false);
        auto save = std::dynamic_pointer_cast<vessik::save_load_menu_t>(
            vessik::toplevel_menu_stack().front());
        for (int i = 0; i < 3; ++i) RunFrameAt(at += 0.05);
        return save;
    }
    // A left click at client position (x, y) as the mouse reports it and the
    // window gets it, a frame after each step.
    void ClickThrough(double& at, int x, int y) {
        PointerTo(x, y);
        MouseAt(x, y, {win::kWmMouseMove});
        RunFrameAt(at += 1.0 / 30);
        for (const bool released : {false, true}) {
            RawButton(0, released);
            RunFrameAt(at += 1.0 / 30);
            MouseAt(x, y, {released ? win::kWmLButtonUp : win::kWmLButtonDown});
            RunFrameAt(at += 1.0 / 30);
        }
    }
};

// A slot saved on the second page keeps that page's text, the text on the
// screen, not the first page's before it.
TEST_F(SamplePlayTest, ASaveOnTheSecondPageKeepsThatPagesText) {
    reset_read_flags_for_testing();
    RunProgram([&] {
        double at = 20.0;
        ASSERT_TRUE(StartSampleScene(at)) << LogText();
        ASSERT_TRUE(PlayToPage(at, 2)) << LogText();
        win::SendMessage(app::main_window(), win::kWmCommand, /*quick save=*/41001, 0);
        thumbnail_t thumbnail;
        ASSERT_EQ(ReadSlotThumbnail(0, thumbnail), 0) << LogText();
        EXPECT_NE(thumbnail.text.find("ここは、どこかな。"), std::string::npos) << thumbnail.text;
        EXPECT_EQ(thumbnail.text.find("こんにちは"), std::string::npos) << thumbnail.text;
    });
    reset_read_flags_for_testing();
}

// The page-wait mark of a finished page stands clear of the button bar:
// hiding it changes the picture, and nothing of it lies on any button. Pages
// show whole at once (the fastest text speed), so the mark is out as soon as
// the page waits.
TEST_F(SamplePlayTest, ThePageWaitMarkCoversNoButton) {
    reset_read_flags_for_testing();
    RunProgram([&] {
        settings_values().TextSpeed = 12;
        double at = 20.0;
        ASSERT_TRUE(StartSampleScene(at)) << LogText();
        ASSERT_TRUE(PlayToPage(at, 1)) << LogText();
        // A second on, as a player looks at the waiting page.
        for (int i = 0; i < 30; ++i) RunFrameAt(at += 1.0 / 30);
        const app::captured_picture_t with_mark = FrameAt(at += 1.0 / 30);
        script_hooks::text_settings().enter_cursor[0] = 0;
        const app::captured_picture_t without_mark = FrameAt(at += 1.0 / 30);
        script_hooks::reset_text_settings();
        ASSERT_EQ(with_mark.pixels.size(), without_mark.pixels.size());
        std::size_t mark_pixels = 0;
        for (std::size_t i = 0; i < with_mark.pixels.size(); ++i)
            mark_pixels += with_mark.pixels[i] != without_mark.pixels[i];
        EXPECT_GT(mark_pixels, 0u) << "no mark was drawn";
        for (int button = 0; button < kButtonCount; ++button) {
            ScreenRect rect;
            ASSERT_TRUE(GetButtonRect(rect, button, true)) << button;
            std::size_t covered = 0;
            for (int y = std::max(rect.top, 0); y < std::min(rect.bottom, with_mark.height); ++y)
                for (int x = std::max(rect.left, 0); x < std::min(rect.right, with_mark.width);
                     ++x) {
                    const std::size_t i =
                        std::size_t(y) * std::size_t(with_mark.width) + std::size_t(x);
                    covered += with_mark.pixels[i] != without_mark.pixels[i];
                }
            EXPECT_EQ(covered, 0u) << "the mark covers button " << button + 1;
        }
    });
    reset_read_flags_for_testing();
}

// "タイトルに戻る" answered Yes returns to the title at once: neither the
// scene's last page nor the staff roll plays first.
TEST_F(SamplePlayTest, ReturningToTheTitleOpensTheTitle) {
    reset_read_flags_for_testing();
    RunProgram([&] {
        double at = 20.0;
        ASSERT_TRUE(StartSampleScene(at)) << LogText();
        ASSERT_TRUE(PlayToPage(at, 1)) << LogText();
        win::SendMessage(app::main_window(), win::kWmCommand, /*return to the title=*/41002, 0);
        ASSERT_EQ(vessik::toplevel_menu_stack().size(), 1u) << "the question";
        RunFrameAt(at += 1.0 / 30);
        RunFrameAt(at += 1.0 / 30);
        PressKey(at, 0x15, 'Y');
        EXPECT_TRUE(PlayUntil(
            at, [] { return title_process() != nullptr; }, 0))
            << LogText();
        EXPECT_EQ(staff_state().process, nullptr);
        EXPECT_FALSE(Logged("trial: the way kept")) << LogText();
    });
    reset_read_flags_for_testing();
}

// The staff roll begins with its music: its scroll lasts the roll's whole
// 20 seconds, however long the scene's music played before it.
TEST_F(SamplePlayTest, TheStaffRollScrollsForItsWholeLength) {
    reset_read_flags_for_testing();
    RunProgram([&] {
        double at = 20.0;
        ASSERT_TRUE(StartSampleScene(at)) << LogText();
        ASSERT_TRUE(PlayUntil(
            at, [] { return !CMenu::List().empty(); }, 10))
            << LogText();
        PressKey(at, 0x03, '2');
        ASSERT_TRUE(PlayUntil(
            at, [] { return staff_state().process != nullptr; }, 10))
            << LogText();
        ASSERT_EQ(staff_state().rolls.size(), 1u);
        EXPECT_GT(staff_state().rolls[0]->end_time, 19000.0);
        EXPECT_LE(staff_state().rolls[0]->end_time, 20000.0);
    });
    reset_read_flags_for_testing();
}

// A row of the gallery's part menu chosen by Enter or by a click calls the
// menu's label only: the input that closed the menu does not also pick the
// title's item under it, and the part chosen (the first row: the ending's
// closing lines) plays.
class PartMenuChoiceTest : public SamplePlayTest, public ::testing::WithParamInterface<bool> {};

TEST_P(PartMenuChoiceTest, IsNotTakenAgainByTheTitle) {
    const bool by_click = GetParam();
    RunProgram([&] {
        double at = 20.0;
        for (int i = 0; i < 10 && title_process() == nullptr; ++i) RunFrameAt(at += 0.002);
        ASSERT_NE(title_screen(), nullptr);
        OpenAllTitleFlags();
        const TitleItem* gallery = nullptr;
        for (const auto& item : title_screen()->items)
            if (item->left_result == 3) gallery = item.get();
        ASSERT_NE(gallery, nullptr);
        ClickThrough(at, (gallery->hit.left + gallery->hit.right) / 2,
                     (gallery->hit.top + gallery->hit.bottom) / 2);
        ASSERT_TRUE(PlayUntil(
            at, [] { return IsTitleMenuOpen(); }, 0))
            << LogText();
        CMenu* menu = CMenu::Active();
        ASSERT_NE(menu, nullptr);
        ASSERT_EQ(menu->items().size(), 2u);
        for (int i = 0; i < 4; ++i) RunFrameAt(at += 1.0 / 30);
        menu->selection = 0;
        if (by_click) {
            gpu::Rect row;
            ASSERT_TRUE(menu->GetItemRect(row, 0));
            ClickThrough(at, (row.left + row.right) / 2, (row.top + row.bottom) / 2);
        } else {
            PressKey(at, 0x1C, win::kVkReturn);
        }
        ASSERT_TRUE(PlayUntil(
            at, [] { return Logged("title: mecall 0"); }, 0))
            << LogText();
        ASSERT_TRUE(PlayUntil(
            at, [] { return Logged("trial: gallery ending"); }, 0))
            << LogText();
        const std::string log = LogText();
        EXPECT_EQ(log.find("title: pick", log.find("title: mecall 0")), std::string::npos)
            << "the title took the choice again:\n"
            << log;
        EXPECT_FALSE(Logged("trial: scene")) << log;
    });
    reset_title_flags_for_testing();
}

INSTANTIATE_TEST_SUITE_P(ByEnterAndByClick, PartMenuChoiceTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "Click" : "Enter";
                         });

// The save menu opened over the scene answers the pointer on its columns and
// tabs: they are active, drawn white, and "もどる" closes the menu.
TEST_F(SamplePlayTest, TheSaveMenuOverTheSceneAnswersItsColumnsAndTabs) {
    RunProgram([&] {
        double at = 30.0;
        auto save = OpenSaveMenuOverScene(at);
        ASSERT_NE(save, nullptr) << LogText();
        EXPECT_TRUE(save->command_widget().IsActive());
        EXPECT_TRUE(save->operation_widget().IsActive());
        EXPECT_TRUE(save->widget().IsActive()) << "the page tabs";
        ASSERT_NE(save->page_widget(save->current_page()), nullptr);
        EXPECT_TRUE(save->page_widget(save->current_page())->IsActive());
        const menu2::rect_f back = save->command_widget().CellRect({0, 2});
        const std::size_t before = vessik::toplevel_menu_stack().size();
        ClickThrough(at, int((back.left + back.right) / 2), int((back.top + back.bottom) / 2));
        for (int i = 0; i < 5; ++i) RunFrameAt(at += 0.05);
        EXPECT_LT(vessik::toplevel_menu_stack().size(), before) << "もどる closed nothing";
        save.reset();
    });
}

// The page tabs' numbers stand in the middle of the tab strip as it is drawn:
// as far from the strip's line above as from the line below, clear of both.
// The lines run the tab's whole width; a number's white strokes cover only
// part of a row.
TEST_F(SamplePlayTest, TheSaveMenuTabNumbersStandInTheMiddleOfTheStrip) {
    RunProgram([&] {
        double at = 30.0;
        auto save = OpenSaveMenuOverScene(at);
        ASSERT_NE(save, nullptr) << LogText();
        const app::captured_picture_t shown = FrameAt(at += 0.05);
        const auto light = [&](int x, int y) {
            const std::uint32_t p =
                shown.pixels[std::size_t(y) * std::size_t(shown.width) + std::size_t(x)];
            return (p >> 16 & 255) > 200 && (p >> 8 & 255) > 200 && (p & 255) > 200;
        };
        // The share of a tab's width that is light on row y.
        const auto lit_share = [&](const menu2::rect_f& cell, int y) {
            const int left = int(cell.left) + 4, right = int(cell.right) - 4;
            int count = 0;
            for (int x = left; x < right; ++x) count += light(x, y);
            return double(count) / double(right - left);
        };
        // The strip's lines, outward from the middle of the last tab, which
        // nothing else overlaps (the header's picture reaches over the
        // strip's top at its left).
        const menu2::rect_f last_tab = save->widget().CellRect({save->page_count() - 1, 0});
        int line_above = int((last_tab.top + last_tab.bottom) / 2), line_below = line_above;
        while (line_above > 0 && lit_share(last_tab, line_above) < 0.9) --line_above;
        while (line_below < shown.height - 1 && lit_share(last_tab, line_below) < 0.9) ++line_below;
        // Tabs 2 to 10: the first is the current page's, dark on its lit
        // background.
        for (int tab = 1; tab < 10; ++tab) {
            SCOPED_TRACE("tab " + std::to_string(tab + 1));
            const menu2::rect_f cell = save->widget().CellRect({tab, 0});
            int first = -1, last = -1;
            for (int y = line_above + 1; y < line_below; ++y) {
                if (lit_share(cell, y) == 0) continue;
                if (first < 0) first = y;
                last = y;
            }
            ASSERT_GE(first, 0) << "no number drawn";
            const int gap_above = first - line_above - 1, gap_below = line_below - last - 1;
            EXPECT_GE(gap_above, 2);
            EXPECT_GE(gap_below, 2);
            // Within two pixels of the middle: the numbers are placed by
            // their font's line, which has more room above the figures than
            // below them.
            EXPECT_LE(std::abs(gap_above - gap_below), 4)
                << "rows " << first << " to " << last << " between the lines at " << line_above
                << " and " << line_below;
        }
        save.reset();
    });
}

}  // namespace
