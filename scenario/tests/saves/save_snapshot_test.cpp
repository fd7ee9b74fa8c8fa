// The save snapshot on the recording device: when a calm scene lets it be
// taken, its picture and the queued slot thumbnails it writes.
#include "scenario/saves/save_snapshot.h"

#include <gtest/gtest.h>

#include <utility>

#include "core/process.h"
#include "graphics/device/d3d_application.h"
#include "graphics/device/d3d_texture.h"
#include "platform/gpu/resource.h"
#include "scenario/messages/message_layout.h"
#include "scenario/messages/message_window.h"
#include "scenario/messages/page_functions.h"
#include "scenario/messages/page_wait_mark.h"
#include "scenario/player/scenario_frame.h"
#include "scenario/player/system_flags.h"
#include "scenario/saves/save_slot_file.h"
#include "scenario/tests/scenario_device_fixture.h"

namespace {

class SaveSnapshotTest : public ScenarioDeviceTest {
protected:
    void TearDown() override {
        ResetPageFunctions();
        reset_system_flags_for_testing();
        reset_save_slots_for_testing();
        ScenarioDeviceTest::TearDown();
    }
    // A layer running one command of `seconds`.
    static void Animate(double seconds) {
        ASSERT_EQ(CreateColourLayer("moving", 0xFF00FF00u, 5, 64, 32), gpu::kOk);
        layer_command_t command;
        command.duration = seconds;
        FindLayer("moving")->commands.push_back(command);
    }
};

TEST_F(SaveSnapshotTest, OnlyShortCommandsHoldTheSnapshotBack) {
    struct Case {
        double seconds;
        bool pending;
    };
    for (const Case c : {Case{2.0, false}, Case{3.0, false}, Case{10.0, true}}) {
        SCOPED_TRACE(c.seconds);
        Animate(c.seconds);
        snapshot_request() = {};
        UpdateSnapshotState();
        EXPECT_EQ(snapshot_request().pending, c.pending);
        RemoveLayers(nullptr);
    }
    // The scripts' block holds it back too; with save points off only an
    // allowing request lets it through.
    snapshot_request() = {};
    snapshot_request().block = true;
    UpdateSnapshotState();
    EXPECT_FALSE(snapshot_request().pending);
    snapshot_request() = {};
    _SetSystemFlag(11, true);
    UpdateSnapshotState();
    EXPECT_FALSE(snapshot_request().pending);
    snapshot_request().allowed = true;
    UpdateSnapshotState();
    EXPECT_TRUE(snapshot_request().pending);
}

TEST_F(SaveSnapshotTest, AHeldFrameTakesNoSnapshotAndTheNextFrameDoes) {
    save_snapshot().queue = {104};
    snapshot_request() = {};
    HoldSnapshot();
    HoldSnapshot();
    UpdateSnapshotState();
    EXPECT_TRUE(save_snapshot().requested);
    EXPECT_FALSE(save_snapshot().write_queued) << "the queue waits too";
    EXPECT_FALSE(snapshot_request().pending);
    EXPECT_EQ(save_snapshot().request_word, 0u);
    // The word lasts one frame.
    UpdateSnapshotState();
    EXPECT_FALSE(save_snapshot().requested);
    EXPECT_TRUE(save_snapshot().write_queued);
    EXPECT_TRUE(snapshot_request().pending);
    // The count saturates instead of wrapping to "no request".
    for (int i = 0; i < 0x10001; ++i) HoldSnapshot();
    EXPECT_EQ(save_snapshot().request_word >> 16, 0xFFFFu);
    UpdateSnapshotState();
    EXPECT_TRUE(save_snapshot().requested);
}

TEST_F(SaveSnapshotTest, AQueuedThumbnailIsWrittenAtTheNextCalmSnapshot) {
    current_scene_text().text = "the {page/pe-ji} text";
    save_snapshot().queue = {104};
    Animate(2.0);
    UpdateSnapshotState();
    SnapshotForSave();
    thumbnail_t thumbnail;
    EXPECT_EQ(ReadSlotThumbnail(104, thumbnail), 1) << "not while the scene moves";
    EXPECT_EQ(save_snapshot().queue.size(), 1u);

    RemoveLayers(nullptr);
    UpdateSnapshotState();
    ASSERT_TRUE(snapshot_request().pending);
    SnapshotForSave();
    EXPECT_FALSE(snapshot_request().pending);
    EXPECT_EQ(save_snapshot().scene_text, "the {page/pe-ji} text");
    EXPECT_TRUE(save_snapshot().queue.empty());
    ASSERT_EQ(ReadSlotThumbnail(104, thumbnail), 0);
    EXPECT_EQ(thumbnail.text, "the page text");
}

// A snapshot whose picture cannot be captured writes none of the queued
// thumbnails: the slot keeps its old one until a capture succeeds.
TEST_F(SaveSnapshotTest, AFailedCaptureKeepsTheQueuedSlotsThumbnails) {
    current_scene_text().text = "old page";
    save_snapshot().queue = {104};
    UpdateSnapshotState();
    SnapshotForSave();
    thumbnail_t thumbnail;
    ASSERT_EQ(ReadSlotThumbnail(104, thumbnail), 0);

    current_scene_text().text = "new page";
    save_snapshot().queue = {104};
    UpdateSnapshotState();
    ASSERT_TRUE(save_snapshot().write_queued);
    D3DApplication* const device = std::exchange(d3d_app, nullptr);
    SnapshotForSave();
    d3d_app = device;
    ASSERT_EQ(ReadSlotThumbnail(104, thumbnail), 0) << "the old thumbnail stays";
    EXPECT_EQ(thumbnail.text, "old page");
    EXPECT_EQ(save_snapshot().queue, std::vector<std::int32_t>{104}) << "the slot still waits";

    UpdateSnapshotState();
    SnapshotForSave();
    ASSERT_EQ(ReadSlotThumbnail(104, thumbnail), 0);
    EXPECT_EQ(thumbnail.text, "new page");
    EXPECT_TRUE(save_snapshot().queue.empty());
}

// The top-level menu host counts as animating unless it is both shown and
// running.
TEST_F(SaveSnapshotTest, AMenuHostNotShownAndRunningHoldsTheSnapshotBack) {
    struct Case {
        bool visible, active, pending;
    };
    for (const Case c :
         {Case{true, true, true}, Case{false, true, false}, Case{true, false, false}}) {
        CProcess host("SystemMenu");
        host.visible = c.visible;
        host.active = c.active;
        snapshot_request() = {};
        UpdateSnapshotState();
        EXPECT_EQ(snapshot_request().pending, c.pending) << c.visible << c.active;
        EXPECT_EQ(save_snapshot().animating, !c.pending);
    }
}

// The calm test of a frame sees the layers as the frame left them: the
// frame that ends a short command lets the snapshot be taken.
TEST_F(SaveSnapshotTest, TheFrameThatEndsAnAnimationLetsTheSnapshotBeTaken) {
    Animate(0.5);
    snapshot_request() = {};
    AdvanceScenarioFrame(1.0, frame_input_t{});
    EXPECT_FALSE(save_snapshot().animating);
    EXPECT_TRUE(snapshot_request().pending);
    // What the frame made of the message window and its page-wait mark.
    ClearTypingQueue();
    reset_page_wait_mark_for_testing();
    reset_message_windows_for_testing();
}

TEST_F(SaveSnapshotTest, TheMosaicFlagCapturesThirtyTwoByEighteen) {
    struct Case {
        bool mosaic;
        std::uint32_t width, height;
    };
    for (const Case c : {Case{false, 256, 144}, Case{true, 32, 18}, Case{false, 256, 144}}) {
        SCOPED_TRACE(c.width);
        _SetSystemFlag(25, c.mosaic);
        ASSERT_TRUE(CaptureSaveThumbnail());
        D3DTexture* picture = save_snapshot().thumbnail;
        ASSERT_NE(picture, nullptr);
        EXPECT_EQ(picture->content_width, c.width);
        EXPECT_EQ(picture->content_height, c.height);
        gpu::Ref<gpu::Surface> level;
        ASSERT_EQ(
            static_cast<gpu::Texture*>(picture->texture.Get())->GetSurfaceLevel(0, level.Put()),
            gpu::kOk);
        EXPECT_EQ(level->desc().width, c.width);
        EXPECT_EQ(level->desc().height, c.height);
    }
}

}  // namespace
