// The message windows' layout points and frames.
#include "scenario/messages/message_window.h"

#include <gtest/gtest.h>

#include "scenario/tests/sprite_files.h"

namespace {

class MessageWindowTest : public SpriteFolderTest {
protected:
    void TearDown() override {
        reset_message_windows_for_testing();
        SpriteFolderTest::TearDown();
    }
    void AddFrame(const std::string& name, std::vector<std::uint32_t> points) {
        AddSprite(name, std::move(points), {"FRAME"});
    }
    // Packs two signed 16-bit coordinates into one value of the sprite's point list; y is usually
    // negative here, as anchors are measured up from the window's base.
    static std::uint32_t Point(std::int16_t x, std::int16_t y) { return SpritePointValue(x, y); }
};

TEST_F(MessageWindowTest, DefaultLayoutAt1280By720) {
    const message_geometry_t geometry = CurrentMessageGeometry();
    EXPECT_EQ(geometry.font_size(), 27);
    EXPECT_EQ(geometry.line_pitch(), 39);
    message_window_t window;
    SetDefaultMessageLayout(window, 0, geometry);
    EXPECT_EQ(window.mark, (message_point_t{1045, 703}));
    EXPECT_EQ(window.name, (message_point_t{262, 558}));
    EXPECT_EQ(window.text, (message_point_t{262, 584}));
    EXPECT_EQ(window.frame_origin, (message_point_t{0, 720}));
    // The lower window's base is the content's bottom, 720, while window 1 has its own at 243;
    // anchor heights are added to these.
    EXPECT_EQ(MessageWindowBase(1, geometry), 243);
}

TEST_F(MessageWindowTest, AnchorPointsMoveOnlyThePointsTheyName) {
    message_geometry_t geometry = CurrentMessageGeometry();
    // A left edge other than 0 shows which points are shifted by it: the mark and the frame plane
    // are, the name and the text are not.
    geometry.left = 100;
    message_window_t window;
    SetDefaultMessageLayout(window, 0, geometry);
    const message_window_t before = std::move(window);
    message_window_t moved;
    SetDefaultMessageLayout(moved, 0, geometry);
    const SpritePoint two[] = {{1000, -20}, {200, -150}};
    // The mark goes to 1000 + 100 = 1100 and 720 - 20 = 700. The name keeps x 200 and stands 13
    // above its anchor, at 557. With only two anchors the text keeps its default and the frame
    // plane stays at -1, -1, meaning not set.
    ApplyFrameAnchors(moved, two, 720, geometry);
    EXPECT_EQ(moved.mark, (message_point_t{1100, 700}));
    EXPECT_EQ(moved.name, (message_point_t{200, 720 - 150 - 13}));
    EXPECT_EQ(moved.text, before.text);
    EXPECT_EQ(moved.frame_plane, (message_point_t{-1, -1}));
    const SpritePoint four[] = {{0, 0}, {0, 0}, {50, -100}, {10, -10}};
    // The third anchor sets the text, 720 - 100 = 620, and the fourth the frame plane, 10 + 100 =
    // 110 and 720 - 10 = 710.
    ApplyFrameAnchors(moved, four, 720, geometry);
    EXPECT_EQ(moved.text, (message_point_t{50, 620}));
    EXPECT_EQ(moved.frame_plane, (message_point_t{110, 710}));
}

TEST_F(MessageWindowTest, FrameSpriteGivesLayoutAndMarks) {
    AddFrame("message", {Point(1000, -20), Point(200, -150)});
    // Starting from window 1 shows that setting up window 0's frame does not leave the current
    // window changed.
    current_message_window() = 1;
    ASSERT_TRUE(EnsureMessageFrame());
    // Window 0's frame comes first.
    ASSERT_NE(message_window(0).frame_sprite, nullptr);
    EXPECT_EQ(current_message_window(), 1);
    const message_window_t& lower = message_window(0);
    EXPECT_EQ(lower.mark, (message_point_t{1000, 700}));
    EXPECT_EQ(lower.text, (message_point_t{262, 584}));
    EXPECT_EQ(message_frame_marks().split_y, 623);
    // The name stands at 557, which is 163 above the base; the reference lies as far again above
    // the name, at 394.
    EXPECT_EQ(message_frame_marks().choice_reference_y, 2 * (720 - 150 - 13) - 720);
    EXPECT_EQ(lower.frame_sprite->texture_filter, 1) << "point filtering at scale 1";
    // The same anchors serve both windows, here counted from window 1's base of 243.
    EXPECT_EQ(message_window(1).mark.y, 243 - 20);
}

TEST_F(MessageWindowTest, WindowWithoutFrameKeepsTheDefaultLayout) {
    struct Case {
        const char* name;
        const char* frame;
        bool sprite_file;
    };
    // The order matters: the second case adds the sprite "absent", which the first needs to be
    // missing.
    for (const Case c : {Case{"missing file", "absent", false}, Case{"asterisk", "*none", true}}) {
        // Fresh windows for each case, so nothing decided for the earlier frame name carries over.
        ResetMessageWindows();
        if (c.sprite_file) AddFrame("absent", {});
        message_window(0).frame_name = c.frame;
        EXPECT_FALSE(EnsureMessageFrame()) << c.name;
        EXPECT_EQ(message_window(0).frame_sprite, nullptr) << c.name;
        // The false answer means only that there is no frame; the layout points are filled in all
        // the same, so text can still be placed.
        EXPECT_EQ(message_window(0).text, (message_point_t{262, 584})) << c.name;
    }
}

}  // namespace
