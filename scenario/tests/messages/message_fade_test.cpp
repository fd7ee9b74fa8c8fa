// Showing, hiding and fading the message windows.
#include "scenario/messages/message_fade.h"

#include <gtest/gtest.h>

#include <cstring>
#include <utility>

#include "app/settings_values.h"
#include "graphics/device/d3d_plane.h"
#include "graphics/tests/graphics_fixture.h"
#include "scenario/messages/message_text_layer.h"
#include "scenario/messages/message_window.h"

namespace {

class MessageFadeTest : public ::testing::Test {
protected:
    void TearDown() override {
        ReleaseMessageTextLayers();
        ResetMessageWindows();
        message_fade_timer() = 0;
        message_windows_enabled() = true;
        settings_values() = {};
    }
    static void States(std::int32_t lower, std::int32_t upper) {
        message_window(0).state = lower;
        message_window(1).state = upper;
    }
};

TEST_F(MessageFadeTest, HideAndShowMoveTheWindowStates) {
    struct Case {
        const char* name;
        int current;
        std::int32_t lower, upper;
        bool enabled;
        bool show;
        std::int32_t lower_after, upper_after;
    };
    // Hiding takes a window from 2 to 1 and the other from 1 to 0, as in the first row. Showing
    // raises the current window to 2 whatever its state was, and also brings back the other one if
    // it stood at 1. With windows disabled, hiding drops both to 0, and showing lets the other
    // fall from 1 to 0 instead of returning.
    const Case cases[] = {
        {"hide the shown current", 0, 2, 1, true, false, 1, 0},
        {"hide while the current is hidden", 0, 0, 2, true, false, 0, 1},
        {"hide with windows disabled", 0, 2, 2, false, false, 0, 0},
        {"show", 1, 1, 0, true, true, 2, 2},
        {"show with windows disabled", 1, 1, 0, false, true, 0, 2},
    };
    for (const Case& c : cases) {
        current_message_window() = c.current;
        States(c.lower, c.upper);
        message_windows_enabled() = c.enabled;
        if (c.show)
            ShowMessageWindow();
        else
            HideMessageWindows(false);
        EXPECT_EQ(message_window(0).state, c.lower_after) << c.name;
        EXPECT_EQ(message_window(1).state, c.upper_after) << c.name;
        // Each case starts a full fade, which needs the default settings to leave AdvEffectEnable
        // on.
        EXPECT_EQ(message_fade_timer(), kMessageFadeSeconds) << c.name;
    }
}

TEST_F(MessageFadeTest, WithoutEffectsShowingAndHidingIsInstant) {
    settings_values().AdvEffectEnable = 0;
    ShowMessageWindow();
    EXPECT_EQ(message_fade_timer(), 0.0f);
    // Effects are on again from here, so the zero timers below come from the calls themselves: the
    // true argument of the hide and the Now form of the show.
    settings_values().AdvEffectEnable = 1;
    HideMessageWindows(true);
    EXPECT_EQ(message_fade_timer(), 0.0f);
    ShowMessageWindowNow();
    EXPECT_EQ(message_fade_timer(), 0.0f);
    EXPECT_EQ(MessagePlaneFade(0.0f, true).offset, 0.0f);
}

TEST_F(MessageFadeTest, HalfwayThroughAFadeThePlanesMoveTwoPixels) {
    // The timer holds the time left. At 0.1 of 0.2 seconds the grey is 127.5, rounded up to 128. A
    // shown window gets brighter as the timer runs down, while a hidden one starts at 255 and ends
    // at 0.
    const message_plane_fade_t half = MessagePlaneFade(0.1f, true);
    EXPECT_FLOAT_EQ(half.offset, 2.0f);
    EXPECT_EQ(half.grey, 128);
    EXPECT_EQ(MessagePlaneFade(0.0f, false).grey, 0) << "a hidden window ends invisible";
    EXPECT_EQ(MessagePlaneFade(0.2f, false).grey, 255);
    // Only the alpha is scaled, and the result is cut off rather than rounded: 0x99 is 153, and
    // 153 * 128 / 255 = 76.8 gives 76, which is 0x4C.
    EXPECT_EQ(FadedWindowColour(0x99FFFFFFu, 128), 0x4CFFFFFFu);

    // The window's planes take these values when they update.
    message_text_layer_t& layer = message_text_layer(0);
    // Each slot is paired with the number its update callback receives. The number travels as an
    // integer inside update_data, so slot and kind must match for a plane to get the right
    // movement.
    const std::pair<int, std::uintptr_t> kinds[] = {
        {kShadowPlane, 0}, {kMaskPlane, 1}, {kWordPlane, 2}, {kFramePlane, 5}};
    for (const auto& [slot, kind] : kinds) {
        layer.planes[slot] = new D3DPlane();
        layer.planes[slot]->update = MessagePlaneUpdate;
        layer.planes[slot]->update_data = reinterpret_cast<void*>(kind);
    }
    ShowMessageWindowNow();
    EXPECT_EQ(layer.planes[kMaskPlane]->pivot[0], 0.0f);
    EXPECT_EQ(layer.planes[kWordPlane]->colour, 0xFFFFFFFFu);
    message_fade_timer() = 0.1f;
    UpdateMessagePlanes();
    // A pivot moves the plane the opposite way, so -2 shifts the shadow down and right while +2
    // shifts the mask and the words up and left.
    EXPECT_FLOAT_EQ(layer.planes[kShadowPlane]->pivot[1], -2.0f) << "the shadow moves down-right";
    EXPECT_FLOAT_EQ(layer.planes[kMaskPlane]->pivot[0], 2.0f);
    EXPECT_FLOAT_EQ(layer.planes[kWordPlane]->pivot[1], 2.0f);
    // The words fade by darkening their colour channels with the alpha left at 255, whereas the
    // frame fades through its alpha.
    EXPECT_EQ(layer.planes[kWordPlane]->colour, 0xFF808080u);
    EXPECT_EQ(layer.planes[kFramePlane]->colour, 0x4CFFFFFFu);
}

TEST_F(MessageFadeTest, LayerSizeFollowsTheDeviceLimits) {
    EXPECT_EQ(MessageLayerSize(1280, 720, 545, false, false), (message_layer_size_t{1280, 350}));
    EXPECT_EQ(MessageLayerSize(1280, 720, 545, true, false), (message_layer_size_t{2048, 512}));
    // The first flag rounds the sides up to powers of two, 1280 to 2048 and 350 to 512, yet a
    // width of 1024 still goes up to 2048. The second flag makes the layer square by its longer
    // side.
    EXPECT_EQ(MessageLayerSize(1024, 720, 545, true, false), (message_layer_size_t{2048, 512}));
    EXPECT_EQ(MessageLayerSize(1280, 720, 545, true, true), (message_layer_size_t{2048, 2048}));
}

}  // namespace

