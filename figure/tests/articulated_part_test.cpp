// The articulated part: its variants, its three ways to play with the pass
// counter the player's end hook keeps, its turning and its phased drawing on
// the recording device.
#include <cfloat>
#include <cmath>
#include <numbers>
#include <string>

#include "figure/articulated_part.h"
#include "figure/tests/parts_fixture.h"
#include "graphics/tests/articulated/articulated_fixture.h"

namespace figure_testing {
namespace {

using namespace articulated_testing;
namespace puppet = vessik::puppet;

constexpr float kPi = std::numbers::pi_v<float>;

class ArticulatedPartTest : public ArticulatedTest {
protected:
    // "STAND" of one variant (digit 0) and "RUN" in all five, each 1.0 s
    // (10 frames at 10 per second), one part showing cell "a".
    void AddFigure(const std::string& name) {
        const std::string part = Part("body", 0, -1);
        const std::string anime = PartAnime("body", "");
        std::string animes = Anime("STAND_0", 10, 10, anime);
        for (const char* digit : {"0", "1", "2", "3", "4"})
            animes += Anime(std::string("RUN_") + digit, 10, 10, anime);
        AddProject(name, {{"pack", PackXml("pack", part, animes)}});
    }
};

TEST_F(ArticulatedPartTest, LengthsComeFromFramesOverRateAndUnknownFiguresStayEmpty) {
    AddFigure("runner");
    puppet::articulated_t part("runner", 0);
    ASSERT_NE(part.player, nullptr);
    EXPECT_FALSE(part.player->draw_enabled);  // hidden until first drawn
    EXPECT_DOUBLE_EQ(part.motion_length("RUN_3"), 1.0);
    EXPECT_DOUBLE_EQ(part.motion_length("RUN"), 0.0);
    EXPECT_DOUBLE_EQ(part.motion_length_any("STAND"), 1.0);
    EXPECT_DOUBLE_EQ(part.motion_length_any("JUMP"), 0.0);

    puppet::articulated_t missing("nobody", 0);
    EXPECT_EQ(missing.player, nullptr);
    EXPECT_FALSE(missing.play("RUN", false));
    EXPECT_FALSE(missing.playing);
    missing.advance(0.1);
    EXPECT_DOUBLE_EQ(missing.motion_length_any("RUN"), 0.0);
}

TEST_F(ArticulatedPartTest, TheFacingPicksTheVariantAndTurningKeepsTheTime) {
    AddFigure("runner");
    puppet::articulated_t part("runner", 0);
    ASSERT_TRUE(part.play("RUN", false));
    EXPECT_EQ(part.variant_mode, 4);
    EXPECT_EQ(part.player->animation->name, "RUN_4");
    EXPECT_FALSE(part.player->flip_h);
    part.advance(0.35);
    // A quarter turn: sector 6, drawn as digit 2 mirrored, at the same time.
    part.yaw = kPi / 2;
    part.place(nullptr, {0, 0, 0}, {1, 1, 1}, 0, 0, std::nanf(""), 0xFFFFFFFF);
    EXPECT_EQ(part.player->animation->name, "RUN_2");
    EXPECT_TRUE(part.player->flip_h);
    EXPECT_NEAR(part.player->time, 0.35, 1e-9);
    EXPECT_TRUE(part.player->loop);

    // One variant only: the mirror follows the hysteresis of a single image.
    ASSERT_TRUE(part.play("STAND", false));
    EXPECT_EQ(part.variant_mode, 1);
    EXPECT_EQ(part.player->animation->name, "STAND_0");
}

TEST_F(ArticulatedPartTest, CountedPlaysRunTheirPassesThenStop) {
    AddFigure("runner");
    puppet::articulated_t part("runner", 0);
    struct Case {
        double start;
        std::int32_t count;
        double begins_at;
        double still_playing_after;  // seconds of advance
        double stopped_after;
    };
    const Case cases[] = {
        // 2.5 s into a 1.0 s motion with 3 passes: from 0.5, one pass.
        {2.5, 3, 0.5, 0.4, 0.2},
        // Two passes from the start.
        {0.0, 2, 0.0, 1.5, 0.6},
        // No pass: the last frame, ended by the next advance.
        {0.0, 0, -1, -1, 0.0},
        {DBL_MAX, 5, -1, -1, 0.0},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(part.play_times("STAND", c.start, c.count));
        EXPECT_TRUE(part.playing);
        if (c.begins_at >= 0) {
            EXPECT_NEAR(part.player->time, c.begins_at, 1e-9) << c.start;
            part.advance(c.still_playing_after);
            EXPECT_TRUE(part.playing) << c.start << " " << c.count;
        } else {
            EXPECT_EQ(part.player->frame, 9) << c.start;
        }
        part.advance(c.stopped_after);
        EXPECT_FALSE(part.playing) << c.start << " " << c.count;
        EXPECT_EQ(part.player->end_hook, nullptr);
    }
    // A plain play loops for ever and leaves no end hook behind.
    ASSERT_TRUE(part.play_from("STAND", 2.25));
    EXPECT_NEAR(part.player->time, 0.25, 1e-9);
    part.advance(5.0);
    EXPECT_TRUE(part.playing);
    EXPECT_FALSE(part.play("JUMP", false));
    EXPECT_FALSE(part.playing);
}

TEST_F(ArticulatedPartTest, EachPhaseDrawsWhatThePartShows) {
    AddFigure("runner");
    puppet::articulated_t part("runner", 0);
    ASSERT_TRUE(part.play("STAND", false));
    part.advance(0.0);
    part.place(nullptr, {0, 0, 0.5f}, {1, 1, 1}, 0, 0, std::nanf(""), 0xFFFFFFFF);
    plain_figure_t figure;
    d3d_app->device->BeginScene();
    auto draws_in = [&](std::int32_t phase, bool skip, std::uint32_t opacity) {
        backend_->ClearRecords();
        part.draw(puppet::render_callback_param_t(phase, skip), opacity, figure);
        return backend_->draws().size();
    };
    EXPECT_EQ(draws_in(1, false, 0), 0u);
    EXPECT_FALSE(part.player->draw_enabled);
    const std::size_t one = draws_in(1, false, 255);
    EXPECT_GT(one, 0u);
    EXPECT_TRUE(part.player->draw_enabled);
    struct Case {
        bool late;
        std::int32_t phase;
        bool skip;
        std::size_t renders;
    };
    const Case cases[] = {
        {false, 1, true, 0},  {false, 2, false, 0}, {false, 3, false, 1}, {false, 5, false, 1},
        {false, 6, false, 0}, {true, 1, false, 0},  {true, 5, false, 2},  {true, 5, true, 1},
    };
    for (const Case& c : cases) {
        part.set_late_draw(c.late);
        EXPECT_EQ(draws_in(c.phase, c.skip, 255), c.renders * one)
            << c.late << " " << c.phase << " " << c.skip;
    }
    // The second render of phase 5 draws without fog.
    part.set_late_draw(false);
    d3d_app->device->SetRenderState(gpu::kRsFogEnable, 1);
    backend_->ClearRecords();
    part.draw(puppet::render_callback_param_t(5, false), 255, figure);
    for (const auto& draw : backend_->draws()) EXPECT_EQ(draw.state.render[gpu::kRsFogEnable], 0u);
    std::uint32_t fog = 0;
    d3d_app->device->GetRenderState(gpu::kRsFogEnable, &fog);
    EXPECT_EQ(fog, 1u);
    d3d_app->device->EndScene();
}

}  // namespace
}  // namespace figure_testing
