// The message windows' background picture plane on the recording device.
#include "scenario/messages/message_window_draw.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/frame_hooks.h"
#include "app/settings_values.h"
#include "graphics/device/d3d_plane.h"
#include "graphics/tests/graphics_fixture.h"
#include "scenario/messages/message_fade.h"
#include "scenario/messages/message_text_layer.h"
#include "scenario/messages/message_window.h"
#include "scenario/player/system_flags.h"
#include "scenario/tests/sprite_files.h"
#include "script/script_hooks.h"
#include "vlib/path_table.h"

namespace {

// Window 0 shows a page, with its frame sprite and text layer.
class MessageWindowDrawTest : public graphics_testing::GraphicsTest {
protected:
    void SetUp() override {
        GraphicsTest::SetUp();
        CPathTable::Init(L"");
        app::content_rect() = {};
        AddSpriteFile(program_, "message", {}, {"FRAME"});
        current_message_window() = 0;
        // One begin and end pair before each test gives window 0 the text layer whose planes
        // Background() reads.
        ASSERT_TRUE(BeginMessageTextLayer());
        EndMessageTextLayer();
        message_window(0).state = 2;
        message_window(0).pending_lines = 1;
    }
    // The layers and sprites are released before the base class takes down the graphics they were
    // made with.
    void TearDown() override {
        ReleaseMessageTextLayers();
        reset_message_windows_for_testing();
        reset_sprites_for_testing();
        reset_system_flags_for_testing();
        GraphicsTest::TearDown();
    }
    // Looked up anew at each call, because a draw can remove the plane and leave null in its slot;
    // a pointer kept from before such a draw must not be used.
    static D3DPlane* Background() { return message_text_layer(0).planes[kFramePlane]; }
};

TEST_F(MessageWindowDrawTest, TheBackgroundPictureStandsOnTheWindowBaseInTheWindowColour) {
    // The picture is 20 pixels high, so on a base of 720 its top lands at 720 - 20 = 700.
    AddFile(CPathTable::Get(path_category::kSprite, "MsgBack.png"),
            Png(std::vector<std::uint32_t>(64 * 20, 0xFF101820u), 64, 20));
    settings_values().WndColor = static_cast<std::int32_t>(0x80FFFFFFu);
    DrawMessageWindows();
    D3DPlane* plane = Background();
    ASSERT_NE(plane, nullptr) << ::testing::PrintToString(LogLines());
    EXPECT_EQ(plane->position[0], 0.0f);
    EXPECT_EQ(plane->position[1], 700.0f) << "its bottom on the content's bottom";
    EXPECT_EQ(plane->colour, 0x80FFFFFFu);
    // The fade scales only the alpha: 0x80 becomes 0x40 while the colour bytes stay FFFFFF.
    // UpdateMessagePlanes applies it to the existing plane, with no new draw of the windows.
    message_fade_timer() = 0.1f;
    UpdateMessagePlanes();
    EXPECT_EQ(plane->colour, 0x40FFFFFFu) << "halfway through the fade";
    message_fade_timer() = 0;

    // A background named with '*' is none.
    message_window(0).background_name = "*none";
    // The new name takes effect at the next draw, which must also drop the plane made for the
    // earlier picture.
    DrawMessageWindows();
    EXPECT_EQ(Background(), nullptr);
}

// No MsgBack.png is added here, so every lookup fails. Asking again in each of the three frames
// would log six lines for the two windows; remembering the failure keeps it at two.
TEST_F(MessageWindowDrawTest, AMissingPictureIsNotAskedForEveryFrame) {
    for (int frame = 0; frame < 3; ++frame) DrawMessageWindows();
    EXPECT_EQ(Background(), nullptr);
    const std::vector<std::string> lines = LogLines();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& line) {
                                // Both texts must be in the same line, so other messages about the
                                // picture or about other missing files are not counted.
                                return line.find("MsgBack.png") != std::string::npos &&
                                       line.find("not found") != std::string::npos;
                            }),
              2)
        << "once for each window";
}

}  // namespace