TEST_F(MessageFadeTest, TheBackgroundStripFadesInAboveTheLayerAndEndsAtTheWindowsBottom) {
    const message_geometry_t geometry;  // 1280 x 720, text size 25: I = 27, T = 39
    const struct {
        int window;
        float bottom;
    } cases[] = {{0, 720}, {1, 4 * 39 + 39 / 2 - 27 / 2 + 3 * 27}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.window);
        const auto strip = MessageBackgroundStrip(c.window, geometry, 500, 0x99FFFFFFu);
        // The six points form three rows: the top one 32 pixels above the layer, the layer's top
        // at 500, and the window's bottom. The four middle points are shifted by half a pixel, but
        // the first and last are not.
        const float expected[6][2] = {
            {0, 468},          {1279.5f, 467.5f},        {-0.5f, 499.5f},
            {1279.5f, 499.5f}, {-0.5f, c.bottom - 0.5f}, {1280, c.bottom}};
        for (std::size_t i = 0; i < strip.size(); ++i) {
            EXPECT_FLOAT_EQ(strip[i].x, expected[i][0]) << i;
            EXPECT_FLOAT_EQ(strip[i].y, expected[i][1]) << i;
            EXPECT_EQ(strip[i].rhw, 1.0f);
            // The top row keeps the same red, green and blue with alpha 0, so only the opacity
            // changes between the first two rows.
            EXPECT_EQ(strip[i].colour, i < 2 ? 0x00FFFFFFu : 0x99FFFFFFu) << i;
        }
    }
}

TEST_F(MessageFadeTest, FrameAlphaFollowsTheWindowColourOnBothWindows) {
    settings_values().WndColor = static_cast<std::int32_t>(0x80336699u);
    message_text_layer(1).planes[kFramePlane] = new D3DPlane();
    ShowMessageWindowNow();
    message_fade_timer() = 0.1f;  // halfway: alpha 0x80 scaled by 128 / 255
    SetMessageFrameAlpha();
    EXPECT_EQ(message_text_layer(0).planes[kFramePlane], nullptr) << "no plane is made";
    const D3DPlane* plane = message_text_layer(1).planes[kFramePlane];
    EXPECT_EQ(plane->colour, 0x40336699u);
    // The colour alone is not enough: the plane must also be flagged as having a new colour
    // waiting.
    EXPECT_NE(plane->flags & D3DPlane::kColourPending, 0u);
}

class MessageBackgroundTest : public graphics_testing::GraphicsTest {
protected:
    void TearDown() override {
        // The layers go before the base fixture is torn down, so their planes do not outlive the
        // graphics it set up.
        ReleaseMessageTextLayers();
        GraphicsTest::TearDown();
    }
};

TEST_F(MessageBackgroundTest, OnlyTheStripKindBuildsTheFramePlaneAndItUpdatesAsAStrip) {
    FillMessageBackground(0x99FFFFFFu, 5);
    EXPECT_EQ(message_text_layer(0).planes[kFramePlane], nullptr) << "other kinds do nothing";
    FillMessageBackground(0x99FFFFFFu, 3);
    D3DPlane* plane = message_text_layer(0).planes[kFramePlane];
    ASSERT_NE(plane, nullptr);
    EXPECT_EQ(message_text_layer(1).planes[kFramePlane], nullptr) << "only the current window";
    EXPECT_EQ(plane->primitive_type, gpu::PrimitiveType::kTriangleStrip);
    ASSERT_EQ(plane->vertex_count, 6u);
    const auto strip = MessageBackgroundStrip(0, CurrentMessageGeometry(), 0, 0x99FFFFFFu);
    EXPECT_EQ(std::memcmp(plane->vertices.data(), strip.data(), plane->vertices.size()), 0);

    // Its own update rebuilds it in the window colour at the current fade.
    ShowMessageWindowNow();
    UpdateMessagePlanes();
    EXPECT_EQ(message_text_layer(0).planes[kFramePlane], plane) << "rebuilt in place";
    std::uint32_t colour = 0;
    // The plane keeps its vertices as raw bytes, so the colour is copied out from offset 16. The
    // third vertex is read because the first two are transparent at any fade.
    std::memcpy(&colour, plane->vertices.data() + 2 * sizeof(message_strip_vertex_t) + 16, 4);
    EXPECT_EQ(colour, 0x99FFFFFFu);
}
