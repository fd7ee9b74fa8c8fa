// Colour, picture and captured layers, the back-buffer copy and the layer
// command list, on the recording device.
#include <gtest/gtest.h>

#include <cstring>

#include "app/frame_hooks.h"
#include "app/screen_mode.h"
#include "graphics/device/d3d_texture.h"
#include "graphics/sprites/layer.h"
#include "graphics/tests/graphics_fixture.h"
#include "platform/gpu/resource.h"
#include "scenario/layers/scenario_layers.h"
#include "scenario/tests/scenario_device_fixture.h"
#include "vlib/path_table.h"

namespace {

// Builds colour, picture and captured layers and checks the size, place and texture they get. The
// builders add their result to one shared list, where FindLayer looks it up by name without regard
// to case, so a layer made early in a test can be the source of a later one. SetUp halves the
// design size and moves the content off the origin, so that a missing scale or offset shows up in
// the numbers. SetLayerCommands is checked on the layer's command list alone, without drawing.
class ScenarioLayerBuildersTest : public graphics_testing::GraphicsTest {
protected:
    void SetUp() override {
        GraphicsTest::SetUp();
        CPathTable::Init(L"");
        // Half the design size: the layout scale is 0.5.
        app::base_screen_size() = {640, 360};
        // 640 x 360 with its corner at (10, 20), which puts the centre at (330, 200).
        app::content_rect() = {10, 20, 650, 380};
    }
    void TearDown() override {
        // The layer list and both screen values are shared between tests, so they are put back
        // before the base fixture takes down its own part.
        RemoveLayers(nullptr);
        app::base_screen_size() = {1280, 720};
        app::content_rect() = {};
        GraphicsTest::TearDown();
    }
    // Fills the back buffer with `argb`.
    static void FillBackBuffer(std::uint32_t argb) {
        gpu::Ref<gpu::Surface> back;
        ASSERT_EQ(d3d_app->device->GetBackBuffer(0, 0, 0, back.Put()), gpu::kOk);
        ASSERT_EQ(d3d_app->device->ColorFill(back.Get(), nullptr, argb), gpu::kOk);
    }
    // The untransformed u of vertex 1 (the right edge).
    static float RightU(const CLayer& layer) {
        float u = 0;
        // A vertex starts with 16 bytes of position and 4 of colour, so u lies at byte 20.
        std::memcpy(&u, layer.vertices.data() + layer.vertex_size + 20, 4);
        return u;
    }
};

TEST_F(ScenarioLayerBuildersTest, ColourLayerIsScaledAtTheContentCorner) {
    ASSERT_EQ(CreateColourLayer("fill", 0x80FF0000, 5, 200, 100), gpu::kOk);
    const scenario_layer_t& entry = scenario_layers().back();
    EXPECT_EQ(entry.kind, 0);
    EXPECT_EQ(entry.priority, 5);
    ASSERT_NE(entry.layer, nullptr);
    EXPECT_TRUE(entry.layer->colour_fill);
    EXPECT_EQ(entry.layer->width, 100);
    EXPECT_EQ(entry.layer->height, 50);
    EXPECT_EQ(entry.layer->position[0], 10);
    EXPECT_EQ(entry.layer->position[1], 20);
    EXPECT_EQ(entry.layer->name, "fill");
}

TEST_F(ScenarioLayerBuildersTest, PicturesTileCopyAndAreFoundWithoutCase) {
    AddFile(CPathTable::Get(path_category::kPicture, "pic"),
            Png(std::vector<std::uint32_t>(8, 0xFF808080), 4, 2));
    // The 4 x 2 picture is scaled to 2 x 1 and then repeated twice across, which gives 4 x 1.
    ASSERT_EQ(LoadPictureLayer(0, nullptr, "pic", 3, /*repeat_x=*/2, /*repeat_y=*/1, false),
              gpu::kOk);
    CLayer* bg = FindLayer("bg");
    ASSERT_NE(bg, nullptr) << "a null name is BG, found as bg";
    EXPECT_EQ(bg->width, 4) << "twice the scaled picture's width";
    EXPECT_EQ(bg->height, 1);
    EXPECT_FLOAT_EQ(RightU(*bg), 2.0f) << "the picture shows twice";
    // The offset from the corner is half of one scaled picture, 2 / 2 = 1, not half of the
    // repeated width 4. Downwards it is 1 / 2 = 0.5.
    EXPECT_EQ(bg->position[0], 10 + 1);
    EXPECT_EQ(bg->home_position[1], 20 + 0.5f);

    // A # takes the picture from an existing layer instead of a file. The copy shares the texture
    // and keeps the source's repeat of 2, although 1 is passed.
    ASSERT_EQ(LoadPictureLayer(0, "copy", "#BG", 4, 1, 1, false), gpu::kOk);
    CLayer* copy = FindLayer("COPY");
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->texture, bg->texture);
    EXPECT_EQ(copy->repeat_x, 2);
    ASSERT_EQ(LoadPictureLayer(0, "bg", "#bg", 3, 1, 1, false), gpu::kOk)
        << "a layer is copied over itself";
    EXPECT_EQ(LoadPictureLayer(0, "x", "#missing", 0, 1, 1, false), gpu::kErrFail);
    EXPECT_EQ(FindLayer("x"), nullptr);

