/*
 * Hands caption sets to the shared strip and reads back its cells, band and owner. Each set is
 * tied to a handle that the test holds; letting the handle go and then calling advance by hand
 * makes the strip drop that set. Most checks convert strip coordinates to screen ones by adding
 * kRight or kTop.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "camp/core/camp_process.h"
#include "camp/io/camp_io.h"
#include "camp/tests/camp_fixture.h"
#include "camp/viewers/captions.h"
#include "ui/boxes.h"
#include "ui/font_text.h"

namespace camp_testing {
namespace {

using namespace vessik;
using camp::captions_t;

class CaptionsTest : public CampTest {
protected:
    void SetUp() override {
        CampTest::SetUp();
        ASSERT_TRUE(camp::open_camp(std::make_shared<test_facility_t>(true, false)));
    }
    // The screen x of a cell's widget (the strip stands at x 1280).
    static float ScreenX(const widget::font_text_t& text) { return captions_t::kRight + text.x; }
    // A default advance_info_t counts as a paused frame, so the flag has to be set for the strip
    // to look at its handles.
    advance_info_t Advancing() {
        advance_info_t info;
        info.advancing = true;
        return info;
    }
};

TEST_F(CaptionsTest, AThreeLineSetStandsRightAlignedOverItsBand) {
    const auto strip = captions_t::get();
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(captions_t::get(), strip) << "one strip while it lives";
    auto handle = std::make_shared<int>(0);
    camp::caption_set_t set;
    // A cell is its text, width and alignment. Cells are laid out from the right: the value ends
    // at 1225 and is 100 wide, the label is 50 wide, so the label starts at 1225 - 100 - 50 =
    // 1075.
    for (int line = 0; line < 3; ++line) set[line] = {{"label", 50, -1}, {"value", 100, 1}};
    strip->show_lines(set, handle, false);

    ASSERT_EQ(strip->cells().size(), 6u);
    for (std::size_t line = 0; line < 3; ++line) {
        // Within a line the rightmost cell is stored first, so the value precedes its label
        // although the set names the label first.
        const auto& value = *strip->cells()[2 * line];
        const auto& label = *strip->cells()[2 * line + 1];
        EXPECT_EQ(ScreenX(value), 1225.0f) << "the value's right edge";
        EXPECT_EQ(value.horizontal, 1);
        EXPECT_EQ(ScreenX(label), 1075.0f) << "the label's left edge";
        EXPECT_EQ(label.horizontal, -1);
        EXPECT_EQ(value.y, -20.0f + 20.0f * static_cast<float>(line));
    }
    const auto& band = *strip->band();
    EXPECT_EQ(captions_t::kRight + band.left, 832.0f);
    EXPECT_EQ(captions_t::kRight + band.right, 1280.0f);
    EXPECT_EQ(captions_t::kTop + band.top, 18.0f);
    EXPECT_EQ(captions_t::kTop + band.bottom, 87.0f);
}

TEST_F(CaptionsTest, OnlyTheNewestLiveSetShowsAndReplaceDropsTheOthers) {
    const auto strip = captions_t::get();
    auto older = std::make_shared<int>(0);
    auto newer = std::make_shared<int>(0);
    strip->show_text("older", older, false);
    strip->show_text("newer", newer, false);
    ASSERT_EQ(strip->cells().size(), 1u);
    EXPECT_EQ(strip->cells()[0]->text(), "newer");

    // Releasing the handle changes nothing by itself; the next advancing frame finds it gone and
    // falls back to the older set, whose handle is still held.
    newer.reset();
    strip->advance(Advancing());
    ASSERT_EQ(strip->cells().size(), 1u);
    EXPECT_EQ(strip->cells()[0]->text(), "older") << "the older set comes back";

    // The handle of the older set stays alive here, so an empty owner at the end can only come
    // from the replace.
    auto alone = std::make_shared<int>(0);
    strip->show_text("alone", alone, /*replace=*/true);
    alone.reset();
    strip->advance(Advancing());
    EXPECT_EQ(strip->owner(), nullptr) << "the older set was dropped with the replace";
}

TEST_F(CaptionsTest, ASetWithOnlyLineTwoGetsAThreeLineBandAndDrawsInTheFirstRow) {
    const auto strip = captions_t::get();
    auto handle = std::make_shared<int>(0);
    // The line count follows the highest line number plus one, 2 + 1 = 3, while the rows are
    // filled from the top, so the single cell sits at -20.
    strip->show_lines({{2, {{"x", 10, 1}}}}, handle, false);
    EXPECT_EQ(strip->line_count(), 3);
    ASSERT_EQ(strip->cells().size(), 1u);
    EXPECT_EQ(strip->cells()[0]->y, -20.0f);
}

TEST_F(CaptionsTest, TheStripLeavesOnTheAdvancingFrameAfterItsLastHandle) {
    // Keeping this reference prevents the old strip's address from being reused, which makes the
    // comparison with the new strip below meaningful.
    auto strip = captions_t::get();
    auto handle = std::make_shared<int>(0);
    strip->show_text("x", handle, false);
    handle.reset();
    advance_info_t paused;
    strip->advance(paused);
    EXPECT_NE(strip->owner(), nullptr) << "a paused frame checks nothing";
    strip->advance(Advancing());
    EXPECT_EQ(strip->owner(), nullptr);
    EXPECT_NE(captions_t::get(), strip) << "the next caption makes a new strip";
}

TEST_F(CaptionsTest, TheCampInterfaceCaptionsThroughTheStripWhileACampRuns) {
    camp::camp_io_t io;
    auto handle = std::make_shared<int>(0);
    EXPECT_TRUE(io.caption(camp::text_t("hello", -1), handle, false));
    EXPECT_EQ(captions_t::get()->cells()[0]->text(), "hello");
    // With the body dropped and the current system reset no camp is running, and caption answers
    // false instead of showing the text.
    camp::drop_camp_body();
    camp::current_system().reset();
    EXPECT_FALSE(io.caption(camp::text_t("hello", -1), handle, false));
}

}  // namespace
}  // namespace camp_testing
