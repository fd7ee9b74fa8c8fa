// Effects by number through the program's own wiring, off-screen on the
// OpenGL back end: the program starts as it does for a player, a top process
// loads the sample field into a scene's 3D layer, and effects started at a
// point of the field (164's hit sparks, 320's textured ring waves, 36's
// thunder ball of bolts) show where that point is projected, and nothing of
// them far away.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "app/main/tests/program_run_fixture.h"
#include "core/process.h"
#include "effect/engine/effect_dispatcher.h"
#include "graphics/device/d3d_application.h"
#include "graphics/sprites/scene_3d_layer.h"
#include "platform/gpu/math.h"

namespace {

// A scene's 3D layer with the sample field. Each update moves the camera and
// runs the effect layer the program registered, as the layer's own advance
// does; each draw draws the layer, whose phases draw the effect passes.
class EffectViewProcess final : public CProcess {
public:
    EffectViewProcess() : CProcess("EffectView") {
        loaded = solvenk::testing::LoadSampleField(layer);
        layer.scene().working.camera_smoothing.fill(1.0f);
    }
    int Update(double dt) override {
        layer.update_camera(dt);
        vessik::core::scene_effects_i* effects = vessik::core::scene_effects();
        if (effects != nullptr) {
            effects->update_effect_camera();
            effects->update_all_effects(dt);
            effects->clear_effect_camera_changed();
        }
        return 0;
    }
    int Draw() override {
        layer.draw({}, {});
        return 0;
    }

    vessik::core::scene_3d_t layer;
    bool loaded = false;
};

class EffectFramesTest : public solvenk::testing::ProgramRunTest {
protected:
    void TearDown() override {
        vessik::render::shared_view_record() = {};
        solvenk::testing::ProgramRunTest::TearDown();
    }
};

// How many pixels within `radius` of (cx, cy) are redder than in `without`
// by a clear margin: the sparks' colour (0xc86432) over the field.
std::size_t RedderPixels(const app::captured_picture_t& with,
                         const app::captured_picture_t& without, int cx, int cy, int radius) {
    std::size_t count = 0;
    for (int y = std::max(0, cy - radius); y < std::min(with.height, cy + radius); ++y)
        for (int x = std::max(0, cx - radius); x < std::min(with.width, cx + radius); ++x) {
            const std::size_t i = std::size_t(y) * with.width + x;
            const int red = int(with.pixels[i] >> 16 & 255) - int(without.pixels[i] >> 16 & 255);
            const int blue = int(with.pixels[i] & 255) - int(without.pixels[i] & 255);
            count += red > 30 && red > blue ? 1 : 0;
        }
    return count;
}

// Each effect starts three units above the point the camera looks at and
// runs a few frames; the same frame drawn again once every effect is gone
// differs from it around the point's projection and nowhere far from it.
TEST_F(EffectFramesTest, EffectsByNumberShowWhereTheirPointIsProjected) {
    struct case_t {
        const char* what;
        std::int32_t number;
        float scale;
        int frames;
        std::size_t changed_near;
    };
    RunProgram([&] {
        EffectViewProcess process;
        ASSERT_TRUE(process.loaded) << LogText();
        double at = 10.0;
        for (int frame = 0; frame < 4; ++frame) RunFrameAt(at += 1.0 / 30);
        const auto& camera = process.layer.scene().working.camera;
        const float point[3] = {camera[0], camera[1] + 3.0f, camera[2]};
        for (const case_t& c : {case_t{"hit sparks", 164, 4.0f, 4, 1000},
                                case_t{"textured ring waves", 320, 3.0f, 12, 1000},
                                case_t{"thunder ball bolts", 36, 1.0f, 6, 100}}) {
            SCOPED_TRACE(c.what);
            StartEffect(c.number, point, c.scale);
            app::captured_picture_t with;
            for (int frame = 0; frame < c.frames; ++frame) with = FrameAt(at += 1.0 / 30);
            ASSERT_FALSE(with.pixels.empty());
            const std::string name = "effect_" + std::to_string(c.number) + ".png";
            solvenk::testing::SaveTestPng(with.pixels.data(), with.width, with.height,
                                          name.c_str());
            const gpu::Vector3 on_screen =
                gpu::Vec3Project({point[0], point[1], point[2]}, d3d_app->viewport,
                                 d3d_app->projection, d3d_app->view, gpu::MatrixIdentity());
            const int x = static_cast<int>(on_screen.x), y = static_cast<int>(on_screen.y);
            vessik::core::scene_effects()->clear_all_effects();
            const app::captured_picture_t without = FrameAt(at);
            EXPECT_GT(solvenk::testing::ChangedPixels(with, without, x, y, 120), c.changed_near)
                << x << "," << y;
            EXPECT_EQ(solvenk::testing::ChangedPixels(with, without, x + 500, y, 100), 0u);
            EXPECT_EQ(solvenk::testing::ChangedPixels(with, without, x - 500, y, 100), 0u);
            // The sparks are orange (0xc86432) over the field.
            if (c.number == 164) {
                EXPECT_GT(RedderPixels(with, without, x, y, 120), 100u);
            }
        }
    });
}

}  // namespace