    ASSERT_EQ(LoadPictureLayer(1, "stand", "pic", 0, 1, 1, /*private_copy=*/true), gpu::kOk);
    CLayer* stand = FindLayer("stand");
    ASSERT_NE(stand, nullptr);
    EXPECT_EQ(stand->width, 4) << "stand figures are not scaled";
    ASSERT_NE(stand->private_copy_source, nullptr);
    EXPECT_NE(stand->texture, stand->private_copy_source);
    EXPECT_EQ(stand->texture->name, stand->private_copy_source->name + "(Tmp)");
    EXPECT_TRUE(gpu::Failed(LoadPictureLayer(0, "none", "absent", 0, 1, 1, false)));
}

TEST_F(ScenarioLayerBuildersTest, CaptureCopiesTheScreenCentredOnTheContent) {
    FillBackBuffer(0xFF336699);
    ASSERT_EQ(CaptureLayer(nullptr, nullptr, 7, 0.5), gpu::kOk);
    CLayer* bg = FindLayer("BG");
    ASSERT_NE(bg, nullptr);
    EXPECT_EQ(bg->width, 32) << "half the 64 x 32 back buffer";
    EXPECT_EQ(bg->height, 16);
    // The layer is placed by its middle: pivot 16 is half of its width 32, and it sits on the
    // content's centre, 10 + 640 / 2 = 330 and 20 + 360 / 2 = 200.
    EXPECT_EQ(bg->position[0], 330);
    EXPECT_EQ(bg->position[1], 200);
    EXPECT_EQ(bg->pivot[0], 16);
    EXPECT_EQ(bg->draw_mode, 1);
    EXPECT_EQ(LayerTexturePixel(*bg, 31, 15) & 0xFFFFFF, 0x336699u);

    ASSERT_EQ(CaptureLayer("again", "bg", 0, 1.0), gpu::kOk) << "a layer as the source";
    EXPECT_EQ(FindLayer("again")->width, 32);
    // A missing source gives kFalse here, where LoadPictureLayer gives kErrFail.
    EXPECT_EQ(CaptureLayer("lost", "missing", 0, 1.0), gpu::kFalse);
    EXPECT_EQ(FindLayer("lost"), nullptr);

    FillBackBuffer(0xFF102030);
    ASSERT_EQ(CopyBackBufferToLayer(bg), gpu::kOk);
    EXPECT_EQ(LayerTexturePixel(*bg, 0, 0) & 0xFFFFFF, 0x102030u);
}

TEST_F(ScenarioLayerBuildersTest, CommandListsReplacePrependAndAppend) {
    ASSERT_EQ(CreateColourLayer("fill", 0xFF000000, 0, 8, 8), gpu::kOk);
    CLayer* layer = FindLayer("fill");
    const auto make = [](std::int32_t kind) {
        layer_command_t command;
        command.kind = kind;
        return command;
    };
    const auto kinds = [&] {
        std::vector<std::int32_t> out;
        for (const layer_command_t& command : layer->commands) out.push_back(command.kind);
        return out;
    };
    struct step_t {
        std::int32_t mode;
        std::vector<std::int32_t> added;
        std::vector<std::int32_t> after;
        bool moving;
    };
    // The steps build on each other. Mode 0 replaces, 1 puts in front and 2 adds behind: {1, 4}
    // becomes {2, 1, 4}, then {2, 1, 4, 5}, until mode 0 leaves {6}. An empty list with mode 0
    // clears the layer.
    const step_t steps[] = {
        {0, {1, 4}, {1, 4}, false}, {1, {2}, {2, 1, 4}, true}, {2, {5}, {2, 1, 4, 5}, true},
        {0, {6}, {6}, false},       {2, {3}, {6, 3}, true},    {0, {}, {}, false},
    };
    for (const step_t& step : steps) {
        std::vector<layer_command_t> commands;
        for (std::int32_t kind : step.added) commands.push_back(make(kind));
        // The call empties the vector it is given, so a new one is filled for each step.
        SetLayerCommands(layer, commands, step.mode);
        EXPECT_TRUE(commands.empty());
        EXPECT_EQ(kinds(), step.after) << "mode " << step.mode;
        EXPECT_EQ(layer->moving, step.moving) << "mode " << step.mode;
    }
}

}  // namespace
