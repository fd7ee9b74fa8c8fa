/*
 * Checks the playback clock of a figure: which motion it picks, how elapsed seconds become a frame
 * number, and what happens at the end of a motion. Nothing is drawn; the tests build a small
 * project in the fixture, call SetMotion and Advance, and read the player's public fields. The
 * frame is the time multiplied by the rate, rounded down, so 0.25 s at 10 fps is frame 2. Hooks
 * receive the player, a time and a user pointer, and may restart the player or release it.
 */
#include <gtest/gtest.h>

#include <cfloat>

#include "graphics/articulated/articulated.h"
#include "graphics/tests/articulated/articulated_fixture.h"

using articulated::CArticulated;
using namespace articulated_testing;

namespace {

class ArticulatedPlayer : public ArticulatedTest {
protected:
    // Motions: "walk" 10 frames at 10 fps (1 s), "short" 1 frame (0.1 s),
    // "still" with 0 frames and "broken" with fps 0, in pack "pack"; "walk"
    // and "wave" (alone) in pack "wave".
    std::shared_ptr<CArticulated> Make() {
        const std::string root = Part("root", 0, -1);
        const std::string part = PartAnime("root", "");
        // The packs overlap on purpose: "pack" and "other" both hold a "walk", of 10 and 2 frames,
        // so a bare name has to be settled by the current pack. "wave" has a single animation,
        // which lets the pack's name stand for it.
        AddProject("fig", {{"pack",
                            PackXml("pack", root,
                                    Anime("walk", 10, 10, part) + Anime("short", 10, 1, part) +
                                        Anime("still", 10, 0, part) + Anime("broken", 0, 5, part))},
                           {"wave", PackXml("wave", root, Anime("wave", 10, 4, part))},
                           {"other", PackXml("other", root, Anime("walk", 10, 2, part))}});
        auto player = CArticulated::Create("fig");
        EXPECT_NE(player, nullptr) << ::testing::PrintToString(LogLines());
        return player;
    }
};

TEST_F(ArticulatedPlayer, CreationChoosesTheFirstAnimationAndStartsItOnTheFirstAdvance) {
    // Creation only selects the motion: until the first Advance the start is pending and playing
    // is false. That call both starts the motion, looping, and applies its own 0.25 s.
    const auto player = Make();
    EXPECT_TRUE(player->start_pending);
    EXPECT_EQ(player->animation->name, "walk");
    EXPECT_FALSE(player->playing);
    player->Advance(0.25);
    EXPECT_TRUE(player->playing);
    EXPECT_TRUE(player->loop);
    EXPECT_EQ(player->frame, 2);
}

TEST_F(ArticulatedPlayer, FindsMotionsByPackAndNameCurrentPackFirst) {
    const auto player = Make();
    const struct {
        const char* name;
        const char* pack;
        const char* animation;
    } cases[] = {
        {"walk", "pack", "walk"},         // the current pack first
        {"other:walk", "other", "walk"},  // a pack named before the colon
        {"wave", "wave", "wave"},         // a pack with exactly one animation
        {"WAVE:Wave", "wave", "wave"},   {"nope", nullptr, nullptr},
        {"nope:walk", nullptr, nullptr},
    };
    for (const auto& c : cases) {
        // A failed lookup returns a pair of null pointers rather than half a match, even when the
        // part after the colon names a real animation, as in "nope:walk".
        const auto motion = player->FindMotion(c.name);
        if (c.pack == nullptr) {
            EXPECT_EQ(motion.first, nullptr) << c.name;
            EXPECT_EQ(motion.second, nullptr) << c.name;
            continue;
        }
        ASSERT_NE(motion.second, nullptr) << c.name;
        EXPECT_EQ(motion.first->name, c.pack) << c.name;
        EXPECT_EQ(motion.second->name, c.animation) << c.name;
    }
    // Setting this motion also makes "other" the current pack, so the bare name "walk", found in
    // "pack" until now, resolves to "other" from here on.
    ASSERT_TRUE(player->SetMotion(player->FindMotion("other:walk"), 0, true));
    EXPECT_EQ(player->FindMotion("walk").first->name, "other");
    // A motion not found changes nothing.
    EXPECT_FALSE(player->SetMotion(player->FindMotion("nope"), 0, true));
    EXPECT_EQ(player->pack->name, "other");
}

TEST_F(ArticulatedPlayer, StartTimesAndDegenerateMotions) {
    const auto player = Make();
    const struct {
        const char* motion;
        double start;
        bool loop;
        double time;
        int frame;
        bool playing;
    } cases[] = {
        {"walk", 0.55, false, 0.55, 5, true},
        {"walk", 2.5, true, 0.5, 5, true},                         // the remainder
        {"walk", 2.5, false, std::nextafter(1.0, 0.0), 9, false},  // ended at the end
        {"still", 0.0, true, 0.0, 0, true},                        // one frame
        {"broken", 0.0, true, 0.0, 0, true},                       // fps 0: one still frame
    };
    for (const auto& c : cases) {
        // One player runs through all cases, so each SetMotion must reset the state left by the
        // one before: "still" has to play again although the previous case ended with playing
        // false.
        ASSERT_TRUE(player->SetMotion(player->FindMotion(c.motion), c.start, c.loop));
        EXPECT_DOUBLE_EQ(player->time, c.time) << c.motion << " " << c.start;
        EXPECT_EQ(player->frame, c.frame) << c.motion << " " << c.start;
        EXPECT_EQ(player->playing, c.playing) << c.motion << " " << c.start;
    }
    // Zero frames and a zero rate both give the smallest normal duration.
    EXPECT_EQ(player->duration, DBL_MIN);
    // The motion is still "broken", looping over a duration of DBL_MIN. One second holds about
    // 4.5e307 such durations, so wrapping the time must neither overflow nor step through them one
    // by one.
    player->Advance(1.0);
    EXPECT_EQ(player->frame, 0);
    EXPECT_TRUE(std::isfinite(player->time));
}

TEST_F(ArticulatedPlayer, ANonLoopingMotionStopsAtItsLastFrame) {
    const auto player = Make();
    ASSERT_TRUE(player->SetMotion(player->FindMotion("walk"), 0, false));
    player->Advance(0.5);
    EXPECT_EQ(player->frame, 5);
    // 0.5 + 0.7 = 1.2 s passes the 1 s duration. The time is held just below the duration, because
    // a time of exactly 1.0 would give frame 10, one past the last.
    player->Advance(0.7);
    EXPECT_EQ(player->frame, 9);
    EXPECT_FALSE(player->playing);
    EXPECT_LT(player->time, player->duration);
    player->Advance(1.0);
    EXPECT_EQ(player->frame, 9);
}

TEST_F(ArticulatedPlayer, AnEndHookSplitsLongStepsAndGetsTheTimePastTheEnd) {
    const auto player = Make();
    ASSERT_TRUE(player->SetMotion(player->FindMotion("short"), 0, false));
    std::vector<double> overs;
    player->hook_user = &overs;
    player->end_hook = [](CArticulated& self, double over, void* user) {
        auto& seen = *static_cast<std::vector<double>*>(user);
        // SetMotion is called here from inside Advance, so the step loop has to carry on with the
        // state the hook leaves. The restart begins at 0; the time past the first end is not added
        // to it.
        seen.push_back(over);
        // The first end starts the motion again; the steps go on with it.
        if (seen.size() == 1) self.SetMotion(self.FindMotion("short"), 0, false);
    };
    // 0.25 s runs as 1/15, 1/15, 1/15 and 0.05 s: the 0.1 s motion ends in
    // the second step and, restarted, in the fourth.
    player->Advance(0.25);
    ASSERT_EQ(overs.size(), 2u);
    EXPECT_NEAR(overs[0], 2.0 / 15 - 0.1, 1e-12);
    EXPECT_NEAR(overs[1], 1.0 / 15 + 0.05 - 0.1, 1e-12);
    EXPECT_FALSE(player->playing);
}

TEST_F(ArticulatedPlayer, SpeedZeroOrNegativeTimeLeaveTheClock) {
    const auto player = Make();
    ASSERT_TRUE(player->SetMotion(player->FindMotion("walk"), 0.3, true));
    // Negative time is ignored, not played backwards. Speed scales the step, so the last call
    // below adds 0.2 * 2 = 0.4 s to the untouched 0.3 s.
    player->Advance(-0.1);
    EXPECT_DOUBLE_EQ(player->time, 0.3);
    player->speed = 0;
    player->Advance(0.2);
    EXPECT_DOUBLE_EQ(player->time, 0.3);
    player->speed = 2;
    player->Advance(0.2);
    EXPECT_DOUBLE_EQ(player->time, 0.7);
    EXPECT_EQ(player->frame, 7);
}

TEST_F(ArticulatedPlayer, AHookDroppingTheLastOwnerIsSafe) {
    // The owner's reference, which each hook drops.
    const auto drop = [](CArticulated&, double, void* user) {
        // The user pointer is the address of the test's own shared_ptr, so the reset releases the
        // player while its Advance is still running.
        static_cast<std::shared_ptr<CArticulated>*>(user)->reset();
    };
    auto player = Make();
    // The weak pointer does not keep the player alive, so it can tell afterwards whether the last
    // reference is gone.
    std::weak_ptr<CArticulated> watch = player;
    player->hook_user = &player;
    player->advance_hook = drop;
    CArticulated* raw = player.get();
    raw->Advance(0.1);
    EXPECT_TRUE(watch.expired());

    player = Make();
    watch = player;
    ASSERT_TRUE(player->SetMotion(player->FindMotion("short"), 0, false));
    player->hook_user = &player;
    player->end_hook = drop;
    // The 0.1 s motion ends in the second of four steps, so the owner disappears with steps still
    // to come. Advance must cope with that and yet leave no reference behind when it returns.
    player->Advance(0.25);
    EXPECT_TRUE(watch.expired());
}

}  // namespace
