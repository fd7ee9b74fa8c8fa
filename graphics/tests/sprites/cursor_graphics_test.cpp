// The picture cursor through the graphics layer: the sheet read from the
// pictures folder, the software cursor drawn by the frame on the OpenGL back
// end off-screen, and the hardware cursor handed to the device and the
// window layer.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/dialog_box_mode.h"
#include "app/frame_hooks.h"
#include "app/mouse_cursor.h"
#include "app/settings_values.h"
#include "core/product.h"
#include "graphics/device/d3d_application.h"
#include "graphics/sprites/cursor_graphics.h"
#include "graphics/tests/graphics_fixture.h"
#include "platform/gpu/backend.h"
#include "platform/gpu/image.h"
#include "platform/gpu/recording_backend.h"
#include "platform/win/folders.h"
#include "platform/win/hresult.h"
#include "platform/win/window_display.h"
#include "tests/support/temp_home.h"
#include "vlib/pack.h"
#include "vlib/path_table.h"

namespace {

// Colours are written as ARGB with the alpha in the top byte, so both fills are fully opaque.
constexpr std::uint32_t kRed = 0xFFFF0000u;
constexpr std::uint32_t kGreen = 0xFF00FF00u;
constexpr int kCell = 8;

// The shell's view of the device: the frame's blending states and the
// device's cursor, over the device layer's device.
class device_view_t final : public app::frame_device_i {
public:
    win::Hresult TestCooperativeLevel() override { return win::kSOk; }
    // The device is looked up through d3d_app at the time of the call, so the view can be built
    // with the fixture, before a test has started its device.
    win::Hresult BeginScene() override { return d3d_app->device->BeginScene(); }
    win::Hresult EndScene() override { return d3d_app->device->EndScene(); }
    win::Hresult Present() override { return win::kSOk; }
    win::Hresult Reset() override { return win::kSOk; }
    void Clear(std::uint32_t colour) override {
        d3d_app->device->Clear(0, nullptr, gpu::kClearTarget, colour, 1.0f, 0);
    }
    void SetOverlayStates() override {}
    // Source alpha over inverse source alpha: a pixel of alpha 255 replaces what is below it and
    // one of alpha 0 leaves it as it was, which the software cursor test reads back.
    void SetAlphaBlend() override {
        d3d_app->device->SetRenderState(gpu::kRsAlphaBlendEnable, 1);
        d3d_app->device->SetRenderState(gpu::kRsSrcBlend, gpu::kBlendSrcAlpha);
        d3d_app->device->SetRenderState(gpu::kRsDestBlend, gpu::kBlendInvSrcAlpha);
    }
    win::Hresult SetDialogBoxMode(bool) override { return win::kSOk; }
    bool RendersFullScreen() override { return false; }
    bool CanRenderWindowed() override { return true; }
    void SetPresentation(bool, int, int) override {}
    bool Windowed() override { return true; }
    bool ShaderVersions(std::uint32_t&, std::uint32_t&) override { return false; }
    // The answer comes from the caps the device layer holds, so a test picks the hardware path by
    // the caps it gives its back end.
    bool SupportsColourCursor() override {
        return (d3d_app->caps.cursor_caps & gpu::kCursorCapsColor) != 0;
    }
    void ShowCursor(bool show) override { d3d_app->device->ShowCursor(show ? 1 : 0); }
    void SetCursorPosition(int, int) override {}
    bool CaptureRenderTarget(const app::content_rect_t&, app::captured_picture_t&) override {
        return false;
    }
    int RefreshRate() override { return 60; }
    const char* DisplayFormatName() override { return "A8R8G8B8"; }
    const char* DepthFormatName() override { return "D24S8"; }
    bool DrawOverlayText(int, int, int, const char*, std::uint32_t) override { return false; }
};

class CursorGraphicsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The program folder points at the temporary home, where WriteSheet() puts bmp/cursor.png.
        win::OverrideProgramFolder(solvenk::testing::TempHome());
        reset_packs_for_testing();
        reset_path_tables_for_testing();
        CPathTable::Init(product::kKeyPathW);
        WriteSheet();
        app::CursorEntry entry;
        entry.picture_name = "cursor";
        entry.cell_width = entry.cell_height = kCell;
        // The first index is the cursor state, the second the axis: state 1 has its hot spot at x
        // = 2, y = 3. Both drawing tests use state 1, so the offset shows in their results.
        entry.hot_spot[1][0] = 2;
        entry.hot_spot[1][1] = 3;
        app::cursor_table() = {entry};
        // The pointer is the test's, not the desktop's.
        win::SetDisplayForTesting({1920, 1080}, {});
        win::SetCursorPos(12, 6);
    }
    // The cursor is released first, while the cursor graphics and the frame device are still
    // registered. The device goes next, and the back end factory and the folder override follow
    // it.
    void TearDown() override {
        app::ReleaseCursor();
        vessik::graphic::unregister_cursor_graphics();
        app::set_frame_device(nullptr);
        app::reset_mouse_cursor_for_testing();
        reset_settings_values_for_testing();
        reset_d3d_application_for_testing();
        gpu::SetBackendFactory({});
        win::reset_window_display_for_testing();
        reset_path_tables_for_testing();
        win::OverrideProgramFolder({});
    }

    // Two cells side by side: state 0 green, state 1 red with its bottom-left
    // pixel transparent.
    static void WriteSheet() {
        // The sheet is 16 x 8 pixels, so one row is 2 * kCell entries long and state 1 starts at
        // column kCell.
        std::vector<std::uint32_t> pixels(2 * kCell * kCell, kGreen);
        for (int y = 0; y < kCell; ++y)
            for (int x = kCell; x < 2 * kCell; ++x) pixels[y * 2 * kCell + x] = kRed;
        // Index 7 * 16 + 8 = 120: last row, first column of the right-hand cell. With the cell
        // drawn at (10, 3) this pixel lands on (10, 10).
        pixels[(kCell - 1) * 2 * kCell + kCell] = 0;
        std::vector<std::uint8_t> png;
        // A failure here returns from this helper and not from SetUp(), which runs on to its end;
        // gtest then skips the test body and still calls TearDown().
        ASSERT_EQ(gpu::EncodeImage(gpu::ImageFileFormat::kPng, pixels.data(), 2 * kCell, kCell,
                                   /*alpha=*/true, &png),
                  gpu::kOk);
        const std::filesystem::path folder = solvenk::testing::TempHome() / "bmp";
        std::filesystem::create_directories(folder);
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before a test asks for the sheet.
        std::ofstream(folder / "cursor.png", std::ios::binary)
            .write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
    }

    // Called by each test once its device is up. The shell keeps using view_ until TearDown() sets
    // the frame device back to null.
    void StartShell() {
        vessik::graphic::register_cursor_graphics();
        app::set_frame_device(&view_);
    }

    // The value read back carries no alpha: a pixel drawn as kRed compares equal to 0xFF0000.
    static std::uint32_t Pixel(int x, int y) { return graphics_testing::BackBufferPixel(x, y); }

    device_view_t view_;
};

