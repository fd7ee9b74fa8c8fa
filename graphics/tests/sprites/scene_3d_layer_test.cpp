/*
 * Exercises the 3D scene layer on the fixture's device: how its camera eases and shakes, how a
 * loaded projection is widened, and in which order a draw runs its passes, layers, callbacks and
 * render nodes. The fixture registers a stub shell and itself as the receiver of effect passes
 * before the test body runs. Effect passes and the two callbacks given to a draw append to one
 * shared log, so a test checks their order by comparing a list of strings. The scene state is
 * reset before and after the test body, because it is global.
 */
#include "graphics/sprites/scene_3d_layer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/pre_shared.h"
#include "core/shell.h"
#include "graphics/tests/graphics_fixture.h"

namespace {

using namespace vessik;
using core::scene_3d_t;

class area_shell_t final : public core::shell_i {
public:
    bool main_window_active() const override { return true; }
    bool pause_when_inactive() const override { return false; }
    std::uint32_t presentation_interval() const override { return 0; }
    int point_filter_setting() const override { return 0; }
    core::game_area_t game_area() const override { return area; }
    void post_command(int) override {}
    void set_cursor_state(int) override {}
    core::pointer_position_t system_pointer() const override { return {}; }
    // Open to the tests, which set the screen size here before they load a field.
    core::game_area_t area;
};

// The effect layer's passes, logged.
class Scene3DTest : public graphics_testing::GraphicsTest, public core::scene_effects_i {
protected:
    void SetUp() override {
        // The base class comes first on the way in and last on the way out, so the scene is set up
        // and reset while the base fixture is in place.
        GraphicsTest::SetUp();
        core::reset_scene_3d_for_testing();
        core::set_shell(&shell);
        core::set_scene_effects(this);
    }
    void draw_effect_pass(int pass, int group) override {
        log.push_back("pass" + std::to_string(pass));
        // The draws in these tests run their passes with group -1; another group fails the test at
        // the pass that used it.
        EXPECT_EQ(group, -1);
    }
    void update_effect_camera() override {}
    void clear_all_effects() override {}
    void update_all_effects(double) override {}
    void clear_effect_camera_changed() override {}

    void TearDown() override {
        core::reset_scene_3d_for_testing();
        core::set_shell(nullptr);
        GraphicsTest::TearDown();
    }
    // The log is not cleared here, so a second draw in the same test appends to the entries of the
    // first.
    void draw(scene_3d_t& layer) {
        layer.draw([this](core::has_3d_t::LAYER l) { log.push_back("layer" + std::to_string(l)); },
                   [this] { log.push_back("prepare"); });
    }

