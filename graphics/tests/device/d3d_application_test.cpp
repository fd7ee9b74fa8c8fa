/*
 * Checks the life of the device: its creation and report, resets with the callbacks and resources
 * around them, and its release. The fixture creates the application on a recording device with a
 * 64x32 back buffer, and tests then change the adapter, the settings or the device state and run
 * the step again. A reset takes default pool resources away and brings them back, while callbacks
 * run before and after it. The last tests cover camera matrices, full-screen fills, format names
 * and the composing of present parameters.
 */
#include "graphics/device/d3d_application.h"

#include <gtest/gtest.h>

#include <cstring>
#include <numbers>

#include "app/settings_values.h"
#include "graphics/device/d3d_effect.h"
#include "graphics/device/d3d_surface.h"
#include "graphics/device/d3d_texture.h"
#include "graphics/tests/graphics_fixture.h"
#include "platform/gpu/format.h"

namespace {

using graphics_testing::GraphicsTest;

struct Call {
    int phase, success;
    void* data;
};
// The callbacks are plain functions, so they share this list with the tests. SetUp clears it, or
// calls from an earlier test would be counted.
std::vector<Call> calls;
void Record(int phase, int success, void* data) {
    calls.push_back({phase, success, data});
}
// A second function lets a test register two callbacks that differ in address as well as in data.
void RecordToo(int phase, int success, void* data) {
    calls.push_back({phase, success, data});
}

class D3DApplicationTest : public GraphicsTest {
protected:
    void SetUp() override {
        GraphicsTest::SetUp();
        calls.clear();
    }
};

std::vector<std::uint32_t> Pixels(D3DTexture* t) {
    // Reads the top level straight from the recorded surface. The conversion takes the format and
    // pitch, so the result is ARGB without row padding.
    gpu::Surface* s = static_cast<gpu::Texture*>(t->texture.Get())->level(0);
    return gpu::ReadArgb(s->desc().format, s->pixels().data(), s->pitch(), s->desc().width,
                         s->desc().height);
}

TEST_F(D3DApplicationTest, SetDeviceReportsTheAdapter) {
    EXPECT_TRUE(Logged("Display Driver Name: Recording device (no GPU)"));
    EXPECT_TRUE(Logged("Driver Version: 1.02.03.0004"));
    EXPECT_TRUE(Logged("Device Type: HAL"));
    EXPECT_TRUE(Logged("Behavior: Hardware vp"));
    EXPECT_TRUE(Logged("Vertex Shader: 3.0"));
    EXPECT_TRUE(Logged("Desktop: 1280x720x32(60Hz)"));
    EXPECT_TRUE(Logged("Back Buffer:  64x32(X8R8G8B8)"));
    // The viewport follows the back buffer, 64 wide, and not the 1280 of the desktop.
    EXPECT_EQ(d3d_app->viewport.width, 64u);
}

TEST_F(D3DApplicationTest, DisplayInfoReportsTextureMemoryAndTheMissingDisplayLibrary) {
    D3D_DispInfo();
    // The amount of memory varies, so only the start of the line is compared.
    bool texture_memory = false;
    for (const std::string& line : LogLines())
        texture_memory |= line.rfind("AvailableTextureMem     : ", 0) == 0;
    EXPECT_TRUE(texture_memory);
    // The display library is not among the system modules: its load failure
    // is the report, as a result of facility Win32.
    bool failure = false;
    for (const std::string& line : LogLines()) failure |= line.rfind("D3D_DispInfo: ", 0) == 0;
    EXPECT_TRUE(failure);
    EXPECT_FALSE(Logged("D3D_DispInfo: D3DERR_NOTAVAILABLE"));
}

TEST_F(D3DApplicationTest, VertexShaderOneOneStillMeansSoftwareProcessing) {
    backend_->mutable_adapter().caps.vertex_shader_version = 0xFFFE0101u;
    // The fixture has already made a device; calling this again makes the choice anew with the
    // changed capabilities.
    ASSERT_EQ(D3DApp::SetDevice(nullptr, gpu::kDevTypeHal), gpu::kOk);
    EXPECT_TRUE(Logged("Behavior: Software vp"));
    EXPECT_EQ(d3d_app->device->behavior() & gpu::kCreateSoftwareVertexProcessing,
              gpu::kCreateSoftwareVertexProcessing);
}

TEST_F(D3DApplicationTest, ResetOnALostDeviceChangesNothing) {
    RegisterDeviceLostCallback(Record, nullptr);
    D3DTexture* target = nullptr;
    ASSERT_EQ(CreateEmptyTexture(&target, 8, 8, gpu::kUsageRenderTarget, gpu::kFmtA8R8G8B8,
                                 gpu::Pool::kDefault),
              gpu::kOk);
    // The device is now lost and cannot be reset yet, so the reset has to stop before it touches
    // anything.
    d3d_app->device->SimulateDeviceLoss();
    EXPECT_EQ(d3d_app->Reset(nullptr), gpu::kErrDeviceLost);
    EXPECT_TRUE(Logged("D3DApplication::Reset: D3DERR_DEVICELOST"));
    // No callback ran, and the default pool texture is still held, so a caller can simply try
    // again later.
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(target->texture);
    target->Release();
}

TEST_F(D3DApplicationTest, ResetCallsTheCallbacksAroundItInRegistrationOrder) {
    int a = 0, b = 0;
    RegisterDeviceLostCallback(Record, &a);
    RegisterDeviceLostCallback(RecordToo, &b);
    d3d_app->device->SimulateDeviceLoss();
    // A lost device must first become ready for a reset; without this step the call would fail as
    // in the test above.
    d3d_app->device->SimulateDeviceRegained();
    ASSERT_EQ(d3d_app->Reset(nullptr), gpu::kOk);
    // Two callbacks in two phases make four calls: both with phase 0 before the reset, then both
    // with phase 1 after it.
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[0].phase, 0);
    // In phase 0 the outcome is not known yet, so success is 0 there and carries a result only in
    // phase 1.
    EXPECT_EQ(calls[0].success, 0);
    EXPECT_EQ(calls[0].data, &a);
    EXPECT_EQ(calls[1].data, &b);
    EXPECT_EQ(calls[2].phase, 1);
    EXPECT_EQ(calls[2].success, 1);
    EXPECT_EQ(calls[2].data, &a);
    EXPECT_EQ(calls[3].data, &b);

