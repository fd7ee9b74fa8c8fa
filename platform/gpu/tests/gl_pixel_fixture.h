// The fixture of the OpenGL pixel tests: a 16 x 16 device drawn off-screen
// (SDL's offscreen driver and EGL on Mesa when there is no display); the
// tests skip where no OpenGL 3.3 core context can be made.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/gpu/backend.h"
#include "platform/gpu/device.h"
#include "platform/gpu/direct3d.h"

namespace gpu {

// Gives the pixel tests a new 16 x 16 device and the helpers that draw to it and read it back.
// SetUp builds the back end, the Direct3D object and the device in that order, and the member
// helpers work on device_. DrawQuad submits a rectangle given in pixel coordinates, and Pixel
// locks the back buffer to fetch the result. ExpectNear compares colours that went through
// rounding.
struct ColourVertex {
    float x, y, z, rhw;
    Color colour;
    float u, v;
};

// Names the fields of ColourVertex in their memory order; change both together, or the device
// misreads the vertices.
constexpr std::uint32_t kQuadFvf = kFvfXyzRhw | kFvfDiffuse | kFvfTex1;

class GlPixelTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        auto backend = CreateOpenGlBackend(&why);
        // The skip returns from this SetUp alone and leaves device_ unset, so a derived SetUp must
        // check IsSkipped() before using it.
        if (!backend) GTEST_SKIP() << "no OpenGL 3.3 core context: " << why;
        ASSERT_EQ(Direct3D::Create(backend, d3d_.Put()), kOk);
        PresentParameters params;
        params.back_buffer_width = 16;
        params.back_buffer_height = 16;
        params.back_buffer_format = kFmtA8R8G8B8;
        ASSERT_EQ(d3d_->CreateDeviceEx(0, kDevTypeHal, nullptr, kCreateHardwareVertexProcessing,
                                       &params, nullptr, device_.Put()),
                  kOk);
        device_->SetRenderState(kRsLighting, 0);
        device_->SetRenderState(kRsCullMode, kCullNone);
    }

    // Pixel (x, y) of the surface as A8R8G8B8.
    static Color PixelOf(Surface* surface, int x, int y) {
        LockedRect locked;
        EXPECT_EQ(surface->LockRect(&locked, nullptr, kLockReadOnly), kOk);
        std::uint32_t c = 0;
        // Rows lie pitch bytes apart, which may exceed width * 4.
        std::memcpy(&c, static_cast<std::uint8_t*>(locked.bits) + y * locked.pitch + x * 4, 4);
        surface->UnlockRect();
        return c;
    }

    Color Pixel(int x, int y) { return PixelOf(device_->back_buffer(), x, y); }

    // A screen quad covering the pixels [left, right) x [top, bottom), with
    // Direct3D's half-pixel shift.
    void DrawQuad(float left, float top, float right, float bottom, Color colour) {
        // Pixel centres sit at whole coordinates, so pixel 2 spans 1.5 to 2.5 and a quad from 2 to
        // 6 needs edges at 1.5 and 5.5.
        const ColourVertex quad[4] = {{left - 0.5f, top - 0.5f, 0, 1, colour, 0, 0},
                                      {right - 0.5f, top - 0.5f, 0, 1, colour, 1, 0},
                                      {left - 0.5f, bottom - 0.5f, 0, 1, colour, 0, 1},
                                      {right - 0.5f, bottom - 0.5f, 0, 1, colour, 1, 1}};
        device_->SetFVF(kQuadFvf);
        ASSERT_EQ(device_->BeginScene(), kOk);
        ASSERT_EQ(
            device_->DrawPrimitiveUP(PrimitiveType::kTriangleStrip, 2, quad, sizeof(ColourVertex)),
            kOk);
        ASSERT_EQ(device_->EndScene(), kOk);
    }

    Ref<Texture> MakeTexture(int width, int height, const std::uint32_t* argb) {
        Ref<Texture> texture;
        EXPECT_EQ(device_->CreateTexture(width, height, 1, 0, kFmtA8R8G8B8, Pool::kManaged,
                                         texture.Put()),
                  kOk);
        LockedRect locked;
        EXPECT_EQ(texture->LockRect(0, &locked, nullptr, 0), kOk);
        for (int y = 0; y < height; ++y)
            std::memcpy(static_cast<std::uint8_t*>(locked.bits) + y * locked.pitch,
                        argb + y * width, width * 4);
        texture->UnlockRect(0);
        return texture;
    }

    // Declared before device_, so that the device's reference is destroyed first.
    Ref<Direct3D> d3d_;
    Ref<Device> device_;
};

inline void ExpectNear(Color actual, Color expected, int tolerance = 1) {
    // Channels are compared one by one: 0x0100 and 0x00FF are close as numbers, yet differ by 255
    // in a channel.
    for (int shift = 0; shift < 32; shift += 8) {
        const int a = int((actual >> shift) & 255), e = int((expected >> shift) & 255);
        EXPECT_LE(std::abs(a - e), tolerance)
            << std::hex << "actual 0x" << actual << " expected 0x" << expected;
    }
}

}  // namespace gpu