    area_shell_t shell;
    std::vector<std::string> log;
};

TEST_F(Scene3DTest, EasingCoversAnEleventhPerFrameAtFactorTenAndJumpsAtOne) {
    float value = 0.0f;
    // At factor 10 a sixtieth of a second covers 1 / (10 + 1) of the distance: from 0 toward 11
    // that is 1.
    core::ease_value(value, 11.0f, 10.0f, 1.0 / 60);
    EXPECT_FLOAT_EQ(value, 1.0f);
    core::ease_value(value, 11.0f, 10.0f, 0.0);
    EXPECT_FLOAT_EQ(value, 1.0f) << "no time, no movement";
    // Factor 1 jumps to the target even when no time has passed, unlike factor 10 just above.
    core::ease_value(value, 11.0f, 1.0f, 0.0);
    EXPECT_FLOAT_EQ(value, 11.0f);

    scene_3d_t layer;
    // The first triple is the target, its last number the distance; the second holds one easing
    // factor for each of them.
    layer.move_camera_to({0.5f, 0.25f, 30.0f}, {1.0f, 1.0f, 1.0f});
    layer.update_camera(0.0);
    EXPECT_FALSE(layer.scene().camera_ease) << "factor 1 reaches its target in one frame";
    EXPECT_EQ(layer.scene().camera->distance, 30.0f);
}

TEST_F(Scene3DTest, SettersChangeOnlyTheirOwnTargetAndEaseTheWorkingValues) {
    scene_3d_t layer;
    // The six numbers are the look-at point, two angles and the distance, here 5. The test keeps
    // its own reference, so the record is shared with the layer.
    auto shared = std::make_shared<graphic::raw_camera_t>(graphic::raw_camera_t{0, 0, 0, 0, 0, 5});
    layer.set_camera_target(shared, {1, 1, 1, 1, 1, 1});
    // Starts an easing of the eye, which the second set_camera_target() must cancel.
    layer.move_camera_to({0.1f, 0.2f, 9.0f}, {10, 10, 10});
    layer.set_camera_target(shared, {1, 1, 1, 1, 1, 1});
    EXPECT_FALSE(layer.scene().camera_ease) << "a new target ends the eye easing";
    layer.set_look_at({4, 5, 6}, 10.0f);
    EXPECT_EQ(shared->x, 0.0f) << "the shared record is copied before it changes";
    EXPECT_EQ(layer.scene().camera->x, 4.0f);
    layer.update_camera(1.0 / 60);
    // The look-at point now has factor 10, so x goes 1/11 of the way from 0 to 4. The distance
    // still has factor 1 from set_camera_target() and is at 5 after one frame.
    EXPECT_FLOAT_EQ(layer.scene().working.camera[0], 4.0f / 11);
    EXPECT_FLOAT_EQ(layer.scene().working.camera[5], 5.0f);
}

TEST_F(Scene3DTest, NarrowScreensWidenTheFieldOfView) {
    struct row_t {
        int width, height;
        float expected;
    };
    // 1280 / 960 is 4/3, narrower than 16/9, and 0.6 * (16/9) / (4/3) = 0.8. 2520 / 1080 is about
    // 2.33, wide enough to keep the loaded 0.6.
    for (const row_t row : {row_t{1280, 960, 0.8f}, row_t{2520, 1080, 0.6f}}) {
        shell.area = {0, 0, row.width, row.height, row.width, row.height};
        scene_3d_t layer;
        EXPECT_TRUE(layer.load_field([](core::scene_record_t& scene, core::scene_field_t&, auto&) {
            scene.loaded.projection = {0.6f, 1.0f, 1.0f, 100.0f};
            return true;
        }));
        EXPECT_NEAR(layer.scene().working.projection[0], row.expected, 1e-6) << row.width;
        // The target record is widened too; otherwise the working value would ease back to the
        // narrow one.
        EXPECT_NEAR(layer.scene().projection->fov, row.expected, 1e-6);
    }
}

TEST_F(Scene3DTest, ShakesFadeLinearlyAndEnd) {
    scene_3d_t layer;
    layer.add_shake(2.0f, 1.0);
    layer.add_shake(1.0f, 1.0);
    layer.update_camera(0.5);
    // Halfway through, the shakes stand at 2 * 0.5 = 1 and 1 * 0.5 = 0.5. The result is the larger
    // one, not the sum of 1.5 and not the shake added last.
    EXPECT_FLOAT_EQ(layer.scene().shake_amount, 1.0f);
    layer.update_camera(0.5);
    EXPECT_TRUE(layer.scene().shake.empty());
    EXPECT_EQ(layer.scene().shake_amount, 0.0f);
}

TEST_F(Scene3DTest, TheCameraShakeLeavesTheGlobalRandomSequenceAlone) {
    scene_3d_t layer;
    core::global_random_state() = {};
    layer.scene().working.camera = {1.0f, 2.0f, 3.0f, 0.5f, 0.25f, 10.0f};
    // Set directly, without add_shake() or update_camera(), so that the two draws differ in the
    // shake alone.
    layer.scene().shake_amount = 1.0f;
    draw(layer);
    EXPECT_EQ(core::global_random_state(), core::xorshift128_t{});
    // A copy, because the second draw sets the device's view again.
    const gpu::Matrix shaken = d3d_app->device->state().view;
    layer.scene().shake_amount = 0.0f;
    draw(layer);
    const gpu::Matrix still = d3d_app->device->state().view;
    EXPECT_NE(std::memcmp(&shaken, &still, sizeof(shaken)), 0);
    // The look-at point shakes; the eye (the inverse view's translation)
    // stays where it is.
    gpu::Matrix shaken_world, still_world;
    ASSERT_TRUE(gpu::MatrixInverse(&shaken_world, nullptr, shaken));
    ASSERT_TRUE(gpu::MatrixInverse(&still_world, nullptr, still));
    // Matrices act on row vectors, so row 3 of the inverse view holds the eye's x, y and z.
    for (int column = 0; column < 3; ++column) {
        EXPECT_NEAR(shaken_world.m[3][column], still_world.m[3][column], 1e-3) << column;
    }
}

TEST_F(Scene3DTest, LightSlotsRejectSlotsOutsideZeroToSeven) {
    scene_3d_t layer;
    EXPECT_EQ(layer.free_light_slot(), 0);
    for (auto& enabled : layer.scene().working.light_enabled) enabled = 1;
    EXPECT_EQ(layer.free_light_slot(), -1);
    gpu::Light light;
    light.range = 5.0f;
    EXPECT_FALSE(layer.set_light(8, light));
    EXPECT_FALSE(layer.set_light(-1, light));
    // Slot 7 is already enabled, and setting it still succeeds: the call checks the slot's range,
    // not whether the slot is free.
    EXPECT_TRUE(layer.set_light(7, light));
    EXPECT_EQ(layer.scene().working.lights[7].range, 5.0f);
}

TEST_F(Scene3DTest, AFieldlessDrawRunsTheEffectPassesAndLayersInOrder) {
    scene_3d_t layer;
    bool ran_first = false;
    std::vector<int> rendered;
    layer.add_rendered([&] { rendered.push_back(1); });
    layer.add_rendered([&] { rendered.push_back(2); });
    draw(layer);
    EXPECT_EQ(log, (std::vector<std::string>{"prepare", "pass0", "layer0", "pass6", "pass2",
                                             "pass5", "layer1", "pass8"}));
    // Callbacks run in the reverse of the order they were added, and inside the draw, not when
    // they are added.
    EXPECT_EQ(rendered, (std::vector<int>{2, 1}));
    layer.add_rendered([&] { ran_first = true; });
    EXPECT_FALSE(ran_first);
    draw(layer);
    EXPECT_TRUE(ran_first);
}

// Keeps the layer number of each call in order, so a skipped, repeated or misplaced layer shows in
// the list.
class counting_node_t : public render::node_t {
public:
    void render(const render::layer_record_t& layer) override { layers.push_back(layer.layer); }
    std::vector<int> layers;
};

TEST_F(Scene3DTest, RenderNodesSeeEveryLayerOfAFieldlessDraw) {
    scene_3d_t layer;
    auto node = layer.nodes().add(std::make_shared<counting_node_t>());
    draw(layer);
    // Nodes get eight layers, each once and in rising order, while the layer callback of the same
    // draw is called for 0 and 1 alone.
    EXPECT_EQ(node->layers, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
}

TEST_F(Scene3DTest, AShadowBatchDrawsOncePerFrameCounter) {
    core::ROUND_SHADOW::shadow_t shadow;
    // Rendering empties the batch, so it has to be filled again before each call; three vertices
    // and three indices make one triangle.
    auto fill = [&] {
        shadow.vertices.assign(3, {});
        shadow.indices = {0, 1, 2};
    };
    ASSERT_EQ(d3d_app->device->BeginScene(), gpu::kOk);
    render::layer_record_t record;
    record.frame = 4;
    fill();
    shadow.render(record);
    EXPECT_EQ(backend_->draws().size(), 1u);
    fill();
    shadow.render(record);
    // The frame counter is still 4, so nothing more is drawn. The batch is emptied all the same,
    // and the skipped call counts in shadow.calls.
    EXPECT_EQ(backend_->draws().size(), 1u);
    EXPECT_TRUE(shadow.vertices.empty());
    EXPECT_EQ(shadow.calls, 2u);
    record.frame = 5;
    fill();
    shadow.render(record);
    EXPECT_EQ(backend_->draws().size(), 2u);
    EXPECT_EQ(backend_->draws()[1].state.fvf, gpu::kFvfXyz | gpu::kFvfDiffuse | gpu::kFvfTex1);
    d3d_app->device->EndScene();
}

TEST_F(Scene3DTest, TheFieldPhaseHookDrawsTheBaseLayersInTheBasePhase) {
    scene_3d_t layer;
    core::scene_field_t* field = nullptr;
    layer.load_field([&](core::scene_record_t&, core::scene_field_t& map, auto&) {
        // Stays null if the layer never runs the callback, which the last check of the test would
        // catch.
        field = &map;
        return true;
    });
    // The field renderer runs every phase of the main pass, then the overlay.
    draw(layer);
    EXPECT_EQ(log, (std::vector<std::string>{"prepare", "pass0", "layer0", "pass6", "pass2",
                                             "pass5", "layer1", "pass8"}));
    ASSERT_NE(field, nullptr);
}

TEST_F(Scene3DTest, DebugLinesShowTheWorkingCameraAndProjection) {
    scene_3d_t layer;
    layer.scene().working.camera = {1, 2, 3, 0, 0, 10};
    layer.scene().working.projection = {0, 1.5f, 1, 100};
    // The eye follows from the look-at point and the distance: with both angles 0 it lies 10 back
    // along z, at (1, 2, 3 - 10).
    EXPECT_EQ(std::string(layer.impl().line(0)), "At(1,2,3)  Axis:0 Angle:0 Dis:10  Orth(1,2,-7)");
    EXPECT_EQ(std::string(layer.impl().line(1)), "Fov:0 Aspect:1.5 Near:1 Far:100");
    // Null marks the end of the lines; there are two.
    EXPECT_EQ(layer.impl().line(2), nullptr);
}

}  // namespace