    calls.clear();
    d3d_app->device->FailNextReset(gpu::kErrInvalidCall);
    EXPECT_EQ(d3d_app->Reset(nullptr), gpu::kErrInvalidCall);
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[2].phase, 1);
    // Phase 1 also follows a failed reset, with success 0. A callback that let go of something in
    // phase 0 must check this before it creates it again.
    EXPECT_EQ(calls[2].success, 0);
    EXPECT_TRUE(Logged("D3DApplication::Reset: D3DERR_INVALIDCALL"));
}

TEST_F(D3DApplicationTest, UnregisteringNeedsBothValuesAndOneRemovalPerRegistration) {
    int data = 0;
    // The result is the number of registrations removed, and 0 when nothing matches.
    EXPECT_EQ(UnregisterDeviceLostCallback(Record, &data), 0);
    RegisterDeviceLostCallback(Record, &data);
    RegisterDeviceLostCallback(Record, &data);
    EXPECT_EQ(UnregisterDeviceLostCallback(Record, nullptr), 0);
    // Equal registrations are kept separately, so each call removes one and the third finds none.
    EXPECT_EQ(UnregisterDeviceLostCallback(Record, &data), 1);
    EXPECT_EQ(UnregisterDeviceLostCallback(Record, &data), 1);
    EXPECT_EQ(UnregisterDeviceLostCallback(Record, &data), 0);
}

TEST_F(D3DApplicationTest, DefaultPoolTexturesComeBackWithTheirPixels) {
    D3DTexture* kept = nullptr;
    ASSERT_EQ(CreateEmptyTexture(&kept, 4, 2, gpu::kUsageRenderTarget, gpu::kFmtA8R8G8B8,
                                 gpu::Pool::kDefault),
              gpu::kOk);
    gpu::Surface* level = static_cast<gpu::Texture*>(kept->texture.Get())->level(0);
    // Eight different values with varying alpha, so swapped pixels or a lost alpha channel would
    // show.
    const std::vector<std::uint32_t> pattern = {1, 0x80FF0000, 3, 4, 5, 6, 0xFFFFFFFF, 8};
    // 4 * 2 pixels of 4 bytes are 32 bytes, copied as one block, which relies on rows without
    // padding.
    std::memcpy(level->pixels().data(), pattern.data(), 32);
    // The pixels were written directly and not through a lock, so the surface has to be told that
    // they changed.
    level->MarkCpuWritten();

    ASSERT_EQ(d3d_app->Reset(nullptr), gpu::kOk);
    ASSERT_TRUE(kept->texture);
    EXPECT_EQ(Pixels(kept), pattern);
    EXPECT_EQ(kept->texture_width, 4u);
    kept->Release();
}

