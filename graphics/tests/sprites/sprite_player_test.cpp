/*
 * Plays sprites on a clock the tests feed by hand. Small sprite files are registered under a name,
 * loaded through CreateSprite, started with SetAnimation and moved on with Advance or
 * UpdateAllSprites by a chosen number of seconds. Frame, position, play flags and callback counts
 * are then read back. A frame lasts 20 ms unless the animation text sets another time, so steps
 * such as 0.021 land just past a boundary and do not hang on rounding.
 */
#include "graphics/sprites/sprite_player.h"

#include <gtest/gtest.h>

#include "graphics/tests/sprites/sprite_fixture.h"

using sprite_testing::SpriteFiles;

namespace {

constexpr std::uint32_t kPlayOnce = ISprite::kVisible | ISprite::kPlaying;
constexpr std::uint32_t kPlayLoop = kPlayOnce | ISprite::kLoop;

class SpritePlayback : public ::testing::Test {
protected:
    std::unique_ptr<ISprite> Make(std::vector<sprite_tools::AnimationRecord> animations,
                                  const char* magic = "SPA4") {
        files.Add("s", SpriteFiles::Simple(std::move(animations), magic));
        auto sprite = CreateSprite("s", 1);
        // EXPECT rather than ASSERT: a fatal assertion returns without a value, which a function
        // returning the sprite does not allow.
        EXPECT_NE(sprite, nullptr);
        return sprite;
    }
    SpriteFiles files;
};

TEST_F(SpritePlayback, LoopingListShowsEachFrameAfterItsDuration) {
    auto sprite = Make({{"A", "p0-3"}});
    int ends = 0;
    sprite->on_end = [&](ISprite&, double) { return ++ends, true; };
    ASSERT_TRUE(sprite->SetAnimation("a", kPlayLoop, 0));
    EXPECT_EQ(sprite->current_frame, 0u);
    // Test clock in 5 ms ticks: a frame changes once more than 20 ms passed.
    std::vector<std::uint32_t> shown;
    // Samples fall on ticks 1, 5, 9, 13 and 17, that is at 5, 25, 45, 65 and 85 ms, each 5 ms past
    // a boundary. The last one lies beyond the 80 ms pass, hence frame 0 again and one end
    // callback.
    for (int tick = 1; tick <= 17; ++tick) {
        sprite->Advance(0.005);
        if (tick % 4 == 1) shown.push_back(sprite->current_frame);
    }
    EXPECT_EQ(shown, (std::vector<std::uint32_t>{0, 1, 2, 3, 0}));
    EXPECT_EQ(ends, 1);
    EXPECT_TRUE(sprite->play_flags & ISprite::kPlaying);
}

TEST_F(SpritePlayback, OnceStopsOnTheLastFrameWithOneEndCallback) {
    auto sprite = Make({{"A", "p0-3"}});
    int ends = 0;
    sprite->on_end = [&](ISprite&, double) { return ++ends, true; };
    ASSERT_TRUE(sprite->SetAnimation("A", kPlayOnce, 0));
    for (int i = 0; i < 20; ++i) sprite->Advance(0.021);
    EXPECT_EQ(sprite->current_frame, 3u);
    EXPECT_EQ(ends, 1);
    EXPECT_FALSE(sprite->play_flags & ISprite::kPlaying);
    // A stopped sprite keeps its frame.
    sprite->Advance(1.0);
    EXPECT_EQ(sprite->current_frame, 3u);
}

TEST_F(SpritePlayback, LongFrameTimeRunsEveryPassWithItsEndCallback) {
    auto sprite = Make({{"A", "p0-3"}});
    int ends = 0;
    sprite->on_end = [&](ISprite&, double) { return ++ends, true; };
    ASSERT_TRUE(sprite->SetAnimation("A", kPlayLoop, 0));
    // One call has to work through many frames: 1000 / 80 = 12.5, so twelve passes are completed
    // and the thirteenth is left half done.
    sprite->Advance(1.0);
    EXPECT_EQ(ends, 12);  // 1 s over 80 ms passes
    EXPECT_TRUE(sprite->play_flags & ISprite::kPlaying);
}

TEST_F(SpritePlayback, MovesAccumulateAndCarryIntoTheNextList) {
    auto sprite = Make({{"A", "p0-9m100,0p10-19"}});
    ASSERT_TRUE(sprite->SetAnimation("A", kPlayOnce, 0));
    // The move of 100 is spread over the ten frames of its list, and frame 0 takes its 10 already
    // in SetAnimation.
    EXPECT_EQ(sprite->position[0], 10.0f);
    for (int i = 1; i < 10; ++i) sprite->Advance(0.0201);
    EXPECT_EQ(sprite->position[0], 100.0f);
    // The second list names no move, yet its ten frames add another 100: the 10 per frame carries
    // on.
    for (int i = 0; i < 10; ++i) sprite->Advance(0.0201);
    EXPECT_EQ(sprite->current_frame, 19u);
    EXPECT_EQ(sprite->position[0], 200.0f);
}

TEST_F(SpritePlayback, MirroringReversesSpaMovesButNotSpxMoves) {
    auto spa = Make({{"A", "p0-3m40,-8"}});
    ASSERT_TRUE(spa->SetAnimation("A", kPlayOnce | ISprite::kMirrorX, 0));
    spa->Advance(1.0);
    EXPECT_EQ(spa->position[0], -40.0f);
    EXPECT_EQ(spa->position[1], -8.0f);

    files.Add("x", SpriteFiles::Simple({{"A", "p0-3m40,-8,2"}}, "SPX4"));
    auto spx = CreateSprite("x", 1);
    ASSERT_TRUE(spx->SetAnimation("A", kPlayOnce | ISprite::kMirrorX, 0));
    spx->Advance(1.0);
    // With this file type the move goes to motion, unmirrored and with a third component, while
    // position[0] stays at 0.
    EXPECT_EQ(spx->position[0], 0.0f);
    EXPECT_FLOAT_EQ(spx->motion[0], 40.0f);
    EXPECT_FLOAT_EQ(spx->motion[2], 2.0f);
}

TEST_F(SpritePlayback, SpeedTwoHalvesDurations) {
    auto sprite = Make({{"A", "s100p0-3"}});
    ASSERT_TRUE(sprite->SetAnimation("A", kPlayOnce, 0));
    sprite->speed = 2;
    // The 100 ms of s100 become 50 ms at speed 2, so each 51 ms step passes one boundary; at speed
    // 1 the first step would still show frame 0.
    sprite->Advance(0.051);
    EXPECT_EQ(sprite->current_frame, 1u);
    sprite->Advance(0.051);
    EXPECT_EQ(sprite->current_frame, 2u);
}

TEST_F(SpritePlayback, UnknownAnimationLeavesTheSpriteAsItWas) {
    auto sprite = Make({{"A", "p0-3"}});
    ASSERT_TRUE(sprite->SetAnimation("A", kPlayLoop, 0));
    sprite->Advance(0.03);
    EXPECT_FALSE(sprite->SetAnimation("B", kPlayOnce, 0));
    EXPECT_EQ(sprite->current_frame, 1u);
    EXPECT_EQ(sprite->animation_name, "A");
    ISprite empty;
    EXPECT_FALSE(empty.SetAnimation("A", kPlayOnce, 0));
    EXPECT_EQ(empty.GetRect().right, -1);
    EXPECT_EQ(sprite->GetRect().left, 0x7FFFFFFF);
}

TEST_F(SpritePlayback, LoopWithoutFrameTimePlaysOnceInsteadOfHanging) {
    // "B" is discarded at the "x" after its list but keeps its counted time.
    auto sprite = Make({{"A", "s0p0-3"}, {"B", "p0-3m1,1x"}});
    int ends = 0;
    sprite->on_end = [&](ISprite&, double) { return ++ends, true; };
    ASSERT_TRUE(sprite->SetAnimation("A", kPlayLoop, 0));
    // Frames of zero length use up no time, so a loop over them would never leave Advance. The
    // loop flag is overridden: one pass, one end callback, then stopped.
    sprite->Advance(0.1);
    EXPECT_EQ(ends, 1);
    EXPECT_FALSE(sprite->play_flags & ISprite::kPlaying);
    ASSERT_TRUE(sprite->SetAnimation("B", kPlayLoop, 0));
    sprite->Advance(0.1);
    EXPECT_FALSE(sprite->play_flags & ISprite::kPlaying);
}

TEST_F(SpritePlayback, EventsAndSoundsFireWithTheirFrames) {
    auto sprite = Make({{"A", "p0b(hit)1c"}});
    std::vector<int> events;
    sprite->on_event = [&](ISprite& s, std::uint8_t e) {
        events.push_back(e * 100 + static_cast<int>(s.current_frame));
        return true;
    };
    ASSERT_TRUE(sprite->SetAnimation("A", kPlayOnce, 0));
    EXPECT_TRUE(events.empty());
    sprite->Advance(0.021);
    // An event waits for the end of its frame: none fires in SetAnimation, and event 1 comes while
    // current_frame is still 0, giving 1 * 100 + 0.
    EXPECT_EQ(events, (std::vector<int>{100}));
    EXPECT_EQ(files.played, (std::vector<std::string>{"hit"}));
    EXPECT_EQ(sprite->current_frame, 1u);
    sprite->Advance(0.021);
    EXPECT_EQ(events, (std::vector<int>{100, 201}));
}

TEST_F(SpritePlayback, RejectingEventDestroysOnlySpritesTheListOwns) {
    files.Add("s", SpriteFiles::Simple({{"A", "p0a1"}}));
    // Held by its owner: stopped and hidden, still alive.
    auto held = CreateSprite("s", 1);
    held->on_event = [](ISprite&, std::uint8_t) { return false; };
    ASSERT_TRUE(held->SetAnimation("A", kPlayLoop, 0));
    EXPECT_FALSE(held->Advance(0.021));
    EXPECT_FALSE(held->play_flags & (ISprite::kPlaying | ISprite::kVisible));
    EXPECT_EQ(held->current_frame, 0u);

    // Owned by the list: destroyed inside its own advance (ASan checks that
    // nothing touches it afterwards).
    ISprite* loose = ISprite::ReleaseToSpriteList(CreateSprite("s", 1));
    // Copied now because loose cannot be read once the update has destroyed it.
    const std::int32_t serial = loose->serial;
    loose->on_event = [](ISprite&, std::uint8_t) { return false; };
    ASSERT_TRUE(loose->SetAnimation("A", kPlayLoop, 0));
    const std::size_t before = ISprite::LiveCount();
    UpdateAllSprites(0.021);
    EXPECT_FALSE(ISprite::IsAlive(loose, serial));
    EXPECT_EQ(ISprite::LiveCount(), before - 1);
    // Both sprites shared the data of "s"; the destroyed one gave its reference back and that of
    // held remains.
    EXPECT_EQ(held->data->references, 1);
}

TEST_F(SpritePlayback, UpdateSkipsSpritesDestroyedDuringTheWalk) {
    files.Add("s", SpriteFiles::Simple({{"A", "p0-3"}}));
    auto killer = CreateSprite("s", 1);
    auto victim = CreateSprite("s", 1);
    auto managed = CreateSprite("s", 1);
    ASSERT_TRUE(killer->SetAnimation("A", kPlayLoop, 0));
    ASSERT_TRUE(victim->SetAnimation("A", kPlayLoop, 0));
    ASSERT_TRUE(managed->SetAnimation("A", kPlayLoop, 0));
    // UpdateAllSprites leaves such a sprite on its frame but still clears its drawn flag, as the
    // end of the test shows.
    managed->owner_managed = 1;
    // Destroys another sprite in the middle of the walk, which must then not reach victim through
    // a stale pointer. In the second update the reset finds an empty pointer and does nothing.
    killer->on_advance = [&](ISprite&, double) {
        victim.reset();
        return true;
    };
    UpdateAllSprites(0.021);
    EXPECT_EQ(killer->current_frame, 1u);
    EXPECT_EQ(managed->current_frame, 0u);
    killer->drawn = managed->drawn = 1;
    UpdateAllSprites(0);
    EXPECT_EQ(killer->drawn, 0);
    EXPECT_EQ(managed->drawn, 0);
}

}  // namespace
