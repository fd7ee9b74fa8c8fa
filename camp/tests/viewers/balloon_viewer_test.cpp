/*
 * Checks the help balloon itself: which content it draws, when it is visible, how its translucency
 * fades and how added texts are split into parts. Contents, visibility and sheers are each held
 * through a handle, and releasing the handle ends the effect. Each test therefore keeps its
 * handles in locals, drops them on purpose and steps frames to see when the balloon follows.
 */
#include "camp/viewers/balloon_viewer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "camp/core/camp_process.h"
#include "camp/tests/camp_fixture.h"
#include "platform/win/window_messages.h"
#include "ui/boxes.h"
#include "ui/font_text.h"

namespace camp_testing {
namespace {

using namespace vessik;
using camp::balloon_viewer_t;

balloon_viewer_t::text_t T(const char* text) {
    return balloon_viewer_t::text_t(text, -1);
}

class BalloonViewerTest : public CampTest {
protected:
    balloon_viewer_t& Open() {
        facility_ = std::make_shared<test_facility_t>(true, false);
        EXPECT_TRUE(camp::open_camp(facility_));
        // Reports the window as activated (WM_ACTIVATE with 1) before a test steps its frames.
        InputProcessList(nullptr, win::kWmActivate, 1, 0);
        return *System()->balloon_viewer;
    }
    // The texts the balloon draws now.
    static std::vector<std::string> Drawn(const balloon_viewer_t& balloon) {
        // The static cast relies on these tests adding nothing but texts to the contents.
        std::vector<std::string> texts;
        for (const auto& drawable : balloon.drawables())
            texts.push_back(std::static_pointer_cast<const widget::font_text_t>(drawable)->text());
        return texts;
    }
    // The caller must keep the handle, because its holder is what keeps the content eligible to be
    // drawn.
    static balloon_viewer_t::handle_t Content(balloon_viewer_t& balloon, const char* text) {
        balloon_viewer_t::handle_t handle = balloon.open_content();
        balloon.add_text_left(handle, 0, T(text), false, true, 1.0);
        return handle;
    }

    std::shared_ptr<test_facility_t> facility_;
};

TEST_F(BalloonViewerTest, TheNewestHeldContentShowsTwoAdvancingFramesAfterItChanged) {
    balloon_viewer_t& balloon = Open();
    const auto first = Content(balloon, "first");
    auto second = Content(balloon, "second");
    Frame();
    EXPECT_TRUE(Drawn(balloon).empty());
    Frame();
    EXPECT_EQ(Drawn(balloon), std::vector<std::string>{"second"}) << "only the newer one";

    // Dropping the holder is enough to release the content. The change again takes two frames, so
    // the released text is still drawn after the first.
    second.holder.reset();
    Frame();
    EXPECT_EQ(Drawn(balloon), std::vector<std::string>{"second"});
    Frame();
    EXPECT_EQ(Drawn(balloon), std::vector<std::string>{"first"}) << "released: the older returns";
}

TEST_F(BalloonViewerTest, OnlyAShowHandleMakesTheBalloonVisible) {
    balloon_viewer_t& balloon = Open();
    const auto content = Content(balloon, "text");
    // Three frames are more than the two a new content needs, so the zero alpha is not merely that
    // delay.
    for (int i = 0; i < 3; ++i) Frame();
    EXPECT_EQ(balloon.root->alpha, 0.0) << "contents alone stay invisible";

    auto show = balloon.show();
    EXPECT_EQ(balloon.show(), show) << "one handle while it lives";
    Frame();
    EXPECT_EQ(balloon.root->alpha, 1.0);
    show.reset();
    // Hiding needs no frame: the alpha falls as soon as the last reference to the handle goes.
    EXPECT_EQ(balloon.root->alpha, 0.0);
}

TEST_F(BalloonViewerTest, ReleasedSheersFadeBackToOpaqueAtTwoPerSecond) {
    balloon_viewer_t& balloon = Open();
    const auto show = balloon.show();
    auto sheer = balloon.sheer_and_bokeh(0);
    EXPECT_EQ(balloon.target_alpha(), 0.5) << "the translucency without a configured one";
    EXPECT_EQ(balloon.sheer_and_bokeh(0)->first, sheer->first) << "an equal sheer is reused";
    Frame(0.1);
    EXPECT_EQ(balloon.box().alpha, 0.5) << "the first shown frame snaps to the target";

    // The target jumps back to 1.0 at once, while the box's own alpha follows frame by frame.
    sheer.reset();
    EXPECT_EQ(balloon.target_alpha(), 1.0);
    // At two per second a frame of 0.1 s adds 0.2: 0.5, 0.7, 0.9, and then 1.1 is held at 1.0.
    const double expected[] = {0.7, 0.9, 1.0, 1.0};
    for (const double alpha : expected) {
        Frame(0.1);
        EXPECT_NEAR(balloon.box().alpha, alpha, 1e-9) << "never past the target";
    }
}

TEST_F(BalloonViewerTest, SplitTextsBreakAtLineEndsAndSlashes) {
    balloon_viewer_t& balloon = Open();
    struct case_t {
        const char* text;
        std::vector<std::int32_t> heights;
    };
    // "\r\n" counts as one break and a lone "\r" as another, so the third text has three parts.
    // The empty text still makes one part of height 4.
    const case_t cases[] = {
        {"a/b\nc", {4, 1, 4}}, {"plain", {4}}, {"x\r\ny\rz", {4, 4, 4}}, {"", {4}}};
    for (const case_t& c : cases) {
        const auto handle = balloon.open_content();
        const std::int32_t below = balloon.add_text_left(handle, 2, T(c.text), true, true, 1.0);
        std::vector<std::int32_t> heights;
        std::int32_t sum = 0;
        for (const auto& part : handle.content->parts) {
            heights.push_back(
                std::static_pointer_cast<balloon_viewer_t::text_part_t>(part)->height);
            sum += heights.back();
        }
        EXPECT_EQ(heights, c.heights) << c.text;
        // The row returned is the next free one: "a/b\nc" starts at row 2 and ends at 2 + 4 + 1 +
        // 4 = 11.
        EXPECT_EQ(below, 2 + sum) << c.text;
    }
    const auto right = balloon.open_content();
    balloon.add_text_right(right, 0, T("r"), false, 50.0);
    EXPECT_FALSE(
        std::static_pointer_cast<balloon_viewer_t::text_part_t>(right.content->parts[0])->outlined)
        << "right-aligned parts are never outlined";
    const balloon_viewer_t::handle_t gone{};
    EXPECT_EQ(balloon.add_text_left(gone, 5, T("x"), true, true, 1.0), 5) << "no content: same row";
}

}  // namespace
}  // namespace camp_testing