TEST_F(CursorGraphicsTest, SoftwareCursorPixelsSitAtThePointerLessTheHotSpot) {
    std::string why;
    if (!graphics_testing::StartOpenGlDevice(32, 16, &why)) GTEST_SKIP() << why;
    StartShell();
    // Turns the hardware cursor off, so the picture has to come from DrawSoftwareCursor() inside
    // the frame.
    settings_values().HWCursor = 0;
    app::SetCursorState(1);
    ASSERT_TRUE(app::UpdateCursor(0.0));

    view_.BeginScene();
    // A black background tells pixels the cursor left alone, which read 0, from the red ones.
    view_.Clear(0xFF000000u);
    app::DrawSoftwareCursor();
    view_.EndScene();
    // The cell's top left at (12 - 2, 6 - 3), its bottom right at (17, 10).
    EXPECT_EQ(Pixel(10, 3), 0xFF0000u);
    EXPECT_EQ(Pixel(17, 10), 0xFF0000u);
    // One pixel beyond the left, top, right and bottom edges in turn. A quad shifted or stretched
    // by a single pixel would colour one of them.
    EXPECT_EQ(Pixel(9, 3), 0u);
    EXPECT_EQ(Pixel(10, 2), 0u);
    EXPECT_EQ(Pixel(18, 10), 0u);
    EXPECT_EQ(Pixel(17, 11), 0u);
    // The transparent pixel lets the black show through.
    EXPECT_EQ(Pixel(10, 10), 0u);
}

