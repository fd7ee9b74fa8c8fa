// The sample figure through the program's own wiring, off-screen on the
// OpenGL back end: the program starts as it does for a player, a top process
// loads the sample field into a scene's 3D layer and makes the sample runner
// figure there from the sample figure data, and the frames show it running
// at its projected place.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>

#include "app/frame_hooks.h"
#include "app/main/tests/program_run_fixture.h"
#include "app/main/tests/test_output_files.h"
#include "core/process.h"
#include "figure/figure.h"
#include "figure/round_shadow.h"
#include "graphics/device/d3d_application.h"
#include "graphics/field/field_environment.h"
#include "graphics/sprites/scene_3d_layer.h"

namespace {

namespace puppet = vessik::puppet;

// A scene's 3D layer with the sample field, and the sample runner running in
// it at the camera's look-at point; the process advances the figure as the
// scene core would.
class RunnerProcess final : public CProcess {
public:
    RunnerProcess() : CProcess("Runner") {
        loaded = solvenk::testing::LoadSampleField(layer);
        layer.scene().working.camera_smoothing.fill(1.0f);
        // A sprite pixel is a screen pixel at one unit from the camera: the
        // scale makes the runner about five units tall.
        runner = vessik::puppet_t::make(&layer, puppet::kKindSprite, "runner", 100.0f, 0, false);
        // On the ground between the camera and the pillar it looks at.
        const auto& camera = layer.scene().working.camera;
        const gpu::Vector3 eye = GetFieldCameraEye(camera);
        runner->raw->base = {camera[0] + (eye.x - camera[0]) * 0.35f, 0.0f,
                             camera[2] + (eye.z - camera[2]) * 0.35f};
        runner->raw->event_callback = [this](vessik::puppet_t&, std::int32_t id, double) {
            events += id;
        };
        played = runner->play("RUN").played;
        // The sample articulated figure walks beside it.
        walker = vessik::puppet_t::make(&layer, puppet::kKindArticulated, "figure", 6.0f, 0, false);
        walker->raw->base = runner->raw->base + gpu::Vector3{-10.0f, 0.0f, 0.0f};
        walker_played = walker->play("walk").played;
    }
    int Update(double dt) override {
        layer.update_camera(dt);
        vessik::advance_info_t info;
        info.advancing = true;
        info.dt = dt;
        runner->raw->advance(info);
        return 0;
    }
    int Draw() override {
        layer.draw({}, {});
        return 0;
    }