TEST_F(D3DApplicationTest, ATextureWithoutBackupComesBackOpaqueBlack) {
    D3DTexture* texture = nullptr;
    ASSERT_EQ(CreateEmptyTexture(&texture, 4, 4, gpu::kUsageRenderTarget, gpu::kFmtA8R8G8B8,
                                 gpu::Pool::kDefault),
              gpu::kOk);
    // The fill is neither black nor transparent, so old contents cannot pass for the expected
    // result.
    texture->ColorFill(nullptr, 0xFF336699);
    texture->SetName("data\\glow.png");
    // The log line below quotes this display name and not the full name set before it.
    texture->display_name = "glow.png";
    backend_->set_system_memory(0);  // the backup cannot be made
    ASSERT_EQ(d3d_app->Reset(nullptr), gpu::kOk);
    EXPECT_TRUE(Logged("D3DTexture::Backup: E_OUTOFMEMORY \"glow.png\""));
    // A failed backup does not fail the reset: the texture is created again, with all 4 * 4 = 16
    // pixels opaque black.
    EXPECT_EQ(Pixels(texture), std::vector<std::uint32_t>(16, 0xFF000000u));
    texture->Release();
}

TEST_F(D3DApplicationTest, RenderTargetRecordsSurviveAReset) {
    D3DSurface* record = nullptr;
    ASSERT_EQ(CreateDeviceSurface(&record, "shadow", 32, 16, gpu::kFmtA8R8G8B8, 2, 0,
                                  /*lockable=*/0, /*discard=*/-1),
              gpu::kOk);
    // Kept only to compare addresses; the surface behind it may be gone after the reset.
    gpu::Surface* before = record->surface.Get();
    ASSERT_EQ(d3d_app->Reset(nullptr), gpu::kOk);
    ASSERT_TRUE(record->surface);
    EXPECT_NE(record->surface.Get(), before);
    // Size, format, sample type and usage all come back, so the record must hold enough to repeat
    // the creation.
    const gpu::SurfaceDesc& d = record->surface->desc();
    EXPECT_EQ(d.width, 32u);
    EXPECT_EQ(d.height, 16u);
    EXPECT_EQ(d.format, gpu::kFmtA8R8G8B8);
    EXPECT_EQ(d.multisample_type, 2u);
    EXPECT_EQ(d.usage, gpu::kUsageRenderTarget);
    record->Release();
    EXPECT_EQ(surface_registry_size(), 0u);
}

TEST_F(D3DApplicationTest, ReleaseEmptiesEveryRegistry) {
    D3DTexture* texture = nullptr;
    CreateEmptyTexture(&texture, 4, 4, 0, gpu::kFmtA8R8G8B8, gpu::Pool::kManaged);
    texture->AddRef();  // whatever its count, the release destroys it
    D3DSurface* record = nullptr;
    CreateDeviceSurface(&record, nullptr, 4, 4, gpu::kFmtD24S8, 0, 0, -1, 1);
    // After this the local texture and record pointers are dangling, and the test looks only at
    // the registries.
    d3d_app->Release();
    EXPECT_EQ(d3d_app, nullptr);
    EXPECT_EQ(texture_registry_size(), 0u);
    EXPECT_EQ(surface_registry_size(), 0u);
}

TEST_F(D3DApplicationTest, PerspectiveAndCamera) {
    const gpu::Viewport viewport{0, 0, 640, 480, 0.0f, 1.0f};
    D3D_SetViewport(&viewport);
    ASSERT_EQ(D3D_SetPerspective(std::numbers::pi_v<float> / 2, 4.0f / 3.0f, 1.0f, 100.0f),
              gpu::kOk);
    // This element copies view z into w, which marks a left-handed projection with z growing away
    // from the eye.
    EXPECT_EQ(d3d_app->projection.m[2][3], 1.0f);
    D3D_SetView({0, 0, -10}, {0, 0, 0}, {0, 1, 0});
    // Combines the viewport, projection and view set above, so it has to run after all three.
    D3D_UpdateCamera();
    // 320 is half the viewport width of 640, the scale from projected x to pixels.
    EXPECT_FLOAT_EQ(d3d_app->pixels_per_unit, 320.0f * d3d_app->projection.m[0][0]);
    // The eye at z = -10 looks at the origin, so the direction is +z with length 1.
    EXPECT_FLOAT_EQ(d3d_app->view_direction.z, 1.0f);
    ASSERT_TRUE(d3d_app->camera_inverse_valid);
    // The look-at point lands on the viewport's centre.
    const gpu::Vector3 centre = gpu::Vec3TransformCoord({0, 0, 0}, d3d_app->camera);
    EXPECT_NEAR(centre.x, 320.0f, 1e-3f);
    EXPECT_NEAR(centre.y, 240.0f, 1e-3f);
    // Sending the screen point back through the inverse must give the origin again.
    const gpu::Vector3 back = gpu::Vec3TransformCoord(centre, d3d_app->inverse_camera);
    EXPECT_NEAR(back.z, 0.0f, 1e-3f);
    gpu::Matrix device_view;
    d3d_app->device->GetTransform(gpu::kTsView, &device_view);
    // The origin lies 10 units in front of the eye, which is the z translation of the view matrix.
    EXPECT_EQ(device_view.m[3][2], 10.0f);
}

