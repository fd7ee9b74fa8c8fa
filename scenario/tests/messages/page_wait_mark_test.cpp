// The page-wait mark and the mode animations it shows.
#include "scenario/messages/page_wait_mark.h"

#include <gtest/gtest.h>

#include "scenario/messages/message_window.h"
#include "scenario/player/scenario_host.h"
#include "scenario/tests/sprite_files.h"
#include "script/script_hooks.h"

namespace {

// Shows the page-wait mark with a made-up sprite, "dibo", that has a steady, a begin and an end
// animation for both auto and skip mode. SetUp adds the sprite and the mark point of window 0
// before a test creates the mark. The mode itself is a flag in the shared frame state, which
// UpdateModeIndicator and the sprite's own advance turn into an animation.
class PageWaitMarkTest : public SpriteFolderTest {
protected:
    void SetUp() override {
        SpriteFolderTest::SetUp();
        AddSprite("dibo", {},
                  {"STANDARD", "AUTO", "SKIP", "AUTO_BEGIN", "SKIP_BEGIN", "AUTO_END", "SKIP_END"});
        message_window(0).mark = {1045, 703};
    }
    void TearDown() override {
        reset_page_wait_mark_for_testing();
        reset_message_windows_for_testing();
        reset_scenario_host_for_testing();
        script_hooks::reset_script_hooks_for_testing();
        SpriteFolderTest::TearDown();
    }
};

TEST_F(PageWaitMarkTest, SpriteStandsAtTheMarkPoint) {
    ASSERT_TRUE(CreatePageWaitSprite());
    EXPECT_EQ(page_wait_flags(), 3);
    ISprite* sprite = page_wait_sprite();
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->position[0], 1045.0f);
    EXPECT_EQ(sprite->position[1], 703.0f);
    EXPECT_EQ(sprite->texture_filter, 1);
    SetPageWaitMarkVisible(false);
    // Hiding drops bit 2 of the flags and leaves bit 1: the sprite still exists, it is only not
    // drawn.
    EXPECT_EQ(page_wait_flags(), 1);
    EXPECT_EQ(sprite->play_flags & ISprite::kVisible, 0u);

    // The text mark chosen instead: the sprite goes.
    script_hooks::text_settings().enter_cursor = {1, 0, 1};
    // The draw call is where the sprite goes, so the pointer taken above must not be used after
    // it.
    DrawPageWaitMark();
    EXPECT_EQ(page_wait_sprite(), nullptr);
    EXPECT_FALSE(CreatePageWaitSprite());
}

TEST_F(PageWaitMarkTest, ModeChangesFollowWhileAnAnimationPlays) {
    ASSERT_TRUE(CreatePageWaitSprite());
    ISprite* sprite = page_wait_sprite();
    SetPageWaitMarkVisible(true);
    scenario_frame_state().auto_mode = true;
    UpdateModeIndicator();
    EXPECT_EQ(sprite->animation_name, "AUTO_BEGIN");
    // Auto goes off before the begin animation ends: the next advance turns
    // to its end animation.
    scenario_frame_state().auto_mode = false;
    // UpdateModeIndicator is not called in between: the advance itself notices that auto mode went
    // off, even in the middle of the begin animation.
    sprite->Advance(0.001);
    EXPECT_EQ(sprite->animation_name, "AUTO_END");
    UpdateModeIndicator();
    EXPECT_EQ(sprite->animation_name, "AUTO_END") << "already ending";
}

}  // namespace