    vessik::core::scene_3d_t layer;
    std::shared_ptr<vessik::puppet_t> runner;
    std::shared_ptr<vessik::puppet_t> walker;
    bool walker_played = false;
    bool loaded = false;
    bool played = false;
    int events = 0;
};

using FigureFramesTest = solvenk::testing::ProgramRunTest;

// The summed brightness of the pixels in the box [x0, x1) x [y0, y1).
std::uint64_t Brightness(const app::captured_picture_t& picture, int x0, int y0, int x1, int y1) {
    std::uint64_t sum = 0;
    for (int y = std::max(0, y0); y < std::min(picture.height, y1); ++y)
        for (int x = std::max(0, x0); x < std::min(picture.width, x1); ++x) {
            const std::uint32_t c = picture.pixels[std::size_t(y) * picture.width + x];
            sum += (c >> 16 & 255) + (c >> 8 & 255) + (c & 255);
        }
    return sum;
}

// The runner's red coat (the sample picture's #d04030) within `radius`
// pixels of (cx, cy).
std::size_t CoatPixels(const app::captured_picture_t& picture, int cx, int cy, int radius) {
    std::size_t count = 0;
    for (int y = std::max(0, cy - radius); y < std::min(picture.height, cy + radius); ++y)
        for (int x = std::max(0, cx - radius); x < std::min(picture.width, cx + radius); ++x) {
            const std::uint32_t c = picture.pixels[std::size_t(y) * picture.width + x];
            const int r = int(c >> 16 & 255), g = int(c >> 8 & 255), b = int(c & 255);
            count += r > 150 && g < 110 && b < 100 ? 1 : 0;
        }
    return count;
}

// The lowest row holding the runner's blue trousers (the sample picture's
// #3050c0) within `half_width` columns of cx, from row `top` down; -1 when
// there is none.
int LowestTrouserRow(const app::captured_picture_t& picture, int cx, int top, int half_width) {
    int lowest = -1;
    for (int y = std::max(0, top); y < picture.height; ++y)
        for (int x = std::max(0, cx - half_width); x < std::min(picture.width, cx + half_width);
             ++x) {
            const std::uint32_t c = picture.pixels[std::size_t(y) * picture.width + x];
            const int r = int(c >> 16 & 255), g = int(c >> 8 & 255), b = int(c & 255);
            if (r < 90 && g < 120 && b > 150) lowest = y;
        }
    return lowest;
}

TEST_F(FigureFramesTest, TheSampleRunnerRunsAtItsProjectedPlace) {
    RunProgram([&] {
        RunnerProcess process;
        ASSERT_TRUE(process.loaded) << LogText();
        EXPECT_TRUE(process.played);
        // A shadow about three units across (the figure's scale is 100).
        puppet::set_shadow(*process.runner->raw, 0.03f, 100.0f, {});
        ASSERT_NE(process.runner->raw->shadow, nullptr);
        app::captured_picture_t picture;
        for (int frame = 0; frame < 12; ++frame) picture = FrameAt(10.0 + frame / 20.0);
        ASSERT_FALSE(picture.pixels.empty());
        solvenk::testing::SaveTestPng(picture.pixels.data(), picture.width, picture.height,
                                      "figure_runner.png");
        // The callback event of the sample's RUN motion fired on its way.
        EXPECT_GE(process.events, 1);
        // The runner stands on its projected feet: its coat lies just above.
        const puppet::implement_t& figure = *process.runner->raw;
        EXPECT_GT(figure.draw_alpha, 0u);
        const gpu::Matrix identity = gpu::MatrixIdentity();
        const gpu::Vector3 feet = gpu::Vec3Project(figure.place_position, d3d_app->viewport,
                                                   d3d_app->projection, d3d_app->view, identity);
        const int x = static_cast<int>(feet.x), y = static_cast<int>(feet.y);
        EXPECT_GT(CoatPixels(picture, x, y - 40, 60), 50u) << x << "," << y;
        // Its trousers end at its feet: pulled up to the camera as figures
        // are, it still stands where it is placed.
        EXPECT_NEAR(LowestTrouserRow(picture, x, y - 100, 40), y, 6) << x << "," << y;
        // Nothing of it far to the side.
        EXPECT_EQ(CoatPixels(picture, x + 400, y - 40, 60), 0u);
        // The ground just in front of its feet lies in its shadow: the same
        // frame without the shadow is brighter there, and alike far away.
        puppet::set_shadow(*process.runner->raw, 0.0f, 0.0f, {});
        const app::captured_picture_t unshaded = FrameAt(10.0 + 11 / 20.0);
        solvenk::testing::SaveTestPng(unshaded.pixels.data(), unshaded.width, unshaded.height,
                                      "figure_runner_unshaded.png");
        const std::uint64_t shaded_ground = Brightness(picture, x - 30, y + 2, x + 30, y + 10);
        const std::uint64_t bare_ground = Brightness(unshaded, x - 30, y + 2, x + 30, y + 10);
        EXPECT_LT(shaded_ground * 10, bare_ground * 9) << shaded_ground << " " << bare_ground;
        EXPECT_EQ(Brightness(picture, x + 300, y + 2, x + 360, y + 10),
                  Brightness(unshaded, x + 300, y + 2, x + 360, y + 10));

        // The articulated walker shows at its own projected place: without it
        // the frame changes there and nowhere far from it.
        EXPECT_TRUE(process.walker_played);
        const gpu::Vector3 walker_feet =
            gpu::Vec3Project(process.walker->raw->place_position, d3d_app->viewport,
                             d3d_app->projection, d3d_app->view, identity);
        const int wx = static_cast<int>(walker_feet.x), wy = static_cast<int>(walker_feet.y);
        process.walker.reset();
        const app::captured_picture_t alone = FrameAt(10.0 + 11 / 20.0);
        EXPECT_GT(solvenk::testing::ChangedPixels(unshaded, alone, wx, wy, 80), 50u)
            << wx << "," << wy;
        EXPECT_EQ(solvenk::testing::ChangedPixels(unshaded, alone, wx - 400, wy, 80), 0u);
    });
}

}  // namespace