TEST_F(D3DApplicationTest, ColorFillCoversTheBackBufferFromMinusHalf) {
    d3d_app->device->BeginScene();
    ASSERT_EQ(D3D_ColorFill(nullptr, 0x80FFFFFF), gpu::kOk);
    const FloatRect given{1, 2, 3, 4};
    ASSERT_EQ(D3D_ColorFill(&given, 0x80FFFFFF), gpu::kOk);
    d3d_app->device->EndScene();
    const auto& draws = backend_->draws();
    ASSERT_EQ(draws.size(), 2u);
    float first[5];
    std::memcpy(first, draws[0].vertices.data(), 20);
    EXPECT_EQ(first[0], -0.5f);
    // Vertices are 20 bytes long, so byte 60 is the start of the fourth, the lower right corner:
    // 64 - 0.5 = 63.5 and 32 - 0.5 = 31.5.
    std::memcpy(first, draws[0].vertices.data() + 60, 20);
    EXPECT_EQ(first[0], 63.5f);
    EXPECT_EQ(first[1], 31.5f);
    std::memcpy(first, draws[1].vertices.data(), 20);
    // A rectangle given by the caller is used as it is; the shift by half a pixel applies only to
    // the full-buffer default.
    EXPECT_EQ(first[0], 1.0f);
    EXPECT_EQ(first[1], 2.0f);
    // A fill is plain colour, so no texture may stay bound from earlier drawing.
    EXPECT_EQ(draws[1].state.textures[0], nullptr);
}

TEST_F(D3DApplicationTest, FormatNames) {
    struct Case {
        gpu::Format format;
        const char* name;
        int bits;
    } cases[] = {
        {gpu::kFmtX8R8G8B8, "X8R8G8B8", 32}, {gpu::kFmtR5G6B5, "R5G6B5", 16},
        {gpu::kFmtDxt5, "DXT5", 0},          {gpu::kFmtA32B32G32R32F, "A32B32G32R32F", 128},
        {gpu::kFmtR8G8B8, "R8G8B8", 24},     {12345, "Unknown", 0}};
    for (const Case& c : cases) {
        // Starts at a value no format has, so a 0 in the table shows that the function wrote it.
        // Compressed DXT5 and unknown formats both give 0.
        int bits = -1;
        EXPECT_STREQ(D3DFormatName(c.format, &bits), c.name);
        EXPECT_EQ(bits, c.bits) << c.name;
    }
}

TEST_F(D3DApplicationTest, ComposedParametersFollowTheSettings) {
    settings_values().Vsync = 0;
    settings_values().DepthFormat = int(gpu::kFmtD16);
    // The sample type is input as well as output: composing keeps it if the device offers it, as
    // with 4, and sets it to 0 otherwise, as with 3 below.
    d3d_present_parameters.multisample_type = 4;
    ComposePresentParameters();
    EXPECT_EQ(d3d_present_parameters.presentation_interval, gpu::kPresentIntervalImmediate);
    EXPECT_EQ(d3d_present_parameters.auto_depth_stencil_format, gpu::kFmtD16);
    EXPECT_EQ(d3d_present_parameters.swap_effect, gpu::SwapEffect::kDiscard);
    EXPECT_EQ(d3d_present_parameters.multisample_type, 4u);
    d3d_present_parameters.multisample_type = 3;  // not offered
    settings_values().DepthFormat = 12345;        // not a depth format
    ComposePresentParameters();
    EXPECT_EQ(d3d_present_parameters.multisample_type, 0u);
    // An unusable depth format in the settings is replaced by D24S8 and does not make composing
    // fail.
    EXPECT_EQ(d3d_present_parameters.auto_depth_stencil_format, gpu::kFmtD24S8);
}

}  // namespace
