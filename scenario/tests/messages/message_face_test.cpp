// Faces beside the message windows on the recording device: placement on
// either side, the slide and fade with the window, removal and the backlog's
// pending face.
#include "scenario/messages/message_face.h"

#include <gtest/gtest.h>

#include "app/frame_hooks.h"
#include "app/screen_mode.h"
#include "graphics/device/d3d_plane.h"
#include "scenario/messages/backlog.h"
#include "scenario/messages/message_fade.h"
#include "scenario/messages/message_window.h"
#include "scenario/tests/scenario_device_fixture.h"
#include "vlib/path_table.h"

namespace {

class MessageFaceTest : public ScenarioDeviceTest {
protected:
    void SetUp() override {
        ScenarioDeviceTest::SetUp();
        // The face is 40 pixels wide and 20 high, and the placement test depends on that size: the
        // pivots of 20 and 40 and the slide of 20 pixels all come from it.
        AddFile(CPathTable::Get(path_category::kPicture, "face\\fa01"),
                Png(std::vector<std::uint32_t>(40 * 20, 0xFFFFFFFFu), 40, 20));
    }
    void TearDown() override {
        // Faces, the next side, the fade timer, the backlog and the windows are global state, so
        // they are put back here or the next test would start from this one's leftovers.
        ReleaseMessageFaces();
        next_face_side() = 0;
        message_fade_timer() = 0;
        GetBacklog().ClearBacklog();
        reset_message_windows_for_testing();
        ScenarioDeviceTest::TearDown();
    }
};

TEST_F(MessageFaceTest, FaceStandsAtTheWindowsSideAndSlidesWithItsFade) {
    message_window(0).state = 2;
    message_window(0).frame_origin.y = 700;
    ShowFace("fa01");
    D3DPlane* plane = message_face(0).plane;
    ASSERT_NE(plane, nullptr);
    EXPECT_EQ(plane->pivot[1], 20.0f) << "standing on its bottom edge";
    EXPECT_EQ(GetBacklog().pending().face, "fa01");
    ASSERT_EQ(plane->Update(0.0), gpu::kOk);
    EXPECT_EQ(plane->colour >> 24, 255u);
    EXPECT_EQ(plane->position[0], 0.0f);
    EXPECT_EQ(plane->position[1], 700.0f);

    message_window(0).state = 0;  // hiding: the fade timer runs down from 0.2
    // With 0.1 of the 0.2 seconds left, the alpha is 255 * 0.5 = 127.5, rounded up to 128.
    message_fade_timer() = 0.1f;
    plane->Update(0.0);
    EXPECT_EQ(plane->colour >> 24, 128u);
    EXPECT_EQ(plane->position[0], -20.0f) << "half its width out to the left";

    next_face_side() = 1;
    ShowFace("fa01");
    plane = message_face(0).plane;
    ASSERT_NE(plane, nullptr);
    EXPECT_EQ(message_face(0).side, 1);
    // On the right side the pivot is the picture's right edge, so a position of 1280 puts all 40
    // pixels inside the screen.
    EXPECT_EQ(plane->pivot[0], 40.0f);
    // The window's state is still 0, and for a hiding window a full timer means that nothing has
    // faded yet.
    message_fade_timer() = 0.2f;
    plane->Update(0.0);
    EXPECT_EQ(plane->position[0], 1280.0f) << "fully shown at the right edge";
}

TEST_F(MessageFaceTest, StarOrMissingPictureLeavesNoFace) {
    ShowFace("fa01");
    ASSERT_NE(message_face(0).plane, nullptr);
    ShowFace("*");
    EXPECT_EQ(message_face(0).plane, nullptr);
    ShowFace("missing");
    EXPECT_EQ(message_face(0).plane, nullptr);
    // A face goes to whichever window is current at the call, so the switch has to come before
    // ShowFace.
    current_message_window() = 1;
    ShowFace("fa01");
    EXPECT_NE(message_face(1).plane, nullptr) << "the current window's face";
    EXPECT_EQ(message_face(0).plane, nullptr);
}

}  // namespace