TEST_F(CursorGraphicsTest, ADeviceWithColourCursorsGetsTheCellAsItsCursor) {
    // The factory hands out this same object each time it is asked, and the shared pointer in the
    // lambda keeps it alive until TearDown() replaces the factory.
    auto backend = std::make_shared<gpu::RecordingBackend>();
    // Set before the device layer starts, because the view later reads the caps from d3d_app and
    // not from the back end.
    backend->mutable_adapter().caps.cursor_caps = gpu::kCursorCapsColor;
    gpu::SetBackendFactory([backend](std::string*) { return backend; });
    ASSERT_TRUE(LoadDirect3D9Ex(false));
    d3d_present_parameters = {};
    d3d_present_parameters.back_buffer_width = 32;
    d3d_present_parameters.back_buffer_height = 16;
    ASSERT_EQ(D3DApp::SetDevice(&d3d_present_parameters, gpu::kDevTypeHal), gpu::kOk);
    StartShell();

    app::ShowHardwareCursor(true, false);
    app::SetCursorState(1);
    ASSERT_TRUE(app::UpdateCursor(0.0));
    // The picture went to the device, so no plane for drawing it in the frame was made.
    EXPECT_FALSE(app::cursor_graphics().software_plane_exists());
    const gpu::Device::CursorState& cursor = d3d_app->device->cursor();
    EXPECT_EQ(cursor.width, std::uint32_t(kCell));
    EXPECT_EQ(cursor.hot_x, 2u);
    EXPECT_EQ(cursor.hot_y, 3u);
    // 64 pixels, one cell and not the 128 of the whole sheet; the red first pixel below shows that
    // it is the cell of state 1.
    ASSERT_EQ(cursor.argb.size(), std::size_t(kCell * kCell));
    EXPECT_EQ(cursor.argb[0], kRed);
    // Entry 7 * 8 = 56 is the cell's bottom-left pixel. Its zero alpha must survive the way from
    // the PNG to the device.
    EXPECT_EQ(cursor.argb[(kCell - 1) * kCell] >> 24, 0u);
    EXPECT_TRUE(cursor.shown);
    EXPECT_TRUE(win::ColourCursorShown());

    // Released, the device's cursor does not go on showing the old picture.
    app::ReleaseCursor();
    EXPECT_FALSE(d3d_app->device->cursor().shown);
}

TEST_F(CursorGraphicsTest, ASheetThatCannotBeReadFallsBackToTheFirstImage) {
    std::string why;
    if (!graphics_testing::StartOpenGlDevice(32, 16, &why)) GTEST_SKIP() << why;
    StartShell();
    // Entry 1 starts as a copy of the working entry 0 and differs from it in the picture name
    // alone, so the missing file is what makes the update fail.
    app::cursor_table().push_back(app::cursor_table()[0]);
    app::cursor_table()[1].picture_name = "missing";
    app::cursor_image() = 1;
    app::SetCursorState(1);
    // The failing update moves the image index back to 0 but loads nothing itself; the next update
    // reads cursor.png and succeeds.
    EXPECT_FALSE(app::UpdateCursor(0.0));
    EXPECT_EQ(app::cursor_image(), 0);
    EXPECT_FALSE(app::cursor_graphics().sheet_loaded());
    EXPECT_TRUE(app::UpdateCursor(0.0));
}

}  // namespace
